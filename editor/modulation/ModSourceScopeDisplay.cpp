/*
 * Draws the trace of one modulation source, either its recent output from the history feed or, for
 * an LFO in static mode, a still picture computed from parameters. The feed calls
 * modSourceHistoryUpdated, which only decides whether a repaint is worth asking for; paint settles
 * the mode again and builds the matching curve. Each mode has its own memory for skipping needless
 * repaints: the shape signature for the still picture and the steady trace for the history. The
 * static shape functions depend on nothing but their arguments, so equal settings give an equal
 * picture.
 */
#include "editor/modulation/ModSourceScopeDisplay.h"

#include "editor/modulation/ModSourceLook.h"
#include "model/ModulationIds.h"
#include "processor/ParameterLayout.h"
#include "processor/EditorContext.h"

#include <cmath>

namespace
{
constexpr float minimumInnerWidth = 24.0f;
constexpr float minimumInnerHeight = 18.0f;
constexpr float captionMinimumInnerHeight = 60.0f;

// Low 20 bits of x in thousandths, halves away from zero.
std::uint64_t signatureField(float x)
{
    // 0.25 becomes 250. A negative value wraps within the 20 bits, so -0.001 becomes 0xFFFFF.
    const auto thousandths = std::llround(static_cast<double>(x) * 1000.0);
    return static_cast<std::uint64_t>(thousandths) & 0xFFFFFu;
}

// In the default rounding mode 2.5 gives 2 and 3.5 gives 4. The value is limited before the cast,
// because converting a double outside the range of int is undefined; NaN and infinity give 0.
int roundHalfEven(double x)
{
    const double rounded = std::nearbyint(x);
    return std::isfinite(rounded) ? static_cast<int>(juce::jlimit(-1.0e6, 1.0e6, rounded)) : 0;
}

// The trace fades in and out at the edges of the plot.
juce::ColourGradient edgeFadeGradient(juce::Colour accent, juce::uint8 alpha, juce::Rectangle<float> plot)
{
    // Both ends keep the accent's hue at zero alpha, so only the opacity changes along x. In a
    // plot 200 px wide the trace has its full alpha from 18 to 182 px.
    juce::ColourGradient gradient(accent.withAlpha(static_cast<juce::uint8>(0)), plot.getX(), 0.0f,
                                  accent.withAlpha(static_cast<juce::uint8>(0)), plot.getRight(), 0.0f, false);
    gradient.addColour(0.09, accent.withAlpha(alpha));
    gradient.addColour(0.91, accent.withAlpha(alpha));
    return gradient;
}
} // namespace

// The source index is clamped before anything looks up a name or parameter with it. Registering
// with the feed comes last, when every member an update reads is ready.
ModSourceScopeDisplay::ModSourceScopeDisplay(ModSourceHistory& feed, ZorvVeskAudioProcessor& owner, int source)
    : history(feed),
      parameterTree(EditorContext(owner).getParameterTree()),
      themeManager(ZorvTheme::Manager::getShared()),
      sourceIndex(juce::jlimit(0, ModSourceHistory::numSources - 1, source))
{
    auto tip = modSourceName(sourceIndex)
               + " waveform display: the most recent output of this modulation source, newest on the right. It "
                 "follows every change to shape, rate, phase, smoothing, polarity and rate inter-modulation.";
    if (isLfoSourceIndex(sourceIndex))
        tip += " Settings > UI can switch LFO displays to a static drawing of the LFO shape.";
    setTooltip(tip);
    history.addListener(this);
}

ModSourceScopeDisplay::~ModSourceScopeDisplay()
{
    // The feed must outlive this display, which holds it by reference and has to leave its
    // listener list before going away.
    history.removeListener(this);
}

// The theme flag is read on each call, so a changed setting takes effect at the next update or
// paint without rebuilding the display.
bool ModSourceScopeDisplay::isStaticMode() const
{
    return isLfoSourceIndex(sourceIndex) && themeManager->staticLfoDisplays;
}

float ModSourceScopeDisplay::rawParameter(const char* id) const
{
    // Each value stands alone and orders no other memory, so a relaxed load is enough.
    if (auto* value = parameterTree.getRawParameterValue(id))
        return value->load(std::memory_order_relaxed);
    return 0.0f;
}

ModSourceScopeDisplay::ShapeSettings ModSourceScopeDisplay::readShapeSettings() const
{
    // Call this only for an LFO source, since sourceIndex indexes the LFO id arrays directly; both
    // callers check isStaticMode first. The order must match the fields of ShapeSettings.
    return {rawParameter(ZorvModIds::lfoShape[sourceIndex]), rawParameter(ZorvModIds::lfoPhase[sourceIndex]),
            rawParameter(ZorvModIds::lfoUnipolar[sourceIndex]), rawParameter(ZorvModIds::lfoSmooth[sourceIndex])};
}

void ModSourceScopeDisplay::modSourceHistoryUpdated()
{
    // Returning before either memory is touched means a change made while hidden is still noticed
    // at the first update after the display is shown again.
    if (!isDisplayShowing())
        return;

    if (isStaticMode())
    {
        // A still picture changes only with its parameters.
        const auto settings = readShapeSettings();
        const auto signature = shapeSignature(settings.shape, settings.phase, settings.unipolar, settings.smooth);
        if (shapeSignatureValid && signature == lastShapeSignature)
            return;
        lastShapeSignature = signature;
        shapeSignatureValid = true;
    }
    else
    {
        // Voiding the signature makes a return to static mode repaint even if the parameters are
        // the same as before.
        shapeSignatureValid = false;
        // A flat line that would be drawn again is not drawn.
        if (steadyTrace.unchanged(history, sourceIndex))
            return;
    }
    repaint();
}

void ModSourceScopeDisplay::paint(juce::Graphics& g)
{
    const auto accent = modSourceAccentColour(sourceIndex);
    // The 1 px inset keeps the outline, which is centred on this edge, inside the component.
    const juce::Rectangle<float> inner(1.0f, 1.0f, static_cast<float>(juce::jmax(0, getWidth() - 2)),
                                       static_cast<float>(juce::jmax(0, getHeight() - 2)));
    // Until a paint draws the trace, every tick repaints.
    steadyTrace.forget();
    if (inner.getWidth() < minimumInnerWidth || inner.getHeight() < minimumInnerHeight)
        return;

    g.setColour(modSourceDisplayGround());
    g.fillRoundedRectangle(inner, 8.0f);
    g.setColour(accent.withAlpha(static_cast<juce::uint8>(0x4C)));
    g.drawRoundedRectangle(inner, 8.0f, 1.0f);

    // The padding grows with the size between fixed limits: an inner area of 500 x 100 gets 10 px
    // at the sides and 8 px above and below.
    const float padX = juce::jlimit(6.0f, 16.0f, 0.02f * inner.getWidth());
    const float padY = juce::jlimit(4.0f, 12.0f, 0.08f * inner.getHeight());
    auto plot = juce::Rectangle<float>(1.0f + padX, 1.0f + padY, juce::jmax(0.0f, inner.getWidth() - 2.0f * padX),
                                       juce::jmax(0.0f, inner.getHeight() - 2.0f * padY));

    // Read once, so that the caption and the curve of one paint agree on the mode.
    const bool staticMode = isStaticMode();
    // The caption takes 14 px and a 2 px gap from the plot; a lower display leaves that height to
    // the curve.
    if (inner.getHeight() >= captionMinimumInnerHeight)
    {
        const float strip = juce::jmin(plot.getHeight(), 14.0f);
        g.setColour(juce::Colours::white.withAlpha(static_cast<juce::uint8>(0x80)));
        g.setFont(juce::FontOptions(10.0f, juce::Font::bold));
        g.drawText(modSourceName(sourceIndex) + (staticMode ? " SHAPE" : " WAVEFORM"),
                   juce::Rectangle<float>(plot.getX(), plot.getY(), plot.getWidth(), strip).toNearestIntEdges(),
                   juce::Justification::centredLeft, true);
        plot.removeFromTop(strip);
        plot.removeFromTop(juce::jmin(plot.getHeight(), 2.0f));
    }

    // Taken after the caption is cut off, so the zero line is centred in what remains. A value of
    // 1 or -1 reaches 47% of the height from the centre, which leaves 3% at each edge for the
    // stroke.
    const float centreY = plot.getCentreY();
    const float amplitude = 0.47f * plot.getHeight();
    if (plot.getWidth() > 0.0f)
    {
        g.setColour(juce::Colours::white.withAlpha(static_cast<juce::uint8>(0x1C)));
        // Rounding y puts the 1 px lines on whole units. The two fainter ones mark the values 0.5
        // and -0.5.
        g.fillRect(plot.getX(), std::round(centreY), plot.getWidth(), 1.0f);
        g.setColour(juce::Colours::white.withAlpha(static_cast<juce::uint8>(0x0B)));
        g.fillRect(plot.getX(), std::round(centreY - amplitude / 2.0f), plot.getWidth(), 1.0f);
        g.fillRect(plot.getX(), std::round(centreY + amplitude / 2.0f), plot.getWidth(), 1.0f);
    }

    juce::Path curve;
    if (staticMode)
    {
        const auto settings = readShapeSettings();
        curve = buildStaticShapePath(sourceIndex, settings.shape, settings.phase, settings.unipolar, settings.smooth,
                                     plot, centreY, amplitude);
    }
    else
    {
        // About 90 px show one second: a plot 450 px wide covers 5 s. Beyond 756 px the span stays
        // at 8.4 s and the trace is stretched instead.
        const float seconds = juce::jlimit(2.0f, 8.4f, plot.getWidth() / 90.0f);
        curve = buildModSourceHistoryPath(history, sourceIndex, plot, centreY, amplitude, seconds, 1.5f);
        steadyTrace.drawn(history, sourceIndex, historyPointsRead(seconds));
    }

    const auto stroke = [&](float width, juce::uint8 alpha) {
        g.setGradientFill(edgeFadeGradient(accent, alpha, plot));
        g.strokePath(curve, juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    };
    // The wide faint stroke goes first so that the narrow bright one lies on top of it.
    stroke(5.0f, 0x29);  // glow
    stroke(1.7f, 0xF2);  // line
}

float ModSourceScopeDisplay::staticShapeNoise(int source, int cycle)
{
    // Unsigned arithmetic wraps by definition, so negative cycles are fine too; the smooth shape
    // asks for cycle -1 when it starts in cycle 0.
    auto h = static_cast<std::uint32_t>(source) * 40503u - static_cast<std::uint32_t>(cycle) * 1640531535u + 12345u;
    h ^= h >> 13;
    h *= 1540483477u;
    const auto r = (h ^ (h >> 15)) & 0xFFFFu;
    // Maps the 16 bits onto the full range: 0 gives -1 and 65535 gives 1.
    return static_cast<float>(r) / 32767.5f - 1.0f;
}

float ModSourceScopeDisplay::staticShapeValue(int source, int shape, double position, float smooth)
{
    // The floor, unlike a cast, keeps negative positions right: -0.25 lies in cycle -1 at w =
    // 0.75. The limit keeps the cycle number within int.
    const double cycleStart = std::floor(std::isfinite(position) ? juce::jlimit(-1.0e9, 1.0e9, position) : 0.0);
    const int k = static_cast<int>(cycleStart);
    const double w = juce::jlimit(0.0, 1.0, position - cycleStart);
    switch (shape)
    {
        case 0: return std::sin(static_cast<float>(w * 6.283185307179586));
        case 1: return static_cast<float>(1.0 - 4.0 * std::abs(w - 0.5));
        // Starts at the trough: w = 0 gives -1, 0.25 gives 0, 0.5 gives 1, and it falls back to -1
        // at the end of the cycle.
        case 2: return static_cast<float>(2.0 * w - 1.0);
        case 3: return static_cast<float>(1.0 - 2.0 * w);
        case 4: return w < 0.5 ? 1.0f : -1.0f;
        // One value held for the whole cycle, with a jump at the next.
        case 5: return staticShapeNoise(source, k);
        default:
        {
            // The share of the cycle spent moving: 0.35 at smooth 0, 0.675 at 0.5 and the whole
            // cycle at 1. After that g stays at 1 and the value rests at b.
            const float glide = juce::jmax(0.35f + 0.65f * juce::jlimit(0.0f, 1.0f, smooth), 0.15f);
            const float g = juce::jlimit(0.0f, 1.0f, static_cast<float>(w) / glide);
            const float a = staticShapeNoise(source, k - 1);
            const float b = staticShapeNoise(source, k);
            // The easing has zero slope at both ends. Since b of one cycle is a of the next, the
            // curve joins without a step.
            return a + (b - a) * g * g * (3.0f - 2.0f * g);
        }
    }
}

std::uint64_t ModSourceScopeDisplay::shapeSignature(float shape, float phase, float unipolar, float smooth)
{
    // The shifts spread the four fields over the word, the highest ending at bit 57, so nothing is
    // lost off the top. A phase of 0.25 enters as 250 << 12.
    return signatureField(shape) ^ (signatureField(phase) << 12) ^ (signatureField(unipolar) << 26)
           ^ (signatureField(smooth) << 38);
}

juce::Path ModSourceScopeDisplay::buildStaticShapePath(int source, float shapeValue, float phaseValue,
                                                       float unipolarValue, float smoothValue,
                                                       juce::Rectangle<float> plot, float centreY, float amplitude)
{
    const int shape = juce::jlimit(0, 6, roundHalfEven(shapeValue));
    // A phase that is not finite would spoil every position of the path, so it counts as 0.
    const double phase = std::isfinite(phaseValue) ? phaseValue : 0.0;
    const bool unipolar = unipolarValue >= 0.5f;
    // The random shapes, 5 and 6, differ from cycle to cycle and get six of them; a periodic shape
    // shows itself in two.
    const double cycles = shape >= 5 ? 6.0 : 2.0;
    // One point per pixel and one to close: a width of 300 gives 301 points, the last exactly on
    // the right edge. At least two points keep the divisor from being 0.
    const int points = juce::jmax(juce::jlimit(0, 16384, roundHalfEven(plot.getWidth())) + 1, 2);
    const double divisor = points - 1;

    juce::Path path;
    for (int i = 0; i < points; ++i)
    {
        const double t = i / divisor;
        float v = staticShapeValue(source, shape, t * cycles + phase, smoothValue);
        // Maps -1..1 to 0..1, so a unipolar shape stands on the centre line and uses only the
        // upper half of the plot.
        if (unipolar)
            v = 0.5f * v + 0.5f;
        const auto x = static_cast<float>(plot.getX() + plot.getWidth() * t);
        const float y = centreY - amplitude * v;
        if (i == 0)
            path.startNewSubPath(x, y);
        else
            path.lineTo(x, y);
    }
    return path;
}
