/*
 * Rolls the settings of the LFOs, the motion sources and the two step sequencers, and shuffles
 * settings between LFOs. Constant lists say which settings a roll touches, in what order and by
 * what kind of draw; rollModulator walks such a list and calls drawChoice, drawSwitch or drawBlend
 * for each entry. The step sequencers have their own identifiers and their own roll. One modulator
 * index serves the locks, the profile amounts and the parameter names, so these must stay in step.
 * The actions on Randomiser run through edits.perform under a name.
 */
#include "processor/Randomiser.h"
#include "processor/RandomPasses.h"

#include "dsp/SlotChain.h"
#include "processor/EditTransaction.h"
#include "processor/ModulationMatrix.h"
#include "processor/ParameterAccess.h"
#include "processor/RandomLocks.h"
#include "processor/SlotActions.h"
#include "processor/RandomDraws.h"

#include "processor/ParameterLayout.h"
#include "model/ModulationSources.h"

#include <array>
#include <cmath>
#include <span>
#include <vector>

namespace
{
constexpr int numLfos = 6;
constexpr int numMotionSources = 3;
constexpr int numSteps = 16;
constexpr int numStepLevels = 8;

// Fade and range targets stay in the musically useful part of their travel; step smoothing too.
constexpr float fadeTargetScale = 0.35f;
// Range targets run from 0.35 up to 1: a draw of 0.4 gives 0.35 + 0.65 * 0.4 = 0.61.
constexpr float rangeTargetFloor = 0.35f;
constexpr float stepSmoothTargetScale = 0.7f;
constexpr float transportSyncChance = 0.85f;

// The order must match the suffix table in settingSuffix, which is indexed by the enum's value.
enum class Setting
{
    shape,
    mode,
    rate,
    division,
    modifier,
    phase,
    fade,
    smooth,
    range,
    unipolar,
    retrigger
};

const char* settingSuffix(Setting setting)
{
    static const char* const suffixes[] = {"Shape", "Mode",   "Rate",  "Division", "Modifier", "Phase",
                                           "Fade",  "Smooth", "Range", "Unipolar", "Retrigger"};
    return suffixes[static_cast<size_t>(setting)];
}

// Modulator index 0..8: LFO 1..6, Displace, Affect, Alter.
juce::String settingId(int modulator, Setting setting)
{
    // The modulator's prefix and the setting's suffix together form the parameter identifier, so
    // both are part of the names the tree is searched for.
    return juce::String(modulationSourceOfModulator(modulator).idPrefix) + settingSuffix(setting);
}

struct StepSequencerIds
{
    juce::String division;
    juce::String modifier;
    juce::String smooth;
    juce::String bipolar;
    juce::String sync;
    std::array<juce::String, numSteps> steps;
};

// Built once on first use and then shared by reference. An index outside 0..1 is clamped to the
// nearer sequencer.
const StepSequencerIds& stepSequencerIds(int sequencer)
{
    static const auto table = []
    {
        std::array<StepSequencerIds, 2> ids;
        for (int k = 0; k < 2; ++k)
        {
            const juce::String prefix = k == 0 ? "stepSeq" : "stepSeq2";
            auto& entry = ids[static_cast<size_t>(k)];
            entry.division = prefix + "Division";
            entry.modifier = prefix + "Modifier";
            entry.smooth = prefix + "Smooth";
            entry.bipolar = prefix + "Bipolar";
            entry.sync = prefix + "Sync";
            // Step numbers start at 1 and are padded to two digits: the first sequencer has
            // stepSeq01 to stepSeq16, the second stepSeq2_01 to stepSeq2_16. The underscore
            // belongs to the step names alone, not to settings such as stepSeq2Division.
            for (int n = 0; n < numSteps; ++n)
                entry.steps[static_cast<size_t>(n)] =
                    (k == 0 ? prefix : prefix + "_") + juce::String(n + 1).paddedLeft('0', 2);
        }
        return ids;
    }();
    return table[static_cast<size_t>(juce::jlimit(0, 1, sequencer))];
}

// How one modulator setting is rolled: a choice or a switch drawn whole past the amount, or a blend
// by the amount toward a drawn target (the fade and range targets keep to part of their travel).
enum class Draw
{
    // Choices and toggles are replaced whole or left alone, because a half-way value between two
    // of them has no meaning.
    choice,
    toggle,
    blend,
    blendFade,
    blendRange
};

// One entry of a roll list. The timing mark has an effect only in a list that is rolled with
// keepTiming set.
struct SettingDraw
{
    Setting setting;
    Draw draw;
    // A timing setting: rolled only when timing is not kept.
    bool timing = false;
};

// Each list is one roll of one modulator, in the order its values are drawn.
constexpr SettingDraw lfoRoll[] = {
    {Setting::shape, Draw::choice},     {Setting::mode, Draw::toggle, true}, {Setting::rate, Draw::blend},
    {Setting::division, Draw::choice},  {Setting::modifier, Draw::choice},   {Setting::phase, Draw::blend},
    {Setting::fade, Draw::blendFade},   {Setting::smooth, Draw::blend},      {Setting::unipolar, Draw::toggle},
    {Setting::retrigger, Draw::toggle},
};

// Unlike an LFO's, a motion source's timing switch is rolled whether or not timing is kept.
constexpr SettingDraw motionRoll[] = {
    {Setting::mode, Draw::toggle},      {Setting::rate, Draw::blend},        {Setting::division, Draw::choice},
    {Setting::modifier, Draw::choice},  {Setting::smooth, Draw::blend},      {Setting::range, Draw::blendRange},
    {Setting::unipolar, Draw::toggle},
};

// Leaves out mode and unipolar, so an internal roll keeps each LFO's timing switch and polarity.
constexpr SettingDraw lfoInternalRoll[] = {
    {Setting::shape, Draw::choice},     {Setting::rate, Draw::blend},        {Setting::division, Draw::choice},
    {Setting::modifier, Draw::choice},  {Setting::phase, Draw::blend},       {Setting::fade, Draw::blendFade},
    {Setting::smooth, Draw::blend},     {Setting::retrigger, Draw::toggle},
};

// As with the LFOs, mode and unipolar are absent and keep their values.
constexpr SettingDraw motionInternalRoll[] = {
    {Setting::rate, Draw::blend},       {Setting::division, Draw::choice},   {Setting::modifier, Draw::choice},
    {Setting::smooth, Draw::blend},     {Setting::range, Draw::blendRange},
};

// A header roll is narrower still: phase, fade and retrigger are left alone too.
constexpr SettingDraw lfoHeaderRoll[] = {
    {Setting::shape, Draw::choice},     {Setting::rate, Draw::blend},        {Setting::division, Draw::choice},
    {Setting::modifier, Draw::choice},  {Setting::smooth, Draw::blend},
};

// The internal list for motion sources without the range.
constexpr SettingDraw motionHeaderRoll[] = {
    {Setting::rate, Draw::blend},       {Setting::division, Draw::choice},   {Setting::modifier, Draw::choice},
    {Setting::smooth, Draw::blend},
};

// Profile values are stored as given; a NaN must not reach a parameter.
float limitAmount(float amount) noexcept
{
    // The NaN test has to come first, since comparisons with NaN are false and a clamp cannot be
    // relied on to remove it.
    return std::isnan(amount) ? 0.0f : juce::jlimit(0.0f, 1.0f, amount);
}
// One roll of one modulator's settings, in the roll's order, on the randomiser's generator.
void rollModulator(RandomPasses passes, int modulator, std::span<const SettingDraw> roll, float amount,
                   bool keepTiming)
{
    // The blend targets below come from the same generator that the pass uses for its own draws,
    // so all of them form one sequence.
    auto& random = passes.generator();
    for (const auto& step : roll)
    {
        // A skipped entry makes no draws, so the settings after it get different random values
        // than in a roll that includes it.
        if (keepTiming && step.timing)
            continue;
        const auto id = settingId(modulator, step.setting);
        switch (step.draw)
        {
            case Draw::choice:
                passes.drawChoice(id, amount);
                break;
            case Draw::toggle:
                passes.drawSwitch(id, amount);
                break;
            // The target is drawn here because drawBlend makes no draw itself; the three blend
            // kinds differ just in the range of that target.
            case Draw::blend:
                passes.drawBlend(id, amount, ZorvRandom::nextFloat(random));
                break;
            case Draw::blendFade:
                passes.drawBlend(id, amount, fadeTargetScale * ZorvRandom::nextFloat(random));
                break;
            case Draw::blendRange:
                passes.drawBlend(id, amount, rangeTargetFloor + (1.0f - rangeTargetFloor) * ZorvRandom::nextFloat(random));
                break;
        }
    }
}
} // namespace

// Replaces the whole value with a chance equal to the amount: at 0.3 a gate draw of 0.2 writes v,
// and one of 0.7 leaves the parameter alone. Both numbers are drawn before the test, so the count
// of draws does not depend on the outcome.
void RandomPasses::drawChoice(const juce::String& parameterId, float amount)
{
    const float v = ZorvRandom::nextFloat(random);
    const float c = ZorvRandom::nextFloat(random);
    if (amount >= c)
        ::setParameterNormalisedNotifyingHost(tree, parameterId, v);
}

// Works like drawChoice with a coin toss for the value. The toss may give the state the switch
// already has, so passing the gate does not mean a visible change.
void RandomPasses::drawSwitch(const juce::String& parameterId, float amount)
{
    const bool b = ZorvRandom::nextBool(random);
    const float c = ZorvRandom::nextFloat(random);
    if (amount >= c)
        ::setParameterNormalisedNotifyingHost(tree, parameterId, b ? 1.0f : 0.0f);
}

// Moves part of the way in normalised units: from 0.2 toward 0.8 at amount 0.5 the result is 0.5.
// Amount 0 writes the current value back, and a missing parameter counts as 0.
void RandomPasses::drawBlend(const juce::String& parameterId, float amount, float target)
{
    const auto* parameter = tree.getParameter(parameterId);
    const float current = parameter != nullptr ? parameter->getValue() : 0.0f;
    ::setParameterNormalisedNotifyingHost(tree, parameterId, current + (target - current) * amount);
}

void RandomPasses::randomiseModulatorSettings(bool keepTiming, bool keepTimingAmounts)
{
    // modsLeft holds the amounts of the rolls that keep timing, modsRight those of the full roll.
    const auto& weights = keepTimingAmounts ? profile.modsLeft : profile.modsRight;
    // Indices 0 to 5 are the LFOs and 6 to 8 the motion sources; the same index picks the lock,
    // the weight and the parameter names.
    for (int m = 0; m < numLfos + numMotionSources; ++m)
        if (!locks.isModulationSourceLocked(m))
            rollModulator(*this, m, m < numLfos ? std::span<const SettingDraw>(lfoRoll) : motionRoll,
                              limitAmount(weights[static_cast<size_t>(m)]), keepTiming);

    // The sequencers check their own lock and limit their own strength, so the weights are passed
    // on as stored.
    randomiseStepSequencer(0, keepTiming, weights[modulatorStepSequencer1]);
    randomiseStepSequencer(1, keepTiming, weights[modulatorStepSequencer2]);
}

// One flag serves both arguments: it skips the LFO timing switches and selects the amounts kept
// for that variant.
void Randomiser::randomiseModulators(bool keepTiming)
{
    edits.perform(keepTiming ? "Randomise modulators - keep timing" : "Randomise modulators",
                  [&] { passes().randomiseModulatorSettings(keepTiming, keepTiming); });
}

void Randomiser::randomiseInternalSources()
{
    edits.perform("Randomise internal modulation sources",
                  [&]
                  {
                      // Uses the modsLeft amounts although keepTiming is false below. The internal
                      // lists hold no entry marked as timing, so that flag would change nothing;
                      // mode is simply not listed. The step sequencers are not part of this roll.
                      const auto& weights = randomisationProfile.modsLeft;
                      for (int m = 0; m < numLfos + numMotionSources; ++m)
                          if (!locks.isModulationSourceLocked(m))
                              rollModulator(passes(), m,
                                            m < numLfos ? std::span<const SettingDraw>(lfoInternalRoll)
                                                        : motionInternalRoll,
                                            limitAmount(weights[static_cast<size_t>(m)]), false);
                  });
}

void Randomiser::randomiseLfoHeader(int lfo)
{
    // Clamped before the lock test, so the lock, the edit's name and the roll all refer to the
    // same LFO.
    lfo = juce::jlimit(0, numLfos - 1, lfo);
    // A locked LFO returns before edits.perform is called, so no edit is started for it.
    if (locks.isModulationSourceLocked(lfo))
        return;
    edits.perform("Randomise LFO " + juce::String(lfo + 1) + " header",
                  [&]
                  {
                      rollModulator(passes(), lfo, lfoHeaderRoll,
                                    limitAmount(randomisationProfile.headerRandom[static_cast<size_t>(lfo)]), false);
                  });
}

void Randomiser::randomiseMotionSourceHeader(int source)
{
    // Motion sources follow the six LFOs in the modulator index: source 0 becomes 6 and source 2
    // becomes 8.
    const int m = numLfos + juce::jlimit(0, numMotionSources - 1, source);
    if (locks.isModulationSourceLocked(m))
        return;
    edits.perform("Randomise " + modSourceName(m) + " header",
                  [&]
                  {
                      rollModulator(passes(), m, motionHeaderRoll,
                                    limitAmount(randomisationProfile.headerRandom[static_cast<size_t>(m)]), false);
                  });
}

void Randomiser::randomiseStepSequencerHeader(int sequencer)
{
    const int k = juce::jlimit(0, 1, sequencer);
    edits.perform("Randomise Step Sequencer " + juce::String(k + 1) + " pattern header",
                  [&]
                  {
                      // Adding k relies on the second sequencer's index coming directly after the
                      // first. Just the step levels are rolled here; division, smoothing and sync
                      // stay.
                      if (!locks.isModulationSourceLocked(modulatorStepSequencer1 + k))
                          passes().randomiseStepPattern(
                              k, randomisationProfile.headerRandom[static_cast<size_t>(modulatorStepSequencer1 + k)]);
                  });
}

void RandomPasses::randomiseStepPattern(int sequencer, float strength)
{
    const float a = limitAmount(strength);
    const auto& ids = stepSequencerIds(sequencer);
    for (const auto& step : ids.steps)
    {
        const float c = ZorvRandom::nextFloat(random);
        // The level, a plain value from 0 to 7, is drawn only for a step that passes, so the
        // number of draws varies with the strength.
        if (c <= a)
            ::setParameterNotifyingHost(tree, step,
                                        static_cast<float>(ZorvRandom::nextInt(random, numStepLevels)));
    }
}

// Rolls the settings first and the sixteen steps last, all with the same strength. It tests the
// lock itself, so callers need not.
void RandomPasses::randomiseStepSequencer(int sequencer, bool keepSync, float strength)
{
    const int k = juce::jlimit(0, 1, sequencer);
    if (locks.isModulationSourceLocked(modulatorStepSequencer1 + k))
        return;
    const float a = limitAmount(strength);
    const auto& ids = stepSequencerIds(k);
    drawChoice(ids.division, a);
    drawChoice(ids.modifier, a);
    // The smoothing target stays below 0.7, as a draw of 0.5 gives 0.35.
    drawBlend(ids.smooth, a, stepSmoothTargetScale * ZorvRandom::nextFloat(random));
    drawSwitch(ids.bipolar, a);
    // Sync is not a fair coin like the bipolar switch: once the gate passes, a v below 0.85 turns
    // it on and the rest turn it off. With keepSync neither number is drawn.
    if (!keepSync)
    {
        const float v = ZorvRandom::nextFloat(random);
        const float c = ZorvRandom::nextFloat(random);
        if (a >= c)
            ::setParameterNormalisedNotifyingHost(tree, ids.sync, v < transportSyncChance ? 1.0f : 0.0f);
    }
    randomiseStepPattern(k, a);
}

void Randomiser::randomiseStepSequencerAction(int sequencer)
{
    // The name follows the sequencer actually rolled, so an out-of-range index cannot mislabel it.
    const int k = juce::jlimit(0, 1, sequencer);
    // Strength 1 takes no amount from the profile: the smoothing lands right on its target, and
    // sync may be redrawn too.
    edits.perform("Randomise Step Sequencer " + juce::String(k + 1), [&] { passes().randomiseStepSequencer(k, false, 1.0f); });
}

// Passes existing settings between the unlocked LFOs instead of drawing new ones. Each setting of
// each LFO has its own gate, so an LFO may take over just some of its donor's settings.
void Randomiser::shuffleLfos(bool keepTiming)
{
    edits.perform(keepTiming ? "Shuffle LFOs - keep timing" : "Shuffle LFOs",
                  [&]
                  {
                      std::vector<int> unlocked;
                      for (int i = 0; i < numLfos; ++i)
                          if (!locks.isModulationSourceLocked(i))
                              unlocked.push_back(i);
                      // With fewer than two unlocked LFOs there is no other donor to take from.
                      if (unlocked.size() < 2)
                          return;

                      const auto& weights
                          = keepTiming ? randomisationProfile.shuffleLeft : randomisationProfile.shuffleRight;
                      // The pairing is fixed once for all groups: with unlocked {0, 2, 5} and
                      // donors {5, 0, 2}, LFO index 2 takes from index 0 throughout. The shuffle
                      // may also pair an LFO with itself.
                      auto donors = unlocked;
                      ZorvRandom::shuffle(randomGenerator, donors);

                      static constexpr Setting groups[]
                          = {Setting::shape, Setting::mode, Setting::rate,   Setting::division, Setting::modifier,
                             Setting::phase, Setting::fade, Setting::smooth, Setting::unipolar, Setting::retrigger};
                      for (const auto group : groups)
                      {
                          if (keepTiming && group == Setting::mode)
                              continue;
                          // Every value is read before this group's first write, so a donor gives its own value.
                          std::array<float, numLfos> values{};
                          // The array is indexed by LFO, so all six are read, but locked ones
                          // never appear among the donors. A missing parameter leaves 0.
                          for (int i = 0; i < numLfos; ++i)
                              if (const auto* parameter = tree.getParameter(settingId(i, group)))
                                  values[static_cast<size_t>(i)] = parameter->getValue();
                          for (size_t j = 0; j < unlocked.size(); ++j)
                          {
                              const int t = unlocked[j];
                              const float c = ZorvRandom::nextFloat(randomGenerator);
                              // The weight is that of the receiving LFO, not the donor. Because
                              // each receiver is gated separately, a value can end up on two LFOs,
                              // or on none when its owner changes and its taker does not.
                              if (limitAmount(weights[static_cast<size_t>(t)]) >= c)
                                  ::setParameterNormalisedNotifyingHost(
                                      tree, settingId(t, group), limitAmount(values[static_cast<size_t>(donors[j])]));
                          }
                      }
                  });
}
