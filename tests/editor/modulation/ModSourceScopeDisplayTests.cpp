#include "editor/modulation/ModSourceScopeDisplay.h"

#include "model/ModulationIds.h"
#include "tests/editor/modulation/ModDisplayTestFixture.h"
#include "tests/support/PaintProbeHelpers.h"
#include "tests/support/SnapshotHelpers.h"

#include <vector>

namespace
{
using zorv::test::ModDisplayTest;
using Scope = ModSourceScopeDisplay;

using ShownScope = zorv::test::ShownDisplay<ModSourceScopeDisplay>;

std::vector<juce::Point<float>> pathPoints(const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it(path); it.next();)
        points.emplace_back(it.x1, it.y1);
    return points;
}

// Rows of the picture where the curve is drawn in a column (the accent's brightest pixel).
int curveRowAt(const juce::Image& image, int x, int top, int bottom)
{
    int bestRow = -1;
    int bestAlpha = 0;
    for (int y = top; y < bottom; ++y)
        if (const int a = image.getPixelAt(x, y).getGreen(); a > bestAlpha)
        {
            bestAlpha = a;
            bestRow = y;
        }
    return bestRow;
}
} // namespace

TEST(ModSourceScopeStatics, NoiseAndSignatureOnKnownInputs)
{
    // (source, cycle) -> the hash's low 16 bits r, noise = r / 32767.5 - 1.
    struct NoiseCase
    {
        int source;
        int cycle;
        int r;
    };
    for (const auto& c : {NoiseCase{0, 0, 60406}, NoiseCase{0, 1, 12034}, NoiseCase{3, -1, 45282},
                          NoiseCase{5, 5, 63045}, NoiseCase{2, 7, 46763}, NoiseCase{8, 123456, 18887}})
    {
        EXPECT_FLOAT_EQ(Scope::staticShapeNoise(c.source, c.cycle), static_cast<float>(c.r) / 32767.5f - 1.0f)
            << c.source << ", " << c.cycle;
        EXPECT_EQ(Scope::staticShapeNoise(c.source, c.cycle), Scope::staticShapeNoise(c.source, c.cycle));
    }

    struct SignatureCase
    {
        float shape, phase, unipolar, smooth;
        std::uint64_t signature;
    };
    for (const auto& c : {SignatureCase{2.0f, 0.25f, 1.0f, 0.5f, 0x7d0fa00fa7d0ull},
                          SignatureCase{6.0f, 0.999f, 0.0f, 1.0f, 0xfa00003e6770ull},
                          SignatureCase{0.0f, 0.0f, 0.0f, 0.0f, 0ull},
                          SignatureCase{5.0f, -0.5f, 1.0f, 0.001f, 0x4f5fe0d388ull}})
        EXPECT_EQ(Scope::shapeSignature(c.shape, c.phase, c.unipolar, c.smooth), c.signature) << c.shape;

    // Moves below half a thousandth leave the signature alone; a thousandth changes it.
    const auto base = Scope::shapeSignature(1.0f, 0.3f, 0.0f, 0.25f);
    EXPECT_EQ(Scope::shapeSignature(1.0f, 0.3004f, 0.0f, 0.25f), base);
    EXPECT_NE(Scope::shapeSignature(1.0f, 0.301f, 0.0f, 0.25f), base);
    EXPECT_NE(Scope::shapeSignature(1.0f, 0.3f, 0.0f, 0.251f), base);
    EXPECT_NE(Scope::shapeSignature(1.0f, 0.3f, 1.0f, 0.25f), base);
}

TEST(ModSourceScopeStatics, ShapeValuesOverOneCycle)
{
    // shape, position in cycles, expected value
    struct Case
    {
        int shape;
        double position;
        float value;
    };
    for (const auto& c : {Case{0, 0.25, 1.0f}, Case{0, 1.75, -1.0f}, Case{1, 0.0, -1.0f}, Case{1, 0.5, 1.0f},
                          Case{1, 0.75, 0.0f}, Case{2, 0.25, -0.5f}, Case{3, 0.25, 0.5f}, Case{4, 0.49, 1.0f},
                          Case{4, 0.5, -1.0f}, Case{5, 3.7, Scope::staticShapeNoise(2, 3)}})
        EXPECT_NEAR(Scope::staticShapeValue(2, c.shape, c.position, 0.0f), c.value, 1.0e-5f)
            << c.shape << " at " << c.position;

    // Smooth Random glides from the last cycle's value to this one's over 35 % of the cycle at
    // smooth 0 and over the whole cycle at smooth 1.
    const float a = Scope::staticShapeNoise(4, 2);
    const float b = Scope::staticShapeNoise(4, 3);
    EXPECT_FLOAT_EQ(Scope::staticShapeValue(4, 6, 3.0, 0.0f), a);
    EXPECT_FLOAT_EQ(Scope::staticShapeValue(4, 6, 3.175, 0.0f), a + (b - a) * 0.5f);
    EXPECT_FLOAT_EQ(Scope::staticShapeValue(4, 6, 3.35, 0.0f), b);
    EXPECT_FLOAT_EQ(Scope::staticShapeValue(4, 6, 3.6, 0.0f), b);
    EXPECT_NEAR(Scope::staticShapeValue(4, 6, 3.5, 1.0f), a + (b - a) * 0.5f, 1.0e-6f);
    EXPECT_LT(std::abs(Scope::staticShapeValue(4, 6, 3.9, 1.0f) - b), std::abs(a - b));
}

TEST(ModSourceScopeStatics, StaticPathCyclesPhaseAndPolarity)
{
    const juce::Rectangle<float> plot(10.0f, 20.0f, 200.0f, 60.0f);
    const float centreY = 50.0f;
    const float amplitude = 28.0f;

    // Square with a quarter-cycle phase starts high for a quarter of a cycle: two cycles over 200
    // pixels, so it falls at x = 10 + 25.
    const auto square = pathPoints(Scope::buildStaticShapePath(0, 4.0f, 0.25f, 0.0f, 0.0f, plot, centreY, amplitude));
    ASSERT_EQ(square.size(), 201u);
    EXPECT_FLOAT_EQ(square.front().x, 10.0f);
    EXPECT_FLOAT_EQ(square.back().x, 210.0f);
    for (size_t i = 0; i < square.size(); ++i)
        EXPECT_FLOAT_EQ(square[i].y, i < 25 || (i >= 75 && i < 125) || i >= 175 ? centreY - amplitude : centreY + amplitude)
            << i;

    // Shape rounds halves to even and clamps: 4.5 is a square, 9 Smooth Random. The random shapes
    // show six cycles: Sample & Hold holds one value for each sixth of the width.
    EXPECT_EQ(pathPoints(Scope::buildStaticShapePath(0, 4.5f, 0.25f, 0.0f, 0.0f, plot, centreY, amplitude))[1].y,
              square[1].y);
    const auto hold = pathPoints(Scope::buildStaticShapePath(3, 5.0f, 0.0f, 0.0f, 0.0f, plot, centreY, amplitude));
    for (int cycle = 0; cycle < 6; ++cycle)
    {
        const float expected = centreY - amplitude * Scope::staticShapeNoise(3, cycle);
        for (int i = cycle * 200 / 6 + 1; i < (cycle + 1) * 200 / 6; ++i)
            EXPECT_FLOAT_EQ(hold[static_cast<size_t>(i)].y, expected) << cycle << ", " << i;
    }
    const auto clampedHigh = pathPoints(Scope::buildStaticShapePath(3, 9.0f, 0.0f, 0.0f, 0.7f, plot, centreY, amplitude));
    const auto smoothRandom = pathPoints(Scope::buildStaticShapePath(3, 6.0f, 0.0f, 0.0f, 0.7f, plot, centreY, amplitude));
    EXPECT_EQ(clampedHigh[50].y, smoothRandom[50].y);

    // Unipolar pictures lie between the centre line and the top.
    for (float shape : {0.0f, 1.0f, 5.0f, 6.0f})
        for (const auto& p : pathPoints(Scope::buildStaticShapePath(1, shape, 0.1f, 1.0f, 0.3f, plot, centreY, amplitude)))
        {
            EXPECT_LE(p.y, centreY + 1.0e-4f);
            EXPECT_GE(p.y, centreY - amplitude - 1.0e-4f);
        }

    // A plot narrower than half a pixel still has one segment.
    EXPECT_EQ(pathPoints(Scope::buildStaticShapePath(0, 0.0f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.4f, 10.0f}, 5.0f, 4.0f)).size(),
              2u);
}

TEST_F(ModDisplayTest, ScopeRepaintsLiveEveryTickAndStaticOnlyWhenTheShapeMoves)
{
    ShownScope lfo(*feed, *processor, 1);
    ShownScope displace(*feed, *processor, 6);
    lfo.setBounds(0, 0, 300, 120);
    displace.setBounds(0, 0, 300, 120);
    EXPECT_FALSE(lfo.isStaticMode());

    runAudio(0.1);
    const int ticks = lfo.repaints;
    EXPECT_GT(ticks, 0) << "a live scope repaints on every notification";
    EXPECT_EQ(displace.repaints, ticks);

    // Hidden: nothing, live or static.
    lfo.showing = false;
    runAudio(0.1);
    EXPECT_EQ(lfo.repaints, ticks);
    lfo.showing = true;

    // Static mode from the next tick: one repaint, then only when a shape parameter moves by a
    // thousandth. Motion sources stay live.
    theme->setStaticLfoDisplays(true);
    EXPECT_TRUE(lfo.isStaticMode());
    EXPECT_FALSE(displace.isStaticMode());
    lfo.repaints = displace.repaints = 0;
    runAudio(0.2);
    EXPECT_EQ(lfo.repaints, 1);
    EXPECT_GT(displace.repaints, 1);

    set("lfo2Phase", processor->getParameterTree().getRawParameterValue("lfo2Phase")->load() + 0.0004f);
    runAudio(0.1);
    EXPECT_EQ(lfo.repaints, 1) << "a move below a thousandth";
    for (const auto* id : {"lfo2Phase", "lfo2Smooth"})
    {
        set(id, processor->getParameterTree().getRawParameterValue(id)->load() + 0.002f);
        runAudio(0.1);
    }
    set("lfo2Shape", 4.0f);
    runAudio(0.1);
    set("lfo2Unipolar", 0.0f);
    runAudio(0.1);
    EXPECT_EQ(lfo.repaints, 5);
    set("lfo3Shape", 5.0f); // another LFO's shape
    runAudio(0.1);
    EXPECT_EQ(lfo.repaints, 5);

    // Back to live: every tick again; a later switch to static repaints at once.
    theme->setStaticLfoDisplays(false);
    runAudio(0.1);
    EXPECT_GT(lfo.repaints, 6);
    theme->setStaticLfoDisplays(true);
    const int before = lfo.repaints;
    runAudio(0.1);
    EXPECT_EQ(lfo.repaints, before + 1);
}

TEST_F(ModDisplayTest, ScopeTooltipAndIndexClamp)
{
    Scope lfo(*feed, *processor, 12);
    EXPECT_EQ(lfo.getSourceIndex(), 8);
    EXPECT_TRUE(lfo.getTooltip().startsWith("Alter waveform display: the most recent output"));
    EXPECT_FALSE(lfo.getTooltip().contains("Settings > UI"));
    Scope first(*feed, *processor, -3);
    EXPECT_EQ(first.getSourceIndex(), 0);
    EXPECT_TRUE(first.getTooltip().startsWith("LFO 1 waveform display"));
    EXPECT_TRUE(first.getTooltip().endsWith(" Settings > UI can switch LFO displays to a static drawing of the LFO shape."));
}

TEST_F(ModDisplayTest, ScopePaintsGroundOutlineCaptionAndTrace)
{
    set("lfo1Mode", 0.0f); // Free
    set("lfo1Rate", 1.0f);
    set("lfo1Unipolar", 0.0f);
    runAudio(3.0);

    auto paint = [&](int w, int h) {
        Scope scope(*feed, *processor, 0);
        scope.setBounds(0, 0, w, h);
        return zorv::test::paintComponent(scope);
    };

    // Too small: not even the ground.
    for (auto size : {juce::Point<int>{25, 60}, juce::Point<int>{60, 19}})
    {
        const auto image = paint(size.x, size.y);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << size.x << " x " << size.y;
    }

    const auto ground = ZorvTheme::mapColour(0xff080a14);
    const auto big = paint(400, 120);
    EXPECT_TRUE(zorv::test::nearRgb(big.getPixelAt(200, 8), ground, 6)) << "ground inside the padding";
    // The caption sits in the first 14 pixels of the plot (y 10 .. 24 here); text is white on the ground.
    int brightCaption = 0;
    for (int y = 10; y < 24; ++y)
        for (int x = 9; x < 120; ++x)
            if (big.getPixelAt(x, y).getBrightness() > 0.3f && big.getPixelAt(x, y).getSaturation() < 0.2f)
                ++brightCaption;
    EXPECT_GT(brightCaption, 20);

    // Below 60 pixels of inner height: no caption, and the curve may use the top of the plot.
    const auto flat = paint(400, 58);
    int flatCaption = 0;
    for (int y = 4; y < 16; ++y)
        for (int x = 9; x < 120; ++x)
            if (flat.getPixelAt(x, y).getBrightness() > 0.3f && flat.getPixelAt(x, y).getSaturation() < 0.2f)
                ++flatCaption;
    EXPECT_EQ(flatCaption, 0);

    // The trace is drawn in the accent, strongest in the middle and faded out at the edges.
    const auto accent = ZorvTheme::mapColour(0xff58cbfd, ZorvTheme::cyanRole);
    const int middleRow = curveRowAt(big, 200, 26, 110);
    ASSERT_GE(middleRow, 0);
    EXPECT_TRUE(zorv::test::nearRgb(big.getPixelAt(200, middleRow), accent, 40));
    const int edgeRow = curveRowAt(big, 9, 26, 110);
    EXPECT_LT(edgeRow < 0 ? 0 : big.getPixelAt(9, edgeRow).getGreen(), big.getPixelAt(200, middleRow).getGreen());
}

TEST_F(ModDisplayTest, ScopeSnapshots)
{
    // Live scopes of a free sine, a smooth random LFO and Displace, then every LFO shape as a
    // static picture: for a person to open and look at.
    set("lfo1Mode", 0.0f);
    set("lfo1Rate", 0.9f);
    set("lfo1Unipolar", 0.0f);
    set("lfo2Mode", 0.0f);
    set("lfo2Rate", 2.5f);
    set("lfo2Shape", 6.0f);
    set("lfo2Smooth", 0.6f);
    set("displaceMode", 0.0f);
    set("displaceRate", 0.9f);
    runAudio(9.0);

    constexpr int width = 1200;
    constexpr int scopeWidth = 580;
    constexpr int scopeHeight = 150;
    constexpr int staticHeight = 110;
    constexpr int gap = 16;
    const int staticRows = 4;
    const int height = gap + 2 * (scopeHeight + gap) + staticRows * (staticHeight + gap);
    juce::Image picture(juce::Image::RGB, width, height, true);
    {
        juce::Graphics g(picture);
        g.fillAll(ZorvTheme::mapColour(ZorvTheme::colourRoles[ZorvTheme::backgroundRole].design));

        auto place = [&](Scope& scope, int x, int y, int w, int h) {
            scope.setBounds(0, 0, w, h);
            juce::Graphics::ScopedSaveState state(g);
            g.setOrigin(x, y);
            scope.paintEntireComponent(g, true);
        };
        Scope sine(*feed, *processor, 0);
        Scope random(*feed, *processor, 1);
        Scope displace(*feed, *processor, 6);
        Scope alterSmall(*feed, *processor, 8);
        place(sine, gap, gap, scopeWidth, scopeHeight);
        place(random, gap * 2 + scopeWidth, gap, scopeWidth, scopeHeight);
        place(displace, gap, gap * 2 + scopeHeight, scopeWidth, scopeHeight);
        place(alterSmall, gap * 2 + scopeWidth, gap * 2 + scopeHeight, scopeWidth, 56);

        theme->setStaticLfoDisplays(true);
        const int top = gap + 2 * (scopeHeight + gap);
        for (int shape = 0; shape < 7; ++shape)
        {
            const int lfo = shape % 6;
            set(ZorvModIds::lfoShape[lfo], static_cast<float>(shape));
            set(ZorvModIds::lfoPhase[lfo], shape == 4 ? 0.25f : 0.0f);
            set(ZorvModIds::lfoUnipolar[lfo], shape == 1 ? 1.0f : 0.0f);
            set(ZorvModIds::lfoSmooth[lfo], shape == 6 ? 1.0f : 0.0f);
            Scope still(*feed, *processor, lfo);
            place(still, gap + (shape % 2) * (scopeWidth + gap), top + (shape / 2) * (staticHeight + gap), scopeWidth,
                  staticHeight);
        }
    }
    const auto file = zorv::test::writeSnapshot(picture, "mod-source-scopes.png");
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_EQ(juce::ImageFileFormat::loadFrom(file).getWidth(), width);
}
