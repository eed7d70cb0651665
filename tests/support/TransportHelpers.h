#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace zorv::test
{
// A host transport a test drives by hand: play state, tempo and position in quarter notes.
class TestTransport : public juce::AudioPlayHead
{
public:
    bool playing = false;
    double bpm = 120.0;
    double ppq = 0.0;
    bool hasPosition = true;

    juce::Optional<PositionInfo> getPosition() const override;
    // Moves the position on by a block while playing.
    void advance(int numSamples, double sampleRate);
};
} // namespace zorv::test
