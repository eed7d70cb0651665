// Draws the about page's slideshow pictures into JPEG files: four for the rotation (a nebula, a
// horizon, ridgelines of sound and an orbit figure) and the emblem shown after a click. They are
// committed in resources/; run scripts/draw-about-pictures after changing this file.
#include "ArtTools.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>
#include <iostream>

namespace
{
using ZorvArt::fontOf;
using ZorvArt::sparkle;

// Every picture has this size; w and h below repeat it as floats for the drawing arithmetic.
constexpr int pictureWidth = 372;
constexpr int pictureHeight = 496;

const juce::Colour cyan(0xff58cbfd);
const juce::Colour purple(0xff8e63ff);
const juce::Colour magenta(0xffff4fd8);
const juce::Colour night(0xff060a18);
const juce::Colour deep(0xff0d132b);

constexpr float w = static_cast<float>(pictureWidth);
constexpr float h = static_cast<float>(pictureHeight);

void fillBackground(juce::Graphics& g, juce::Colour top, juce::Colour bottom)
{
    g.setGradientFill(juce::ColourGradient(top, 0.0f, 0.0f, bottom, 0.0f, h, false));
    g.fillAll();
}

// The gradient's second point lies on the rim, so the colour has faded to nothing where the
// ellipse ends and no edge shows.
void glowBlob(juce::Graphics& g, float cx, float cy, float radius, juce::Colour colour, float alpha)
{
    juce::ColourGradient gradient(colour.withAlpha(alpha), cx, cy, colour.withAlpha(0.0f), cx + radius, cy, true);
    g.setGradientFill(gradient);
    g.fillEllipse(cx - radius, cy - radius, radius * 2.0f, radius * 2.0f);
}

// Scatters dots over the full width from the top down to maxY. Each star takes five numbers from
// the shared generator, so another count also changes what is drawn from it afterwards.
void stars(juce::Graphics& g, juce::Random& random, int count, float maxY)
{
    for (int i = 0; i < count; ++i)
    {
        const auto x = random.nextFloat() * w;
        const auto y = random.nextFloat() * maxY;
        // Multiplying two random numbers favours small stars: sizes run from 0.6 to 2.8 but
        // average about 1.15.
        const auto size = 0.6f + random.nextFloat() * random.nextFloat() * 2.2f;
        g.setColour(juce::Colours::white.withAlpha(0.25f + 0.7f * random.nextFloat()));
        g.fillEllipse(x - size * 0.5f, y - size * 0.5f, size, size);
    }
}

// A stroke with a soft halo: wide faint passes under the sharp line.
void glowStroke(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float thickness)
{
    // Widest and faintest first, so the passes add up towards the middle. A thickness of 1 gives
    // halos 7, 4 and 2.2 pixels wide under the line.
    for (const auto& [scale, alpha] : {std::pair{7.0f, 0.06f}, {4.0f, 0.12f}, {2.2f, 0.25f}})
    {
        g.setColour(colour.withAlpha(alpha));
        g.strokePath(path, juce::PathStrokeType(thickness * scale, juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
    }
    g.setColour(colour.brighter(0.3f));
    g.strokePath(path, juce::PathStrokeType(thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawNebula(juce::Graphics& g)
{
    // The fixed seed repeats the scatter on each run of the program, so the picture does not
    // change by chance.
    juce::Random random(0x5a11);
    fillBackground(g, night, deep);
    glowBlob(g, w * 0.30f, h * 0.35f, 220.0f, purple, 0.55f);
    glowBlob(g, w * 0.72f, h * 0.55f, 200.0f, magenta, 0.35f);
    glowBlob(g, w * 0.55f, h * 0.25f, 160.0f, cyan, 0.35f);
    for (int i = 0; i < 40; ++i)
        glowBlob(g, random.nextFloat() * w, h * (0.15f + 0.6f * random.nextFloat()), 20.0f + 50.0f * random.nextFloat(),
                 i % 3 == 0 ? cyan : (i % 3 == 1 ? purple : magenta), 0.12f);
    // The stars come after the clouds so that they stay sharp on top of them.
    stars(g, random, 260, h);
    for (const auto& [x, y, r] : {std::tuple{w * 0.62f, h * 0.30f, 22.0f}, {w * 0.22f, h * 0.68f, 12.0f},
                                  {w * 0.80f, h * 0.78f, 9.0f}})
    {
        glowBlob(g, x, y, r * 2.2f, juce::Colours::white, 0.35f);
        g.setColour(juce::Colours::white.withAlpha(0.95f));
        // An inner radius of 0.18 of the outer one gives long, thin points.
        g.fillPath(sparkle(x, y, r, r * 0.18f));
    }
}

void drawHorizon(juce::Graphics& g)
{
    juce::Random random(0x40a1);
    fillBackground(g, juce::Colour(0xff0a0620), juce::Colour(0xff2a0b3d));
    stars(g, random, 120, h * 0.5f);
    // At y = 297.6. The sun's centre is 40 pixels higher and its radius 112, so its lower part
    // hangs below this line until the floor is painted over it.
    const auto horizon = h * 0.60f;

    // The sun, cut by widening bands towards the horizon.
    const auto sunX = w * 0.5f, sunY = horizon - 40.0f, sunR = 112.0f;
    glowBlob(g, sunX, sunY, sunR * 1.8f, magenta, 0.35f);
    {
        // Restores the clip region at the end of this block; otherwise the mountains and the floor
        // would be cut to the sun's disc as well.
        const juce::Graphics::ScopedSaveState saved(g);
        juce::Path disc;
        disc.addEllipse(sunX - sunR, sunY - sunR, sunR * 2.0f, sunR * 2.0f);
        g.reduceClipRegion(disc);
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xffffd36e), sunX, sunY - sunR, magenta, sunX,
                                               sunY + sunR * 0.6f, false));
        g.fillRect(sunX - sunR, sunY - sunR, sunR * 2.0f, sunR * 2.0f);
        g.setColour(juce::Colour(0xff1a0830));
        for (int band = 0; band < 7; ++band)
        {
            // Bands start 13 pixels apart and grow from 1.5 to 9.3 pixels. The horizon is 40 below
            // the sun's centre, so the bands at 8, 21 and 34 lie above it, while those from 47 on
            // end up under the floor.
            const auto y = sunY + 8.0f + static_cast<float>(band) * 13.0f;
            g.fillRect(sunX - sunR, y, sunR * 2.0f, 1.5f + static_cast<float>(band) * 1.3f);
        }
    }

    // Mountains in two layers.
    for (const auto& [height, colour, seed] : {std::tuple{70.0f, juce::Colour(0xff241046), 7},
                                              {42.0f, juce::Colour(0xff140a2c), 11}})
    {
        // Each layer has its own seed, so its outline does not depend on the stars or on the other
        // layer. The taller layer is drawn first and the lower one stands in front of it.
        juce::Random ridge(seed);
        juce::Path p;
        p.startNewSubPath(0.0f, horizon);
        // Peaks reach between a quarter and the whole of the layer's height, 17.5 to 70 pixels for
        // the back one. The last step falls at x = 360, and the line after the loop runs from
        // there down to the right edge.
        for (float x = 0.0f; x <= w; x += 18.0f)
            p.lineTo(x, horizon - height * (0.25f + 0.75f * ridge.nextFloat()));
        p.lineTo(w, horizon);
        p.closeSubPath();
        g.setColour(colour);
        g.fillPath(p);
    }

    // The floor: a perspective grid glowing in the theme's cyan and purple.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff12082a), 0.0f, horizon, night, 0.0f, h, false));
    // Covers everything drawn below the horizon so far, so it has to follow the sun and come
    // before the grid.
    g.fillRect(0.0f, horizon, w, h - horizon);
    // Neighbouring lines are 6 pixels apart at the horizon and 70 at the bottom, which makes them
    // seem to run to one far point. The outer ones leave the picture at the sides before they
    // reach the bottom.
    for (int i = -12; i <= 12; ++i)
    {
        juce::Path line;
        line.startNewSubPath(w * 0.5f + static_cast<float>(i) * 6.0f, horizon);
        line.lineTo(w * 0.5f + static_cast<float>(i) * 70.0f, h);
        glowStroke(g, line, purple, 0.9f);
    }
    for (int row = 1; row <= 11; ++row)
    {
        const auto t = static_cast<float>(row) / 11.0f;
        // Squaring t crowds the rows near the horizon: row 1 lies about 1.6 pixels below it, row
        // 10 about 164, and row 11 on the bottom edge, 198.4 below.
        const auto y = horizon + (h - horizon) * t * t;
        juce::Path line;
        line.startNewSubPath(0.0f, y);
        line.lineTo(w, y);
        glowStroke(g, line, cyan, 0.6f + t * 0.6f);
    }
}

void drawRidgelines(juce::Graphics& g)
{
    juce::Random random(0x71d6);
    g.fillAll(night); // the ridges hide what is behind them in this colour
    const int lines = 26;
    for (int i = 0; i < lines; ++i)
    {
        // Runs from 0 for the top, farthest ridge to 1 for the bottom, nearest one. It sets both
        // place and colour: baselines go from y = 70 to 436, about 14.6 pixels apart.
        const auto t = static_cast<float>(i) / static_cast<float>(lines - 1);
        const auto baseY = 70.0f + t * (h - 130.0f);
        const auto phase = random.nextFloat() * 6.28f;
        juce::Path p;
        for (float x = 24.0f; x <= w - 24.0f; x += 2.0f)
        {
            const auto u = (x - 24.0f) / (w - 48.0f);
            // A bell curve over the width: 1 in the middle, about 0.37 at u = 0.32 and 0.68, and
            // almost 0 at the margins, so the lines run nearly flat at both ends.
            const auto envelope = std::exp(-std::pow((u - 0.5f) / 0.18f, 2.0f));
            const auto wave = std::sin(u * 31.0f + phase) * 0.5f + std::sin(u * 57.0f + phase * 1.7f) * 0.3f
                              + std::sin(u * 13.0f - phase) * 0.4f;
            // Subtracting raises the line, since y grows downwards. The absolute value turns dips
            // of the wave into peaks too, and the last term leaves a slight ripple where the
            // envelope is close to 0. Peaks can rise over 30 pixels, more than the gap between
            // ridges, so they overlap the ones behind.
            const auto y = baseY - envelope * (18.0f + 16.0f * std::abs(wave)) - 2.0f * wave;
            if (x <= 24.0f)
                p.startNewSubPath(x, y);
            else
                p.lineTo(x, y);
        }
        // Each ridge hides the ones behind it.
        juce::Path fill(p);
        // Only the copy is closed, 20 pixels below the baseline. The path itself stays open, so
        // the stroke draws the ridge and no frame around it.
        fill.lineTo(w - 24.0f, baseY + 20.0f);
        fill.lineTo(24.0f, baseY + 20.0f);
        fill.closeSubPath();
        g.setColour(night);
        g.fillPath(fill);
        // Goes from cyan at the top through purple at t = 0.5 to magenta at the bottom.
        const auto colour = t < 0.5f ? cyan.interpolatedWith(purple, t * 2.0f)
                                     : purple.interpolatedWith(magenta, (t - 0.5f) * 2.0f);
        glowStroke(g, p, colour, 1.1f);
    }
}

void drawOrbits(juce::Graphics& g)
{
    fillBackground(g, deep, night);
    const auto cx = w * 0.5f, cy = h * 0.46f;
    glowBlob(g, cx, cy, 210.0f, purple, 0.30f);
    for (int ring = 0; ring < 6; ++ring)
    {
        juce::Path p;
        // Radii go from 40 to 170 in steps of 26, and the outer rings are drawn stronger than the
        // inner ones.
        const auto r = 40.0f + static_cast<float>(ring) * 26.0f;
        p.addEllipse(cx - r, cy - r, r * 2.0f, r * 2.0f);
        g.setColour(cyan.withAlpha(0.10f + 0.04f * static_cast<float>(ring)));
        g.strokePath(p, juce::PathStrokeType(1.0f));
    }
    // A Lissajous figure of three against four, and a second one turned against it.
    for (const auto& [a, b, colour, scale] : {std::tuple{3.0f, 4.0f, cyan, 150.0f}, {5.0f, 4.0f, magenta, 118.0f}})
    {
        juce::Path p;
        // Both factors are whole numbers, so after a full turn the last point meets the first and
        // the figure closes without a gap.
        for (int i = 0; i <= 1200; ++i)
        {
            const auto t = juce::MathConstants<float>::twoPi * static_cast<float>(i) / 1200.0f;
            const juce::Point<float> point(cx + scale * std::sin(a * t + 0.6f), cy + scale * std::sin(b * t));
            if (i == 0)
                p.startNewSubPath(point);
            else
                p.lineTo(point);
        }
        glowStroke(g, p, colour, 1.0f);
    }
    // Drawn after the figures, so that the glow and the sparkle lie over the lines crossing near
    // the centre.
    glowBlob(g, cx, cy, 40.0f, juce::Colours::white, 0.5f);
    g.setColour(juce::Colours::white);
    g.fillPath(sparkle(cx, cy, 16.0f, 3.0f));

    const auto font = fontOf(12.0f, true);
    g.setFont(font);
    g.setColour(cyan.withAlpha(0.75f));
    // The caption names the frequency ratios of the two figures above, so change it together with
    // them.
    g.drawText("3 : 4    5 : 4", juce::Rectangle<float>(0.0f, h - 70.0f, w, 20.0f), juce::Justification::centred);
}

void drawEmblem(juce::Graphics& g)
{
    juce::Random random(0xe3b1);
    fillBackground(g, juce::Colour(0xff0b0820), night);
    stars(g, random, 180, h);
    const auto cx = w * 0.5f, cy = h * 0.40f;
    glowBlob(g, cx, cy, 200.0f, purple, 0.5f);
    glowBlob(g, cx, cy, 120.0f, cyan, 0.45f);

    // A constellation around the star.
    juce::Path links;
    juce::Array<juce::Point<float>> points;
    for (int i = 0; i < 7; ++i)
    {
        // Seven even steps around the centre, turned by 0.3 radians. The radius varies from 120 to
        // 150, which keeps the points inside the picture, whose centre is 186 pixels from either
        // side.
        const auto angle = juce::MathConstants<float>::twoPi * static_cast<float>(i) / 7.0f + 0.3f;
        const auto r = 120.0f + 30.0f * random.nextFloat();
        points.add({cx + r * std::cos(angle), cy + r * std::sin(angle)});
    }
    for (int i = 0; i < points.size(); ++i)
    {
        links.startNewSubPath(points[i]);
        // The modulo joins the last point back to the first, which closes the ring.
        links.lineTo(points[(i + 1) % points.size()]);
    }
    g.setColour(magenta.withAlpha(0.45f));
    g.strokePath(links, juce::PathStrokeType(1.0f));
    for (const auto& p : points)
    {
        glowBlob(g, p.x, p.y, 10.0f, juce::Colours::white, 0.6f);
        g.setColour(juce::Colours::white);
        g.fillEllipse(p.x - 2.0f, p.y - 2.0f, 4.0f, 4.0f);
    }

    const auto star = sparkle(cx, cy, 78.0f, 13.0f);
    // White at the top tip, cyan at the bottom one.
    g.setGradientFill(juce::ColourGradient(juce::Colours::white, cx, cy - 78.0f, cyan, cx, cy + 78.0f, false));
    g.fillPath(star);
    glowStroke(g, star, cyan, 1.2f);

    g.setColour(juce::Colours::white);
    g.setFont(fontOf(30.0f, true));
    g.drawText("ZORVVESK", juce::Rectangle<float>(0.0f, h * 0.70f, w, 40.0f), juce::Justification::centred);
    g.setColour(magenta);
    g.setFont(fontOf(17.0f, true));
    // The three text rows follow one another downwards from 0.70 of the height; each offset clears
    // the box of the row before.
    g.drawText("Z U R I", juce::Rectangle<float>(0.0f, h * 0.70f + 40.0f, w, 26.0f), juce::Justification::centred);
    g.setColour(cyan.withAlpha(0.8f));
    g.setFont(fontOf(11.0f, false));
    g.drawText("THANK YOU FOR LISTENING", juce::Rectangle<float>(0.0f, h * 0.70f + 72.0f, w, 20.0f),
               juce::Justification::centred);
}

// Draws one picture in memory and writes it to the folder as a JPEG. Returns false, after a
// message, when the file cannot be opened or written.
bool writePicture(const juce::File& folder, const juce::String& name, const std::function<void(juce::Graphics&)>& draw)
{
    juce::Image image(juce::Image::RGB, pictureWidth, pictureHeight, true);
    {
        // The inner block ends the Graphics object, and with it the drawing, before the image is
        // encoded.
        juce::Graphics g(image);
        draw(g);
    }
    const auto target = folder.getChildFile(name);
    // FileOutputStream appends to a file that exists, so without this the new picture would land
    // behind the old data.
    target.deleteFile();
    juce::FileOutputStream out(target);
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality(0.9f);
    if (!out.openedOk() || !jpeg.writeImageToStream(image, out))
    {
        std::cerr << "cannot write " << target.getFullPathName() << "\n";
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: ZorvAboutArt OUTPUT_FOLDER\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI gui;
    // getChildFile also takes an absolute path, so the argument may be absolute or relative to the
    // current folder.
    const juce::File folder(juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(argv[1])));
    // The first failure stops the chain; pictures written before it stay in the folder.
    const bool ok = writePicture(folder, "about_slide_1.jpg", drawNebula)
                    && writePicture(folder, "about_slide_2.jpg", drawHorizon)
                    && writePicture(folder, "about_slide_3.jpg", drawRidgelines)
                    && writePicture(folder, "about_slide_4.jpg", drawOrbits)
                    && writePicture(folder, "about_special.jpg", drawEmblem);
    return ok ? 0 : 1;
}
