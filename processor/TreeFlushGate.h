#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The parameter tree copies changed parameter values into itself from a timer of its own, which
// it starts as it is built. Every turn of a running timer puts a message on the module's queue, and
// a host built on JUCE that deletes its last instance in the same turn of its run loop as our queue
// is served uses its run-loop glue after freeing it. So the timer runs only while it has work
// that cannot wait: while the instance is prepared to play or an editor of it is open. Otherwise
// pending values reach the tree when it is next copied or an edit transaction opens, as they do now.
// Built right after the tree, before the owner's constructor goes on.
class TreeFlushGate final : private juce::ComponentListener
{
public:
    explicit TreeFlushGate(juce::AudioProcessorValueTreeState& tree);
    ~TreeFlushGate() override;

    // The owner's prepareToPlay and releaseResources.
    void setPrepared(bool prepared);
    // An editor of the owner just built: the timer runs until it and every other such editor are gone.
    void editorOpened(juce::Component& editor);

    // Message thread only.
    bool isTimerRunning() const;

    TreeFlushGate(const TreeFlushGate&) = delete;
    TreeFlushGate& operator=(const TreeFlushGate&) = delete;

private:
    void componentBeingDeleted(juce::Component& editor) override;
    void update();

    juce::Timer& timer;
    juce::CriticalSection lock;
    bool prepared = false;
    bool held = true;
    juce::Array<juce::Component*> openEditors;
};
