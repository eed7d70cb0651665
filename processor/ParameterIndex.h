#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <unordered_map>
#include <vector>

// Host parameter order: the index of a parameter is what a MIDI assignment targets.
class ParameterIndex
{
public:
    ParameterIndex() = default;

    // Runs once every parameter exists; the list is fixed afterwards.
    void build(const juce::Array<juce::AudioProcessorParameter*>& all);

    const std::vector<juce::RangedAudioParameter*>& list() const noexcept { return parameters; }
    int size() const noexcept { return static_cast<int>(parameters.size()); }
    // The index of the parameter, or -1.
    int indexOf(const juce::String& parameterId) const;
    bool isBool(int index) const noexcept;

private:
    std::vector<juce::RangedAudioParameter*> parameters;
    std::vector<bool> isBoolAt;
    std::unordered_map<juce::String, int> indexById;

    JUCE_DECLARE_NON_COPYABLE(ParameterIndex)
};
