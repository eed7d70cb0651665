/*
 * Runs each audio block through ten effect slots in a changeable order between an input and an
 * output gain, while effects are swapped from another thread. A type change takes an effect built
 * ahead or creates one, then publishes it: the new effect enters the slot's current cell, the one
 * it replaces moves to outgoing, and the one that was outgoing moves to the retired list. The
 * audio path loads its own copies of those pointers, fades from outgoing to current, then blends
 * the result with the dry input by the slot's activation. Reference counts tie the two sides
 * together, since a retired effect is freed only when the list is its last holder. Set the tree
 * before preparing, because effects are bound when they are installed, built ahead or prepared.
 */
#include "dsp/SlotChain.h"

#include "dsp/EffectFactory.h"
#include "dsp/ModulationEngine.h"
#include "model/SlotParameterIds.h"

#include <algorithm>
#include <cmath>

using ZorvSlotDSP::EffectPtr;

EffectPtr EffectPointerCell::load() const noexcept
{
    const juce::SpinLock::ScopedLockType scope(lock);
    return pointer;
}

bool EffectPointerCell::isEmpty() const noexcept
{
    const juce::SpinLock::ScopedLockType scope(lock);
    return pointer == nullptr;
}

EffectPtr EffectPointerCell::exchange(EffectPtr replacement) noexcept
{
    {
        // The lock covers only the swap. The old pointer leaves through the parameter, so no
        // effect is destroyed while another thread spins here.
        const juce::SpinLock::ScopedLockType scope(lock);
        pointer.swap(replacement);
    }
    return replacement;
}

SlotChain::SlotChain() : packedOrder(packOrder(makeIdentityOrder()))
{
}

SlotChain::~SlotChain() = default;

// Entry i goes into bits 4i to 4i+3, so the identity order 0 to 9 packs to 0x9876543210 and uses
// 40 of the 64 bits.
std::uint64_t SlotChain::packOrder(const EffectOrder& order) noexcept
{
    std::uint64_t packed = 0;
    for (int i = 0; i < numEffectSlots; ++i)
        packed |= static_cast<std::uint64_t>(order[static_cast<size_t>(i)] & 0xF) << (4 * i);
    return packed;
}

EffectOrder SlotChain::unpackOrder(std::uint64_t packed) noexcept
{
    EffectOrder order{};
    for (int i = 0; i < numEffectSlots; ++i)
        order[static_cast<size_t>(i)] = static_cast<int>((packed >> (4 * i)) & 0xF);
    return order;
}

namespace
{
constexpr const char inputGainId[] = "inputDb";
constexpr const char outputGainId[] = "outputDb";
} // namespace

// Binds only the two gains and stores the bypass pointers. Effects already in slots keep their
// earlier binding until prepare binds them again. These are plain members that processing reads,
// so don't call this while audio runs.
void SlotChain::setParameterTree(juce::AudioProcessorValueTreeState* newTree,
                                 const std::array<std::atomic<float>*, numEffectSlots>& newBypassValues)
{
    tree = newTree;
    bypassValues = newBypassValues;
    auto bind = [newTree](const char* id) -> BoundParameter
    {
        if (newTree == nullptr)
            return {};
        return {newTree->getRawParameterValue(id), newTree->getParameter(id)};
    };
    inputGain = bind(inputGainId);
    outputGain = bind(outputGainId);
}

// Null is accepted, so callers can pass the result of an exchange straight in.
void SlotChain::retire(EffectPtr effect)
{
    if (effect == nullptr)
        return;

    const juce::ScopedLock scope(retiredLock);
    retired.push_back(std::move(effect));
}

void SlotChain::releaseRetiredEffects()
{
    // The returned list is a temporary, so the effects are destroyed here, after retiredLock has
    // been released.
    takeUnusedRetiredEffects().clear();
}

std::vector<EffectPtr> SlotChain::takeUnusedRetiredEffects()
{
    std::vector<EffectPtr> unused;
    {
        const juce::ScopedLock scope(retiredLock);
        // use_count 1: only this list holds it. No cell holds it any more, so nobody can
        // take a new copy; copies taken before stay counted until they are dropped.
        auto firstUnused = std::stable_partition(retired.begin(), retired.end(),
                                                 [](const EffectPtr& e) { return e.use_count() > 1; });
        std::move(firstUnused, retired.end(), std::back_inserter(unused));
        // What is left in this range are moved-from, empty pointers. The effects still held
        // elsewhere stay at the front in their old order and are tried again on the next call.
        retired.erase(firstUnused, retired.end());
    }
    return unused;
}

int SlotChain::getNumRetiredEffects() const
{
    const juce::ScopedLock scope(retiredLock);
    return static_cast<int>(retired.size());
}

void SlotChain::setSlotEffectType(int slot, int type)
{
    // The unsigned cast turns a negative slot into a huge number, so one comparison rejects both
    // ends of the range.
    if (static_cast<unsigned>(slot) >= static_cast<unsigned>(numEffectSlots))
        return;

    type = juce::jlimit(0, numEffectTypes - 1, type);
    auto& record = slots[static_cast<size_t>(slot)];

    // Asking for the type a slot already has must not restart the effect or its crossfade. The
    // null check matters for a fresh slot, whose type reads 0 before it holds an effect.
    if (record.type.load() == type && record.current.load() != nullptr)
        return;

    // An effect built ahead fits only if the tree, sample rate and block size are still those it
    // was built for. Otherwise, or when take gives nothing, a new one is built below.
    if (builtAhead != nullptr && prepared && builtAheadTree == tree && juce::exactlyEqual(builtAhead->getSampleRate(), sampleRate)
        && builtAhead->getMaximumBlockSize() == maximumBlockSize)
    {
        if (auto effect = builtAhead->take(slot, type))
        {
            // Already bound in buildEffectsAhead, so it skips installEffect and its second round
            // of binding and preparing.
            publishEffect(slot, std::move(effect));
            return;
        }
    }

    installEffect(slot, ZorvSlotDSP::createSlotEffect(type));
}

void SlotChain::buildEffectsAhead(const std::array<int, numEffectSlots>& types)
{
    dropEffectsBuiltAhead();
    if (!prepared)
        return;

    // Clamped just as in setSlotEffectType, so the type built here is the type asked for there.
    auto wanted = [&types](int s) { return juce::jlimit(0, numEffectTypes - 1, types[static_cast<size_t>(s)]); };
    // The opposite of the early return in setSlotEffectType: a slot that would return there needs
    // no build.
    auto changes = [this, &wanted](int s)
    {
        const auto& record = slots[static_cast<size_t>(s)];
        return record.type.load() != wanted(s) || record.current.isEmpty();
    };

    // The outgoing effects of the slots that change type would be freed now. One of a type that
    // a slot takes is prepared again instead of a new one: its lines are there already. Only
    // one that no thread holds once it is out of its cell; a crossfade still running from it
    // ends a few milliseconds early (the type change would end it anyway).
    std::vector<std::pair<int, EffectPtr>> spare;
    for (int s = 0; s < numEffectSlots; ++s)
    {
        auto& record = slots[static_cast<size_t>(s)];
        if (!changes(s))
            continue;
        if (auto outgoing = record.outgoing.exchange(nullptr))
        {
            // The cell is already empty, so no thread can take a new copy and a count of 1 can't
            // rise again behind our back.
            if (outgoing.use_count() == 1)
            {
                // Whatever the last other holder did to it happened before its release of the count.
                std::atomic_thread_fence(std::memory_order_acquire);
                spare.emplace_back(s, std::move(outgoing));
            }
            else
                retire(std::move(outgoing));
        }
    }
    auto takeSpare = [&spare](int slot, int type) -> EffectPtr
    {
        auto best = spare.end();
        // The first spare of the right type is kept unless a later one came from this very slot.
        // With spares of one type from slots 2 and 5, slot 5 gets its own back and slot 7 gets the
        // one from slot 2.
        for (auto it = spare.begin(); it != spare.end(); ++it)
            if (it->second->typeId() == type && (best == spare.end() || it->first == slot))
                best = it;
        if (best == spare.end())
            return {};
        auto effect = std::move(best->second);
        spare.erase(best);
        return effect;
    };

    std::vector<SlotEffectBuilds::Build> builds;
    for (int s = 0; s < numEffectSlots; ++s)
    {
        if (!changes(s))
            continue;
        const auto type = wanted(s);
        auto effect = takeSpare(s, type);
        if (effect == nullptr)
            effect = ZorvSlotDSP::createSlotEffect(type);
        // Bound here: binding reads the tree, which the caller goes on writing.
        if (tree != nullptr)
            effect->bindParameters(*tree, s);
        builds.push_back({s, type, std::move(effect)});
    }
    // Spares that matched no wanted type wait in the retired list like other replaced effects.
    for (auto& [slot, effect] : spare)
        retire(std::move(effect));
    // With nothing to change builtAhead stays null, so publishEffect goes on freeing effects on
    // the calling thread.
    if (builds.empty())
        return;

    // Kept for comparison only: setSlotEffectType refuses these builds if the chain has been given
    // another tree since.
    builtAheadTree = tree;
    builtAhead = std::make_unique<SlotEffectBuilds>(std::move(builds), sampleRate, maximumBlockSize);
}

void SlotChain::dropEffectsBuiltAhead()
{
    builtAhead.reset();
    builtAheadTree = nullptr;
}

// The order matters: bind, prepare, reset, and only then publish, because the audio thread may run
// the effect as soon as it is in the cell. A null effect leaves the slot as it was. On an
// unprepared chain the effect is prepared later, by prepare.
void SlotChain::installEffect(int slot, EffectPtr effect)
{
    if (static_cast<unsigned>(slot) >= static_cast<unsigned>(numEffectSlots) || effect == nullptr)
        return;

    if (tree != nullptr)
        effect->bindParameters(*tree, slot);
    if (prepared)
        effect->prepare(sampleRate, maximumBlockSize);
    effect->reset();
    publishEffect(slot, std::move(effect));
}

// Shifts each pointer one place along. If B replaced A and C now arrives before that fade ends, C
// becomes current, B outgoing and A retired, and the fade starts again at full length.
void SlotChain::publishEffect(int slot, EffectPtr effect)
{
    auto& record = slots[static_cast<size_t>(slot)];
    // Taken from the effect itself, and read before the pointer is moved away.
    const auto type = juce::jlimit(0, numEffectTypes - 1, effect->typeId());
    auto previous = record.current.exchange(std::move(effect));
    const bool hadPrevious = previous != nullptr;
    retire(record.outgoing.exchange(std::move(previous)));
    record.type.store(type);
    // Stored after both cells are filled, so a block that sees the new count finds an outgoing
    // effect to fade from. A slot that was empty, or a chain not yet prepared, starts without a
    // fade.
    record.crossfadeSamplesLeft.store(hadPrevious && prepared ? crossfadeLength : 0);

    // A restore changes many slots at once: their old effects go on another thread.
    if (builtAhead != nullptr)
        freeEffectsElsewhere(takeUnusedRetiredEffects());
    else
        releaseRetiredEffects();
}

int SlotChain::getSlotEffectType(int slot) const noexcept
{
    return juce::jlimit(0, numEffectTypes - 1, slots[static_cast<size_t>(clampSlot(slot))].type.load());
}

EffectOrder SlotChain::getEffectOrder() const noexcept
{
    return unpackOrder(packedOrder.load(std::memory_order_acquire));
}

bool SlotChain::setEffectOrder(const EffectOrder& order) noexcept
{
    // The check also guarantees that each entry fits in 4 bits and is a valid slot index once
    // unpacked.
    if (!isPermutationOrder(order))
        return false;

    packedOrder.store(packOrder(order), std::memory_order_release);
    return true;
}

// Only raises a flag. processSlot does the reset on the audio thread, so an effect's state is not
// cleared in the middle of its own processing. A bypassed slot returns before it looks at the
// flag, so the request waits until the slot runs again.
void SlotChain::requestSlotReset(int slot) noexcept
{
    if (static_cast<unsigned>(slot) < static_cast<unsigned>(numEffectSlots))
        slots[static_cast<size_t>(slot)].resetRequested.store(true);
}

// Does not clamp the slot, so callers must pass a valid index. A missing parameter counts as not
// bypassed.
bool SlotChain::isSlotBypassed(int slot) const noexcept
{
    const auto* value = bypassValues[static_cast<size_t>(slot)];
    return value != nullptr && value->load(std::memory_order_relaxed) >= 0.5f;
}

bool SlotChain::isSlotBypassed(const juce::AudioProcessorValueTreeState& otherTree, int slot) const noexcept
{
    slot = clampSlot(slot);
    // The chain's own tree has its pointers cached; another tree needs a lookup by id on each
    // call.
    if (&otherTree == tree)
        return isSlotBypassed(slot);

    const auto* value = otherTree.getRawParameterValue(slotBypassParameterId(slot));
    return value != nullptr && value->load(std::memory_order_relaxed) >= 0.5f;
}

int SlotChain::getActivationRampLength() const noexcept
{
    return activationRampLength;
}

void SlotChain::prepare(double newSampleRate, int newMaximumBlockSize)
{
    sampleRate = juce::jmax(newSampleRate, 1.0);
    maximumBlockSize = juce::jmax(newMaximumBlockSize, 1);
    // 20 ms, which is 882 samples at 44.1 kHz, with a floor of 32 that keeps the length used as a
    // divisor in processSlot above zero.
    crossfadeLength = juce::jmax(32, static_cast<int>(sampleRate * 0.02));
    // 15 ms rounded down: 661.5 becomes 661 samples at 44.1 kHz.
    activationRampLength = static_cast<int>(std::floor(sampleRate * 0.015));
    prepared = true;

    // The minimum sizes let processSlot take blocks longer than announced without allocating on
    // the audio thread.
    const auto crossfadeSamples = juce::jmax(maximumBlockSize, minimumCrossfadeSamples);
    const auto drySamples = juce::jmax(maximumBlockSize, minimumDrySamples);
    if (crossfadeBuffer.getNumChannels() != 2 || crossfadeBuffer.getNumSamples() != crossfadeSamples)
        crossfadeBuffer.setSize(2, crossfadeSamples);
    if (dryBuffer.getNumChannels() != 2 || dryBuffer.getNumSamples() != drySamples)
        dryBuffer.setSize(2, drySamples);
    crossfadeBuffer.clear();
    dryBuffer.clear();

    for (int s = 0; s < numEffectSlots; ++s)
    {
        auto& record = slots[static_cast<size_t>(s)];

        auto effect = record.current.load();
        if (effect == nullptr)
        {
            // An empty slot gets the type equal to its own index, so a fresh chain holds types 0
            // to 9 in order.
            effect = ZorvSlotDSP::createSlotEffect(s);
            record.type.store(s);
            retire(record.current.exchange(effect));
        }

        if (tree != nullptr)
            effect->bindParameters(*tree, s);
        effect->prepare(sampleRate, maximumBlockSize);

        record.activation.reset(activationRampLength);
        record.activation.setCurrentAndTargetValue(1.0f);
        // Only the current effect was prepared for the new rate. A count of zero keeps the
        // outgoing one from being run.
        record.crossfadeSamplesLeft.store(0);
    }

    resetAll();
    releaseRetiredEffects();
}

void SlotChain::resetAll() noexcept
{
    for (auto& record : slots)
    {
        if (auto effect = record.current.load())
            effect->reset();
        if (auto effect = record.outgoing.load())
            effect->reset();

        record.activation.setCurrentAndTargetValue(1.0f);
        record.crossfadeSamplesLeft.store(0);
        // The effects have just been reset, so a request still pending is already met.
        record.resetRequested.store(false);
    }
}

void SlotChain::processSlot(int slot, juce::AudioBuffer<float>& buffer,
                            const ZorvSlotDSP::EffectProcessContext& blockContext) noexcept
{
    if (static_cast<unsigned>(slot) >= static_cast<unsigned>(numEffectSlots))
        return;

    auto& record = slots[static_cast<size_t>(slot)];
    const auto* engine = blockContext.modulation;
    const bool modulated = engine != nullptr && engine->isSlotActivationModulated(slot);

    // A routed I|O activation takes over from the bypass switch. A bypassed slot touches as
    // little as it can: most slots of an idle instance are here.
    if (!modulated && isSlotBypassed(slot))
    {
        if (record.current.isEmpty())
            return;
        processCounts[static_cast<size_t>(slot)].fetch_add(1, std::memory_order_relaxed);
        // Jumps to 0 without a ramp. When the bypass is lifted, the activation climbs from here to
        // its target, so the effect fades in from the dry signal.
        record.activation.setCurrentAndTargetValue(0.0f);
        return;
    }

    // This local copy keeps the effect alive for the whole block, even if a type change retires it
    // meanwhile.
    const auto current = record.current.load();
    if (current == nullptr)
        return;

    processCounts[static_cast<size_t>(slot)].fetch_add(1, std::memory_order_relaxed);
    auto target = engine != nullptr ? engine->getSlotActivation(slot) : 1.0f;
    // NaN is tested first because it would pass through jlimit, whose comparisons are all false
    // for it.
    target = std::isnan(target) ? 1.0f : juce::jlimit(0.0f, 1.0f, target);
    record.activation.setTargetValue(target);

    const int numSamples = buffer.getNumSamples();
    const int channels = juce::jmin(buffer.getNumChannels(), 2);

    // A slot resting at full activation needs neither the copy nor the blend, which is the cheap
    // path for an ordinary active slot.
    const bool needsDry = modulated || record.activation.isSmoothing()
                          || std::abs(record.activation.getCurrentValue() - 1.0f) > 1.0e-6f
                          || std::abs(target - 1.0f) > 1.0e-6f;
    bool dryValid = false;
    // The copy is taken before processing because the effect overwrites the buffer. If the block
    // doesn't fit, dryValid stays false, the blend is skipped and the activation ramp does not
    // advance.
    if (needsDry && numSamples <= dryBuffer.getNumSamples() && channels <= dryBuffer.getNumChannels())
    {
        for (int ch = 0; ch < channels; ++ch)
            dryBuffer.copyFrom(ch, 0, buffer, ch, 0, numSamples);
        dryValid = true;
    }

    // Exchange reads and clears the flag in one step, so a request arriving just after it is kept
    // for the next block.
    if (record.resetRequested.exchange(false))
    {
        current->reset();
        if (const auto old = record.outgoing.load())
            old->reset();
    }

    auto context = blockContext;
    context.slot = slot;
    context.effect = current.get();

    // Read once, so the gain curve and the counter update below work from the same starting point.
    const int left = record.crossfadeSamplesLeft.load();
    EffectPtr old;
    if (left > 0)
        old = record.outgoing.load();

    // A type change racing this block can leave the new effect published as outgoing too;
    // never run one effect twice in a block.
    if (left > 0 && old != nullptr && old != current && numSamples <= crossfadeBuffer.getNumSamples()
        && channels <= crossfadeBuffer.getNumChannels())
    {
        for (int ch = 0; ch < channels; ++ch)
            crossfadeBuffer.copyFrom(ch, 0, buffer, ch, 0, numSamples);

        // Only the copied channels: a mono buffer gives the outgoing effect a mono view.
        juce::AudioBuffer<float> outgoingView(crossfadeBuffer.getArrayOfWritePointers(), channels, numSamples);
        auto outgoingContext = context;
        outgoingContext.effect = old.get();
        old->process(outgoingView, outgoingContext);

        current->process(buffer, context);

        const auto length = static_cast<float>(crossfadeLength);
        for (int ch = 0; ch < channels; ++ch)
        {
            auto* out = buffer.getWritePointer(ch);
            const auto* previous = crossfadeBuffer.getReadPointer(ch);
            for (int j = 0; j < numSamples; ++j)
            {
                // The new effect's share, rising linearly. With a length of 960 and 480 samples
                // left it starts at 0.5; with 100 left it reaches 1 at sample 100 and stays there
                // for the rest of the block.
                const auto g = juce::jlimit(0.0f, 1.0f, 1.0f - static_cast<float>(juce::jmax(left - j, 0)) / length);
                out[j] = previous[j] + (out[j] - previous[j]) * g;
            }
        }

        // Leave the counter alone if a newer type change restarted it meanwhile.
        auto expected = left;
        record.crossfadeSamplesLeft.compare_exchange_strong(expected, juce::jmax(left - numSamples, 0));
    }
    else
    {
        // The fade can't run: the outgoing effect is missing, is the current one, or the block is
        // too large. Ending it here stops a later block from resuming it halfway, and the exchange
        // spares a count that a newer change has set.
        if (left > 0)
        {
            auto expected = left;
            record.crossfadeSamplesLeft.compare_exchange_strong(expected, 0);
        }
        current->process(buffer, context);
    }

    if (dryValid)
    {
        const auto* dryLeft = dryBuffer.getReadPointer(0);
        const auto* dryRight = dryBuffer.getReadPointer(1);
        auto* outLeft = channels > 0 ? buffer.getWritePointer(0) : nullptr;
        auto* outRight = channels > 1 ? buffer.getWritePointer(1) : nullptr;
        for (int j = 0; j < numSamples; ++j)
        {
            // One step per sample, shared by both channels, so the ramp takes the same time in
            // mono and stereo. With dry 1.0, processed 0.2 and g 0.25 the output is 0.8.
            const auto g = record.activation.getNextValue();
            if (outLeft != nullptr)
                outLeft[j] = dryLeft[j] + (outLeft[j] - dryLeft[j]) * g;
            if (outRight != nullptr)
                outRight[j] = dryRight[j] + (outRight[j] - dryRight[j]) * g;
        }
    }
}

namespace
{
void applyGainDb(juce::AudioBuffer<float>& buffer, float gainDb) noexcept
{
    // Written as a negation so that NaN, which fails every comparison, also leaves the buffer
    // untouched.
    if (!(std::abs(gainDb) > 1.0e-7f))
        return;

    // A factor of 0.05 is a division by 20, so 20 dB gives a gain of 10. At -100 dB and below the
    // block is cleared to true silence.
    if (gainDb > -100.0f)
        buffer.applyGain(std::pow(10.0f, gainDb * 0.05f));
    else
        buffer.clear();
}
} // namespace

void SlotChain::processChain(juce::AudioBuffer<float>& buffer, juce::AudioProcessorValueTreeState& chainTree,
                             ModulationEngine& engine, const ZorvSlotDSP::EffectProcessContext& blockContext) noexcept
{
    applyGainDb(buffer, modulatedGainDb(chainTree, engine, inputGain, inputGainId, 1));

    auto context = blockContext;
    context.tree = &chainTree;
    context.modulation = &engine;
    // The order is read once before the loop, so a reorder during the block takes effect from the
    // next one.
    for (const auto slot : getEffectOrder())
        processSlot(slot, buffer, context);

    applyGainDb(buffer, modulatedGainDb(chainTree, engine, outputGain, outputGainId, 2));
}

// The bound pointers serve only the tree they came from. They spare the audio thread a lookup by
// id for both gains in each block.
float SlotChain::modulatedGainDb(const juce::AudioProcessorValueTreeState& chainTree, ModulationEngine& engine,
                                 const BoundParameter& bound, const char* id, int destination) const noexcept
{
    if (&chainTree == tree && bound.rawValue != nullptr && bound.parameter != nullptr)
        return applyModulationOffset(engine, bound.rawValue->load(std::memory_order_relaxed), *bound.parameter,
                                     destination);
    // A tree the chain was not bound to.
    return engine.getModulatedParameterValueCached(chainTree, id, destination);
}

int SlotChain::getSlotDisplayStep(int slot) const noexcept
{
    const auto effect = slots[static_cast<size_t>(clampSlot(slot))].current.load();
    return effect != nullptr ? effect->getDisplayStep() : -1;
}

float SlotChain::getSlotDisplayStepLevel(int slot, int step) const noexcept
{
    const auto effect = slots[static_cast<size_t>(clampSlot(slot))].current.load();
    // The step is held within 0 to 15, and -1 marks an empty slot.
    return effect != nullptr ? effect->getDisplayStepLevel(juce::jlimit(0, 15, step)) : -1.0f;
}

float SlotChain::getSlotDisplayPhase(int slot) const noexcept
{
    const auto effect = slots[static_cast<size_t>(clampSlot(slot))].current.load();
    return effect != nullptr ? effect->getDisplayPhase() : 0.0f;
}

// The caller's copy counts as a holder, so a replaced effect stays in the retired list until that
// copy is dropped.
EffectPtr SlotChain::getSlotEffect(int slot) const noexcept
{
    return slots[static_cast<size_t>(clampSlot(slot))].current.load();
}

EffectPtr SlotChain::getOutgoingEffect(int slot) const noexcept
{
    return slots[static_cast<size_t>(clampSlot(slot))].outgoing.load();
}

int SlotChain::getCrossfadeSamplesLeft(int slot) const noexcept
{
    return slots[static_cast<size_t>(clampSlot(slot))].crossfadeSamplesLeft.load();
}

float SlotChain::getSlotActivationLevel(int slot) const noexcept
{
    return slots[static_cast<size_t>(clampSlot(slot))].activation.getCurrentValue();
}

std::uint32_t SlotChain::getSlotProcessCount(int slot) const noexcept
{
    // Bypassed blocks count too, as long as the slot holds an effect.
    return processCounts[static_cast<size_t>(clampSlot(slot))].load(std::memory_order_relaxed);
}
