/*
 * Connects a widget to MIDI learn for one parameter at a time. setParameterId resolves the id to
 * an index, and that index drives everything else: whether a right click can start a learn,
 * whether the widget counts as mapped, and which badge is painted. The learn request itself goes
 * to a host found among the widget's parents. Index -1 means unbound, and the learn functions then
 * do nothing.
 */
#include "editor/learn/MidiLearnClient.h"

#include "editor/widgets/ComponentProperties.h"
#include "editor/theme/ZorvTheme.h"
#include "processor/EditorContext.h"
#include "processor/MidiLearn.h"
#include "processor/ParameterIndex.h"

namespace
{
constexpr double midiGlowMs = 220.0;
constexpr int magentaRole = 2;
constexpr juce::uint32 accentDesign = 0xffff3fd0;
constexpr juce::uint32 badgeFillDesign = 0xee0b0b10;
} // namespace

MidiLearnClient::MidiLearnClient(ZorvVeskAudioProcessor& p) : midi(EditorContext(p).getMidiLearn()), parameters(EditorContext(p).getParameterIndexTable())
{
    midi.addMidiActivityListener(this);
}

MidiLearnClient::~MidiLearnClient()
{
    cancelLearnAimedHere();
    midi.removeMidiActivityListener(this);
}

void MidiLearnClient::setParameterId(const juce::String& id)
{
    // Setting the same id again must not cancel a learn in progress.
    if (id == parameterId)
        return;

    cancelLearnAimedHere();
    parameterId = id;
    parameterIndex = id.isNotEmpty() ? parameters.indexOf(id) : -1;
    // An unknown id leaves the client fully unbound, so the id and the index never disagree.
    if (parameterIndex < 0)
        parameterId = {};
    unprimeMidiActivity();
    // Comes last so that the widget's handler already sees the new binding.
    learnStateChanged();
}

void MidiLearnClient::cancelLearnAimedHere()
{
    if (parameterIndex >= 0 && midi.getLearnParameterIndex() == parameterIndex)
        midi.cancelMidiLearn();
}

// Returns true once a host has been given the request, whatever it does with it. False means there
// is no parameter or no host, and the caller may treat the press as an ordinary one.
bool MidiLearnClient::requestLearn(juce::Component* component)
{
    if (parameterIndex < 0 || component == nullptr)
        return false;

    // The search starts at the parent, and the nearest host wins.
    for (auto* c = component->getParentComponent(); c != nullptr; c = c->getParentComponent())
    {
        if (auto* host = dynamic_cast<MidiLearnHost*>(c))
        {
            host->handleMidiLearnRequest(parameterId, component);
            return true;
        }
    }
    return false;
}

bool MidiLearnClient::isLearningOrMapped() const
{
    if (parameterIndex < 0)
        return false;
    const int learning = midi.getLearnParameterIndex();
    // Cheap way out for the common case, as this can run on every paint: with no learn pending and
    // no active assignment, the lookup is skipped.
    if (learning < 0 && midi.countActiveMidiAssignments() == 0)
        return false;
    return learning == parameterIndex || midi.findMidiAssignmentForParameter(parameterIndex) >= 0;
}

MidiLearnClient::LearnIndicator MidiLearnClient::getLearnIndicator() const
{
    LearnIndicator indicator;
    if (parameterIndex < 0)
        return indicator;

    // A pending learn outranks an existing mapping, so a control being relearned shows the prompt
    // and not its old number.
    if (midi.getLearnParameterIndex() == parameterIndex)
    {
        indicator.visible = true;
        indicator.learning = true;
        indicator.badge = "MIDI?";
        return indicator;
    }

    bool enabled = true;
    const int controller = midi.findMidiAssignmentForParameter(parameterIndex, &enabled);
    if (controller < 0)
        return indicator;

    indicator.visible = true;
    // Controller 74 reads "CC74". A disabled mapping keeps its badge but is dimmed to 0.42.
    indicator.badge = controller == midiPitchBendNumber ? juce::String("PB") : "CC" + juce::String(controller);
    indicator.emphasis = enabled ? 1.0f : 0.42f;
    return indicator;
}

void MidiLearnClient::paintLearnIndicator(juce::Graphics& g, juce::Rectangle<float> area, bool round) const
{
    paintLearnIndicator(g, area, round, juce::Time::getMillisecondCounterHiRes());
}

void MidiLearnClient::paintLearnIndicator(juce::Graphics& g, juce::Rectangle<float> area, bool round,
                                          double nowMs) const
{
    const auto indicator = getLearnIndicator();
    if (!indicator.visible)
        return;

    const auto accent = ZorvTheme::mapColour(accentDesign, magentaRole);
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (indicator.learning)
    {
        // Swings between 0 and 1 about 1.4 times a second. It depends only on nowMs, so a given
        // time always yields the same picture.
        const float pulse = 0.5f + 0.5f * std::sin(juce::MathConstants<float>::twoPi * 1.4f
                                                   * static_cast<float>(nowMs / 1000.0));
        juce::Path outline;
        if (round)
        {
            const float side = juce::jmin(w, h);
            // The largest centred square, inset by 5 on each side: an area of 60 by 40 gives a
            // ring 30 across, starting 15 from the left. The size is held at zero or more for tiny
            // widgets.
            const juce::Rectangle<float> ring(x + w / 2 - side / 2 + 5, y + h / 2 - side / 2 + 5,
                                              juce::jmax(0.0f, side - 10), juce::jmax(0.0f, side - 10));
            g.setColour(accent.withAlpha(0.10f + 0.16f * pulse));
            g.drawEllipse(ring, 6.0f);
            outline.addEllipse(ring);
        }
        else
        {
            const juce::Rectangle<float> box(x + 1.5f, y + 1.5f, juce::jmax(0.0f, w - 3), juce::jmax(0.0f, h - 3));
            g.setColour(accent.withAlpha(0.06f + 0.10f * pulse));
            g.fillRoundedRectangle(box, 5.0f);
            outline.addRoundedRectangle(box, 5.0f);
        }

        juce::Path dashed;
        const float dashes[] = {5.0f, 4.0f};
        // The dashes come back as a closed shape, which is why they are filled and not stroked.
        juce::PathStrokeType(2.0f).createDashedStroke(dashed, outline, dashes, 2);
        g.setColour(accent.withAlpha(0.55f + 0.45f * pulse));
        g.fillPath(dashed);
    }

    const juce::Font font(juce::FontOptions(9.5f, juce::Font::bold));
    const float badgeWidth = juce::GlyphArrangement::getStringWidth(font, indicator.badge) + 8.0f;
    // Sits at the top right. If the area is narrower than the badge, it starts at the left edge
    // and runs over on the right, keeping the start of the text in place.
    const juce::Rectangle<float> badge(juce::jmax(x + w - badgeWidth - 1.0f, x), y + 1.0f, badgeWidth, 13.0f);
    g.setColour(ZorvTheme::mapColour(badgeFillDesign));
    g.fillRoundedRectangle(badge, 6.0f);
    const auto ink = accent.withAlpha(0.92f * indicator.emphasis);
    g.setColour(ink);
    g.drawRoundedRectangle(badge, 6.0f, 1.0f);
    g.setFont(font);
    g.drawText(indicator.badge, badge, juce::Justification::centred, true);
}

juce::String MidiLearnClient::withLearnHint(const juce::String& tooltip) const
{
    // An empty tooltip stays empty, so the hint never creates one by itself.
    if (parameterIndex < 0 || tooltip.isEmpty())
        return tooltip;
    return tooltip + " Right-click: MIDI Learn (right-click again to cancel; right-click a mapped control to unlearn).";
}

bool MidiLearnClient::takeRightPressForLearn(const juce::MouseEvent& e, juce::Component& widget)
{
    // The button test comes first, so other presses never reach a host.
    return e.mods.isRightButtonDown() && requestLearn(&widget);
}

// A channel of 0 or less stands for all channels: controller 7 gives "CC 7 (omni)", and with
// channel 2 "CC 7 (ch 2)".
juce::String describeMidiControl(int controller, int channel)
{
    const juce::String control = controller == midiPitchBendNumber ? juce::String("Pitch Bend")
                                                                   : "CC " + juce::String(controller);
    return control + (channel <= 0 ? juce::String(" (omni)") : " (ch " + juce::String(channel) + ")");
}

void flashMidiGlow(juce::Component& component)
{
    // Stores an end time, not a duration, so repeated activity moves the end forward instead of
    // adding up.
    ZorvProperty::set(component, ZorvProperty::midiGlowUntil, juce::Time::getMillisecondCounterHiRes() + midiGlowMs);
    component.repaint();
}
