#pragma once

#include <algorithm>
#include <cstdlib>

namespace zorv::test
{
// Loop counts of the stress tests: `base`, times ZORV_STRESS_SCALE when that is set, so a longer
// soak needs no rebuild.
inline int stressIterations(int base)
{
    const char* text = std::getenv("ZORV_STRESS_SCALE");
    const int scale = text != nullptr ? std::max(1, std::atoi(text)) : 1;
    return base * scale;
}
} // namespace zorv::test
