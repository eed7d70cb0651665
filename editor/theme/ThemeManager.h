#pragma once

#include "editor/theme/ZorvTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace ZorvTheme
{
// "COMPACT WINDOW SCALING" (0 and anything unknown), "RELAXED WINDOW SCALING", "CLASSIC WINDOW SCALING".
juce::String scalingModeName(int mode);

// Documents / "Zorvanthic Audio" / "ZorvVesk" / "Colours"; not created here.
juce::File coloursFolder();
inline constexpr const char* colourProfileExtension = "zvcolours";

// The per-user interface settings, one object for the whole process: every editor, settings
// page and plug-in instance shares it. Saved to ui-settings.xml shortly after each change and
// when the last holder lets go. Message thread only.
class Manager : public juce::Timer
{
public:
    struct PaletteSlot
    {
        bool stored = false;
        ColourValues hues{0.0f, 0.0f, 0.0f, 0.0f};
        ColourValues brightness{1.0f, 1.0f, 1.0f, 1.0f};
    };
    static constexpr int numPaletteSlots = 17; // slot 0 stands for the design colours, never stored
    static constexpr int lastPaletteSlot = numPaletteSlots - 1;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void themeSettingsChanged(bool coloursChanged) = 0;
    };

    // The colour broadcast's one-shot timer.
    class BroadcastThrottle : public juce::Timer
    {
    public:
        ~BroadcastThrottle() override;
        void timerCallback() override;
        std::function<void()> callback;
    };

    // Created and loaded on first use, on whichever thread asks; released with its last holder.
    // Never null.
    static std::shared_ptr<Manager> getShared();

    ~Manager() override;

    void setHideLfoLiveOutput(bool shouldHide);
    void setHideWanderLiveOutput(bool shouldHide);
    void setStaticLfoDisplays(bool shouldBeStatic);
    void setScalingMode(int mode);
    void setColourPresetRecall(bool shouldRecall);
    void setDelayTimingOptions(int categories, bool byLength);
    void setHue(int role, float degrees);
    void setBrightness(int role, float value);
    void setColours(const ColourValues& newHues, const ColourValues& newBrightness);

    bool isPaletteStored(int slot) const;
    ColourValues getPaletteHues(int slot) const;
    ColourValues getPaletteBrightness(int slot) const;
    bool storePalette(int slot);
    bool clearPalette(int slot);
    bool applyPalette(int slot);
    bool paletteMatchesCurrent(int slot) const;

    bool writeColourProfile(const juce::File& file) const;
    bool readColourProfile(const juce::File& file);

    // A role in brightness mode keeps its hue and gets a random brightness instead.
    void randomiseColours(const bool brightnessMode[numColourRoles], bool keepBackground);
    void randomiseColours(const bool brightnessMode[numColourRoles], bool keepBackground, juce::Random& random);

    void addListener(Listener* listener);
    void removeListener(Listener* listener);
    // Every listener at once with a colour change, past the throttle (the hyperspace sweep).
    void notifyListeners();

    // The save debounce.
    void timerCallback() override;
    // The throttle's body: delivers a scheduled colour broadcast now.
    void flushPendingBroadcast();
    bool isBroadcastScheduled() const noexcept { return throttleActive; }
    int getScheduledBroadcastDelayMs() const noexcept { return throttle.getTimerInterval(); }
    bool hasUnsavedChanges() const noexcept { return dirty; }

    // Read directly by their users.
    bool hideLfoLiveOutput = true;
    bool hideWanderLiveOutput = false;
    bool staticLfoDisplays = false;
    int scalingMode = 0;
    bool colourPresetRecall = false;
    int delayTimingCategories = 7;
    bool delayTimingByLength = true;
    ColourValues hues{};
    ColourValues brightness{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<PaletteSlot, numPaletteSlots> paletteSlots{};

    // High-resolution milliseconds of the broadcast throttle; tests replace it.
    std::function<double()> nowMs;

private:
    Manager();

    void setSwitch(bool& member, bool value);
    void commitChanges(bool coloursChanged);
    void broadcast(bool coloursChanged);
    void publish() const;
    void saveUiSettings();
    void loadUiSettings();
    void loadPalettes(const juce::XmlElement& xml);
    void seedFactoryPalettes();

    juce::ListenerList<Listener> listeners;
    bool dirty = false;
    bool factoryPalettesSeeded = false;
    BroadcastThrottle throttle;
    double lastBroadcastMs = 0.0;
    bool throttleActive = false;
    bool pendingColoursChanged = false;
    // What loading found that the file should no longer say (older layout, values out of range).
    bool rewriteNeeded = false;
    // A settings file that could not be read is kept aside before it is first replaced.
    bool unreadableFileFound = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Manager)
};

bool hasUserPalettes(const juce::XmlElement& xml);
// Returns whether the text needed repair (items dropped, values out of range).
bool readPaletteAttribute(const juce::XmlElement& xml, const juce::String& name, Manager::PaletteSlot& slot);

// Puts the published colour settings back to their state before any manager existed.
void resetPublishedColourSettings();
} // namespace ZorvTheme

// The colour-recall handler: applies recalled colours through the shared manager (creating it
// for the call when no editor holds one). Installed during static initialisation.
void applyRecalledColours(const ZorvColourRecall::ColourValues& hues, const ZorvColourRecall::ColourValues& brightness);
void installColourRecallHandler();
