/*
 * Flattens a popup menu into plain rows that tests can compare; the iterator stays on the top
 * level, so a submenu's own items are left out.
 */
#include "tests/support/MenuTestHelpers.h"

namespace zorv::test
{
std::vector<MenuItemRow> menuItemsOf(const juce::PopupMenu& menu)
{
    std::vector<MenuItemRow> rows;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        rows.push_back({item.itemID, item.text, item.isSectionHeader, item.isSeparator, item.isEnabled, item.isTicked,
                        item.shouldBreakAfter});
    }
    return rows;
}
} // namespace zorv::test
