#include "editor/shell/TransmissionOverlay.h"

#include "editor/theme/ZorvTheme.h"

#include <cmath>

namespace ZorvTransmission
{
Moment momentAt(int length, double seconds)
{
    Moment m;
    const auto typed = seconds * charactersPerSecond;
    m.typedCharacters = typed <= 0.0 ? 0 : static_cast<int>(juce::jmin(static_cast<double>(length), std::floor(typed)));
    const auto holdEnd = length / charactersPerSecond + holdSeconds;
    m.visibility = static_cast<float>(juce::jlimit(0.0, 1.0, (holdEnd + fadeSeconds - seconds) / fadeSeconds));
    if (m.typedCharacters < length)
        m.cursorShown = true;
    else
        m.cursorShown = seconds < holdEnd && std::fmod(juce::jmax(0.0, seconds), 0.8) < 0.4;
    m.finished = seconds > holdEnd + fadeSeconds;
    return m;
}
} // namespace ZorvTransmission

TransmissionOverlay::TransmissionOverlay() : nowMs([] { return juce::Time::getMillisecondCounterHiRes(); })
{
    setVisible(false);
    setInterceptsMouseClicks(false, false);
}

TransmissionOverlay::~TransmissionOverlay()
{
    stopTimer();
}

double TransmissionOverlay::elapsedSeconds() const
{
    return (nowMs() - startMs) / 1000.0;
}

void TransmissionOverlay::startTransmission()
{
    using ZorvTransmission::numPrompts;
    auto index = random.nextInt(numPrompts);
    if (index == lastPromptIndex)
        index = (index + 1 + random.nextInt(numPrompts - 1)) % numPrompts;
    lastPromptIndex = index;

    text = juce::String::fromUTF8(ZorvTransmission::transmissionPrompts[static_cast<size_t>(index)]);
    startMs = nowMs();

    setVisible(true);
    toFront(false);
    startTimer(33);
    repaint();
}

void TransmissionOverlay::paint(juce::Graphics& g)
{
    const auto moment = ZorvTransmission::momentAt(text.length(), elapsedSeconds());
    const auto e = moment.visibility;
    const auto inner = juce::Rectangle<int>(1, 1, juce::jmax(0, getWidth() - 2), juce::jmax(0, getHeight() - 2));
    const auto innerF = inner.toFloat();

    const auto panel = ZorvTheme::mapColour(0xf0070a18);
    g.setColour(panel.withAlpha(static_cast<juce::uint8>(juce::jmin(255, juce::roundToInt(240.0f * e)))));
    g.fillRoundedRectangle(innerF, 8.0f);

    const auto accent = ZorvTheme::mapColour(0xffff4fd8, ZorvTheme::magentaRole);
    g.setColour(accent.withAlpha(0.55f * e));
    g.drawRoundedRectangle(innerF, 8.0f, 1.2f);

    auto shown = text.substring(0, moment.typedCharacters);
    if (moment.cursorShown)
        shown += juce::String::charToString(static_cast<juce::juce_wchar>(0x258C));
    g.setColour(accent.withAlpha(e));
    g.setFont(juce::FontOptions(19.0f, juce::Font::bold));
    g.drawFittedText(shown, inner.reduced(18, 8), juce::Justification::centredLeft, 2, 0.8f);
}

void TransmissionOverlay::timerCallback()
{
    if (ZorvTransmission::momentAt(text.length(), elapsedSeconds()).finished)
    {
        stopTimer();
        setVisible(false);
        return;
    }
    repaint();
}
