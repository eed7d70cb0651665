#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Every host-visible parameter of the processor, in host order.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
