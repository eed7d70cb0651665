/*
 * Each path is derived from a root that ZorvFolders supplies, and an empty root is passed on as an
 * empty file instead of becoming a relative path.
 */
#include "processor/UserSettingsFolder.h"

#include "services/UserFolders.h"

juce::File userSettingsFolder()
{
    const auto base = ZorvFolders::applicationDataRoot();
    if (base.getFullPathName().isEmpty())
        return {};
    return base.getChildFile("ZorvVesk");
}

juce::File createdUserSettingsFolder()
{
    auto folder = userSettingsFolder();
    // The empty file is passed through without any attempt to create it.
    if (folder != juce::File() && !folder.isDirectory())
        folder.createDirectory();
    return folder;
}

juce::File userDocumentsFolder()
{
    const auto documents = ZorvFolders::documentsRoot();
    if (documents.getFullPathName().isEmpty())
        return {};
    return documents.getChildFile("Zorvanthic Audio").getChildFile("ZorvVesk");
}
