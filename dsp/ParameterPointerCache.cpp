/*
 * Finds parameters through an open-addressed table keyed by the address of the identifier, so a
 * repeated lookup needs no search in the tree. The first lookup of a key asks findInTree and
 * stores the outcome, and readRaw builds on that. The table serves one tree at a time and is
 * emptied when another is passed in. The offset function at the end uses none of this state.
 */
#include "dsp/ParameterPointerCache.h"

ParameterPointerCache::Entry ParameterPointerCache::findInTree(const juce::AudioProcessorValueTreeState& source,
                                                               const char* key, const char* text) noexcept
{
    // The tree's adapter map compares StringRefs in place: these lookups allocate nothing.
    Entry entry;
    entry.key = key;
    if (text != nullptr && *text != 0)
    {
        const juce::StringRef id(text);
        entry.rawValue = source.getRawParameterValue(id);
        entry.parameter = source.getParameter(id);
    }
    return entry;
}

const ParameterPointerCache::Entry& ParameterPointerCache::lookup(const juce::AudioProcessorValueTreeState& newTree,
                                                                  const char* key, const char* text) noexcept
{
    if (tree != &newTree)
    {
        clear();
        tree = &newTree;
    }

    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
    // The top 64 - 53 = 11 bits of the product give 0 to 2047, one for each slot. Changing
    // numEntries means changing the shift, and the mask below needs a power of two.
    auto index = static_cast<size_t>((address * 0x9E3779B97F4A7C15ULL) >> 53);

    if (key != nullptr)
    {
        for (int probe = 0; probe < numEntries; ++probe)
        {
            auto& entry = entries[index];
            if (entry.key == key)
                return entry;

            if (entry.key == nullptr)
            {
                entry = findInTree(newTree, key, text);
                return entry;
            }

            index = (index + 1) & static_cast<size_t>(numEntries - 1);
        }
    }

    // A null key marks a free slot, so it cannot be stored. It shares the spare entry with new
    // keys that find the table full, and the next such call overwrites what the returned reference
    // shows.
    spare = findInTree(newTree, key, text);
    return spare;
}

float ParameterPointerCache::readRaw(const juce::AudioProcessorValueTreeState& newTree, const char* id) noexcept
{
    const auto& entry = lookup(newTree, id);
    return entry.rawValue != nullptr ? entry.rawValue->load(std::memory_order_relaxed) : 0.0f;
}

void ParameterPointerCache::clear() noexcept
{
    entries.fill({});
    spare = {};
    tree = nullptr;
}

float applyNormalisedOffset(float value, const juce::RangedAudioParameter& parameter, float offset) noexcept
{
    if (offset == 0.0f)
        return value;

    const auto& range = parameter.getNormalisableRange();
    // On a linear range from 0 to 10, value 5 and offset 0.7 give 0.5 + 0.7 = 1.2, which is held
    // at 1 and returned as 10.
    auto normalised = range.convertTo0to1(range.snapToLegalValue(value)) + offset;
    // NaN falls to the bottom rather than escaping into the signal path.
    normalised = normalised > 0.0f ? juce::jmin(normalised, 1.0f) : 0.0f;
    return range.snapToLegalValue(range.convertFrom0to1(normalised));
}
