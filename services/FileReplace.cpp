#include "services/FileReplace.h"

namespace ZorvFiles
{
bool replaceByRename(const juce::File& file, const void* data, size_t sizeInBytes)
{
    if (file == juce::File() || file.isDirectory() || !file.getParentDirectory().createDirectory().wasOk())
        return false;
    juce::TemporaryFile temporary(file, juce::TemporaryFile::useHiddenFile);
    {
        // Flushed before the status is read: a full disk shows only when the buffer is written.
        juce::FileOutputStream out(temporary.getFile());
        if (!out.openedOk() || (sizeInBytes > 0 && !out.write(data, sizeInBytes)))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.getFile().replaceFileIn(file);
}

bool replaceByRename(const juce::File& file, const juce::String& text)
{
    return replaceByRename(file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace ZorvFiles
