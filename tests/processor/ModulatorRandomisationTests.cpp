/*
 * Predicts what each random action does to the parameters by replaying its draws on a second
 * generator with the same seed. A DrawModel seeds both generators and takes a snapshot of the
 * parameters; the test plays the expected draws into the model, runs the action, and lets check
 * compare the parameters and the next number of both generators. The order and number of draws are
 * therefore part of what is tested. The model has to be filled before the action runs, because its
 * blends start from the live values. Undo names and step boundaries are checked alongside.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "processor/RandomDraws.h"
#include "tests/processor/RandomPassesOf.h"

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace
{
// The order is fixed: entry s is modulator 6 + s in the lock list and in the amount arrays.
const char* const motionPrefixes[] = {"displace", "affect", "alter"};
// Indexed like the eleven profile amounts: 0 to 5 are the LFOs, 6 to 8 the motion sources, 9 and
// 10 the step sequencers.
const char* const modulatorLocks[] = {"lfo1Lock", "lfo2Lock",  "lfo3Lock",    "lfo4Lock",    "lfo5Lock",   "lfo6Lock",
                                      "displaceLock", "affectLock", "alterLock", "stepSeq1Lock", "stepSeq2Lock"};

juce::String lfoId(int lfo, const char* setting)
{
    return "lfo" + juce::String(lfo + 1) + setting;
}

juce::String motionId(int source, const char* setting)
{
    return juce::String(motionPrefixes[source]) + setting;
}

// The first sequencer's settings carry no number, although its lock does: k = 0 gives stepSeqSync,
// k = 1 gives stepSeq2Sync.
juce::String seqId(int k, const char* setting)
{
    return juce::String(k == 0 ? "stepSeq" : "stepSeq2") + setting;
}

// Steps count from 1 and are padded to two digits: step 0 is stepSeq01 in the first sequencer and
// stepSeq2_01 in the second.
juce::String stepId(int k, int step)
{
    return (k == 0 ? juce::String("stepSeq") : juce::String("stepSeq2_")) + juce::String(step + 1).paddedLeft('0', 2);
}

// Replays an action's draws on a twin generator and records the normalised value each parameter
// should end with; every parameter it does not write must keep its value.
struct DrawModel
{
    ZorvVeskAudioProcessor& p;
    juce::Random twin;
    // Holds just the parameters the action is predicted to write; an id absent from it means the
    // value in before must survive.
    std::map<juce::String, float> expected;
    std::vector<float> before;

    DrawModel(ZorvVeskAudioProcessor& processor, juce::int64 seed) : p(processor), twin(seed)
    {
        // Seeding and snapshot happen together, so locks and other settings must be in place
        // before a model is built. The snapshot follows the order of the parameter list, which
        // check relies on.
        p.getRandomiser().getRandomGenerator().setSeed(seed);
        for (auto* parameter : p.getParameterList())
            before.push_back(parameter->getValue());
    }

    float r() { return ZorvRandom::nextFloat(twin); }

    // A value already predicted wins over the live one, as the real action would see its own
    // earlier write.
    float current(const juce::String& id)
    {
        if (const auto it = expected.find(id); it != expected.end())
            return it->second;
        const auto* parameter = p.getParameterTree().getParameter(id);
        return parameter != nullptr ? parameter->getValue() : 0.0f;
    }

    // What the parameter reads back after a normalised write.
    void set(const juce::String& id, float normalised)
    {
        // A failed ASSERT leaves this function only; the test carries on with no prediction for
        // that id.
        auto* parameter = p.getParameterTree().getParameter(id);
        ASSERT_NE(parameter, nullptr) << id;
        // The round trip through the parameter's own units applies its snapping, so a stepped
        // parameter is expected at the step it lands on and not at the raw draw.
        const float clamped = juce::jlimit(0.0f, 1.0f, normalised);
        expected[id] = parameter->convertTo0to1(parameter->convertFrom0to1(clamped));
    }

    void setPlain(const juce::String& id, float plain)
    {
        auto* parameter = p.getParameterTree().getParameter(id);
        ASSERT_NE(parameter, nullptr) << id;
        set(id, parameter->convertTo0to1(plain));
    }

    void choice(const juce::String& id, float a)
    {
        // Value and chance are both drawn even when the value is then refused, which keeps the
        // number of draws independent of the amount. With a = 1 the draw is taken, with a = 0 only
        // if the chance is exactly 0.
        const float v = r();
        const float c = r();
        if (a >= c)
            set(id, v);
    }

    void toggle(const juce::String& id, float a)
    {
        // The switch takes its value from nextBool, not from a float, and before the chance; the
        // twin has to make the same kind of call in the same order.
        const bool b = ZorvRandom::nextBool(twin);
        const float c = r();
        if (a >= c)
            set(id, b ? 1.0f : 0.0f);
    }

    void blend(const juce::String& id, float a, float target)
    {
        // Moves the fraction a of the way to the target and draws nothing. Callers that want a
        // random target pass r() as the argument, so that draw comes even when a is 0.
        const float cur = current(id);
        set(id, cur + (target - cur) * a);
    }

    void pattern(int k, float a)
    {
        // Unlike choice, a step draws its chance first and its value only on a hit, so the number
        // of draws varies with the outcome. At a = 0 the sixteen chances are still drawn. Hits
        // store a whole number from 0 to 7.
        for (int n = 0; n < 16; ++n)
            if (r() <= a)
                setPlain(stepId(k, n), static_cast<float>(ZorvRandom::nextInt(twin, 8)));
    }

    void sequencer(int k, bool keepSync, float a)
    {
        choice(seqId(k, "Division"), a);
        choice(seqId(k, "Modifier"), a);
        // The smoothing target stays below 0.7, so the roll never aims at the upper part of the
        // range.
        blend(seqId(k, "Smooth"), a, 0.7f * r());
        toggle(seqId(k, "Bipolar"), a);
        if (!keepSync)
        {
            // Sync leans towards on: v = 0.8 switches it on, v = 0.9 off. When sync is kept, both
            // draws are left out altogether, so the pattern starts two draws earlier.
            const float v = r();
            const float c = r();
            if (a >= c)
                set(seqId(k, "Sync"), v < 0.85f ? 1.0f : 0.0f);
        }
        pattern(k, a);
    }

    void check()
    {
        const auto& list = p.getParameterList();
        for (size_t i = 0; i < list.size(); ++i)
        {
            const auto id = list[i]->getParameterID();
            const auto it = expected.find(id);
            // Parameters without a prediction are held to the snapshot, so a stray write anywhere
            // in the processor fails the test.
            const float want = it != expected.end() ? it->second : before[i];
            EXPECT_NEAR(list[i]->getValue(), want, 1.0e-6f) << id << (it != expected.end() ? " (drawn)" : " (kept)");
        }
        // Both generators made the same number of draws.
        EXPECT_EQ(p.getRandomiser().getRandomGenerator().nextInt(), twin.nextInt());
    }
};

// Locks are parameters too. Set them before building a DrawModel, or check reports them as
// changed.
void lock(ZorvVeskAudioProcessor& p, int modulator, bool on = true)
{
    setParameterNotifyingHost(p.getParameterTree(), modulatorLocks[modulator], on ? 1.0f : 0.0f);
}

// Settings far from any draw's reach, so a skipped write cannot pass for a drawn one.
void setDistinctSettings(ZorvVeskAudioProcessor& p)
{
    auto& tree = p.getParameterTree();
    for (int i = 0; i < 6; ++i)
    {
        // The spread gives each LFO its own values, rates from 0.1 to 0.75 and phases from 0.9
        // down to 0.35, so a setting taken from the wrong LFO is noticed.
        setParameterNormalisedNotifyingHost(tree, lfoId(i, "Rate"), 0.1f + 0.13f * static_cast<float>(i));
        setParameterNormalisedNotifyingHost(tree, lfoId(i, "Phase"), 0.9f - 0.11f * static_cast<float>(i));
        setParameterNotifyingHost(tree, lfoId(i, "Shape"), static_cast<float>(i));
        setParameterNotifyingHost(tree, lfoId(i, "PlaybackSync"), 0.0f);
    }
    for (int m = 0; m < 3; ++m)
        setParameterNormalisedNotifyingHost(tree, motionId(m, "Range"), 0.2f + 0.3f * static_cast<float>(m));
    // No model step writes the sequencer's retrigger or pattern length, so these values must come
    // through every roll unchanged.
    setParameterNotifyingHost(tree, "stepSeqRetrigger", 1.0f);
    setParameterNotifyingHost(tree, "stepSeqPatternLength", 5.0f);
}

// The settings roll as the twin sees it.
void modelSettings(DrawModel& m, const std::array<float, 11>& w, const std::set<int>& locked, bool keepTiming)
{
    // A locked source is skipped before its first draw, so locking one shifts the numbers that all
    // later sources receive.
    for (int i = 0; i < 6; ++i)
    {
        if (locked.count(i) != 0)
            continue;
        // Amounts outside 0..1 are limited first: 2 acts like 1 and -1 like 0.
        const float a = juce::jlimit(0.0f, 1.0f, w[static_cast<size_t>(i)]);
        m.choice(lfoId(i, "Shape"), a);
        if (!keepTiming)
            m.toggle(lfoId(i, "Mode"), a);
        m.blend(lfoId(i, "Rate"), a, m.r());
        m.choice(lfoId(i, "Division"), a);
        m.choice(lfoId(i, "Modifier"), a);
        m.blend(lfoId(i, "Phase"), a, m.r());
        m.blend(lfoId(i, "Fade"), a, 0.35f * m.r());
        m.blend(lfoId(i, "Smooth"), a, m.r());
        m.toggle(lfoId(i, "Unipolar"), a);
        m.toggle(lfoId(i, "Retrigger"), a);
    }
    for (int s = 0; s < 3; ++s)
    {
        if (locked.count(6 + s) != 0)
            continue;
        const float a = juce::jlimit(0.0f, 1.0f, w[static_cast<size_t>(6 + s)]);
        // The motion mode is rolled even when timing is kept; keepTiming holds back just the LFO
        // modes and the sequencer sync.
        m.toggle(motionId(s, "Mode"), a);
        m.blend(motionId(s, "Rate"), a, m.r());
        m.choice(motionId(s, "Division"), a);
        m.choice(motionId(s, "Modifier"), a);
        m.blend(motionId(s, "Smooth"), a, m.r());
        // The range target runs from 0.35 up to 1, so a full roll does not make a motion source
        // nearly still.
        m.blend(motionId(s, "Range"), a, 0.35f + 0.65f * m.r());
        m.toggle(motionId(s, "Unipolar"), a);
    }
    // The sequencers come last, after all LFOs and motion sources.
    for (int k = 0; k < 2; ++k)
        if (locked.count(9 + k) == 0)
            m.sequencer(k, keepTiming, juce::jlimit(0.0f, 1.0f, w[static_cast<size_t>(9 + k)]));
}

struct ModulatorFixture : ::testing::Test
{
    // The processor must be declared before the profile reference, which is initialised from it.
    // Each test gets its own fixture, so changed amounts and locks do not carry over.
    ZorvVeskAudioProcessor p;
    RandomisationProfile& profile = p.getRandomiser().getRandomisationProfile();

    void SetUp() override
    {
        setDistinctSettings(p);
        // Flush first, then clear: setup values that reached the state after the clear would turn
        // up in the history as an edit.
        p.flushParameterValuesToState();
        p.getUndoManager().clearUndoHistory();
    }
};
} // namespace

TEST(ModulatorDraws, ChoiceSwitchAndBlend)
{
    ZorvVeskAudioProcessor p;
    auto& tree = p.getParameterTree();
    auto* shape = tree.getParameter("lfo1Shape");
    auto* retrigger = tree.getParameter("lfo1Retrigger");
    auto* phase = tree.getParameter("lfo1Phase");
    setParameterNormalisedNotifyingHost(tree, "lfo1Phase", 0.2f);

    // Amount 1 always takes the draw, amount 0 never does (a chance of exactly 0 aside).
    for (int seed = 1; seed <= 20; ++seed)
    {
        SCOPED_TRACE(seed);
        // Works without a DrawModel, so the three basic draws are checked on their own before the
        // larger tests build on them.
        juce::Random twin(seed);
        p.getRandomiser().getRandomGenerator().setSeed(seed);
        const float before = shape->getValue();
        randomPassesOf(p).drawChoice("lfo1Shape", 0.0f);
        EXPECT_FLOAT_EQ(shape->getValue(), before);
        // The refused choice still used up a value and a chance, so the twin throws both away.
        ZorvRandom::nextFloat(twin);
        ZorvRandom::nextFloat(twin);

        const float v = ZorvRandom::nextFloat(twin);
        ZorvRandom::nextFloat(twin);
        randomPassesOf(p).drawChoice("lfo1Shape", 1.0f);
        EXPECT_NEAR(shape->getValue(), shape->convertTo0to1(shape->convertFrom0to1(v)), 1.0e-6f);

        // The bool is the value; the float after it is the chance, which amount 1 makes irrelevant
        // but which still has to be consumed.
        const bool b = ZorvRandom::nextBool(twin);
        ZorvRandom::nextFloat(twin);
        randomPassesOf(p).drawSwitch("lfo1Retrigger", 1.0f);
        EXPECT_FLOAT_EQ(retrigger->getValue(), b ? 1.0f : 0.0f);

        // The phase keeps its result from one seed to the next: 0.2 + 0.4 * 0.25 = 0.3 in the
        // first round, then 0.3 + 0.3 * 0.25 = 0.375, closing in on 0.6.
        const float cur = phase->getValue();
        randomPassesOf(p).drawBlend("lfo1Phase", 0.25f, 0.6f);
        EXPECT_NEAR(phase->getValue(), phase->convertTo0to1(phase->convertFrom0to1(cur + (0.6f - cur) * 0.25f)), 1.0e-6f);
        EXPECT_EQ(p.getRandomiser().getRandomGenerator().nextInt(), twin.nextInt()); // a blend draws nothing itself
    }
    // Unknown ids must be tolerated; the test passes here as long as the calls return.
    randomPassesOf(p).drawBlend("noSuchParameter", 1.0f, 0.5f);
    randomPassesOf(p).drawChoice("noSuchParameter", 1.0f);
}

TEST_F(ModulatorFixture, SettingsRollFollowsItsDrawOrder)
{
    const struct
    {
        const char* label;
        bool keepTiming;
        bool left;
        std::set<int> locked;
    } cases[] = {
        {"right amounts", false, false, {1, 7, 10}},
        {"left amounts, keep timing", true, true, {0, 6, 9}},
        {"nothing locked", false, true, {}},
    };
    profile.modsRight = {1.0f, 0.5f, 0.0f, 0.7f, 1.0f, 0.3f, 1.0f, 0.6f, 0.9f, 1.0f, 0.4f};
    // 2.0 and -1.0 sit at LFOs 5 and 6, which the case using these amounts leaves unlocked, so the
    // limiting is exercised.
    profile.modsLeft = {0.8f, 1.0f, 1.0f, 0.0f, 2.0f, -1.0f, 0.5f, 1.0f, 0.25f, 0.6f, 1.0f};
    int seed = 100;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // All eleven locks are written each time because the processor is shared by the cases and
        // would keep the previous set.
        for (int i = 0; i < 11; ++i)
            lock(p, i, c.locked.count(i) != 0);
        DrawModel model(p, ++seed);
        modelSettings(model, c.left ? profile.modsLeft : profile.modsRight, c.locked, c.keepTiming);
        randomPassesOf(p).randomiseModulatorSettings(c.keepTiming, c.left);
        model.check();
    }
}

TEST_F(ModulatorFixture, RandomiseModulatorsUsesLeftAmountsWhenKeepingTiming)
{
    // The two amount sets are opposite extremes, so reading the wrong one would either change
    // nothing or change far too much.
    profile.modsLeft.fill(1.0f);
    profile.modsRight.fill(0.0f);
    {
        DrawModel model(p, 7);
        modelSettings(model, profile.modsLeft, {}, true);
        p.getRandomiser().randomiseModulators(true);
        model.check();
        EXPECT_EQ(p.getUndoManager().getUndoDescription(), "Randomise modulators - keep timing");
    }
    {
        DrawModel model(p, 8);
        modelSettings(model, profile.modsRight, {}, false);
        p.getRandomiser().randomiseModulators(false); // the right amounts are all 0: only draws, no change
        model.check();
    }
}

TEST_F(ModulatorFixture, InternalSourcesKeepTimingAndPolarityAndLeaveTheSequencers)
{
    profile.modsLeft = {1.0f, 0.5f, 1.0f, 1.0f, 0.2f, 1.0f, 1.0f, 0.7f, 1.0f, 1.0f, 1.0f};
    lock(p, 2);
    lock(p, 8);
    DrawModel m(p, 4711);
    // Mode and Unipolar are absent from this sequence, and absent means not drawn: a roll that
    // drew and discarded them would put the generators out of step.
    for (int i = 0; i < 6; ++i)
    {
        if (i == 2)
            continue;
        const float a = profile.modsLeft[static_cast<size_t>(i)];
        m.choice(lfoId(i, "Shape"), a);
        m.blend(lfoId(i, "Rate"), a, m.r());
        m.choice(lfoId(i, "Division"), a);
        m.choice(lfoId(i, "Modifier"), a);
        m.blend(lfoId(i, "Phase"), a, m.r());
        m.blend(lfoId(i, "Fade"), a, 0.35f * m.r());
        m.blend(lfoId(i, "Smooth"), a, m.r());
        m.toggle(lfoId(i, "Retrigger"), a);
    }
    // Stops at 2 because the third motion source is locked above. No sequencer step follows,
    // although both sequencers have amount 1.
    for (int s = 0; s < 2; ++s)
    {
        const float a = profile.modsLeft[static_cast<size_t>(6 + s)];
        m.blend(motionId(s, "Rate"), a, m.r());
        m.choice(motionId(s, "Division"), a);
        m.choice(motionId(s, "Modifier"), a);
        m.blend(motionId(s, "Smooth"), a, m.r());
        m.blend(motionId(s, "Range"), a, 0.35f + 0.65f * m.r());
    }
    p.getRandomiser().randomiseInternalSources();
    m.check();
    EXPECT_EQ(p.getUndoManager().getUndoDescription(), "Randomise internal modulation sources");
}

TEST_F(ModulatorFixture, HeaderRollsDrawTheirFewSettings)
{
    // Indexed by modulator like the other amounts, so the cases expect 0.3 for LFO 1, 0.6 for LFO
    // 6, 0.5 for Affect and 0.75 for the first sequencer.
    profile.headerRandom = {0.3f, 1.0f, 1.0f, 1.0f, 1.0f, 0.6f, 1.0f, 0.5f, 1.0f, 0.75f, 1.0f};
    const auto lfoHeader = [](DrawModel& m, int i, float a)
    {
        m.choice(lfoId(i, "Shape"), a);
        m.blend(lfoId(i, "Rate"), a, m.r());
        m.choice(lfoId(i, "Division"), a);
        m.choice(lfoId(i, "Modifier"), a);
        m.blend(lfoId(i, "Smooth"), a, m.r());
    };
    const auto motionHeader = [](DrawModel& m, int s, float a)
    {
        m.blend(motionId(s, "Rate"), a, m.r());
        m.choice(motionId(s, "Division"), a);
        m.choice(motionId(s, "Modifier"), a);
        m.blend(motionId(s, "Smooth"), a, m.r());
    };
    const struct
    {
        // Arguments past the end fall back to the last source: 12 acts on LFO 6 and 7 on Alter,
        // and the undo name follows the source really used.
        const char* name;
        std::function<void()> run;
        std::function<void(DrawModel&)> model;
    } cases[] = {
        {"Randomise LFO 1 header", [this] { p.getRandomiser().randomiseLfoHeader(0); }, [&](DrawModel& m) { lfoHeader(m, 0, 0.3f); }},
        {"Randomise LFO 6 header", [this] { p.getRandomiser().randomiseLfoHeader(5); }, [&](DrawModel& m) { lfoHeader(m, 5, 0.6f); }},
        {"Randomise LFO 6 header", [this] { p.getRandomiser().randomiseLfoHeader(12); }, [&](DrawModel& m) { lfoHeader(m, 5, 0.6f); }},
        {"Randomise Displace header", [this] { p.getRandomiser().randomiseMotionSourceHeader(0); },
         [&](DrawModel& m) { motionHeader(m, 0, 1.0f); }},
        {"Randomise Affect header", [this] { p.getRandomiser().randomiseMotionSourceHeader(1); },
         [&](DrawModel& m) { motionHeader(m, 1, 0.5f); }},
        {"Randomise Alter header", [this] { p.getRandomiser().randomiseMotionSourceHeader(7); },
         [&](DrawModel& m) { motionHeader(m, 2, 1.0f); }},
        {"Randomise Step Sequencer 1 pattern header", [this] { p.getRandomiser().randomiseStepSequencerHeader(0); },
         [](DrawModel& m) { m.pattern(0, 0.75f); }},
        {"Randomise Step Sequencer 2 pattern header", [this] { p.getRandomiser().randomiseStepSequencerHeader(1); },
         [](DrawModel& m) { m.pattern(1, 1.0f); }},
    };
    int seed = 40;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DrawModel m(p, ++seed);
        // The model goes first. Its blends read the live parameter, and after the action they
        // would start from values already changed.
        c.model(m);
        c.run();
        m.check();
        EXPECT_EQ(p.getUndoManager().getUndoDescription(), c.name);
    }
}

TEST_F(ModulatorFixture, LockedHeadersDrawNothing)
{
    for (int i = 0; i < 11; ++i)
        lock(p, i);
    p.flushParameterValuesToState();
    p.getUndoManager().clearUndoHistory();
    const std::function<void()> actions[] = {
        [this] { p.getRandomiser().randomiseLfoHeader(3); },          [this] { p.getRandomiser().randomiseMotionSourceHeader(2); },
        [this] { p.getRandomiser().randomiseStepSequencerHeader(1); }, [this] { p.getRandomiser().randomiseStepSequencerAction(0); },
        [this] { p.getRandomiser().randomiseModulators(false); },      [this] { p.getRandomiser().randomiseInternalSources(); },
        [this] { p.getRandomiser().shuffleLfos(false); },
    };
    for (const auto& run : actions)
    {
        // The model is left without predictions, so check demands that no parameter moved and that
        // not a single number was drawn.
        DrawModel m(p, 3);
        run();
        m.check();
    }
    // The LFO and motion headers open no transaction at all when locked.
    p.getUndoManager().clearUndoHistory();
    // The history is empty at this point, so a transaction opened by either call with its name
    // would be seen in the description.
    p.getRandomiser().randomiseLfoHeader(0);
    p.getRandomiser().randomiseMotionSourceHeader(0);
    EXPECT_EQ(p.getUndoManager().getUndoDescription(), "");
}

TEST_F(ModulatorFixture, StepSequencerDiceRollsEverythingAtFullStrength)
{
    const struct
    {
        // The argument is limited to the two sequencers: 5 acts on the second and -1 on the first.
        int argument;
        int sequencer;
        const char* name;
    } cases[] = {
        {0, 0, "Randomise Step Sequencer 1"},
        {1, 1, "Randomise Step Sequencer 2"},
        {5, 1, "Randomise Step Sequencer 2"},
        {-1, 0, "Randomise Step Sequencer 1"},
    };
    int seed = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.argument);
        DrawModel m(p, ++seed);
        // Full strength is passed whatever the profile says. Every step of the pattern then hits,
        // so it takes sixteen chances and sixteen values.
        m.sequencer(c.sequencer, false, 1.0f);
        p.getRandomiser().randomiseStepSequencerAction(c.argument);
        m.check();
        EXPECT_EQ(p.getUndoManager().getUndoDescription(), c.name);
    }
}

TEST_F(ModulatorFixture, StepPatternAndSequencerAtPartialStrength)
{
    const struct
    {
        // A strength of 3 is expected to behave like 1, and a strength of 0 must still consume its
        // chances, which check verifies through the generators.
        const char* label;
        std::function<void()> run;
        std::function<void(DrawModel&)> model;
    } cases[] = {
        {"pattern at 0.5", [this] { randomPassesOf(p).randomiseStepPattern(0, 0.5f); }, [](DrawModel& m) { m.pattern(0, 0.5f); }},
        {"pattern at 0", [this] { randomPassesOf(p).randomiseStepPattern(1, 0.0f); }, [](DrawModel& m) { m.pattern(1, 0.0f); }},
        {"pattern above 1", [this] { randomPassesOf(p).randomiseStepPattern(1, 3.0f); }, [](DrawModel& m) { m.pattern(1, 1.0f); }},
        {"sequencer keeping sync", [this] { randomPassesOf(p).randomiseStepSequencer(1, true, 0.4f); },
         [](DrawModel& m) { m.sequencer(1, true, 0.4f); }},
        {"sequencer at 0.6", [this] { randomPassesOf(p).randomiseStepSequencer(0, false, 0.6f); },
         [](DrawModel& m) { m.sequencer(0, false, 0.6f); }},
    };
    int seed = 60;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        DrawModel m(p, ++seed);
        c.model(m);
        c.run();
        m.check();
    }

    // With the full dice the transport sync comes out on about 85 % of the time.
    int syncOn = 0;
    // At full strength the sync draw is always taken, so about 0.85 * 400 = 340 rolls should
    // switch it on; the limits of 300 and 380 leave wide room. The generator continues from the
    // last case's seed, so the count is repeatable.
    constexpr int rolls = 400;
    for (int i = 0; i < rolls; ++i)
    {
        randomPassesOf(p).randomiseStepSequencer(0, false, 1.0f);
        syncOn += p.getParameterTree().getRawParameterValue("stepSeqSync")->load() >= 0.5f ? 1 : 0;
    }
    EXPECT_GT(syncOn, rolls * 3 / 4);
    EXPECT_LT(syncOn, rolls * 19 / 20);
}

namespace
{
void modelShuffle(DrawModel& m, const std::set<int>& locked, bool keepTiming, const std::array<float, 6>& w)
{
    std::vector<int> unlocked;
    for (int i = 0; i < 6; ++i)
        if (locked.count(i) == 0)
            unlocked.push_back(i);
    // With fewer than two candidates the shuffle ends before its first draw, so even the donor
    // order is not drawn.
    if (unlocked.size() < 2)
        return;
    // The donor order is drawn once for all groups: an LFO takes whatever it accepts from one and
    // the same donor, which may be itself.
    auto donors = unlocked;
    ZorvRandom::shuffle(m.twin, donors);
    for (const char* group : {"Shape", "Mode", "Rate", "Division", "Modifier", "Phase", "Fade", "Smooth", "Unipolar",
                              "Retrigger"})
    {
        // Keeping the timing leaves out the mode alone, along with its chances; rate, division and
        // modifier still travel.
        if (keepTiming && juce::String(group) == "Mode")
            continue;
        // All six values are read before any is written. If LFO 1 and LFO 2 trade places, the
        // write to LFO 1 would otherwise destroy what LFO 2 is about to receive.
        std::array<float, 6> values{};
        for (int i = 0; i < 6; ++i)
            values[static_cast<size_t>(i)] = m.current(lfoId(i, group));
        for (size_t j = 0; j < unlocked.size(); ++j)
        {
            // Amount and chance belong to the receiver. With LFO 3 locked, j = 2 is LFO 4 and uses
            // w[3]. A refused receiver keeps its own value while its donor's may still go out, so
            // a setting can end up in two LFOs.
            const int t = unlocked[j];
            if (juce::jlimit(0.0f, 1.0f, w[static_cast<size_t>(t)]) >= m.r())
                m.set(lfoId(t, group), values[static_cast<size_t>(donors[j])]);
        }
    }
}
} // namespace

TEST_F(ModulatorFixture, ShuffleLfosPassesSettingsGroupsBetweenUnlockedLfos)
{
    profile.shuffleLeft = {1.0f, 0.5f, 1.0f, 0.0f, 1.0f, 0.8f};
    profile.shuffleRight = {0.7f, 1.0f, 1.0f, 1.0f, 0.3f, 1.0f};
    const struct
    {
        const char* name;
        bool keepTiming;
        std::set<int> locked;
    } cases[] = {
        {"Shuffle LFOs - keep timing", true, {2}},
        {"Shuffle LFOs", false, {0, 5}},
        {"Shuffle LFOs", false, {}},
        {"Shuffle LFOs", false, {0, 1, 2, 3, 4}}, // one left: nothing to pass around
    };
    int seed = 900;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 6; ++i)
            lock(p, i, c.locked.count(i) != 0);
        // The common setup does not touch the modes. Alternating 0 and 1 makes a passed mode
        // visible, and resetting them each round undoes the previous shuffle.
        for (int i = 0; i < 6; ++i)
            setParameterNotifyingHost(p.getParameterTree(), lfoId(i, "Mode"), static_cast<float>(i % 2));
        DrawModel m(p, ++seed);
        modelShuffle(m, c.locked, c.keepTiming, c.keepTiming ? profile.shuffleLeft : profile.shuffleRight);
        p.getRandomiser().shuffleLfos(c.keepTiming);
        m.check();
        EXPECT_EQ(p.getUndoManager().getUndoDescription(), c.name);
    }
}

TEST_F(ModulatorFixture, EveryActionIsOneUndoStepWithItsName)
{
    const struct
    {
        const char* name;
        std::function<void()> run;
    } actions[] = {
        {"Randomise modulators", [this] { p.getRandomiser().randomiseModulators(false); }},
        {"Randomise modulators - keep timing", [this] { p.getRandomiser().randomiseModulators(true); }},
        {"Randomise internal modulation sources", [this] { p.getRandomiser().randomiseInternalSources(); }},
        {"Randomise LFO 3 header", [this] { p.getRandomiser().randomiseLfoHeader(2); }},
        {"Randomise Alter header", [this] { p.getRandomiser().randomiseMotionSourceHeader(2); }},
        {"Randomise Step Sequencer 2 pattern header", [this] { p.getRandomiser().randomiseStepSequencerHeader(1); }},
        {"Randomise Step Sequencer 1", [this] { p.getRandomiser().randomiseStepSequencerAction(0); }},
        {"Shuffle LFOs", [this] { p.getRandomiser().shuffleLfos(false); }},
        {"Shuffle LFOs - keep timing", [this] { p.getRandomiser().shuffleLfos(true); }},
    };
    auto& undo = p.getUndoManager();
    // Stands for an edit made by the user just before the action; it is left out of the
    // comparisons of rolled parameters.
    auto* input = p.getParameterTree().getParameter("inputDb");
    for (const auto& a : actions)
    {
        SCOPED_TRACE(a.name);
        // Each action starts from the same settings, whatever the one before it left behind.
        setDistinctSettings(p);
        input->setValueNotifyingHost(0.0f);
        p.flushParameterValuesToState();
        undo.clearUndoHistory();
        std::vector<float> before;
        for (auto* parameter : p.getParameterList())
            before.push_back(parameter->getValue());

        undo.beginNewTransaction("Edit");
        // This value has not been flushed when the action begins. The action has to settle it into
        // the Edit step first, or undoing the action would take the edit with it.
        input->setValueNotifyingHost(0.8f); // still pending when the action starts

        p.getRandomiser().getRandomGenerator().setSeed(321);
        a.run();
        EXPECT_EQ(undo.getUndoDescription(), a.name);
        const auto& list = p.getParameterList();
        int changed = 0;
        for (size_t i = 0; i < list.size(); ++i)
            changed += list[i]->getParameterID() != "inputDb" && std::abs(list[i]->getValue() - before[i]) > 1.0e-6f;
        // Guards the undo check: if the action had changed nothing, restoring the old values would
        // prove nothing.
        EXPECT_GT(changed, 0);

        ASSERT_TRUE(p.performUndo());
        for (size_t i = 0; i < list.size(); ++i)
        {
            if (list[i]->getParameterID() != "inputDb")
            {
                EXPECT_NEAR(list[i]->getValue(), before[i], 1.0e-6f) << list[i]->getParameterID();
            }
        }
        // One undo removed the whole action and stopped short of the edit, which is now the next
        // step to undo.
        EXPECT_NEAR(input->getValue(), 0.8f, 1.0e-6f);
        EXPECT_EQ(undo.getUndoDescription(), "Edit");
    }
}

TEST_F(ModulatorFixture, NonFiniteProfileAmountsNeverReachAParameter)
{
    // A NaN amount fails every comparison, so choices and switches simply refuse it. A blend
    // multiplies by it, though, and would write NaN to the parameter, which is why the rolls with
    // blends are run here.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    profile.modsRight.fill(nan);
    profile.modsLeft.fill(nan);
    profile.headerRandom.fill(nan);
    profile.shuffleRight.fill(nan);
    p.getRandomiser().randomiseModulators(false);
    p.getRandomiser().randomiseInternalSources();
    p.getRandomiser().randomiseLfoHeader(0);
    p.getRandomiser().randomiseStepSequencerHeader(0);
    p.getRandomiser().shuffleLfos(false);
    randomPassesOf(p).randomiseStepPattern(1, nan);
    // Only finiteness is required; which values the parameters end up with is left open.
    for (auto* parameter : p.getParameterList())
        EXPECT_TRUE(std::isfinite(parameter->getValue())) << parameter->getParameterID();
}
