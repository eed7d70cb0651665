#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/shell/EditorConstrainer.h"
#include "editor/widgets/EditorShowing.h"
#include "editor/theme/HyperspaceSweep.h"
#include "editor/shell/LogoArea.h"
#include "editor/learn/MidiLearnClient.h"
#include "editor/widgets/RightClickControls.h"
#include "editor/shell/ScalingModes.h"
#include "editor/widgets/SvgIconButton.h"
#include "editor/theme/ThemeManager.h"
#include "editor/shell/TransmissionOverlay.h"
#include "editor/shell/VeskHeaderKnob.h"
#include "editor/theme/ZorvLookAndFeel.h"
#include "editor/modulation/LfoPage.h"
#include "editor/modulation/MatrixPage.h"
#include "editor/modulation/ModSourceHistory.h"
#include "editor/rack/DeepEditor.h"
#include "editor/rack/EffectRack.h"
#include "editor/presets/PresetDialogLayer.h"
#include "editor/manual/ManualViewer.h"
#include "editor/settings/RandomisationSettingsLayer.h"

#include <array>
#include <functional>
#include <memory>
#include "editor/widgets/SharedTimer.h"

class ZorvVeskAudioProcessor;

// The one window of the product: header, pages and overlays under a root that carries the scale
// of the scaling mode, with the manual viewer and the tooltip windows outside it.
class ZorvVeskAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public juce::DragAndDropContainer,
                                     public MidiLearnHost,
                                     public ZorvShowing::Source,
                                     private ZorvTheme::Manager::Listener,
                                     private ZorvTick::SharedTimer
{
public:
    enum Page
    {
        mainPage = 0,
        lfosPage = 1,
        matrixPage = 2
    };

    explicit ZorvVeskAudioProcessorEditor(ZorvVeskAudioProcessor& owner);
    ~ZorvVeskAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void handleMidiLearnRequest(const juce::String& parameterId, juce::Component* source) override;

    void showPage(int page);
    int getCurrentPage() const noexcept { return currentPage; }
    void refreshAfterStateChange();
    void updateIoLabels();
    void updateLimitLabel();
    void setHelpTooltipsEnabled(bool on);
    bool areHelpTooltipsEnabled() const noexcept { return helpTooltipsOn; }

    // Layout and scaling.
    void layoutContent(int width, int height);
    ZorvScaling::WindowSize constrainToScalingMode(int width, int height) const;
    const ZorvScaling::Mode& currentMode() const noexcept { return ZorvScaling::mode(scalingMode); }
    int getScalingMode() const noexcept { return scalingMode; }
    // True until the editor stops holding the size it opened at against early resizes.
    bool isHoldingItsOpeningSize() const noexcept { return initialSizeKeeper.holding(); }
    // One timer duty: stores the size once a resize has rested for 450 ms.
    void saveWindowSizeIfSettled();

    // The editor's timer tick; public so tests can drive it without waiting.
    void timerCallback() override;
    // Ticks run so far: the window system is asked at most once per tick.
    juce::uint64 getTickCount() const noexcept { return tickCount; }

    // What the widgets read instead of asking the window system themselves: the answer of the
    // last tick, and the overlays that hide the parts beneath them.
    bool isWindowShowing() const noexcept override { return windowShowing; }
    bool isCoveredByOverlay(const juce::Component& ancestor) const noexcept override;

    // Millisecond counter of the size tracking and the notice lifetime; tests replace it.
    std::function<juce::uint32()> millisecondCounter;

    // MIDI learn: commits a captured controller, keeps the widgets' indicators current and hides
    // a finished learn's notice. A duty of the timer.
    void updateMidiLearnNotice();
    // A short notice under the source (or centred without one), inside the layout root.
    void showMidiLearnNotice(const juce::String& text, juce::Component* source);
    const juce::Label& getLearnNotice() const noexcept { return learnNotice; }

    // For tests and the pages that come later.
    ScaledLayoutRoot& getLayoutRoot() noexcept { return layoutRoot; }
    LogoSettingsArea& getLogoArea() noexcept { return logoArea; }
    ZorvUpdateNotice& getUpdateNotice() noexcept { return updateNotice; }
    TransmissionOverlay& getTransmissionOverlay() noexcept { return transmissionOverlay; }
    HyperspaceSweep& getHyperspaceSweep() noexcept { return hyperspaceSweep; }
    RandomisationSettingsLayer& getSettingsLayer() noexcept { return settingsLayer; }
    ManualViewer& getManualViewer() noexcept { return manualViewer; }
    EffectRack& getEffectRack() noexcept { return effectRack; }
    DeepEditor& getDeepEditor() noexcept { return deepEditor; }
    LfoPage& getLfoPage() noexcept { return lfoPage; }
    MatrixPage& getMatrixPage() noexcept { return matrixPageComponent; }
    PresetDialogLayer& getPresetLayer() noexcept { return presetLayer; }
    // Both exist only while the pointer is over the editor (as a tick last found it), Help's
    // only while Help is on.
    PersistentTooltipWindow* getPersistentTooltipWindow() noexcept { return persistentTooltipWindow.get(); }
    juce::TooltipWindow* getHelpTooltipWindow() noexcept { return helpTooltipWindow.get(); }
    juce::Label& getLevelLabel(int control) noexcept;
    juce::Slider& getLevelControl(int control) noexcept;
    juce::Button& getMainButton() noexcept { return mainButton; }
    juce::Button& getLfosButton() noexcept { return lfosButton; }
    juce::Button& getMatrixButton() noexcept { return matrixButton; }
    SvgIconButton& getHelpButton() noexcept { return *helpButton; }
    SvgIconButton& getUndoButton() noexcept { return *undoButton; }
    // How long a right click on Undo shows the redo icon.
    static constexpr juce::uint32 redoFlashMs = 180;
    // Left and right click on Undo: one undo or one redo, then the editor follows the state.
    void undoFromHeader();
    void redoFromHeader();
    bool isRedoFlashing() const noexcept { return redoFlashing; }
    // The header buttons in layout order: row A, then row B.
    std::array<juce::Button*, 12> getHeaderButtons() noexcept;
    const juce::Image& getLogoImage() const noexcept { return logoImage; }

private:
    void themeSettingsChanged(bool coloursChanged) override;

    void configureHeaderSlider(juce::Slider& slider, const juce::String& suffix, int decimals);
    // The click and right-click actions of every header control.
    void wireHeaderActions();
    void refreshCards();
    // Also a timer duty, so the flash ends even when the delayed call came early.
    void endRedoFlashIfDue();
    void paintBackground(juce::Graphics& g);
    void applySizeLimits();
    void restoreWindowSize();
    void saveWindowSizeOnClose();
    static void reapplyInitialSize(juce::Component::SafePointer<ZorvVeskAudioProcessorEditor> editor,
                                   ZorvScaling::WindowSize size);
    void storeSize(ZorvScaling::WindowSize size);
    // Timer duties.
    void followVeskRing();
    void followPointer(bool over);
    void pollMidiActivity();
    void checkRenderer();
    void expireMidiLearnNotice();
    juce::String parameterDisplayName(const juce::String& parameterId);
    ZorvScaling::WindowSize currentSize() const noexcept { return {getWidth(), getHeight()}; }

    ZorvVeskAudioProcessor& processorRef;
    const std::shared_ptr<ZorvTheme::Manager> theme;
    EditorConstrainer sizeConstrainer;
    std::unique_ptr<EditorResizeCorner> resizeCorner;
    ZorvLookAndFeel lookAndFeel;
    // Declared after the look and feel and before every child: it takes the look and feel off the
    // editor once the children are gone. A change while they are there reaches each of them, and
    // every slider and box would rebuild its text box and post the new text's update as the
    // editor goes.
    struct LookAndFeelRelease
    {
        juce::Component& owner;
        ~LookAndFeelRelease() { owner.setLookAndFeel(nullptr); }
    } lookAndFeelRelease{*this};
    juce::Image logoImage;
    ScaledLayoutRoot layoutRoot;
    int scalingMode = 0;
    // MIDI activity counters last seen for inputDb, limiterAmount, outputDb.
    std::array<juce::uint32, 3> headerActivityCounts{};
    TransmissionOverlay transmissionOverlay;
    HyperspaceSweep hyperspaceSweep;
    // Holds the opening size against a host that resizes the window while opening it: at the next
    // tick, after 90 ms and after 300 ms. The editor's own timer, so nothing of it is left behind
    // (no posted call, no timer of its own) once the editor goes: a host may delete the instance
    // at once.
    struct InitialSizeKeeper final : private juce::Timer
    {
        std::function<void()> reapply;
        int step = 0;
        void start()
        {
            step = 0;
            startTimer(1);
        }
        bool holding() const noexcept { return isTimerRunning(); }
        void timerCallback() override
        {
            static constexpr int nextDelayMs[] = {89, 210};
            if (step < 2)
                startTimer(nextDelayMs[step++]);
            else
                stopTimer();
            if (reapply != nullptr)
                reapply();
        }
    } initialSizeKeeper;
    // The display's frames wake the message thread anyway: the polling timers tick on them.
    juce::VBlankAttachment frameTicks{this, [] { ZorvTick::frameArrived(juce::Time::getMillisecondCounterHiRes()); }};
    // The modulation ring last written to the Vesk knob.
    bool veskRingActive = false;
    float veskRingOffset = 0.0f, veskRingDepth = 0.0f;
    bool headerActivityPrimed = false;
    LogoSettingsArea logoArea;
    ZorvUpdateNotice updateNotice;
    juce::Label veskLabel, inputLabel, limitLabel, outputLabel;
    VeskHeaderKnob veskKnob;
    RightClickSlider inputSlider, limitSlider, outputSlider;
    juce::TextButton mainButton{"MAIN"};
    RightClickTextButton lfosButton{"LFOs"}, matrixButton{"MATRIX"};
    juce::TextButton saveButton{"SAVE"}, loadButton{"LOAD"};
    RightClickTextButton initButton{"INIT"};
    std::unique_ptr<SvgIconButton> undoButton, orderButton, paramButton, allButton;
    RightClickTextButton panicButton{"PANIC"};
    std::unique_ptr<SvgIconButton> helpButton;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    std::unique_ptr<SliderAttachment> veskAttachment, inputAttachment, limitAttachment, outputAttachment;
    std::unique_ptr<juce::TooltipWindow> helpTooltipWindow;
    std::unique_ptr<PersistentTooltipWindow> persistentTooltipWindow;
    bool helpTooltipsOn = false;
    bool pointerOver = false;
    PresetDialogLayer presetLayer;
    RandomisationSettingsLayer settingsLayer;
    ManualViewer manualViewer;
    EffectRack effectRack;
    DeepEditor deepEditor;
    ModSourceHistory sourceHistory;
    LfoPage lfoPage;
    MatrixPage matrixPageComponent;
    int currentPage = mainPage;
    bool rendererChecked = false;
    // The window system's answer at the last tick; nothing counts as shown before the first.
    bool windowShowing = false;
    juce::uint64 tickCount = 0;
    bool shownLimitLock = false, shownInputOff = false, shownOutputOff = false;
    // What the tick reads, found by name once: the two bypass values and the header knobs' indices.
    const std::atomic<float>* inputBypassValue = nullptr;
    const std::atomic<float>* outputBypassValue = nullptr;
    std::array<int, 3> headerActivityIndices{};
    bool sizeTrackingEnabled = false, sizeDirty = false;
    ZorvScaling::WindowSize pendingSize, lastSavedSize;
    juce::uint32 lastResizeMs = 0;
    // Shown by the learn notices; hidden until then.
    juce::Label learnNotice;
    juce::Component::SafePointer<juce::Component> noticeSource;
    int lastNoticedLearnIndex = -1, requestedLearnIndex = -1;
    int lastAssignmentRevision = 0, noticeGeneration = 0;
    // The notice of this generation hides once the counter passes the time, unless a learn runs.
    int expiringNoticeGeneration = 0;
    juce::uint32 noticeHideAtMs = 0;
    bool redoFlashing = false;
    juce::uint32 redoFlashStartMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZorvVeskAudioProcessorEditor)
};
