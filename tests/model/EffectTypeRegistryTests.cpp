#include <gtest/gtest.h>

#include "dsp/EffectFactory.h"
#include "model/EffectParameterCatalogue.h"
#include "model/EffectTypes.h"

#include <set>
#include <string>

TEST(EffectTypeRegistry, RowsNameEachTypeOnceAndOutOfRangeFallsOnTheFirst)
{
    std::set<std::string> ids, titles, names;
    for (int type = 0; type < numEffectTypes; ++type)
    {
        const auto& row = effectTypeRecord(type);
        EXPECT_EQ(row.type, type);
        EXPECT_TRUE(ids.insert(row.id).second) << row.id;
        EXPECT_TRUE(titles.insert(row.title).second) << row.title;
        EXPECT_TRUE(names.insert(row.displayName).second) << row.displayName;
        EXPECT_GE(row.randomAmount, 0.0f);
        EXPECT_LE(row.randomAmount, 1.0f);
        EXPECT_GE(row.randomPresence, 0.0f);
        EXPECT_LE(row.randomPresence, 1.0f);
    }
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
            ASSERT_EQ(list.size(), row.parameters.size()) << row.id;
            for (size_t i = 0; i < list.size(); ++i)
                EXPECT_STREQ(list[i].id, row.parameters[i].id) << row.id;
        }
        EXPECT_FALSE(list.empty()) << row.id;
        EXPECT_EQ(ZorvSlotDSP::createSlotEffect(type)->typeId(), type);
    }
}
