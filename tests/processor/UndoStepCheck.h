#pragma once

#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"

#include <functional>
#include <vector>

namespace zorv::test
{
// Runs `action` between an unrelated edit made before it (left unflushed, as a widget leaves it)
// and one made after it, and checks that the action is exactly one undo step named `name`:
// undoing the later edit keeps the action, undoing the action keeps the earlier edit.
// `applied` tells whether the action's result is in place. After the undo every parameter, the
// effect order and the slot types are as they were just before the action.
struct ProcessorSnapshot
{
    std::vector<float> values;
    juce::String properties;

    explicit ProcessorSnapshot(ZorvVeskAudioProcessor& p)
    {
        // Plain, snapped values: what the state (and so the undo history) holds. A switch set to
        // 0.7 normalised is on either way.
        for (auto* parameter : p.getParameterList())
            values.push_back(parameter->convertFrom0to1(parameter->getValue()));
        const auto& state = p.getParameterTree().state;
        properties = state.getProperty("effectOrder").toString();
        for (int slot = 1; slot <= 10; ++slot)
            properties << "|" << state.getProperty("slot" + juce::String(slot).paddedLeft('0', 2) + "Type").toString();
    }
};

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
    const ProcessorSnapshot before(p);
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
    const ProcessorSnapshot after(p);
    EXPECT_EQ(after.properties, before.properties) << "the order and the slot types are reverted";
    for (size_t i = 0; i < before.values.size(); ++i)
        EXPECT_EQ(after.values[i], before.values[i]) << p.getParameterList()[i]->getParameterID() << " is reverted";
    EXPECT_NEAR(earlier->getValue(), earlierValue, 1.0e-6f) << "the earlier edit is not part of the action";
    EXPECT_EQ(undo.getUndoDescription(), "Earlier edit");
}
} // namespace zorv::test
