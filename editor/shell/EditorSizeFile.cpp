#include "editor/shell/EditorSizeFile.h"

#include "processor/UserSettingsFolder.h"
#include "services/FileReplace.h"
#include "services/GuardedReader.h"

#include <array>

namespace ZorvEditorSize
{
namespace
{
bool isSeparator(char c)
{
    return c == 'x' || c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Optional sign, then digits up to the first other byte; 0 without digits.
int readLenientInteger(const char* piece, const char* end)
{
    bool negative = false;
    if (piece != end && (*piece == '+' || *piece == '-'))
        negative = (*piece++ == '-');

    constexpr juce::int64 limit = 1000000000; // far beyond any window; keeps the sum from overflowing
    juce::int64 value = 0;
    for (; piece != end && *piece >= '0' && *piece <= '9'; ++piece)
        value = juce::jmin(limit, value * 10 + (*piece - '0'));
    return static_cast<int>(negative ? -value : value);
}

// The bytes as they are, whatever their encoding: only ASCII digits, signs and separators count.
std::optional<ZorvScaling::WindowSize> parseBytes(const char* data, size_t size)
{
    std::array<int, 2> numbers{};
    size_t found = 0;
    const char* end = data + size;
    for (const char* p = data; p != end && found < numbers.size();)
    {
        if (isSeparator(*p))
        {
            ++p;
            continue;
        }
        const char* pieceEnd = p;
        while (pieceEnd != end && !isSeparator(*pieceEnd))
            ++pieceEnd;
        numbers[found++] = readLenientInteger(p, pieceEnd);
        p = pieceEnd;
    }
    if (found < numbers.size())
        return std::nullopt;
    return ZorvScaling::WindowSize{numbers[0], numbers[1]};
}

// A size is a handful of characters: anything much larger is not one of ours.
constexpr size_t maximumFileBytes = 65536;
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
    return parseBytes(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::optional<ZorvScaling::WindowSize> readSize(const juce::File& file)
{
    if (file == juce::File())
        return std::nullopt;
    const auto bytes = ZorvGuarded::loadFileGuarded(file, maximumFileBytes);
    if (!bytes)
        return std::nullopt;
    return parseBytes(static_cast<const char*>(bytes->getData()), bytes->getSize());
}

bool writeSize(const juce::File& file, ZorvScaling::WindowSize size)
{
    return ZorvFiles::replaceByRename(file, formatSize(size));
}
} // namespace ZorvEditorSize
