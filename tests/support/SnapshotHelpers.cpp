/*
 * Saves a rendered picture to disk.
 */
#include "SnapshotHelpers.h"

namespace zorv::test
{
juce::File writeSnapshot(const juce::Image& picture, const juce::String& fileName)
{
    const auto file =
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory().getChildFile(fileName);
    // The stream appends to an existing file, so an old picture would stay in front.
    file.deleteFile();
    {
        // The scope closes the stream before the file is returned.
        juce::FileOutputStream out(file);
        if (!out.openedOk() || !juce::PNGImageFormat().writeImageToStream(picture, out))
            return {};
    }
    return file;
}
} // namespace zorv::test
