/*
 * Measures resets as a difference, with a counting effect in the slot while real audio blocks run.
 */
#include "tests/support/ResetCountingHelpers.h"

namespace zorv::test
{
int resetsCausedBy(ZorvVeskAudioProcessor& processor, int slot, int type, const std::function<void()>& action,
                   std::shared_ptr<ResetCountingEffect>& installed)
{
    constexpr int blockSize = 128;
    processor.getSlotActions().setSlotEffectType(slot, type, false);
    processor.prepareToPlay(48000.0, blockSize);
    installed = std::make_shared<ResetCountingEffect>(type);
    processor.getSlotChain().installEffect(slot, installed);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    buffer.clear();
    // This block runs before the baseline is read, so resets from the installation itself stay out
    // of the result.
    processor.processBlock(buffer, midi);
    const int before = installed->resets;
    action();
    // Blocks after the action let resets that happen during processing be counted too.
    for (int block = 0; block < 3; ++block)
    {
        buffer.clear();
        processor.processBlock(buffer, midi);
    }
    return installed->resets - before;
}
} // namespace zorv::test
