#pragma once

#include "editor/shell/ScalingModes.h"

#include <juce_core/juce_core.h>

#include <optional>

// editor-size.txt in the per-user settings folder: the last window size, shared by the plug-in
// and the standalone program. Text such as "1560 x 940", without a line end.
namespace ZorvEditorSize
{
// Empty when the platform gives no application-data folder; the folder is created otherwise.
juce::File editorSizeFile();

juce::String formatSize(ZorvScaling::WindowSize size);

// The first two numbers of the text, split at "x", commas and white space; nothing when there
// are fewer than two pieces. Each piece reads leniently: optional sign, then digits up to the
// first other character (0 when there are none), saturating instead of overflowing.
std::optional<ZorvScaling::WindowSize> parseSize(const juce::String& text);

// Nothing when the file is missing, a folder, unreadable, far too large to be ours or holds
// fewer than two numbers.
std::optional<ZorvScaling::WindowSize> readSize(const juce::File& file);

// Replaces the file through a temporary file and a rename; a failed write leaves the old file.
bool writeSize(const juce::File& file, ZorvScaling::WindowSize size);
} // namespace ZorvEditorSize
