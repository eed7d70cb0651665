#include "editor/widgets/FocusCaretTextEditor.h"

#include <gtest/gtest.h>

namespace
{
int caretsIn(juce::Component& component)
{
    int count = dynamic_cast<juce::CaretComponent*>(&component) != nullptr ? 1 : 0;
    for (auto* child : component.getChildren())
        count += caretsIn(*child);
    return count;
}
} // namespace

// The framework's caret blinks on a timer of its own for as long as it exists, so a field without
// the focus holds none; a plain field holds one all along.
TEST(FocusCaretTextEditor, HoldsACaretOnlyWhileItHasTheFocus)
{
    juce::TextEditor plain;
    plain.setSize(200, 30);
    EXPECT_EQ(caretsIn(plain), 1);

    FocusCaretTextEditor field;
    field.setSize(200, 30);
    field.setText("Preset name");
    EXPECT_EQ(caretsIn(field), 0);
    field.focusGained(juce::Component::focusChangedDirectly);
    EXPECT_EQ(caretsIn(field), 1);
    field.focusLost(juce::Component::focusChangedDirectly);
    EXPECT_EQ(caretsIn(field), 0);
    // Typing still works without a caret shown beforehand.
    field.focusGained(juce::Component::focusChangedByMouseClick);
    field.insertTextAtCaret(" 2");
    EXPECT_TRUE(field.getText().endsWith(" 2"));
}
