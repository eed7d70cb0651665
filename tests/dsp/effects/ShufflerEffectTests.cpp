/*
 * Checks the slice shuffler by predicting its random choices and the exact source of its samples.
 * ReferenceRandom and drawSlice replay the effect's draws, one call per slice from the start, so a
 * test that skips a slice must still draw for it. Ramp inputs let a sample reveal which input
 * position it came from, and the reference function recomputes whole outputs for noise with mixed
 * settings. Rig begins with all alterations off, and each test turns on what it examines.
 * Processing overwrites the buffer, so inputs needed later are copied first.
 */
#include <gtest/gtest.h>

#include "dsp/EffectFactory.h"
#include "dsp/effects/ShufflerEffect.h"
#include "tests/support/EffectTestHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
using ZorvSlotDSP::ShufflerEffect;

constexpr int shuffler = 21;
constexpr double rate = 48000.0;
// Division 0 (1 beat) at 120 BPM cut into 8 slices: 24000 / 8 samples.
constexpr int sliceLength = 3000;

// A prepared rig at 120 BPM with every chance, the shuffle, the pitch range and the jitter at 0,
// the gate open and the mix fully up; the setter insists that the parameter exists.
struct Rig : zorv::test::EffectTestRig
{
    explicit Rig(double rigSampleRate = rate) : EffectTestRig(shuffler, {.sampleRate = rigSampleRate})
    {
        set("mix", 1.0f);
        set("division", 0.0f);
        set("slices", 8.0f);
        set("shuffle", 0.0f);
        set("probability", 0.0f);
        set("reverse", 0.0f);
        set("jitter", 0.0f);
        set("pitch", 0.0f);
        set("gate", 1.0f);
    }
};

// Exact in float for every index used here, so a replayed sample names its source.
float ramp(int n)
{
    // Dividing by a power of two keeps whole numbers exact up to 2^24, and neighbouring samples
    // differ by exactly 1 / 65536. Positions before the start count as silence.
    return n < 0 ? 0.0f : static_cast<float>(n) / 65536.0f;
}

juce::AudioBuffer<float> rampBuffer(int samples)
{
    juce::AudioBuffer<float> buffer(2, samples);
    for (int i = 0; i < samples; ++i)
    {
        buffer.setSample(0, i, ramp(i));
        // The right channel is the negated left, so swapped or mixed channels would show.
        buffer.setSample(1, i, -ramp(i));
    }
    return buffer;
}

// The shared 48-bit generator, written out here from its definition.
struct ReferenceRandom
{
    // The seed must equal the effect's own, or the predicted draws part from the real ones at the
    // first slice.
    std::uint64_t state = (std::uint64_t{ 'S' } << 24) | (std::uint64_t{ 'H' } << 16) | (std::uint64_t{ 'U' } << 8) | 'F';

    std::uint32_t top32()
    {
        // The product may overflow 64 bits without harm, because only its low 48 bits are kept.
        state = (state * 0x5DEECE66DULL + 11ULL) & ((std::uint64_t{ 1 } << 48) - 1);
        return static_cast<std::uint32_t>(state >> 16);
    }

    double uniform()
    {
        const double u = static_cast<double>(top32()) / 4294967296.0;
        // The cap comes before the conversion to float, which would round values very close to 1
        // up to 1. Staying below 1 means a chance of 1 always succeeds, and a chance of 0 never
        // does, since the comparison in drawSlice is strict.
        return static_cast<double>(static_cast<float>(std::min(u, 0.9999999)));
    }

    // Scales the draw to 0 .. count - 1 without a modulo: for count 8 a draw of 2^31 gives 4. The
    // product needs 64 bits.
    int index(int count) { return static_cast<int>((static_cast<std::uint64_t>(count) * top32()) >> 32); }
};

struct SliceDraws
{
    bool glitch;
    // Counts the extra whole slices to go back beyond the previous one, so 0 means the slice that
    // just ended.
    int slice;
    bool reversed;
    // Source samples advanced per output sample; 2 is an octave up.
    double ratio;
    // A shift in samples, not a fraction of the slice.
    double jitter;
};

SliceDraws drawSlice(ReferenceRandom& random, double probability, int slices, double reverse, double pitch,
                     double jitter, int length)
{
    // Five numbers are drawn in a fixed order even when a setting is 0, so the sequence does not
    // depend on the settings. Changing the order or skipping a draw would shift all later slices.
    SliceDraws d{};
    d.glitch = probability > random.uniform();
    d.slice = random.index(slices);
    d.reversed = reverse > random.uniform();
    // A pitch range of 12 semitones gives ratios from 0.5 to just under 2.
    d.ratio = std::exp2((2.0 * random.uniform() - 1.0) * pitch / 12.0);
    // At full jitter the shift reaches 8% of the slice either way, 240 samples for a slice of
    // 3000.
    d.jitter = (2.0 * random.uniform() - 1.0) * jitter * length * 0.08;
    return d;
}

struct Settings
{
    double probability = 0.0;
    int slices = 8;
    double shuffle = 0.0;
    double reverse = 0.0;
    double pitch = 0.0;
    double jitter = 0.0;
    double gate = 1.0;
    double mix = 1.0;
    // Not derived from tempo, division or slices, so a case that changes those must supply the
    // matching length. The cases fill this struct by position, which fixes the field order.
    int length = sliceLength;
};

// The Part's algorithm with the delay measured from the slice's start: a slice plays its source
// [start - Y - offset, start - offset) forwards at its ratio, or backwards from its end.
std::vector<std::vector<float>> reference(const std::vector<std::vector<float>>& input, const Settings& s)
{
    ReferenceRandom random;
    const int total = static_cast<int>(input[0].size());
    auto output = input;
    SliceDraws draws{};
    bool active = false;
    int offset = 0;
    const double y = s.length;
    for (int t = 0; t < total; ++t)
    {
        const int n = t % s.length;
        // Choices are made once at the slice's first sample and held until the next slice,
        // including for slices that turn out inactive.
        if (n == 0)
        {
            draws = drawSlice(random, s.probability, s.slices, s.reverse, s.pitch, s.jitter, s.length);
            const bool shuffled = s.shuffle > 1.0e-4;
            active = draws.glitch || shuffled || draws.reversed || std::abs(draws.ratio - 1.0) > 1.0e-4
                     || std::abs(draws.jitter) > 1.0e-4;
            // The drawn slice counts only for a glitch or with shuffle on. Slices that are merely
            // reversed, pitched or jittered use a fixed offset of one slice.
            offset = draws.glitch || shuffled ? s.length * draws.slice : s.length;
        }
        for (size_t ch = 0; ch < input.size(); ++ch)
        {
            const double in = input[ch][static_cast<size_t>(t)];
            double wet = in;
            if (active)
            {
                const double p = draws.reversed ? y - n * draws.ratio : n * draws.ratio;
                // At ratio 1 the n terms cancel and a forward slice has the constant delay y +
                // offset: 6000 samples when the offset is one slice of 3000. In reverse the delay
                // is 2n + offset, so the read point moves back one sample per output sample. The
                // minimum of 1 stops a fast or jittered slice from reading past the previous input
                // sample.
                const double delay = std::max(1.0, n + y + offset - (draws.jitter + p));
                const double position = t - delay;
                wet = 0.0;
                // A delay reaching before the first input sample yields silence. The check also
                // keeps position at 0 or above, and the minimum delay keeps i + 1 no later than t,
                // so both reads stay inside the input.
                if (std::ceil(delay) <= t)
                {
                    const int i = static_cast<int>(std::floor(position));
                    const double fraction = position - i;
                    wet = input[ch][static_cast<size_t>(i)]
                          + (input[ch][static_cast<size_t>(i + 1)] - input[ch][static_cast<size_t>(i)]) * fraction;
                }
                const bool plain = std::abs(draws.ratio - 1.0) <= 1.0e-4 && std::abs(draws.jitter) <= 1.0e-4;
                // Shuffle works as a blend amount only for an otherwise unaltered slice; a glitch,
                // reversal, pitch change or jitter plays the displaced sound in full.
                if (!draws.glitch && s.shuffle > 1.0e-4 && !draws.reversed && plain)
                    wet = in + (wet - in) * s.shuffle;
                // The gate follows the blend, so it also mutes the dry part that shuffle mixed in.
                // The comparison is strict: with gate 0.5 and length 3000, sample 1500 still
                // sounds and 1501 does not.
                if (static_cast<float>(n) / static_cast<float>(s.length) > static_cast<float>(s.gate))
                    wet = 0.0;
            }
            output[ch][static_cast<size_t>(t)] = static_cast<float>(in + (wet - in) * s.mix);
        }
    }
    return output;
}

std::vector<std::vector<float>> channelsOf(const juce::AudioBuffer<float>& buffer)
{
    std::vector<std::vector<float>> out;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        out.emplace_back(buffer.getReadPointer(ch), buffer.getReadPointer(ch) + buffer.getNumSamples());
    return out;
}

TEST(ShufflerEffect, TypeIdIs21)
{
    ShufflerEffect effect;
    EXPECT_EQ(effect.typeId(), 21);
}

TEST(ShufflerEffect, SliceLengthFollowsTempoAndIsNeverShorterThanSixteenSamples)
{
    // The length is 60 / bpm * rate * beats / slices, here 24000 / 8. With 100000 bpm and 32
    // slices it would be 0.9, which the minimum raises to 16.
    EXPECT_EQ(ShufflerEffect::sliceLengthSamples(120.0, 48000.0, 1.0, 8), 3000);
    EXPECT_EQ(ShufflerEffect::sliceLengthSamples(140.0, 44100.0, 4.0, 7), 10800); // 10800.0 exactly
    EXPECT_EQ(ShufflerEffect::sliceLengthSamples(130.0, 48000.0, 1.0, 3), 7384);  // 7384.6 truncated
    EXPECT_EQ(ShufflerEffect::sliceLengthSamples(100000.0, 48000.0, 1.0, 32), 16);
    EXPECT_EQ(ShufflerEffect::sliceLengthSamples(0.0, 48000.0, 1.0, 8), 360000); // bpm raised to 1
}

TEST(ShufflerEffect, ZeroChancesShufflePitchAndJitterLeaveTheInputUnchanged)
{
    for (const int channels : { 2, 1 })
    {
        Rig rig;
        rig.set("gate", 0.05f); // the gate does not act on inactive slices
        juce::AudioBuffer<float> buffer(channels, 20000);
        zorv::test::fillNoise(buffer, 9u, 0.8f);
        const juce::AudioBuffer<float> input(buffer);
        // 333 does not divide 3000, so slice boundaries fall inside blocks.
        rig.processInBlocks(buffer, 333);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_EQ(buffer.getSample(ch, i), input.getSample(ch, i)) << channels << " " << ch << " " << i;
    }
}

// Every slice a glitch: each plays the slice k (drawn) steps before the one that just ended,
// sample for sample at the original speed.
TEST(ShufflerEffect, DisplacedSlicePlaysItsSourceAtOriginalSpeed)
{
    Rig rig;
    rig.set("probability", 1.0f);
    const int slices = 24;
    auto buffer = rampBuffer(slices * sliceLength);
    rig.processInBlocks(buffer, 512);

    ReferenceRandom random;
    int displaced = 0;
    for (int s = 0; s < slices; ++s)
    {
        const auto draws = drawSlice(random, 1.0, 8, 0.0, 0.0, 0.0, sliceLength);
        ASSERT_TRUE(draws.glitch);
        const int start = s * sliceLength;
        // A draw of 0 selects the slice just ended, and 2 starts 9000 samples before the current
        // one. A negative start means the source predates the input.
        const int source = start - sliceLength - sliceLength * draws.slice;
        if (source >= 0)
            ++displaced;
        for (int n = 0; n < sliceLength; ++n)
        {
            // Silent while the line does not yet hold the source.
            const float expected = source >= 0 ? ramp(source + n) : 0.0f;
            ASSERT_EQ(buffer.getSample(0, start + n), expected) << "slice " << s << " sample " << n;
            ASSERT_EQ(buffer.getSample(1, start + n), -expected) << "slice " << s << " sample " << n;
            if (source >= 0 && n > 0)
            {
                ASSERT_EQ(buffer.getSample(0, start + n) - buffer.getSample(0, start + n - 1), 1.0f / 65536.0f);
            }
        }
    }
    // Guards against a run in which nearly all slices were silent and the comparisons proved
    // little.
    EXPECT_GT(displaced, 8);
}

// Not a glitch, not shuffled: a reversed slice plays the slice before the previous one backwards,
// from its end, one source sample per output sample.
TEST(ShufflerEffect, ReversedSlicePlaysItsSourceBackwards)
{
    Rig rig;
    rig.set("reverse", 1.0f);
    const int slices = 8;
    auto buffer = rampBuffer(slices * sliceLength);
    rig.processInBlocks(buffer, 480);

    // Slice 2 is the first with a complete source: its last sample reads 6000 - 3000 - 2999 = 1,
    // while slice 1 would soon run below 0.
    for (int s = 2; s < slices; ++s)
    {
        const int start = s * sliceLength;
        for (int n = 0; n < sliceLength; ++n)
            ASSERT_EQ(buffer.getSample(0, start + n), ramp(start - sliceLength - n)) << "slice " << s << " sample " << n;
    }
    // Before enough history exists, the slice is silent.
    EXPECT_EQ(buffer.getSample(0, 0), 0.0f);
    EXPECT_EQ(buffer.getSample(0, sliceLength - 1), 0.0f);
}

TEST(ShufflerEffect, PitchedSlicePlaysItsSourceAtItsRatio)
{
    Rig rig;
    rig.set("pitch", 12.0f);
    const int slices = 10;
    auto buffer = rampBuffer(slices * sliceLength);
    rig.processInBlocks(buffer, 512);

    ReferenceRandom random;
    bool faster = false;
    bool slower = false;
    for (int s = 0; s < slices; ++s)
    {
        const auto draws = drawSlice(random, 0.0, 8, 0.0, 12.0, 0.0, sliceLength);
        faster = faster || draws.ratio > 1.05;
        slower = slower || draws.ratio < 0.95;
        const int start = s * sliceLength;
        // The source begins two slices back, so slices 0 and 1 lack history. The skip comes after
        // the draw to keep the generator in step.
        if (s < 2)
            continue;
        for (int n = 0; n < sliceLength; ++n)
        {
            const double position = start - 2.0 * sliceLength + n * draws.ratio;
            ASSERT_NEAR(buffer.getSample(0, start + n), position / 65536.0, 2.0e-6) << "slice " << s << " sample " << n;
        }
        // Converts the ramp's rise over 1000 samples into source samples per output sample, which
        // is the ratio itself.
        const double slope = (buffer.getSample(0, start + 2000) - buffer.getSample(0, start + 1000)) * 65536.0 / 1000.0;
        EXPECT_NEAR(slope, draws.ratio, 1.0e-3) << s;
    }
    // Confirms that the draws included clear shifts both up and down, so neither direction goes
    // untested.
    EXPECT_TRUE(faster);
    EXPECT_TRUE(slower);
}

TEST(ShufflerEffect, ReversedPitchedSlicePlaysBackwardsAtItsRatio)
{
    Rig rig;
    rig.set("pitch", 7.0f);
    rig.set("reverse", 1.0f);
    const int slices = 8;
    auto buffer = rampBuffer(slices * sliceLength);
    rig.processInBlocks(buffer, 512);

    ReferenceRandom random;
    for (int s = 0; s < slices; ++s)
    {
        const auto draws = drawSlice(random, 0.0, 8, 1.0, 7.0, 0.0, sliceLength);
        const int start = s * sliceLength;
        // At up to 7 semitones the ratio nears 1.5, so a reversed slice reaches almost 7500
        // samples before its start. Slice 2 starts at only 6000; slice 3, at 9000, has enough
        // history.
        if (s < 3)
            continue;
        const double slope = (buffer.getSample(0, start + 2000) - buffer.getSample(0, start + 1000)) * 65536.0 / 1000.0;
        EXPECT_NEAR(slope, -draws.ratio, 1.0e-3) << s;
        EXPECT_NEAR(buffer.getSample(0, start), ramp(start - sliceLength), 2.0e-6) << s;
    }
}

TEST(ShufflerEffect, ShuffleAloneBlendsTheDisplacedSliceWithTheInput)
{
    Rig rig;
    rig.set("shuffle", 0.5f);
    const int slices = 12;
    auto buffer = rampBuffer(slices * sliceLength);
    rig.processInBlocks(buffer, 512);

    ReferenceRandom random;
    for (int s = 0; s < slices; ++s)
    {
        const auto draws = drawSlice(random, 0.0, 8, 0.0, 0.0, 0.0, sliceLength);
        const int start = s * sliceLength;
        const int source = start - sliceLength - sliceLength * draws.slice;
        for (const int n : { 0, 1, 1500, sliceLength - 1 })
        {
            const double in = ramp(start + n);
            // Where the source is not there yet the wet part is silent, so the blend leaves the
            // input at half level.
            const double wet = source >= 0 ? ramp(source + n) : 0.0;
            const double expected = in + (wet - in) * 0.5;
            ASSERT_NEAR(buffer.getSample(0, start + n), expected, 1.0e-7) << "slice " << s << " sample " << n;
        }
    }
}

TEST(ShufflerEffect, GateSilencesTheTailOfActiveSlicesAndMixBlends)
{
    Rig rig;
    rig.set("probability", 1.0f);
    rig.set("gate", 0.5f);
    rig.set("mix", 0.25f);
    const int slices = 6;
    auto buffer = rampBuffer(slices * sliceLength);
    rig.processInBlocks(buffer, 512);

    ReferenceRandom random;
    for (int s = 0; s < slices; ++s)
    {
        const auto draws = drawSlice(random, 1.0, 8, 0.0, 0.0, 0.0, sliceLength);
        const int start = s * sliceLength;
        const int source = start - sliceLength - sliceLength * draws.slice;
        for (int n = 0; n < sliceLength; n += 7)
        {
            const double in = ramp(start + n);
            // Once the gate closes, only the dry share remains, 0.75 of the input at this mix.
            const double wet = n * 2 > sliceLength || source < 0 ? 0.0 : ramp(source + n);
            ASSERT_NEAR(buffer.getSample(0, start + n), in + (wet - in) * 0.25, 1.0e-6) << s << " " << n;
        }
    }
}

TEST(ShufflerEffect, AfterResetAnActiveSliceReadsSilenceUntilHistoryExists)
{
    Rig rig;
    juce::AudioBuffer<float> noise(2, 30000);
    zorv::test::fillNoise(noise, 4u, 0.5f);
    rig.set("probability", 1.0f);
    rig.processInBlocks(noise, 512);

    rig.reset();
    // One slice is enough: the shortest possible delay, 3000 samples for a draw of 0, already
    // exceeds each index in this buffer. Any sound would be left over from before the reset.
    juce::AudioBuffer<float> buffer(2, sliceLength);
    zorv::test::fillNoise(buffer, 5u, 0.5f);
    rig.processInBlocks(buffer, 512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < sliceLength; ++i)
            ASSERT_EQ(buffer.getSample(ch, i), 0.0f) << ch << " " << i;
}

// The Part's algorithm, written out in double, against the effect for mixed settings, among them
// slices of the 16-sample minimum.
TEST(ShufflerEffect, MatchesTheReferenceAlgorithmForMixedSettings)
{
    struct Case
    {
        Settings settings;
        double bpm;
        int division;
    };
    std::vector<Case> cases;
    cases.push_back({ Settings{ 0.45, 8, 0.55, 0.2, 2.0, 0.18, 0.94, 1.0, 3000 }, 120.0, 0 });
    cases.push_back({ Settings{ 0.7, 5, 0.0, 0.5, 12.0, 1.0, 0.6, 0.8, 5760 }, 100.0, 0 });
    // The computed length of 0.9 samples is raised to 16, so 96000 samples cover 6000 slices, and
    // one wrong draw would upset the rest.
    cases.push_back({ Settings{ 1.0, 32, 0.3, 0.3, 5.0, 0.5, 0.8, 1.0, 16 }, 100000.0, 0 });
    // Division 1 spans two beats: 48000 samples in 3 slices gives 16000.
    cases.push_back({ Settings{ 0.2, 3, 0.0, 0.9, 0.0, 0.0, 1.0, 1.0, 16000 }, 120.0, 1 });

    for (const auto& c : cases)
    {
        Rig rig;
        rig.tempoBpm = c.bpm;
        rig.set("division", static_cast<float>(c.division));
        rig.set("slices", static_cast<float>(c.settings.slices));
        rig.set("probability", static_cast<float>(c.settings.probability));
        rig.set("shuffle", static_cast<float>(c.settings.shuffle));
        rig.set("reverse", static_cast<float>(c.settings.reverse));
        rig.set("pitch", static_cast<float>(c.settings.pitch));
        rig.set("jitter", static_cast<float>(c.settings.jitter));
        rig.set("gate", static_cast<float>(c.settings.gate));
        rig.set("mix", static_cast<float>(c.settings.mix));

        // The settings in float, as the effect reads them.
        Settings s = c.settings;
        s.probability = rig.getParameter("probability");
        s.shuffle = rig.getParameter("shuffle");
        s.reverse = rig.getParameter("reverse");
        s.pitch = rig.getParameter("pitch");
        s.jitter = rig.getParameter("jitter");
        s.gate = rig.getParameter("gate");
        s.mix = rig.getParameter("mix");

        juce::AudioBuffer<float> buffer(2, 96000);
        zorv::test::fillNoise(buffer, 21u, 0.5f);
        // Must come before processing, which replaces the noise with the output.
        const auto expected = reference(channelsOf(buffer), s);
        rig.processInBlocks(buffer, 401);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_NEAR(buffer.getSample(ch, i), expected[static_cast<size_t>(ch)][static_cast<size_t>(i)], 2.0e-5)
                    << "bpm " << c.bpm << " channel " << ch << " sample " << i;
    }
}

TEST(ShufflerEffect, MonoBufferFeedsBothSidesAndWritesOnlyItsChannel)
{
    Rig stereoRig;
    Rig monoRig;
    for (auto* rig : { &stereoRig, &monoRig })
    {
        rig->set("probability", 0.6f);
        rig->set("reverse", 0.3f);
        rig->set("pitch", 3.0f);
    }
    juce::AudioBuffer<float> stereo(2, 20000);
    zorv::test::fillNoise(stereo, 8u, 0.5f);
    // Both stereo channels carry the same noise, so the left output can be compared directly with
    // the mono one.
    stereo.copyFrom(1, 0, stereo, 0, 0, stereo.getNumSamples());
    juce::AudioBuffer<float> mono(1, 20000);
    mono.copyFrom(0, 0, stereo, 0, 0, stereo.getNumSamples());

    stereoRig.processInBlocks(stereo, 512);
    monoRig.processInBlocks(mono, 512);
    for (int i = 0; i < mono.getNumSamples(); ++i)
        ASSERT_EQ(mono.getSample(0, i), stereo.getSample(0, i)) << i;
}

TEST(ShufflerEffect, TwoNewShufflersPlayTheSameSequence)
{
    Rig first;
    Rig second;
    for (auto* rig : { &first, &second })
    {
        rig->set("probability", 0.5f);
        rig->set("reverse", 0.5f);
        rig->set("jitter", 0.4f);
        rig->set("pitch", 4.0f);
    }
    juce::AudioBuffer<float> a(2, 30000);
    zorv::test::fillNoise(a, 12u, 0.5f);
    juce::AudioBuffer<float> b(a);
    first.processInBlocks(a, 512);
    // The second rig uses half the block size, so equality also shows that block boundaries affect
    // neither the draws nor the audio.
    second.processInBlocks(b, 256);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ(a.getSample(ch, i), b.getSample(ch, i)) << ch << " " << i;
}
} // namespace
