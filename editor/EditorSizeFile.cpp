#include "editor/EditorSizeFile.h"

#include "processor/UserSettingsFolder.h"

namespace ZorvEditorSize
{
namespace
{
int readLenientInteger(const juce::String& piece)
{
    auto p = piece.getCharPointer();
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = (p.getAndAdvance() == '-');

    constexpr juce::int64 limit = 1000000000; // far beyond any window; keeps the sum from overflowing
    juce::int64 value = 0;
    while (juce::CharacterFunctions::isDigit(*p))
    {
        value = juce::jmin(limit, value * 10 + (p.getAndAdvance() - '0'));
    }
    return static_cast<int>(negative ? -value : value);
}
} // namespace

juce::File editorSizeFile()
{
    const auto folder = createdUserSettingsFolder();
    if (folder == juce::File())
        return {};
    return folder.getChildFile("editor-size.txt");
}

juce::String formatSize(ZorvScaling::WindowSize size)
{
    return juce::String(size.width) + " x " + juce::String(size.height);
}

std::optional<ZorvScaling::WindowSize> parseSize(const juce::String& text)
{
    juce::StringArray pieces;
    pieces.addTokens(text, "x, \t\r\n", {});
    pieces.removeEmptyStrings();
    if (pieces.size() < 2)
        return std::nullopt;
    return ZorvScaling::WindowSize{readLenientInteger(pieces[0]), readLenientInteger(pieces[1])};
}

std::optional<ZorvScaling::WindowSize> readSize(const juce::File& file)
{
    if (file == juce::File() || !file.existsAsFile())
        return std::nullopt;
    // A size is a handful of characters; of a damaged, huge file only the start is read.
    juce::FileInputStream stream(file);
    if (!stream.openedOk())
        return std::nullopt;
    juce::MemoryBlock start;
    stream.readIntoMemoryBlock(start, 65536);
    return parseSize(juce::String::createStringFromData(start.getData(), static_cast<int>(start.getSize())));
}

bool writeSize(const juce::File& file, ZorvScaling::WindowSize size)
{
    // A folder in the file's place is left alone: replacing it would delete it.
    if (file == juce::File() || file.isDirectory() || !file.getParentDirectory().createDirectory().wasOk())
        return false;
    juce::TemporaryFile temporary(file, juce::TemporaryFile::useHiddenFile);
    const auto text = formatSize(size);
    // The framework's replace-with-data removes the target before moving the new file in; a
    // rename replaces it at once, so another instance never finds it missing.
    if (!temporary.getFile().appendData(text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return false;
    return temporary.getFile().replaceFileIn(file);
}
} // namespace ZorvEditorSize
