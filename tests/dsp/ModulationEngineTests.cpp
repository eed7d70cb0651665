#include <gtest/gtest.h>

#include "dsp/ModulationEngine.h"
#include "processor/PluginProcessor.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/ExactlyEqual.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 480;
constexpr double twoPi = 6.283185307179586476925286766559;

// An independent model of the engine's generator, for expected draws.
struct ReferenceGenerator
{
    std::uint64_t s = (std::uint64_t('Z') << 24) | (std::uint64_t('V') << 16) | (std::uint64_t('I') << 8) | 'F';

    float next()
    {
        s = (s * 25214903917ULL + 11ULL) % (1ULL << 48);
        const double u = double(std::uint32_t(s >> 16)) / 4294967296.0;
        return float(u < 0.9999999 ? u : 0.9999999);
    }
    float bipolar() { return 2.0f * next() - 1.0f; }
};

class EngineFixture : public ::testing::Test
{
protected:
    ZorvVeskAudioProcessor processor;
    juce::AudioProcessorValueTreeState& tree = processor.getParameterTree();
    ModulationEngine engine;

    void SetUp() override
    {
        // Slow free motion sources: they draw once in the first block and then not for minutes.
        for (const char* id : {"displaceMode", "affectMode", "alterMode"})
            set(id, 0.0f);
        for (const char* id : {"displaceRate", "affectRate", "alterRate"})
            set(id, 0.005f);
        engine.prepare(rate, tree);
    }

    void set(const char* id, float value)
    {
        auto* p = tree.getParameter(id);
        ASSERT_NE(p, nullptr) << id;
        p->setValueNotifyingHost(p->convertTo0to1(value));
    }

    void run(int blocks = 1, bool playing = false, double quarterNotes = 0.0, bool valid = false,
             bool restarted = false, double tempo = 120.0, int samples = block)
    {
        for (int i = 0; i < blocks; ++i)
        {
            engine.processBlock(tree, tempo, samples, restarted, {quarterNotes, valid}, playing);
            engine.clearNoteOnFlag();
        }
    }

    // LFO 4 as a plain free bipolar LFO of the given shape at 1 Hz.
    void freeLfo4(int shape)
    {
        set("lfo4Mode", 0.0f);
        set("lfo4Rate", 1.0f);
        set("lfo4Shape", static_cast<float>(shape));
        set("lfo4Unipolar", 0.0f);
    }

    void route(int index, int source, int destination, float amount, int curve = 0)
    {
        const auto nn = juce::String(index).paddedLeft('0', 2);
        set(("mod" + nn + "Enabled").toRawUTF8(), 1.0f);
        set(("mod" + nn + "Source").toRawUTF8(), static_cast<float>(source));
        set(("mod" + nn + "Destination").toRawUTF8(), static_cast<float>(destination));
        set(("mod" + nn + "Amount").toRawUTF8(), amount);
        set(("mod" + nn + "Curve").toRawUTF8(), static_cast<float>(curve));
    }
};
} // namespace

TEST_F(EngineFixture, LfoShapesFollowTheirWaveformsOverACycle)
{
    struct Shape
    {
        int shape;
        double (*wave)(double);
    };
    const Shape shapes[] = {
        {0, [](double x) { return std::sin(twoPi * x); }},
        {1, [](double x) { return 1.0 - 4.0 * std::abs(x - 0.5); }},
        {2, [](double x) { return 2.0 * x - 1.0; }},
        {3, [](double x) { return 1.0 - 2.0 * x; }},
        {4, [](double x) { return x < 0.5 ? 1.0 : -1.0; }},
    };
    for (const auto& s : shapes)
    {
        freeLfo4(s.shape);
        engine.prepare(rate, tree);
        for (int b = 1; b <= 100; ++b)
        {
            run();
            // 1 Hz at 48 kHz in 480-sample blocks moves the phase by exactly 0.01 per block.
            const double x = std::fmod(b * 0.01, 1.0);
            const bool atEdge = std::abs(x - 0.5) < 1e-9 || b % 100 == 0;
            if (atEdge && s.shape >= 2)
                continue; // a jump of the wave: rounding of the accumulated phase decides the side
            EXPECT_NEAR(engine.getSourceValue(4), s.wave(x), 1e-4) << "shape " << s.shape << " block " << b;
        }
    }
}

TEST_F(EngineFixture, SquareAndTriangleAtTheirEdges)
{
    // Following the host position gives exact phases: 1/4 division, one beat per cycle.
    set("lfo1Unipolar", 0.0f);
    set("lfo1Shape", 4.0f);
    run(1, true, 0.5, true);
    EXPECT_FLOAT_EQ(engine.getSourceValue(1), -1.0f);
    run(1, true, 0.25, true);
    EXPECT_FLOAT_EQ(engine.getSourceValue(1), 1.0f);

    set("lfo1Shape", 1.0f);
    run(1, true, 0.5, true);
    EXPECT_FLOAT_EQ(engine.getSourceValue(1), 1.0f);
    run(1, true, 2.0, true);
    EXPECT_FLOAT_EQ(engine.getSourceValue(1), -1.0f);
}

TEST_F(EngineFixture, SyncedRateFollowsTempoAndDivision)
{
    struct Case
    {
        int division, modifier;
        double tempo, expectedHz;
    };
    const Case cases[] = {
        {2, 0, 120.0, 2.0},       // 1/4 at 120 BPM
        {0, 0, 120.0, 0.5},       // 1/1 = 4 beats
        {3, 1, 120.0, 4.0 / 1.5}, // dotted 1/8
        {4, 2, 90.0, 1.5 / 0.25 / (2.0 / 3.0)},
        {10, 0, 120.0, 2.0 / 64.0}, // 16 bars
        {2, 0, -5.0, 2.0},          // a tempo that is not above 0 counts as 120
    };
    for (const auto& c : cases)
    {
        set("lfo1Division", static_cast<float>(c.division));
        set("lfo1Modifier", static_cast<float>(c.modifier));
        run(1, false, 0, false, false, c.tempo);
        EXPECT_NEAR(engine.getModulatorRate(0), c.expectedHz, 1e-9) << c.division << "/" << c.modifier;
    }
}

TEST_F(EngineFixture, FollowModeLocksThePhaseToTheHostPosition)
{
    set("lfo1Shape", 2.0f); // saw up, unipolar by default: the source equals the phase
    set("lfo1Phase", 0.25f);
    set("lfo1Division", 3.0f); // 1/8 = 0.5 beats
    const double positions[] = {0.0, 0.1, 7.3, 2.05, 100.6, 3.3};
    for (double q : positions)
    {
        run(1, true, q, true);
        const double expected = std::fmod(q / 0.5 + 0.25, 1.0);
        EXPECT_NEAR(engine.getSourceValue(1), expected, 1e-5) << q;
    }
}

TEST_F(EngineFixture, StoppedSyncedLfoHoldsUnlessRunWhileStopped)
{
    set("lfo1Shape", 2.0f);
    run(10, true, 1.3, true);
    const float held = engine.getSourceValue(1);
    set("lfo1RunStopped", 0.0f);
    run(20, false);
    EXPECT_FLOAT_EQ(engine.getSourceValue(1), held);

    set("lfo1RunStopped", 1.0f);
    run(1, false);
    // Free-running from the held phase at 2 Hz (1/4 at 120 BPM): 480 samples add 0.02.
    EXPECT_NEAR(engine.getSourceValue(1), std::fmod(held + 0.02, 1.0), 1e-5);
}

TEST_F(EngineFixture, RetriggerRestartsAFreeLfoAndFadesItIn)
{
    freeLfo4(2);
    set("lfo4Retrigger", 1.0f);
    set("lfo4Fade", 1.0f);
    set("lfo4Phase", 0.3f);
    run(37);
    engine.handleMidiEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100));
    run();
    // Restarted at the phase offset, already advanced by one block, and faded in by one block.
    const double dt = block / rate;
    EXPECT_NEAR(engine.getSourceValue(4), (2.0 * (0.3 + 0.01) - 1.0) * dt, 1e-5);
    run(9);
    EXPECT_NEAR(engine.getSourceValue(4), (2.0 * (0.3 + 0.1) - 1.0) * 10 * dt, 1e-4);

    // A unipolar LFO fades in from the middle.
    set("lfo4Unipolar", 1.0f);
    engine.handleMidiEvent(juce::MidiMessage::noteOn(1, 61, (juce::uint8) 100));
    run();
    EXPECT_NEAR(engine.getSourceValue(4), 0.5 * (2.0 * 0.31 - 1.0) * dt + 0.5, 1e-5);
}

TEST_F(EngineFixture, RandomSourcesReproduceTheGeneratorSequence)
{
    freeLfo4(5); // sample and hold
    set("lfo5Mode", 0.0f);
    set("lfo5Shape", 5.0f);
    set("lfo5Unipolar", 0.0f);
    set("lfo5Rate", 1.0f);
    engine.prepare(rate, tree);

    ReferenceGenerator g;
    for (int i = 0; i < 16; ++i)
        g.next(); // the fixture's prepare: its reset drew 16 values (the generator is never reseeded)
    const float driftTarget = g.bipolar();
    float lfoHold[6];
    for (auto& h : lfoHold)
    {
        h = g.bipolar();
        g.bipolar();
    }
    for (int m = 0; m < 3; ++m)
        g.next();

    run();
    EXPECT_FLOAT_EQ(engine.getSourceValue(4), lfoHold[3]);
    EXPECT_FLOAT_EQ(engine.getSourceValue(5), lfoHold[4]);
    for (int m = 0; m < 3; ++m)
        g.next(); // the motion sources' first targets

    const float dt = float(block) / float(rate);
    float drift = (driftTarget - 0.0f) * juce::jlimit(0.001f, 0.25f, 0.7f * dt);
    EXPECT_FLOAT_EQ(engine.getSourceValue(15), drift);

    // Around block 100 the phase crosses into the next cycle: LFO 4 then LFO 5 draw anew.
    const float newHold4 = g.bipolar();
    const float newHold5 = g.bipolar();
    int changedAt = -1;
    for (int b = 2; b <= 105 && changedAt < 0; ++b)
    {
        run();
        if (! zorv::test::exactlyEqual(engine.getSourceValue(4), lfoHold[3]))
            changedAt = b;
        else
            EXPECT_FLOAT_EQ(engine.getSourceValue(5), lfoHold[4]);
    }
    EXPECT_GE(changedAt, 100);
    EXPECT_LE(changedAt, 101);
    EXPECT_FLOAT_EQ(engine.getSourceValue(4), newHold4);
    EXPECT_FLOAT_EQ(engine.getSourceValue(5), newHold5);

    // Random per hit takes the next draw at a note-on.
    engine.handleMidiEvent(juce::MidiMessage::noteOn(1, 64, (juce::uint8) 127));
    const float hit = g.bipolar();
    run();
    EXPECT_FLOAT_EQ(engine.getSourceValue(14), hit);
    EXPECT_FLOAT_EQ(engine.getSourceValue(11), 1.0f);
    EXPECT_NEAR(engine.getSourceValue(12), 2.0f * 64.0f / 127.0f - 1.0f, 1e-6);
}

TEST_F(EngineFixture, MotionSourcesKeepTheirSignRules)
{
    set("displaceRange", 0.0f);
    set("affectRange", 1.0f);
    for (const char* id : {"displaceRate", "affectRate", "alterRate"})
        set(id, 4.0f); // a new target every 12000 samples
    for (const char* id : {"displaceSmooth", "affectSmooth", "alterSmooth"})
        set(id, 0.0f);
    engine.prepare(rate, tree);

    float lastAlterSign = 0.0f;
    int alterFlips = 0;
    for (int b = 0; b < 2000; ++b)
    {
        run();
        EXPECT_EQ(engine.getSourceValue(7), 0.0f);
        EXPECT_LE(engine.getSourceValue(8), 0.0f);
        const float alter = engine.getSourceValue(9);
        if (b % 25 == 24 && std::abs(alter) > 0.3f)
        {
            const float sign = alter > 0.0f ? 1.0f : -1.0f;
            if (! zorv::test::exactlyEqual(lastAlterSign, 0.0f) && ! zorv::test::exactlyEqual(sign, lastAlterSign))
                ++alterFlips;
            lastAlterSign = sign;
        }
    }
    // Sampled once per target period, Alter's sign flips every time.
    EXPECT_GT(alterFlips, 70);
}

TEST_F(EngineFixture, NoteEnvelopeDecaysButHoldsWhileANoteIsDown)
{
    set("lfo1Unipolar", 1.0f);
    const float dt = float(block) / float(rate);
    engine.handleMidiEvent(juce::MidiMessage::noteOn(1, 50, (juce::uint8) 90));
    run();
    EXPECT_NEAR(engine.getSourceValue(17), std::exp(-dt / 0.65f), 1e-6);
    run(400);
    EXPECT_NEAR(engine.getSourceValue(17), 0.12f, 1e-6);
    engine.handleMidiEvent(juce::MidiMessage::noteOff(1, 50));
    run();
    EXPECT_NEAR(engine.getSourceValue(17), 0.12f * std::exp(-dt / 0.65f), 1e-6);

    // All-notes-off releases the hold but keeps the level.
    engine.handleMidiEvent(juce::MidiMessage::noteOn(1, 51, (juce::uint8) 90));
    run(400);
    engine.handleMidiEvent(juce::MidiMessage::controllerEvent(1, 123, 0));
    run();
    EXPECT_NEAR(engine.getSourceValue(17), 0.12f * std::exp(-dt / 0.65f), 1e-6);

    engine.handleMidiEvent(juce::MidiMessage::controllerEvent(1, 1, 127));
    run();
    EXPECT_FLOAT_EQ(engine.getSourceValue(13), 1.0f);
}

TEST_F(EngineFixture, StepSequencersAdvanceAcrossBlockBoundaries)
{
    set("stepSeqPatternLength", 1.0f); // 3 steps
    set("stepSeq2PatternLength", 0.0f); // 2 steps
    set("stepSeq2Division", 0.0f); // 1/64: 1500 samples at 120 BPM
    // 1/16 at 120 BPM is 6000 samples per step.
    const int blockSizes[] = {512, 700, 4000, 6000, 13000, 1, 64, 20000};
    double left1 = 0.0, left2 = 0.0;
    int step1 = 0, step2 = 0;
    auto advance = [](double& left, int& step, int n, double stepSamples, int length) {
        if (left <= 0.0)
            left = stepSamples;
        left -= n;
        while (left <= 0.0)
        {
            step = (step + 1) % length;
            left += stepSamples;
        }
    };
    for (int n : blockSizes)
    {
        run(1, false, 0, false, false, 120.0, n);
        advance(left1, step1, n, 6000.0, 3);
        advance(left2, step2, n, 1500.0, 2);
        EXPECT_EQ(engine.getStepSequencerStep(0), step1) << n;
        EXPECT_EQ(engine.getStepSequencerStep(1), step2) << n;
    }

    // Default bipolar levels of the default pattern, no smoothing: step value g maps to 2g/7 - 1.
    const int pattern[] = {7, 2, 4};
    EXPECT_NEAR(engine.getSourceValue(10), 2.0f * pattern[step1] / 7.0f - 1.0f, 1e-6);
}

TEST_F(EngineFixture, StepSequencerSmoothingUsesItsTimeConstant)
{
    set("stepSeqSmooth", 1.0f);
    set("stepSeqBipolar", 0.0f);
    run(1, false, 0, false, false, 120.0, 480);
    const float dt = 480.0f / 48000.0f;
    const float k = 1.0f - std::exp(-dt / 0.25f);
    EXPECT_NEAR(engine.getSourceValue(10), 1.0f * k, 1e-6); // first step 7 of 7, unipolar
}

TEST_F(EngineFixture, MatrixSumsSaturateAfterEveryRoute)
{
    freeLfo4(4); // bipolar square at +1 for the first half cycle
    const int destination = 54 + 3;
    route(1, 4, destination, 1.0f);
    route(2, 4, destination, 1.0f);
    run();
    EXPECT_FLOAT_EQ(engine.getDestinationOffset(destination), 1.0f);
    route(3, 4, destination, 1.0f);
    route(4, 4, destination, -1.0f);
    run();
    // 0.5, 1.0, then saturated at 1.0, then 0.5: the clamp after each route makes order matter.
    EXPECT_FLOAT_EQ(engine.getDestinationOffset(destination), 0.5f);

    // Curves shape the source value.
    EXPECT_FLOAT_EQ(applyModulationCurve(0.25f, 1), 0.5f);
    EXPECT_FLOAT_EQ(applyModulationCurve(-0.5f, 2), -0.25f);
    EXPECT_FLOAT_EQ(applyModulationCurve(3.0f, 0), 1.0f);
}

// Each pass clears only what the pass before wrote: an offset must still fall back to 0 once
// no route feeds it, whether the route moved on, was switched off or lost its source.
TEST_F(EngineFixture, OffsetsReturnToZeroWhenNoRouteFeedsThemAnyMore)
{
    freeLfo4(4); // bipolar square at +1 for the first half cycle; bipolar sources count half
    route(1, 4, 57, 1.0f);
    route(2, 4, 60, 0.5f);
    route(3, 4, 794, 1.0f);
    run();
    EXPECT_NEAR(engine.getDestinationOffset(57), 0.5f, 1e-6);
    EXPECT_NEAR(engine.getDestinationOffset(60), 0.25f, 1e-6);
    EXPECT_NEAR(engine.getDestinationOffset(794), 0.5f, 1e-6);

    route(1, 4, 58, 1.0f);     // moved to another destination
    set("mod02Enabled", 0.0f); // switched off
    set("mod03Source", 0.0f);  // source Off
    run();
    EXPECT_EQ(engine.getDestinationOffset(57), 0.0f);
    EXPECT_NEAR(engine.getDestinationOffset(58), 0.5f, 1e-6);
    EXPECT_EQ(engine.getDestinationOffset(60), 0.0f);
    EXPECT_EQ(engine.getDestinationOffset(794), 0.0f);

    set("mod01Enabled", 0.0f);
    run();
    for (int destination = 0; destination < numModulationDestinations; ++destination)
        ASSERT_EQ(engine.getDestinationOffset(destination), 0.0f) << destination;
}

TEST_F(EngineFixture, VeskPassRunsFirstAndMovesSourceSixteen)
{
    set("vesk", 0.8f);
    set("lfo4Mode", 0.0f);
    set("lfo4Shape", 4.0f);
    set("lfo4Unipolar", 1.0f); // unipolar square at 1
    route(1, 4, veskDestination, 0.5f);
    route(2, 16, veskDestination, 1.0f); // Vesk into itself: skipped
    route(3, 16, 100, 0.25f);            // sees the modulated Vesk
    run();
    EXPECT_FLOAT_EQ(engine.getDestinationOffset(veskDestination), 0.5f);
    EXPECT_FLOAT_EQ(engine.getSourceValue(16), 1.0f);
    EXPECT_FLOAT_EQ(engine.getDestinationOffset(100), 0.25f);

    route(1, 0, 120, 1.0f); // source Off does nothing
    run();
    EXPECT_EQ(engine.getDestinationOffset(120), 0.0f);
}

// The engine reads the parameters it bound at prepare(); a block handed another tree reads
// that tree from then on, and the prepared one again when it comes back.
TEST_F(EngineFixture, ReadsTheTreeOfTheBlockEvenIfAnotherWasPrepared)
{
    ZorvVeskAudioProcessor other;
    auto& otherTree = other.getParameterTree();
    set("vesk", 0.25f);
    auto* otherVesk = otherTree.getParameter("vesk");
    ASSERT_NE(otherVesk, nullptr);
    otherVesk->setValueNotifyingHost(otherVesk->convertTo0to1(0.75f));

    run();
    EXPECT_FLOAT_EQ(engine.getSourceValue(16), 0.25f);
    engine.processBlock(otherTree, 120.0, block, false, {}, false);
    EXPECT_FLOAT_EQ(engine.getSourceValue(16), 0.75f);
    run();
    EXPECT_FLOAT_EQ(engine.getSourceValue(16), 0.25f);

    set("vesk", 0.5f);
    run();
    EXPECT_FLOAT_EQ(engine.getSourceValue(16), 0.5f) << "bound values follow the parameter";
}

TEST_F(EngineFixture, IoRoutesFadeSlotsInAndOut)
{
    set("lfo4Mode", 0.0f);
    set("lfo4Shape", 4.0f);
    set("lfo4Unipolar", 1.0f);
    set("slot03Bypass", 1.0f);
    route(1, 4, 704 + 2, -1.0f); // bypassed slot 3 faded in
    route(2, 4, 704 + 5, 0.5f);  // active slot 6 half out
    run();
    EXPECT_FLOAT_EQ(engine.getSlotActivation(2), 1.0f);
    EXPECT_TRUE(engine.isSlotActivationModulated(2));
    EXPECT_FLOAT_EQ(engine.getSlotActivation(5), 0.5f);
    EXPECT_FLOAT_EQ(engine.getDisplaySlotActivation(5), 0.5f);
    EXPECT_TRUE(engine.getDisplaySlotModulated(5));
    EXPECT_FLOAT_EQ(engine.getSlotActivation(0), 1.0f);
    EXPECT_FALSE(engine.isSlotActivationModulated(0));
    EXPECT_FLOAT_EQ(engine.getSlotActivation(10), 1.0f);
    EXPECT_FLOAT_EQ(engine.getSlotActivation(-1), 1.0f);
}

TEST_F(EngineFixture, RateIntermodulationScalesByFourToTheMeanInput)
{
    // LFO 5 (bipolar square, +1) and LFO 6 (bipolar square shifted half a cycle, -1) modulate LFO 4.
    for (int k : {5, 6})
    {
        const auto prefix = "lfo" + juce::String(k);
        set((prefix + "Mode").toRawUTF8(), 0.0f);
        set((prefix + "Shape").toRawUTF8(), 4.0f);
        set((prefix + "Unipolar").toRawUTF8(), 0.0f);
        set((prefix + "Rate").toRawUTF8(), 0.01f);
    }
    set("lfo6Phase", 0.5f);
    freeLfo4(0);
    set("rateIntermod_3_4", 1.0f);
    set("rateIntermod_3_5", 1.0f);
    engine.prepare(rate, tree);
    run(2); // the factor reads the previous block's values
    EXPECT_NEAR(engine.getModulatorRate(3), 1.0, 1e-5);

    // One unipolar source at 1.0 maps to +1: factor 4.
    set("rateIntermod_3_5", 0.0f);
    set("lfo5Unipolar", 1.0f);
    run(2);
    EXPECT_NEAR(engine.getModulatorRate(3), 4.0, 4e-5);
    EXPECT_NEAR(engine.rateIntermodFactor(tree, 3), 4.0, 1e-12);
}

TEST_F(EngineFixture, StepLengthAndSyncedBeatsTables)
{
    EXPECT_DOUBLE_EQ(stepLengthSamples(2, 0, 120.0, 48000.0), 6000.0);
    EXPECT_DOUBLE_EQ(stepLengthSamples(9, 1, 120.0, 48000.0), 48000.0 * 1.5);
    EXPECT_DOUBLE_EQ(stepLengthSamples(0, 0, 1.0e9, 48000.0), 1.0);
    EXPECT_DOUBLE_EQ(syncedDivisionBeats(-4, 0), 4.0);
    EXPECT_DOUBLE_EQ(syncedDivisionBeats(7, 2), 8.0 * 2.0 / 3.0);
}

TEST_F(EngineFixture, ProcessBlockAllocatesNothing)
{
    for (int k = 1; k <= 6; ++k)
        set(("lfo" + juce::String(k) + "Shape").toRawUTF8(), static_cast<float>(k));
    for (int r = 1; r <= 32; ++r)
        route(r, r % 18 + 1, 54 + r * 7, 0.3f, r % 3);
    run(); // first block fills the parameter cache
    juce::MidiMessage on = juce::MidiMessage::noteOn(1, 40, (juce::uint8) 80);
    zorv::test::AllocationGuard guard;
    for (int b = 0; b < 50; ++b)
    {
        engine.handleMidiEvent(on);
        engine.processBlock(tree, 128.0, 256, b == 10, {b * 0.1, true}, true);
        engine.clearNoteOnFlag();
    }
    EXPECT_TRUE(guard.clean()) << guard.allocations() << " allocations, " << guard.frees() << " frees";
}
