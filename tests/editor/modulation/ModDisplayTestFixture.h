#pragma once

#include <gtest/gtest.h>

#include "editor/theme/ThemeManager.h"
#include "editor/theme/ZorvTheme.h"
#include "editor/modulation/ModSourceHistory.h"
#include "processor/PluginProcessor.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/PaintProbeHelpers.h"

#include <memory>

namespace zorv::test
{
// A source display that counts as on screen without a window, counting its repaints.
template <typename Display>
class ShownDisplay : public Display
{
public:
    ShownDisplay(ModSourceHistory& feed, ZorvVeskAudioProcessor& owner, int source) : Display(feed, owner, source)
    {
        this->setVisible(true);
        this->setCachedComponentImage(new RepaintCounter(repaints));
        repaints = 0;
    }
    bool showing = true;
    int repaints = 0;

protected:
    bool isDisplayShowing() const override { return showing; }
};

// A prepared processor at 48 kHz with a feed on a test clock; the feed ticks only when told to.
class ModDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZorvTest::useTestFont();
        ZorvTheme::resetColourTables();
        processor->setRateAndBufferSizeDetails(48000.0, 512);
        processor->prepareToPlay(48000.0, 512);
        feed->stopTimer();
    }

    void TearDown() override
    {
        theme->setStaticLfoDisplays(false);
        ZorvTheme::resetColourTables();
    }

    void set(const juce::String& id, float plainValue)
    {
        setParameterNotifyingHost(processor->getParameterTree(), id, plainValue);
    }

    // Audio for a while, the feed ticking about every 33 ms of it.
    void runAudio(double seconds)
    {
        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        const int blocks = static_cast<int>(seconds * 48000.0 / 512.0);
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            processor->processBlock(buffer, midi);
            if (b % 3 == 2)
            {
                clock += 33.0;
                feed->timerCallback();
            }
        }
    }

    std::unique_ptr<ZorvVeskAudioProcessor> processor = std::make_unique<ZorvVeskAudioProcessor>();
    double clock = 5000.0;
    std::unique_ptr<ModSourceHistory> feed = std::make_unique<ModSourceHistory>(*processor, [this] { return clock; });
    std::shared_ptr<ZorvTheme::Manager> theme = ZorvTheme::Manager::getShared();
};
} // namespace zorv::test
