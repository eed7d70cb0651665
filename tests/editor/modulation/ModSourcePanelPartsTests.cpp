#include <gtest/gtest.h>

#include "editor/modulation/ModSourcePanelParts.h"
#include "editor/theme/ZorvTheme.h"
#include "tests/support/EditorTestHelpers.h"

#include <cmath>

namespace
{
float luminance(juce::Colour c)
{
    auto linear = [](juce::uint8 channel) {
        const float s = (float) channel / 255.0f;
        return s <= 0.04045f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * linear(c.getRed()) + 0.7152f * linear(c.getGreen()) + 0.0722f * linear(c.getBlue());
}

float contrast(juce::Colour a, juce::Colour b)
{
    const float la = luminance(a), lb = luminance(b);
    return (juce::jmax(la, lb) + 0.05f) / (juce::jmin(la, lb) + 0.05f);
}

// The strongest contrast against `ground` in the label's middle rows, over the columns [from, to).
float strongestContrast(const juce::Image& image, int from, int to, int midY, juce::Colour ground)
{
    float best = 1.0f;
    for (int x = from; x < to; ++x)
        for (int y = midY - 5; y <= midY + 5; ++y)
            best = juce::jmax(best, contrast(image.getPixelAt(x, y), ground));
    return best;
}
} // namespace

// The bar grows from the middle of the label, so the label must read where the bar lies under it
// and where only the dark track does, for either sign and for a bar of no width.
TEST(SourcePanelLiveOutput, LabelReadsOverTheBarAndBesideIt)
{
    ZorvTest::useTestFont();
    ZorvTheme::resetColourTables();
    const juce::Rectangle<int> strip(25, 40, 600, 26);
    const int centre = strip.getX() + strip.getWidth() / 2;
    const float labelWidth = juce::GlyphArrangement::getStringWidth(juce::FontOptions(11.0f, juce::Font::bold),
                                                                    "LIVE OUTPUT");
    const int labelLeft = centre - (int) std::ceil(labelWidth / 2.0f);
    const int labelRight = centre + (int) std::ceil(labelWidth / 2.0f);
    const auto track = ZorvTheme::mapColour(0xff080a14);

    for (const float value : {-1.0f, -0.4f, -0.03f, 0.0f, 0.02f, 0.1f, 1.0f, 7.0f})
    {
        SCOPED_TRACE(value);
        juce::Image image(juce::Image::RGB, 650, 100, true);
        {
            juce::Graphics g(image);
            g.fillAll(ZorvTheme::mapColour(ZorvTheme::colourRoles[ZorvTheme::backgroundRole].design));
            paintSourcePanel(g, image.getWidth(), image.getHeight(), strip, value);
        }
        const float v = juce::jlimit(-1.0f, 1.0f, value);
        const int end = (int) std::lround((float) strip.getWidth() * 0.5f * v) + centre;
        const auto barColour = v >= 0.0f ? ZorvTheme::mapColour(0xff58cbfd, ZorvTheme::cyanRole)
                                         : ZorvTheme::mapColour(0xffc45cff);
        // Columns of the label over the bar and beside it, 2 px clear of the bar's ends.
        const int barLeft = juce::jmin(centre, end), barRight = juce::jmax(centre, end);
        const int overFrom = juce::jmax(labelLeft, barLeft + 2), overTo = juce::jmin(labelRight, barRight - 2);
        const int besideLeftTo = juce::jmin(labelRight, barLeft - 2);
        const int besideRightFrom = juce::jmax(labelLeft, barRight + 2);
        const int midY = strip.getCentreY();

        constexpr float readable = 3.0f;
        if (overTo - overFrom >= 8)
        {
            EXPECT_GE(strongestContrast(image, overFrom, overTo, midY, barColour), readable) << "over the bar";
        }
        if (besideLeftTo - labelLeft >= 8)
        {
            EXPECT_GE(strongestContrast(image, labelLeft, besideLeftTo, midY, track), readable) << "left of the bar";
        }
        if (labelRight - besideRightFrom >= 8)
        {
            EXPECT_GE(strongestContrast(image, besideRightFrom, labelRight, midY, track), readable)
                << "right of the bar";
        }
    }
}
