#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
enum class Step
{
    prepare,
    release,
    openFirst,
    closeFirst,
    openSecond,
    closeSecond
};

struct GateCase
{
    const char* name;
    std::vector<Step> steps;
    std::vector<bool> runningAfter; // the tree's timer after each step
};
} // namespace

// The tree's flush timer is the one thing of a built instance that keeps posting to the message
// queue; it runs only while the instance is prepared to play or an editor of it is open, from
// the moment the tree is built.
TEST(TreeFlushGate, TimerRunsOnlyWhilePreparedOrAnEditorIsOpen)
{
    using S = Step;
    const std::vector<GateCase> cases = {
        {"prepare and release", {S::prepare, S::release, S::prepare, S::release}, {true, false, true, false}},
        {"editor opened and closed", {S::openFirst, S::closeFirst}, {true, false}},
        {"released with the editor open", {S::prepare, S::openFirst, S::release, S::closeFirst}, {true, true, true, false}},
        {"editor closed while prepared", {S::openFirst, S::prepare, S::closeFirst, S::release}, {true, true, true, false}},
        {"two editors", {S::openFirst, S::openSecond, S::closeFirst, S::closeSecond}, {true, true, true, false}},
        {"released without being prepared", {S::release}, {false}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ZorvVeskAudioProcessor processor;
        EXPECT_FALSE(processor.isTreeFlushTimerRunning()) << "after the build";
        std::unique_ptr<juce::AudioProcessorEditor> first, second;
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            switch (c.steps[i])
            {
            case S::prepare: processor.prepareToPlay(48000.0, 256); break;
            case S::release: processor.releaseResources(); break;
            case S::openFirst: first.reset(processor.createEditor()); break;
            case S::closeFirst: first.reset(); break;
            case S::openSecond: second.reset(processor.createEditor()); break;
            case S::closeSecond: second.reset(); break;
            }
            EXPECT_EQ(processor.isTreeFlushTimerRunning(), c.runningAfter[i]) << "after step " << i;
        }
    }
}

// With the timer held, a value the host sets still reaches the tree when the tree is copied
// (a state save), and an edit transaction takes it in.
TEST(TreeFlushGate, HeldValuesReachTheTreeWhenItIsCopied)
{
    ZorvVeskAudioProcessor processor;
    ASSERT_FALSE(processor.isTreeFlushTimerRunning());
    auto& tree = processor.getParameterTree();
    auto* parameter = processor.getParameterList().at(3);
    const auto id = parameter->getParameterID();
    const auto target = parameter->getValue() < 0.5f ? 0.8f : 0.2f;
    parameter->setValueNotifyingHost(target);
    const auto expected = parameter->convertFrom0to1(parameter->getValue());

    const auto copy = tree.copyState();
    const auto child = copy.getChildWithProperty("id", id);
    ASSERT_TRUE(child.isValid());
    EXPECT_FLOAT_EQ(static_cast<float>(child.getProperty("value")), expected);
}
