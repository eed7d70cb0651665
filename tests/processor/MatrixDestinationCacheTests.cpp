/*
 * Tests the matrix's cached per-destination summary of the modulation routes, through the queries
 * that read it. Each test gets its own processor and replaces the cache's clock with a plain
 * counter, so a snapshot ages when the test assigns `now`. Routes are written as parameter
 * changes, which do not reach the queries by themselves. They show up once the snapshot is 40 ms
 * old or has been invalidated.
 */
#include <gtest/gtest.h>

#include "model/ModulationIds.h"
#include "processor/PluginProcessor.h"

#include <memory>

namespace
{
class CacheFixture : public ::testing::Test
{
protected:
    std::unique_ptr<ZorvVeskAudioProcessor> processor = std::make_unique<ZorvVeskAudioProcessor>();
    juce::uint32 now = 1000;

    void SetUp() override
    {
        // The lambda reads `now` through `this` on each call, so changing the member moves the
        // cache's clock without any sleeping.
        processor->getModulationMatrix().getMatrixDestinationCache().setClock([this] { return now; });
    }

    void route(int r, bool enabled, int source, int destination, float amount)
    {
        auto& tree = processor->getParameterTree();
        const auto& ids = ZorvModIds::routes[r];
        setParameterNotifyingHost(tree, ids.enabled, enabled ? 1.0f : 0.0f);
        setParameterNotifyingHost(tree, ids.source, static_cast<float>(source));
        setParameterNotifyingHost(tree, ids.destination, static_cast<float>(destination));
        setParameterNotifyingHost(tree, ids.amount, amount);
    }
};
} // namespace

TEST_F(CacheFixture, SumsEnabledRoutesPerDestinationWithinMinusOneToOne)
{
    route(0, true, 1, 100, 0.7f);
    route(1, true, 2, 100, 0.6f);
    route(2, true, 1, 200, -0.7f);
    route(3, true, 16, 200, -0.6f);
    route(4, true, 0, 300, 0.3f);  // source Off still routes
    route(5, false, 16, 400, 0.5f); // disabled: nothing

    // 0.7 + 0.6 = 1.3 is capped at 1, and -0.7 - 0.6 = -1.3 at -1.
    EXPECT_FLOAT_EQ(processor->getModulationMatrix().getDestinationRouteAmount(100), 1.0f);
    EXPECT_FLOAT_EQ(processor->getModulationMatrix().getDestinationRouteAmount(200), -1.0f);
    EXPECT_TRUE(processor->getModulationMatrix().isDestinationRouted(300));
    EXPECT_FALSE(processor->getModulationMatrix().isDestinationVeskRouted(300));
    EXPECT_TRUE(processor->getModulationMatrix().isDestinationVeskRouted(200));
    EXPECT_FALSE(processor->getModulationMatrix().isDestinationVeskRouted(100));
    EXPECT_FALSE(processor->getModulationMatrix().isDestinationRouted(400));
    EXPECT_FALSE(processor->getModulationMatrix().isDestinationVeskRouted(400));
    EXPECT_FLOAT_EQ(processor->getModulationMatrix().getDestinationRouteAmount(400), 0.0f);
}

TEST_F(CacheFixture, RebuildsOnlyAfterFortyMillisecondsOrWhenMarkedStale)
{
    auto& cache = processor->getModulationMatrix().getMatrixDestinationCache();
    // Nothing is built up front: the first in-range query builds the snapshot and stamps it with
    // the clock.
    EXPECT_FALSE(cache.isValid());
    EXPECT_FALSE(processor->getModulationMatrix().isDestinationRouted(100));
    EXPECT_TRUE(cache.isValid());
    EXPECT_EQ(cache.getLastBuildMs(), 1000u);

    route(0, true, 1, 100, 0.5f);
    // The limit is inclusive: at 1039 the snapshot of 1000 is 39 ms old and still answers, at 1040
    // it is rebuilt.
    now += 39;
    EXPECT_FALSE(processor->getModulationMatrix().isDestinationRouted(100)) << "still the snapshot of 39 ms ago";
    now += 1;
    EXPECT_TRUE(processor->getModulationMatrix().isDestinationRouted(100));
    EXPECT_EQ(cache.getLastBuildMs(), 1040u);

    route(0, false, 1, 100, 0.5f);
    // The clock still stands at 1040, so without this call the snapshot holding the enabled route
    // would go on answering.
    processor->getModulationMatrix().invalidateMatrixCache();
    EXPECT_FALSE(processor->getModulationMatrix().isDestinationRouted(100));
}

TEST_F(CacheFixture, TheCounterWrapsWithoutAStall)
{
    auto& cache = processor->getModulationMatrix().getMatrixDestinationCache();
    now = 0xFFFFFFF0u;
    // Stamps a snapshot without the route, 16 ms before the 32-bit counter wraps. The age must
    // come from unsigned subtraction: 16 + 10 = 26, then 16 + 24 = 40.
    processor->getModulationMatrix().refreshMatrixCache();
    route(0, true, 1, 100, 0.5f);
    now = 10; // 26 ms later across the wrap
    EXPECT_FALSE(processor->getModulationMatrix().isDestinationRouted(100));
    now = 24; // 40 ms later
    EXPECT_TRUE(processor->getModulationMatrix().isDestinationRouted(100));
    EXPECT_EQ(cache.getLastBuildMs(), 24u);
}

TEST_F(CacheFixture, OutOfRangeQueriesAnswerWithoutARebuild)
{
    auto& cache = processor->getModulationMatrix().getMatrixDestinationCache();
    // 0 and 795 lie just outside the routable range, whose top is 794.
    for (const int d : {0, -1, 795, 5000})
    {
        EXPECT_FALSE(processor->getModulationMatrix().isDestinationRouted(d));
        EXPECT_FALSE(processor->getModulationMatrix().isDestinationVeskRouted(d));
        EXPECT_FLOAT_EQ(processor->getModulationMatrix().getDestinationRouteAmount(d), 0.0f);
    }
    // The range check has to come before the age check, or these queries would have built a
    // snapshot.
    EXPECT_FALSE(cache.isValid());
    EXPECT_FALSE(processor->getModulationMatrix().isDestinationRouted(794));
    EXPECT_TRUE(cache.isValid());
}
