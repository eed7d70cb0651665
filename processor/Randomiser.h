#pragma once

#include <juce_core/juce_core.h>

#include "processor/RandomisationProfile.h"
#include "processor/RandomisationSettings.h"

#include <atomic>

class ZorvVeskAudioProcessor;

// The randomisation profile and its deferred save, the generator, every randomise action and the random locks.
class Randomiser
{
public:
    explicit Randomiser(ZorvVeskAudioProcessor& owner) : processor(owner) {}

    bool isLimiterRandomLocked() const noexcept { return limiterRandomLockedFlag.load(); }
    void setLimiterRandomLocked(bool locked) noexcept { limiterRandomLockedFlag.store(locked); }
    // Not undoable; mirrored in the state property "limiterRandomLocked".
    void toggleLimiterRandomLock();
    static const juce::Identifier limiterLockProperty;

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
    // Passes that run inside the caller's transaction.
    void randomiseEffectOrder();
    void applyEffectPresence();
    // ---- end of whole-processor randomisation ----

    // Random locks: a lock parameter at 0.5 or above locks; a missing one does not. Indices are clamped.
    bool isSlotRandomLocked(int slot) const;
    bool isMatrixPageLocked(int page) const;
    // By modulator index 0..10 (LFO 1..6, Displace, Affect, Alter, Step Sequencer 1 and 2).
    bool isModulationSourceLocked(int index) const;
    // A route's own lock, or the lock of its page (routes 0..15 and 16..31).
    bool isMatrixRouteLocked(int route) const;

    // Every randomisation action draws from this generator; tests seed it.
    juce::Random& getRandomGenerator() noexcept { return randomGenerator; }
    RandomisationProfile& getRandomisationProfile() noexcept { return randomisationProfile; }
    const RandomisationProfile& getRandomisationProfile() const noexcept { return randomisationProfile; }

    // ---- Effect-parameter randomisation of one slot (locked slots are left alone) ----
    // Inner passes: they run inside the caller's transaction and open none.
    void randomiseSlotParameters(int slot);
    void randomiseSlotAmounts(int slot);
    void nudgeSlotParameters(int slot, float amount);
    void randomiseSlotParametersToward(int slot, float amount);
    void randomiseTranceGatePattern(int slot, bool withDepthAndStepLength, bool toward, float amount);
    void applyTypeRandomRules(int slot, int type);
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
    // Inner passes: they run inside the caller's transaction; strength is limited to 0..1.
    void randomiseMatrixRoutes(int firstRoute, float strength);
    void randomiseMatrixAmounts(int firstRoute, float strength);
    void scrambleMatrixRoutes(int firstRoute, float strength);
    void shuffleMatrixSources(int firstRoute, float strength);
    // ---- end of matrix randomisation ----

    // ---- Modulator randomisation (locked modulators are left alone) ----
    // Per-parameter draws on the generator; `amount` is already limited to 0..1.
    void drawChoice(const juce::String& parameterId, float amount);
    void drawSwitch(const juce::String& parameterId, float amount);
    void drawBlend(const juce::String& parameterId, float amount, float target);
    // User actions, one undo step each.
    void randomiseModulators(bool keepTiming);
    void randomiseInternalSources();
    void randomiseLfoHeader(int lfo);
    void randomiseMotionSourceHeader(int source);
    void randomiseStepSequencerHeader(int sequencer);
    void randomiseStepSequencerAction(int sequencer);
    void shuffleLfos(bool keepTiming);
    // Inner passes: they run inside the caller's transaction.
    void randomiseModulatorSettings(bool keepTiming, bool keepTimingAmounts);
    void randomiseStepSequencer(int sequencer, bool keepSync, float strength);
    void randomiseStepPattern(int sequencer, float strength);
    // ---- end of modulator randomisation ----

private:
    // Reads a toggle of the tree (0 when missing) as a lock.
    bool isLockParameterOn(const juce::String& parameterId) const;

    ZorvVeskAudioProcessor& processor;

    std::atomic<bool> limiterRandomLockedFlag{false};
    juce::Random randomGenerator;
    RandomisationProfile randomisationProfile;
    // After the profile, so a save still pending at destruction reads a live profile.
    DeferredSave randomisationSettingsSave{[this] { saveRandomisationSettings(); }, 500};

    JUCE_DECLARE_NON_COPYABLE(Randomiser)
};
