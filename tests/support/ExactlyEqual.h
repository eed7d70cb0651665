#pragma once

#include <functional>

namespace zorv::test
{
// Compares two numbers exactly, on purpose: a value copied, held, replayed, quantised or taken
// from a table must come back to the bit, and any tolerance would hide the fault. A plain == on
// floating point stays a warning, for the comparisons that are not meant to be exact.
template <typename A, typename B>
constexpr bool exactlyEqual(A a, B b)
{
    return std::equal_to<>{}(a, b);
}
} // namespace zorv::test
