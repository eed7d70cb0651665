#include "dsp/Effect.h"
#include "tests/support/EffectTestHelpers.h"
#include "tests/support/ExactlyEqual.h"

#include <utility>

namespace
{
using namespace zorv::test;

// Noise, a long silence (the chains settle and the silent shortcut takes over), a second
// burst and silence again.
Channels burstsAndSilence(float zero)
{
    constexpr int rate = 48000;
    Channels signal(2, Signal(static_cast<size_t>(rate * 10), zero));
    for (int c = 0; c < 2; ++c)
    {
        const auto first = randomNoise(rate / 2, 0.5f, 11 + c);
        const auto second = randomNoise(rate / 5, 0.5f, 21 + c);
        std::copy(first.begin(), first.end(), signal[static_cast<size_t>(c)].begin());
        std::copy(second.begin(), second.end(), signal[static_cast<size_t>(c)].begin() + rate * 8 + 77);
    }
    return signal;
}
} // namespace

// Effects whose oscillators run on while silent blocks are skipped. A negative zero counts as
// sound, so a rig fed negative zeros runs the full per-sample path through every silent
// stretch, while the rig fed positive zeros may skip. Both must sound the same: nothing of the
// tail is lost and the oscillators run on through the skipped blocks.
TEST(SilentBlockSkip, SkippedSilenceSoundsLikeTheFullPath)
{
    struct Case
    {
        const char* name;
        int type;
        std::vector<std::pair<const char*, float>> settings;
    };
    const Case cases[] {
        {"phaser defaults", 11, {}},
        {"phaser mono sweep, negative feedback, synced", 11,
         {{"stereo", 0.0f}, {"stages", 12.0f}, {"feedback", -0.9f}, {"timing", 1.0f}, {"division", 1.0f}}},
        {"phaser fast, few stages", 11, {{"rate", 7.0f}, {"stages", 2.0f}, {"stereo", 1.0f}, {"mix", 0.5f}}},
        {"barberpole defaults", 19, {}},
        {"barberpole down, most stages", 19,
         {{"direction", 0.0f}, {"stages", 16.0f}, {"feedback", 0.9f}, {"timing", 1.0f}, {"division", 3.0f}}},
        {"frequency shifter with feedback", 6, {{"shift", 300.0f}, {"feedback", 0.7f}, {"stereo", 0.5f}}},
        {"frequency shifter down, half wet", 6, {{"shift", -1000.0f}, {"fine", 3.0f}, {"mix", 0.5f}}},
        {"ring sine, right channel offset", 4, {{"carrier", 440.0f}, {"stereoPhase", 90.0f}}},
        {"ring noise carrier", 4, {{"waveform", 8.0f}, {"mix", 0.6f}}},
        {"ring sample and hold", 4, {{"waveform", 9.0f}, {"carrier", 30.0f}}},
        {"flange defaults", 10, {}},
        {"flange negative feedback, dark tone, synced", 10,
         {{"feedback", -0.95f}, {"tone", 600.0f}, {"timing", 1.0f}, {"baseDelay", 12.0f}, {"depth", 10.0f}}},
        {"doubler defaults", 12, {}},
        {"doubler most feedback", 12, {{"feedback", 0.6f}, {"detune", 30.0f}, {"rate", 3.0f}}},
        {"chorus defaults", 13, {}},
        {"chorus six voices, negative feedback", 13, {{"voices", 6.0f}, {"feedback", -0.9f}, {"delay", 45.0f}, {"depth", 36.0f}}},
        {"doppler defaults", 17, {}},
        {"doppler orbiting", 17, {{"orbit", 0.8f}, {"feedback", 0.3f}, {"rate", 3.0f}, {"width", 2.0f}}},
    };
    const auto plus = burstsAndSilence(0.0f);
    const auto minus = burstsAndSilence(-0.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EffectTestRig skipping(c.type, {}), full(c.type, {});
        skipping.set("mix", 1.0f);
        full.set("mix", 1.0f);
        for (const auto& [id, value] : c.settings)
        {
            skipping.set(id, value);
            full.set(id, value);
        }
        const auto a = skipping.run(plus);
        const auto b = full.run(minus);
        double secondBurst = 0.0;
        int differing = 0;
        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < a[ch].size(); ++i)
            {
                if (! zorv::test::exactlyEqual(a[ch][i], b[ch][i])) // +0 equals -0
                    ++differing;
                if (i >= 48000 * 8)
                    secondBurst += std::abs(a[ch][i]);
            }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(secondBurst, 100.0);
        if (c.type == 19)
        {
            EXPECT_EQ(skipping.getEffect().getDisplayPhase(), full.getEffect().getDisplayPhase());
        }
    }
}
