#pragma once

#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"

#include <functional>

namespace zorv::test
{
// Runs `action` between an unrelated edit made before it (left unflushed, as a widget leaves it)
// and one made after it, and checks that the action is exactly one undo step named `name`:
// undoing the later edit keeps the action, undoing the action keeps the earlier edit.
// `applied` tells whether the action's result is in place.
inline void expectSingleUndoStep(ZorvVeskAudioProcessor& p, const juce::String& name, const std::function<void()>& action,
                                 const std::function<bool()>& applied)
{
    auto& tree = p.getParameterTree();
    auto& undo = p.getUndoManager();
    p.flushParameterValuesToState();
    undo.clearUndoHistory();

    auto* earlier = tree.getParameter("inputDb");
    auto* later = tree.getParameter("outputDb");
    ASSERT_NE(earlier, nullptr);
    ASSERT_NE(later, nullptr);
    const float earlierValue = earlier->getValue() > 0.5f ? 0.2f : 0.8f;

    undo.beginNewTransaction("Earlier edit");
    earlier->setValueNotifyingHost(earlierValue);

    ASSERT_FALSE(applied()) << "the action's result must not be in place before it runs";
    action();
    EXPECT_EQ(undo.getUndoDescription(), name);
    ASSERT_TRUE(applied());

    undo.beginNewTransaction("Later edit");
    later->setValueNotifyingHost(later->getValue() > 0.5f ? 0.1f : 0.9f);
    p.flushParameterValuesToState();

    ASSERT_TRUE(p.performUndo());
    EXPECT_TRUE(applied()) << "undoing a later edit must keep the action";
    ASSERT_TRUE(p.performUndo());
    EXPECT_FALSE(applied()) << "one undo step reverts the whole action";
    EXPECT_NEAR(earlier->getValue(), earlierValue, 1.0e-6f) << "the earlier edit is not part of the action";
    EXPECT_EQ(undo.getUndoDescription(), "Earlier edit");
}
} // namespace zorv::test
