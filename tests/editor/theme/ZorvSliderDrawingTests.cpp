#include <gtest/gtest.h>

#include "editor/widgets/ComponentProperties.h"
#include "editor/theme/ZorvLookAndFeel.h"
#include "tests/support/PaintProbeHelpers.h"

#include <cmath>

using zorv::test::near;
using zorv::test::nearRgb;
using zorv::test::onArc;
using zorv::test::paintInto;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float startAngle = -0.75f * pi; // -135 degrees
constexpr float endAngle = 0.75f * pi;

const juce::Colour cyan(0xff58cbfd);
const juce::Colour purple(0xff8e63ff);
const juce::Colour track(0xff292953);

float hueDistance(juce::Colour a, juce::Colour b)
{
    const float d = std::abs(a.getHue() - b.getHue()) * 360.0f;
    return std::min(d, 360.0f - d);
}

float degrees(float d)
{
    return d * pi / 180.0f;
}

// A 140 x 140 knob: the knob box is (16, 16, 108, 108), so r = 54 around (70, 70); the value arc
// runs at radius 58 and the modulation ring at 65.
class RotaryDrawing : public ::testing::Test
{
protected:
    void SetUp() override { ZorvTheme::resetColourTables(); }
    void TearDown() override { ZorvTheme::resetColourTables(); }

    juce::Image draw(float proportion)
    {
        return paintInto(140, 140, [&](juce::Graphics& g)
                         { lf.drawRotarySlider(g, 0, 0, 140, 140, proportion, startAngle, endAngle, slider); });
    }

    static juce::Colour at(const juce::Image& image, float radius, float angleDegrees)
    {
        const auto p = onArc(70.0f, 70.0f, radius, degrees(angleDegrees));
        return image.getPixelAt(p.x, p.y);
    }

    void modulate(double depth, double offset)
    {
        ZorvProperty::set(slider, ZorvProperty::modActive, true);
        ZorvProperty::set(slider, ZorvProperty::modDepth, depth);
        ZorvProperty::set(slider, ZorvProperty::modOffset, offset);
    }

    ZorvLookAndFeel lf;
    juce::Slider slider{juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox};
};
} // namespace

TEST_F(RotaryDrawing, ValueArcRunsFromTheStartAngleToTheValueAndTrackToTheEnd)
{
    struct Case
    {
        float proportion;
        float valueAngle; // degrees
    };
    for (const auto& c : {Case{0.25f, -67.5f}, Case{0.5f, 0.0f}, Case{0.9f, 108.0f}})
    {
        SCOPED_TRACE(c.proportion);
        const auto image = draw(c.proportion);
        EXPECT_TRUE(near(at(image, 58.0f, startAngle * 180.0f / pi + 8.0f), cyan));
        EXPECT_TRUE(near(at(image, 58.0f, c.valueAngle - 8.0f), cyan));
        EXPECT_TRUE(near(at(image, 58.0f, c.valueAngle + 8.0f), track));
        EXPECT_TRUE(near(at(image, 58.0f, 127.0f), track));
        // Below the knob, outside the span: only the back plate.
        EXPECT_TRUE(near(at(image, 58.0f, 180.0f), juce::Colour(0xee080816)));
    }
}

TEST_F(RotaryDrawing, ModulationRangeAndMarkerTakeTheDepthSign)
{
    struct Case
    {
        double depth;
        juce::Colour colour;
    };
    for (const auto& c : {Case{-0.3, purple}, Case{0.3, cyan}, Case{-0.0005, cyan}})
    {
        SCOPED_TRACE(c.depth);
        modulate(c.depth, 0.0);
        const auto image = draw(0.5f);
        // Depth 0.3 spans 0.35..0.65 of the travel, -40.5 to 40.5 degrees; the marker sits at 0.
        const auto range = at(image, 65.0f, -25.0f);
        const auto marker = at(image, 65.0f, 0.0f);
        if (std::abs(c.depth) > 0.01)
        {
            EXPECT_TRUE(nearRgb(range, c.colour, 4)) << range.toDisplayString(true);
            EXPECT_NEAR(range.getAlpha(), 0x4C, 3);
        }
        else
        {
            EXPECT_EQ(range.getAlpha(), 0); // no range, only the marker
        }
        EXPECT_TRUE(near(marker, c.colour.withAlpha(0.98f), 4)) << marker.toDisplayString(true);
        EXPECT_EQ(at(image, 65.0f, -60.0f).getAlpha(), 0);
    }

    // Without the flag nothing of it is drawn.
    ZorvProperty::set(slider, ZorvProperty::modActive, false);
    EXPECT_EQ(at(draw(0.5f), 65.0f, 0.0f).getAlpha(), 0);
}

TEST_F(RotaryDrawing, MarkerStopsAtTheEndOfTheTravel)
{
    modulate(0.1, 0.4);
    const auto image = draw(0.9f);
    EXPECT_TRUE(near(at(image, 65.0f, 135.0f), cyan.withAlpha(0.98f), 4));
    EXPECT_EQ(at(image, 65.0f, 150.0f).getAlpha(), 0);
}

TEST_F(RotaryDrawing, TimeEffectsDrawPurpleValueArcs)
{
    for (const auto& [name, colour] : {std::pair{"Knob", cyan}, {"NULLSPACE REVERB mix", purple}, {"delayTime", purple}})
    {
        slider.setName(name);
        EXPECT_TRUE(near(at(draw(0.5f), 58.0f, -60.0f), colour)) << name;
    }
}

TEST_F(RotaryDrawing, GlowHaloShowsUnlessTheStageIsBypassed)
{
    // At radius 64.5 beside the value (right of the knob) only a glow halo can paint.
    const auto haloAlpha = [&] { return (int) at(draw(0.5f), 64.5f, 90.0f).getAlpha(); };
    EXPECT_EQ(haloAlpha(), 0);

    ZorvProperty::set(slider, ZorvProperty::glow, 1.0);
    EXPECT_GT(haloAlpha(), 20);
    const auto lit = at(draw(0.5f), 58.0f, 90.0f);
    EXPECT_GT(lit.getBrightness(), track.getBrightness() + 0.4f);

    ZorvProperty::set(slider, ZorvProperty::globalBypassed, true);
    EXPECT_EQ(haloAlpha(), 0);
    const auto image = draw(0.5f);
    EXPECT_TRUE(near(at(image, 58.0f, -60.0f), juce::Colour(0xff646880)));
    // The pointer, at half its length straight up.
    EXPECT_TRUE(near(image.getPixelAt(70, 70 - 22), juce::Colour(0xff8b8da1), 6));
}

TEST_F(RotaryDrawing, TinyKnobKeepsOnlyPlateAndArcs)
{
    // Shorter side less the margins is 20: the knob itself vanishes.
    const auto image = paintInto(32, 40, [&](juce::Graphics& g)
                                 { lf.drawRotarySlider(g, 0, 0, 32, 40, 0.5f, startAngle, endAngle, slider); });
    // Plate of 16 around (16, 20), value arc at radius 4.
    EXPECT_GT(image.getPixelAt(16, 13).getAlpha(), 200);
    EXPECT_EQ(image.getPixelAt(16, 2).getAlpha(), 0);
}

namespace
{
// A 0..1 linear slider at a value, modulated by depth and offset, drawn at its full size.
juce::Image drawLinear(juce::Slider::SliderStyle style, double value, double depth, double offset, int w, int h,
                       float sliderPos)
{
    ZorvTheme::resetColourTables();
    ZorvLookAndFeel lf;
    juce::Slider slider(style, juce::Slider::NoTextBox);
    slider.setRange(0.0, 1.0);
    slider.setValue(value, juce::dontSendNotification);
    ZorvProperty::set(slider, ZorvProperty::modActive, true);
    ZorvProperty::set(slider, ZorvProperty::modDepth, depth);
    ZorvProperty::set(slider, ZorvProperty::modOffset, offset);
    return paintInto(w, h, [&](juce::Graphics& g) { lf.drawLinearSlider(g, 0, 0, w, h, sliderPos, 0, 0, style, slider); });
}
} // namespace

TEST(LinearSliderDrawing, HorizontalBarRangeAndThumb)
{
    // Track from x 6 to 206 at y 20; thumb at 106; range 0.3..0.7 = 66..146; ring at 156.
    const auto image = drawLinear(juce::Slider::LinearHorizontal, 0.5, -0.4, 0.25, 212, 40, 106.0f);
    EXPECT_TRUE(near(image.getPixelAt(30, 20), cyan));                       // value bar
    EXPECT_TRUE(near(image.getPixelAt(106, 20), cyan));                      // thumb
    EXPECT_TRUE(near(image.getPixelAt(185, 20), juce::Colour(0xff172b45)));  // bare track
    // The range band is a pixel taller than the track: row 15 holds only it and the track's faint edge.
    EXPECT_GT(image.getPixelAt(135, 15).getAlpha(), 70);
    EXPECT_LT(hueDistance(image.getPixelAt(135, 15), purple), 20.0f);
    EXPECT_LT(image.getPixelAt(50, 15).getAlpha(), 40);
    EXPECT_LT(image.getPixelAt(180, 15).getAlpha(), 40);
    EXPECT_TRUE(nearRgb(image.getPixelAt(156, 11), purple, 4));              // ring's top edge
    EXPECT_GT(image.getPixelAt(156, 11).getAlpha(), 200);
}

TEST(LinearSliderDrawing, VerticalFillsFromTheThumbDown)
{
    // Track from y 6 to 206 at x 20; thumb at y 56; range 0.65..0.85 = y 76..36.
    const auto image = drawLinear(juce::Slider::LinearVertical, 0.75, 0.2, 0.0, 40, 212, 56.0f);
    EXPECT_TRUE(near(image.getPixelAt(20, 150), cyan));
    EXPECT_TRUE(near(image.getPixelAt(20, 20), juce::Colour(0xff172b45)));
    EXPECT_GT(image.getPixelAt(15, 70).getAlpha(), 70);
    EXPECT_LT(hueDistance(image.getPixelAt(15, 70), cyan), 10.0f);
    EXPECT_LT(image.getPixelAt(15, 100).getAlpha(), 40);
    EXPECT_LT(image.getPixelAt(15, 30).getAlpha(), 40);
}
