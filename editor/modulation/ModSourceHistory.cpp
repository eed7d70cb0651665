/*
 * Turns the audio thread's block by block modulation entries into evenly spaced points, and builds
 * the curves drawn from them. On each tick timerCallback() reads the pending entries, interpolates
 * between their values, stores the points through appendPoint() and then notifies the listeners;
 * when entries stay away it appends the engine's current values instead. The rings of all sources
 * share one write index, and readers address points by age, with 0 the newest. A run length of
 * equal points per source lets SteadyTrace tell whether a flat curve would look the same if drawn
 * again.
 */
#include "editor/modulation/ModSourceHistory.h"

#include "model/ModulationSources.h"
#include "processor/EditorContext.h"

#include <cmath>

namespace
{
// The ring slot of a point `age` points before the next write.
int slotForAge(int writeIndex, int age) noexcept
{
    // The remainder of a negative number is negative in C++, so two ring lengths are added first.
    // With writeIndex 0 and age 0 this gives the last slot of the ring.
    return (writeIndex - 1 - age + 2 * ModSourceHistory::pointsPerRing) % ModSourceHistory::pointsPerRing;
}

constexpr int pointsRingFull = ModSourceHistory::pointsPerRing;
constexpr float minimumSpanPoints = 2.0f, maximumSpanPoints = 1022.0f;

float spanPoints(float seconds) noexcept
{
    return juce::jlimit(minimumSpanPoints, maximumSpanPoints,
                        seconds * static_cast<float>(ModSourceHistory::pointsPerSecond));
}
} // namespace

ModSourceHistory::ModSourceHistory(ZorvVeskAudioProcessor& owner, std::function<double()> clockMs)
    : historyRing(EditorContext(owner).getModulationHistoryRing()), liveValues(EditorContext(owner).live()), nowMs(std::move(clockMs))
{
    if (!nowMs)
        nowMs = [] { return juce::Time::getMillisecondCounterHiRes(); };

    readBuffer.resize(static_cast<size_t>(ModulationHistoryRing::numEntries));
    // The list makes its iteration storage on the first notification and keeps it: make it now,
    // so that no tick allocates.
    static_cast<void>(listeners.getListeners());
    listeners.call([](Listener&) {});

    // Registering makes the audio thread write; what it wrote before this feed is never read.
    readPosition = historyRing.addReader();

    // Flat lines at the current values until the first entries arrive.
    for (int i = 0; i < numSources; ++i)
    {
        previousValues[static_cast<size_t>(i)] = engineValue(i);
        displayRings[static_cast<size_t>(i)].fill(previousValues[static_cast<size_t>(i)]);
        // The whole ring holds one value, so the run of equal points starts at full length.
        steadyPoints[static_cast<size_t>(i)] = pointsRingFull;
    }

    lastEntryTime = nowMs();
    startTimer(tickIntervalMs);
}

ModSourceHistory::~ModSourceHistory()
{
    // The audio thread stops writing as soon as the last feed is gone.
    historyRing.removeReader();
    listeners.clear();
    stopTimer();
}

void ModSourceHistory::addListener(Listener* listener)
{
    if (listener != nullptr)
        listeners.add(listener);
}

void ModSourceHistory::removeListener(Listener* listener)
{
    if (listener != nullptr)
        listeners.remove(listener);
}

float ModSourceHistory::engineValue(int source) const noexcept
{
    const float value = liveValues.sourceValue(modulationSourceOfDisplay(source).id);
    // NaN is tested first because jlimit's comparisons are false for it and would let it through.
    return std::isnan(value) ? 0.0f : juce::jlimit(-1.0f, 1.0f, value);
}

void ModSourceHistory::timerCallback()
{
    const double now = nowMs();
    // The lower limit covers a clock that steps backwards.
    const double elapsed = juce::jlimit(0.0, 1000.0, now - lastEntryTime);

    const int pending =
        historyRing.read(readPosition, readBuffer.data(), static_cast<int>(readBuffer.size()));

    if (pending >= 1)
    {
        const double sampleRate = liveValues.sampleRate();
        const double samplesPerPoint = (sampleRate > 0.0 ? sampleRate : fallbackSampleRate) / pointsPerSecond;
        // A finished batch leaves this position above zero, so the distance carried over to the
        // next point is not reset here.
        if (nextPointPosition <= 0.0)
            nextPointPosition = samplesPerPoint;

        // An entry's values are reached at the end of its block; the previous ones hold at its start.
        for (int e = 0; e < pending; ++e)
        {
            const auto& entry = readBuffer[static_cast<size_t>(e)];
            const int n = entry.sampleCount;
            // Also keeps the division by n below from dividing by zero.
            if (n <= 0)
                continue;
            const double end = samplesConsumed + n;
            // With 100 samples per point and two blocks of 64, the first block reaches no point.
            // The second runs from 64 to 128 and yields the point at 100 with fraction 36 / 64 =
            // 0.5625.
            while (nextPointPosition <= end)
            {
                const auto fraction = static_cast<float>((nextPointPosition - samplesConsumed) / n);
                std::array<float, numSources> point{};
                for (size_t i = 0; i < static_cast<size_t>(numSources); ++i)
                    point[i] = previousValues[i] + (entry.values[i] - previousValues[i]) * fraction;
                appendPoint(point);
                nextPointPosition += samplesPerPoint;
            }
            // Needed even when no point fell into this block, since the next block interpolates
            // from here.
            for (size_t i = 0; i < static_cast<size_t>(numSources); ++i)
                previousValues[i] = entry.values[i];
            samplesConsumed = end;
        }

        // Positions are counted anew from the end of this batch, so they stay small however long
        // audio runs. In the example above the next point at 200 becomes 72.
        nextPointPosition -= samplesConsumed;
        samplesConsumed = 0.0;
        // Any entry restarts the grace period, even one too short to complete a point.
        lastEntryTime = now;
        fallbackPoints = 0.0;
        notifyListeners();
        return;
    }

    // Audio stopped (or never started): after a short grace the displays move on at the engine's
    // last values, so they keep scrolling instead of freezing.
    if (elapsed <= staleAfterMs)
        return;
    // Fractions carry over between ticks: a step of 2.5 would add 2 points, then 3, then 2 again.
    // lastEntryTime stays as it is, so the following ticks keep coming here until an entry
    // arrives.
    fallbackPoints += stalePointsPerTick;
    // Stored as the previous values, so that returning audio continues from the level last shown.
    for (int i = 0; i < numSources; ++i)
        previousValues[static_cast<size_t>(i)] = engineValue(i);
    while (fallbackPoints >= 1.0)
    {
        appendPoint(previousValues);
        fallbackPoints -= 1.0;
    }
    notifyListeners();
}

void ModSourceHistory::notifyListeners()
{
    listeners.call([](Listener& listener) { listener.modSourceHistoryUpdated(); });
}

// The newest value is read before the slot is written, and the shared index moves only after all
// sources are stored, which keeps their ages aligned.
void ModSourceHistory::appendPoint(const std::array<float, numSources>& values) noexcept
{
    for (size_t i = 0; i < static_cast<size_t>(numSources); ++i)
    {
        const float value = juce::jlimit(-1.0f, 1.0f, std::isnan(values[i]) ? 0.0f : values[i]);
        auto& ring = displayRings[i];
        const float newest = ring[static_cast<size_t>(slotForAge(writeIndex, 0))];
        // The values 0.2, 0.2, 0.5 give runs of 1, 2, 1. The cap at the ring length keeps the
        // count from growing without end.
        steadyPoints[i] = juce::exactlyEqual(value, newest) ? juce::jmin(steadyPoints[i] + 1, pointsRingFull) : 1;
        ring[static_cast<size_t>(writeIndex)] = value;
    }
    writeIndex = (writeIndex + 1) % pointsPerRing;
}

// An unknown source or an age outside the ring reads as 0, so callers need no checks of their own.
float ModSourceHistory::getPoint(int source, int age) const noexcept
{
    if (source < 0 || source >= numSources || age < 0 || age >= pointsPerRing)
        return 0.0f;
    return displayRings[static_cast<size_t>(source)][static_cast<size_t>(slotForAge(writeIndex, age))];
}

int ModSourceHistory::getSteadyPoints(int source) const noexcept
{
    return source >= 0 && source < numSources ? steadyPoints[static_cast<size_t>(source)] : 0;
}

void SteadyTrace::drawn(const ModSourceHistory& history, int source, int pointsRead) noexcept
{
    points = pointsRead;
    value = history.getPoint(source, 0);
    // Flat means that every point the drawing read had the same value.
    flat = history.getSteadyPoints(source) >= pointsRead;
}

bool SteadyTrace::unchanged(const ModSourceHistory& history, int source) const noexcept
{
    // The value alone is not enough: after a short spike back to the old level the run may be 40
    // where 100 points are drawn, so the spike is still visible.
    return flat && history.getSteadyPoints(source) >= points && juce::exactlyEqual(history.getPoint(source, 0), value);
}

// A span of 100 points gives 102 and one of 100.5 gives 103, but never more than the ring holds.
int historyPointsRead(float seconds) noexcept
{
    // Ages 0 to the span, and the point beyond it that the interpolation reads.
    return juce::jmin(static_cast<int>(std::ceil(spanPoints(seconds))) + 2, pointsRingFull);
}

float ModSourceHistory::getValue(int source, float age) const noexcept
{
    // The cast below is undefined for NaN and infinity, so those read the newest point.
    if (!std::isfinite(age))
        age = 0.0f;
    age = juce::jlimit(0.0f, static_cast<float>(pointsPerRing - 1), age);
    const int k = static_cast<int>(age);
    const float f = age - static_cast<float>(k);
    const float lower = getPoint(source, k);
    if (f <= 0.0f)
        return lower;
    const float upper = getPoint(source, juce::jmin(k + 1, pointsPerRing - 1));
    // Age 2.25 takes three quarters of point 2 and one quarter of point 3.
    return lower + (upper - lower) * f;
}

juce::Path buildModSourceHistoryPath(const ModSourceHistory& history, int source, juce::Rectangle<float> area,
                                     float centreY, float scale, float seconds, float step)
{
    const float left = area.getX();
    const float width = area.getWidth();
    // Rounding to whole segments makes the curve end exactly at the right edge: width 200 with
    // step 3 gives 67 segments of about 2.99 each.
    const double rawSegments = step > 0.0f ? std::nearbyint(static_cast<double>(width) / step) : 0.0;
    const int segments = std::isfinite(rawSegments) ? static_cast<int>(juce::jlimit(0.0, 16384.0, rawSegments)) : 0;
    // At least two points, so the divisor is never zero, even for an empty area or a step of 0.
    const int points = juce::jmax(segments + 1, 2);
    const auto divisor = static_cast<float>(points - 1);
    const float span = spanPoints(seconds);

    juce::Path path;
    for (int i = 0; i < points; ++i)
    {
        const float t = static_cast<float>(i) / divisor;
        const float x = left + width * t;
        // The left edge reads the oldest age and the right edge age 0. Screen y grows downwards,
        // so positive values are subtracted to rise above the centre.
        const float y = centreY - history.getValue(source, span * (1.0f - t)) * scale;
        if (i == 0)
            path.startNewSubPath(x, y);
        else
            path.lineTo(x, y);
    }
    return path;
}
