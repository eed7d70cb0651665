#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

// JUCE's VST3 wrapper reads a private trailer ("JUCEPrivateData": the wrapper's own bypass) from
// the end of every state a host hands the component, trusting its declared size and its nesting.
// The gate answers the host's requests for the component with a thin front of the wrapper's own
// component that reads the host's stream first and passes it on only when the wrapper can read
// every byte of it safely. Everything else goes straight to the wrapper.
class Vst3StateGate final : public juce::VST3ClientExtensions
{
public:
    // The processor's play head as it is now: the wrapper makes its component the play head.
    explicit Vst3StateGate(std::function<juce::AudioPlayHead*()> currentPlayHead);
    ~Vst3StateGate() override;

    Vst3StateGate(const Vst3StateGate&) = delete;
    Vst3StateGate& operator=(const Vst3StateGate&) = delete;

    int32_t queryIAudioProcessor(const Steinberg::TUID iid, void** obj) override;

    // True when the wrapper can take these bytes: no trailer, or one whose size fits the bytes and
    // whose tree the wrapper's reader walks in bounded depth and in time linear in its size. The
    // state in front of the trailer is left to the processor's own guarded reader.
    static bool wrapperCanReadState(const void* data, size_t size);

private:
    class Front;
    std::function<juce::AudioPlayHead*()> playHead;
    // Made by the first request for the component, which may come from any of the host's threads.
    std::atomic<Front*> front{nullptr};
};
