#pragma once

#include <juce_core/juce_core.h>

namespace ZorvFiles
{
// Writes the bytes to a hidden temporary file beside `file` and renames it over `file`. The
// framework's replace-with-data removes the target before moving the new file in, so another
// instance reading at that moment would find no file; a rename replaces it at once. Creates the
// parent folder when missing. False, and `file` left as it was, for an empty path, a folder in
// the file's place (replacing it would delete it) or any failed step.
bool replaceByRename(const juce::File& file, const void* data, size_t sizeInBytes);
// The text as UTF-8, without a byte-order mark.
bool replaceByRename(const juce::File& file, const juce::String& text);
} // namespace ZorvFiles
