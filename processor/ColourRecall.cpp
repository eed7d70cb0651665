/*
 * Holds the interface colours in process-wide atomics and carries them into and out of saved
 * states as text. On saving, colourTextForState makes sure the settings file has been read once,
 * then formats the published values if recall is on. On restoring, recallColoursFromState parses
 * the text, checks the same switch and posts the values to the message thread, where the installed
 * handler receives them. Each atomic stands alone, so a reader that runs during a publish can see
 * some old and some new values.
 */
#include "processor/ColourRecall.h"

#include "processor/UserSettingsFolder.h"
#include "services/GuardedReader.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>

namespace ZorvTheme
{
std::array<std::atomic<float>, numColourRoles> publishedHues{0.0f, 0.0f, 0.0f, 0.0f};
std::array<std::atomic<float>, numColourRoles> publishedBrightness{1.0f, 1.0f, 1.0f, 1.0f};
std::atomic<bool> publishedRecallEnabled{false};
std::atomic<bool> publishedInitialised{false};

namespace
{
constexpr const char* uiSettingsFileName = "ui-settings.xml";

juce::File settingsFileIn(const juce::File& folder)
{
    return folder.getFullPathName().isEmpty() ? juce::File() : folder.getChildFile(uiSettingsFileName);
}

// Published as stored (the theme manager clamps), but only what a float holds: "1e39" would
// become infinity and reach every saved state.
std::optional<float> readFloatAttribute(const juce::XmlElement& xml, const char* name)
{
    if (!xml.hasAttribute(name))
        return std::nullopt;
    return ZorvGuarded::floatFromVar(xml.getStringAttribute(name));
}
} // namespace

std::optional<double> readNumberAttribute(const juce::XmlElement& xml, const char* name)
{
    if (!xml.hasAttribute(name))
        return std::nullopt;
    return ZorvGuarded::parseNumber(xml.getStringAttribute(name));
}

juce::File uiSettingsFile()
{
    return settingsFileIn(createdUserSettingsFolder());
}

void publishUiColourSettingsFrom(const juce::File& file)
{
    const auto xml = ZorvGuarded::parseXmlFileGuarded(file);
    if (xml == nullptr)
        return;

    // Whatever the root: a file the theme manager would refuse still tells the processor its colours.
    bool allHuesPresent = true;
    for (int role = 0; role < numColourRoles; ++role)
    {
        const auto r = static_cast<size_t>(role);
        const auto hue = readFloatAttribute(*xml, hueAttributes[role]);
        // One missing hue is enough to turn recall off, while a missing brightness just reads as
        // 1. A file with three hues and the recall attribute on publishes those three, 0 for the
        // fourth, and recall off.
        allHuesPresent = allHuesPresent && hue.has_value();
        publishedHues[r].store(hue.value_or(0.0f));
        publishedBrightness[r].store(readFloatAttribute(*xml, brightnessAttributes[role]).value_or(1.0f));
    }
    // Stored after the colours, so a thread that sees recall switch on finds them already in
    // place.
    publishedRecallEnabled.store(allHuesPresent && xml->getBoolAttribute("colourPresetRecall", false));
}

void loadUiColourSettings()
{
    // Thread-safe one-time initialisation: states may be saved and restored on host threads.
    static const bool loaded = [] {
        // Other threads making their first call wait until this has finished, so none goes on to
        // read the defaults while the file is being parsed.
        if (!publishedInitialised.load())
            publishUiColourSettingsFrom(settingsFileIn(userSettingsFolder()));
        return true;
    }();
    juce::ignoreUnused(loaded);
}
} // namespace ZorvTheme

namespace ZorvColourRecall
{
namespace
{
// A plain function pointer fits in an atomic; a handler therefore cannot carry captured state.
std::atomic<ApplyHandler> applyHandler{nullptr};

ColourValues loadAll(const std::array<std::atomic<float>, ZorvTheme::numColourRoles>& values)
{
    ColourValues copy{};
    for (size_t i = 0; i < copy.size(); ++i)
        copy[i] = values[i].load();
    return copy;
}
} // namespace

ApplyHandler setApplyHandler(ApplyHandler handler) noexcept
{
    return applyHandler.exchange(handler);
}

ApplyHandler getApplyHandler() noexcept
{
    return applyHandler.load();
}

void requestApply(const ColourValues& hues, const ColourValues& brightness)
{
    if (getApplyHandler() == nullptr)
        return;
    // The handler is looked up on delivery instead of being captured, so one swapped in after the
    // post gets the call.
    juce::MessageManager::callAsync([hues, brightness] {
        if (auto* handler = getApplyHandler())
            handler(hues, brightness);
    });
}

juce::String colourTextForState()
{
    ZorvTheme::loadUiColourSettings();
    if (!ZorvTheme::publishedRecallEnabled.load())
        return {};
    return formatColourHues(loadAll(ZorvTheme::publishedHues), loadAll(ZorvTheme::publishedBrightness));
}

void recallColoursFromState(const juce::String& text)
{
    float hues[ZorvTheme::numColourRoles];
    float brightness[ZorvTheme::numColourRoles];
    // The arrays start uninitialised and are filled only when parsing succeeds, so this return has
    // to come before they are read.
    if (!parseColourHues(text, hues, brightness))
        return;
    ZorvTheme::loadUiColourSettings();
    if (!ZorvTheme::publishedRecallEnabled.load())
        return;
    requestApply({hues[0], hues[1], hues[2], hues[3]}, {brightness[0], brightness[1], brightness[2], brightness[3]});
}
} // namespace ZorvColourRecall

bool parseColourHues(const juce::String& text, float hues[4], float brightness[4])
{
    const auto items = ZorvGuarded::splitAsciiList(text);
    if (!items || (items->size() != 4 && items->size() != 8))
        return false;

    // Items are collected here first, so a bad last item cannot leave the outputs half written. An
    // empty item keeps its 0: "10,,400,-5" gives hues 10, 0, 360 and 0.
    std::array<float, 8> values{};
    for (int i = 0; i < items->size(); ++i)
    {
        const auto& item = (*items)[i];
        if (item.isEmpty())
            continue;
        const auto number = ZorvGuarded::floatFromVar(item);
        // The character check also refuses exponents and plus signs, such as "1e2" or "+5",
        // whatever the number reader makes of them.
        if (!number || !item.containsOnly("0123456789.-"))
            return false;
        values[static_cast<size_t>(i)] = *number;
    }

    const bool withBrightness = items->size() == 8;
    for (int i = 0; i < ZorvTheme::numColourRoles; ++i)
    {
        const auto r = static_cast<size_t>(i);
        hues[i] = juce::jlimit(0.0f, 360.0f, values[r]);
        // Brightness for a role sits four items after its hue: in "200,0,0,0,3,1,1,1" the first
        // role gets hue 200 and brightness 3, limited to 2.
        brightness[i] = withBrightness ? juce::jlimit(0.0f, 2.0f, values[r + 4]) : 1.0f;
    }
    return true;
}

juce::String formatColourHues(const ZorvColourRecall::ColourValues& hues,
                              const ZorvColourRecall::ColourValues& brightness)
{
    juce::StringArray items;
    for (const auto hue : hues)
        items.add(juce::String(hue, 2));
    // All four brightness values are written or none, because the parser takes only four or eight
    // items. Brightness 1, 1, 0.5, 1 adds "1.000,1.000,0.500,1.000" after the hues.
    const bool brightnessNeeded =
        std::any_of(brightness.begin(), brightness.end(), [](float b) { return std::abs(b - 1.0f) > 0.0001f; });
    if (brightnessNeeded)
        for (const auto b : brightness)
            items.add(juce::String(b, 3));
    return items.joinIntoString(",");
}
