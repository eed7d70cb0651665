#include "processor/Randomiser.h"

#include "processor/PluginProcessor.h"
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

// Everything "Randomise all" does after opening its transaction; the structural roll runs it
// after drawing the new types.
void randomiseEverything(ZorvVeskAudioProcessor& owner, Randomiser& p)
{
    auto& tree = owner.getParameterTree();
    const auto& profile = p.getRandomisationProfile();
    p.randomiseEffectOrder();
    for (int slot = 0; slot < numEffectSlots; ++slot)
    {
        p.randomiseSlotParameters(slot);
        p.randomiseSlotAmounts(slot);
    }
    p.randomiseModulatorSettings(false, false);
    p.randomiseMatrixRoutes(0, profile.matrixRandomLeft);
    p.randomiseMatrixRoutes(firstRouteOfSecondBank, profile.matrixRandomLeft);
    p.applyEffectPresence();
    ::setParameterNormalisedNotifyingHost(tree, "vesk", ZorvRandom::nextFloat(p.getRandomGenerator()));
    if (!p.isLimiterRandomLocked())
        ::setParameterNotifyingHost(tree, "limiterAmount", limiterAmountDefault);
}
} // namespace

void Randomiser::randomiseAll()
{
    processor.getEditTransaction().begin("Randomise all");
    randomiseEverything(processor, *this);
    processor.flushParameterValuesToState();
}

void Randomiser::structuralRandomiseAll()
{
    auto& parameters = processor.getParameterTree();
    const auto& slotChain = processor.getSlotChain();
    processor.getEditTransaction().begin("Structural randomise all");

    // Types a drawn slot must not duplicate: those of locked slots, the panner, and every type
    // drawn so far. The current types of unlocked slots may be drawn again.
    std::array<bool, numEffectTypes> used{};
    for (int slot = 0; slot < numEffectSlots; ++slot)
    {
        const int type = slotChain.getSlotEffectType(slot);
        if (isSlotRandomLocked(slot) || type == EffectType::multibandPanner)
            used[static_cast<size_t>(type)] = true;
    }

    for (int slot = 0; slot < numEffectSlots; ++slot)
    {
        if (isSlotRandomLocked(slot) || slotChain.getSlotEffectType(slot) > EffectType::timeSlicer)
            continue;

        std::array<float, numEffectTypes> weights{};
        float sum = 0.0f;
        for (int type = 0; type <= EffectType::timeSlicer; ++type)
            if (!used[static_cast<size_t>(type)])
                sum += weights[static_cast<size_t>(type)] = clampUnit(randomisationProfile.allPresence[static_cast<size_t>(type)]);
        // With every free weight at 0 the free types are equally likely.
        if (sum <= 0.0f)
            for (int type = 0; type <= EffectType::timeSlicer; ++type)
                if (!used[static_cast<size_t>(type)])
                    sum += weights[static_cast<size_t>(type)] = 1.0f;
        if (sum <= 0.0f)
            break;

        float e = ZorvRandom::nextFloat(randomGenerator) * sum;
        int chosen = -1;
        for (int type = 0; type <= EffectType::timeSlicer; ++type)
        {
            if (weights[static_cast<size_t>(type)] <= 0.0f)
                continue;
            chosen = type; // the last candidate when rounding leaves e above 0
            e -= weights[static_cast<size_t>(type)];
            if (e <= 0.0f)
                break;
        }

        processor.getSlotActions().setSlotEffectType(slot, chosen, false);
        if (chosen == EffectType::timeSlicer)
            ::setParameterNotifyingHost(parameters, slotParameterId(slot, EffectType::timeSlicer, "engine"), 0.0f);
        used[static_cast<size_t>(chosen)] = true;
    }

    randomiseEverything(processor, *this);
    processor.flushParameterValuesToState();
}

void Randomiser::randomiseEffectOrder()
{
    const auto& slotChain = processor.getSlotChain();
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
        if (isSlotRandomLocked(s))
            continue;
        const auto type = static_cast<size_t>(slotChain.getSlotEffectType(s));
        freePositions[static_cast<size_t>(numFree)] = p;
        keyed[static_cast<size_t>(numFree)] = {s, ZorvRandom::biasedRandom(randomGenerator, randomisationProfile.orderBias[type])};
        ++numFree;
    }

    std::stable_sort(keyed.begin(), keyed.begin() + numFree, [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    for (int k = 0; k < numFree; ++k)
        order[static_cast<size_t>(freePositions[static_cast<size_t>(k)])] = keyed[static_cast<size_t>(k)].slot;

    processor.getSlotActions().setEffectOrder(order, &processor.getUndoManager());
}

void Randomiser::applyEffectPresence()
{
    auto& parameters = processor.getParameterTree();
    const auto& slotChain = processor.getSlotChain();
    std::array<bool, numEffectSlots> present{};
    std::array<int, numEffectSlots> types{};
    for (int i = 0; i < numEffectSlots; ++i)
    {
        const auto si = static_cast<size_t>(i);
        const int type = slotChain.getSlotEffectType(i);
        types[si] = type;
        if (isSlotRandomLocked(i) || type == EffectType::multibandPanner || isTimeSlicerGranular(parameters, i, type))
        {
            present[si] = true;
            continue;
        }
        const float r = ZorvRandom::nextFloat(randomGenerator);
        present[si] = clampUnit(randomisationProfile.allPresence[static_cast<size_t>(type)]) > r;
        if (!present[si] && findEffectParameterSpec(type, "mix") != nullptr)
            ::setParameterNotifyingHost(parameters, slotParameterId(i, type, "mix"), 0.0f);
    }

    // A silenced slot also loses the modulation routed into it, so nothing brings it back.
    for (int k = 0; k < numModulationRoutes; ++k)
    {
        if (isMatrixRouteLocked(k))
            continue;
        const auto* enabled = parameters.getRawParameterValue(ZorvModIds::routes[k].enabled);
        if (enabled == nullptr || enabled->load() < 0.5f)
            continue;
        const int destination = juce::roundToInt(readRawParameter(parameters, ZorvModIds::routes[k].destination));
        if (isFreezeDestination(destination))
            continue;
        int slot = -1;
        int number = 0;
        if (!decodeSlotDestination(destination, slot, number))
            continue;
        const auto s = static_cast<size_t>(slot);
        if (types[s] < EffectType::timeSlicer && !present[s])
            ::setParameterNotifyingHost(parameters, ZorvModIds::routes[k].amount, 0.0f);
    }
}

void Randomiser::randomiseEffectOrderAction()
{
    processor.getEditTransaction().begin("Randomise effect order");
    randomiseEffectOrder();
    processor.flushParameterValuesToState();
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
    const auto tree = juce::ValueTree::fromXml(*xml);
    if (!tree.hasType(randomisationProfileTreeType))
        return false;
    randomisationProfile.fromValueTree(tree);
    requestRandomisationSettingsSave();
    return true;
}

void Randomiser::loadRandomisationSettings()
{
    const auto xml = ZorvGuarded::parseXmlFileGuarded(getRandomisationSettingsFile());
    if (xml == nullptr)
        return;
    // The per-user file is read whatever its root is called.
    randomisationProfile.fromValueTree(juce::ValueTree::fromXml(*xml));
}
