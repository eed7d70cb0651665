#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

// Maps the address of an identifier string to the tree's raw value and parameter object.
// Audio thread only: it fills lazily without locks and allocates nothing.
class ParameterPointerCache
{
public:
    struct Entry
    {
        const char* key = nullptr;
        std::atomic<float>* rawValue = nullptr;
        juce::RangedAudioParameter* parameter = nullptr;
    };

    static constexpr int numEntries = 2048;

    // Never null. Callers pass the same string constant as key and text, so a key names one
    // parameter for the life of the tree; misses are remembered too.
    const Entry& lookup(const juce::AudioProcessorValueTreeState& source, const char* key, const char* text) noexcept;
    const Entry& lookup(const juce::AudioProcessorValueTreeState& source, const char* id) noexcept
    {
        return lookup(source, id, id);
    }

    // Raw value, 0 when the tree lacks the parameter.
    float readRaw(const juce::AudioProcessorValueTreeState& source, const char* id) noexcept;

    void clear() noexcept;

    const juce::AudioProcessorValueTreeState* getTree() const noexcept { return tree; }

private:
    static Entry findInTree(const juce::AudioProcessorValueTreeState& source, const char* key, const char* text) noexcept;

    std::array<Entry, numEntries> entries{};
    const juce::AudioProcessorValueTreeState* tree = nullptr;
    Entry spare;
};

// Moves a parameter's value by an offset in the parameter's normalised space (0 returns the
// value untouched); stepped parameters stay on their steps and the result never leaves the range.
float applyNormalisedOffset(float value, const juce::RangedAudioParameter& parameter, float offset) noexcept;
