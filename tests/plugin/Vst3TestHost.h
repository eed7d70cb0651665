/*
 * Loads the built VST3 bundle through JUCE's hosting and gives tests the raw component behind an
 * instance. A description read from the bundle feeds instance creation, a visitor then pulls the
 * component out of the instance, and states pass to and from that component through a stream held
 * in memory. The stream has one position for both reading and writing, so what was written must be
 * rewound with a seek before it can be read back.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Must stand before the next include: it limits JUCE's header to the SDK's declarations and keeps
// the SDK's source files out of this translation unit.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <cstring>
#include <memory>

namespace zorv::test
{
// The built module loaded through JUCE's own VST3 hosting, as a host built on JUCE loads it.
inline std::unique_ptr<juce::AudioPluginInstance> createVst3Instance(juce::VST3PluginFormat& format,
                                                                     const juce::PluginDescription& description)
{
    juce::String error;
    // A failed load comes back as a null pointer and the text in error is dropped, so callers
    // check the pointer.
    return format.createInstanceFromDescription(description, 48000.0, 512, error);
}

inline juce::PluginDescription describeVst3Bundle(juce::VST3PluginFormat& format)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, juce::File(ZORV_VST3_BUNDLE).getFullPathName());
    // Copied out because the array deletes its elements on return. A bundle without types gives a
    // default description, not a failure here.
    return found.isEmpty() ? juce::PluginDescription{} : *found.getFirst();
}

// The audio component of an instance that JUCE's host made: the object a host hands states to.
inline Steinberg::Vst::IComponent* componentOf(juce::AudioPluginInstance& instance)
{
    struct Visitor final : juce::ExtensionsVisitor
    {
        void visitVST3Client(const VST3Client& client) override
        {
            component = client.getIComponentPtr();
        }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    // The visit happens before this call returns, so the pointer can be read straight after. It
    // stays null if no VST3 client is visited, and it carries no reference of its own: it is valid
    // only while the instance lives.
    instance.getExtensions(visitor);
    return visitor.component;
}

// A host's stream over bytes in memory: it reads what it holds and collects what is written.
class BytesStream final : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
public:
    BytesStream() = default;
    BytesStream(const void* data, size_t size) : bytes(data, size) {}

    const juce::MemoryBlock& getBytes() const { return bytes; }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        using namespace Steinberg;
        // Both bases derive from FUnknown, so the cast decides which one is handed out. FUnknown
        // is answered with the IBStream side every time, which keeps the object's identity stable.
        if (FUnknownPrivate::iidEqual(iid, IBStream_iid) || FUnknownPrivate::iidEqual(iid, FUnknown_iid))
            *obj = static_cast<IBStream*>(this);
        else if (FUnknownPrivate::iidEqual(iid, ISizeableStream_iid))
            *obj = static_cast<ISizeableStream*>(this);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }
        addRef();
        return kResultOk;
    }
    // Lives on the test's stack; the module may hold it only during the call.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override
    {
        const auto available = static_cast<Steinberg::int64>(bytes.getSize()) - position;
        // Cuts the request to what is left: with 20 bytes held and the position at 15, asking for
        // 8 copies 5 and moves to 20.
        const auto n = static_cast<Steinberg::int32>(juce::jlimit<Steinberg::int64>(0, available, numBytes));
        if (n > 0)
            std::memcpy(buffer, static_cast<const char*>(bytes.getData()) + position, static_cast<size_t>(n));
        position += n;
        if (numBytesRead != nullptr)
            *numBytesRead = n;
        // The end of the data shows only in the byte count; the result is OK even when nothing was
        // read.
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return Steinberg::kInvalidArgument;
        // Writing overwrites in place and grows the block only past its end: 10 bytes held,
        // position 8 and 4 written give an end of 12. A gap left by an earlier seek is filled with
        // zeros.
        const auto end = static_cast<size_t>(position) + static_cast<size_t>(numBytes);
        if (end > bytes.getSize())
            bytes.setSize(end, true);
        std::memcpy(static_cast<char*>(bytes.getData()) + position, buffer, static_cast<size_t>(numBytes));
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override
    {
        const auto base = mode == kIBSeekCur ? position : mode == kIBSeekEnd ? static_cast<Steinberg::int64>(bytes.getSize()) : 0;
        const auto target = base + pos;
        // A refused seek leaves the position where it was.
        if (target < 0)
            return Steinberg::kInvalidArgument;
        position = target;
        if (result != nullptr)
            *result = position;
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API getStreamSize(Steinberg::int64& size) override
    {
        size = static_cast<Steinberg::int64>(bytes.getSize());
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API setStreamSize(Steinberg::int64 size) override
    {
        bytes.setSize(static_cast<size_t>(juce::jmax<Steinberg::int64>(0, size)), true);
        return Steinberg::kResultTrue;
    }

private:
    juce::MemoryBlock bytes;
    Steinberg::int64 position = 0;
};

// The bytes the component hands a host that saves it.
inline juce::MemoryBlock componentState(Steinberg::Vst::IComponent& component)
{
    BytesStream stream;
    // A failed save gives an empty block, so a test should check that its reference state is not
    // empty before comparing others with it.
    if (component.getState(&stream) != Steinberg::kResultOk)
        return {};
    return stream.getBytes();
}
} // namespace zorv::test
