#include "plugin/Vst3StateGate.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wshadow", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant",
                                    "-Wextra-semi", "-Wunused-parameter", "-Wfloat-equal")
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstcomponent.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <cstring>

namespace
{
using namespace Steinberg;

constexpr const char* trailerMagic = "JUCEPrivateData";
constexpr size_t trailerMagicSize = 15;
// The wrapper writes a tree without children; a little nesting is allowed, never enough to
// matter for a host thread's stack.
constexpr int maxTrailerDepth = 32;
// The wrapper's own limit for a state it reads to the end.
constexpr size_t maxStateSize = 0x7ffffffe;

// Walks bytes exactly as the framework's ValueTree and var readers consume them, refusing
// anything those readers would take past the end, allocate beyond the bytes or nest too deep.
class TrailerWalker
{
public:
    TrailerWalker(const juce::uint8* start, size_t size) : data(start), remaining(size) {}

    // A tree; `valid` says whether the framework would see a tree there (it stops at one that isn't).
    bool tree(int depth, bool& valid)
    {
        bool empty = true;
        if (!string(empty))
            return false;
        valid = !empty;
        if (empty)
            return true;
        int propertyCount = 0;
        if (!compressedInt(propertyCount))
            return false;
        if (propertyCount < 0)
            return true; // the reader stops here
        if (static_cast<size_t>(propertyCount) > remaining)
            return false;
        for (int i = 0; i < propertyCount; ++i)
        {
            bool nameEmpty = true;
            if (!string(nameEmpty))
                return false;
            if (!nameEmpty && !value(depth + 1))
                return false;
        }
        int childCount = 0;
        if (!compressedInt(childCount))
            return false;
        // The reader reserves room for this many children before reading one.
        if (childCount > 0 && static_cast<size_t>(childCount) > remaining)
            return false;
        for (int i = 0; i < childCount; ++i)
        {
            if (depth + 1 > maxTrailerDepth)
                return false;
            bool childValid = false;
            if (!tree(depth + 1, childValid))
                return false;
            if (!childValid)
                return true;
        }
        return true;
    }

private:
    enum Marker
    {
        intMarker = 1,
        boolTrueMarker = 2,
        boolFalseMarker = 3,
        doubleMarker = 4,
        stringMarker = 5,
        int64Marker = 6,
        arrayMarker = 7,
        binaryMarker = 8
    };

    bool value(int depth)
    {
        if (depth > maxTrailerDepth)
            return false;
        int byteCount = 0;
        if (!compressedInt(byteCount))
            return false;
        if (byteCount <= 0)
            return true;
        juce::uint8 marker = 0;
        if (!next(marker))
            return false;
        switch (marker)
        {
            case intMarker: return skip(4);
            case int64Marker:
            case doubleMarker: return skip(8);
            case boolTrueMarker:
            case boolFalseMarker: return true;
            case arrayMarker:
            {
                int count = 0;
                if (!compressedInt(count))
                    return false;
                if (count > 0 && static_cast<size_t>(count) > remaining)
                    return false;
                for (int i = 0; i < count; ++i)
                    if (!value(depth + 1))
                        return false;
                return true;
            }
            case stringMarker:
            case binaryMarker:
            default: return skip(static_cast<size_t>(byteCount) - 1);
        }
    }

    bool next(juce::uint8& byte)
    {
        if (remaining == 0)
            return false;
        byte = *data++;
        --remaining;
        return true;
    }

    bool skip(size_t count)
    {
        if (count > remaining)
            return false;
        data += count;
        remaining -= count;
        return true;
    }

    // A zero-terminated string, judged empty the way the reader judges it.
    bool string(bool& empty)
    {
        const auto* end = static_cast<const juce::uint8*>(std::memchr(data, 0, remaining));
        if (end == nullptr)
            return false;
        const auto length = static_cast<size_t>(end - data);
        empty = juce::String::fromUTF8(reinterpret_cast<const char*>(data), static_cast<int>(length)).isEmpty();
        return skip(length + 1);
    }

    bool compressedInt(int& result)
    {
        juce::uint8 sizeByte = 0;
        if (!next(sizeByte))
            return false;
        result = 0;
        if (sizeByte == 0)
            return true;
        const auto byteCount = static_cast<size_t>(sizeByte & 0x7f);
        if (byteCount > 4 || byteCount > remaining)
            return false;
        juce::uint8 bytes[4] = {};
        std::memcpy(bytes, data, byteCount);
        skip(byteCount);
        const auto number = static_cast<int>(juce::ByteOrder::littleEndianInt(bytes));
        result = (sizeByte & 0x80) != 0 ? -number : number;
        return true;
    }

    const juce::uint8* data;
    size_t remaining;
};

// The state as the wrapper is handed it: the host's bytes, readable from the start and sized.
class HeldState final : public IBStream, public ISizeableStream
{
public:
    explicit HeldState(const juce::MemoryBlock& source) : bytes(source) {}

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IBStream_iid) || FUnknownPrivate::iidEqual(iid, FUnknown_iid))
            *obj = static_cast<IBStream*>(this);
        else if (FUnknownPrivate::iidEqual(iid, ISizeableStream_iid))
            *obj = static_cast<ISizeableStream*>(this);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }
        return kResultOk;
    }
    // Lives for the one call that hands it on; the wrapper keeps no reference beyond it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto available = static_cast<int64>(bytes.getSize()) - position;
        const auto n = static_cast<int32>(juce::jlimit<int64>(0, available, numBytes));
        if (n > 0)
            std::memcpy(buffer, static_cast<const char*>(bytes.getData()) + position, static_cast<size_t>(n));
        position += n;
        if (numBytesRead != nullptr)
            *numBytesRead = n;
        return kResultOk;
    }
    tresult PLUGIN_API write(void*, int32, int32* numBytesWritten) override
    {
        if (numBytesWritten != nullptr)
            *numBytesWritten = 0;
        return kResultFalse;
    }
    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override
    {
        const auto base = mode == kIBSeekCur ? position : mode == kIBSeekEnd ? static_cast<int64>(bytes.getSize()) : 0;
        if (base + pos < 0)
            return kInvalidArgument;
        position = base + pos;
        if (result != nullptr)
            *result = position;
        return kResultTrue;
    }
    tresult PLUGIN_API tell(int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;
        return kResultTrue;
    }
    tresult PLUGIN_API getStreamSize(int64& size) override
    {
        size = static_cast<int64>(bytes.getSize());
        return kResultTrue;
    }
    tresult PLUGIN_API setStreamSize(int64) override { return kResultFalse; }

private:
    const juce::MemoryBlock& bytes;
    int64 position = 0;
};

// Everything the host's stream holds from its start, or nothing when it cannot be read from
// there or holds more than the wrapper would take.
bool readWholeStream(IBStream& stream, juce::MemoryBlock& bytes)
{
    if (stream.seek(0, IBStream::kIBSeekSet, nullptr) != kResultTrue)
        return false;
    juce::MemoryOutputStream collected(bytes, false);
    juce::HeapBlock<char> chunk(65536);
    for (;;)
    {
        int32 bytesRead = 0;
        const auto status = stream.read(chunk.get(), 65536, &bytesRead);
        if (bytesRead <= 0)
            break;
        if (collected.getDataSize() + static_cast<size_t>(bytesRead) > maxStateSize)
            return false;
        collected.write(chunk.get(), static_cast<size_t>(bytesRead));
        if (status != kResultOk)
            break;
    }
    collected.flush();
    return collected.getDataSize() > 0;
}

bool isOwnInterface(const TUID iid)
{
    return FUnknownPrivate::iidEqual(iid, Vst::IComponent_iid) || FUnknownPrivate::iidEqual(iid, IPluginBase_iid)
           || FUnknownPrivate::iidEqual(iid, FUnknown_iid);
}
} // namespace

// Shares the wrapper component's reference count, so it lives exactly as long as the component
// and a host holding it holds the component.
class Vst3StateGate::Front final : public Vst::IComponent
{
public:
    explicit Front(Vst::IComponent& wrapped) : inner(wrapped) {}

    tresult PLUGIN_API queryInterface(const TUID targetIid, void** obj) override
    {
        if (isOwnInterface(targetIid))
        {
            addRef();
            *obj = this;
            return kResultOk;
        }
        return inner.queryInterface(targetIid, obj);
    }
    uint32 PLUGIN_API addRef() override { return inner.addRef(); }
    // The last release deletes the component and with it this front: nothing of it is read after.
    uint32 PLUGIN_API release() override
    {
        auto& component = inner;
        return component.release();
    }

    tresult PLUGIN_API initialize(FUnknown* context) override { return inner.initialize(context); }
    tresult PLUGIN_API terminate() override { return inner.terminate(); }

    tresult PLUGIN_API getControllerClassId(TUID classId) override { return inner.getControllerClassId(classId); }
    tresult PLUGIN_API setIoMode(Vst::IoMode mode) override { return inner.setIoMode(mode); }
    int32 PLUGIN_API getBusCount(Vst::MediaType type, Vst::BusDirection dir) override
    {
        return inner.getBusCount(type, dir);
    }
    tresult PLUGIN_API getBusInfo(Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus) override
    {
        return inner.getBusInfo(type, dir, index, bus);
    }
    tresult PLUGIN_API getRoutingInfo(Vst::RoutingInfo& inInfo, Vst::RoutingInfo& outInfo) override
    {
        return inner.getRoutingInfo(inInfo, outInfo);
    }
    tresult PLUGIN_API activateBus(Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state) override
    {
        return inner.activateBus(type, dir, index, state);
    }
    tresult PLUGIN_API setActive(TBool state) override { return inner.setActive(state); }
    tresult PLUGIN_API getState(IBStream* state) override { return inner.getState(state); }

    // A state the wrapper could not read safely is refused whole: the instance stays as it was.
    tresult PLUGIN_API setState(IBStream* state) override
    {
        if (state == nullptr)
            return kInvalidArgument;
        juce::MemoryBlock bytes;
        if (!readWholeStream(*state, bytes) || !wrapperCanReadState(bytes.getData(), bytes.getSize()))
            return kResultFalse;
        HeldState held(bytes);
        return inner.setState(&held);
    }

private:
    Vst::IComponent& inner;
};

Vst3StateGate::Vst3StateGate(std::function<juce::AudioPlayHead*()> currentPlayHead) : playHead(std::move(currentPlayHead)) {}

Vst3StateGate::~Vst3StateGate()
{
    delete front.load();
}

int32_t Vst3StateGate::queryIAudioProcessor(const Steinberg::TUID iid, void** obj)
{
    *obj = nullptr;
    if (!isOwnInterface(iid))
        return kNoInterface;
    auto* current = front.load();
    if (current == nullptr)
    {
        // The wrapper's component is the processor's play head from its construction on; the
        // first request for the component comes after that, from the factory.
        auto* component = dynamic_cast<Vst::IComponent*>(playHead());
        if (component == nullptr)
            return kNoInterface;
        auto made = std::make_unique<Front>(*component);
        if (front.compare_exchange_strong(current, made.get()))
            current = made.release();
    }
    current->addRef();
    *obj = current;
    return kResultOk;
}

bool Vst3StateGate::wrapperCanReadState(const void* data, size_t size)
{
    // The wrapper looks for a trailer only in states long enough to end in its name and size.
    if (data == nullptr || size < trailerMagicSize + sizeof(juce::uint64))
        return true;
    const auto* bytes = static_cast<const char*>(data);
    const juce::String magic(juce::CharPointer_UTF8(bytes + size - trailerMagicSize), juce::CharPointer_UTF8(bytes + size));
    if (magic != trailerMagic)
        return true;

    juce::uint64 trailerSize = 0;
    std::memcpy(&trailerSize, bytes + size - trailerMagicSize - sizeof(juce::uint64), sizeof(juce::uint64));
    trailerSize = juce::ByteOrder::swapIfBigEndian(trailerSize);
    // In front of the trailer: a zero word, and in front of that the processor's state.
    const auto framing = trailerMagicSize + 2 * sizeof(juce::uint64);
    if (size < framing || trailerSize > size - framing)
        return false;
    if (trailerSize == 0)
        return true;

    const auto* tree = reinterpret_cast<const juce::uint8*>(bytes + size - trailerMagicSize - sizeof(juce::uint64) - trailerSize);
    TrailerWalker walker(tree, static_cast<size_t>(trailerSize));
    bool valid = false;
    return walker.tree(0, valid);
}
