#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace ZorvTransmission
{
inline constexpr int numPrompts = 416;
// Short UTF-8 lines, all different.
extern const std::array<const char*, numPrompts> transmissionPrompts;

inline constexpr double charactersPerSecond = 30.0;
inline constexpr double holdSeconds = 4.0;
inline constexpr double fadeSeconds = 1.0;

// Where a transmission of `length` characters stands `seconds` after it started.
struct Moment
{
    int typedCharacters = 0;
    float visibility = 1.0f; // 1 while typing and holding, then down to 0 over the fade
    bool cursorShown = false;
    bool finished = false; // past the fade: the overlay hides
};
Moment momentAt(int length, double seconds);
} // namespace ZorvTransmission

// A header panel that types one short prompt, holds it with a blinking cursor and fades out.
// Clicks pass through it to the controls beneath.
class TransmissionOverlay : public juce::Component, private juce::Timer
{
public:
    TransmissionOverlay();
    ~TransmissionOverlay() override;

    // Picks a prompt (never the one shown last), shows the overlay in front and starts typing.
    void startTransmission();

    const juce::String& getText() const noexcept { return text; }
    int getLastPromptIndex() const noexcept { return lastPromptIndex; }
    juce::Random& getRandom() noexcept { return random; }
    bool isRunning() const noexcept { return isTimerRunning(); }

    void paint(juce::Graphics& g) override;
    void timerCallback() override;

    // High-resolution milliseconds; tests replace it.
    std::function<double()> nowMs;

private:
    double elapsedSeconds() const;

    juce::String text;
    juce::Random random;
    int lastPromptIndex = -1;
    double startMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TransmissionOverlay)
};
