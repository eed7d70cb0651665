/*
 * Swaps or copies the settings of displayed modulation sources as single undoable edits. An edit
 * first checks the indices, then turns them into parameter identifiers by joining a source prefix
 * with fixed setting suffixes, and moves normalised values between parameters inside one
 * transaction. Sources of the same group pair up setting by setting through one shared helper;
 * across groups only the timing is carried over, with the rate converted because its range
 * differs.
 */
#include "processor/ModulationMatrix.h"

#include "processor/EditTransaction.h"
#include "processor/ParameterAccess.h"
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

// A missing identifier reads as 0, the bottom of the range, so a copy from it writes 0 to its
// partner rather than skipping it.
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
    return isValidModSource(a) && isValidModSource(b)
           && modulationSourceOfDisplay(a).group == modulationSourceOfDisplay(b).group;
}

// The position in the list is what pairs two sources: entry 2 is the rate of any LFO. A new suffix
// needs a parameter of that name in the layout for each member of the group.
juce::StringArray sourceParameterIds(int index)
{
    static const char* const lfoSettings[] = {"Shape",  "Mode",     "Rate",      "Division",
                                              "Modifier", "Phase",  "Fade",      "Smooth",
                                              "Unipolar", "Retrigger", "PlaybackSync", "RunStopped"};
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

namespace
{
// Two sources of one group have the same settings in the same order; one undo step visits each
// setting of `a` with its match in `b`.
template <typename EachPair>
bool editSettingPairs(EditTransaction& edits, int a, int b, const char* verb, const char* joiner, EachPair eachPair)
{
    // Refuses before a transaction opens, so a rejected drop leaves no empty undo step. The group
    // check also makes both lists equally long, which the loop needs because it takes its length
    // from a alone.
    if (a == b || !isSameModSourceGroup(a, b))
        return false;

    // eachPair is captured by reference, so the action has to run before perform returns.
    edits.perform(juce::String(verb) + " " + modSourceName(a) + joiner + modSourceName(b),
                  [a, b, &eachPair]
                  {
                      const auto idsA = sourceParameterIds(a);
                      const auto idsB = sourceParameterIds(b);
                      for (int i = 0; i < idsA.size(); ++i)
                          eachPair(idsA[i], idsB[i]);
                  });
    return true;
}
} // namespace

bool ModulationMatrix::swapModulationSources(int a, int b)
{
    return editSettingPairs(edits, a, b, "Swap", " / ",
                            [this](const juce::String& idA, const juce::String& idB)
                            {
                                // Both values are read before either is written; otherwise the
                                // second write would copy the new value back and the old one would
                                // be lost.
                                const float valueA = normalisedValueOrZero(tree, idA);
                                const float valueB = normalisedValueOrZero(tree, idB);
                                setParameterNormalisedNotifyingHost(tree, idA, valueB);
                                setParameterNormalisedNotifyingHost(tree, idB, valueA);
                            });
}

bool ModulationMatrix::copyModulationSource(int from, int to)
{
    if (from == to || !isValidModSource(from) || !isValidModSource(to))
        return false;
    if (isSameModSourceGroup(from, to))
        return copyModulationSourceWithinGroup(from, to);

    edits.perform(
        "Copy " + modSourceName(from) + " timing to " + modSourceName(to),
        [this, from, to]
        {
            const auto source = sourceTimingParameterIds(from);
            const auto target = sourceTimingParameterIds(to);
            // Mode, division and feel have identical choice lists in both groups, so equal
            // normalised values mean equal choices.
            for (const auto part :
                 {&ModSourceTimingIds::mode, &ModSourceTimingIds::division, &ModSourceTimingIds::modifier})
                setParameterNormalisedNotifyingHost(tree, target.*part, normalisedValueOrZero(tree, source.*part));

            // The ranges differ between the groups; the rate keeps its frequency where both allow it.
            auto* sourceRate = tree.getParameter(source.rate);
            auto* targetRate = tree.getParameter(target.rate);
            if (sourceRate != nullptr && targetRate != nullptr)
            {
                // A rate of 10 from an LFO (0.01 to 40) becomes 4 on a motion source (0.005 to 4),
                // while 0.12 stays 0.12 at a different normalised position.
                const auto& range = targetRate->getNormalisableRange();
                const float rate
                    = juce::jlimit(range.start, range.end, sourceRate->convertFrom0to1(sourceRate->getValue()));
                setParameterNormalisedNotifyingHost(tree, target.rate, range.convertTo0to1(rate));
            }
        });
    return true;
}

bool ModulationMatrix::copyModulationSourceWithinGroup(int from, int to)
{
    return editSettingPairs(edits, from, to, "Copy", " to ",
                            [this](const juce::String& source, const juce::String& target)
                            { setParameterNormalisedNotifyingHost(tree, target, normalisedValueOrZero(tree, source)); });
}
