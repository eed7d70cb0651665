// Slider drawing of ZorvLookAndFeel: linear tracks and rotary knobs with modulation range and
// marker, bypass greys and the knob glow.
#include "editor/widgets/ComponentProperties.h"
#include "editor/theme/ZorvLookAndFeel.h"

#include <cmath>
#include <optional>

namespace
{
using ZorvTheme::mapColour;

// Where modulation moves a slider, as proportions of its range.
struct ModulationSpan
{
    bool active = false;
    // Proportions within 0..1: lo and hi bound the sweep, with lo never above hi, and pos is the
    // modulated position.
    float lo = 0.0f, hi = 0.0f, pos = 0.0f;
    juce::Colour colour;
};

// Spreads half of the depth to each side of the value. With proportion 0.5, depth 0.4 and offset
// 0.1, half is 0.2, so lo is 0.3, hi is 0.7 and pos is 0.6.
ModulationSpan modulationSpan(const juce::Slider& slider, float proportion)
{
    ModulationSpan span;
    span.active = ZorvProperty::get(slider, ZorvProperty::modActive);
    // Without active modulation offset and depth count as 0, so lo, hi and pos all fall on the
    // slider's own position.
    const float offset = span.active ? (float) ZorvProperty::get(slider, ZorvProperty::modOffset) : 0.0f;
    const float depth = span.active ? (float) ZorvProperty::get(slider, ZorvProperty::modDepth) : 0.0f;
    // The sign of the depth is dropped here and survives only in the colour. Each end is then
    // clamped on its own, so a range near a limit gets shorter instead of sliding: proportion 0.9
    // with depth 0.4 gives 0.7 to 1.0.
    const float half = juce::jlimit(0.0f, 0.5f, std::abs(depth) * 0.5f);
    span.lo = juce::jlimit(0.0f, 1.0f, proportion - half);
    span.hi = juce::jlimit(0.0f, 1.0f, proportion + half);
    span.pos = juce::jlimit(0.0f, 1.0f, proportion + offset);
    // Negative depth reads purple, so the direction of a route is visible at a glance.
    span.colour = depth < -0.001f ? ZorvLookAndFeel::purple() : ZorvLookAndFeel::cyan();
    return span;
}

bool isHorizontal(juce::Slider::SliderStyle style)
{
    using S = juce::Slider;
    // A style not listed here takes the vertical branch of drawLinearSlider.
    return style == S::LinearHorizontal || style == S::LinearBar || style == S::TwoValueHorizontal
           || style == S::ThreeValueHorizontal;
}

void drawTrack(juce::Graphics& g, juce::Rectangle<float> track)
{
    g.setColour(mapColour(0xff172b45));
    g.fillRoundedRectangle(track, 4.0f);
    // The cast picks the 0..255 overload of withAlpha; a float argument would be read as 0..1.
    g.setColour(ZorvLookAndFeel::cyan().withAlpha((juce::uint8) 0x38));
    g.drawRoundedRectangle(track, 4.0f, 1.0f);
}

void strokeArc(juce::Graphics& g, float cx, float cy, float radius, float from, float to, juce::Colour colour,
               float lineWidth)
{
    juce::Path arc;
    // Angles are radians clockwise from twelve o'clock. The rounded caps of the stroke reach half
    // a line width past both ends.
    arc.addCentredArc(cx, cy, radius, radius, 0.0f, from, to, true);
    g.setColour(colour);
    g.strokePath(arc, juce::PathStrokeType(lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// The glow form of a colour: more saturated and brighter, same alpha.
juce::Colour intensified(juce::Colour c, float brightnessFactor)
{
    // Both factors are capped at 1. A pure grey has saturation 0 and stays grey, only brighter.
    c = c.withSaturation(juce::jmin(1.0f, c.getSaturation() * 1.15f));
    return c.withBrightness(juce::jmin(1.0f, c.getBrightness() * brightnessFactor));
}
} // namespace

namespace
{
// A signed slider (a range symmetric about 0, such as a route depth or a bias) fills from its
// centre toward the value, so 0 reads as empty; the position of 0 in the slider's pixels.
std::optional<float> signedOrigin(juce::Slider& slider)
{
    // The tolerance scales with the range, so rounding in the limits does no harm. -1 to 1 counts
    // as signed, while -12 to 6 has an origin of 0 but is not symmetric and fills from its low
    // end.
    const auto range = slider.getRange();
    if (!(range.getStart() < 0.0 && range.getEnd() > 0.0)
        || std::abs(range.getStart() + range.getEnd()) > 1.0e-9 * range.getLength())
        return std::nullopt;
    return static_cast<float>(slider.getPositionOfValue(0.0));
}
} // namespace

// Paints from back to front: track, value fill, modulation range, modulation ring, thumb. The
// vertical half repeats the horizontal one with the axes swapped, so a change to one usually
// belongs in both.
void ZorvLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                       float, float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const float left = (float) x + 6.0f, top = (float) y + 6.0f;
    // Leaves a margin of 6 px on each side. A slider narrower than 12 px gets a width of 0, never
    // a negative one.
    const float W = juce::jmax(0.0f, (float) width - 12.0f), H = juce::jmax(0.0f, (float) height - 12.0f);
    // The proportion includes the slider's skew, so the modulation is laid out along the drawn
    // length and not along raw values.
    const auto mod = modulationSpan(slider, (float) slider.valueToProportionOfLength(slider.getValue()));
    const auto accent = cyan();

    if (isHorizontal(style))
    {
        const float cy = top + H / 2.0f;
        drawTrack(g, {left, cy - 4.0f, W, 8.0f});
        g.setColour(accent);
        // The fill may run either way from the origin, so its left edge is the smaller position:
        // origin 100 and thumb 60 fill 40 px from 60. The 1 px minimum keeps a sliver at the
        // origin itself.
        if (const auto origin = signedOrigin(slider))
            g.fillRoundedRectangle(juce::jmin(*origin, sliderPos), cy - 3.0f,
                                   juce::jmax(1.0f, std::abs(sliderPos - *origin)), 6.0f, 3.0f);
        else
            g.fillRoundedRectangle(left, cy - 3.0f, juce::jmax(1.0f, sliderPos - left), 6.0f, 3.0f);

        if (mod.active)
        {
            const float a = left + W * mod.lo, b = left + W * mod.hi;
            g.setColour(mod.colour.withAlpha((juce::uint8) 0x47));
            // At least 2 px wide, so an active route with depth 0 still shows.
            g.fillRoundedRectangle(juce::jmin(a, b), cy - 5.0f, juce::jmax(2.0f, std::abs(b - a)), 10.0f, 5.0f);
            g.setColour(mod.colour.withAlpha((juce::uint8) 0xFA));
            // The ring reaches beyond the 14 px thumb drawn after it, so it can still be seen when
            // the offset is 0 and both share a centre.
            g.drawEllipse(left + W * mod.pos - 8.0f, cy - 8.0f, 16.0f, 16.0f, 2.8f);
        }

        g.setColour(accent);
        g.fillEllipse(sliderPos - 7.0f, cy - 7.0f, 14.0f, 14.0f);
        return;
    }

    const float cx = left + W / 2.0f, bottom = top + H;
    drawTrack(g, {cx - 4.0f, top, 8.0f, H});
    g.setColour(accent);
    if (const auto origin = signedOrigin(slider))
        g.fillRoundedRectangle(cx - 3.0f, juce::jmin(*origin, sliderPos), 6.0f,
                               juce::jmax(1.0f, std::abs(sliderPos - *origin)), 3.0f);
    else
        g.fillRoundedRectangle(cx - 3.0f, sliderPos, 6.0f, juce::jmax(1.0f, bottom - sliderPos), 3.0f);

    if (mod.active)
    {
        // Pixels grow downwards, so proportions are taken up from the bottom and hi has the
        // smaller y. With bottom 106 and H 100, 0.3 to 0.7 gives 76 and 36, a bar from 36 that is
        // 40 high.
        const float a = bottom - H * mod.lo, b = bottom - H * mod.hi;
        g.setColour(mod.colour.withAlpha((juce::uint8) 0x47));
        g.fillRoundedRectangle(cx - 5.0f, juce::jmin(a, b), 10.0f, juce::jmax(2.0f, std::abs(b - a)), 5.0f);
        g.setColour(mod.colour.withAlpha((juce::uint8) 0xFA));
        g.drawEllipse(cx - 8.0f, bottom - H * mod.pos - 8.0f, 16.0f, 16.0f, 2.8f);
    }

    g.setColour(accent);
    g.fillEllipse(cx - 7.0f, sliderPos - 7.0f, 14.0f, 14.0f);
}

void ZorvLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                       float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                       juce::Slider& slider)
{
    // Fits the largest centred square, then keeps 10 px around the knob for plate and arcs. A 100
    // x 100 slider gives side 88, D 68, kx 16 and a centre at 50.
    const float aw = juce::jmax(0.0f, (float) width - 12.0f), ah = juce::jmax(0.0f, (float) height - 12.0f);
    const float side = juce::jmin(aw, ah);
    const float D = juce::jmax(0.0f, side - 20.0f);
    const float kx = (float) x + 6.0f + aw / 2.0f - side / 2.0f + 10.0f;
    const float ky = (float) y + 6.0f + ah / 2.0f - side / 2.0f + 10.0f;
    const float r = D / 2.0f;
    const float cx = kx + r, cy = ky + r;
    const float span = rotaryEndAngle - rotaryStartAngle;
    const float angle = rotaryStartAngle + sliderPosProportional * span;
    const bool bypassed = ZorvProperty::get(slider, ZorvProperty::globalBypassed);

    // Back plate and its rim.
    const juce::Rectangle<float> plate(kx - 8.0f, ky - 8.0f, D + 16.0f, D + 16.0f);
    g.setColour(mapColour(0xee080816));
    g.fillEllipse(plate);
    g.setColour(cyan().withAlpha((juce::uint8) 0x85));
    g.drawEllipse(plate, 2.0f);

    // The animator moves the level; drawing only asks it to when the level is off its target.
    auto& animator = getGlowAnimator();
    const float level = getKnobGlow(slider);
    if (std::abs(level - (wantsKnobGlow(slider, animator.nowMs()) ? 1.0f : 0.0f)) >= 0.001f)
        animator.track(slider);
    // Bypass masks the glow for this paint only; the tracking request above works with the
    // unmasked level.
    const float G = bypassed ? 0.0f : level;
    const bool glowing = G > 0.001f;

    // Track.
    const float arcRadius = r + 4.0f;
    // The role is given because this colour is dark, with brightness 83/255 or about 0.33.
    // classifyColour would put it with the background and it would not follow the purple setting.
    const auto trackBase = mapColour(0xff292953, ZorvTheme::purpleRole);
    auto trackColour = trackBase;
    if (glowing)
    {
        const auto lit = juce::Colour::fromHSV(trackBase.getHue(), juce::jmax(trackBase.getSaturation(), 0.72f),
                                               0.95f, 1.0f);
        // Two wide, faint strokes under the 6 px track build the halo; all of them scale with G,
        // so the glow fades without a jump.
        strokeArc(g, cx, cy, arcRadius, rotaryStartAngle, rotaryEndAngle, withAlphaFactor(lit, G * 0.16f), 16.0f);
        strokeArc(g, cx, cy, arcRadius, rotaryStartAngle, rotaryEndAngle, withAlphaFactor(lit, G * 0.3f), 10.0f);
        trackColour = trackBase.interpolatedWith(lit, G);
    }
    strokeArc(g, cx, cy, arcRadius, rotaryStartAngle, rotaryEndAngle, trackColour, 6.0f);

    // Value arc: time-based effects read purple.
    const auto& name = slider.getName();
    // Bypass is tested first, so a bypassed reverb or delay knob is grey and not purple.
    const auto valueBase = bypassed ? mapColour(0xff646880)
                           : (name.containsIgnoreCase("reverb") || name.containsIgnoreCase("delay")) ? purple()
                                                                                                     : cyan();
    auto valueColour = valueBase;
    if (glowing)
    {
        const auto lit = intensified(valueBase, 1.35f);
        strokeArc(g, cx, cy, arcRadius, rotaryStartAngle, angle, withAlphaFactor(lit, G * 0.22f), 13.0f);
        valueColour = valueBase.interpolatedWith(lit, G);
    }
    strokeArc(g, cx, cy, arcRadius, rotaryStartAngle, angle, valueColour, 6.0f);

    // Modulation range and the current modulated position.
    const auto mod = modulationSpan(slider, sliderPosProportional);
    if (mod.active)
    {
        // Lies outside the value arc: that one covers r + 1 to r + 7, the range r + 9 to r + 13.
        const float modRadius = r + 11.0f;
        strokeArc(g, cx, cy, modRadius, rotaryStartAngle + span * mod.lo, rotaryStartAngle + span * mod.hi,
                  withAlphaFactor(mod.colour, 0.3f), 4.0f);
        const float a = rotaryStartAngle + span * mod.pos;
        // The marker is a short arc of 3.6% of the sweep centred on the position, about 9.7
        // degrees on a sweep of 270.
        strokeArc(g, cx, cy, modRadius, a - span * 0.018f, a + span * 0.018f, withAlphaFactor(mod.colour, 0.98f),
                  6.0f);
    }

    // Body.
    juce::ColourGradient body(mapColour(0xff24204a), kx, ky, mapColour(0xff102d48), kx + D, ky + D, false);
    body.addColour(0.5, mapColour(0xff15152d));
    g.setGradientFill(body);
    // Must come after the arcs, because it covers the glow that spills inwards: the 16 px stroke
    // at r + 4 reaches in to r - 4.
    g.fillEllipse(kx, ky, D, D);
    g.setColour(juce::Colours::white.withAlpha((juce::uint8) 0x2E));
    g.drawEllipse(kx + 2.0f, ky + 2.0f, juce::jmax(0.0f, D - 4.0f), juce::jmax(0.0f, D - 4.0f), 1.5f);

    // Pointer.
    juce::Path pointer;
    // Built around the origin pointing up, from 0.72 r to 0.10 r out, then rotated and only then
    // moved to the centre. Swapping the two steps would swing it around the component's corner.
    pointer.addRoundedRectangle(-1.6f, -0.72f * r, 3.2f, 0.62f * r, 1.6f);
    pointer.applyTransform(juce::AffineTransform::rotation(angle).translated(cx, cy));
    const auto pointerBase = bypassed ? mapColour(0xff8b8da1) : cyan();
    auto pointerColour = pointerBase;
    if (glowing)
    {
        const auto lit = intensified(pointerBase, 1.4f);
        g.setColour(withAlphaFactor(lit, G * 0.3f));
        // Stroked before the fill, so the halo stays behind the pointer.
        g.strokePath(pointer, juce::PathStrokeType(5.0f));
        pointerColour = pointerBase.interpolatedWith(lit, G);
    }
    g.setColour(pointerColour);
    g.fillPath(pointer);
}
