#pragma once

#include <algorithm>
#include <cstdlib>

namespace zorv::test
{
// Loop counts of the stress tests: `base`, times ZORV_STRESS_SCALE when that is set, so a longer
// soak needs no rebuild. Sanitizer builds run several times slower and find a fault in the first
// cycles that reach it, so they run a fifth of the cycles.
inline int stressIterations(int base)
{
#if defined(ZORV_SANITIZE_address) || defined(ZORV_SANITIZE_thread)
    base = std::max(1, base / 5);
#endif
    const char* text = std::getenv("ZORV_STRESS_SCALE");
    const int scale = text != nullptr ? std::max(1, std::atoi(text)) : 1;
    return base * scale;
}
} // namespace zorv::test
