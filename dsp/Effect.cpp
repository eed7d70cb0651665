/*
 * Connects an effect to the parameters of the slot that holds it. bindParameters turns each
 * catalogue parameter of the effect's type into a binding, sorts the bindings by id hash and then
 * fills the handles declared through declareParameters. Processing code can read through those
 * handles without a lookup, or call findParameter, whose pointer-keyed cache falls back on a
 * binary search of the sorted bindings. All of these rest on the latest bindParameters call, so it
 * must come before the reads and must not overlap them.
 */
#include "dsp/Effect.h"

#include "dsp/ModulationEngine.h"
#include "model/EffectParameterCatalogue.h"
#include "model/ModulationDestinations.h"
#include "model/SlotParameterIds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace ZorvSlotDSP
{
// Null and empty text both give the start value, and different ids may share a hash, so a match
// still needs a text compare.
std::uint64_t fnv1a64(const char* text) noexcept
{
    std::uint64_t h = 0xcbf29ce484222325ULL;
    if (text == nullptr)
        return h;

    for (auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
    {
        h ^= static_cast<std::uint64_t>(*p);
        h *= 0x100000001b3ULL;
    }
    return h;
}

int roundHalfToEven(float value) noexcept
{
    if (!std::isfinite(value))
        return 0;

    const auto lower = std::floor(static_cast<double>(value));
    const auto fraction = static_cast<double>(value) - lower;
    auto rounded = lower;
    // An exact half moves up only from an odd floor: 2.5 stays at 2, 3.5 becomes 4 and -1.5
    // becomes -2.
    if (fraction > 0.5)
        rounded = lower + 1.0;
    else if (fraction == 0.5 && std::fmod(lower, 2.0) != 0.0)
        rounded = lower + 1.0;

    // Both int limits are exact in double, so limiting before the cast keeps the conversion
    // defined for huge values.
    constexpr auto lowest = static_cast<double>(std::numeric_limits<int>::lowest());
    constexpr auto highest = static_cast<double>(std::numeric_limits<int>::max());
    return static_cast<int>(juce::jlimit(lowest, highest, rounded));
}

float ParameterHandle::modulated(const EffectProcessContext& context) const noexcept
{
    jassert(rawValue != nullptr && parameter != nullptr);
    if (rawValue == nullptr || parameter == nullptr)
        return 0.0f;

    const auto raw = rawValue->load(std::memory_order_relaxed);
    if (context.modulation == nullptr)
        return raw;

    return applyModulationOffset(*context.modulation, raw, *parameter, destination);
}

float ParameterHandle::offsetBy(float offset) const noexcept
{
    jassert(rawValue != nullptr && parameter != nullptr);
    if (rawValue == nullptr || parameter == nullptr)
        return 0.0f;

    return applyNormalisedOffset(rawValue->load(std::memory_order_relaxed), *parameter, offset);
}

Effect::Effect() = default;
Effect::~Effect() = default;

void Effect::bindParameters(juce::AudioProcessorValueTreeState& tree, int slot)
{
    // The cache holds pointers into bindings, so it must be emptied before the vector is rebuilt.
    cache.fill({});
    bindings.clear();

    const auto type = typeId();
    const auto& specs = effectParameterSpecs(type);
    bindings.reserve(specs.size());

    for (const auto& spec : specs)
    {
        ParameterBinding binding;
        binding.id = spec.id;
        binding.hash = fnv1a64(spec.id);

        const auto& fullId = slotParameterId(slot, type, spec.id);
        if (fullId.isNotEmpty())
        {
            binding.rawValue = tree.getRawParameterValue(fullId);
            binding.parameter = tree.getParameter(fullId);
        }
        bindings.push_back(binding);
    }

    // findParameterSorted needs this order, and the handle loop below already calls it.
    std::sort(bindings.begin(), bindings.end(),
              [](const ParameterBinding& a, const ParameterBinding& b) { return a.hash < b.hash; });

    for (size_t i = 0; i < handles.size(); ++i)
    {
        const auto* spec = findEffectParameterSpec(type, handleIds[i]);
        const auto* binding = findParameterSorted(handleIds[i]);
        jassert(spec != nullptr && binding != nullptr); // an id the type's catalogue list lacks
        handles[i] = {};
        if (spec == nullptr || binding == nullptr)
            continue;
        handles[i].rawValue = binding->rawValue;
        handles[i].parameter = binding->parameter;
        handles[i].destination = slotDestinationId(slot, spec->genericNumber);
    }
}

const ParameterBinding* Effect::findParameterSorted(const char* id) const
{
    if (id == nullptr)
        return nullptr;

    const auto hash = fnv1a64(id);
    auto it = std::lower_bound(bindings.begin(), bindings.end(), hash,
                               [](const ParameterBinding& b, std::uint64_t h) { return b.hash < h; });

    // Colliding hashes sit next to each other after the sort, so the walk compares text until the
    // hash changes.
    for (; it != bindings.end() && it->hash == hash; ++it)
        if (it->id != nullptr && std::strcmp(it->id, id) == 0)
            return &*it;

    return nullptr;
}

const ParameterBinding* Effect::findParameter(const char* id)
{
    constexpr size_t size = std::tuple_size_v<decltype(cache)>;
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(id));
    // The shift by 57 leaves seven bits, 0 to 127, which matches the 128 cache entries.
    auto index = static_cast<size_t>((address * 0x9E3779B97F4A7C15ULL) >> 57);

    for (size_t probe = 0; probe < size; ++probe)
    {
        auto& entry = cache[index];
        if (entry.key == id && id != nullptr)
            return entry.binding;

        // A free entry ends the probe. A failed search is stored too, as a null binding, so an
        // unknown id is searched once per address.
        if (entry.key == nullptr)
        {
            const auto* found = findParameterSorted(id);
            if (id != nullptr)
                entry = {id, found};
            return found;
        }

        index = (index + 1) & (size - 1);
    }

    // With the cache full, the search still answers but its result is not stored.
    return findParameterSorted(id);
}
} // namespace ZorvSlotDSP
