#include <gtest/gtest.h>

#include "dsp/effects/GranularEffect.h"
#include "tests/support/SignalHelpers.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/EffectTestHelpers.h"
#include "tests/support/ExactlyEqual.h"

#include <cmath>
#include <vector>

namespace
{
constexpr int granularType = 16;

// Dense, overlapping grains with no feedback, fully wet.
void setPlain(zorv::test::EffectTestRig& rig)
{
    rig.setParameter("mix", 1.0f);
    rig.setParameter("timing", 0.0f);
    rig.setParameter("delay", 100.0f);
    rig.setParameter("attack", 5.0f);
    rig.setParameter("grainHold", 200.0f);
    rig.setParameter("grainSpacing", 40.0f);
    rig.setParameter("waveSpacing", 0.0f);
    rig.setParameter("pitch", 0.0f);
    rig.setParameter("density", 1.0f);
    rig.setParameter("rate", 1.0f);
    rig.setParameter("feedback", 0.0f);
    rig.setParameter("freeze", 0.0f);
}

ZorvSlotDSP::GranularEffect& granular(zorv::test::EffectTestRig& rig)
{
    return static_cast<ZorvSlotDSP::GranularEffect&>(rig.getEffect());
}

std::vector<float> channel(const juce::AudioBuffer<float>& buffer, int ch)
{
    return {buffer.getReadPointer(ch), buffer.getReadPointer(ch) + buffer.getNumSamples()};
}
} // namespace

// At pitch 0 and rate 1 a grain's delay stays put: an impulse comes back exactly one delay
// later on the left and one delay plus the wave spacing later on the right, and feedback
// repeats it at whole multiples of the delay.
TEST(GranularEffect, UnpitchedGrainsEchoAnImpulseAtExactlyTheDelay)
{
    constexpr double rate = 48000.0;
    struct Case
    {
        bool synced;
        float delayMs;
        int division;
        double bpm;
        float waveSpacingMs;
        float feedback;
        int expectedDelay;
    };
    const Case cases[] = {
        {false, 100.0f, 4, 120.0, 0.0f, 0.0f, 4800},
        {false, 250.0f, 4, 120.0, 10.0f, 0.0f, 12000},
        {true, 1000.0f, 3, 120.0, 0.0f, 0.0f, 12000},  // 1/8 at 120 bpm
        {true, 1000.0f, 12, 120.0, 5.0f, 0.0f, 16000}, // 1/4 triplet at 120 bpm: 333.3 ms
        {true, 1000.0f, 2, 0.0, 0.0f, 0.0f, 6000},     // no tempo counts as 120 bpm
        {false, 100.0f, 4, 120.0, 0.0f, 0.5f, 4800},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "delay " << c.delayMs << " synced " << c.synced << " division " << c.division);
        zorv::test::EffectTestRig rig(granularType);
        rig.prepare(rate, 512);
        setPlain(rig);
        rig.setParameter("timing", c.synced ? 1.0f : 0.0f);
        rig.setParameter("delay", c.delayMs);
        rig.setParameter("division", static_cast<float>(c.division));
        rig.setParameter("waveSpacing", c.waveSpacingMs);
        rig.setParameter("feedback", c.feedback);
        rig.tempoBpm = c.bpm;

        const int impulseAt = 9000;
        const int length = impulseAt + 3 * c.expectedDelay + 2000;
        juce::AudioBuffer<float> buffer(2, length);
        buffer.clear();
        buffer.setSample(0, impulseAt, 1.0f);
        buffer.setSample(1, impulseAt, 1.0f);
        rig.processInBlocks(buffer, 512);

        const int rightDelay = c.expectedDelay + static_cast<int>(std::lround(c.waveSpacingMs * 0.001 * rate));
        for (int ch = 0; ch < 2; ++ch)
        {
            const int d = ch == 0 ? c.expectedDelay : rightDelay;
            const auto out = channel(buffer, ch);
            for (int i = 0; i < length; ++i)
            {
                const int since = i - impulseAt;
                const bool echo = since > 0 && since % d == 0 && (since == d || c.feedback > 0.0f);
                if (echo)
                    ASSERT_GT(std::abs(out[static_cast<size_t>(i)]), 0.05f) << "channel " << ch << " sample " << i;
                else // a millisecond time in samples may round to a hair off the whole sample
                    ASSERT_LT(std::abs(out[static_cast<size_t>(i)]), 2e-3f) << "channel " << ch << " sample " << i;
            }
            if (c.feedback > 0.0f)
            {
                // Each pass through the line is scaled by the feedback and the grains' gain.
                const float first = out[static_cast<size_t>(impulseAt + d)];
                const float second = out[static_cast<size_t>(impulseAt + 2 * d)];
                EXPECT_LE(second, c.feedback * first + 1e-6f);
                EXPECT_GT(second, 0.0f);
            }
        }
    }
}

TEST(GranularEffect, GrainsPlayAtTheirPitchAndRate)
{
    constexpr double rate = 48000.0;
    constexpr double input = 440.0;
    struct Case
    {
        float pitch;
        float speed;
    };
    const Case cases[] = {{12.0f, 1.0f}, {-7.0f, 1.0f}, {0.0f, 2.0f}, {12.0f, 0.5f}, {5.0f, 1.5f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pitch << " st at rate " << c.speed);
        zorv::test::EffectTestRig rig(granularType);
        rig.prepare(rate, 512);
        setPlain(rig);
        rig.setParameter("delay", 600.0f);
        rig.setParameter("pitch", c.pitch);
        rig.setParameter("rate", c.speed);
        juce::AudioBuffer<float> buffer(2, 72000);
        zorv::test::fillSine(buffer, input, rate, 0.5f);
        rig.processInBlocks(buffer, 512);

        const double expected = input * std::pow(2.0, c.pitch / 12.0) * c.speed;
        const auto out = channel(buffer, 0);
        EXPECT_NEAR(zorv::test::spectralCentroid(out, 36000, 15, rate, 20.0, 8000.0), expected, expected * 0.03);
        // Overlapping grains of unrelated phase spread the line a little around the pitch.
        EXPECT_GT(zorv::test::powerShare(out, 36000, 15, rate, expected * 0.9, expected * 1.1), 0.6);
        EXPECT_LT(zorv::test::powerShare(out, 36000, 15, rate, input * 0.97, input * 1.03),
                  zorv::test::exactlyEqual(expected, input) ? 1.0 : 0.05);
    }
}

// On a full line a grain read faster than real time must never reach past the write position
// into the line's oldest audio.
TEST(GranularEffect, FastGrainsOnAFullLineNeverReadTheOldestAudio)
{
    constexpr double rate = 22050.0;
    zorv::test::EffectTestRig rig(granularType);
    rig.prepare(rate, 4096);
    setPlain(rig);
    rig.setParameter("delay", 10.0f);
    rig.setParameter("grainHold", 500.0f);
    rig.setParameter("grainSpacing", 20.0f);
    rig.setParameter("waveSpacing", 3.0f);
    rig.setParameter("pitch", 24.0f);
    rig.setParameter("rate", 4.0f);

    const int capacity = granular(rig).getLineCapacity();
    ASSERT_EQ(capacity, static_cast<int>(std::ceil(37000.0 * rate / 1000.0)) + 8);

    // Loud audio fills the whole line, then silence follows: every grain spawned in the silence
    // may only read the silence just written.
    juce::AudioBuffer<float> buffer(2, 4096);
    int written = 0;
    while (written < capacity)
    {
        zorv::test::fillNoise(buffer, static_cast<std::uint32_t>(written), 0.8f);
        rig.process(buffer);
        written += buffer.getNumSamples();
    }
    const int hold = static_cast<int>(0.5 * rate);
    float latePeak = 0.0f;
    for (int done = 0; done < 4 * hold; done += buffer.getNumSamples())
    {
        buffer.clear();
        rig.process(buffer);
        if (done >= 2 * hold)
            latePeak = std::max(latePeak, buffer.getMagnitude(0, buffer.getNumSamples()));
    }
    EXPECT_EQ(latePeak, 0.0f);
}

TEST(GranularEffect, FreezeLoopsTheLastStretchWithoutRecording)
{
    constexpr double rate = 48000.0;
    zorv::test::EffectTestRig rig(granularType);
    rig.prepare(rate, 512);
    setPlain(rig);

    // Right after prepare little history exists: the loop holds what was filled.
    juce::AudioBuffer<float> buffer(2, 1000);
    zorv::test::fillSine(buffer, 440.0, rate, 0.5f);
    rig.process(buffer);
    rig.setParameter("freeze", 1.0f);
    juce::AudioBuffer<float> one(2, 1);
    one.clear();
    rig.process(one);
    EXPECT_EQ(granular(rig).getLoopLength(), 1000);

    // Unfreezing and freezing again with plenty of history sizes the loop from the settings:
    // wave spacing 0 + delay 100 + hold 200 ms.
    rig.setParameter("freeze", 0.0f);
    juce::AudioBuffer<float> tone(2, 48000);
    zorv::test::fillSine(tone, 440.0, rate, 0.5f);
    rig.processInBlocks(tone, 512);
    EXPECT_EQ(granular(rig).getLoopLength(), 0);
    rig.setParameter("freeze", 1.0f);
    juce::AudioBuffer<float> silence(2, 96000);
    silence.clear();
    rig.processInBlocks(silence, 512);
    const double spanMs = static_cast<double>(rig.getParameter("waveSpacing")) + rig.getParameter("delay") + rig.getParameter("grainHold");
    EXPECT_NEAR(spanMs, 300.0, 1e-3);
    EXPECT_EQ(granular(rig).getLoopLength(), static_cast<int>(std::ceil(spanMs * 0.001 * rate)) + 8);

    // Two seconds after the input fell silent the frozen loop still sings the tone.
    const auto out = channel(silence, 0);
    EXPECT_GT(zorv::test::rms(out, 60000, 30000), 0.05);
    EXPECT_NEAR(zorv::test::dominantFrequency(out, 60000, 15, rate), 440.0, 3.0);

    // Unfrozen again, the silence recorded meanwhile dies the echoes away.
    rig.setParameter("freeze", 0.0f);
    silence.clear();
    rig.processInBlocks(silence, 512);
    EXPECT_EQ(silence.getMagnitude(0, 30000, 66000), 0.0f);
}

TEST(GranularEffect, DenseGrainsFillAllTwelveSlotsAndNoMore)
{
    zorv::test::EffectTestRig rig(granularType);
    rig.prepare(48000.0, 512);
    setPlain(rig);
    rig.setParameter("grainHold", 500.0f);
    rig.setParameter("grainSpacing", 2.0f);
    rig.setParameter("density", 2.0f);
    juce::AudioBuffer<float> buffer(2, 512);
    for (int block = 0; block < 100; ++block)
    {
        zorv::test::fillNoise(buffer, static_cast<std::uint32_t>(block), 0.5f);
        zorv::test::AllocationGuard guard;
        rig.process(buffer);
        ASSERT_TRUE(guard.clean());
        ASSERT_LE(granular(rig).getActiveGrainCount(), ZorvSlotDSP::GranularEffect::maximumGrains);
        ASSERT_TRUE(zorv::test::checkSamples(buffer).ok);
    }
    EXPECT_EQ(granular(rig).getActiveGrainCount(), ZorvSlotDSP::GranularEffect::maximumGrains);
}

TEST(GranularEffect, MonoBufferEchoesOnItsOneChannel)
{
    zorv::test::EffectTestRig rig(granularType);
    rig.prepare(48000.0, 512);
    setPlain(rig);
    rig.setParameter("waveSpacing", 50.0f);
    juce::AudioBuffer<float> buffer(1, 12000);
    buffer.clear();
    buffer.setSample(0, 3000, 1.0f);
    rig.processInBlocks(buffer, 512);
    EXPECT_GT(buffer.getSample(0, 3000 + 4800), 0.05f);
    EXPECT_LT(buffer.getMagnitude(0, 3001, 4799), 2e-3f);
}
