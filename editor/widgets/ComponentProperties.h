#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Drawing and behaviour hints that widgets leave on components for the look-and-feel, the knob
// glow animator and the tooltip window. Every key the drawing code reads is declared here, once,
// with its type and the value a missing property reads as. (The theme keeps its own "zvraw_"
// colour memory next to the mapping.)
namespace ZorvProperty
{
template <typename T>
struct Key
{
    const char* name;
    T defaultValue;
};

// Combo box drawn as a button: translucent dark fill, cyan outline, centred bold text.
inline constexpr Key<bool> buttonStyle{"zorvButtonStyle", false};
// Text button with the fixed 12.5 bold font.
inline constexpr Key<bool> miniVesk{"miniVesk", false};
// Button background that ignores the toggle state (the Help button shows it by its icon).
inline constexpr Key<bool> helpIcon{"zorvHelpIcon", false};
// Toggle drawn as the small "I|O" activation button of an effect card.
inline constexpr Key<bool> tinyBypass{"tinyBypass", false};
// "I|O" toggle whose slot activation is modulated: the on look follows ioActivation.
inline constexpr Key<bool> ioModulated{"zorvIoModulated", false};
// Current effective activation 0..1 of a modulated "I|O" toggle.
inline constexpr Key<double> ioActivation{"zorvIoActivation", 1.0};
// Toggle drawn as a square check box with a tick.
inline constexpr Key<bool> matrixCheckbox{"matrixCheckbox", false};
// Tab bar whose front tab gets an accent frame.
inline constexpr Key<bool> sourceTabs{"zorvSourceTabs", false};
// Design colour (ARGB) of a tab button's accent.
inline constexpr Key<juce::uint32> tabColour{"zorvTabColour", 0xff58cbfd};
// Slider draws its modulation range and marker.
inline constexpr Key<bool> modActive{"zorvModActive", false};
// Current modulation offset of a slider, in proportion-of-range units.
inline constexpr Key<double> modOffset{"zorvModOffset", 0.0};
// Signed modulation depth of a slider, in proportion-of-range units; negative draws purple.
inline constexpr Key<double> modDepth{"zorvModDepth", 0.0};
// Rotary slider of a bypassed global stage: grey, without glow.
inline constexpr Key<bool> globalBypassed{"globalBypassed", false};
// Current glow level 0..1 of a knob; only the knob glow animator writes it.
inline constexpr Key<double> glow{"zorvGlow", 0.0};
// High-resolution millisecond counter time until which a knob should glow (MIDI activity).
inline constexpr Key<double> midiGlowUntil{"zorvMidiGlowUntil", 0.0};
// SVG icon button: icon placed left of the centred text.
inline constexpr Key<bool> centredIcon{"zorvCentredIcon", false};
// SVG icon button background: 0 the look-and-feel's, 1 purple, 2 and above blue.
inline constexpr Key<int> tranceAutoMode{"zorvTranceAutoMode", 0};
// Tooltip shown even while Help tooltips are off.
inline constexpr Key<bool> alwaysTooltip{"zorvAlwaysTooltip", false};

template <typename T>
T get(const juce::Component& component, const Key<T>& key)
{
    const auto* value = component.getProperties().getVarPointer(key.name);
    if (value == nullptr)
        return key.defaultValue;
    if constexpr (std::is_same_v<T, juce::uint32>)
        return static_cast<juce::uint32>(static_cast<juce::int64>(*value)); // stored as a signed int
    else
        return static_cast<T>(*value);
}

template <typename T>
void set(juce::Component& component, const Key<T>& key, T value)
{
    if constexpr (std::is_same_v<T, juce::uint32>)
        component.getProperties().set(key.name, static_cast<int>(value));
    else
        component.getProperties().set(key.name, value);
}
} // namespace ZorvProperty
