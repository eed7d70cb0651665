/*
 * Ties one parameter to a captioned slider and, for a non-zero destination, to a button that edits
 * the modulation matrix. Edits flow out through the parameter attachment and the button's two
 * click handlers. Modulation state flows back by polling: a refresh reads the matrix, compares it
 * with the values last shown, and writes properties and colours only when they differ. The text
 * functions must be installed after the attachment, which sets its own.
 */
#include "editor/widgets/VeskSlider.h"

#include "editor/widgets/EditorShowing.h"
#include "editor/widgets/ComponentProperties.h"
#include "editor/widgets/ParameterCaption.h"
#include "editor/widgets/ParameterHelpText.h"
#include "editor/theme/ZorvTheme.h"
#include "editor/rack/QuickControl.h"
#include "model/ModulationDestinations.h"
#include "model/ValueText.h"
#include "processor/EditorContext.h"
#include "processor/ModulationMatrix.h"

#include <cmath>

namespace
{
// The three hints begin with a space because they are appended to help text that is already there.
constexpr const char* dragHint = " Drag to adjust; double-click restores the default value.";
constexpr const char* numericEntryHint = " Drag to adjust; double-click or right-click for numerical entry.";
constexpr const char* noteEntryHint = " Enter note names such as A4, C#4 or Bb3 (A4 = 440 Hz).";
constexpr const char* assignTooltip =
    "VESK: left-click when off assigns the full 100% range; right-click when off assigns 50%. When assigned, "
    "left-click disables VESK but preserves the Matrix row; right-click disables VESK and empties that Matrix row.";
constexpr const char* availableTooltip =
    "VESK: off -> left-click assigns 100%, right-click assigns 50%. Assigned -> left-click disables while keeping "
    "the Matrix row; right-click empties the Matrix row.";
constexpr const char* unavailableTooltip =
    "VESK assignment is unavailable while this Multiband Panner control is linked. Unlink the affected band "
    "controls to restore its preserved VESK route.";

int max0(int x)
{
    // Keeps widths and heights from going negative when the control is smaller than its margins.
    return juce::jmax(0, x);
}
} // namespace

void VeskSlider::SliderWithRightClick::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && (onRightClick || numericEntryEnabled))
    {
        // The drag and release of this press stay away from the slider.
        rightClickHandled = true;
        if (onRightClick)
            onRightClick();
        else
            openValueEditor();
        return;
    }
    MidiLearnSlider::mouseDown(e);
}

// With numeric entry on, a double-click opens the value box in place of restoring the default.
// Otherwise the qualified call goes straight to JUCE's slider, past any handling in
// MidiLearnSlider.
void VeskSlider::SliderWithRightClick::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (numericEntryEnabled)
        openValueEditor();
    else if (isEnabled())
        juce::Slider::mouseDoubleClick(e);
}

void VeskSlider::SliderWithRightClick::openValueEditor()
{
    // The typing box is the slider's value label, which does not exist under NoTextBox.
    if (getTextBoxPosition() != juce::Slider::NoTextBox)
        showTextBox();
}

VeskSlider::VeskAssignButton::VeskAssignButton() : RightClickTextButton("VESK") {}

VeskSlider::VeskSlider(juce::AudioProcessorValueTreeState& tree, ZorvVeskAudioProcessor& owner,
                       const juce::String& parameterId, const juce::String& caption, int destination,
                       Style sliderStyle, const juce::String& suffix, int decimals)
    : matrix(EditorContext(owner).getModulationMatrix()), veskDestination(destination), style(sliderStyle), label(caption), slider(owner)
{
    switch (style)
    {
        case Rotary:
            slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
            // The false argument means "not read-only", so values can be typed in each of the
            // three styles.
            slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 92, 22);
            break;
        case Vertical:
            slider.setSliderStyle(juce::Slider::LinearVertical);
            slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 72, 20);
            break;
        // Sharing the default label gives a value outside the enum a complete style and text box
        // too.
        case Horizontal:
        default:
            slider.setSliderStyle(juce::Slider::LinearHorizontal);
            slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 76, 20);
            break;
    }
    const int shownDecimals = juce::jmax(0, decimals);
    slider.setNumDecimalPlacesToDisplay(shownDecimals);
    slider.setTooltip(parameterHelpText(label) + dragHint);

    // An id the tree does not know still gives a visible slider, but with no attachment and no
    // default to return to.
    if (auto* parameter = tree.getParameter(parameterId))
    {
        const auto& range = parameter->getNormalisableRange();
        // The parameter reports its default on the 0 to 1 scale, so it has to pass through the
        // range: on a linear 0 to 24 range, 0.5 becomes 12, which is then snapped to the nearest
        // legal step.
        const auto normalisedDefault = juce::jlimit(0.0f, 1.0f, parameter->getDefaultValue());
        const auto defaultValue = range.snapToLegalValue(range.convertFrom0to1(normalisedDefault));
        slider.setDoubleClickReturnValue(true, defaultValue, juce::ModifierKeys::altModifier);
        addAndMakeVisible(slider);
        // The attachment refers to the slider. It is declared after it in the class, so it is
        // destroyed first and never outlives it.
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(tree, parameterId, slider);
    }
    else
    {
        addAndMakeVisible(slider);
    }
    slider.setParameterId(parameterId);

    // Replaces what the attachment installed; the framework's own suffix stays empty.
    slider.setTextValueSuffix({});
    slider.textFromValueFunction = [shownDecimals, suffix](double v) { return valueText(v, shownDecimals, suffix); };
    // "250 ms" reads as 250; text without a number, "1e999" or "nan" keeps the value.
    slider.valueFromTextFunction = [this](const juce::String& text) { return readTypedNumber(text, slider.getValue()); };
    // The attachment has already shown the current value in its own format; this redraws it
    // through the functions just installed.
    slider.updateText();

    if (veskDestination != 0)
    {
        ZorvProperty::set(assignButton, ZorvProperty::miniVesk, true);
        assignButton.setTooltip(assignTooltip);
        assignButton.onClick = [this]
        {
            matrix.assignVeskRange(veskDestination, 1.0f, false);
            // Refreshing here shows the result of the click at once instead of at the next tick.
            refreshModulationState();
        };
        assignButton.onRightClick = [this]
        {
            matrix.assignVeskRange(veskDestination, 0.5f, true);
            refreshModulationState();
        };
        addAndMakeVisible(assignButton);
        startTimer(50);
    }
}

VeskSlider::~VeskSlider()
{
    // Stopped before the members go, so that no tick can reach a partly destroyed control.
    stopTimer();
}

// Call this after enableNumericEntry when both are wanted: that method writes the whole tooltip
// anew and would drop the note hint appended here.
void VeskSlider::enablePitchNoteEntry()
{
    slider.valueFromTextFunction = [this](const juce::String& text)
    { return parseFrequencyText(text, slider.getValue()); };
    slider.setTooltip(slider.juce::Slider::getTooltip() + noteEntryHint);
}

void VeskSlider::enableNumericEntry()
{
    slider.numericEntryEnabled = true;
    slider.setParameterId({});
    // Double-click now opens the value box, so the return to default is switched off; the stored
    // default value is passed back unchanged.
    slider.setDoubleClickReturnValue(false, slider.getDoubleClickReturnValue());
    slider.setTextBoxIsEditable(true);
    slider.setTooltip(parameterHelpText(label) + numericEntryHint);
}

void VeskSlider::setRightClickAction(std::function<void()> action)
{
    slider.onRightClick = std::move(action);
    if (slider.onRightClick)
        slider.setParameterId({});
}

void VeskSlider::useSideAssignLayout(bool shouldUse)
{
    sideAssignLayout = shouldUse;
    // Changing the flag leaves the bounds as they are, so JUCE would not call resized by itself.
    resized();
    repaint();
}

void VeskSlider::paint(juce::Graphics& g)
{
    const auto justification =
        style == Rotary ? juce::Justification::centred : juce::Justification::centredLeft;
    // The caption takes the top 18 pixels, and resized starts the slider area at 19. Change the
    // two together.
    paintParameterCaption(g, label, {0, 0, getWidth(), juce::jmin(getHeight(), 18)}, 11.0f, justification);
}

void VeskSlider::resized()
{
    const int w = getWidth(), h = getHeight();
    const int top = juce::jmin(h, 19);
    const int rest = h - top;
    const bool hasButton = veskDestination != 0;
    constexpr int buttonHeight = 21;

    if (style == Rotary)
    {
        const int kw = juce::jmin(w, 96);
        // The 27 pixels leave room for the gaps and the button. At height 120, rest is 101 and the
        // knob gets 74; the button then starts at 99 and its 21 pixels end exactly at 120. The
        // knob stays between 48 and 88 high.
        const int kh = juce::jmin(juce::jmax(rest - 27, 48), 88);
        slider.setBounds(w / 2 - kw / 2, top + 2, kw, kh);
        if (hasButton)
        {
            const int bw = juce::jmin(w, 58);
            assignButton.setBounds(w / 2 - bw / 2, top + 6 + kh, bw, buttonHeight);
        }
        return;
    }

    if (style == Vertical)
    {
        // A vertical slider with a destination keeps a row for the button beneath its value box.
        const int row = hasButton ? juce::jmin(rest, 24) : 0;
        slider.setBounds(1, top + 1, max0(w - 2), max0(rest - row - 2));
        if (hasButton)
        {
            const int bw = juce::jmin(w, 58);
            // Centres the button in its row: with h 200 and row 24 it starts at 178 and ends at
            // 199.
            assignButton.setBounds(w / 2 - bw / 2, h - row + row / 2 - 10, bw, buttonHeight);
        }
        return;
    }

    if (sideAssignLayout)
    {
        int column = 0;
        if (hasButton)
        {
            // A fifth of the width, held between 44 and 58. At width 250 the button is 50 wide and
            // the column 57, so the slider starts at 58 and is 191 wide.
            const int bw = juce::jmin(juce::jmax(w / 5, 44), 58);
            column = juce::jmin(w, bw + 7);
            assignButton.setBounds((juce::jmin(column, bw) - bw) / 2, top + (rest - buttonHeight) / 2, bw,
                                   buttonHeight);
        }
        slider.setBounds(column + 1, top + 1, max0(w - column - 2), max0(rest - 2));
        return;
    }

    if (hasButton)
    {
        const int row = juce::jmin(rest, 24);
        slider.setBounds(1, top, max0(w - 2), max0(rest - row));
        const int bw = juce::jmin(w, 58);
        assignButton.setBounds(w / 2 - bw / 2, h - row + row / 2 - 10, bw, buttonHeight);
    }
    else
    {
        slider.setBounds(1, top, max0(w - 2), max0(rest));
    }
}

void VeskSlider::timerCallback()
{
    // A hidden control skips the matrix queries. The comparison with the last shown values lets it
    // catch up on the first tick after it reappears.
    if (!ZorvShowing::isOnScreen(*this))
        return;
    refreshModulationState();
}

void VeskSlider::refreshModulationState()
{
    if (veskDestination == 0)
        return;

    const bool available = matrix.isDestinationAvailable(veskDestination);
    assignButton.setEnabled(available);
    assignButton.setTooltip(available ? availableTooltip : unavailableTooltip);

    bool assigned = false, routed = false;
    // The leading colons pick the global constant, the highest destination accepted here; the bare
    // name is this object's member. A destination beyond it is shown as unassigned.
    if (veskDestination >= 1 && veskDestination <= ::veskDestination)
    {
        matrix.refreshMatrixCache();
        assigned = matrix.isDestinationVeskRouted(veskDestination);
        routed = matrix.isDestinationRouted(veskDestination);
    }

    // These stay zero without a route, so removing one moves the display back to rest.
    float offset = 0.0f, depth = 0.0f;
    if (routed)
    {
        offset = matrix.getModulationDestinationOffset(veskDestination);
        depth = matrix.getDestinationRouteAmount(veskDestination);
    }

    // Small changes are held back to save repaints. The stored values move only when something is
    // published, so slow drift still adds up: from 0.100, an offset of 0.102 is ignored and 0.103
    // is shown. Both stored values start at 999, so even an unrouted first refresh, with 0 and 0,
    // gets through.
    if (std::abs(offset - lastModOffset) > 0.0025f || std::abs(depth - lastModDepth) > 0.001f)
    {
        lastModOffset = offset;
        lastModDepth = depth;
        ZorvProperty::set(slider, ZorvProperty::modActive, routed);
        ZorvProperty::set(slider, ZorvProperty::modOffset, (double) offset);
        ZorvProperty::set(slider, ZorvProperty::modDepth, (double) depth);
        slider.repaint();
    }

    if (assigned != lastVeskAssigned)
        showVeskAssigned(assigned);
}

void VeskSlider::showVeskAssigned(bool assigned)
{
    lastVeskAssigned = assigned;
    // A notification would count as a click and run onClick, assigning the route again merely
    // because its state was shown.
    assignButton.setToggleState(assigned, juce::dontSendNotification);
    // Colours are ARGB: an assigned button gets a translucent fill and full white text, an
    // unassigned one an opaque dark fill and fainter text.
    ZorvTheme::setThemedColour(assignButton, juce::TextButton::buttonColourId, assigned ? 0x8c58cbfdu : 0xff151629u);
    ZorvTheme::setThemedColour(assignButton, juce::TextButton::textColourOffId,
                               assigned ? 0xffffffffu : 0xa6ffffffu);
    assignButton.repaint();
}

juce::String VeskSlider::valueText(double value, int decimals, const juce::String& suffix)
{
    return formatValueText(value, decimals, suffix);
}
