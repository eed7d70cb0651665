/*
 * Locates the settings file and delays saves: each request restarts the timer, so a save runs once
 * requests pause for the full delay.
 */
#include "processor/RandomisationSettings.h"

#include "processor/UserSettingsFolder.h"

juce::File getRandomisationSettingsFile()
{
    return createdUserSettingsFolder().getChildFile("randomisation-settings.xml");
}

DeferredSave::DeferredSave(std::function<void()> saveFunction, int delayMilliseconds)
    : save(std::move(saveFunction)), delayMs(juce::jmax(1, delayMilliseconds))
{
}

DeferredSave::~DeferredSave()
{
    stopTimer();
    flush();
}

void DeferredSave::request()
{
    pending = true;
    startTimer(delayMs);
}

void DeferredSave::flush()
{
    stopTimer();
    if (!pending)
        return;
    // Cleared before saving, so a request made during the save stays pending.
    pending = false;
    if (save)
        save();
}

void DeferredSave::timerCallback()
{
    flush();
}
