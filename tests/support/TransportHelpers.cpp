/*
 * Reports a hand-set transport to JUCE and moves its quarter-note position on by blocks.
 */
#include "tests/support/TransportHelpers.h"

namespace zorv::test
{
juce::Optional<juce::AudioPlayHead::PositionInfo> TestTransport::getPosition() const
{
    PositionInfo info;
    info.setIsPlaying(playing);
    info.setBpm(bpm);
    if (hasPosition)
        info.setPpqPosition(ppq);
    return info;
}

void TestTransport::advance(int numSamples, double sampleRate)
{
    // At 120 bpm and 48000 Hz, 24000 samples add one quarter note.
    if (playing)
        ppq += numSamples * bpm / (60.0 * sampleRate);
}
} // namespace zorv::test
