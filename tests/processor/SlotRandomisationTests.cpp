/*
 * Checks the randomising of effect slots by replaying it: a test seeds the processor's generator,
 * runs an action, then draws from a juce::Random with the same seed and works out what each
 * parameter should now hold. This pins down the formulas and also the order and number of draws,
 * so a rearranged loop in the randomiser fails here even if its values look reasonable. Snapshots
 * taken before and after show that parameters outside the expected set stay put. The later tests
 * apply the same tools to locked slots, to the whole-rack action and to the undo history.
 */
#include <gtest/gtest.h>

#include "tests/support/ResetCountingHelpers.h"

#include "model/EffectParameterCatalogue.h"
#include "processor/PluginProcessor.h"
#include "processor/RandomDraws.h"
#include "model/SlotParameterIds.h"
#include "tests/processor/RandomPassesOf.h"
#include "tests/support/ExactlyEqual.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace
{
// Type numbers used by name below; they also index the profile's per-type amounts.
constexpr int ratchet = 7;
constexpr int afterimage = 8;
constexpr int tranceGate = 18;
constexpr int timeSlicer = 22;
constexpr int panner = 23;

juce::RangedAudioParameter& param(ZorvVeskAudioProcessor& p, const juce::String& id)
{
    auto* q = p.getParameterTree().getParameter(id);
    // The exception names the bad id and ends the test, where dereferencing null would be
    // undefined behaviour.
    if (q == nullptr)
        throw std::runtime_error(("missing parameter " + id).toStdString());
    return *q;
}

juce::String sid(int slot, int type, const char* id)
{
    return slotParameterId(slot, type, id);
}

float plain(ZorvVeskAudioProcessor& p, const juce::String& id)
{
    auto& q = param(p, id);
    return q.convertFrom0to1(q.getValue());
}

void setPlain(ZorvVeskAudioProcessor& p, const juce::String& id, float value)
{
    // Takes the parameter's own units and not 0 to 1: a Ratchet count of 2 is passed as 2.0f.
    setParameterNotifyingHost(p.getParameterTree(), id, value);
}

// What the parameter holds after being set to a normalised value, in its own units.
float heldPlainForNormalised(ZorvVeskAudioProcessor& p, const juce::String& id, float normalised)
{
    // Converting from 0..1 also snaps to the range's legal values, so a stepped parameter is
    // compared with the step it lands on. The clamp lets callers pass formulas that overshoot,
    // such as a nudge reaching 1.2, which is held as 1.
    return param(p, id).convertFrom0to1(juce::jlimit(0.0f, 1.0f, normalised));
}

float heldPlainForPlain(ZorvVeskAudioProcessor& p, const juce::String& id, float value)
{
    auto& q = param(p, id);
    // The value is snapped, normalised and converted back, so that the rounding of both
    // conversions is part of the expectation.
    return q.convertFrom0to1(q.convertTo0to1(q.getNormalisableRange().snapToLegalValue(value)));
}

void expectPlain(ZorvVeskAudioProcessor& p, const juce::String& id, float expected)
{
    const auto& range = param(p, id).getNormalisableRange();
    // The tolerance follows the width of the range: 0.0001 for a range from 0 to 1, but 0.8 for
    // one 8000 units wide.
    EXPECT_NEAR(plain(p, id), expected, 1.0e-4f * (range.end - range.start)) << id;
}

// Every parameter of the slot's type, plain, by identifier.
std::map<juce::String, float> snapshotSlot(ZorvVeskAudioProcessor& p, int slot, int type)
{
    std::map<juce::String, float> values;
    for (const auto& spec : effectParameterSpecs(type))
        values[sid(slot, type, spec.id)] = plain(p, sid(slot, type, spec.id));
    return values;
}

std::map<juce::String, float> snapshotAllSlots(ZorvVeskAudioProcessor& p)
{
    std::map<juce::String, float> values;
    // The ids depend on the type each slot holds now. Two such snapshots can be compared only
    // while the types stay the same, since the comparison looks ids up with at(), which throws
    // when one is absent.
    for (int slot = 0; slot < numEffectSlots; ++slot)
        for (const auto& [id, v] : snapshotSlot(p, slot, p.getSlotChain().getSlotEffectType(slot)))
            values[id] = v;
    return values;
}

// A value restored by undo passes through the range's conversions once more; ulps are no change.
bool differs(float a, float b)
{
    // Relative above 1 and absolute below: 4000 may move by 0.04, while 0.2 may move by 0.00001.
    return std::abs(a - b) > 1.0e-5f * std::max(1.0f, std::abs(a));
}

void expectUnchangedExcept(const std::map<juce::String, float>& before, const std::map<juce::String, float>& after,
                           const std::vector<juce::String>& allowed)
{
    // Ids in the allowed list are skipped whether they moved or not; the callers check those
    // values by formula.
    for (const auto& [id, v] : before)
        if (std::find(allowed.begin(), allowed.end(), id) == allowed.end())
        {
            EXPECT_FALSE(differs(after.at(id), v)) << id << " changed from " << v << " to " << after.at(id);
        }
}

int countChanged(const std::map<juce::String, float>& before, const std::map<juce::String, float>& after)
{
    int changed = 0;
    for (const auto& [id, v] : before)
        changed += differs(after.at(id), v) ? 1 : 0;
    return changed;
}

// The lowest normalised value a roll may give: two repeats for the Ratchet's count.
float floorOf(ZorvVeskAudioProcessor& p, int slot, int type, const char* id)
{
    // The count's own range reaches down to 1, where several tests park it, so the floor is the
    // normalised place of 2 and not the start of the range.
    if (type == ratchet && juce::String(id) == "count")
        return param(p, sid(slot, ratchet, "count")).convertTo0to1(2.0f);
    return 0.0f;
}

bool isGlitchControl(const char* id)
{
    for (const char* glitch : {"decelAccel", "pitch", "jitter", "probability"})
        if (juce::String(glitch) == id)
            return true;
    return false;
}

// The records a roll touches, read from the catalogue (not from the randomiser's own lookup).
std::vector<const EffectParameterSpec*> rolledSpecs(int type, bool glitchOnly)
{
    // glitchOnly narrows the list for the Time Slicer alone; a full roll passes false and the slot
    // dice pass true. Catalogue order is kept because the callers draw one value per record in
    // this order.
    std::vector<const EffectParameterSpec*> specs;
    for (const auto& spec : effectParameterSpecs(type))
        if (spec.randomisable && (! glitchOnly || type != timeSlicer || isGlitchControl(spec.id)))
            specs.push_back(&spec);
    return specs;
}

// The generator is spent exactly as far as the reference.
void expectSameGeneratorState(ZorvVeskAudioProcessor& p, juce::Random& reference)
{
    // Both generators give up one more value here, so this comes last in a test or before the next
    // seeding. A mismatch means that the action and the replay drew a different number of times.
    EXPECT_EQ(p.getRandomiser().getRandomGenerator().nextInt(), reference.nextInt()) << "the action drew a different number of values";
}

struct Fixture
{
    std::unique_ptr<ZorvVeskAudioProcessor> processor = std::make_unique<ZorvVeskAudioProcessor>();
    ZorvVeskAudioProcessor& p = *processor;

    // A slot of -1 keeps the rack as constructed. Otherwise the slot gets the type, and a Time
    // Slicer also has its engine written either way, so that no test leans on the engine's
    // default.
    explicit Fixture(int slot = -1, int type = -1, bool granular = false)
    {
        if (slot >= 0)
        {
            p.getSlotActions().setSlotEffectType(slot, type, false);
            if (type == timeSlicer)
                setPlain(p, sid(slot, timeSlicer, "engine"), granular ? 1.0f : 0.0f);
        }
        // Flushing first moves the setup's parameter writes into the tree before the history is
        // cleared. In the other order they could surface later as part of a test's own undo step.
        p.flushParameterValuesToState();
        p.getUndoManager().clearUndoHistory();
    }
};
} // namespace

// ---- Full roll of one slot ----

TEST(SlotRandomiseParameters, DrawsEachRandomisableParameterInCatalogueOrder)
{
    struct Case
    {
        int type;
        bool granular;
    };
    // The Time Slicer appears twice because its granular engine is left out of the roll
    // altogether: nothing is written and nothing is drawn.
    const Case cases[] = {{ratchet, false}, {afterimage, false}, {16, false}, {tranceGate, false},
                          {timeSlicer, false}, {timeSlicer, true}, {panner, false}};
    constexpr int slot = 5;

    for (const auto& c : cases)
        for (const int seed : {4000 + c.type, 5000 + c.type, 6000 + c.type})
        {
            SCOPED_TRACE("type " + std::to_string(c.type) + (c.granular ? " granular" : "") + " seed " + std::to_string(seed));
            Fixture f(slot, c.type, c.granular);
            auto& p = f.p;
            // Switched on beforehand, so that the roll turning it off is a visible change.
            if (c.type == afterimage)
                setPlain(p, sid(slot, afterimage, "bbd"), 1.0f);
            const auto before = snapshotSlot(p, slot, c.type);

            p.getRandomiser().getRandomGenerator().setSeed(seed);
            randomPassesOf(p).randomiseSlotParameters(slot);

            // Same seed, so draw n here equals draw n inside the action as long as both ask in the
            // same order.
            juce::Random reference(seed);
            std::map<juce::String, float> expected;
            if (! c.granular)
                for (const auto* spec : rolledSpecs(c.type, false))
                {
                    // A draw fills the span between floor and 1: with a floor of 0.2, r = 0.5
                    // gives 0.2 + 0.8 * 0.5 = 0.6. With a floor of 0 the draw is the value itself.
                    const float floor = floorOf(p, slot, c.type, spec->id);
                    const float r = ZorvRandom::nextFloat(reference);
                    const auto id = sid(slot, c.type, spec->id);
                    expected[id] = heldPlainForNormalised(p, id, floor + (1.0f - floor) * r);
                }
            // Set to 0 by rule after the roll, at no cost in draws.
            if (c.type == afterimage)
                expected[sid(slot, afterimage, "bbd")] = 0.0f;
            if (c.type == tranceGate)
            {
                const auto mix = sid(slot, tranceGate, "mix");
                const auto depth = sid(slot, tranceGate, "depth");
                // The caps act on the value already rolled and use no draw: a mix rolled to 0.7 is
                // held at 0.5, one of 0.3 stays.
                expected[mix] = heldPlainForPlain(p, mix, std::min(expected[mix], 0.5f));
                expected[depth] = heldPlainForPlain(p, depth, std::min(expected[depth], 0.8f));
                expected[sid(slot, tranceGate, "autoRandomiseBinary")] = 0.0f;
                // The last draw of the action, taken after the catalogue loop. It turns the switch
                // on about one time in five. Taking this draw before the loop would shift each
                // value above by one.
                expected[sid(slot, tranceGate, "autoRandomise")] = ZorvRandom::nextFloat(reference) < 0.2f ? 1.0f : 0.0f;
            }

            std::vector<juce::String> touched;
            // The map walks by id and not in catalogue order, which is fine here because the draws
            // are already used up.
            for (const auto& [id, v] : expected)
            {
                expectPlain(p, id, v);
                touched.push_back(id);
            }
            expectUnchangedExcept(before, snapshotSlot(p, slot, c.type), touched);
            expectSameGeneratorState(p, reference);
        }
}

TEST(SlotRandomiseParameters, RatchetCountNeverBelowTwo)
{
    constexpr int slot = 2;
    Fixture f(slot, ratchet);
    auto& p = f.p;
    // Held by reference, so the amounts written below reach the randomiser. At 1 a nudge has its
    // widest swing and a randomise is a fresh roll, the settings most likely to land under the
    // floor.
    auto& profile = p.getRandomiser().getRandomisationProfile();
    profile.nudgeAmounts[ratchet] = 1.0f;
    profile.randomiseAmounts[ratchet] = 1.0f;
    const auto count = sid(slot, ratchet, "count");

    const std::pair<const char*, std::function<void()>> actions[] = {
        {"full roll", [&] { randomPassesOf(p).randomiseSlotParameters(slot); }},
        {"nudge", [&] { p.getRandomiser().nudgeSlot(slot); }},
        {"randomise", [&] { p.getRandomiser().randomiseSlot(slot); }},
    };
    for (const auto& [label, action] : actions)
    {
        SCOPED_TRACE(label);
        // Starts high and falls to the lowest count seen over 300 seeds. Comparing it with exactly
        // 2 checks both sides: no roll went below the floor, and the floor itself can be reached.
        float lowest = 16.0f;
        for (int seed = 1; seed <= 300; ++seed)
        {
            // Back below the floor each time, so a result of 2 or more must come from the action.
            setPlain(p, count, 1.0f);
            p.getRandomiser().getRandomGenerator().setSeed(seed);
            action();
            lowest = std::min(lowest, plain(p, count));
        }
        EXPECT_EQ(lowest, 2.0f);
    }
}

TEST(SlotRandomiseParameters, TranceGateStaysWithinItsLimits)
{
    constexpr int slot = 0;
    Fixture f(slot, tranceGate);
    auto& p = f.p;
    int autoOn = 0;
    constexpr int rolls = 600;
    for (int seed = 1; seed <= rolls; ++seed)
    {
        // Switched on before each roll. The previous roll has turned it off, and without this the
        // check would prove nothing from the second seed on.
        setPlain(p, sid(slot, tranceGate, "autoRandomiseBinary"), 1.0f);
        p.getRandomiser().getRandomGenerator().setSeed(seed);
        randomPassesOf(p).randomiseSlotParameters(slot);
        ASSERT_LE(plain(p, sid(slot, tranceGate, "mix")), 0.5f);
        // 0.8 has no exact float form, so a value held at the cap may come back slightly above it;
        // 0.5 is exact and needs no margin.
        ASSERT_LE(plain(p, sid(slot, tranceGate, "depth")), 0.8f + 1.0e-6f);
        ASSERT_EQ(plain(p, sid(slot, tranceGate, "autoRandomiseBinary")), 0.0f);
        autoOn += plain(p, sid(slot, tranceGate, "autoRandomise")) >= 0.5f ? 1 : 0;
    }
    // 600 rolls at 0.2 should give about 120, and the margin accepts roughly 90 to 150. The seeds
    // are fixed, so the share does not vary from run to run.
    EXPECT_NEAR(static_cast<double>(autoOn) / rolls, 0.2, 0.05);
}

// The Afterimage Delay and the Spectral Doppler are reset once after any roll; others are not.
TEST(SlotRandomiseParameters, ResetsDelayAndDopplerSlotsOnce)
{
    struct Case
    {
        int type;
        int expectedResets;
    };
    // The rows with 0 are the counter-check: a randomiser that reset whatever slot it touched
    // would pass the first two rows and fail these.
    const Case cases[] = {{afterimage, 1}, {17, 1}, {16, 0}, {tranceGate, 0}};
    constexpr int slot = 6;

    const std::pair<const char*, std::function<void(ZorvVeskAudioProcessor&)>> actions[] = {
        {"full roll", [](ZorvVeskAudioProcessor& p) { randomPassesOf(p).randomiseSlotParameters(slot); }},
        {"nudge", [](ZorvVeskAudioProcessor& p) { p.getRandomiser().nudgeSlot(slot); }},
        {"randomise", [](ZorvVeskAudioProcessor& p) { p.getRandomiser().randomiseSlot(slot); }},
    };

    for (const auto& c : cases)
        for (const auto& [label, action] : actions)
        {
            SCOPED_TRACE("type " + std::to_string(c.type) + " " + label);
            // The rack is left as constructed, because resetsCausedBy takes the slot and type
            // itself along with the action.
            Fixture f;
            auto& p = f.p;
            std::shared_ptr<zorv::test::ResetCountingEffect> spy;
            EXPECT_EQ(zorv::test::resetsCausedBy(p, slot, c.type, [&] { action(p); }, spy), c.expectedResets);
            p.releaseResources();
        }
}

// ---- Amount rules ----

TEST(SlotRandomiseAmounts, FollowTheTypeRulesAndTheProfileAmount)
{
    // The kind decides the formula and also whether a draw is spent. Three kinds draw once and
    // capped does not, so drawing for it here would put the reference one value ahead of the
    // action.
    enum Kind
    {
        scaled,     // one draw r: normalised min(base, cap)^exponent * r
        plainRange, // one draw r: plain r * scale * base^exponent
        bipolar,    // one draw r: plain base^exponent * scale * (2r - 1)
        capped      // no draw: plain min(current, scale)
    };
    // The defaults describe the simplest rule, amount * r. For the drive of type 2 at amount 0.7
    // the span is 24 * 0.7^2.2413552, about 10.8, so r = 0.5 gives about 5.4.
    struct Rule
    {
        const char* id;
        Kind kind;
        float exponent = 1.0f;
        float scale = 1.0f;
        float baseCap = 1.0f;
    };
    struct Case
    {
        int type;
        bool granular;
        std::vector<Rule> rules;
    };
    // The order within a list is the order of the draws. An empty list means that the pass must
    // neither write nor draw.
    const std::vector<Case> cases = {
        {0, false, {{"drive", scaled}}},
        {1, false, {{"mix", scaled}}},
        {2, false, {{"mix", scaled}, {"resonance", scaled, 1.2504205f}, {"drive", plainRange, 2.2413552f, 24.0f}}},
        {3, false, {{"mix", scaled}, {"amount", scaled, 0.5f}, {"downsample", scaled, 1.660964f}}},
        {6, false, {{"mix", scaled}, {"shift", bipolar, 1.451693f, 4000.0f}}},
        {ratchet, false, {{"mix", scaled}}},
        {afterimage, false, {{"feedback", scaled}}},
        {9, false, {{"gravityFeedback", scaled}}},
        {20, false, {{"mix", scaled}}},
        {tranceGate, false, {{"mix", scaled, 1.0f, 1.0f, 0.5f}, {"depth", capped, 1.0f, 0.8f}}},
        {timeSlicer, false, {{"mix", scaled}}},
        {timeSlicer, true, {}},
        {panner, false, {}},
    };
    constexpr int slot = 3;

    // At 0 the formulas collapse, and 0.7 lies above the Trance Gate's mix cap of 0.5, so there
    // the cap and not the amount sets the span.
    for (const float amount : {0.7f, 0.3f, 0.0f})
        for (const auto& c : cases)
        {
            SCOPED_TRACE("type " + std::to_string(c.type) + (c.granular ? " granular" : "") + " amount " +
                         std::to_string(amount));
            Fixture f(slot, c.type, c.granular);
            auto& p = f.p;
            // Amounts are kept by type and not by slot, so two slots of one type would share this
            // value.
            p.getRandomiser().getRandomisationProfile().allAmount[static_cast<size_t>(c.type)] = amount;
            // Start away from every outcome so each write shows.
            for (const auto& rule : c.rules)
                setPlain(p, sid(slot, c.type, rule.id), param(p, sid(slot, c.type, rule.id)).convertFrom0to1(0.95f));
            const auto before = snapshotSlot(p, slot, c.type);

            const int seed = 900 + c.type;
            p.getRandomiser().getRandomGenerator().setSeed(seed);
            randomPassesOf(p).randomiseSlotAmounts(slot);

            juce::Random reference(seed);
            std::vector<juce::String> touched;
            for (const auto& rule : c.rules)
            {
                const auto id = sid(slot, c.type, rule.id);
                touched.push_back(id);
                // For the gate's mix 0.7 is cut to 0.5 while 0.3 passes; for the other rules a cap
                // of 1 changes nothing.
                const float base = std::min(amount, rule.baseCap);
                switch (rule.kind)
                {
                    case scaled:
                    {
                        const float r = ZorvRandom::nextFloat(reference);
                        expectPlain(p, id, heldPlainForNormalised(p, id, std::pow(base, rule.exponent) * r));
                        break;
                    }
                    case plainRange:
                    {
                        const float r = ZorvRandom::nextFloat(reference);
                        expectPlain(p, id, heldPlainForPlain(p, id, r * rule.scale * std::pow(base, rule.exponent)));
                        break;
                    }
                    case bipolar:
                    {
                        const float r = ZorvRandom::nextFloat(reference);
                        // At amount 0.7 the shift spans 4000 * 0.7^1.451693, about 2380 on either
                        // side of zero, and r = 0.5 lands on zero.
                        expectPlain(p, id, heldPlainForPlain(p, id, std::pow(base, rule.exponent) * rule.scale * (2.0f * r - 1.0f)));
                        break;
                    }
                    case capped:
                        // Works from the value before the pass and not from a draw: a depth of
                        // 0.95 comes down to 0.8, one of 0.6 would stay.
                        expectPlain(p, id, heldPlainForPlain(p, id, std::min(before.at(id), rule.scale)));
                        break;
                }
                // Amount 0 sends every rule's parameter to zero (0 Hz, 0 dB); the gate's depth is only capped.
                if (zorv::test::exactlyEqual(amount, 0.0f) && rule.kind == scaled)
                    expectPlain(p, id, heldPlainForNormalised(p, id, 0.0f));
                if (zorv::test::exactlyEqual(amount, 0.0f) && (rule.kind == plainRange || rule.kind == bipolar))
                    expectPlain(p, id, 0.0f);
            }
            expectUnchangedExcept(before, snapshotSlot(p, slot, c.type), touched);
            expectSameGeneratorState(p, reference);
        }
}

// ---- Slot dice ----

TEST(SlotDice, NudgeAndRandomiseMoveFromTheCurrentValues)
{
    // A nudge moves either way around the current value; toward goes part of the way to a freshly
    // drawn one.
    enum Form
    {
        nudge,
        toward
    };
    struct Case
    {
        const char* label;
        int type;
        Form form;
        float amount;
    };
    const Case cases[] = {
        {"ratchet nudge", ratchet, nudge, 0.3f},
        {"ratchet nudge 0 only lifts to the floor", ratchet, nudge, 0.0f},
        {"ratchet randomise 1 is a fresh roll", ratchet, toward, 1.0f},
        {"flange randomise part way", 10, toward, 0.4f},
        {"flange nudge above 1 acts as 1", 10, nudge, 1.7f},
        {"time slicer nudge touches only glitch controls", timeSlicer, nudge, 0.5f},
        {"time slicer randomise touches only glitch controls", timeSlicer, toward, 0.8f},
        {"afterimage randomise turns the bucket brigade off", afterimage, toward, 0.6f},
    };
    constexpr int slot = 7;

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        Fixture f(slot, c.type);
        auto& p = f.p;
        // The two dice read separate amount tables, so the test fills the one that the action it
        // is about to run will use.
        auto& profile = p.getRandomiser().getRandomisationProfile();
        (c.form == nudge ? profile.nudgeAmounts : profile.randomiseAmounts)[static_cast<size_t>(c.type)] = c.amount;

        // Varied starting points; the ratchet's count starts below its floor.
        int n = 0;
        // Gives normalised starts from 0.15 to 0.78 in steps of 0.07, repeating after ten
        // parameters, so that neighbours differ and small moves have room both ways.
        for (const auto& spec : effectParameterSpecs(c.type))
            setParameterNormalisedNotifyingHost(p.getParameterTree(), sid(slot, c.type, spec.id), 0.15f + 0.07f * static_cast<float>(n++ % 10));
        // The spread above writes parameters without regard to meaning, so the values a case
        // depends on are set after it.
        if (c.type == timeSlicer)
            setPlain(p, sid(slot, timeSlicer, "engine"), 0.0f);
        if (c.type == ratchet)
            setPlain(p, sid(slot, ratchet, "count"), 1.0f);
        if (c.type == afterimage)
            setPlain(p, sid(slot, afterimage, "bbd"), 1.0f);
        const auto before = snapshotSlot(p, slot, c.type);
        std::map<juce::String, float> current;
        // The formulas work on normalised values, so these are kept beside the plain snapshot.
        for (const auto& [id, v] : before)
            current[id] = param(p, id).getValue();

        const int seed = 77 + c.type;
        p.getRandomiser().getRandomGenerator().setSeed(seed);
        if (c.form == nudge)
            p.getRandomiser().nudgeSlot(slot);
        else
            p.getRandomiser().randomiseSlot(slot);

        juce::Random reference(seed);
        // An amount above 1 counts as 1, so the 1.7 of the flange row must give the same result as
        // 1.
        const float a = juce::jlimit(0.0f, 1.0f, c.amount);
        std::vector<juce::String> touched;
        for (const auto* spec : rolledSpecs(c.type, true))
        {
            const auto id = sid(slot, c.type, spec->id);
            const float floor = floorOf(p, slot, c.type, spec->id);
            // The start is lifted to the floor before the move, so a Ratchet count of 1 is treated
            // as 2 from the outset.
            const float base = std::max(current.at(id), floor);
            const float r = ZorvRandom::nextFloat(reference);
            // With base 0.5, r = 0.75, amount 0.4 and no floor, a nudge gives 0.5 + 0.5 * 0.4 =
            // 0.7 and toward gives 0.5 + 0.25 * 0.4 = 0.6. At amount 1 toward loses the base and
            // equals the formula of the full roll.
            const float v = c.form == nudge ? base + (2.0f * r - 1.0f) * a : base + (floor + (1.0f - floor) * r - base) * a;
            expectPlain(p, id, heldPlainForNormalised(p, id, juce::jlimit(floor, 1.0f, v)));
            touched.push_back(id);
        }
        if (c.type == afterimage)
        {
            touched.push_back(sid(slot, afterimage, "bbd"));
            EXPECT_EQ(plain(p, sid(slot, afterimage, "bbd")), 0.0f);
        }
        // At 0 the draws are still made but move nothing, so the one visible change is the count
        // going from 1 to its floor of 2.
        if (c.type == ratchet && zorv::test::exactlyEqual(c.amount, 0.0f))
        {
            EXPECT_EQ(plain(p, sid(slot, ratchet, "count")), 2.0f);
            EXPECT_EQ(countChanged(before, snapshotSlot(p, slot, c.type)), 1);
        }
        expectUnchangedExcept(before, snapshotSlot(p, slot, c.type), touched);
        expectSameGeneratorState(p, reference);
    }
}

TEST(SlotDice, TranceGateDiceRollOnlyThePattern)
{
    struct Case
    {
        const char* label;
        bool rightClick;
        float amount;
    };
    const Case cases[] = {{"nudge", false, 0.25f}, {"randomise", true, 0.6f}, {"randomise fully", true, 1.0f}};
    constexpr int slot = 1;

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        Fixture f(slot, tranceGate);
        auto& p = f.p;
        auto& profile = p.getRandomiser().getRandomisationProfile();
        (c.rightClick ? profile.randomiseAmounts : profile.nudgeAmounts)[tranceGate] = c.amount;
        // Values the type rules would change, to show that none follow.
        setPlain(p, sid(slot, tranceGate, "mix"), 0.9f);
        setPlain(p, sid(slot, tranceGate, "depth"), 0.95f);
        setPlain(p, sid(slot, tranceGate, "autoRandomiseBinary"), 1.0f);
        setPlain(p, sid(slot, tranceGate, "autoRandomise"), 1.0f);
        // Belongs to the gate but not to the ids collected below, so it must keep its 0.4.
        setPlain(p, sid(slot, tranceGate, "prob03"), 0.4f);
        const auto before = snapshotSlot(p, slot, tranceGate);

        std::vector<juce::String> ids;
        // Ids run from step01 to step16, padded with a zero, and the order of this list is also
        // the order of the draws.
        for (int n = 1; n <= 16; ++n)
            ids.push_back(sid(slot, tranceGate, ("step" + juce::String(n).paddedLeft('0', 2)).toRawUTF8()));
        // The right click draws twice more, for depth and then stepLength, after the sixteen
        // steps.
        if (c.rightClick)
        {
            ids.push_back(sid(slot, tranceGate, "depth"));
            ids.push_back(sid(slot, tranceGate, "stepLength"));
        }
        std::map<juce::String, float> current;
        for (const auto& id : ids)
            current[id] = param(p, id).getValue();

        const int seed = 31337;
        p.getRandomiser().getRandomGenerator().setSeed(seed);
        if (c.rightClick)
            p.getRandomiser().randomiseSlot(slot);
        else
            p.getRandomiser().nudgeSlot(slot);

        juce::Random reference(seed);
        for (const auto& id : ids)
        {
            const float base = current.at(id);
            const float r = ZorvRandom::nextFloat(reference);
            // Neither form has a floor here, and depth is not held to 0.8 as it is in a full roll.
            // Results outside 0 to 1 are clamped by heldPlainForNormalised.
            const float v = c.rightClick ? base + (r - base) * c.amount : base + (2.0f * r - 1.0f) * c.amount;
            expectPlain(p, id, heldPlainForNormalised(p, id, v));
        }
        expectUnchangedExcept(before, snapshotSlot(p, slot, tranceGate), ids);
        expectSameGeneratorState(p, reference);
    }
}

TEST(SlotDice, TimeSlicerOnItsGranularEngineIsLeftAlone)
{
    constexpr int slot = 4;
    Fixture f(slot, timeSlicer, true);
    auto& p = f.p;
    const auto before = snapshotSlot(p, slot, timeSlicer);
    const std::pair<const char*, std::function<void()>> actions[] = {
        {"full roll", [&] { randomPassesOf(p).randomiseSlotParameters(slot); }},
        {"amounts", [&] { randomPassesOf(p).randomiseSlotAmounts(slot); }},
        {"nudge", [&] { p.getRandomiser().nudgeSlot(slot); }},
        {"randomise", [&] { p.getRandomiser().randomiseSlot(slot); }},
    };
    for (const auto& [label, action] : actions)
    {
        SCOPED_TRACE(label);
        // Seeded anew for each action, since the generator check at the end of the loop takes one
        // value from both sides.
        p.getRandomiser().getRandomGenerator().setSeed(5);
        juce::Random reference(5);
        action();
        EXPECT_EQ(countChanged(before, snapshotSlot(p, slot, timeSlicer)), 0);
        expectSameGeneratorState(p, reference);
    }
}

TEST(SlotDice, PatternRandomiserIgnoresOtherTypes)
{
    constexpr int slot = 8;
    Fixture f(slot, 11);
    auto& p = f.p;
    // The slot runs type 11, yet its Trance Gate parameters exist too and are the ones a pattern
    // roll would write.
    const auto before = snapshotSlot(p, slot, tranceGate);
    p.getRandomiser().getRandomGenerator().setSeed(12);
    juce::Random reference(12);
    randomPassesOf(p).randomiseTranceGatePattern(slot, true, true, 1.0f);
    EXPECT_EQ(countChanged(before, snapshotSlot(p, slot, tranceGate)), 0);
    expectSameGeneratorState(p, reference);
}

// ---- Locks ----

TEST(SlotRandomisationLocks, LockedSlotIsNeitherChangedNorDrawnFor)
{
    constexpr int slot = 3;
    // The inner passes are called directly as well as through the slot dice, since each of them
    // has to honour the lock by itself.
    const std::pair<const char*, std::function<void(ZorvVeskAudioProcessor&)>> actions[] = {
        {"full roll", [](ZorvVeskAudioProcessor& p) { randomPassesOf(p).randomiseSlotParameters(slot); }},
        {"amounts", [](ZorvVeskAudioProcessor& p) { randomPassesOf(p).randomiseSlotAmounts(slot); }},
        {"nudge", [](ZorvVeskAudioProcessor& p) { p.getRandomiser().nudgeSlot(slot); }},
        {"randomise", [](ZorvVeskAudioProcessor& p) { p.getRandomiser().randomiseSlot(slot); }},
        {"nudge pass", [](ZorvVeskAudioProcessor& p) { randomPassesOf(p).nudgeSlotParameters(slot, 1.0f); }},
        {"toward pass", [](ZorvVeskAudioProcessor& p) { randomPassesOf(p).randomiseSlotParametersToward(slot, 1.0f); }},
        {"pattern", [](ZorvVeskAudioProcessor& p) { randomPassesOf(p).randomiseTranceGatePattern(slot, true, true, 1.0f); }},
        {"type rules", [](ZorvVeskAudioProcessor& p) { randomPassesOf(p).applyTypeRandomRules(slot, tranceGate); }},
    };
    for (const auto& [label, action] : actions)
    {
        SCOPED_TRACE(label);
        Fixture f(slot, tranceGate);
        auto& p = f.p;
        // Above the cap of 0.5, so the type rules would lower it if the lock were ignored.
        setPlain(p, sid(slot, tranceGate, "mix"), 0.9f);
        setPlain(p, slotLockParameterId(slot), 1.0f);
        p.flushParameterValuesToState();
        // Opened after the setup writes have been flushed, so that they stay out of it and its
        // name can tell whether the action began another.
        p.getUndoManager().beginNewTransaction("Before");
        const auto before = snapshotSlot(p, slot, tranceGate);

        p.getRandomiser().getRandomGenerator().setSeed(8);
        juce::Random reference(8);
        action(p);

        EXPECT_EQ(countChanged(before, snapshotSlot(p, slot, tranceGate)), 0);
        expectSameGeneratorState(p, reference);
        // No transaction of its own: the next edit still joins the one open before.
        setPlain(p, "vesk", 0.5f);
        p.flushParameterValuesToState();
        EXPECT_EQ(p.getUndoManager().getUndoDescription(), "Before");
    }
}

TEST(RandomiseEffectParameters, SkipsOnlyLockedSlots)
{
    Fixture f;
    auto& p = f.p;
    setPlain(p, slotLockParameterId(2), 1.0f);
    setPlain(p, slotLockParameterId(9), 1.0f);
    // Kept by slot so that each is judged on its own; one count for the whole rack could not tell
    // which slot had changed.
    std::vector<std::map<juce::String, float>> before;
    for (int slot = 0; slot < numEffectSlots; ++slot)
        before.push_back(snapshotSlot(p, slot, p.getSlotChain().getSlotEffectType(slot)));

    p.getRandomiser().getRandomGenerator().setSeed(3);
    p.getRandomiser().randomiseEffectParameters();

    for (int slot = 0; slot < numEffectSlots; ++slot)
    {
        const int changed = countChanged(before[static_cast<size_t>(slot)],
                                         snapshotSlot(p, slot, p.getSlotChain().getSlotEffectType(slot)));
        if (slot == 2 || slot == 9)
            EXPECT_EQ(changed, 0) << "locked slot " << slot;
        else
            EXPECT_GT(changed, 0) << "slot " << slot;
    }
}

// The whole-rack action is, slot by slot in index order, a full roll followed by the amount rules.
TEST(RandomiseEffectParameters, RollsThenScalesEachSlotInTurn)
{
    // Two processors set up alike: one runs the whole action, the other the single passes. The
    // type of a slot decides how many values it draws, so types, lock and seed have to match.
    Fixture a(3, tranceGate), b(3, tranceGate);
    for (auto* f : {&a, &b})
    {
        f->p.getSlotActions().setSlotEffectType(6, timeSlicer, false);
        setPlain(f->p, slotLockParameterId(5), 1.0f);
        f->p.getRandomiser().getRandomGenerator().setSeed(99);
    }
    a.p.getRandomiser().randomiseEffectParameters();
    // Both passes finish for one slot before the next begins. Rolling the whole rack first and
    // scaling it afterwards would hand the same draws to different parameters.
    for (int slot = 0; slot < numEffectSlots; ++slot)
    {
        randomPassesOf(b.p).randomiseSlotParameters(slot);
        randomPassesOf(b.p).randomiseSlotAmounts(slot);
    }
    EXPECT_EQ(countChanged(snapshotAllSlots(a.p), snapshotAllSlots(b.p)), 0);
    // Equal parameters could still hide a surplus draw at the very end, which the next integer
    // from each generator would reveal.
    EXPECT_EQ(a.p.getRandomiser().getRandomGenerator().nextInt(), b.p.getRandomiser().getRandomGenerator().nextInt());
}

// ---- Undo ----

// Each action is one named undo step: an edit made before it (not yet flushed) stays in its own
// transaction, and an edit made after it does not take the action's changes along.
TEST(SlotRandomisationUndo, EachActionIsOneNamedStep)
{
    constexpr int slot = 4;
    struct Case
    {
        const char* label;
        int type;
        // A function and not a string, because the display name is asked of the processor that the
        // case runs on.
        std::function<juce::String(ZorvVeskAudioProcessor&)> name;
        std::function<void(ZorvVeskAudioProcessor&)> action;
    };
    const Case cases[] = {
        {"nudge", 9, [](ZorvVeskAudioProcessor& p) { return "Nudge " + p.getSlotActions().getSlotDisplayName(slot); },
         [](ZorvVeskAudioProcessor& p) { p.getRandomiser().nudgeSlot(slot); }},
        {"randomise", 9, [](ZorvVeskAudioProcessor& p) { return "Randomise " + p.getSlotActions().getSlotDisplayName(slot); },
         [](ZorvVeskAudioProcessor& p) { p.getRandomiser().randomiseSlot(slot); }},
        {"trance gate nudge", tranceGate, [](ZorvVeskAudioProcessor& p) { return "Nudge " + p.getSlotActions().getSlotDisplayName(slot); },
         [](ZorvVeskAudioProcessor& p) { p.getRandomiser().nudgeSlot(slot); }},
        {"effect parameters", 9, [](ZorvVeskAudioProcessor&) { return juce::String("Randomise effect parameters"); },
         [](ZorvVeskAudioProcessor& p) { p.getRandomiser().randomiseEffectParameters(); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        Fixture f(slot, c.type);
        auto& p = f.p;
        auto& undo = p.getUndoManager();
        auto& earlier = param(p, "limiterAmount");
        auto& later = param(p, "outputDb");
        const float earlierBefore = earlier.getValue();
        const float laterBefore = later.getValue();

        undo.beginNewTransaction("Earlier edit");
        // Goes to the far side of the middle, so that the edit is a real change whatever value the
        // parameter starts from.
        earlier.setValueNotifyingHost(earlierBefore > 0.5f ? 0.1f : 0.9f);
        const float earlierEdited = earlier.getValue();

        const auto before = snapshotAllSlots(p);
        p.getRandomiser().getRandomGenerator().setSeed(2024);
        c.action(p);
        const auto rolled = snapshotAllSlots(p);
        // Without a real change the undo checks below would pass for an action that did nothing.
        ASSERT_GT(countChanged(before, rolled), 0);
        EXPECT_EQ(undo.getUndoDescription(), c.name(p));

        undo.beginNewTransaction("Later edit");
        later.setValueNotifyingHost(laterBefore > 0.5f ? 0.2f : 0.8f);
        // Puts the later edit into its open transaction before undo is called.
        p.flushParameterValuesToState();

        // The first of two undos takes back the later edit and must leave the rolled values
        // standing.
        ASSERT_TRUE(p.performUndo());
        EXPECT_NEAR(later.getValue(), laterBefore, 1.0e-6f);
        EXPECT_EQ(countChanged(rolled, snapshotAllSlots(p)), 0) << "the later edit took the action along";

        ASSERT_TRUE(p.performUndo());
        EXPECT_EQ(countChanged(before, snapshotAllSlots(p)), 0) << "one undo reverts the whole action";
        // Had the unflushed edit slipped into the action's step, the second undo would have sent
        // this value back to earlierBefore.
        EXPECT_NEAR(earlier.getValue(), earlierEdited, 1.0e-6f);
        EXPECT_EQ(undo.getUndoDescription(), "Earlier edit");

        // Redo brings back the action alone, with the values already rolled and not with new
        // draws.
        ASSERT_TRUE(p.performRedo());
        EXPECT_EQ(countChanged(rolled, snapshotAllSlots(p)), 0);
    }
}
