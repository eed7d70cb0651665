/*
 * Checks that the effect type table, the parameter lists, the slot effect factory, the deep
 * editor's lookup and the dice settings agree for each effect type. The type number is the shared
 * key: the tests walk it from 0 to numEffectTypes - 1, fetch the row with effectTypeRecord and
 * hold the other sources against it. An effect type added to one source but not to the others
 * therefore fails here. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "dsp/EffectFactory.h"
#include "model/EffectParameterCatalogue.h"
#include "model/EffectTypes.h"

#include <set>
#include <string>

TEST(EffectTypeRegistry, RowsNameEachTypeOnceAndOutOfRangeFallsOnTheFirst)
{
    // The insert calls below report false for a value already in the set, so a duplicate fails at
    // the second row that carries it.
    std::set<std::string> ids, titles, names;
    for (int type = 0; type < numEffectTypes; ++type)
    {
        const auto& row = effectTypeRecord(type);
        // A row's position has to equal its type number, because the table is looked up by that
        // number.
        EXPECT_EQ(row.type, type);
        EXPECT_TRUE(ids.insert(row.id).second) << row.id;
        EXPECT_TRUE(titles.insert(row.title).second) << row.title;
        EXPECT_TRUE(names.insert(row.displayName).second) << row.displayName;
        EXPECT_GE(row.randomAmount, 0.0f);
        EXPECT_LE(row.randomAmount, 1.0f);
        EXPECT_GE(row.randomPresence, 0.0f);
        EXPECT_LE(row.randomPresence, 1.0f);
    }
    // Addresses are compared, so the lookup must return the end rows themselves: -1 gives row 0,
    // and numEffectTypes gives the last row.
    EXPECT_EQ(&effectTypeRecord(-1), &effectTypeRecord(0));
    EXPECT_EQ(&effectTypeRecord(numEffectTypes), &effectTypeRecord(numEffectTypes - 1));
}

TEST(EffectTypeRegistry, CatalogueListsAndFactoryFollowTheRows)
{
    for (int type = 0; type < numEffectTypes; ++type)
    {
        const auto& row = effectTypeRecord(type);
        const auto& list = effectParameterSpecs(type);
        // Constant rows give the list record for record; only a generated list may be longer.
        if (!row.parameters.empty())
        {
            // A length mismatch ends the test here, since the loop below indexes both lists with
            // the same i.
            ASSERT_EQ(list.size(), row.parameters.size()) << row.id;
            for (size_t i = 0; i < list.size(); ++i)
                EXPECT_STREQ(list[i].id, row.parameters[i].id) << row.id;
        }
        EXPECT_FALSE(list.empty()) << row.id;
        // The created effect reports its own type number, which shows up a factory that builds a
        // different effect for this type.
        EXPECT_EQ(ZorvSlotDSP::createSlotEffect(type)->typeId(), type);
    }
}

TEST(EffectTypeRegistry, DeepEditorListsMatchWholeIdsAndDigitsOnly)
{
    struct Case
    {
        int type;
        const char* id;
        bool listed;
    };
    // A match needs the whole identifier: "step07" passes with its two digits, "step7" is one
    // short, "step0x" has a letter in a digit's place, and "autoRandom" is only the start of a
    // listed name. The answer also depends on the type, as "division" shows, and a null or empty
    // identifier is simply not listed.
    const Case cases[] = {
        {EffectType::tranceGate, "step07", true},
        {EffectType::tranceGate, "prob16", true},
        {EffectType::tranceGate, "autoRandomiseBinary", true},
        {EffectType::tranceGate, "stepLength", false}, // a knob of the grid, though it starts like a step
        {EffectType::tranceGate, "step7", false},
        {EffectType::tranceGate, "step0x", false},
        {EffectType::tranceGate, "autoRandom", false},
        {EffectType::granularDelay, "division", true},
        {EffectType::afterimageDelay, "division", false},
        {EffectType::comb, "mix", false},
        {EffectType::comb, "", false},
        {EffectType::comb, nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isShownOutsideDeepGrid(c.type, c.id), c.listed) << c.type << " " << (c.id != nullptr ? c.id : "null");
}

TEST(EffectTypeRegistry, SlotDiceNameParametersOfTheirOwnType)
{
    // A misspelt identifier would leave the dice silently doing nothing to that parameter.
    for (int type = 0; type < numEffectTypes; ++type)
    {
        const auto& row = effectTypeRecord(type);
        for (const auto& amount : row.dice.amounts)
            EXPECT_NE(findEffectParameterSpec(type, amount.id), nullptr) << row.id << " " << amount.id;
        for (const auto& rule : row.dice.rules)
            EXPECT_NE(findEffectParameterSpec(type, rule.id), nullptr) << row.id << " " << rule.id;
        // A null identifier means that the row sets no floor, so there is nothing to look up.
        if (const auto* id = row.dice.floor.id)
        {
            EXPECT_NE(findEffectParameterSpec(type, id), nullptr) << row.id << " " << id;
        }
        if (const auto* id = row.dice.granularSwitch)
        {
            EXPECT_NE(findEffectParameterSpec(type, id), nullptr) << row.id << " " << id;
        }
        for (const auto id : row.dice.movedIds)
        {
            // The lookup takes a C string; the temporary std::string supplies one and lives until
            // the call has returned.
            const auto* spec = findEffectParameterSpec(type, std::string(id).c_str());
            // A missing parameter stops the test, because the next line reads through the pointer.
            ASSERT_NE(spec, nullptr) << row.id << " " << id;
            EXPECT_TRUE(spec->randomisable) << row.id << " " << id;
        }
        // The matrix reads the band links of a type that parks linked-band routes.
        if (row.parksLinkedBandRoutes)
        {
            for (const auto* id : {"mode", "linkLowMid", "linkMidHigh"})
            {
                EXPECT_NE(findEffectParameterSpec(type, id), nullptr) << row.id << " " << id;
            }
        }
    }
}
