// Draws the header logo into a PNG: the wordmark, the star whose right click starts a
// transmission, and the product line. The picture is committed in resources/; run
// scripts/draw-logo after changing this file.
#include "ArtTools.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
using ZorvArt::fontOf;
using ZorvArt::sparkle;

constexpr int logoWidth = 292;
constexpr int logoHeight = 150;
// The settings area's hotspot sits on the star's centre.
constexpr float starX = 205.5f;
// The wordmark's right end and the orbit are placed from this point too, so moving the star
// changes them as well.
constexpr float starY = 56.0f;

constexpr juce::uint32 cyan = 0xff58cbfd;
constexpr juce::uint32 purple = 0xff8e63ff;
constexpr juce::uint32 magenta = 0xffff4fd8;
constexpr juce::uint32 grey = 0xff8a8fb0;

// Turns text into one outline that can be measured, scaled and filled. Glyph i moves right by i
// times the extra spacing: with 5 pixels, the third glyph shifts by 10.
juce::Path textPath(const juce::String& text, const juce::Font& font, float x, float baseline, float extraSpacing)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, x, baseline);
    juce::Path path;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        juce::Path glyph;
        glyphs.getGlyph(i).createPath(glyph);
        glyph.applyTransform(juce::AffineTransform::translation(extraSpacing * static_cast<float>(i), 0.0f));
        path.addPath(glyph);
    }
    return path;
}

juce::Image drawLogo()
{
    // Cleared to transparent, and nothing fills the background, so the header shows through around
    // the drawing.
    juce::Image image(juce::Image::ARGB, logoWidth, logoHeight, true);
    juce::Graphics g(image);

    // Wordmark, fitted between the left margin and the star.
    const juce::String word("ZorvVesk");
    auto wordFont = fontOf(40.0f, true);
    const float left = 22.0f;
    const float right = starX - 14.0f;
    auto wordPath = textPath(word, wordFont, 0.0f, 0.0f, 0.0f);
    const auto raw = wordPath.getBounds();
    const auto scale = (right - left) / raw.getWidth();
    // The order matters: the outline's lower left corner goes to the origin first, so that scaling
    // leaves it there, and then moves to (22, 74). The width becomes 169.5 pixels, from 22 to
    // 191.5, whatever the font measured; the font height of 40 only sets the starting size.
    wordPath.applyTransform(juce::AffineTransform::translation(-raw.getX(), -raw.getBottom())
                                .scaled(scale)
                                .translated(left, 74.0f));
    const auto wordBounds = wordPath.getBounds();

    // The shadow serves as a glow and has to lie under the letters, so it is drawn before the
    // fill.
    juce::DropShadow(juce::Colour(cyan).withAlpha(0.45f), 12, {}).drawForPath(g, wordPath);
    g.setGradientFill(juce::ColourGradient(juce::Colour(cyan), wordBounds.getX(), wordBounds.getY(),
                                           juce::Colour(purple), wordBounds.getRight(), wordBounds.getBottom(),
                                           false));
    g.fillPath(wordPath);

    // Orbit through the star: a thin arc from behind the wordmark.
    juce::Path orbit;
    // Angles run clockwise from the top, so 0.95 to 2.05 radians is just the right-hand end of the
    // ellipse. Its centre lies 92 pixels left of the star and its half width is 100, which brings
    // that end past the star; the small negative turn lifts it.
    orbit.addCentredArc(starX - 92.0f, starY + 8.0f, 100.0f, 22.0f, -0.12f, 0.95f, 2.05f, true);
    g.setColour(juce::Colour(purple).withAlpha(0.55f));
    g.strokePath(orbit, juce::PathStrokeType(1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // The star.
    const auto star = sparkle(starX, starY, 9.5f, 2.4f);
    juce::DropShadow(juce::Colour(magenta).withAlpha(0.9f), 10, {}).drawForPath(g, star);
    g.setColour(juce::Colour(magenta));
    g.fillPath(star);
    g.setColour(juce::Colours::white.withAlpha(0.95f));
    g.fillEllipse(starX - 1.8f, starY - 1.8f, 3.6f, 3.6f);

    // Product line: the name of this edition, a rule and the kind of instrument.
    const auto zuriFont = fontOf(15.0f, true);
    const auto zuri = textPath("ZURI", zuriFont, wordBounds.getX() + 2.0f, 100.0f, 5.0f);
    g.setColour(juce::Colour(magenta));
    g.fillPath(zuri);
    // The rule is placed from the finished outline of the word: it starts 10 pixels after it, at
    // half its height, and fades out 20 pixels past the wordmark's right end.
    const auto ruleY = zuri.getBounds().getCentreY();
    g.setGradientFill(juce::ColourGradient(juce::Colour(magenta).withAlpha(0.8f), zuri.getBounds().getRight() + 10.0f,
                                           ruleY, juce::Colour(purple).withAlpha(0.0f), right + 20.0f, ruleY, false));
    g.fillRect(juce::Rectangle<float>(zuri.getBounds().getRight() + 10.0f, ruleY - 0.6f,
                                      right + 20.0f - zuri.getBounds().getRight() - 10.0f, 1.2f));

    const auto tagFont = fontOf(9.5f, false);
    g.setColour(juce::Colour(grey));
    g.fillPath(textPath("MULTI-EFFECT PROCESSOR", tagFont, wordBounds.getX() + 2.0f, 116.0f, 1.6f));
    return image;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: ZorvLogoArt OUTPUT.png\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::File target(juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(argv[1])));
    // An existing file would be appended to, not replaced, so it is deleted first.
    target.deleteFile();
    juce::FileOutputStream out(target);
    juce::PNGImageFormat png;
    // The logo is drawn only once the file is open; a failed open or write ends with code 1, a
    // wrong argument count with 2.
    if (!out.openedOk() || !png.writeImageToStream(drawLogo(), out))
    {
        std::cerr << "cannot write " << target.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
