#pragma once

#include <cstdint>

// What the processor tells a learnable widget: learn changes and MIDI activity of the one
// parameter the widget shows. The editor's widgets mix this in through MidiLearnClient.
class MidiLearnListener
{
public:
    virtual ~MidiLearnListener() = default;

    // Index of the shown parameter in the processor's parameter list, or -1.
    virtual int getMidiLearnParameterIndex() const noexcept = 0;

    // The learn target or the mapping of this parameter changed.
    virtual void learnStateChanged() {}
    // A MIDI message moved this parameter.
    virtual void midiActivity() {}

    // The processor's activity poll hands over the parameter's activity counter. The first change
    // seen after (re)binding may be old activity and only primes the listener.
    void takeMidiActivityCount(std::uint32_t count)
    {
        if (count == lastActivityCount)
            return;
        lastActivityCount = count;
        const bool primed = activityPrimed;
        activityPrimed = true;
        if (primed)
            midiActivity();
    }

protected:
    // A new parameter: its counter's next change is not yet activity.
    void unprimeMidiActivity() noexcept { activityPrimed = false; }

private:
    std::uint32_t lastActivityCount = 0;
    bool activityPrimed = false;
};
