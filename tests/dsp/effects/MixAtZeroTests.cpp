#include <gtest/gtest.h>

#include "dsp/effects/NullspaceReverbEffect.h"
#include "tests/support/EffectTestHelpers.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

// At mix 0 an effect leaves the signal as it was (the conformance tests hold that for every
// type) and does only the work a later raise of the mix can hear: types with a tail keep their
// lines fed, so raising the mix hears the tail they would have had, and what rests comes back
// without a step.
using namespace zorv::test;

namespace
{
// Noise, then silence; the mix is raised to 1 at raiseAt (a multiple of the block size).
Channels runWithRaise(EffectTestRig& rig, float startMix, int raiseAt, const Signal& signal)
{
    rig.set("mix", startMix);
    const Signal head(signal.begin(), signal.begin() + raiseAt);
    const Signal tail(signal.begin() + raiseAt, signal.end());
    auto out = rig.run({head, head}, 512);
    rig.set("mix", 1.0f);
    const auto rest = rig.run({tail, tail}, 512);
    for (size_t c = 0; c < out.size(); ++c)
        out[c].insert(out[c].end(), rest[c].begin(), rest[c].end());
    return out;
}

double wetEnergy(const Signal& out, const Signal& dry, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
    {
        const double d = out[static_cast<size_t>(i)] - dry[static_cast<size_t>(i)];
        sum += d * d;
    }
    return sum;
}
} // namespace

TEST(MixAtZero, TailsStayFedSoRaisingTheMixHearsThem)
{
    struct TailCase
    {
        const char* name;
        int type;
        std::map<std::string, float> values;
    };
    const std::vector<TailCase> cases {
        {"afterimage delay", 8, {{"time", 120.0f}, {"feedback", 0.6f}}},
        {"nullspace reverb", 9, {{"decay", 3.0f}}},
        {"comb", 1, {{"feedback", 0.985f}, {"tune", 60.0f}}},
    };
    constexpr int burst = 6144, raiseAt = 8192, total = 48000;
    Signal signal = lcgNoise(total, 0.5f, 21u);
    std::fill(signal.begin() + burst, signal.end(), 0.0f);

    for (const auto& c : cases)
    {
        EffectTestRig rested(c.type, EffectTestRig::Options {});
        EffectTestRig heard(c.type, EffectTestRig::Options {});
        for (auto* rig : {&rested, &heard})
            for (const auto& [id, value] : c.values)
                rig->set(id.c_str(), value);
        const auto restedOut = runWithRaise(rested, 0.0f, raiseAt, signal)[0];
        const auto heardOut = runWithRaise(heard, 1.0f, raiseAt, signal)[0];

        // Before the raise, the dry signal exactly.
        EXPECT_TRUE(std::equal(signal.begin(), signal.begin() + raiseAt, restedOut.begin())) << c.name;
        // After it (and after any ramp), about the tail the effect had at mix 1 all along.
        const int from = raiseAt + 2048;
        const double restedTail = wetEnergy(restedOut, signal, from, total);
        const double heardTail = wetEnergy(heardOut, signal, from, total);
        ASSERT_GT(heardTail, 1.0e-6) << c.name;
        EXPECT_GT(restedTail, 0.6 * heardTail) << c.name;
        EXPECT_LT(restedTail, 1.6 * heardTail) << c.name;
    }
}

// The reverb's output filters rest at mix 0; its wet share then ramps in from the dry signal
// instead of stepping to the tail that rang on meanwhile.
TEST(MixAtZero, ReverbTailRampsInWhenTheMixRises)
{
    constexpr int burst = 6144, raiseAt = 8192, total = 16384;
    Signal signal = lcgNoise(total, 0.5f, 22u);
    std::fill(signal.begin() + burst, signal.end(), 0.0f);
    EffectTestRig rig(9, EffectTestRig::Options {});
    rig.set("decay", 3.0f);
    const auto out = runWithRaise(rig, 0.0f, raiseAt, signal)[0];

    const int rampLength = static_cast<int>(48000.0 * ZorvSlotDSP::NullspaceReverbEngine::wetRampSeconds);
    float tailPeak = 0.0f;
    for (int i = raiseAt + rampLength; i < total; ++i)
        tailPeak = std::max(tailPeak, std::abs(out[static_cast<size_t>(i)]));
    ASSERT_GT(tailPeak, 0.01f);
    for (int i = 0; i < rampLength; ++i)
    {
        const float share = static_cast<float>(i + 1) / static_cast<float>(rampLength);
        ASSERT_LE(std::abs(out[static_cast<size_t>(raiseAt + i)]), share * 2.0f * tailPeak) << "sample " << i;
    }
    EXPECT_FALSE(rig.as<ZorvSlotDSP::NullspaceReverbEffect>().getEngine().isWetResting());
}

// A mix raised while the input is silent ramps in over that silence, so the first sound after
// it is heard exactly as from an instance that had the mix up all along (a restored state).
TEST(MixAtZero, AMixRaisedInSilenceSoundsLikeOneThatWasUpAllAlong)
{
    struct RaiseCase
    {
        const char* name;
        int type;
    };
    const std::vector<RaiseCase> cases {
        {"aperture filter", 0},
        {"comb", 1},
        {"vowel", 2},
        {"nullspace reverb", 9},
    };
    constexpr int silence = 4096, sound = 8192;
    const Signal quiet(static_cast<size_t>(silence), 0.0f);
    const Signal noise = lcgNoise(sound, 0.5f, 23u);

    for (const auto& c : cases)
    {
        EffectTestRig raised(c.type, EffectTestRig::Options {});
        raised.set("mix", 0.0f);
        raised.run({quiet, quiet}, 512);
        raised.set("mix", 1.0f);
        raised.run({quiet, quiet}, 512);
        const auto raisedOut = raised.run({noise, noise}, 512);

        EffectTestRig restored(c.type, EffectTestRig::Options {});
        restored.set("mix", 1.0f);
        restored.run({quiet, quiet}, 512);
        restored.run({quiet, quiet}, 512);
        const auto restoredOut = restored.run({noise, noise}, 512);

        ASSERT_EQ(raisedOut.size(), restoredOut.size()) << c.name;
        for (size_t ch = 0; ch < raisedOut.size(); ++ch)
        {
            double worst = 0.0;
            int firstOff = -1;
            for (size_t i = 0; i < raisedOut[ch].size(); ++i)
            {
                const double d = std::abs(static_cast<double>(raisedOut[ch][i]) - restoredOut[ch][i]);
                if (d > 1.0e-6 && firstOff < 0)
                    firstOff = static_cast<int>(i);
                worst = std::max(worst, d);
            }
            EXPECT_LE(worst, 1.0e-6) << c.name << " channel " << ch << ", first off at sample " << firstOff;
        }
    }
}
