/*
 * Fills a combo box with modulation destinations and shows them as a grouped menu in balanced
 * columns. rebuildDestinationItems reads the choices from the matrix and writes them twice under
 * the same ids: into the combo's own item list and into its destination groups. showPopup builds
 * the menu from the groups, and the chosen id is then looked up in the item list, so the two must
 * be rebuilt together. Column breaks come from a small dynamic program over the group sizes.
 */
#include "editor/modulation/DestinationPopup.h"

#include "editor/theme/ZorvLookAndFeel.h"
#include "model/ModulationDestinations.h"
#include "model/ModulationIds.h"
#include "processor/EditorContext.h"
#include "processor/ModulationMatrix.h"
#include "processor/SlotActions.h"

#include <set>

namespace
{
// Marks a state that no split reaches. It has to stay above any real sum of squared heights,
// because a cost equal to it is skipped.
constexpr int unreachableCost = 0x1FFFFFFF;
// The Vesk source's item id in a route's source selector (the source identifier + 1).
constexpr int veskSourceItemId = veskModulationSource + 1;

int itemId(int destination) noexcept
{
    // Shifts by one because id 0 means no selection in a combo box and a dismissed menu in a
    // popup; destination 0 therefore gets id 1.
    return destination + 1;
}
} // namespace

int destinationPopupColumnCount(int groups) noexcept
{
    // Never more columns than groups: 2 groups give 2, 7 give 3, 12 give 4 and none gives 0.
    return juce::jmax(0, juce::jmin(groups < 9 ? 3 : 4, groups));
}

// Splits the groups, in order, into columns with the least sum of squared heights; squaring makes
// one tall column cost more than several even ones. Counts 3, 3, 1, 1 have heights 4, 4, 2, 2 with
// headings. Three columns of 4, 4 and 4 cost 48, while 4, 6 and 2 cost 56, so new columns start at
// groups 1 and 2.
DestinationColumns chooseDestinationColumns(const std::vector<int>& itemCounts)
{
    const int g = static_cast<int>(itemCounts.size());
    DestinationColumns result;
    result.columns = destinationPopupColumnCount(g);
    const int c = result.columns;

    // Running totals, with one extra row per group for its heading. The height of groups l to k -
    // 1 is then one subtraction.
    std::vector<int> rows(static_cast<size_t>(g) + 1, 0);
    for (int k = 0; k < g; ++k)
        rows[static_cast<size_t>(k) + 1] = rows[static_cast<size_t>(k)] + itemCounts[static_cast<size_t>(k)] + 1;

    const auto width = static_cast<size_t>(g) + 1;
    std::vector<int> cost((static_cast<size_t>(c) + 1) * width, unreachableCost);
    std::vector<int> split(cost.size(), -1);
    // Row j, column k of the flat tables stands for the first k groups placed in j columns.
    const auto at = [width](int j, int k) { return static_cast<size_t>(j) * width + static_cast<size_t>(k); };
    cost[at(0, 0)] = 0;

    // The last column holds groups l to k - 1. The bounds on k and l leave no column empty, and
    // the strict comparison below keeps the smallest l on a tie.
    for (int j = 1; j <= c; ++j)
        for (int k = j; k <= g; ++k)
            for (int l = j - 1; l < k; ++l)
            {
                if (cost[at(j - 1, l)] == unreachableCost)
                    continue;
                const int height = rows[static_cast<size_t>(k)] - rows[static_cast<size_t>(l)];
                const int v = cost[at(j - 1, l)] + height * height;
                if (v < cost[at(j, k)])
                {
                    cost[at(j, k)] = v;
                    split[at(j, k)] = l;
                }
            }
    result.cost = cost[at(c, g)] == unreachableCost ? 0 : cost[at(c, g)];

    std::set<int> starts;
    int k = g;
    // Walks back from the last column, where each split is the first group of column j. It ends at
    // column 2, since column 1 starts at group 0 and needs no break. The set returns the starts in
    // ascending order.
    for (int j = c; j >= 2; --j)
    {
        k = split[at(j, k)];
        if (k <= 0)
            break;
        starts.insert(k);
    }
    result.starts.assign(starts.begin(), starts.end());
    return result;
}

juce::PopupMenu buildDestinationPopupMenu(const std::vector<DestinationGroup>& groups, int selectedId)
{
    std::vector<int> counts;
    counts.reserve(groups.size());
    for (const auto& group : groups)
        counts.push_back(static_cast<int>(group.items.size()));
    const auto columns = chooseDestinationColumns(counts);
    const std::set<int> starts(columns.starts.begin(), columns.starts.end());

    juce::PopupMenu menu;
    for (size_t g = 0; g < groups.size(); ++g)
    {
        const auto& group = groups[g];
        // The break goes in before the heading, so a group's heading opens the new column instead
        // of ending the old one.
        if (starts.count(static_cast<int>(g)) != 0 && menu.getNumItems() > 0)
            menu.addColumnBreak();
        juce::String heading;
        if (group.isSelectedSlot)
            heading << juce::String::charToString(ZorvLookAndFeel::accentedSectionMarker);
        heading << group.name;
        menu.addSectionHeader(heading);
        for (const auto& [id, label] : group.items)
            menu.addItem(id, label, true, id == selectedId);
    }
    return menu;
}

void DynamicDestinationCombo::mouseDown(const juce::MouseEvent& e)
{
    // Runs before the base class handles the press, so a list changed by the callback is the one
    // that opens.
    if (onBeforePopup && !e.mods.isRightButtonDown())
        onBeforePopup();
    juce::ComboBox::mouseDown(e);
}

void DynamicDestinationCombo::showPopup()
{
    if (!isEnabled())
        return;
    if (destinationGroups.empty())
        return juce::ComboBox::showPopup();

    const int selected = getSelectedId();
    auto menu = buildDestinationPopupMenu(destinationGroups, selected);
    // The same function sets the number of breaks in the menu, so fixing both minimum and maximum
    // to it keeps layout and breaks in step.
    const int columns = destinationPopupColumnCount(static_cast<int>(destinationGroups.size()));
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent(this)
                             .withMinimumWidth(200)
                             .withStandardItemHeight(18)
                             .withMinimumNumColumns(columns)
                             .withMaximumNumColumns(columns)
                             .withInitiallySelectedItem(selected);

    menu.setLookAndFeel(&getLookAndFeel());
    // The menu outlives this call and the combo may be deleted while it is open, hence the safe
    // pointer. The active flag must be cleared for a dismissed menu too, where the result is 0 and
    // the selection stays as it was.
    menu.showMenuAsync(options,
                        [safe = juce::Component::SafePointer<DynamicDestinationCombo>(this)](int result)
                        {
                            auto* combo = safe.getComponent();
                            if (combo == nullptr)
                                return;
                            // hidePopup clears the active flag, dismisses the menus and repaints.
                            if (combo->isPopupActive())
                                combo->hidePopup();
                            if (result > 0)
                                combo->setSelectedId(result, juce::sendNotificationAsync);
                        });
}

void DynamicDestinationCombo::paintOverChildren(juce::Graphics& g)
{
    if (displayName.isEmpty())
        return;
    // At a width of 120, a is 106 and the text area is 78 wide, from 7 to 85. At 30 or less the
    // width falls to 0 rather than below it.
    const int a = juce::jmax(0, getWidth() - 14);
    // The arrow area at the right stays free.
    const juce::Rectangle<int> area(7, 2, a - juce::jmin(a, 28), juce::jmax(0, getHeight() - 4));
    // Opaque and from the short label's first pixel on: the themed ground is translucent, and the
    // label under the name would show through it as a faint second text.
    g.setColour(findColour(juce::ComboBox::backgroundColourId).withAlpha(1.0f));
    // withLeft keeps the right edge, so the fill only grows two pixels to the left of the text
    // area.
    g.fillRect(area.withLeft(juce::jmin(area.getX(), 5)));
    g.setColour(findColour(juce::ComboBox::textColourId));
    g.setFont(juce::FontOptions(11.0f));
    g.drawFittedText(displayName, area, juce::Justification::centredLeft, 1, 0.7f);
}

int rebuildDestinationItems(DynamicDestinationCombo& combo, const ModulationMatrix& matrix,
                            const SlotActions& slotActions, int sourceItemId,
                            int selectedSlot)
{
    // Has to be read before the clear, which drops the selection.
    const int previousId = juce::jmax(0, combo.getSelectedId());
    combo.clear(juce::dontSendNotification);

    juce::StringArray names;
    juce::Array<int> identifiers;
    matrix.buildDestinationChoices(names, identifiers);

    selectedSlot = juce::jlimit(0, 9, selectedSlot);
    std::vector<DestinationGroup> groups;
    // The global group exists before the loop, so front() is valid whatever the matrix lists
    // first.
    groups.push_back({"GLOBAL", {}, false});
    int lastSlot = -1;
    const int count = juce::jmin(names.size(), identifiers.size());
    for (int i = 0; i < count; ++i)
    {
        const int d = identifiers[i];
        const int id = itemId(d);
        if (d == veskDestination)
        {
            // A route whose source is Vesk is not offered Vesk as destination, unless that is
            // already its selection; the entry then stays so the current choice can still be
            // shown.
            if (sourceItemId != veskSourceItemId || previousId == id)
            {
                groups.front().items.emplace_back(id, "VESK");
                combo.addItem("VESK", id);
            }
            continue;
        }
        if (d < firstSlotDestination)
        {
            const juce::String label = d == 0 ? "Off" : (d == 1 ? "Input" : "Output");
            // The heading goes in just before "Input", so an "Off" listed earlier stands above it
            // in the combo's own list, though the popup puts it in the global group.
            if (d == 1)
                combo.addSectionHeading("GLOBAL");
            groups.front().items.emplace_back(id, label);
            combo.addItem(label, id);
            continue;
        }

        int slot = -1;
        int number = 0;
        if (!decodeSlotDestination(d, slot, number))
            continue;
        // A new group starts whenever the slot changes, so this relies on one slot's destinations
        // being adjacent; a slot that came back later would get a second heading.
        if (slot != lastSlot)
        {
            const auto slotName = slotActions.getSlotDisplayName(slot);
            groups.push_back({slotName, {}, slot == selectedSlot});
            combo.addSectionHeading(slotName);
            lastSlot = slot;
        }
        const auto& name = names[i];
        const int separator = name.indexOf(" / ");
        // Drops the part before the first separator, as the heading already names the slot: "A /
        // B" becomes "B". The 3 is the separator's length, and a name without one is kept whole.
        const auto label = separator < 0 ? name : name.substring(separator + 3);
        groups.back().items.emplace_back(id, label);
        combo.addItem(label, id);
    }
    combo.destinationGroups = std::move(groups);

    // Restored without notification, so a rebuild does not look like a user's choice.
    if (previousId > 0)
        combo.setSelectedId(previousId, juce::dontSendNotification);
    const int selected = combo.getSelectedId();
    // If the previous id is no longer listed, selected is 0; the clamp then gives destination 0,
    // the "Off" entry. An id of 5 gives destination 4.
    combo.displayName = matrix.getDestinationShortName(juce::jmax(selected, 1) - 1);
    combo.repaint();
    return selected;
}
