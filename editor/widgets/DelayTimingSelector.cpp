/*
 * Shows the delay divisions in a combo box, filtered and ordered by settings in the shared theme
 * manager, and ties the selection to a choice parameter. The tick boxes and the order button only
 * write those settings; the list is rebuilt when the manager reports a change. Parameter changes
 * and user picks meet in currentIndex, which is updated before anything else is told, so neither
 * side echoes back. Item ids are the choice index plus one throughout.
 */
#include "editor/widgets/DelayTimingSelector.h"

#include "editor/widgets/ParameterCaption.h"
#include "model/NoteDivisions.h"

#include <utility>
#include <vector>

namespace
{
// Single bits, so a set of shown families fits in one int: regular and dotted together are 5.
constexpr int regularBit = 1, tripletBit = 2, dottedBit = 4;

// Read from the delay division table: "1 BarT" is a triplet, "1/8." dotted.
const std::vector<int>& divisionCategories()
{
    // Built once on first use. Entries are looked up by choice index, so the table must list the
    // divisions in the same order as the parameter's choices.
    static const std::vector<int> categories = []
    {
        std::vector<int> result;
        for (const auto& division : NoteDivisions::delay)
        {
            const juce::String text(division.label);
            result.push_back(text.endsWithChar('.') ? dottedBit : text.endsWithChar('T') ? tripletBit : regularBit);
        }
        // divisionCategory clamps to the last entry, so the list must never be empty.
        if (result.empty())
            result.push_back(regularBit);
        return result;
    }();
    return categories;
}

juce::Rectangle<int> inset(juce::Rectangle<int> r, int dx, int dy)
{
    return {r.getX() + dx, r.getY() + dy, juce::jmax(0, r.getWidth() - 2 * dx), juce::jmax(0, r.getHeight() - 2 * dy)};
}
} // namespace

int divisionCategory(int index)
{
    const auto& categories = divisionCategories();
    if (index < 0)
        return regularBit;
    return categories[static_cast<size_t>(juce::jmin(index, static_cast<int>(categories.size()) - 1))];
}

DelayTimingSelector::DelayTimingSelector(juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                                         const juce::String& caption)
    : themeManager(ZorvTheme::Manager::getShared()), label(caption)
{
    comboBox.setTooltip("DIVISION sets the synced delay time. TIMING must be SYNC. Use the tick boxes beneath to "
                        "show or hide regular, triplet and dotted timings, and ORDER to list them by length or "
                        "grouped by type.");
    regularToggle.setTooltip("Show regular timings (1/32 to 2 bars) in the DIVISION list.");
    tripletToggle.setTooltip("Show triplet timings (1/16T to 1 bar T) in the DIVISION list.");
    dottedToggle.setTooltip("Show dotted timings (1/16. to 1 bar.) in the DIVISION list.");
    orderButton.setTooltip("ORDER: list the timings from shortest to longest, or grouped as regular, triplet and "
                           "dotted. These view settings are shared by every ZorvVesk instance and never change the "
                           "sound.");

    addAndMakeVisible(comboBox);
    for (auto* box : {&regularToggle, &tripletToggle, &dottedToggle})
    {
        // A click flips the state before onClick runs, so toggleCategory sees the new state.
        box->setClickingTogglesState(true);
        addAndMakeVisible(*box);
    }
    addAndMakeVisible(orderButton);
    regularToggle.onClick = [this] { toggleCategory(regularToggle, regularBit); };
    tripletToggle.onClick = [this] { toggleCategory(tripletToggle, tripletBit); };
    dottedToggle.onClick = [this] { toggleCategory(dottedToggle, dottedBit); };
    orderButton.onClick = [this]
    { themeManager->setDelayTimingOptions(themeManager->delayTimingCategories, !themeManager->delayTimingByLength); };

    // If the id is unknown or not a choice parameter, the list stays empty and no pick is ever
    // written anywhere.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*>(tree.getParameter(parameterId)))
    {
        choices = choice->choices;
        attachment = std::make_unique<juce::ParameterAttachment>(
            *choice, [this](float value) { parameterChanged(value); }, nullptr);
        comboBox.onChange = [this] { comboChanged(); };
        // Needs choices to be filled already, because the callback rebuilds the list from them.
        attachment->sendInitialUpdate();
    }

    themeManager->addListener(this);
    rebuildItems();
}

DelayTimingSelector::~DelayTimingSelector()
{
    // The manager is shared and can outlive this selector, so it must not keep a pointer to it.
    // Dropping the handler and the attachment next stops the remaining callbacks before members go
    // away.
    themeManager->removeListener(this);
    comboBox.onChange = nullptr;
    attachment.reset();
}

void DelayTimingSelector::themeSettingsChanged(bool)
{
    rebuildItems();
}

void DelayTimingSelector::toggleCategory(juce::ToggleButton& box, int bit)
{
    int categories = themeManager->delayTimingCategories;
    // With categories 5, unticking DOTTED gives 5 & ~4 = 1. Unticking REGULAR after that would
    // give 0, so that box is ticked again and the settings stay untouched.
    categories = box.getToggleState() ? (categories | bit) : (categories & ~bit);
    if (categories == 0)
    {
        // One family always stays shown.
        box.setToggleState(true, juce::dontSendNotification);
        return;
    }
    themeManager->setDelayTimingOptions(categories, themeManager->delayTimingByLength);
}

void DelayTimingSelector::rebuildItems()
{
    const int categories = themeManager->delayTimingCategories;
    const bool byLength = themeManager->delayTimingByLength;

    // Set silently, since this only mirrors the shared settings and must not count as a user's
    // click.
    regularToggle.setToggleState((categories & regularBit) != 0, juce::dontSendNotification);
    tripletToggle.setToggleState((categories & tripletBit) != 0, juce::dontSendNotification);
    dottedToggle.setToggleState((categories & dottedBit) != 0, juce::dontSendNotification);

    const juce::String orderText = byLength ? "ORDER: BY LENGTH" : "ORDER: GROUPED";
    if (orderButton.getButtonText() != orderText)
    {
        orderButton.setButtonText(orderText);
        orderButton.repaint();
    }

    // Clearing also drops the selection, which the last line restores. Both are silent, so a
    // rebuild never writes the parameter.
    comboBox.clear(juce::dontSendNotification);
    // The current choice passes even when its family is hidden; otherwise the box would have
    // nothing to select.
    const auto shown = [&](int index, int family)
    { return divisionCategory(index) == family && ((categories & family) != 0 || index == currentIndex); };

    if (byLength)
    {
        // Keeps the parameter's own order, so listing by length relies on the choices running from
        // short to long.
        for (int i = 0; i < choices.size(); ++i)
            if (shown(i, divisionCategory(i)) && choices[i].isNotEmpty())
                comboBox.addItem(choices[i], i + 1);
    }
    else
    {
        const std::pair<int, const char*> families[] = {
            {regularBit, "REGULAR"}, {tripletBit, "TRIPLET"}, {dottedBit, "DOTTED"}};
        for (const auto& [family, heading] : families)
        {
            // The heading waits for the first shown entry, so a hidden family leaves no empty
            // heading.
            bool headed = false;
            for (int i = 0; i < choices.size(); ++i)
            {
                if (!shown(i, family))
                    continue;
                if (!std::exchange(headed, true))
                    comboBox.addSectionHeading(heading);
                if (choices[i].isNotEmpty())
                    comboBox.addItem(choices[i], i + 1);
            }
        }
    }
    comboBox.setSelectedId(currentIndex + 1, juce::dontSendNotification);
}

void DelayTimingSelector::parameterChanged(float value)
{
    const int index = juce::roundToInt(value);
    // The second test matters at start-up: a parameter at 5 equals the initial currentIndex, but
    // the list has no selection yet and must still be built.
    if (index != currentIndex || comboBox.getSelectedId() != index + 1)
    {
        currentIndex = index;
        rebuildItems();
    }
}

void DelayTimingSelector::comboChanged()
{
    const int id = comboBox.getSelectedId();
    // Id 0 means nothing is selected. A pick of the current choice is ignored as well, so it sends
    // no gesture to the host.
    if (id <= 0 || attachment == nullptr || id == currentIndex + 1)
        return;
    // Set before the parameter is written, so the resulting parameterChanged finds index and
    // selection equal and leaves the list alone.
    currentIndex = id - 1;
    attachment->setValueAsCompleteGesture((float) currentIndex);
}

void DelayTimingSelector::paint(juce::Graphics& g)
{
    paintParameterCaption(g, label, {0, 0, getWidth(), juce::jmin(getHeight(), 16)}, 10.5f,
                          juce::Justification::centred);
}

void DelayTimingSelector::resized()
{
    // The rows need 146 px in all: 17 + 28 + 6 + 3 x 22 + 5 + 24. With less height the lowest
    // controls shrink to nothing first, the order button before the tick boxes.
    auto area = getLocalBounds();
    area.removeFromTop(17);
    comboBox.setBounds(inset(area.removeFromTop(28), 1, 1));
    area.removeFromTop(6);
    for (auto* box : {&regularToggle, &tripletToggle, &dottedToggle})
        box->setBounds(inset(area.removeFromTop(22), 4, 1));
    area.removeFromTop(5);
    orderButton.setBounds(inset(area.removeFromTop(24), 1, 1));
}
