/*
 * Moves processor state through a memory block, so a test can save, change something and restore.
 */
#include "tests/support/StateTestHelpers.h"

namespace zorv::test
{
juce::MemoryBlock blobOf(ZorvVeskAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

void restore(ZorvVeskAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}
} // namespace zorv::test
