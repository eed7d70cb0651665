#pragma once

#include "dsp/Effect.h"
#include "processor/PluginProcessor.h"

#include <functional>
#include <memory>

namespace zorv::test
{
// Stands in for a slot's effect: counts its resets, processes nothing.
class ResetCountingEffect final : public ZorvSlotDSP::Effect
{
public:
    explicit ResetCountingEffect(int effectType) : type(effectType) {}
    int typeId() const override { return type; }
    void prepare(double, int) override {}
    void reset() override { ++resets; }
    void process(juce::AudioBuffer<float>&, const ZorvSlotDSP::EffectProcessContext&) override {}

    int type;
    int resets = 0;
};

// Gives `slot` the type, prepares the processor and installs a counting stand-in there; returns
// the resets that `action` causes, counted over a few audio blocks after it.
int resetsCausedBy(ZorvVeskAudioProcessor& processor, int slot, int type, const std::function<void()>& action,
                   std::shared_ptr<ResetCountingEffect>& installed);
} // namespace zorv::test
