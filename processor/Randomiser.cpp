/*
 * Runs the whole-processor randomise actions and keeps the profile they read, including its
 * presets, loading and delayed saving. An action opens one transaction through EditTransaction and
 * then calls passes on a RandomPasses object, which shares this object's generator and profile.
 * The order of passes matters: types are drawn before parameters, and effect presence is applied
 * after the routes exist. Profile changes made here request a save, except for the load of the
 * per-user settings.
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

#include "model/EffectParameterCatalogue.h"
#include "model/ModulationDestinations.h"
#include "processor/ParameterLayout.h"
#include "processor/RandomisationLookups.h"
#include "model/SlotParameterIds.h"
#include "services/GuardedReader.h"

#include <algorithm>

namespace
{

constexpr int firstRouteOfSecondBank = 16;

float clampUnit(float value)
{
    return juce::jlimit(0.0f, 1.0f, value);
}
} // namespace

Randomiser::Randomiser(juce::AudioProcessorValueTreeState& parameterTree, EditTransaction& editTransaction,
                       SlotChain& slots, const RandomLocks& randomLocks, SlotActions& actions,
                       ModulationMatrix& modulationMatrix)
    : tree(parameterTree), edits(editTransaction), slotChain(slots), locks(randomLocks), slotActions(actions),
      matrix(modulationMatrix)
{
}

// The result holds references to this object's members, so it is made for one action and must not
// outlive the randomiser. Passes write with the transaction's own undo manager.
RandomPasses Randomiser::passes() noexcept
{
    return {tree, slotChain, locks, slotActions, matrix, edits.getUndoManager(), randomGenerator, randomisationProfile};
}

// Everything "Randomise all" does after opening its transaction; the structural roll runs it
// after drawing the new types.
void Randomiser::randomiseEverything()
{
    auto pass = passes();
    pass.randomiseEffectOrder();
    for (int slot = 0; slot < numEffectSlots; ++slot)
    {
        pass.randomiseSlotParameters(slot);
        pass.randomiseSlotAmounts(slot);
    }
    // The two false arguments mean that neither the timing nor the timing amounts are kept.
    pass.randomiseModulatorSettings(false, false);
    pass.randomiseMatrixRoutes(0, randomisationProfile.matrixRandomLeft);
    pass.randomiseMatrixRoutes(firstRouteOfSecondBank, randomisationProfile.matrixRandomLeft);
    // Must follow the slot and route passes: it sets the mix of absent effects to 0 and clears the
    // routes into them, and a later draw could undo both.
    pass.applyEffectPresence();
    ::setParameterNormalisedNotifyingHost(tree, "vesk", ZorvRandom::nextFloat(randomGenerator));
    // The limiter is not drawn; unless locked, it returns to its default amount.
    if (!locks.isLimiterRandomLocked())
        ::setParameterNotifyingHost(tree, "limiterAmount", limiterAmountDefault);
}

void Randomiser::randomiseAll()
{
    edits.perform("Randomise all", [this] { randomiseEverything(); });
}

void Randomiser::structuralRandomiseAll()
{
    edits.perform("Structural randomise all",
                  [this]
                  {
                      // Types come first, so that the parameters, amounts and presence that follow
                      // are drawn for the new effects and not for the ones being replaced.
                      drawStructuralTypes();
                      randomiseEverything();
                  });
}

// Gives each eligible slot a type by a weighted draw without replacement, using the profile's
// presence values as weights. Locked slots, and slots holding a type the roll never draws, keep
// what they have.
void Randomiser::drawStructuralTypes()
{
    // Types a drawn slot must not take: those the roll never draws, those of locked slots, and
    // every type drawn so far. The current types of unlocked slots may be drawn again.
    std::array<bool, numEffectTypes> used{};
    for (int type = 0; type < numEffectTypes; ++type)
        used[static_cast<size_t>(type)] = !isDrawnByTypeRoll(effectTypeRecord(type).randomScope);
    for (int slot = 0; slot < numEffectSlots; ++slot)
        if (locks.isSlotRandomLocked(slot))
            used[static_cast<size_t>(slotChain.getSlotEffectType(slot))] = true;

    for (int slot = 0; slot < numEffectSlots; ++slot)
    {
        if (locks.isSlotRandomLocked(slot)
            || !isDrawnByTypeRoll(effectTypeRecord(slotChain.getSlotEffectType(slot)).randomScope))
            continue;

        std::array<float, numEffectTypes> weights{};
        float sum = 0.0f;
        for (int type = 0; type < numEffectTypes; ++type)
            if (!used[static_cast<size_t>(type)])
                sum += weights[static_cast<size_t>(type)] = clampUnit(randomisationProfile.allPresence[static_cast<size_t>(type)]);
        // With every free weight at 0 the free types are equally likely.
        if (sum <= 0.0f)
            for (int type = 0; type < numEffectTypes; ++type)
                if (!used[static_cast<size_t>(type)])
                    sum += weights[static_cast<size_t>(type)] = 1.0f;
        // No free type is left, so the remaining slots keep their current types.
        if (sum <= 0.0f)
            break;

        // Walks the weights until the drawn share is used up. With free weights 0.5 and 1.0 and a
        // draw of 0.4, e starts at 0.6; the first type leaves 0.1, so the second is chosen.
        float e = ZorvRandom::nextFloat(randomGenerator) * sum;
        int chosen = -1;
        for (int type = 0; type < numEffectTypes; ++type)
        {
            // Used types have weight 0. Without this skip, a draw of exactly 0 would stop at the
            // first type even if it is taken.
            if (weights[static_cast<size_t>(type)] <= 0.0f)
                continue;
            chosen = type; // the last candidate when rounding leaves e above 0
            e -= weights[static_cast<size_t>(type)];
            if (e <= 0.0f)
                break;
        }

        slotActions.setSlotEffectType(slot, chosen, false);
        // Switched off because a slot in granular mode offers no randomisable parameters and
        // always counts as present, so the passes that follow would pass it by.
        if (const auto* granularSwitch = effectTypeRecord(chosen).dice.granularSwitch)
            ::setParameterNotifyingHost(tree, slotParameterId(slot, chosen, granularSwitch), 0.0f);
        used[static_cast<size_t>(chosen)] = true;
    }
}

// Shuffles only the unlocked slots among the positions they already occupy. With order 3, 1, 2,
// slot 1 locked, and keys 0.8 for slot 3 and 0.2 for slot 2, the result is 2, 1, 3.
void RandomPasses::randomiseEffectOrder()
{
    auto order = slotChain.getEffectOrder();
    struct Keyed
    {
        int slot;
        float key;
    };
    std::array<Keyed, numEffectSlots> keyed{};
    std::array<int, numEffectSlots> freePositions{};
    int numFree = 0;
    for (int p = 0; p < numEffectSlots; ++p)
    {
        const int s = order[static_cast<size_t>(p)];
        if (locks.isSlotRandomLocked(s))
            continue;
        const auto type = static_cast<size_t>(slotChain.getSlotEffectType(s));
        freePositions[static_cast<size_t>(numFree)] = p;
        keyed[static_cast<size_t>(numFree)] = {s, ZorvRandom::biasedRandom(random, profile.orderBias[type])};
        ++numFree;
    }

    // Only the first numFree entries are filled, so the sort must stop there. Equal keys keep
    // their present order.
    std::stable_sort(keyed.begin(), keyed.begin() + numFree, [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    for (int k = 0; k < numFree; ++k)
        order[static_cast<size_t>(freePositions[static_cast<size_t>(k)])] = keyed[static_cast<size_t>(k)].slot;

    slotActions.setEffectOrder(order, &undoManager);
}

// Decides for each slot whether its effect is heard, then clears the routes into the silenced
// ones. The types are remembered in the first loop for use in the second.
void RandomPasses::applyEffectPresence()
{
    std::array<bool, numEffectSlots> present{};
    std::array<int, numEffectSlots> types{};
    for (int i = 0; i < numEffectSlots; ++i)
    {
        const auto si = static_cast<size_t>(i);
        const int type = slotChain.getSlotEffectType(i);
        types[si] = type;
        if (locks.isSlotRandomLocked(i) || !isDrawnByTypeRoll(effectTypeRecord(type).randomScope)
            || isTimeSlicerGranular(tree, i, type))
        {
            // These slots count as present without using up a random number, so locking one
            // changes the draws of the slots after it.
            present[si] = true;
            continue;
        }
        const float r = ZorvRandom::nextFloat(random);
        // A presence of 0.3 keeps the effect on a draw of 0.2 and silences it on 0.5.
        present[si] = clampUnit(profile.allPresence[static_cast<size_t>(type)]) > r;
        // A type without a mix parameter has nothing to turn down here, but it still counts as
        // absent when the routes are cleared.
        if (!present[si] && findEffectParameterSpec(type, "mix") != nullptr)
            ::setParameterNotifyingHost(tree, slotParameterId(i, type, "mix"), 0.0f);
    }

    // A silenced slot also loses the modulation routed into it, so nothing brings it back.
    for (int k = 0; k < numModulationRoutes; ++k)
    {
        if (locks.isMatrixRouteLocked(k))
            continue;
        const auto* enabled = tree.getRawParameterValue(ZorvModIds::routes[k].enabled);
        if (enabled == nullptr || enabled->load() < 0.5f)
            continue;
        const int destination = juce::roundToInt(readRawParameter(tree, ZorvModIds::routes[k].destination));
        // Routes to a freeze keep their amount even when the slot is silenced.
        if (isFreezeDestination(destination))
            continue;
        int slot = -1;
        int number = 0;
        if (!decodeSlotDestination(destination, slot, number))
            continue;
        const auto s = static_cast<size_t>(slot);
        if (isReachedByRandomRoutes(effectTypeRecord(types[s]).randomScope) && !present[s])
            ::setParameterNotifyingHost(tree, ZorvModIds::routes[k].amount, 0.0f);
    }
}

void Randomiser::randomiseEffectOrderAction()
{
    edits.perform("Randomise effect order", [this] { passes().randomiseEffectOrder(); });
}

bool Randomiser::saveRandomisationSettings() const
{
    const auto xml = randomisationProfile.toValueTree().createXml();
    // replaceWithText writes a temporary file and moves it over the old one: a failed write
    // leaves the previous settings intact.
    return xml != nullptr && getRandomisationSettingsFile().replaceWithText(xml->toString());
}

void Randomiser::requestRandomisationSettingsSave()
{
    randomisationSettingsSave.request();
}

void Randomiser::writePendingRandomisationSettings()
{
    randomisationSettingsSave.flush();
}

bool Randomiser::isRandomisationSettingsSavePending() const noexcept
{
    return randomisationSettingsSave.isPending();
}

void Randomiser::resetRandomisationProfile()
{
    randomisationProfile.setDefaults();
    requestRandomisationSettingsSave();
}

void Randomiser::applyRandomisationPreset(int preset)
{
    // Handled before the table search because the Factory entry's level is 0, which would
    // otherwise set every amount to 0 instead of restoring the defaults.
    if (preset == randomisationPresetFactory)
    {
        resetRandomisationProfile();
        return;
    }
    for (const auto& entry : randomisationPresets)
    {
        if (entry.preset == preset)
        {
            randomisationProfile.setAllAmounts(entry.level);
            requestRandomisationSettingsSave();
            return;
        }
    }
}

bool Randomiser::loadRandomisationProfileFile(const juce::File& file)
{
    const auto xml = ZorvGuarded::parseXmlFileGuarded(file);
    if (xml == nullptr)
        return false;
    const auto profileTree = juce::ValueTree::fromXml(*xml);
    // Checked here because fromValueTree accepts every valid tree and would reset the profile to
    // defaults before finding no matching values.
    if (!profileTree.hasType(randomisationProfileTreeType))
        return false;
    randomisationProfile.fromValueTree(profileTree);
    requestRandomisationSettingsSave();
    return true;
}

void Randomiser::loadRandomisationSettings()
{
    // A file that cannot be read or parsed leaves the current profile in place. No save is
    // requested, since the values come from the very file a save would write.
    const auto xml = ZorvGuarded::parseXmlFileGuarded(getRandomisationSettingsFile());
    if (xml == nullptr)
        return;
    // The per-user file is read whatever its root is called.
    randomisationProfile.fromValueTree(juce::ValueTree::fromXml(*xml));
}
