#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// `randomisation-settings.xml` in the per-user "ZorvVesk" folder, which is created when missing.
juce::File getRandomisationSettingsFile();

// Runs a save a short while after the last request, so a burst of profile changes writes the
// file once; a request still pending when the owner goes away is written then. Message thread.
class DeferredSave : private juce::Timer
{
public:
    DeferredSave(std::function<void()> saveFunction, int delayMilliseconds);
    ~DeferredSave() override;

    void request();
    // Runs a pending save now; nothing when none is pending.
    void flush();
    bool isPending() const noexcept { return pending; }

private:
    void timerCallback() override;

    std::function<void()> save;
    int delayMs;
    bool pending = false;
};
