/*
 * Feeds a reader first the given seed inputs unchanged and then randomly damaged copies of them,
 * and stops at the first case that makes the test fail. One random generator picks the seed inputs
 * and drives the changes, so the same seed number, inputs and case count repeat the same run. Two
 * environment variables override the count and the seed. A failing input is written to the working
 * directory.
 */
#include "tests/support/FuzzHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

namespace zorv::test
{
namespace
{
// Pieces of the inputs that broke readers before, and their relatives.
const char* const hostileFragments[] = {
    "<!DOCTYPE r [<!ENTITY e \"x&e;\">]>", "<!DOCTYPE r SYSTEM \"/dev/zero\">", "&e;", "&amp;", "&#0;", "&#xD800;",
    "&#1114112;", "&#99999999999;", "<?b?>", "<?xml version=\"1.0\"?>", "<![CDATA[", "]]>", "<!--", "-->", "base64:",
    "base64:a=\"-1.\"", "\"", "'", "<", ">", "/>", "</a>", "<a>", "=", "&", ";", "\xac", "\xfe", "\xff", "\xa3\xa6",
    "\xc0\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82", "1e9999999999", "-1e9999999999", "99999999999999999999",
    "-2147483648", "2147483648", "nan", "inf", "-1.", "0.\xb3" "5", "{", "[", "]", "}", "\\u", "\\uD800", "\\", ",",
    ":", ",,", " ", "\t", "\n", "\"a\":", "'\"'", "null", "true", "1.0", "-0", "pickup=\"1\" pickup=\"0\""};

juce::String environment(const char* name)
{
    return juce::SystemStats::getEnvironmentVariable(name, {});
}

void insertBytes(juce::MemoryBlock& block, int position, const void* data, size_t size)
{
    // The position is clamped to the block, and a position equal to its size appends.
    block.insert(data, size, static_cast<size_t>(juce::jlimit(0, static_cast<int>(block.getSize()), position)));
}

void mutateOnce(juce::MemoryBlock& block, juce::Random& random)
{
    const auto size = static_cast<int>(block.getSize());
    // The end itself is a possible result, so insertions can append and truncation can keep the
    // whole block.
    const auto at = [&] { return size > 0 ? random.nextInt(size + 1) : 0; };
    auto* bytes = static_cast<juce::uint8*>(block.getData());

    switch (random.nextInt(8))
    {
        case 0:
            // The generator needs a positive bound, so an empty block is left as it is.
            if (size > 0)
                bytes[random.nextInt(size)] = static_cast<juce::uint8>(random.nextInt(256));
            break;
        case 1:
            // Flips a single bit, which keeps the byte close to its old value.
            if (size > 0)
                bytes[random.nextInt(size)] ^= static_cast<juce::uint8>(1 << random.nextInt(8));
            break;
        case 2:
            block.setSize(static_cast<size_t>(at()));
            break;
        case 3:
        {
            // A start at the very end leaves a length of 0, and nothing is removed.
            const auto start = at();
            const auto length = juce::jmin(size - start, random.nextInt(64));
            if (length > 0)
                block.removeSection(static_cast<size_t>(start), static_cast<size_t>(length));
            break;
        }
        case 4:
        {
            // A slice of the input again somewhere else.
            const auto start = at();
            const auto length = juce::jmin(size - start, 1 + random.nextInt(128));
            if (length > 0)
            {
                // Copied out first, because the insertion can move the block's storage and leave
                // the old pointer dangling.
                const juce::MemoryBlock slice(bytes + start, static_cast<size_t>(length));
                insertBytes(block, at(), slice.getData(), slice.getSize());
            }
            break;
        }
        case 5:
        {
            // Deep nesting: a run of openers, sometimes closed again.
            const char* openers[] = {"<a>", "[", "{\"a\":", "<a b='1'>"};
            const juce::String opener(openers[random.nextInt(4)]);
            // One run in four is very deep, 20000 to 59999 openers, to strain recursive readers;
            // the rest have 1 to 100.
            const auto count = random.nextInt(4) == 0 ? 20000 + random.nextInt(40000) : 1 + random.nextInt(100);
            juce::MemoryOutputStream run;
            for (int i = 0; i < count; ++i)
                run << opener;
            insertBytes(block, at(), run.getData(), run.getDataSize());
            break;
        }
        // Takes both 6 and 7, so fragments are twice as likely as any other change.
        default:
        {
            const auto* fragment = hostileFragments[random.nextInt(static_cast<int>(std::size(hostileFragments)))];
            insertBytes(block, at(), fragment, std::strlen(fragment));
            break;
        }
    }
}
} // namespace

int fuzzCaseCount(int defaultCases)
{
    const auto text = environment("ZORV_FUZZ_CASES");
    // Text that is not a number reads as 0 and is raised to 1, so a set variable never gives an
    // empty run.
    return text.isNotEmpty() ? juce::jmax(1, text.getIntValue()) : defaultCases;
}

juce::int64 fuzzSeed(juce::int64 defaultSeed)
{
    const auto text = environment("ZORV_FUZZ_SEED");
    return text.isNotEmpty() ? text.getLargeIntValue() : defaultSeed;
}

juce::MemoryBlock mutateInput(const juce::MemoryBlock& seed, juce::Random& random)
{
    juce::MemoryBlock block(seed);
    // Five times in six a case gets 1 to 4 changes, otherwise 1 to 24. Changes stack, each working
    // on the result of the one before.
    for (int i = 0, n = 1 + random.nextInt(random.nextInt(6) == 0 ? 24 : 4); i < n; ++i)
        mutateOnce(block, random);
    return block;
}

void runFuzzCases(const char* name, const juce::Array<juce::MemoryBlock>& seeds, int defaultCases,
                  const std::function<void(const juce::MemoryBlock&)>& oneCase)
{
    const auto cases = fuzzCaseCount(defaultCases);
    const auto seed = fuzzSeed(0x2a);
    juce::Random random(seed);
    const auto start = std::chrono::steady_clock::now();
    // The first failing case ends the run and is shown, so it can become a fixture; later
    // cases could only repeat it.
    const auto failed = [name](const juce::MemoryBlock& input, int index) {
        // Covers fatal and non-fatal failures of the current test, so it must be asked right after
        // each case to blame the right input.
        if (!::testing::Test::HasFailure())
            return false;
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(
            juce::File::createLegalFileName("fuzz-failure " + juce::String(name) + ".bin"));
        file.replaceWithData(input.getData(), input.getSize());
        std::cout << "[ fuzz ] " << name << ": case " << index << " failed, input in "
                  << file.getFullPathName().toStdString() << "\n";
        // Small inputs are also printed as hex, so they can be recovered from the log alone.
        if (input.getSize() <= 512)
            std::cout << "[ fuzz ] hex " << juce::String::toHexString(input.getData(), static_cast<int>(input.getSize()), 0).toStdString() << "\n";
        return true;
    };
    for (const auto& input : seeds)
    {
        oneCase(input);
        // Index -1 marks a seed input that failed without any change.
        if (failed(input, -1))
            return;
    }
    for (int i = 0; i < cases; ++i)
    {
        // Picks from the seeds, so the array must hold at least one.
        const auto input = mutateInput(seeds[random.nextInt(seeds.size())], random);
        oneCase(input);
        if (failed(input, i))
            return;
    }
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "[ fuzz ] " << name << ": " << cases << " cases, seed " << seed << ", " << seconds << " s\n";
}

juce::MemoryBlock bytesOf(const char* text)
{
    // Stops at the first zero byte and leaves the terminator out, so readers get bytes without an
    // end mark.
    return juce::MemoryBlock(text, std::strlen(text));
}

juce::MemoryBlock bytesOf(const juce::String& text)
{
    // The UTF-8 size also excludes the terminator, which keeps both overloads alike.
    return juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace zorv::test
