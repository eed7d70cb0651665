#include "tests/support/TextFitHelpers.h"

#include <cmath>
#include <vector>

namespace zorv::test
{
namespace
{
struct Placed
{
    juce::juce_wchar character;
    float width;
};

std::vector<Placed> visibleGlyphs(juce::GlyphArrangement& glyphs)
{
    std::vector<Placed> placed;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        if (const auto& g = glyphs.getGlyph(i); !g.isWhitespace())
            placed.push_back({g.getCharacter(), g.getRight() - g.getLeft()});
    return placed;
}

// Same glyphs: a cut-off or ellipsised end differs in count, character or width (widths are
// compared only where the text may not be squeezed).
bool sameGlyphs(const std::vector<Placed>& a, const std::vector<Placed>& b, bool compareWidths)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].character != b[i].character || (compareWidths && std::abs(a[i].width - b[i].width) > 0.01f))
            return false;
    return true;
}
} // namespace

bool showsWholeText(juce::Label& label)
{
    auto& look = label.getLookAndFeel();
    const auto font = look.getLabelFont(label);
    const auto area = look.getLabelBorderSize(label).subtractedFrom(label.getLocalBounds()).toFloat();
    if (area.isEmpty())
        return label.getText().isEmpty();

    // The same line count the look and feel's drawLabel allows.
    const int lines = juce::jmax(1, (int) (area.getHeight() / font.getHeight()));
    juce::GlyphArrangement shown, whole;
    shown.addFittedText(font, label.getText(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                        label.getJustificationType(), lines, label.getMinimumHorizontalScale());
    whole.addFittedText(font, label.getText(), area.getX(), area.getY(), area.getWidth(), 1.0e6f,
                        label.getJustificationType(), 1000, 1.0f);
    return sameGlyphs(visibleGlyphs(shown), visibleGlyphs(whole), label.getMinimumHorizontalScale() >= 1.0f);
}
} // namespace zorv::test
