#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <optional>

// Interface colours stored in states and presets. The processor never touches the theme: it
// reads the published colour settings when it saves, and hands recalled colours to the apply
// handler, which runs on the message thread.

namespace ZorvTheme
{
// Roles in order: cyan, purple, magenta, background.
constexpr int numColourRoles = 4;

// Attributes of the settings file (and of colour profiles), in role order.
constexpr const char* hueAttributes[numColourRoles] = {"hueCyan", "huePurple", "hueMagenta", "hueBackground"};
constexpr const char* brightnessAttributes[numColourRoles] = {"brightCyan", "brightPurple", "brightMagenta",
                                                              "brightBackground"};

// Process-wide colour settings, published by the theme manager (or, until one exists, by
// loadUiColourSettings) and read by every processor of the process.
extern std::array<std::atomic<float>, numColourRoles> publishedHues;
extern std::array<std::atomic<float>, numColourRoles> publishedBrightness;
extern std::atomic<bool> publishedRecallEnabled;
// Set by the theme manager only: its values win over the settings file.
extern std::atomic<bool> publishedInitialised;

// An attribute holding a finite number; nothing when it is absent or holds anything else.
std::optional<double> readNumberAttribute(const juce::XmlElement& xml, const char* name);

// "ui-settings.xml" in the "ZorvVesk" folder of the user's application-data folder; the folder is
// created when missing. An empty file when the platform has no such folder.
juce::File uiSettingsFile();

// The first call in the process publishes the colours of the settings file (unless the theme
// manager already published its own); later calls do nothing.
void loadUiColourSettings();
// The reading part of loadUiColourSettings, for one file; a missing or unparsable file publishes
// nothing, and a value that is no finite number counts as absent.
void publishUiColourSettingsFrom(const juce::File& file);
} // namespace ZorvTheme

namespace ZorvColourRecall
{
using ColourValues = std::array<float, ZorvTheme::numColourRoles>;
using ApplyHandler = void (*)(const ColourValues& hues, const ColourValues& brightness);

// Installs the handler (an atomic exchange) and returns the previous one. The editor code installs
// its handler during static initialisation.
ApplyHandler setApplyHandler(ApplyHandler handler) noexcept;
ApplyHandler getApplyHandler() noexcept;

// Any thread; returns at once. The handler gets copies of the values later on the message
// thread, if it is still installed then. Without a handler nothing happens.
void requestApply(const ColourValues& hues, const ColourValues& brightness);

} // namespace ZorvColourRecall

// "h,h,h,h" or "h,h,h,h,b,b,b,b": items trimmed, each a decimal number of digits, an optional
// minus sign and point (an empty item reads as 0); hues clamped to 0..360, brightness to 0..2 (1
// each with four items). False, with the outputs untouched, for anything else.
bool parseColourHues(const juce::String& text, float hues[4], float brightness[4]);

// The "uiColourHues" text: hues with two decimals, and the brightness values with three only
// when one of them differs from 1 by more than 0.0001.
juce::String formatColourHues(const ZorvColourRecall::ColourValues& hues,
                              const ZorvColourRecall::ColourValues& brightness);

namespace ZorvColourRecall
{
// The text a saved state carries: the published colours while recall is on, else empty.
juce::String colourTextForState();
// A restored state's text: applied later through the handler when it parses and recall is on.
void recallColoursFromState(const juce::String& text);
} // namespace ZorvColourRecall
