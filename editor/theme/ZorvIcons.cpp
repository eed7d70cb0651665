/*
 * Holds the fixed table of embedded SVG icons and finds an entry by using its enumeration value as
 * the array index, so the rows must stay in the order of the enumeration.
 */
#include "editor/theme/ZorvIcons.h"

#include "ZorvBinaryData.h"

namespace ZorvIcons
{
const std::array<Artwork, 9>& all()
{
    using namespace ZorvBinaryData;
    static const std::array<Artwork, 9> icons{{
        {Icon::undo, undo_svg, undo_svgSize, 0xff1c274c, 24},
        {Icon::redo, redo_svg, redo_svgSize, 0xff1c274c, 24},
        {Icon::help, help_svg, help_svgSize, 0xff000000, 512},
        {Icon::helpFilled, help_filled_svg, help_filled_svgSize, 0xff000000, 512},
        {Icon::dice, dice_svg, dice_svgSize, 0xff000000, 512},
        {Icon::padlockOpen, padlock_open_svg, padlock_open_svgSize, 0xff000000, 16},
        {Icon::padlockClosed, padlock_closed_svg, padlock_closed_svgSize, 0xff000000, 16},
        {Icon::chainLink, chain_link_svg, chain_link_svgSize, 0xff000000, 24},
        {Icon::palette, palette_svg, palette_svgSize, 0xff000000, 24},
    }};
    return icons;
}

const Artwork& get(Icon icon)
{
    // No range check: the icon must be one of the enumerators. Icon::dice, value 4, picks the
    // fifth row.
    return all()[static_cast<size_t>(icon)];
}
} // namespace ZorvIcons
