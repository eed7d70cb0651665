#include "processor/RandomisationSettings.h"

#include "processor/PluginProcessor.h"
#include "processor/UserSettingsFolder.h"

#include "services/GuardedReader.h"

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
    pending = false;
    if (save)
        save();
}

void DeferredSave::timerCallback()
{
    flush();
}

bool ZorvVeskAudioProcessor::saveRandomisationSettings() const
{
    const auto xml = randomisationProfile.toValueTree().createXml();
    // replaceWithText writes a temporary file and moves it over the old one: a failed write
    // leaves the previous settings intact.
    return xml != nullptr && getRandomisationSettingsFile().replaceWithText(xml->toString());
}

void ZorvVeskAudioProcessor::requestRandomisationSettingsSave()
{
    randomisationSettingsSave.request();
}

void ZorvVeskAudioProcessor::writePendingRandomisationSettings()
{
    randomisationSettingsSave.flush();
}

bool ZorvVeskAudioProcessor::isRandomisationSettingsSavePending() const noexcept
{
    return randomisationSettingsSave.isPending();
}

void ZorvVeskAudioProcessor::resetRandomisationProfile()
{
    randomisationProfile.setDefaults();
    requestRandomisationSettingsSave();
}

void ZorvVeskAudioProcessor::applyRandomisationPreset(int preset)
{
    if (preset == randomisationPresetFactory)
    {
        resetRandomisationProfile();
        return;
    }
    for (const auto& entry : randomisationPresets)
    {
        if (entry.preset == preset)
        {
            randomisationProfile.setAllAmounts(entry.level);
            requestRandomisationSettingsSave();
            return;
        }
    }
}

bool ZorvVeskAudioProcessor::loadRandomisationProfileFile(const juce::File& file)
{
    const auto xml = ZorvGuarded::parseXmlFileGuarded(file);
    if (xml == nullptr)
        return false;
    const auto tree = juce::ValueTree::fromXml(*xml);
    if (!tree.hasType(randomisationProfileTreeType))
        return false;
    randomisationProfile.fromValueTree(tree);
    requestRandomisationSettingsSave();
    return true;
}

void ZorvVeskAudioProcessor::loadRandomisationSettings()
{
    const auto xml = ZorvGuarded::parseXmlFileGuarded(getRandomisationSettingsFile());
    if (xml == nullptr)
        return;
    // The per-user file is read whatever its root is called.
    randomisationProfile.fromValueTree(juce::ValueTree::fromXml(*xml));
}
