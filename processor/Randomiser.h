#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/RandomisationProfile.h"
#include "processor/RandomisationSettings.h"

class EditTransaction;
class ModulationMatrix;
class RandomPasses;
class RandomLocks;
class SlotActions;
class SlotChain;

// The randomisation profile and its deferred save, the generator and every randomise action; it
// leaves alone what the random locks hold.
class Randomiser
{
public:
    Randomiser(juce::AudioProcessorValueTreeState& parameterTree, EditTransaction& editTransaction, SlotChain& slots,
               const RandomLocks& randomLocks, SlotActions& actions, ModulationMatrix& modulationMatrix);

    // ---- Randomisation profile files, whole-processor randomisation ----
    void applyRandomisationPreset(int preset);
    // The designed profile back (DEFAULTS); saved like any other profile change.
    void resetRandomisationProfile();
    // False, and the profile unchanged, unless the file holds a "ZorvVeskRandomisationProfile" tree.
    bool loadRandomisationProfileFile(const juce::File& file);
    void loadRandomisationSettings();
    // Writes the profile to randomisation-settings.xml now; false when the write failed.
    bool saveRandomisationSettings() const;
    // The same, a short while later, so a burst of changes writes once.
    void requestRandomisationSettingsSave();
    void writePendingRandomisationSettings();
    bool isRandomisationSettingsSavePending() const noexcept;

    // Each is one undo step.
    void randomiseAll();
    void structuralRandomiseAll();
    void randomiseEffectOrderAction();
    // ---- end of whole-processor randomisation ----

    // Every randomisation action draws from this generator; tests seed it.
    juce::Random& getRandomGenerator() noexcept { return randomGenerator; }
    RandomisationProfile& getRandomisationProfile() noexcept { return randomisationProfile; }
    const RandomisationProfile& getRandomisationProfile() const noexcept { return randomisationProfile; }

    // ---- Effect-parameter randomisation of one slot (locked slots are left alone) ----
    // User actions, one undo step each: the slot dice ("Nudge ..." / "Randomise ...") and
    // "Randomise effect parameters" over all ten slots.
    void nudgeSlot(int slot);
    void randomiseSlot(int slot);
    void randomiseEffectParameters();
    // ---- end of effect-parameter randomisation ----

    // ---- Matrix randomisation ----
    // User actions, one undo step each; the page actions work on the bank of 16 routes from
    // `firstRoute` (limited to 0..16) with the profile's amount for that action.
    void randomiseCompleteMatrix();
    void randomiseMatrixPage(int firstRoute);
    void randomiseMatrixAmountsAction(int firstRoute);
    void scrambleMatrixRoutesAction(int firstRoute);
    void shuffleMatrixSourcesAction(int firstRoute);
    // ---- end of matrix randomisation ----

    // ---- Modulator randomisation (locked modulators are left alone) ----
    // User actions, one undo step each.
    void randomiseModulators(bool keepTiming);
    void randomiseInternalSources();
    void randomiseLfoHeader(int lfo);
    void randomiseMotionSourceHeader(int source);
    void randomiseStepSequencerHeader(int sequencer);
    void randomiseStepSequencerAction(int sequencer);
    void shuffleLfos(bool keepTiming);
    // ---- end of modulator randomisation ----

private:
    juce::AudioProcessorValueTreeState& tree;
    EditTransaction& edits;
    SlotChain& slotChain;
    const RandomLocks& locks;
    SlotActions& slotActions;
    ModulationMatrix& matrix;

    // The passes of the whole-processor actions, inside their transaction.
    void randomiseEverything();
    void drawStructuralTypes();
    void rollSlotDice(int slot, bool toward);
    // The inner passes every action here is made of, on this generator and profile.
    RandomPasses passes() noexcept;

    juce::Random randomGenerator;
    RandomisationProfile randomisationProfile;
    // After the profile, so a save still pending at destruction reads a live profile.
    DeferredSave randomisationSettingsSave{[this] { saveRandomisationSettings(); }, 500};

    JUCE_DECLARE_NON_COPYABLE(Randomiser)
};
