/*
 * Keeps the filter's coefficients in step with its settings and tests its integrator states for
 * silence. Each setter recomputes all coefficients through update, while only prepare and reset
 * clear the states, so a cutoff change leaves the sound running.
 */
#include "dsp/StateVariableFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ZorvSlotDSP
{
void StateVariableFilter::prepare(double newSampleRate) noexcept
{
    // A zero, negative or NaN rate falls back to 44100, which keeps the division in update valid.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    reset();
    update();
}

void StateVariableFilter::reset() noexcept
{
    s1.fill(0.0f);
    s2.fill(0.0f);
}

void StateVariableFilter::setCutoffFrequency(float newCutoffHz) noexcept
{
    cutoff = newCutoffHz;
    update();
}

void StateVariableFilter::setResonance(float newResonance) noexcept
{
    resonance = newResonance;
    update();
}


void StateVariableFilter::update() noexcept
{
    constexpr double pi = 3.141592653589793238;
    // The tangent corrects the bilinear warping of frequency: 1000 Hz at 44100 gives g of about
    // 0.0714.
    g = static_cast<float>(std::tan(pi * cutoff / sampleRate));
    R2 = static_cast<float>(1.0 / resonance);
    // This factor solves the feedback loop within the current sample, without a delay in it.
    h = static_cast<float>(1.0 / (1.0 + R2 * g + g * g));
}

bool isFilterSilent(const StateVariableFilter& filter) noexcept
{
    std::uint32_t bits = 0;
    for (const auto* state : { &filter.getState1(), &filter.getState2() })
    {
        for (const float value : *state)
        {
            std::uint32_t word = 0;
            std::memcpy(&word, &value, sizeof(word));
            bits |= word;
        }
    }
    return bits == 0;
}

bool isFilterBelow(const StateVariableFilter& filter, float threshold) noexcept
{
    for (const auto* state : { &filter.getState1(), &filter.getState2() })
        for (const float value : *state)
            if (! (threshold > std::abs(value)))
                return false;
    return true;
}
} // namespace ZorvSlotDSP
