/*
 * Rolls, blends and rearranges the routes of the modulation matrix. The Randomiser methods run
 * each job through edits.perform under a name; the page actions hand the profile's strength to a
 * pass, while the complete roll does its work in its own lambda. A pass covers one bank of sixteen
 * routes, filters out those that are locked or unsuitable, and then writes through the parameter
 * tree with host notification. Scrambling and source shuffling share the same selection helpers,
 * read the old values before the first write, and finish by refreshing the routes on linked bands.
 */
#include "processor/Randomiser.h"
#include "processor/RandomPasses.h"

#include "dsp/SlotChain.h"
#include "processor/EditTransaction.h"
#include "processor/ModulationMatrix.h"
#include "processor/ParameterAccess.h"
#include "processor/RandomLocks.h"
#include "processor/SlotActions.h"
#include "processor/RandomDraws.h"

#include "model/ModulationIds.h"
#include "model/EffectTypes.h"

#include "model/ModulationDestinations.h"
#include "processor/RandomisationLookups.h"
#include "model/SlotParameterIds.h"

#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr int routesPerBank = 16;
// The highest bank start that still leaves a full bank, so a loop from first to first +
// routesPerBank cannot run past the last route.
constexpr int lastFirstRoute = numModulationRoutes - routesPerBank;
constexpr int numCurves = 3;

// Random amounts span -0.9..0.9 but keep at least 0.12 away from 0, so no new route is a dud.
constexpr float maxRandomAmount = 0.9f;
constexpr float minRandomAmount = 0.12f;

// The sources a random route may take; velocity, note, wheel, the two random sources and the
// envelope are never drawn. The first entries (LFO 1..6, Displace, Affect, Alter) always belong
// to a page roll's pool; the rest join it only while some route already uses them.
constexpr int fullSourcePool[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 16, 18};
// Counts the leading entries of fullSourcePool, here 1 to 9, so reordering that list must keep
// those nine in front.
constexpr int alwaysInPagePool = 9;

struct RouteParameterIds
{
    juce::String enabled;
    juce::String source;
    juce::String destination;
    juce::String amount;
    juce::String curve;
};

// The strings are built once, on the first call, and the returned reference stays valid for later
// use. An out-of-range route is clamped to the nearest end instead of reading outside the table.
const RouteParameterIds& routeIds(int route)
{
    static const auto table = []
    {
        std::array<RouteParameterIds, numModulationRoutes> ids;
        for (int r = 0; r < numModulationRoutes; ++r)
        {
            const auto& source = ZorvModIds::routes[r];
            ids[static_cast<size_t>(r)] = {source.enabled, source.source, source.destination, source.amount, source.curve};
        }
        return ids;
    }();
    return table[static_cast<size_t>(juce::jlimit(0, numModulationRoutes - 1, route))];
}

// Parameters are held as floats, so a stored 2.9999 has to become 3 rather than be cut to 2 before
// it is compared as an index.
int readRounded(const juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    return static_cast<int>(std::nearbyint(readRawParameter(tree, id)));
}

bool hasParameter(juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    return tree.getRawParameterValue(id) != nullptr;
}

// A NaN strength would turn every amount into NaN; it counts as no strength at all.
float limitStrength(float strength) noexcept
{
    return std::isnan(strength) ? 0.0f : juce::jlimit(0.0f, 1.0f, strength);
}

int limitFirstRoute(int firstRoute) noexcept
{
    return juce::jlimit(0, lastFirstRoute, firstRoute);
}

// Share of `available` routes, halves to even.
int strengthShare(int available, float strength) noexcept
{
    // Seven routes at 0.5 give 3.5 and so 4, while five give 2.5 and so 2. The result can be 0, so
    // callers set their own minimum.
    return static_cast<int>(std::nearbyint(static_cast<float>(available) * strength));
}

float drawRouteAmount(juce::Random& random) noexcept
{
    // A draw of 0.25 gives 1.8 * 0.25 - 0.9 = -0.45 and is kept; a draw of 0.55 gives 0.09, which
    // is too close to zero and becomes 0.12.
    const float w = 2.0f * maxRandomAmount * ZorvRandom::nextFloat(random) - maxRandomAmount;
    if (std::abs(w) < minRandomAmount)
        return w < 0.0f ? -minRandomAmount : minRandomAmount;
    return w;
}

// The types the slot chain holds now: what the routes actually reach.
std::array<int, numEffectSlots> currentSlotTypes(const SlotChain& chain)
{
    std::array<int, numEffectSlots> types{};
    for (int s = 0; s < numEffectSlots; ++s)
        types[static_cast<size_t>(s)] = juce::jlimit(0, numEffectTypes - 1, chain.getSlotEffectType(s));
    return types;
}

// Keeps the order of the collected list. The result may be empty, and callers must check for that
// before drawing from it.
std::vector<int> randomDestinationsFrom(const std::vector<int>& collected)
{
    std::vector<int> result;
    for (const int d : collected)
        if (d > lastLegacyDestination)
            result.push_back(d);
    return result;
}

// Both lists must hold at least one entry, since each is indexed with a draw bounded by its size.
// Source, destination, amount and curve are drawn in that order, and changing it changes the
// outcome for a given generator state. The enable switch is written last, so the route has its new
// settings before it is turned on.
void writeNewRandomRoute(juce::AudioProcessorValueTreeState& tree, juce::Random& random, int route,
                         const std::vector<int>& pool, const std::vector<int>& destinations)
{
    const auto& ids = routeIds(route);
    const int source = pool[static_cast<size_t>(ZorvRandom::nextInt(random, static_cast<int>(pool.size())))];
    const int destination =
        destinations[static_cast<size_t>(ZorvRandom::nextInt(random, static_cast<int>(destinations.size())))];
    const float amount = drawRouteAmount(random);
    ::setParameterNotifyingHost(tree, ids.source, static_cast<float>(source));
    ::setParameterNotifyingHost(tree, ids.destination, static_cast<float>(destination));
    ::setParameterNotifyingHost(tree, ids.amount, amount);
    const int curve = ZorvRandom::nextInt(random, numCurves);
    ::setParameterNotifyingHost(tree, ids.curve, static_cast<float>(curve));
    ::setParameterNotifyingHost(tree, ids.enabled, 1.0f);
}
} // namespace

void Randomiser::randomiseCompleteMatrix()
{
    edits.perform("Randomise complete matrix",
                  [&]
                  {
                      // Collected once before the first write, so the whole roll draws from one
                      // list. If the filter leaves nothing, the matrix stays as it is.
                      const auto destinations = randomDestinationsFrom(matrix.collectRandomDestinations());
                      if (!destinations.empty())
                      {
                          const std::vector<int> pool(std::begin(fullSourcePool), std::end(fullSourcePool));
                          const auto types = currentSlotTypes(slotChain);
                          for (int k = 0; k < numModulationRoutes; ++k)
                          {
                              // The test looks at the destination the route has now, before it is
                              // replaced. Disabled routes are not skipped, so they are filled and
                              // switched on as well.
                              if (locks.isMatrixRouteLocked(k)
                                  || isMatrixRandomExcluded(types, readRounded(tree, routeIds(k).destination)))
                                  continue;
                              writeNewRandomRoute(tree, randomGenerator, k, pool, destinations);
                          }
                      }
                  });
}

void RandomPasses::randomiseMatrixRoutes(int firstRoute, float strength)
{
    strength = limitStrength(strength);
    // Zero strength has to stop here, because the count further down is raised to at least one
    // route.
    if (strength <= 0.0f)
        return;
    const auto destinations = randomDestinationsFrom(matrix.collectRandomDestinations());
    if (destinations.empty())
        return;

    std::vector<int> pool(std::begin(fullSourcePool), std::begin(fullSourcePool) + alwaysInPagePool);
    // The tail entries 10, 16 and 18 are looked up across the whole matrix, not just this page,
    // and a disabled route counts as using its source too. The break adds each of them at most
    // once, so none gets a double chance.
    for (auto it = std::begin(fullSourcePool) + alwaysInPagePool; it != std::end(fullSourcePool); ++it)
        for (int k = 0; k < numModulationRoutes; ++k)
            if (readRounded(tree, routeIds(k).source) == *it)
            {
                pool.push_back(*it);
                break;
            }

    const int first = limitFirstRoute(firstRoute);
    const auto types = currentSlotTypes(slotChain);
    std::vector<int> candidates;
    for (int k = first; k < first + routesPerBank; ++k)
        if (!locks.isMatrixRouteLocked(k) && !isMatrixRandomExcluded(types, readRounded(tree, routeIds(k).destination)))
            candidates.push_back(k);
    if (candidates.empty())
        return;

    // Shuffling and then taking the first entries gives a random subset in which no route appears
    // twice.
    ZorvRandom::shuffle(random, candidates);
    // With 3 candidates and strength 0.1 the share rounds from 0.3 to 0 and is raised to 1; with
    // 16 and 0.25 it is 4.
    const int count = juce::jlimit(1, static_cast<int>(candidates.size()),
                                   strengthShare(static_cast<int>(candidates.size()), strength));
    for (int i = 0; i < count; ++i)
        writeNewRandomRoute(tree, random, candidates[static_cast<size_t>(i)], pool, destinations);
}

// Keeps each route's source, destination and curve, and works on the whole bank: strength sets how
// far an amount moves, not how many routes are picked.
void RandomPasses::randomiseMatrixAmounts(int firstRoute, float strength)
{
    strength = limitStrength(strength);
    const int first = limitFirstRoute(firstRoute);
    const auto types = currentSlotTypes(slotChain);
    for (int k = first; k < first + routesPerBank; ++k)
    {
        const auto& ids = routeIds(k);
        if (locks.isMatrixRouteLocked(k) || !hasParameter(tree, ids.enabled) || !hasParameter(tree, ids.source)
            || !hasParameter(tree, ids.destination) || !hasParameter(tree, ids.amount))
            continue;
        const int destination = readRounded(tree, ids.destination);
        // Only enabled routes with a real source and destination get a new amount. A skipped route
        // uses up no random draw.
        if (readRawParameter(tree, ids.enabled) < 0.5f || readRounded(tree, ids.source) <= 0 || destination <= 0
            || isMatrixRandomExcluded(types, destination))
            continue;
        const float w = drawRouteAmount(random);
        // The new amount lies between the current and the drawn one: from 0.5 toward -0.3 at
        // strength 0.25 it becomes 0.5 - 0.8 * 0.25 = 0.3.
        const float current = readRawParameter(tree, ids.amount);
        ::setParameterNotifyingHost(tree, ids.amount, current + (w - current) * strength);
    }
}

namespace
{
// Routes that scrambling may rearrange: enabled with a real source and destination, not locked
// and not aimed at a freeze (a frozen buffer moved onto another route would hang or jump).
template <typename LockQuery>
std::vector<int> scrambleCandidates(juce::AudioProcessorValueTreeState& tree, int first, LockQuery isLocked)
{
    std::vector<int> eligible;
    for (int k = first; k < first + routesPerBank; ++k)
    {
        const auto& ids = routeIds(k);
        if (isLocked(k) || !hasParameter(tree, ids.enabled) || !hasParameter(tree, ids.source)
            || !hasParameter(tree, ids.destination))
            continue;
        const int destination = readRounded(tree, ids.destination);
        if (readRawParameter(tree, ids.enabled) >= 0.5f && readRounded(tree, ids.source) > 0 && destination > 0
            && !isFreezeDestination(destination))
            eligible.push_back(k);
    }
    return eligible;
}

// Shuffles the eligible routes and keeps the strength's share of them, at least two; empty when
// there is nothing to rearrange.
std::vector<int> keptScrambleRoutes(std::vector<int> eligible, float strength, juce::Random& random)
{
    // A single route has nothing to swap with, and zero strength must not reach the minimum of two
    // below.
    if (eligible.size() < 2 || strength <= 0.0f)
        return {};
    ZorvRandom::shuffle(random, eligible);
    const int available = static_cast<int>(eligible.size());
    const int share = strengthShare(available, strength);
    // Ten eligible routes at 0.5 keep 5; at 0.1 the share is 1 and is raised to 2, the fewest that
    // can trade values.
    eligible.resize(static_cast<size_t>(share >= 2 ? juce::jmin(share, available) : 2));
    return eligible;
}
} // namespace

// Hands existing values round among the kept routes without inventing new ones, so the set of
// sources, destinations, amounts and curves in use stays the same. The enable switches need no
// write, since the kept routes are all on.
void RandomPasses::scrambleMatrixRoutes(int firstRoute, float strength)
{
    const auto kept = keptScrambleRoutes(
        scrambleCandidates(tree, limitFirstRoute(firstRoute), [this](int k) { return locks.isMatrixRouteLocked(k); }),
        limitStrength(strength), random);
    if (kept.empty())
        return;

    // The four lists are filled completely before the first write; reading while writing would
    // pick up values already moved and lose others.
    std::vector<float> sources, destinations, amounts, curves;
    for (const int k : kept)
    {
        const auto& ids = routeIds(k);
        sources.push_back(readRawParameter(tree, ids.source));
        destinations.push_back(readRawParameter(tree, ids.destination));
        amounts.push_back(readRawParameter(tree, ids.amount));
        curves.push_back(readRawParameter(tree, ids.curve));
    }
    // Each list gets its own shuffle, so a route may end up with the source of one route and the
    // amount of another.
    ZorvRandom::shuffle(random, sources);
    ZorvRandom::shuffle(random, destinations);
    ZorvRandom::shuffle(random, amounts);
    ZorvRandom::shuffle(random, curves);
    for (size_t j = 0; j < kept.size(); ++j)
    {
        const auto& ids = routeIds(kept[j]);
        ::setParameterNotifyingHost(tree, ids.source, sources[j]);
        ::setParameterNotifyingHost(tree, ids.destination, destinations[j]);
        ::setParameterNotifyingHost(tree, ids.amount, amounts[j]);
        ::setParameterNotifyingHost(tree, ids.curve, curves[j]);
    }

    // A route moved onto a linked panner band must be suspended, one moved off it released.
    for (int s = 0; s < numEffectSlots; ++s)
        if (effectTypeRecord(slotChain.getSlotEffectType(s)).parksLinkedBandRoutes)
            matrix.updateVeskRoutesForBandLinks(s);
}

// The milder form of the scramble: destinations, amounts and curves stay on their routes and just
// the sources change places.
void RandomPasses::shuffleMatrixSources(int firstRoute, float strength)
{
    const auto kept = keptScrambleRoutes(
        scrambleCandidates(tree, limitFirstRoute(firstRoute), [this](int k) { return locks.isMatrixRouteLocked(k); }),
        limitStrength(strength), random);
    if (kept.empty())
        return;

    std::vector<float> sources;
    for (const int k : kept)
        sources.push_back(readRawParameter(tree, routeIds(k).source));
    ZorvRandom::shuffle(random, sources);
    // Entry j of the shuffled sources goes to the j-th kept route, so both lists must keep the
    // same length.
    for (size_t j = 0; j < kept.size(); ++j)
        ::setParameterNotifyingHost(tree, routeIds(kept[j]).source, sources[j]);

    for (int s = 0; s < numEffectSlots; ++s)
        if (effectTypeRecord(slotChain.getSlotEffectType(s)).parksLinkedBandRoutes)
            matrix.updateVeskRoutesForBandLinks(s);
}

void Randomiser::randomiseMatrixPage(int firstRoute)
{
    edits.perform("Randomise matrix page",
                  [&] { passes().randomiseMatrixRoutes(firstRoute, randomisationProfile.matrixRandomLeft); });
}

void Randomiser::randomiseMatrixAmountsAction(int firstRoute)
{
    edits.perform("Randomise matrix amounts",
                  [&] { passes().randomiseMatrixAmounts(firstRoute, randomisationProfile.matrixRandomRight); });
}

void Randomiser::scrambleMatrixRoutesAction(int firstRoute)
{
    // Scrambling takes its strength from matrixScrambleRight and the source shuffle below from
    // matrixScrambleLeft; the two are separate profile settings.
    edits.perform("Scramble matrix routes",
                  [&] { passes().scrambleMatrixRoutes(firstRoute, randomisationProfile.matrixScrambleRight); });
}

void Randomiser::shuffleMatrixSourcesAction(int firstRoute)
{
    edits.perform("Shuffle matrix sources",
                  [&] { passes().shuffleMatrixSources(firstRoute, randomisationProfile.matrixScrambleLeft); });
}
