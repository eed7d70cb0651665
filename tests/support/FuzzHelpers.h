#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace zorv::test
{
// The number of fuzz cases a test runs: its own figure, or ZORV_FUZZ_CASES when that is set
// (long runs: ZORV_FUZZ_CASES=200000).
int fuzzCaseCount(int defaultCases);

// The seed of a fuzz run: fixed, or ZORV_FUZZ_SEED when that is set.
juce::int64 fuzzSeed(juce::int64 defaultSeed);

// One damaged copy of a valid input: flipped bytes, cuts, repeated or moved slices, and
// fragments that hostile files use (declarations, entities, broken UTF-8, huge numbers, deep
// nesting), mixed at random.
juce::MemoryBlock mutateInput(const juce::MemoryBlock& seed, juce::Random& random);

// Runs one case per mutated input of the seeds (the seeds themselves first) and reports the
// figures; the check is inside the case. The first case that fails ends the run; its input is
// written to "fuzz-failure <name>.bin" in the working folder (and shown in hex when short).
void runFuzzCases(const char* name, const juce::Array<juce::MemoryBlock>& seeds, int defaultCases,
                  const std::function<void(const juce::MemoryBlock&)>& oneCase);

juce::MemoryBlock bytesOf(const char* text);
juce::MemoryBlock bytesOf(const juce::String& text);
} // namespace zorv::test
