#include "processor/PluginProcessor.h"

// Both wrappers (VST3 and standalone) ask for the processor through this function.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZorvVeskAudioProcessor();
}
