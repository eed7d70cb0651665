#pragma once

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

    // Kept by the processor's activity poll.
    int lastMidiActivityCount = 0;
    bool midiActivitySeen = false;
};
