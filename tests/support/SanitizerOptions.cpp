// Sanitizer runtime options built into the test programs, so that a test binary run by hand
// stops at the first report and reads the same suppressions as under ctest. The environment
// (ASAN_OPTIONS and the like) still overrides them. Unused in builds without sanitizers.

#if defined(ZORV_ASAN_OPTIONS) || defined(ZORV_TSAN_OPTIONS)
 #define ZORV_SANITIZER_HOOK extern "C" __attribute__((visibility("default"), used)) const char*
#endif

#if defined(ZORV_ASAN_OPTIONS)
ZORV_SANITIZER_HOOK __asan_default_options()
{
    return ZORV_ASAN_OPTIONS;
}

ZORV_SANITIZER_HOOK __ubsan_default_options()
{
    return ZORV_UBSAN_OPTIONS;
}

ZORV_SANITIZER_HOOK __lsan_default_options()
{
    return ZORV_LSAN_OPTIONS;
}

 #include <juce_core/juce_core.h>

namespace
{
// The framework loads libX11 when a window opens and unloads it at exit, and with it the static
// data that holds libX11's own locale caches: those would then read as leaks. One more reference,
// never dropped, keeps the library loaded until the leak check has run.
// Kept in the binary (and so in the leak check's roots) although nothing reads it.
__attribute__((used)) juce::DynamicLibrary* heldX11 = [] {
    auto* library = new juce::DynamicLibrary;
    library->open("libX11.so.6");
    return library;
}();
} // namespace
#endif

#if defined(ZORV_TSAN_OPTIONS)
ZORV_SANITIZER_HOOK __tsan_default_options()
{
    return ZORV_TSAN_OPTIONS;
}
#endif
