# The VST3 wrapper needs the factory function in PluginEntry.cpp; the state gate in front of the
# wrapper's component speaks the VST3 interfaces themselves.
target_sources(ZorvVeskZuri PRIVATE "${CMAKE_CURRENT_LIST_DIR}/PluginEntry.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/Vst3StateGate.cpp")
target_include_directories(ZorvVeskZuri PRIVATE "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK")
