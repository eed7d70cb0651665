#pragma once

#include "processor/PluginProcessor.h"

namespace zorv::test
{
// The state blob the host would store now.
juce::MemoryBlock blobOf(ZorvVeskAudioProcessor& p);
// Hands a stored blob back to the processor as the host does.
void restore(ZorvVeskAudioProcessor& p, const juce::MemoryBlock& block);
} // namespace zorv::test
