#include "processor/UserSettingsFolder.h"

juce::File userSettingsFolder()
{
    const auto base = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
    if (base.getFullPathName().isEmpty())
        return {};
    return base.getChildFile("ZorvVesk");
}

juce::File createdUserSettingsFolder()
{
    auto folder = userSettingsFolder();
    if (folder != juce::File() && !folder.isDirectory())
        folder.createDirectory();
    return folder;
}

juce::File userDocumentsFolder()
{
    const auto documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    if (documents.getFullPathName().isEmpty())
        return {};
    return documents.getChildFile("Zorvanthic Audio").getChildFile("ZorvVesk");
}
