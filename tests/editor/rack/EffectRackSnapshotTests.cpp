// Pictures of the rack in its states, written to the build folder to be looked at: the default
// chain, and one with a bypassed, a locked, a selected and a hovered card and a drag on its way;
// and a soloed card. The checks make sure each state drew its own mark.
#include <gtest/gtest.h>

#include "editor/theme/ZorvLookAndFeel.h"
#include "editor/theme/ZorvTheme.h"
#include "editor/rack/EffectRack.h"
#include "model/EffectTypes.h"
#include "model/SlotParameterIds.h"
#include "processor/PluginProcessor.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/PaintProbeHelpers.h"
#include "tests/support/SnapshotHelpers.h"

namespace
{
class EffectRackSnapshot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZorvTest::useTestFont();
        ZorvTheme::resetColourTables();
        rack.setLookAndFeel(&lookAndFeel);
        // The rack of a RELAXED window at its base size.
        rack.setBounds(0, 0, 1540, 363);
        rack.nowSeconds = [] { return 0.3; };
    }

    void TearDown() override { rack.setLookAndFeel(nullptr); }

    void set(const juce::String& id, float value) { setParameterNotifyingHost(processor.getParameterTree(), id, value); }

    juce::Image shoot(const char* name)
    {
        auto picture = zorv::test::paintComponent(rack);
        EXPECT_NE(zorv::test::writeSnapshot(picture, name), juce::File());
        return picture;
    }

    ZorvVeskAudioProcessor processor;
    ZorvLookAndFeel lookAndFeel;
    EffectRack rack{processor.getParameterTree(), processor};
};

TEST_F(EffectRackSnapshot, DefaultChain)
{
    const auto picture = shoot("rack-default.png");
    // The selected first card carries the cyan frame on its left edge.
    const auto r0 = rack.getCardBounds(0);
    EXPECT_TRUE(zorv::test::nearRgb(picture.getPixelAt(r0.getX() + 1, r0.getCentreY()), ZorvLookAndFeel::cyan(), 60));
    // The elbow from the end of the top row to the start of the bottom row.
    const auto r4 = rack.getCardBounds(4);
    const int midY = (r4.getBottom() + rack.getCardBounds(5).getY()) / 2;
    EXPECT_TRUE(zorv::test::nearRgb(picture.getPixelAt(r4.getCentreX() - 100, midY), ZorvLookAndFeel::cyan(), 60));
}

TEST_F(EffectRackSnapshot, BypassedLockedSelectedHoveredAndDragging)
{
    set(slotBypassParameterIdCopy(1), 1.0f);
    set(slotLockParameterId(2), 1.0f);
    processor.getSlotActions().setSlotEffectType(6, EffectType::beatRepeater, false);
    processor.getSlotActions().setSlotEffectType(8, EffectType::comb, false);
    rack.refreshCards();
    rack.setSelectedSlot(3);
    rack.getCard(4)->getLockButton().setState(juce::Button::buttonOver);
    rack.getCard(7)->getIoToggle().setState(juce::Button::buttonOver);
    // Card 2 dragged toward the end, over card 7.
    const auto at = rack.getCardBounds(7).getCentre();
    rack.itemDragEnter({juce::var("zorvvesk-slot:2"), rack.getCard(2), at});
    const auto picture = shoot("rack-states.png");
    rack.itemDragExit({juce::var("zorvvesk-slot:2"), rack.getCard(2), at});

    const auto bar = rack.dropIndicatorBounds();
    EXPECT_TRUE(bar.isEmpty());
    const auto r7 = rack.getCardBounds(7);
    const auto barColour = picture.getPixelAt(r7.getRight() + 4, r7.getCentreY());
    EXPECT_GT(barColour.getBrightness(), 0.85f) << barColour.toDisplayString(true);
    // The selected card's frame, and an unselected card without it.
    const auto r3 = rack.getCardBounds(3);
    EXPECT_TRUE(zorv::test::nearRgb(picture.getPixelAt(r3.getX() + 1, r3.getCentreY()), ZorvLookAndFeel::cyan(), 60));
    const auto r0 = rack.getCardBounds(0);
    EXPECT_FALSE(zorv::test::nearRgb(picture.getPixelAt(r0.getX() + 1, r0.getCentreY()), ZorvLookAndFeel::cyan(), 60));
}

TEST_F(EffectRackSnapshot, SoloedCard)
{
    rack.getCard(5)->getIoToggle().onRightClick();
    EXPECT_EQ(processor.getSlotActions().getSoloedSlot(), 5);
    const auto picture = shoot("rack-solo.png");
    // The soloed card's I|O is lit, a silenced one's is not.
    const auto lit = [&](int slot) {
        const auto io = rack.getCard(slot)->getIoToggle().getBoundsInParent() + rack.getCard(slot)->getPosition();
        float brightest = 0.0f;
        for (int y = io.getY(); y < io.getBottom(); ++y)
            for (int x = io.getX(); x < io.getRight(); ++x)
                brightest = juce::jmax(brightest, picture.getPixelAt(x, y).getBrightness());
        return brightest;
    };
    EXPECT_GT(lit(5), lit(0) + 0.1f);
}

// The looks that tell at a glance what a slot does: an active card, a bypassed one, one at MIX 0
// (dry), and the soloed card with the cards its solo silenced.
TEST_F(EffectRackSnapshot, BypassedDryAndSoloedCardsReadAsSuch)
{
    for (int slot = 0; slot < numEffectSlots; ++slot)
    {
        const int type = processor.getSlotChain().getSlotEffectType(slot);
        set(slotParameterId(slot, type, "mix"), slot == 3 ? 0.0f : 0.6f);
    }
    set(slotBypassParameterIdCopy(1), 1.0f);
    rack.refreshCards();
    ASSERT_EQ(rack.getCard(0)->getLook(), EffectCard::Look::active);
    ASSERT_EQ(rack.getCard(1)->getLook(), EffectCard::Look::off);
    ASSERT_EQ(rack.getCard(3)->getLook(), EffectCard::Look::dry);
    const auto picture = shoot("rack-bypassed-dry.png");

    // The brightest pixel of a card's effect knob and of its MIX knob.
    const auto brightest = [&](const juce::Image& image, int slot, bool mixKnob) {
        auto& card = *rack.getCard(slot);
        auto& knob = mixKnob ? static_cast<juce::Component&>(card.getMixControl())
                             : static_cast<juce::Component&>(card.getQuickControl());
        const auto area = knob.getBoundsInParent() + card.getPosition();
        float most = 0.0f;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                most = juce::jmax(most, image.getPixelAt(x, y).getBrightness());
        return most;
    };
    const float active = brightest(picture, 0, false);
    EXPECT_LT(brightest(picture, 1, false), active * 0.7f) << "a bypassed card is veiled";
    EXPECT_LT(brightest(picture, 1, true), active * 0.7f);
    EXPECT_LT(brightest(picture, 3, false), active * 0.8f) << "a dry card veils its effect knob";
    EXPECT_GT(brightest(picture, 3, true), active * 0.9f) << "and keeps MIX clear";

    rack.getCard(5)->getIoToggle().onRightClick();
    for (int slot = 0; slot < numEffectSlots; ++slot)
    {
        rack.getCard(slot)->isShowingNow = [] { return true; };
        rack.getCard(slot)->timerCallback();
    }
    EXPECT_EQ(rack.getCard(5)->getLook(), EffectCard::Look::soloed);
    EXPECT_EQ(rack.getCard(0)->getLook(), EffectCard::Look::off) << "a card silenced by the solo reads as off";
    const auto soloed = shoot("rack-soloed.png");
    EXPECT_LT(brightest(soloed, 0, false), active * 0.7f);
    EXPECT_GT(brightest(soloed, 5, true), active * 0.9f);
    // The soloed card's header carries the accent tag.
    const auto magenta = ZorvTheme::mapColour(0xffff4fd8, ZorvTheme::magentaRole);
    const auto header = rack.getCard(5)->getHeaderBounds() + rack.getCardBounds(5).getPosition();
    int accentPixels = 0;
    for (int y = header.getY(); y < header.getBottom(); ++y)
        for (int x = header.getX(); x < header.getRight(); ++x)
            accentPixels += zorv::test::nearRgb(soloed.getPixelAt(x, y), magenta, 50) ? 1 : 0;
    EXPECT_GT(accentPixels, 20);
}
} // namespace
