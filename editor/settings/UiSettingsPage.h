#pragma once

#include "editor/widgets/SvgIconButton.h"
#include "editor/theme/ThemeManager.h"
#include "editor/settings/FileDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

// The UI section of the settings overlay: display options, window scaling, the four colour roles,
// random colours, palettes and colour profiles. Every control writes to the shared theme manager
// and the page redraws from it when the manager broadcasts; it keeps no setting of its own.
class UiSettingsPage : public juce::Component, private ZorvTheme::Manager::Listener
{
public:
    // Saves and loads colour profiles; owned here, shown by the overlay that hosts the page.
    using ColourProfileDialog = ::ColourProfileDialog;

    // One colour role's hue, or its brightness after a right-click. The value jumps to the pointer.
    class HueSlider : public juce::Slider
    {
    public:
        explicit HueSlider(int role);
        ~HueSlider() override;

        struct Geometry
        {
            float trackX = 10.0f;
            float trackY = 0.0f;
            float trackWidth = 0.0f;
            float trackHeight = 12.0f;
            float swatchX = 0.0f;
            float swatchWidth = 0.0f;
        };
        static Geometry geometryFor(float width, float height);

        void applyMode();
        void setValueFromMouse(const juce::MouseEvent&);
        // A press of this slider that has not been released yet.
        bool isHeld() const;

        void mouseDown(const juce::MouseEvent&) override;
        void mouseDrag(const juce::MouseEvent&) override;
        void mouseUp(const juce::MouseEvent&) override;
        void paint(juce::Graphics&) override;

        std::function<void()> onModeChanged;
        float displayHue = 0.0f;
        const int role;
        bool brightnessMode = false;

    private:
        bool pressed = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HueSlider)
    };

    // Slot 0 restores the design colours; slots 1 to 16 store, apply and clear user palettes.
    class PaletteButton : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        PaletteButton(ZorvTheme::Manager& manager, int slot);
        ~PaletteButton() override;

        void updateTooltip();
        juce::String getButtonName() const;

        void mouseUp(const juce::MouseEvent&) override;
        void paint(juce::Graphics&) override;

        std::function<void(const juce::String&)> onStatus;
        ZorvTheme::Manager& manager;
        const int slot;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PaletteButton)
    };

    // The palette icon split into its four parts: 0 the circle, then the top, middle and bottom
    // strokes. Built once per process from the embedded artwork.
    struct PaletteIcon
    {
        std::array<juce::Path, 4> subpaths;
        juce::Rectangle<float> viewBox{0.0f, 0.0f, 24.0f, 24.0f};
        float strokeWidth = 2.0f;
        bool ready = false;
    };
    static PaletteIcon parseSvgIconPath(const juce::String& svgText);
    static const PaletteIcon& paletteIconCache();

    static constexpr int numPaletteButtons = ZorvTheme::Manager::numPaletteSlots;

    UiSettingsPage();
    ~UiSettingsPage() override;

    void refresh();

    void paint(juce::Graphics&) override;
    void resized() override;

    // The processor's four slider modes; null until the overlay hands them over.
    bool* brightnessModeFlags = nullptr;

    // For the overlay and for tests.
    juce::TextButton& getHideLfoLiveOutputButton() noexcept { return hideLfoButton; }
    juce::TextButton& getHideWanderLiveOutputButton() noexcept { return hideWanderButton; }
    juce::TextButton& getStaticLfoDisplaysButton() noexcept { return staticLfoButton; }
    juce::TextButton& getScalingButton() noexcept { return scalingButton; }
    juce::TextButton& getPresetRecallButton() noexcept { return presetRecallButton; }
    juce::TextButton& getSaveButton() noexcept { return saveButton; }
    juce::TextButton& getLoadButton() noexcept { return loadButton; }
    SvgIconButton& getRandomiseButton() noexcept { return *randomiseButton; }
    HueSlider& getHueSlider(int role) { return *hueSliders[static_cast<size_t>(juce::jlimit(0, 3, role))]; }
    juce::Label& getRoleLabel(int role) { return roleLabels[static_cast<size_t>(juce::jlimit(0, 3, role))]; }
    PaletteButton& getPaletteButton(int slot)
    {
        return *paletteButtons[static_cast<size_t>(juce::jlimit(0, numPaletteButtons - 1, slot))];
    }
    juce::Label& getStatusLabel() noexcept { return statusLabel; }
    juce::Label& getPalettesHeader() noexcept { return palettesHeader; }
    juce::Rectangle<int> getColourBox() const noexcept { return colourBox; }
    ColourProfileDialog& getColourProfileDialog() noexcept { return *colourProfileDialog; }

private:
    void themeSettingsChanged(bool coloursChanged) override;
    void showStatus(const juce::String& message);
    void randomise(bool keepBackground);
    void sliderModeChanged(int role);
    float managerValueFor(const HueSlider& slider) const;

    const std::shared_ptr<ZorvTheme::Manager> manager;

    juce::Label titleLabel, descriptionLabel, coloursHeader, hintLabel, palettesHeader, statusLabel;
    juce::TextButton hideLfoButton, hideWanderButton, staticLfoButton, scalingButton, presetRecallButton, saveButton,
        loadButton;
    std::unique_ptr<SvgIconButton> randomiseButton;
    std::array<std::unique_ptr<HueSlider>, 4> hueSliders;
    std::array<juce::Label, 4> roleLabels;
    std::array<std::unique_ptr<PaletteButton>, numPaletteButtons> paletteButtons;
    std::unique_ptr<ColourProfileDialog> colourProfileDialog;
    juce::Rectangle<int> colourBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UiSettingsPage)
};
