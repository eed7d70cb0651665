#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

class ModulationMatrix;
class SlotActions;

// One heading of the destination popup with its items; an item id is the destination + 1.
struct DestinationGroup
{
    juce::String name;
    std::vector<std::pair<int, juce::String>> items;
    bool isSelectedSlot = false;
};

// How the popup spreads whole groups over its columns.
struct DestinationColumns
{
    int columns = 0;
    std::vector<int> starts; // groups after the first that open a column, ascending
    int cost = 0;            // sum of the squared column heights in rows
};

// Three columns below nine groups, else four; never more columns than groups.
int destinationPopupColumnCount(int groups) noexcept;

// Balances the column heights (each group's items plus its heading row) by least sum of squares;
// ties keep the earliest split, so equal layouts always come out the same.
DestinationColumns chooseDestinationColumns(const std::vector<int>& itemCounts);

// The popup: a heading per group (the rack's selected slot marked for the accented header), a
// column break before each column start, the selected id ticked.
juce::PopupMenu buildDestinationPopupMenu(const std::vector<DestinationGroup>& groups, int selectedId);

// A destination selector whose list is rebuilt from the current slot types before it opens, whose
// popup keeps each slot's entries together in balanced columns, and which shows the chosen
// destination's full name over its short label.
class DynamicDestinationCombo : public juce::ComboBox
{
public:
    DynamicDestinationCombo() = default;

    std::function<void()> onBeforePopup;
    juce::String displayName;
    std::vector<DestinationGroup> destinationGroups;

    void mouseDown(const juce::MouseEvent&) override;
    void paintOverChildren(juce::Graphics&) override;
    void showPopup() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DynamicDestinationCombo)
};

// Refills the combo's items and groups from the processor's current destination choices, keeps the
// selection while it is still offered and sets the full display name. "VESK" is left out for the
// Vesk source (source item id) unless it is already chosen. Returns the selected id afterwards.
int rebuildDestinationItems(DynamicDestinationCombo& combo, const ModulationMatrix& matrix,
                            const SlotActions& slotActions, int sourceItemId,
                            int selectedSlot);
