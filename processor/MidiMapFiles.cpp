#include "processor/MidiMapFiles.h"

bool readMidiSettingsFlag(const juce::String& text)
{
    const auto first = text.trimStart()[0];
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}

bool writeMidiTextFile(const juce::File& file, const juce::String& text)
{
    if (file.getFullPathName().isEmpty())
        return false;
    return file.replaceWithText(text, false, false, "\n");
}
