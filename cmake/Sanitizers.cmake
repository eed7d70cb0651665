# ZORV_SANITIZE=address builds every target with AddressSanitizer and UndefinedBehaviorSanitizer,
# ZORV_SANITIZE=thread with ThreadSanitizer. Either stops at the first report.
# Included before any compiled target exists, so JUCE's module sources compiled into each target
# get the flags as well.
set(ZORV_SANITIZE "" CACHE STRING "Sanitizer build: empty, address (with undefined) or thread")
set_property(CACHE ZORV_SANITIZE PROPERTY STRINGS "" address thread)

if(ZORV_SANITIZE STREQUAL "")
    return()
endif()

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    message(FATAL_ERROR "ZORV_SANITIZE needs gcc or clang")
endif()

if(ZORV_SANITIZE STREQUAL "address")
    set(_zorv_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all)
elseif(ZORV_SANITIZE STREQUAL "thread")
    set(_zorv_sanitize_flags -fsanitize=thread)
else()
    message(FATAL_ERROR "ZORV_SANITIZE must be empty, address or thread (not '${ZORV_SANITIZE}')")
endif()

# -O1 compiles several times faster than JUCE's -O3 under a sanitizer and keeps reports exact.
# Line tables only: enough for file and line in every report at a fraction of full debug info.
# Paths in them are relative to the tree, so clones share the compiler cache (scripts/build
# tells ccache not to hash the build folder).
get_target_property(_zorv_juce_config_options juce_recommended_config_flags INTERFACE_COMPILE_OPTIONS)
list(TRANSFORM _zorv_juce_config_options REPLACE "-O3" "-O1")
set_target_properties(juce_recommended_config_flags PROPERTIES INTERFACE_COMPILE_OPTIONS "${_zorv_juce_config_options}")
add_compile_options(${_zorv_sanitize_flags} -O1 -fno-omit-frame-pointer -g1
    "-fdebug-prefix-map=${CMAKE_SOURCE_DIR}/=")
add_link_options(${_zorv_sanitize_flags})
add_compile_definitions(ZORV_SANITIZE_${ZORV_SANITIZE}=1)

# Runtime options of the test programs: built into them (tests/support/SanitizerOptions.cpp), so a
# test binary run by hand behaves as under ctest, and set as the environment of scripted tests.
set(_zorv_suppressions "${CMAKE_SOURCE_DIR}/tests/sanitizers")
if(ZORV_SANITIZE STREQUAL "address")
    set(ZORV_ASAN_OPTIONS "halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1")
    set(ZORV_UBSAN_OPTIONS "halt_on_error=1:print_stacktrace=1:suppressions=${_zorv_suppressions}/ubsan.supp")
    set(ZORV_LSAN_OPTIONS "suppressions=${_zorv_suppressions}/lsan.supp:print_suppressions=0")
    set(ZORV_SANITIZER_ENVIRONMENT "ASAN_OPTIONS=${ZORV_ASAN_OPTIONS}" "UBSAN_OPTIONS=${ZORV_UBSAN_OPTIONS}"
        "LSAN_OPTIONS=${ZORV_LSAN_OPTIONS}")
else()
    # Races only: this runtime's lock-order checker fails its own checks on the framework's
    # recursive locks once a host holds one per parameter.
    set(ZORV_TSAN_OPTIONS "halt_on_error=1:detect_deadlocks=0:suppressions=${_zorv_suppressions}/tsan.supp")
    set(ZORV_SANITIZER_ENVIRONMENT "TSAN_OPTIONS=${ZORV_TSAN_OPTIONS}")
endif()
