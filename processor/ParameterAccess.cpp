/*
 * Reads raw tree values and writes parameters through the host. Both setters reduce their input to
 * a legal normalised target and share one helper, which drops tiny changes and wraps the rest in a
 * gesture.
 */
#include "processor/ParameterAccess.h"

namespace
{
constexpr float unchangedTolerance = 1.0e-7f;

void setNormalisedWithGesture(juce::RangedAudioParameter& parameter, float target)
{
    if (std::abs(parameter.getValue() - target) <= unchangedTolerance)
        return;
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost(target);
    parameter.endChangeGesture();
}
} // namespace

float readRawParameter(const juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, float fallback)
{
    // Relaxed order gives an untorn value but no ordering against other parameters.
    if (auto* raw = tree.getRawParameterValue(parameterId))
        return raw->load(std::memory_order_relaxed);
    return fallback;
}

void setParameterNotifyingHost(juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                               float plainValue)
{
    if (auto* parameter = tree.getParameter(parameterId))
    {
        const auto& range = parameter->getNormalisableRange();
        // Snapping first also clamps: with a range of -24 to 24, a plain 30 becomes 24 and then
        // 1.0.
        setNormalisedWithGesture(*parameter, range.convertTo0to1(range.snapToLegalValue(plainValue)));
    }
}

void setParameterNormalisedNotifyingHost(juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                                         float normalisedValue)
{
    if (auto* parameter = tree.getParameter(parameterId))
    {
        auto target = juce::jlimit(0.0f, 1.0f, normalisedValue);
        // A switch stores whatever it is given; the host must see on or off, never 0.7.
        if (dynamic_cast<juce::AudioParameterBool*>(parameter) != nullptr)
            target = target >= 0.5f ? 1.0f : 0.0f;
        // The comparison comes after the rounding, so a switch already on that receives 0.7 opens
        // no gesture.
        setNormalisedWithGesture(*parameter, target);
    }
}
