/*
 * Swaps and copies the settings of modulation sources, addressed by their display index. Parameter
 * ids are built from a source's prefix plus a setting name, and values travel through the tree as
 * normalised numbers. Sources of one group exchange or copy their whole settings list; across
 * groups only the timing is copied, with the rate converted between ranges. Each accepted edit
 * begins a named transaction, writes the parameters and then flushes them to the state.
 */
#include "processor/SlotActions.h"

#include "processor/PluginProcessor.h"

#include "processor/ParameterLayout.h"
#include "model/ModulationSources.h"

namespace
{
constexpr int numModSources = numDisplayedModulationSources;

juce::String sourcePrefix(int index)
{
    return modulationSourceOfDisplay(index).idPrefix;
}

bool isLfo(int index)
{
    return modulationSourceOfDisplay(index).group == ModulationSourceGroup::lfo;
}

// Normalised values can move unchanged between two parameters only where both share a range; an id
// the tree lacks reads as 0.
float normalisedValueOrZero(juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    if (auto* parameter = tree.getParameter(id))
        return parameter->getValue();
    return 0.0f;
}
} // namespace

bool isValidModSource(int index)
{
    return index >= 0 && index < numModSources;
}

bool isSameModSourceGroup(int a, int b)
{
    // The validity checks come first, so the lookups run only with indices inside the displayed
    // range.
    return isValidModSource(a) && isValidModSource(b)
           && modulationSourceOfDisplay(a).group == modulationSourceOfDisplay(b).group;
}

juce::StringArray sourceParameterIds(int index)
{
    // Swap and copy pair two sources' ids by position, so sources of one group must get the same
    // names in the same order. Each name must match the end of a parameter id exactly.
    static const char* const lfoSettings[] = {"Shape",  "Mode",     "Rate",      "Division",
                                              "Modifier", "Phase",  "Fade",      "Smooth",
                                              "Unipolar", "Retrigger", "PlaybackSync", "RunStopped"};
    // Smooth and Unipolar occur in both lists, yet a copy across groups leaves them alone and
    // carries only mode, rate, division and modifier.
    static const char* const motionSettings[] = {"Mode", "Rate", "Division", "Modifier", "Smooth", "Range", "Unipolar"};

    juce::StringArray ids;
    const auto prefix = sourcePrefix(juce::jlimit(0, numModSources - 1, index));
    if (isLfo(index))
        for (const auto* setting : lfoSettings)
            ids.add(prefix + setting);
    else
        for (const auto* setting : motionSettings)
            ids.add(prefix + setting);
    return ids;
}

ModSourceTimingIds sourceTimingParameterIds(int index)
{
    const auto prefix = sourcePrefix(juce::jlimit(0, numModSources - 1, index));
    return {prefix + "Mode", prefix + "Rate", prefix + "Division", prefix + "Modifier"};
}

bool SlotActions::swapModulationSources(int a, int b)
{
    // Rejected before begin, so a refused swap opens no transaction.
    if (a == b || !isSameModSourceGroup(a, b))
        return false;

    auto& parameters = processor.getParameterTree();
    processor.getEditTransaction().begin("Swap " + modSourceName(a) + " / " + modSourceName(b));
    const auto idsA = sourceParameterIds(a);
    const auto idsB = sourceParameterIds(b);
    for (int i = 0; i < idsA.size(); ++i)
    {
        // Both values are read before either is written. With 0.2 in a and 0.7 in b, reading b
        // after the first write would still work, but reading a then would give 0.7 and lose the
        // 0.2.
        const float valueA = normalisedValueOrZero(parameters, idsA[i]);
        const float valueB = normalisedValueOrZero(parameters, idsB[i]);
        setParameterNormalisedNotifyingHost(parameters, idsA[i], valueB);
        setParameterNormalisedNotifyingHost(parameters, idsB[i], valueA);
    }
    processor.flushParameterValuesToState();
    return true;
}

bool SlotActions::copyModulationSource(int from, int to)
{
    if (from == to || !isValidModSource(from) || !isValidModSource(to))
        return false;
    // Past this point the two sources belong to different groups.
    if (isSameModSourceGroup(from, to))
        return copyModulationSourceWithinGroup(from, to);

    auto& parameters = processor.getParameterTree();
    processor.getEditTransaction().begin("Copy " + modSourceName(from) + " timing to " + modSourceName(to));
    const auto source = sourceTimingParameterIds(from);
    const auto target = sourceTimingParameterIds(to);
    setParameterNormalisedNotifyingHost(parameters, target.mode, normalisedValueOrZero(parameters, source.mode));
    setParameterNormalisedNotifyingHost(parameters, target.division,
                                        normalisedValueOrZero(parameters, source.division));
    setParameterNormalisedNotifyingHost(parameters, target.modifier,
                                        normalisedValueOrZero(parameters, source.modifier));

    // The ranges differ between the groups; the rate keeps its frequency where both allow it.
    auto* sourceRate = parameters.getParameter(source.rate);
    auto* targetRate = parameters.getParameter(target.rate);
    // If either rate parameter is missing, the target keeps its rate while the other timing values
    // are still copied.
    if (sourceRate != nullptr && targetRate != nullptr)
    {
        const auto& range = targetRate->getNormalisableRange();
        // Compared in real units: with a target range of 1 to 20, a source rate of 5 stays 5 and
        // one of 30 becomes 20.
        const float rate = juce::jlimit(range.start, range.end, sourceRate->convertFrom0to1(sourceRate->getValue()));
        // The setter takes a normalised value, so the rate is converted with the target's range;
        // on linear ranges of 0 to 10 and 0 to 20, a plain 0.5 would turn 5 into 10.
        setParameterNormalisedNotifyingHost(parameters, target.rate, range.convertTo0to1(rate));
    }
    processor.flushParameterValuesToState();
    return true;
}

bool SlotActions::copyModulationSourceWithinGroup(int from, int to)
{
    // Repeats the caller's checks, so the method also holds when called on its own.
    if (from == to || !isSameModSourceGroup(from, to))
        return false;

    auto& parameters = processor.getParameterTree();
    processor.getEditTransaction().begin("Copy " + modSourceName(from) + " to " + modSourceName(to));
    const auto source = sourceParameterIds(from);
    const auto target = sourceParameterIds(to);
    // The source is only read, so values can be written one by one; the id lists have equal length
    // because the groups match.
    for (int i = 0; i < source.size(); ++i)
        setParameterNormalisedNotifyingHost(parameters, target[i], normalisedValueOrZero(parameters, source[i]));
    processor.flushParameterValuesToState();
    return true;
}
