#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

namespace ZorvSlotDSP
{
// Two-channel topology-preserving state-variable filter with the framework's equations.
// Written here because the silence checks need to read and clear the integrator states,
// which the framework's class keeps private.
class StateVariableFilter
{
public:
    enum class Type
    {
        lowpass,
        bandpass,
        highpass
    };

    static constexpr int numChannels = 2;

    StateVariableFilter() noexcept { update(); }

    void prepare(double newSampleRate) noexcept;
    void reset() noexcept;

    void setType(Type newType) noexcept { type = newType; }
    void setCutoffFrequency(float newCutoffHz) noexcept;
    void setResonance(float newResonance) noexcept;

    Type getType() const noexcept { return type; }
    float getCutoffFrequency() const noexcept { return cutoff; }
    float getResonance() const noexcept { return resonance; }
    double getSampleRate() const noexcept { return sampleRate; }

    // Channel outside 0..1 is clamped.
    float processSample(int channel, float input) noexcept;

    const std::array<float, numChannels>& getState1() const noexcept { return s1; }
    const std::array<float, numChannels>& getState2() const noexcept { return s2; }

private:
    void update() noexcept;

    float g = 0.0f;
    float h = 0.0f;
    float R2 = 0.0f;
    std::array<float, numChannels> s1{};
    std::array<float, numChannels> s2{};

    double sampleRate = 44100.0;
    Type type = Type::lowpass;
    float cutoff = 1000.0f;
    float resonance = 0.70710678f;
};

// Defined here so that the per-sample callers inline it.
inline float StateVariableFilter::processSample(int channel, float input) noexcept
{
    const auto index = static_cast<std::size_t>(std::clamp(channel, 0, numChannels - 1));
    auto& ls1 = s1[index];
    auto& ls2 = s2[index];

    const float yHP = h * (input - ls1 * (g + R2) - ls2);

    const float yBP = yHP * g + ls1;
    ls1 = yHP * g + yBP;

    const float yLP = yBP * g + ls2;
    ls2 = yBP * g + yLP;

    switch (type)
    {
        case Type::bandpass:
            return yBP;
        case Type::highpass:
            return yHP;
        case Type::lowpass:
        default:
            return yLP;
    }
}

// Every integrator state word is bitwise zero (-0.0 and denormals count as sound).
bool isFilterSilent(const StateVariableFilter& filter) noexcept;
// Every integrator state v has threshold > |v|; a NaN state gives false.
bool isFilterBelow(const StateVariableFilter& filter, float threshold) noexcept;
} // namespace ZorvSlotDSP
