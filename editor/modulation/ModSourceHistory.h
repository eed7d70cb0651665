#pragma once

#include "processor/EditorContext.h"
#include "processor/ModulationHistoryRing.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>
#include "editor/widgets/SharedTimer.h"

class ZorvVeskAudioProcessor;

// The live displays' feed: turns the per-block source values the audio thread leaves in the
// processor's history ring into evenly spaced display points (120 per second of audio) for the
// nine internal sources, index 0..5 LFO 1..6, 6 Displace, 7 Affect, 8 Alter. One per editor; it
// registers as a reader for its whole life, so the audio thread writes the ring only while a feed
// exists. Message thread only; the tick takes no lock and allocates nothing.
class ModSourceHistory : public ZorvTick::SharedTimer
{
public:
    static constexpr int numSources = ModulationHistoryRing::numValues;
    static constexpr int pointsPerRing = 1024;
    static constexpr double pointsPerSecond = 120.0;
    static constexpr int tickIntervalMs = 33;
    // Past this long without a new entry the displays run on the engine's last values.
    static constexpr double staleAfterMs = 150.0;
    // Stale ticks add four points, and a hair more so the sum never falls short of a whole point.
    static constexpr double stalePointsPerTick = 4.000000000000001;
    static constexpr double fallbackSampleRate = 48000.0;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void modSourceHistoryUpdated() = 0;
    };

    // The clock is the high-resolution millisecond counter unless one is given.
    explicit ModSourceHistory(ZorvVeskAudioProcessor& owner, std::function<double()> clockMs = {});
    ~ModSourceHistory() override;

    // A listener already present is not added twice; removing one during a notification is safe.
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    void timerCallback() override;

    // One point for each of the nine rings, each value limited to -1..1.
    void appendPoint(const std::array<float, numSources>& values) noexcept;

    // Age in points (0 the newest), interpolated between neighbours and clamped to the ring.
    float getValue(int source, float age) const noexcept;
    // The stored point at an integer age 0..1023; 0 outside the rings.
    float getPoint(int source, int age) const noexcept;
    // How many of the newest points hold the newest value (1..1024; 0 outside the rings): a
    // trace that reads no older point than that is a flat line.
    int getSteadyPoints(int source) const noexcept;

private:
    void notifyListeners();
    float engineValue(int source) const noexcept;

    ModulationHistoryRing& historyRing;
    const LiveValues liveValues;
    std::function<double()> nowMs;

    std::array<std::array<float, pointsPerRing>, numSources> displayRings{};
    std::array<int, numSources> steadyPoints{};
    int writeIndex = 0;
    std::uint32_t readPosition = 0;
    std::vector<ModulationHistoryRing::Entry> readBuffer;
    std::array<float, numSources> previousValues{};
    double samplesConsumed = 0.0;
    double nextPointPosition = 0.0;
    double lastEntryTime = 0.0;
    double fallbackPoints = 0.0;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ModSourceHistory)
};

// What a display last drew of one source's history, so that a tick that would draw the same flat
// line again asks for no repaint. A line that still scrolls (older points differ) or whose value
// moved is no longer the same.
class SteadyTrace
{
public:
    // From the display's paint: `pointsRead` is how many of the newest points the drawing read.
    void drawn(const ModSourceHistory& history, int source, int pointsRead) noexcept;
    // True when drawing now would give the picture of the last paint.
    bool unchanged(const ModSourceHistory& history, int source) const noexcept;
    // The next tick repaints (a static picture, or a change the history does not know of).
    void forget() noexcept { flat = false; }

private:
    bool flat = false;
    float value = 0.0f;
    int points = 0;
};

// The number of the newest points buildModSourceHistoryPath reads for a span of `seconds`.
int historyPointsRead(float seconds) noexcept;

// The recent history of one source across `area` (only its left edge and width count): the
// oldest point of the span on the left, the newest on the right, y = centreY - value * scale.
juce::Path buildModSourceHistoryPath(const ModSourceHistory& history, int source, juce::Rectangle<float> area,
                                     float centreY, float scale, float seconds, float step);
