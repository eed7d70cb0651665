#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace zorv::test
{
// One item of a popup menu as a test reads it.
struct MenuItemRow
{
    int id;
    juce::String text;
    bool header, separator, enabled, ticked;
    // The popup starts a new column after this item.
    bool breakAfter;
};

// The top-level items of the menu in order.
std::vector<MenuItemRow> menuItemsOf(const juce::PopupMenu& menu);
} // namespace zorv::test
