#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The project's own icon artwork, embedded SVG texts. Each icon is drawn in one artwork colour,
// which the icon loader swaps for the theme's cyan.
namespace ZorvIcons
{
enum class Icon
{
    undo,
    redo,
    help,
    helpFilled,
    dice,
    padlockOpen,
    padlockClosed,
    chainLink,
    palette
};

struct Artwork
{
    Icon icon;
    const char* data; // UTF-8 SVG text; lives as long as the program
    int size;         // bytes
    juce::uint32 artworkColour;
    int viewBoxSide; // the view box is square, from the origin
};

// The only colours icon artwork may use; both are replaced by the themed cyan.
inline constexpr std::array<juce::uint32, 2> artworkColours{0xff000000, 0xff1c274c};

// Every icon, in the order of the enumeration.
const std::array<Artwork, 9>& all();
const Artwork& get(Icon icon);
} // namespace ZorvIcons
