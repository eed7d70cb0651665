#include <gtest/gtest.h>

#include "processor/ParameterLayout.h"
#include "processor/PluginProcessor.h"
#include "model/SlotParameterIds.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>
#include <set>

namespace
{
std::unique_ptr<juce::XmlElement> loadFixture(const char* name)
{
    const auto file = juce::File(ZORV_TEST_SOURCE_DIR).getChildFile("processor/fixtures").getChildFile(name);
    auto xml = juce::parseXML(file);
    EXPECT_NE(xml, nullptr) << file.getFullPathName();
    return xml;
}

// Through the host's road: the fixture wrapped as a blob and handed to setStateInformation.
void restoreXml(ZorvVeskAudioProcessor& p, const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(xml, block);
    p.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

float plainValue(ZorvVeskAudioProcessor& p, const juce::String& id)
{
    auto* value = p.getParameterTree().getRawParameterValue(id);
    EXPECT_NE(value, nullptr) << id;
    return value != nullptr ? value->load() : std::nanf("");
}

float defaultPlain(ZorvVeskAudioProcessor& p, const juce::String& id)
{
    auto* parameter = p.getParameterTree().getParameter(id);
    return parameter->convertFrom0to1(parameter->getDefaultValue());
}

// The value a parameter ends up with when the tree hands it this plain value.
float legalised(ZorvVeskAudioProcessor& p, const juce::String& id, float plain)
{
    auto* parameter = p.getParameterTree().getParameter(id);
    return parameter->convertFrom0to1(parameter->convertTo0to1(plain));
}

float limiterCurve(double x)
{
    return static_cast<float>(std::pow(std::pow(x, 1.8) * 0.49579835, 0.6535948));
}

struct Expected
{
    juce::String id;
    float value;
};

void expectValues(ZorvVeskAudioProcessor& p, const std::vector<Expected>& expected)
{
    for (const auto& e : expected)
        EXPECT_NEAR(plainValue(p, e.id), e.value, 1e-4f * std::max(1.0f, std::abs(e.value))) << e.id;
}
} // namespace

TEST(LegacyParameterTable, EveryRowMovesAnOldParameterIntoAnExistingSlotParameter)
{
    ZorvVeskAudioProcessor p;
    const auto& table = getLegacyParameterTable();
    EXPECT_EQ(table.size(), 98u);

    std::set<std::string> oldIds;
    int previousSlot = 0;
    for (const auto& row : table)
    {
        SCOPED_TRACE(row.oldId);
        EXPECT_EQ(row.slot, row.type);
        EXPECT_GE(row.slot, previousSlot); // grouped by effect
        previousSlot = row.slot;
        EXPECT_TRUE(oldIds.insert(row.oldId).second);
        EXPECT_NE(p.getParameterTree().getParameter(row.oldId), nullptr);
        const auto& newId = slotParameterId(row.slot, row.type, row.newId);
        ASSERT_TRUE(newId.isNotEmpty()) << row.newId;
        EXPECT_NE(p.getParameterTree().getParameter(newId), nullptr);
    }

    for (size_t i = 0; i < numLegacyEffects; ++i)
    {
        EXPECT_NE(p.getParameterTree().getParameter(legacyBypassIds()[i]), nullptr);
        EXPECT_NE(p.getParameterTree().getParameter(legacyLockIds()[i]), nullptr);
    }
    EXPECT_EQ(legacyBypassIds()[3], "carapaceBypass");
    EXPECT_EQ(legacyLockIds()[8], "delayLock");
}

TEST(StateMigration, EveryOldParameterValueReachesItsSlotParameter)
{
    ZorvVeskAudioProcessor p;
    const auto& table = getLegacyParameterTable();

    juce::XmlElement xml("ZorvVeskState");
    xml.setAttribute("zorvStateVersion", 19);
    std::vector<Expected> expected;
    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& row = table[i];
        // The afterimage division also passes the long-division fold; the fixture test covers it.
        if (row.type == 8 && std::strcmp(row.newId, "division") == 0)
            continue;
        // A different legal old value per row, so a row copied into the wrong slot parameter shows.
        auto* old = p.getParameterTree().getParameter(row.oldId);
        const auto oldValue = old->convertFrom0to1(0.15f + 0.7f * static_cast<float>(i) / static_cast<float>(table.size()));
        auto* child = xml.createNewChildElement("PARAM");
        child->setAttribute("id", row.oldId);
        child->setAttribute("value", oldValue);
        const auto& newId = slotParameterId(row.slot, row.type, row.newId);
        expected.push_back({newId, legalised(p, newId, oldValue)});
    }

    restoreXml(p, xml);
    expectValues(p, expected);
}

TEST(StateMigration, OldFixedLayoutBecomesSlotsBypassesLocksAndRoutes)
{
    const auto fixture = loadFixture("legacy-layout-v19.xml");
    ASSERT_NE(fixture, nullptr);
    ZorvVeskAudioProcessor p;
    restoreXml(p, *fixture);

    for (int s = 0; s < 10; ++s)
    {
        EXPECT_EQ(p.getSlotChain().getSlotEffectType(s), s);
        EXPECT_EQ(static_cast<int>(p.getParameterTree().state.getProperty(slotTypePropertyId(s))), s);
    }
    EXPECT_EQ(p.getSlotChain().getEffectOrder(), (EffectOrder{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_TRUE(p.getRandomLocks().isLimiterRandomLocked());
    EXPECT_EQ(static_cast<int>(p.getParameterTree().state.getProperty("zorvStateVersion")), 24);

    expectValues(p, {
                        {"slot01_aperture_type", 2.0f},
                        {"slot01_aperture_cutoff", 1234.5f},
                        {"slot02_comb_tune", 440.0f},
                        {"slot02_comb_feedback", -0.3f},
                        {"slot02_comb_clickReduction", 20.0f},
                        {"slot03_vowel_morph", 0.75f},
                        {"slot05_ring_carrier", 330.0f},
                        {"slot06_resonator_decay", 1.5f}, // the old value wins over a stored slot value
                        {"slot07_shift_shift", -120.0f},
                        {"slot08_ratchet_count", 6.0f},
                        {"slot09_afterimage_division", 11.0f}, // old "1/2", then folded into the new list
                        {"slot09_afterimage_time", 500.0f},
                        {"slot10_nullspace_size", 0.8f},
                        {"slot10_nullspace_gateCurve", -0.5f},
                        // The old children themselves stay.
                        {"cutoff", 1234.5f},
                        {"combTune", 440.0f},
                        // Not on the old curve any more from version 12.
                        {"limiterAmount", 0.5f},
                    });

    // Bypass and lock: the old switches, else off, whatever the slot switches said.
    for (int s = 0; s < 10; ++s)
    {
        SCOPED_TRACE(s);
        EXPECT_EQ(plainValue(p, slotBypassParameterId(s)), s == 0 ? 1.0f : 0.0f);
        EXPECT_EQ(plainValue(p, slotLockParameterId(s)), s == 9 ? 1.0f : 0.0f);
    }

    // Old destinations, as the old list numbered them, and where they moved.
    struct Route
    {
        int route;
        int destination;
        float amount;
    };
    const Route routes[] = {
        {1, 124, 0.454f}, // Legacy Comb Tune: slot 2, generic 5, then the tune amount scaling
        {2, 2, 0.0f},     // global output
        {3, 0, 0.0f},     // beyond the old list
        {4, 668, 0.5f},   // Legacy Reverb Size
        {5, 384, -0.908f}, // Legacy Resonator Tune
        {6, 1, 0.0f},     // global input
        {7, 262, 0.0f},   // Legacy Corrode Clip Level
        {8, 55, 0.0f},    // Legacy Aperture Mix
    };
    for (const auto& r : routes)
    {
        SCOPED_TRACE(r.route);
        const auto prefix = "mod" + juce::String(r.route).paddedLeft('0', 2);
        EXPECT_EQ(juce::roundToInt(plainValue(p, prefix + "Destination")), r.destination);
        EXPECT_NEAR(plainValue(p, prefix + "Amount"), r.amount, 1e-6f);
    }
}

TEST(StateMigration, StateWithoutVersionPassesEveryStep)
{
    auto fixture = loadFixture("legacy-layout-v19.xml");
    ASSERT_NE(fixture, nullptr);
    fixture->removeAttribute("zorvStateVersion");
    ZorvVeskAudioProcessor p;
    restoreXml(p, *fixture);

    EXPECT_NEAR(plainValue(p, "limiterAmount"), legalised(p, "limiterAmount", limiterCurve(0.5)), 1e-6f);
    EXPECT_EQ(p.getSlotChain().getSlotEffectType(4), 4);
    EXPECT_NEAR(plainValue(p, "slot02_comb_tune"), 440.0f, 1e-3f);
    EXPECT_EQ(juce::roundToInt(plainValue(p, "slot09_afterimage_division")), 11);
    EXPECT_NEAR(plainValue(p, "mod01Amount"), 0.454f, 1e-6f);
}

TEST(StateMigration, LimiterAmountOfVersionsUpToElevenIsConverted)
{
    const auto fixture = loadFixture("limiter-v11.xml");
    ASSERT_NE(fixture, nullptr);
    for (int version = 0; version <= 12; ++version)
    {
        SCOPED_TRACE(version);
        juce::XmlElement xml(*fixture);
        xml.setAttribute("zorvStateVersion", version);
        ZorvVeskAudioProcessor p;
        restoreXml(p, xml);
        const auto expected = version <= 11 ? 0.215124f : 0.4f;
        // The parameter's 0.001 grid limits how closely the converted value survives.
        EXPECT_NEAR(plainValue(p, "limiterAmount"), expected, 0.0006f);
    }
}

TEST(StateMigration, AfterimageLongDivisionFoldsIntoTheDivisionUpToVersion22)
{
    const auto fixture = loadFixture("afterimage-division-v22.xml");
    ASSERT_NE(fixture, nullptr);
    const auto division = [](int slot) { return slotParameterId(slot, 8, "division"); };

    struct Case
    {
        int version;
        std::vector<Expected> expected;
    };
    const Case cases[] = {
        {22,
         {{division(2), 11.0f},  // 1/2 of the old list
          {division(4), 16.0f},  // long division on: 2 Bars, whatever the division
          {division(5), 11.0f},  // a long-division child without a value counts as off
          {division(6), 14.0f},  // 1/1 of the old list
          {division(7), 14.0f}}},
        {23, {{division(2), 9.0f}, {division(4), 3.0f}, {division(5), 9.0f}, {division(6), 10.0f}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        juce::XmlElement xml(*fixture);
        xml.setAttribute("zorvStateVersion", c.version);
        ZorvVeskAudioProcessor p;
        restoreXml(p, xml);
        expectValues(p, c.expected);
        // A long-division switch without a division child changes nothing.
        EXPECT_EQ(plainValue(p, division(9)), defaultPlain(p, division(9)));
        EXPECT_EQ(p.getSlotChain().getSlotEffectType(2), 8);
    }
}

TEST(StateMigration, TuneRouteAmountsOfCombAndResonatorSlotsAreScaledBeforeVersion24)
{
    const auto fixture = loadFixture("tune-routes-v23.xml");
    ASSERT_NE(fixture, nullptr);
    struct Case
    {
        int version;
        float combTune, resonatorTune;
    };
    const Case cases[] = {{23, 0.454f, -0.227f}, {20, 0.454f, -0.227f}, {24, 0.5f, -0.25f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        juce::XmlElement xml(*fixture);
        xml.setAttribute("zorvStateVersion", c.version);
        ZorvVeskAudioProcessor p;
        restoreXml(p, xml);
        expectValues(p, {
                            {"mod01Amount", c.combTune},
                            {"mod02Amount", c.resonatorTune},
                            {"mod03Amount", 0.5f}, // tune number of a vowel slot
                            {"mod04Amount", 0.5f}, // another number of the comb
                            {"mod05Amount", 0.5f}, // the comb's activation
                            {"mod06Amount", 0.5f}, // no destination child
                            {"mod01Destination", 124.0f},
                            {"mod05Destination", 705.0f},
                        });
    }
}

TEST(StateMigration, TimingOfAFullOldLayoutRestore)
{
    // A full-size state of the old layout: every current parameter plus the migration's work.
    ZorvVeskAudioProcessor source;
    for (int s = 0; s < 10; ++s)
        source.getSlotActions().setSlotEffectType(s, 23, false);
    juce::MemoryBlock current;
    source.getStateInformation(current);
    auto xml = juce::AudioProcessor::getXmlFromBinary(current.getData(), static_cast<int>(current.getSize()));
    ASSERT_NE(xml, nullptr);
    xml->setAttribute("zorvStateVersion", 19);
    juce::MemoryBlock old;
    juce::AudioProcessor::copyXmlToBinary(*xml, old);

    ZorvVeskAudioProcessor p;
    const auto time = [&](const juce::MemoryBlock& block) {
        const auto start = std::chrono::steady_clock::now();
        p.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    const auto currentMs = time(current);
    const auto oldMs = time(old);
    std::cout << "[ timing ] setStateInformation, " << current.getSize() << "-byte blob: version 24 " << currentMs
              << " ms, version 19 " << oldMs << " ms\n";
    // The old layout puts effect type i back into slot i.
    EXPECT_EQ(p.getSlotChain().getSlotEffectType(7), 7);
}

TEST(StateMigration, NonFiniteOldValuesLeaveTheMigratedParametersAtTheirDefaults)
{
    // Every step computes with what it reads; a "nan" or "inf" must still never reach a parameter.
    juce::XmlElement xml("ZorvVeskState");
    xml.setAttribute("zorvStateVersion", 11);
    const std::pair<const char*, const char*> stored[] = {
        {"limiterAmount", "nan"}, {"combTune", "inf"},       {"apertureBypass", "nan"},
        {"reverbLock", "-inf"},   {"mod01Destination", "8"}, {"mod01Amount", "nan"},
        // The afterimage fold reads whole numbers: a non-finite division or switch counts as missing.
        {"slot03_afterimage_division", "nan"},
        {"slot05_afterimage_division", "inf"},    {"slot05_afterimage_longDivision", "1"},
        {"slot06_afterimage_division", "9"},      {"slot06_afterimage_longDivision", "nan"},
    };
    for (const auto& [id, text] : stored)
    {
        auto* child = xml.createNewChildElement("PARAM");
        child->setAttribute("id", id);
        child->setAttribute("value", text);
    }

    ZorvVeskAudioProcessor p;
    restoreXml(p, xml);
    for (const auto* id :
         {"limiterAmount", "slot02_comb_tune", "slot01Bypass", "slot10Lock", "mod01Amount", "slot03_afterimage_division"})
    {
        SCOPED_TRACE(id);
        EXPECT_TRUE(std::isfinite(plainValue(p, id)));
        EXPECT_NEAR(plainValue(p, id), defaultPlain(p, id), 1e-3f);
    }
    EXPECT_EQ(juce::roundToInt(plainValue(p, "mod01Destination")), 124);
    EXPECT_EQ(juce::roundToInt(plainValue(p, "slot05_afterimage_division")), 16);
    EXPECT_EQ(juce::roundToInt(plainValue(p, "slot06_afterimage_division")), 11);
}
