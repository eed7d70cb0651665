# JUCE 8.0.6 from Debian 13's juce-modules-source, unpacked by scripts/bootstrap.
# Its prebuilt juceaide needs a newer glibc, so Debian 12's juceaide (7.0.5) stands in:
# it only writes binary-data sources and JuceHeader.h, which did not change shape.
set(ZORV_JUCE_ROOT "${CMAKE_SOURCE_DIR}/third_party/juce8" CACHE PATH "Unpacked JUCE 8 tree")
set(ZORV_JUCEAIDE "${CMAKE_SOURCE_DIR}/third_party/juce7/juceaide" CACHE FILEPATH "juceaide that runs here")

set(_juce_cmake_dir "${ZORV_JUCE_ROOT}/usr/lib/x86_64-linux-gnu/cmake/JUCE-8.0.6")
set(_juce_modules_dir "${ZORV_JUCE_ROOT}/usr/share/juce/modules")
if(NOT EXISTS "${_juce_cmake_dir}/JUCEUtils.cmake" OR NOT EXISTS "${ZORV_JUCEAIDE}")
    message(FATAL_ERROR "JUCE 8 is missing: run scripts/bootstrap first")
endif()

add_executable(juce::juceaide IMPORTED)
set_target_properties(juce::juceaide PROPERTIES IMPORTED_LOCATION "${ZORV_JUCEAIDE}")

set(JUCE_MODULES_DIR "${_juce_modules_dir}" CACHE INTERNAL "The path to JUCE modules")
include("${_juce_cmake_dir}/JUCEModuleSupport.cmake")
include("${_juce_cmake_dir}/JUCEUtils.cmake")

foreach(_m juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
           juce_dsp juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors
           juce_audio_utils juce_audio_plugin_client)
    juce_add_module("${_juce_modules_dir}/${_m}" ALIAS_NAMESPACE juce)
endforeach()

# Debian's module sources carry no copies of these codecs; they link the system's own. Elsewhere
# the framework compiles its bundled copies, so the target stays empty there.
add_library(zorv_system_codecs INTERFACE)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(ZORV_SYSTEM_CODECS REQUIRED IMPORTED_TARGET libpng libjpeg flac vorbis vorbisfile vorbisenc ogg zlib)
    target_link_libraries(zorv_system_codecs INTERFACE PkgConfig::ZORV_SYSTEM_CODECS)
endif()
