#include <gtest/gtest.h>

#include "services/StateXmlWriter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
std::string frameworkText(double value)
{
    return juce::var(value).toString().toStdString();
}

std::string writerText(double value)
{
    std::string out;
    ZorvStateXml::appendDouble(out, value);
    return out;
}

juce::MemoryBlock frameworkBinary(const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    if (const auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary(*xml, block);
    return block;
}

juce::MemoryBlock writerBinary(const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    ZorvStateXml::writeBinary(tree, block);
    return block;
}
} // namespace

// Every number a state holds is a float widened to double; the boundaries are where the
// framework changes its precision or notation.
TEST(StateXmlWriter, NumbersReadAsTheFrameworkWritesThem)
{
    const double table[] = {0.0, -0.0, 1.0, -1.0, 5.0, 0.5, 0.1, -0.1, 0.25, 0.3f, 0.7f, 1.0e-5, 1.0e-5 * 1.0000001,
                            9.99999e-6, 1.0e-4, 1.0e-3, 1.0e-2, 0.099999994f, 0.0099999998f, 9.9999999, 10.0000001,
                            99.99999, 100.0000001, 999.9999, 1000.0001, 9999.999, 10000.001, 99999.99, 100000.01,
                            999999.9, 999999.0, 1.0e6, -1.0e6, 1.0e6 + 0.5, 2.5e7, 1.0e20, 1.0e-20, 123456.789,
                            -0.000123f, 20000.0f, 0.4000000059604645, 440.0f, 2147483647.0, -2147483648.0,
                            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min(), std::numeric_limits<double>::min()};
    for (const auto value : table)
        EXPECT_EQ(writerText(value), frameworkText(value)) << value;

    // Values that lie exactly halfway between two texts of the precision written: an odd multiple
    // of 2^-k has k decimals, one more than that precision for these k, so its last digit is a 5
    // that rounds to an even digit, in both directions, with carries through nines.
    const std::pair<int, double> halfwayRanges[] = {{17, 0.1}, {18, 0.01}, {19, 1.0e-3}, {20, 1.0e-4}, {21, 1.0e-5},
                                                    {16, 1.0},  {15, 10.0},  {14, 100.0},  {13, 1000.0}, {12, 1.0e4},
                                                    {11, 1.0e5}};
    for (const auto& [bits, low] : halfwayRanges)
    {
        const auto step = std::ldexp(1.0, -bits);
        const auto first = std::ceil(low / step);
        for (double k = first; k < first + 400.0; k += 1.0)
            for (const double value : {k * step, -k * step, (std::floor(low * 10.0 / step) - k) * step})
                EXPECT_EQ(writerText(value), frameworkText(value)) << std::hexfloat << value;
    }

    std::mt19937 rng(7);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-24, 24);
    std::uniform_int_distribution<int> whole(-30000, 30000);
    int mismatches = 0;
    for (int i = 0; i < 100000 && mismatches < 10; ++i)
    {
        const auto wide = std::ldexp(mantissa(rng), exponent(rng));
        for (const double value : {wide, static_cast<double>(static_cast<float>(wide)), static_cast<double>(whole(rng)),
                                   static_cast<double>(static_cast<float>(whole(rng) / 64.0))})
        {
            const auto ours = writerText(value);
            const auto theirs = frameworkText(value);
            if (ours != theirs)
            {
                ++mismatches;
                ADD_FAILURE() << std::hexfloat << value << ": " << ours << " instead of " << theirs;
            }
        }
    }
}

// Names and texts the state can hold: quotes, markup, line breaks, control and non-ASCII
// characters, empty texts, children nested and empty, every property type the tree keeps.
TEST(StateXmlWriter, TreesWriteTheFrameworksBlockByteForByte)
{
    juce::ValueTree root("ZorvVeskState");
    root.setProperty("text", "a \"quoted\" <tag> & 'apostrophe' \\ back/slash", nullptr);
    root.setProperty("lines", "one\ntwo\r\nthree\ttab", nullptr);
    root.setProperty("unicode", juce::String(juce::CharPointer_UTF8("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5")), nullptr);
    root.setProperty("control", juce::String::charToString(1) + juce::String::charToString(127), nullptr);
    root.setProperty("empty", "", nullptr);
    root.setProperty("whole", 42, nullptr);
    root.setProperty("big", static_cast<juce::int64>(1) << 40, nullptr);
    root.setProperty("yes", true, nullptr);
    root.setProperty("no", false, nullptr);
    root.setProperty("number", 0.30000001192092896, nullptr);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(-1000.0f, 1000.0f);
    for (int i = 0; i < 300; ++i)
    {
        juce::ValueTree child("PARAM");
        child.setProperty("id", "s" + juce::String(i % 10) + "_t" + juce::String(i % 24) + "_p" + juce::String(i), nullptr);
        child.setProperty("value", static_cast<double>(unit(rng) * (i % 3 == 0 ? 1.0e-4f : 1.0f)), nullptr);
        if (i % 50 == 0)
            child.appendChild(juce::ValueTree("NESTED").setProperty("deep", i, nullptr), nullptr);
        root.appendChild(child, nullptr);
    }
    root.appendChild(juce::ValueTree("EMPTY"), nullptr);

    EXPECT_EQ(writerBinary(root), frameworkBinary(root));
    EXPECT_EQ(writerBinary(juce::ValueTree("ALONE")), frameworkBinary(juce::ValueTree("ALONE")));

    // Binary data goes through the framework, which writes it as base64.
    juce::MemoryBlock data("abc", 3);
    root.getChild(5).setProperty("blob", data, nullptr);
    std::string unused;
    EXPECT_FALSE(ZorvStateXml::appendTree(unused, root));
    EXPECT_TRUE(unused.empty());
    EXPECT_EQ(writerBinary(root), frameworkBinary(root));
}

// The state is written from the live tree with the save's own root properties laid over it, as
// if they had been set on a copy: names it holds keep their places (and a value the tree sees as
// equal stays as it was), new names follow in order, a name set twice takes its last value.
TEST(StateXmlWriter, RootSettingsWriteAsIfSetOnACopy)
{
    juce::ValueTree root("ZorvVeskState");
    root.setProperty("order", "0,1,2", nullptr);
    root.setProperty("near", 0.1, nullptr);
    root.setProperty("kind", 3, nullptr);
    root.setProperty("flag", false, nullptr);
    root.appendChild(juce::ValueTree("PARAM").setProperty("id", "a", nullptr).setProperty("value", 0.5, nullptr), nullptr);
    const auto before = frameworkBinary(root);

    const std::vector<ZorvStateXml::PropertySetting> settings = {
        {"order", "2,1,0"},
        {"near", 0.1 + 1.0e-17}, // within the tree's tolerance: the stored text stays
        {"kind", "3"},           // another type: replaced
        {"added", 7},
        {"flag", true},
        {"later", "x"},
        {"added", 8},
        {"order", "2,1,0"},
        {"later", "x"},
    };
    const auto copyWithSettings = [&] {
        auto copy = root.createCopy();
        for (const auto& setting : settings)
            copy.setProperty(setting.name, setting.value, nullptr);
        return frameworkBinary(copy);
    };

    juce::MemoryBlock written;
    ZorvStateXml::writeBinary(root, settings, written);
    EXPECT_EQ(written, copyWithSettings());
    EXPECT_EQ(frameworkBinary(root), before) << "the written tree itself is left alone";

    // A value the writer leaves to the framework takes the framework's path with the settings too.
    root.setProperty("blob", juce::MemoryBlock("abc", 3), nullptr);
    ZorvStateXml::writeBinary(root, settings, written);
    EXPECT_EQ(written, copyWithSettings());
}
