# The VST3 wrapper needs nothing but the factory function in PluginEntry.cpp.
target_sources(ZorvVeskZuri PRIVATE "${CMAKE_CURRENT_LIST_DIR}/PluginEntry.cpp")
