#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// Keeps copies of parameter values in places the owner chooses (side by side in its own
// state), so a block reads them without touching the tree. The tree keeps every value in an
// object of its own; reading a few hundred of them per block touches as many cache lines, which
// is most of what an idle instance costs once other plug-ins have evicted it.
//
// Listening: the tree's change callbacks, which run right after the tree stores a value, write
// the copies; the tree must outlive the mirror (or its next attach/detach). Polling: refresh()
// copies every value; for a tree of unknown lifetime, and it allocates nothing.
class ParameterMirror
{
public:
    static constexpr int capacity = 448;

    ParameterMirror() = default;
    ~ParameterMirror() { detach(); }
    ParameterMirror(const ParameterMirror&) = delete;
    ParameterMirror& operator=(const ParameterMirror&) = delete;

    // Message thread.
    void attach(juce::AudioProcessorValueTreeState& tree);
    // Any thread; nothing is registered with the tree.
    void attachPolling(const juce::AudioProcessorValueTreeState& tree) noexcept;
    void detach();

    // After an attach. The copy takes the tree's value, or 0 when the tree lacks the id (then
    // false). The id must be a string that lives as long as the mirror.
    bool add(const char* id, std::atomic<float>& copy);
    void refresh() noexcept;

    const juce::AudioProcessorValueTreeState* getTree() const noexcept { return tree; }
    bool isListening() const noexcept { return listened != nullptr; }

private:
    struct Tap final : juce::AudioProcessorValueTreeState::Listener
    {
        void parameterChanged(const juce::String&, float newValue) override
        {
            copy->store(newValue, std::memory_order_relaxed);
        }
        std::atomic<float>* copy = nullptr;
        const std::atomic<float>* source = nullptr;
        const char* id = nullptr;
    };

    std::array<Tap, capacity> taps{};
    int numTaps = 0;
    const juce::AudioProcessorValueTreeState* tree = nullptr;
    juce::AudioProcessorValueTreeState* listened = nullptr;
};
