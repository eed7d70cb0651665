#pragma once

#include "editor/rack/EffectRack.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace ZorvTest
{
// A processor and its rack at the editor's width, with the test font and the default theme.
class RackTest : public ::testing::Test
{
protected:
    void SetUp() override;

    ZorvVeskAudioProcessor processor;
    std::unique_ptr<EffectRack> rack;
};
} // namespace ZorvTest
