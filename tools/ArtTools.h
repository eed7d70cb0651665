#pragma once

// Drawing pieces shared by the tools that draw the committed pictures.
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace ZorvArt
{
inline juce::Font fontOf(float height, bool bold)
{
    return juce::Font(juce::FontOptions("DejaVu Sans", height, bold ? juce::Font::bold : juce::Font::plain));
}

// A four-pointed sparkle with concave sides.
inline juce::Path sparkle(float cx, float cy, float outer, float inner)
{
    juce::Path p;
    for (int i = 0; i < 8; ++i)
    {
        const auto angle = juce::MathConstants<float>::halfPi * 0.5f * static_cast<float>(i);
        const auto r = (i % 2) == 0 ? outer : inner;
        const juce::Point<float> point(cx + r * std::sin(angle), cy - r * std::cos(angle));
        if (i == 0)
            p.startNewSubPath(point);
        else
            p.lineTo(point);
    }
    p.closeSubPath();
    return p;
}
} // namespace ZorvArt
