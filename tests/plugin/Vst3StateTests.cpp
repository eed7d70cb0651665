#include <gtest/gtest.h>

#include "tests/plugin/Vst3TestHost.h"

#include <chrono>
#include <cstring>
#include <vector>

namespace
{
using zorv::test::BytesStream;

constexpr int bypassIndex = 3260;
const char* const trailerMagic = "JUCEPrivateData";

juce::File fixture(const char* name)
{
    return juce::File(ZORV_TEST_SOURCE_DIR).getChildFile("plugin/fixtures").getChildFile(name);
}

juce::MemoryBlock load(const char* name)
{
    juce::MemoryBlock bytes;
    fixture(name).loadFileAsData(bytes);
    return bytes;
}

// A state as the wrapper frames one: the processor's share, a zero word, the trailer's bytes,
// the trailer's declared size and the name.
juce::MemoryBlock framed(const juce::MemoryBlock& share, const juce::MemoryBlock& trailer, juce::uint64 declaredSize)
{
    juce::MemoryOutputStream out;
    out.write(share.getData(), share.getSize());
    out.writeInt64(0);
    out.write(trailer.getData(), trailer.getSize());
    out.writeInt64(static_cast<juce::int64>(declaredSize));
    out << trailerMagic;
    return out.getMemoryBlock();
}

juce::MemoryBlock framed(const juce::MemoryBlock& trailer)
{
    return framed({}, trailer, trailer.getSize());
}

// A trailer tree nested `depth` deep, each level declaring one child (the last one's is missing).
juce::MemoryBlock nestedTrailer(int depth)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < depth; ++i)
    {
        out.writeString("a");
        out.writeCompressedInt(0);
        out.writeCompressedInt(1);
    }
    return out.getMemoryBlock();
}

// A trailer tree with the given counts declared and nothing behind them.
juce::MemoryBlock trailerDeclaring(int properties, int children)
{
    juce::MemoryOutputStream out;
    out.writeString(trailerMagic);
    out.writeCompressedInt(properties);
    out.writeCompressedInt(children);
    return out.getMemoryBlock();
}

// The trailer the wrapper writes, with its one value held in an array nested `depth` deep that
// declares `count` elements.
juce::MemoryBlock trailerWithArray(int depth, int count)
{
    juce::MemoryOutputStream out;
    out.writeString(trailerMagic);
    out.writeCompressedInt(1);
    out.writeString("Bypass");
    for (int i = 0; i < depth; ++i)
    {
        out.writeCompressedInt(1 + 1 + 4);
        out.writeByte(7);
        out.writeCompressedInt(i + 1 < depth ? 1 : count);
    }
    out.writeCompressedInt(0);
    return out.getMemoryBlock();
}

struct Host
{
    juce::VST3PluginFormat format;
    juce::PluginDescription description = zorv::test::describeVst3Bundle(format);

    std::unique_ptr<juce::AudioPluginInstance> create() { return zorv::test::createVst3Instance(format, description); }
};

juce::AudioProcessorParameter* parameterWithId(juce::AudioPluginInstance& instance, const char* id)
{
    const auto number = juce::String(static_cast<juce::uint32>(juce::String(id).hashCode()) & 0x7fffffffu);
    for (auto* p : instance.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(p))
            if (hosted->getParameterID() == number)
                return p;
    return nullptr;
}

// What a host built on JUCE hands the plug-in when it reopens a project: the component's state
// wrapped in the host's own record.
void restoreThroughHost(juce::AudioPluginInstance& instance, const juce::MemoryBlock& componentBytes)
{
    juce::XmlElement record("VST3PluginState");
    record.createNewChildElement("IComponent")->addTextElement(componentBytes.toBase64Encoding());
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary(record, blob);
    instance.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
}
} // namespace

// States that reach a host from anywhere (a project from someone else) end in a trailer the
// framework's wrapper reads: a declared size far beyond the bytes, a tree nested deeper than any
// stack, counts that would keep the reader busy for minutes. Each is refused at once and leaves
// the instance as it was: its bypass, its parameters, everything it would save.
TEST(Vst3ComponentState, RefusesHostileTrailersQuicklyAndChangesNothing)
{
    Host host;
    auto instance = host.create();
    ASSERT_NE(instance, nullptr);
    instance->getParameters()[bypassIndex]->setValueNotifyingHost(1.0f);
    parameterWithId(*instance, "outputDb")->setValueNotifyingHost(0.3f);
    auto* component = zorv::test::componentOf(*instance);
    ASSERT_NE(component, nullptr);
    const auto before = zorv::test::componentState(*component);
    ASSERT_GT(before.getSize(), 1000u);

    // A processor share that fills the 2 GB the wrapper would be told it has.
    const juce::MemoryBlock share(40, true);
    const auto wrapToFullShare = static_cast<juce::uint64>(share.getSize()) - 0x7fffffffull;

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    const Case cases[] = {
        {"declared size 2^40 + 16 (fixture)", load("trailer-size-2e40.bin")},
        {"2^31 - 1 properties declared (fixture)", load("trailer-propcount-2e31.bin")},
        {"tree nested 400000 deep (2 MB)", framed(nestedTrailer(400000))},
        {"declared size that leaves the processor 2 GB to read", framed(share, {}, wrapToFullShare)},
        {"2^31 - 1 children declared", framed(trailerDeclaring(0, 0x7fffffff))},
        {"array of 2^31 - 1 values", framed(trailerWithArray(1, 0x7fffffff))},
        {"array nested 100000 deep", framed(trailerWithArray(100000, 1))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.bytes.getSize(), 20u);
        BytesStream stream(c.bytes.getData(), c.bytes.getSize());
        const auto start = std::chrono::steady_clock::now();
        const auto result = component->setState(&stream);
        const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::cout << "[ refusal ] " << c.name << ": " << ms << " ms" << std::endl;
        EXPECT_NE(result, Steinberg::kResultOk);
        EXPECT_LT(ms, 100.0);
        EXPECT_TRUE(zorv::test::componentState(*component) == before);
    }
    EXPECT_EQ(instance->getParameters()[bypassIndex]->getValue(), 1.0f);
}

// A project saved with the 1.1.0 release (bypass on, output at -15 dB, trailer included) opens
// with its bypass and values, saves the same bytes again, and still holds its one program; a state
// without the trailer restores the values and leaves the bypass off.
TEST(Vst3ComponentState, StatesSavedByTheReleaseRestoreTheirBypassAndValues)
{
    const auto saved = load("bypassed-state-1.1.0.bin");
    ASSERT_GT(saved.getSize(), 1000u);
    const auto* bytes = static_cast<const char*>(saved.getData());
    ASSERT_EQ(std::memcmp(bytes + saved.getSize() - 15, trailerMagic, 15), 0);
    juce::uint64 trailerSize = 0;
    std::memcpy(&trailerSize, bytes + saved.getSize() - 15 - 8, 8);
    ASSERT_LT(trailerSize, 100u);
    const juce::MemoryBlock withoutTrailer(bytes, saved.getSize() - static_cast<size_t>(trailerSize) - 15 - 8 - 8);

    Host host;
    struct Case
    {
        const char* name;
        const juce::MemoryBlock& bytes;
        float bypass;
    };
    const Case cases[] = {{"saved with trailer", saved, 1.0f}, {"trailer taken off", withoutTrailer, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto instance = host.create();
        ASSERT_NE(instance, nullptr);
        restoreThroughHost(*instance, c.bytes);
        EXPECT_EQ(instance->getParameters()[bypassIndex]->getValue(), c.bypass);
        auto* output = parameterWithId(*instance, "outputDb");
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(output->getText(output->getValue(), 100), "-15.00");
        EXPECT_EQ(instance->getCurrentProgram(), 0);
        if (c.bypass > 0.5f)
            EXPECT_TRUE(zorv::test::componentState(*zorv::test::componentOf(*instance)) == saved);
    }
}
