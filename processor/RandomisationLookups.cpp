#include "processor/RandomisationLookups.h"
#include "model/EffectTypes.h"

#include "model/EffectParameterCatalogue.h"
#include "model/ModulationDestinations.h"
#include "model/SlotParameterIds.h"

namespace
{
constexpr int freezeGenericNumber = 47;
constexpr float minimumRatchetRepeats = 2.0f;

constexpr const char* timeSlicerGlitchIds[] = {"decelAccel", "pitch", "jitter", "probability"};

bool isGlitchControl(const char* id)
{
    for (const auto* glitch : timeSlicerGlitchIds)
        if (juce::String(glitch) == id)
            return true;
    return false;
}
} // namespace

float randomFloorForSlotParameter(juce::AudioProcessorValueTreeState& tree, int slot, int type,
                                  const juce::String& parameterId)
{
    if (type != EffectType::ratchet || parameterId != slotParameterId(slot, EffectType::ratchet, "count"))
        return 0.0f;
    auto* parameter = tree.getParameter(parameterId);
    if (parameter == nullptr)
        return 0.0f;
    const auto& range = tree.getParameterRange(parameterId);
    return juce::jlimit(0.0f, 1.0f, range.convertTo0to1(range.snapToLegalValue(minimumRatchetRepeats)));
}

bool isTimeSlicerGranular(juce::AudioProcessorValueTreeState& tree, int slot, int type)
{
    if (type != EffectType::timeSlicer)
        return false;
    const auto* engine = tree.getRawParameterValue(slotParameterId(slot, EffectType::timeSlicer, "engine"));
    return engine != nullptr && engine->load() >= 0.5f;
}

juce::StringArray randomisableSlotParameterIds(juce::AudioProcessorValueTreeState& tree, int slot, int type,
                                               bool timeSlicerGlitchOnly)
{
    juce::StringArray ids;
    if (type == EffectType::multibandPanner || isTimeSlicerGranular(tree, slot, type))
        return ids;
    const bool glitchOnly = timeSlicerGlitchOnly && type == EffectType::timeSlicer;
    for (const auto& spec : effectParameterSpecs(type))
        if (spec.randomisable && (! glitchOnly || isGlitchControl(spec.id)))
            ids.add(slotParameterId(slot, type, spec.id));
    return ids;
}

bool isFreezeDestination(int destination) noexcept
{
    int slot = 0, number = 0;
    return decodeSlotDestination(destination, slot, number) && number == freezeGenericNumber;
}

bool isMatrixRandomExcluded(const std::array<int, 10>& slotTypes, int destination) noexcept
{
    if (isFreezeDestination(destination))
        return true;
    int slot = 0, number = 0;
    if (! decodeSlotDestination(destination, slot, number))
        return false;
    const int type = slotTypes[static_cast<size_t>(slot)];
    return !isReachedByRandomRoutes(effectTypeRecord(type).randomScope);
}
