#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class ModulationMatrix;
class RandomLocks;
class SlotActions;
class SlotChain;
struct RandomisationProfile;

// The randomiser's inner passes. Each runs inside the caller's transaction and opens none; each
// draws from the generator it is given and leaves alone what the random locks hold. The
// randomiser's actions are made of these; tests run them one at a time.
class RandomPasses
{
public:
    RandomPasses(juce::AudioProcessorValueTreeState& parameterTree, SlotChain& slots, const RandomLocks& randomLocks,
                 SlotActions& actions, ModulationMatrix& modulationMatrix, juce::UndoManager& undo,
                 juce::Random& generator, const RandomisationProfile& randomisationProfile) noexcept
        : tree(parameterTree), slotChain(slots), locks(randomLocks), slotActions(actions), matrix(modulationMatrix),
          undoManager(undo), random(generator), profile(randomisationProfile)
    {
    }

    // ---- Whole processor ----
    void randomiseEffectOrder();
    void applyEffectPresence();

    // ---- One slot's effect parameters ----
    void randomiseSlotParameters(int slot);
    void randomiseSlotAmounts(int slot);
    void nudgeSlotParameters(int slot, float amount);
    void randomiseSlotParametersToward(int slot, float amount);
    void randomiseTranceGatePattern(int slot, bool withDepthAndStepLength, bool toward, float amount);
    void applyTypeRandomRules(int slot, int type);

    // ---- The bank of 16 routes from `firstRoute` (limited to 0..16); strength is limited to 0..1 ----
    void randomiseMatrixRoutes(int firstRoute, float strength);
    void randomiseMatrixAmounts(int firstRoute, float strength);
    void scrambleMatrixRoutes(int firstRoute, float strength);
    void shuffleMatrixSources(int firstRoute, float strength);

    // ---- Modulators; `amount` of a draw is already limited to 0..1 ----
    void drawChoice(const juce::String& parameterId, float amount);
    void drawSwitch(const juce::String& parameterId, float amount);
    void drawBlend(const juce::String& parameterId, float amount, float target);
    void randomiseModulatorSettings(bool keepTiming, bool keepTimingAmounts);
    void randomiseStepSequencer(int sequencer, bool keepSync, float strength);
    void randomiseStepPattern(int sequencer, float strength);

    juce::Random& generator() noexcept { return random; }

private:
    juce::AudioProcessorValueTreeState& tree;
    SlotChain& slotChain;
    const RandomLocks& locks;
    SlotActions& slotActions;
    ModulationMatrix& matrix;
    juce::UndoManager& undoManager;
    juce::Random& random;
    const RandomisationProfile& profile;

    // A nudge (a random step) or a move toward a fresh draw of every parameter the dice roll.
    void moveSlotParameters(int slot, float amount, bool toward);
};
