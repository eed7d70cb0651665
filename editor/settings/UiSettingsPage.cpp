/*
 * Shows and edits the shared theme settings: display toggles, window scaling, four colour sliders,
 * palette buttons and a colour profile dialog. The theme manager holds the state. Controls write
 * to it, and its listener callback leads to refresh, which copies the manager's values into the
 * controls without notification, so the two do not trigger each other in a loop. A slider works on
 * either hue or brightness; the mode decides its range, its painting and which manager value it
 * edits. refresh does not move a slider that is being held, unless its mode has to change.
 */
#include "editor/settings/UiSettingsPage.h"

#include "editor/theme/ZorvIcons.h"

#include <algorithm>
#include <cmath>

// The tables, loops and literal 4s below assume four colour roles; a fifth would have to be added
// to each of them.
static_assert(ZorvTheme::numColourRoles == 4);

namespace
{
constexpr juce::uint32 cyanDesign = 0xff58cbfdu;
constexpr juce::uint32 whiteCC = 0xccffffffu;
constexpr juce::uint32 whiteDB = 0xdbffffffu;

const std::array<const char*, 4> hueTexts{{
    "Hue of the cyan elements: knob glows, selected card surrounds, navigation button outlines and icons, LFO "
    "waveform displays, Matrix signed-depth bars and other cyan details.",
    "Hue of the purple elements: effect card and Deep Edit surrounds, inner knob rings, toggled button fills (MAIN, "
    "FACTORY ...) and other purple details.",
    "Hue of the magenta elements: Wander waveform displays, MIDI Learn badges and other magenta details.",
    "Hue of the plugin window, effect card and header backgrounds. They stay as dark as the default look.",
}};

// The design colours each role's swatches show at the right end of its slider.
struct Swatches
{
    std::array<juce::uint32, 3> colours;
    int count;
};
// Indexed by role. Roles with two swatches fill the third place with 0, and paint stops at count,
// so the filler is not drawn.
constexpr std::array<Swatches, 4> swatchColours{{
    {{0xff58cbfdu, 0xff174f82u, 0}, 2},
    {{0xff8e63ffu, 0xff4b3a80u, 0xffc45cffu}, 3},
    {{0xffff4fd8u, 0xffff3fd0u, 0}, 2},
    {{0xff090d1eu, 0xff0d132bu, 0xff15112bu}, 3},
}};

// Nearest integer, a half going to the even neighbour.
int roundHalfEven(double value)
{
    // nearbyint follows the current rounding mode, which is to even by default. Hue moves in steps
    // of 0.5, so exact halves do occur: 62.5 gives 62 and 63.5 gives 64.
    return static_cast<int>(std::nearbyint(value));
}

void setUpLabel(juce::Label& label, const juce::String& text, float height, bool bold, juce::uint32 colour)
{
    label.setText(text, juce::dontSendNotification);
    label.setFont(juce::Font(juce::FontOptions(height, bold ? juce::Font::bold : juce::Font::plain)));
    ZorvTheme::setThemedColour(label, juce::Label::textColourId, colour);
}
} // namespace

// ---- HueSlider ----

UiSettingsPage::HueSlider::HueSlider(int colourRole)
    : juce::Slider(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox), role(juce::jlimit(0, 3, colourRole))
{
}

UiSettingsPage::HueSlider::~HueSlider() = default;

// Shared by paint and the mouse code so that both agree on where a value lies. At 700 by 32 the
// usable width is 696; the swatches take their cap of 120 and start at 578, the track is 696 - 120
// - 10 - 16 = 550 wide, and its top is at 10. On a very narrow slider the track width goes
// negative, so callers must check it.
UiSettingsPage::HueSlider::Geometry UiSettingsPage::HueSlider::geometryFor(float width, float height)
{
    Geometry geometry;
    const auto a = std::max(0.0f, width - 4.0f);
    geometry.swatchWidth = std::min(0.22f * a, 120.0f);
    geometry.swatchX = 2.0f + a - geometry.swatchWidth;
    const auto region = (a - geometry.swatchWidth) - std::min(a - geometry.swatchWidth, 10.0f);
    geometry.trackWidth = region - 16.0f;
    geometry.trackY = (std::max(0.0f, height - 4.0f) - 12.0f) / 2.0f + 2.0f;
    return geometry;
}

// Sets the range, double-click value and tooltip for the current mode. It does not convert the
// value: after a switch the slider still holds a number from the other scale, or one clipped to
// the new range, so callers follow up with the manager's value.
void UiSettingsPage::HueSlider::applyMode()
{
    if (brightnessMode)
    {
        setRange(ZorvTheme::minBrightness(role), ZorvTheme::maxBrightness(role), 0.005);
        setDoubleClickReturnValue(true, 1.0);
        setTooltip("Brightness of the " + ZorvTheme::colourRoleName(role).toLowerCase()
                   + " (100% = the designed look). Double-click restores 100%; right-click switches back to the hue "
                     "slider.");
    }
    else
    {
        setRange(0.0, 360.0, 0.5);
        setDoubleClickReturnValue(true, ZorvTheme::designHue(role));
        setTooltip(juce::String(hueTexts[static_cast<size_t>(role)])
                   + " Double-click restores the default; right-click switches to a brightness slider.");
    }
}

void UiSettingsPage::HueSlider::setValueFromMouse(const juce::MouseEvent& e)
{
    const auto geometry = geometryFor(static_cast<float>(getWidth()), static_cast<float>(getHeight()));
    // Catches the negative or tiny widths geometryFor can return, and with them a division by
    // zero.
    if (geometry.trackWidth <= 1.0f)
        return;
    // Positions beyond the ends are held to the range. With a track of 550, a pointer 275 past its
    // start gives 0.5, which is 180 on the hue scale. The synchronous notification runs
    // onValueChange, and so updates the manager, before the mouse event returns.
    const auto fraction = juce::jlimit(0.0f, 1.0f, (e.position.x - geometry.trackX) / geometry.trackWidth);
    setValue(getMinimum() + (getMaximum() - getMinimum()) * static_cast<double>(fraction), juce::sendNotificationSync);
}

// True for a left press, and also while another button is down on this slider, because isDragging
// reports any button. The second case arises during the right press that switches modes.
bool UiSettingsPage::HueSlider::isHeld() const
{
    if (pressed)
        return true;
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.getComponentUnderMouse() == this && source.isDragging())
            return true;
    return false;
}

// Takes the place of the base class's handling, so a press jumps to the pointer by this slider's
// own geometry. A right press only switches the mode and returns before pressed is set. The second
// press of a double-click leaves the value alone, as the double-click itself restores the default.
void UiSettingsPage::HueSlider::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        brightnessMode = !brightnessMode;
        if (onModeChanged)
            onModeChanged();
        return;
    }
    pressed = true;
    if (e.getNumberOfClicks() <= 1)
    {
        setValueFromMouse(e);
        repaint();
    }
}

void UiSettingsPage::HueSlider::mouseDrag(const juce::MouseEvent& e)
{
    // Without this check, a small movement during a right-click would write a value straight after
    // the mode switch.
    if (!e.mods.isRightButtonDown())
        setValueFromMouse(e);
}

void UiSettingsPage::HueSlider::mouseUp(const juce::MouseEvent&)
{
    pressed = false;
    repaint();
}

void UiSettingsPage::HueSlider::paint(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const auto geometry = geometryFor(w, h);
    const juce::Rectangle<float> track(geometry.trackX, geometry.trackY, std::max(0.0f, geometry.trackWidth),
                                       geometry.trackHeight);
    const auto lo = getMinimum();
    const auto hi = getMaximum();
    // Kept above zero because the tick and thumb positions divide by it.
    const auto span = std::max(hi - lo, 1e-9);

    juce::ColourGradient gradient;
    gradient.point1 = {geometry.trackX, 0.0f};
    gradient.point2 = {geometry.trackX + geometry.trackWidth, 0.0f};
    gradient.isRadial = false;
    if (brightnessMode)
    {
        for (int i = 0; i <= 8; ++i)
            gradient.addColour(i / 8.0,
                               ZorvTheme::swatchColour(role, displayHue, static_cast<float>(lo + (hi - lo) * i / 8.0)));
    }
    else
    {
        // Stops every 30 degrees, since colours between stops are blended directly and not around
        // the wheel. The last stop uses hue 0, the same red as the first.
        for (int i = 0; i <= 12; ++i)
            gradient.addColour(i / 12.0, juce::Colour::fromHSV(i == 12 ? 0.0f : static_cast<float>(i) / 12.0f, 0.62f,
                                                               0.92f, 1.0f));
    }
    g.setGradientFill(gradient);
    g.fillRoundedRectangle(track, 6.0f);
    g.setColour(juce::Colours::black.withAlpha(juce::uint8(0x73)));
    g.drawRoundedRectangle(track, 6.0f, 1.0f);

    // Marks the designed look: brightness 1.0 placed within its range, or the design hue as a
    // share of 360, so a hue of 90 would sit a quarter of the way along.
    const auto tick = brightnessMode ? (1.0 - lo) / span : ZorvTheme::designHue(role) / 360.0;
    const auto tickX = geometry.trackX + geometry.trackWidth * static_cast<float>(tick);
    g.setColour(juce::Colours::white.withAlpha(juce::uint8(0x8c)));
    g.drawLine(tickX, geometry.trackY - 5.0f, tickX, geometry.trackY + 17.0f, 1.2f);

    const auto value = getValue();
    const auto q = juce::jlimit(0.0, 1.0, (value - lo) / span);
    const juce::Point<float> centre(geometry.trackX + geometry.trackWidth * static_cast<float>(q), geometry.trackY + 6.0f);
    const auto thumb = juce::Rectangle<float>(18.0f, 18.0f).withCentre(centre);
    g.setColour(brightnessMode ? ZorvTheme::swatchColour(role, displayHue, static_cast<float>(value))
                               : juce::Colour::fromHSV(static_cast<float>(value / 360.0), 0.62f, 0.92f, 1.0f));
    g.fillEllipse(thumb);
    g.setColour(juce::Colours::white);
    g.drawEllipse(thumb, isMouseOverOrDragging() ? 2.4f : 1.6f);

    const auto inner = std::max(0.0f, h - 4.0f);
    const auto swatchHeight = std::min(inner, 26.0f);
    const auto swatchTop = (inner - swatchHeight) / 2.0f + 2.0f;
    const auto& swatches = swatchColours[static_cast<size_t>(role)];
    // A width of 120 gives two cells of 60 or three of 40, each losing 4 to the space around its
    // swatch. left keeps the cells from running past the area through rounding.
    const auto cellWidth = geometry.swatchWidth / static_cast<float>(swatches.count);
    auto x = geometry.swatchX;
    auto left = geometry.swatchWidth;
    for (int i = 0; i < swatches.count; ++i)
    {
        const auto colour = swatches.colours[static_cast<size_t>(i)];
        const auto cell = std::min(cellWidth, left);
        const juce::Rectangle<float> swatch(x + 2.0f, swatchTop, std::max(0.0f, cell - 4.0f), swatchHeight);
        g.setColour(ZorvTheme::mapColour(colour, role));
        g.fillRoundedRectangle(swatch, 4.0f);
        g.setColour(juce::Colours::white.withAlpha(juce::uint8(0x59)));
        g.drawRoundedRectangle(swatch, 4.0f, 1.0f);
        x += cell;
        left -= cell;
    }
}

// ---- Page ----

UiSettingsPage::UiSettingsPage() : manager(ZorvTheme::Manager::getShared())
{
    hideLfoButton.setButtonText("HIDE LFO LIVE OUTPUT");
    hideWanderButton.setButtonText("HIDE WANDER LIVE OUTPUT");
    staticLfoButton.setButtonText("STATIC LFO DISPLAYS");
    scalingButton.setButtonText(ZorvTheme::scalingModeName(0));
    presetRecallButton.setButtonText("PRESET RECALL");
    saveButton.setButtonText("SAVE");
    loadButton.setButtonText("LOAD");

    setUpLabel(titleLabel, "UI SETTINGS", 17.0f, true, cyanDesign);
    setUpLabel(descriptionLabel,
               "LIVE OUTPUT bars and waveform displays on the LFOs page, and how the window resizes. These settings "
               "are shared by every ZorvVesk instance and kept between sessions.",
               13.0f, false, whiteCC);
    descriptionLabel.setJustificationType(juce::Justification::topLeft);

    hideLfoButton.setTooltip("HIDE LFO LIVE OUTPUT (on by default): when lit, the LIVE OUTPUT bar is hidden on all "
                             "six LFO panels and the waveform display grows into its space.");
    hideWanderButton.setTooltip("HIDE WANDER LIVE OUTPUT (off by default): when lit, the LIVE OUTPUT bar is hidden on "
                                "the Displace, Affect and Alter panels.");
    staticLfoButton.setTooltip("STATIC LFO DISPLAYS: when lit, the large LFO waveform displays draw a static picture "
                               "of each LFO's shape (with its phase and polarity) instead of its live output. Wander "
                               "displays always stay live.");
    scalingButton.setTooltip(
        "WINDOW SCALING: click to cycle how the plugin window resizes. COMPACT (default) zooms the whole interface, "
        "laid out at its most compact size, in proportion with the window. RELAXED zooms the roomier layout. CLASSIC "
        "keeps the text and controls at their normal size and gives the panels more room instead.");
    // JUCE flips these before onClick runs, so the handlers below read the new state. The scaling
    // button is not in the list because it steps through three modes and has no on or off.
    for (auto* toggle : {&hideLfoButton, &hideWanderButton, &staticLfoButton})
        toggle->setClickingTogglesState(true);
    presetRecallButton.setClickingTogglesState(true);
    presetRecallButton.setTooltip(
        "PRESET RECALL (off by default): when lit, the current colours are saved in every preset you save and with "
        "your DAW project, and loading a preset or project that contains colours applies them. Presets without saved "
        "colours (including all factory presets) leave the current colours unchanged.");

    hideLfoButton.onClick = [this] { manager->setHideLfoLiveOutput(hideLfoButton.getToggleState()); };
    hideWanderButton.onClick = [this] { manager->setHideWanderLiveOutput(hideWanderButton.getToggleState()); };
    staticLfoButton.onClick = [this] { manager->setStaticLfoDisplays(staticLfoButton.getToggleState()); };
    // Steps 0, 1, 2 and back to 0. In C++ the remainder of a negative number can be negative,
    // which max turns into 0. The caption is written in refresh.
    scalingButton.onClick = [this] { manager->setScalingMode(std::max(0, (manager->scalingMode + 1) % 3)); };
    presetRecallButton.onClick = [this] { manager->setColourPresetRecall(presetRecallButton.getToggleState()); };

    setUpLabel(coloursHeader, "COLOURS", 15.0f, true, cyanDesign);
    setUpLabel(hintLabel,
               "Each slider moves one family of colours around the colour wheel; similar shades move together.\n"
               "The white tick marks the default. Double-click a slider to restore it.",
               13.0f, false, whiteCC);
    hintLabel.setJustificationType(juce::Justification::topLeft);

    const auto& dice = ZorvIcons::get(ZorvIcons::Icon::dice);
    randomiseButton = std::make_unique<SvgIconButton>("Randomise Colours", dice.data, dice.size, juce::String(), true);
    randomiseButton->setIconOnly();
    randomiseButton->setIconScale(0.72f);
    randomiseButton->setTooltip(
        "RANDOMISE COLOURS: left-click picks a new, well-separated combination for all four hues; right-click keeps "
        "the background and randomises the cyan, purple and magenta elements. Store a result you like on a palette "
        "button.");
    randomiseButton->onClick = [this] { randomise(false); };
    randomiseButton->onRightClick = [this] { randomise(true); };

    // Not a child of the page: the overlay adds it to itself so that it covers the whole panel.
    colourProfileDialog = std::make_unique<ColourProfileDialog>(*manager);
    colourProfileDialog->onFinished = [this](const juce::String& report) { showStatus(report); };

    saveButton.setTooltip("SAVE stores the current colours (hues and brightness) as a named colour profile in "
                          "Documents/Zorvanthic Audio/ZorvVesk/Colours.");
    loadButton.setTooltip("LOAD opens the colour profiles saved in Documents/Zorvanthic Audio/ZorvVesk/Colours.");
    saveButton.onClick = [this] { colourProfileDialog->showSave(); };
    loadButton.onClick = [this] { colourProfileDialog->showLoad(); };

    for (int role = 0; role < 4; ++role)
    {
        auto& label = roleLabels[static_cast<size_t>(role)];
        setUpLabel(label, ZorvTheme::colourRoleName(role), 12.5f, true, whiteDB);

        auto& slider = hueSliders[static_cast<size_t>(role)];
        slider = std::make_unique<HueSlider>(role);
        // The range must be set before a value arrives; a hue of 200 would be clipped by the range
        // a new JUCE slider starts with.
        slider->applyMode();
        // Reads the mode at the time of the change, so one callback serves both scales. Values set
        // by refresh are sent without notification and do not come through here.
        slider->onValueChange = [this, role] {
            const auto& s = *hueSliders[static_cast<size_t>(role)];
            if (s.brightnessMode)
                manager->setBrightness(role, static_cast<float>(s.getValue()));
            else
                manager->setHue(role, static_cast<float>(s.getValue()));
        };
        slider->onModeChanged = [this, role] { sliderModeChanged(role); };
    }

    setUpLabel(palettesHeader,
               "PALETTES  -  F = factory colours.  Left-click an empty button to store, a stored button to apply; "
               "right-click to clear",
               12.5f, true, whiteDB);
    palettesHeader.setMinimumHorizontalScale(0.7f);

    for (int slot = 0; slot < numPaletteButtons; ++slot)
    {
        auto& button = paletteButtons[static_cast<size_t>(slot)];
        button = std::make_unique<PaletteButton>(*manager, slot);
        button->onStatus = [this](const juce::String& message) { showStatus(message); };
    }

    setUpLabel(statusLabel, {}, 12.0f, true, cyanDesign);
    statusLabel.setJustificationType(juce::Justification::centredRight);
    statusLabel.setMinimumHorizontalScale(0.6f);

    for (auto* label : {&titleLabel, &descriptionLabel})
        addAndMakeVisible(*label);
    for (auto* button : {&hideLfoButton, &hideWanderButton, &staticLfoButton, &scalingButton, &presetRecallButton,
                         &saveButton, &loadButton})
        addAndMakeVisible(*button);
    addAndMakeVisible(coloursHeader);
    addAndMakeVisible(hintLabel);
    addAndMakeVisible(*randomiseButton);
    for (int role = 0; role < 4; ++role)
    {
        addAndMakeVisible(roleLabels[static_cast<size_t>(role)]);
        addAndMakeVisible(*hueSliders[static_cast<size_t>(role)]);
    }
    addAndMakeVisible(palettesHeader);
    for (auto& button : paletteButtons)
        addAndMakeVisible(*button);
    addAndMakeVisible(statusLabel);

    // Registered once the controls exist, because a notification leads to refresh, which
    // dereferences the sliders and palette buttons.
    manager->addListener(this);
    refresh();
}

UiSettingsPage::~UiSettingsPage()
{
    // The manager is shared and may outlive the page, so a listener left registered would be
    // called after its destruction.
    manager->removeListener(this);
}

float UiSettingsPage::managerValueFor(const HueSlider& slider) const
{
    const auto r = static_cast<size_t>(slider.role);
    return slider.brightnessMode ? manager->brightness[r] : manager->hues[r];
}

// Copies the manager's state into the controls and does not write to the manager. It runs on theme
// changes as well as when the section is opened, so it can arrive in the middle of a drag.
void UiSettingsPage::refresh()
{
    hideLfoButton.setToggleState(manager->hideLfoLiveOutput, juce::dontSendNotification);
    hideWanderButton.setToggleState(manager->hideWanderLiveOutput, juce::dontSendNotification);
    staticLfoButton.setToggleState(manager->staticLfoDisplays, juce::dontSendNotification);
    scalingButton.setButtonText(ZorvTheme::scalingModeName(manager->scalingMode));
    presetRecallButton.setToggleState(manager->colourPresetRecall, juce::dontSendNotification);

    for (int role = 0; role < 4; ++role)
    {
        const auto r = static_cast<size_t>(role);
        auto& slider = *hueSliders[r];
        // The flags kept outside the page win over the slider's own mode. The value is set here
        // even while the slider is held, because the old one belongs to the other scale.
        if (brightnessModeFlags != nullptr && brightnessModeFlags[r] != slider.brightnessMode)
        {
            slider.brightnessMode = brightnessModeFlags[r];
            slider.applyMode();
            slider.setValue(managerValueFor(slider), juce::dontSendNotification);
        }
        slider.displayHue = manager->hues[r];
        if (!slider.isHeld())
            slider.setValue(managerValueFor(slider), juce::dontSendNotification);

        const auto name = ZorvTheme::colourRoleName(role);
        // A brightness of 0.35 reads 35%. The degree sign is two UTF-8 bytes and needs
        // CharPointer_UTF8, because juce::String takes a plain char pointer as ASCII.
        roleLabels[r].setText(slider.brightnessMode
                                  ? name + "   BRIGHTNESS " + juce::String(roundHalfEven(manager->brightness[r] * 100.0)) + "%"
                                  : name + "   " + juce::String(roundHalfEven(manager->hues[r]))
                                        + juce::String(juce::CharPointer_UTF8("\xc2\xb0")),
                              juce::dontSendNotification);
        // setValue does not repaint when the value stays the same, yet the display hue or the
        // mapped swatch colours may have changed.
        slider.repaint();
    }

    for (auto& button : paletteButtons)
    {
        button->updateTooltip();
        button->repaint();
    }
}

void UiSettingsPage::themeSettingsChanged(bool)
{
    refresh();
}

void UiSettingsPage::showStatus(const juce::String& message)
{
    statusLabel.setText(message, juce::dontSendNotification);
}

void UiSettingsPage::randomise(bool keepBackground)
{
    bool modes[4];
    for (size_t r = 0; r < 4; ++r)
        modes[r] = hueSliders[r]->brightnessMode;
    manager->randomiseColours(modes, keepBackground);
    showStatus(keepBackground ? "RANDOM COLOURS (BACKGROUND KEPT)" : "RANDOM COLOURS (ALL FOUR)");
}

// Runs inside the right press. The flag is stored before refresh, which would otherwise see a
// mismatch and switch the slider straight back. The value is set here because the button is still
// down, so refresh takes the slider for held and skips it.
void UiSettingsPage::sliderModeChanged(int role)
{
    const auto r = static_cast<size_t>(role);
    auto& slider = *hueSliders[r];
    slider.applyMode();
    if (brightnessModeFlags != nullptr)
        brightnessModeFlags[r] = slider.brightnessMode;
    slider.setValue(managerValueFor(slider), juce::dontSendNotification);
    refresh();
}

void UiSettingsPage::paint(juce::Graphics& g)
{
    const auto box = colourBox.toFloat();
    g.setColour(ZorvTheme::mapColour(0xff0d132bu));
    g.fillRoundedRectangle(box, 8.0f);
    g.setColour(ZorvTheme::mapColour(cyanDesign, ZorvTheme::cyanRole).withAlpha(juce::uint8(0x66)));
    g.drawRoundedRectangle(box.getX() + 0.5f, box.getY() + 0.5f, std::max(0.0f, box.getWidth() - 1.0f),
                           std::max(0.0f, box.getHeight() - 1.0f), 8.0f, 1.0f);
}

// Works down from the top by cutting strips. The figures below are for a page of 1144 by 784, its
// size in a panel of 1180 by 900.
void UiSettingsPage::resized()
{
    auto area = juce::Rectangle<int>(22, 12, std::max(0, getWidth() - 44), std::max(0, getHeight() - 24));

    titleLabel.setBounds(area.removeFromTop(30));
    descriptionLabel.setBounds(area.removeFromTop(40));
    area.removeFromTop(6);

    const auto toggleRow = area.removeFromTop(38);
    {
        // The 24 is three gaps of 8. Each button takes its share of what is left, so rounding
        // remainders go to the later ones. A width of 1100 gives 1076 / 4 = 269 per button, and 4
        // * 269 + 24 fills the row again.
        int total = area.getWidth() - 24;
        int remaining = area.getWidth();
        int x = area.getX();
        int index = 0;
        for (auto* button : {&hideLfoButton, &hideWanderButton, &staticLfoButton, &scalingButton})
        {
            const int share = total / (4 - index);
            const int width = std::max(0, std::min(remaining, share));
            const int gap = std::min(8, remaining - width);
            button->setBounds(x, toggleRow.getY() + 2, width, std::max(0, toggleRow.getHeight() - 4));
            x += width + gap;
            remaining -= width + gap;
            total -= share;
            ++index;
        }
    }

    area.removeFromTop(14);
    colourBox = area;

    auto inner = colourBox.withTrimmedLeft(16).withTrimmedRight(16).withTrimmedTop(10).withTrimmedBottom(10);

    auto header = inner.removeFromTop(34);
    randomiseButton->setBounds(header.removeFromRight(40).reduced(2));
    header.removeFromRight(6);
    loadButton.setBounds(header.removeFromRight(84).reduced(2));
    saveButton.setBounds(header.removeFromRight(84).reduced(2));
    header.removeFromRight(6);
    presetRecallButton.setBounds(header.removeFromRight(132).reduced(2));
    coloursHeader.setBounds(header);

    hintLabel.setBounds(inner.removeFromTop(34));
    inner.removeFromTop(4);

    // Seventeen buttons with sixteen gaps of 7 make up the 17 and the 112, so both depend on the
    // number of palette buttons. An inner width of 1068 gives 956 / 17 = 56, held to 52.
    const int side = juce::jlimit(28, 52, (inner.getWidth() - 112) / 17);
    // The 34 is the 8 + 22 + 4 cut off further down, between the sliders and the palette buttons.
    // With 540 left and a side of 52, 454 / 4 is 113, held to 54.
    const int rowHeight = juce::jlimit(36, 54, (inner.getHeight() - side - 34) / 4);
    for (size_t role = 0; role < 4; ++role)
    {
        auto row = inner.removeFromTop(rowHeight);
        // The label takes at most half the row, so at the minimum row height of 36 label and
        // slider get 18 each.
        roleLabels[role].setBounds(row.removeFromTop(std::min(20, row.getHeight() / 2)));
        const int sliderHeight = std::min(32, row.getHeight());
        hueSliders[role]->setBounds(row.getX(), row.getY() + (row.getHeight() - sliderHeight) / 2, row.getWidth(),
                                    sliderHeight);
    }

    inner.removeFromTop(8);
    auto palettesRow = inner.removeFromTop(22);
    statusLabel.setBounds(palettesRow.removeFromRight(std::min(330, inner.getWidth() / 3)));
    palettesHeader.setBounds(palettesRow);
    inner.removeFromTop(4);

    const int rowWidth = numPaletteButtons * side + 112;
    const int left = getWidth() / 2 - rowWidth / 2;
    const int top = inner.getY();
    for (int slot = 0; slot < numPaletteButtons; ++slot)
        paletteButtons[static_cast<size_t>(slot)]->setBounds(left + slot * (side + 7), top, side, side);

    // Pulls the box's lower edge up to 14 below the palette buttons, here from 772 to 472 + 52 +
    // 14 = 538, and never moves it down. This comes after the strips are cut, because they are
    // taken from the box at its full height.
    const int bottom = std::min(colourBox.getBottom(), top + side + 14);
    if (bottom < colourBox.getY())
        colourBox = colourBox.withY(bottom).withHeight(0);
    else
        colourBox.setBottom(bottom);

    // Once another component has adopted the dialog, that parent sizes it to cover the whole
    // panel; the page does so only while the dialog has no parent.
    if (colourProfileDialog != nullptr && colourProfileDialog->getParentComponent() == nullptr)
        colourProfileDialog->setBounds(getLocalBounds());
}
