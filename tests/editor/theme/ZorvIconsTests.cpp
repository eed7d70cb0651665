/*
 * Checks the icon artwork at three levels: its SVG text, the pixels it renders to, and the
 * geometry of one icon's path. Small helpers form the chain the tests draw on: an Artwork's bytes
 * become a string for XML checks, or a Drawable that is then rendered to an image or searched for
 * its path. Two tests walk the whole icon list, so an added icon is covered without a new case,
 * while the others name the icons they compare. The tests share no mutable state and can run in
 * any order.
 */
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/theme/ZorvIcons.h"

#include <algorithm>
#include <vector>

namespace
{
juce::String textOf(const ZorvIcons::Artwork& art)
{
    return juce::String::fromUTF8(art.data, art.size);
}

// Masks off the alpha byte and pads to six digits, because toHexString drops leading zeros:
// 0xff00ab12 gives "ab12" and then "#00ab12". The digits come out in lower case, so the caller
// compares without regard to case.
juce::String hexOf(juce::uint32 argb)
{
    return "#" + juce::String::toHexString(static_cast<int>(argb & 0xffffff)).paddedLeft('0', 6);
}

// The result is null when the bytes cannot be read as a drawable.
std::unique_ptr<juce::Drawable> parse(const ZorvIcons::Artwork& art)
{
    return juce::Drawable::createFromImageData(art.data, static_cast<size_t>(art.size));
}

juce::Image render(const juce::Drawable& drawable, int side)
{
    // The last argument clears the image to transparent, so a pixel with non-zero alpha was
    // touched by the drawable.
    juce::Image image(juce::Image::ARGB, side, side, true);
    juce::Graphics g(image);
    drawable.drawWithin(g, juce::Rectangle<float>(0.0f, 0.0f, (float) side, (float) side),
                        juce::RectanglePlacement::centred, 1.0f);
    return image;
}

// The drawn extent of each subpath of a path, in order (curves flattened, control points aside).
std::vector<juce::Rectangle<float>> subpathBounds(const juce::Path& path)
{
    // Extents kept as corners: a straight stroke has a box of zero height.
    std::vector<std::pair<juce::Point<float>, juce::Point<float>>> extents;
    // Tells the loop to open a new extent at the next segment. It is refreshed from
    // isLastInSubpath after each segment, so the segment that follows a finished subpath seeds a
    // fresh box from its own start point instead of stretching the previous one.
    bool startsNew = true;
    for (juce::PathFlatteningIterator it(path, {}, 0.01f); it.next();)
    {
        if (startsNew)
            extents.push_back({{it.x1, it.y1}, {it.x1, it.y1}});
        startsNew = it.isLastInSubpath();
        auto& [lo, hi] = extents.back();
        lo = {std::min({lo.x, it.x1, it.x2}), std::min({lo.y, it.y1, it.y2})};
        hi = {std::max({hi.x, it.x1, it.x2}), std::max({hi.y, it.y1, it.y2})};
    }
    std::vector<juce::Rectangle<float>> boxes;
    for (const auto& [lo, hi] : extents)
        boxes.push_back({lo.x, lo.y, hi.x - lo.x, hi.y - lo.y});
    return boxes;
}

// Depth-first search that tests the drawable itself before its children, since the loader may wrap
// a path in composites. The pointer returned still belongs to the tree under d, so that tree must
// outlive its use; null means there is no path in it.
const juce::DrawablePath* firstPath(const juce::Drawable& d)
{
    if (auto* p = dynamic_cast<const juce::DrawablePath*>(&d))
        return p;
    for (auto* child : d.getChildren())
        if (auto* cd = dynamic_cast<const juce::Drawable*>(child))
            if (auto* found = firstPath(*cd))
                return found;
    return nullptr;
}
} // namespace

// Plain SVG only: paths with presentation attributes, no styling the loader could not recolour.
TEST(ZorvIcons, ArtworkIsPlainSvgInItsOneArtworkColour)
{
    const juce::StringArray allowedAttributes{"d",          "fill",         "stroke",         "stroke-width",
                                              "fill-rule",  "stroke-linecap", "stroke-linejoin"};
    for (const auto& art : ZorvIcons::all())
    {
        SCOPED_TRACE(static_cast<int>(art.icon));
        ASSERT_NE(art.data, nullptr);
        ASSERT_GT(art.size, 0);
        EXPECT_NE(std::find(ZorvIcons::artworkColours.begin(), ZorvIcons::artworkColours.end(), art.artworkColour),
                  ZorvIcons::artworkColours.end());

        auto xml = juce::parseXML(textOf(art));
        ASSERT_NE(xml, nullptr);
        ASSERT_TRUE(xml->hasTagName("svg"));
        const auto side = juce::String(art.viewBoxSide);
        // The view box must be square and start at the origin: a viewBoxSide of 24 requires
        // exactly "0 0 24 24".
        EXPECT_EQ(xml->getStringAttribute("viewBox"), "0 0 " + side + " " + side);

        int painted = 0;
        for (auto* path : xml->getChildIterator())
        {
            ASSERT_TRUE(path->hasTagName("path")) << path->getTagName();
            EXPECT_EQ(path->getNumChildElements(), 0);
            for (int i = 0; i < path->getNumAttributes(); ++i)
            {
                const auto name = path->getAttributeName(i);
                const auto value = path->getAttributeValue(i);
                EXPECT_TRUE(allowedAttributes.contains(name)) << name;
                if (name == "fill" || name == "stroke")
                {
                    EXPECT_TRUE(value == "none" || value.equalsIgnoreCase(hexOf(art.artworkColour))) << value;
                    // Counts painting attributes, not paths, so a path with both a coloured fill
                    // and a coloured stroke adds two. The check after the loop then rejects
                    // artwork whose fills and strokes are all "none".
                    painted += value == "none" ? 0 : 1;
                }
            }
            // A path without a fill attribute would be filled in the parser's default black.
            EXPECT_TRUE(path->hasAttribute("fill"));
        }
        EXPECT_GT(painted, 0);
    }
}

TEST(ZorvIcons, EveryIconParsesAndDrawsOnlyItsArtworkColour)
{
    for (const auto& art : ZorvIcons::all())
    {
        SCOPED_TRACE(static_cast<int>(art.icon));
        auto drawable = parse(art);
        ASSERT_NE(drawable, nullptr);

        const auto image = render(*drawable, 64);
        // Counts touched pixels, faint edges included. Of the 4096 pixels, more than 341 and fewer
        // than 3072 must be covered.
        int covered = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt(x, y);
                if (c.getAlpha() > 0)
                    ++covered;
                // Overlapping edges may round a channel by one.
                const juce::Colour want(art.artworkColour);
                // Partly transparent edge pixels are left out: the image stores premultiplied
                // colour, so reading them back loses precision and their channels can drift from
                // the artwork colour.
                if (c.getAlpha() == 0xff)
                {
                    ASSERT_TRUE(std::abs(c.getRed() - want.getRed()) <= 1 && std::abs(c.getGreen() - want.getGreen()) <= 1
                                && std::abs(c.getBlue() - want.getBlue()) <= 1)
                        << x << "," << y << " " << c.toDisplayString(true);
                }
            }
        // A glyph, not a speck and not a filled square.
        EXPECT_GT(covered, 64 * 64 / 12);
        EXPECT_LT(covered, 64 * 64 * 3 / 4);
    }
}

TEST(ZorvIcons, PairedIconsDiffer)
{
    // Counts the pixels, out of 48 x 48 = 2304, whose colour is not identical. The limits below
    // are minimum counts, and the filled help icon has to differ over a much larger area than the
    // other pairs.
    const auto differs = [](ZorvIcons::Icon a, ZorvIcons::Icon b)
    {
        const auto ia = render(*parse(ZorvIcons::get(a)), 48);
        const auto ib = render(*parse(ZorvIcons::get(b)), 48);
        int different = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                different += ia.getPixelAt(x, y) != ib.getPixelAt(x, y) ? 1 : 0;
        return different;
    };
    EXPECT_GT(differs(ZorvIcons::Icon::undo, ZorvIcons::Icon::redo), 40);
    EXPECT_GT(differs(ZorvIcons::Icon::help, ZorvIcons::Icon::helpFilled), 400);
    EXPECT_GT(differs(ZorvIcons::Icon::padlockOpen, ZorvIcons::Icon::padlockClosed), 20);
}

// The palette buttons split this icon at its move commands and colour each part by role.
TEST(ZorvIcons, PaletteIconHasItsFourSubpathsInOrder)
{
    const auto& art = ZorvIcons::get(ZorvIcons::Icon::palette);
    const auto text = textOf(art);
    // The leading space keeps an attribute that merely ends in d, such as id, from matching.
    const auto data = text.fromFirstOccurrenceOf(" d=\"", false, false).upToFirstOccurrenceOf("\"", false, false);
    // The drop in length after removing both letters is the number of move commands, absolute or
    // relative.
    EXPECT_EQ(data.length() - data.removeCharacters("Mm").length(), 4);
    EXPECT_EQ(text.fromFirstOccurrenceOf("stroke-width=\"", false, false).getDoubleValue(), 2.0);

    auto drawable = parse(art);
    ASSERT_NE(drawable, nullptr);
    const auto* path = firstPath(*drawable);
    ASSERT_NE(path, nullptr);
    const auto boxes = subpathBounds(path->getPath());
    ASSERT_EQ(boxes.size(), 4u);

    constexpr float tol = 0.06f;
    // The straight middle stroke.
    EXPECT_NEAR(boxes[0].getX(), 7.0f, tol);
    EXPECT_NEAR(boxes[0].getRight(), 17.0f, tol);
    EXPECT_NEAR(boxes[0].getY(), 12.0f, tol);
    EXPECT_NEAR(boxes[0].getHeight(), 0.0f, tol);
    // The waves: from x 8 to 16 around y 8.5 and 7 lower, one unit high.
    for (int i : {1, 2})
    {
        // The two waves sit 3.5 above and below the middle stroke at y 12.
        const float mid = i == 1 ? 8.5f : 15.5f;
        EXPECT_NEAR(boxes[(size_t) i].getX(), 8.0f, tol);
        EXPECT_NEAR(boxes[(size_t) i].getRight(), 16.0f, tol);
        EXPECT_NEAR(boxes[(size_t) i].getCentreY(), mid, 0.1f);
        EXPECT_NEAR(boxes[(size_t) i].getHeight(), 1.0f, 0.1f);
    }
    // The closed circle of radius 9 around the centre.
    EXPECT_NEAR(boxes[3].getX(), 3.0f, 0.1f);
    // Centre 12 less radius 9 gives 3 for the left and top edges, and twice the radius gives the
    // 18 for width and height.
    EXPECT_NEAR(boxes[3].getY(), 3.0f, 0.1f);
    EXPECT_NEAR(boxes[3].getWidth(), 18.0f, 0.2f);
    EXPECT_NEAR(boxes[3].getHeight(), 18.0f, 0.2f);
}
