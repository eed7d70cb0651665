#include "processor/ColourRecall.h"

#include "processor/UserSettingsFolder.h"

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
} // namespace

juce::File uiSettingsFile()
{
    return createdUserSettingsFolder().getChildFile(uiSettingsFileName);
}

void publishUiColourSettingsFrom(const juce::File& file)
{
    if (!file.existsAsFile())
        return;
    const auto xml = juce::parseXML(file);
    if (xml == nullptr)
        return;

    // Whatever the root: a file the theme manager would refuse still tells the processor its colours.
    bool allHuesPresent = true;
    for (int role = 0; role < numColourRoles; ++role)
    {
        const auto r = static_cast<size_t>(role);
        allHuesPresent = allHuesPresent && xml->hasAttribute(hueAttributes[role]);
        publishedHues[r].store(static_cast<float>(xml->getDoubleAttribute(hueAttributes[role], 0.0)));
        publishedBrightness[r].store(static_cast<float>(xml->getDoubleAttribute(brightnessAttributes[role], 1.0)));
    }
    publishedRecallEnabled.store(allHuesPresent && xml->getBoolAttribute("colourPresetRecall", false));
}

void loadUiColourSettings()
{
    // Thread-safe one-time initialisation: states may be saved and restored on host threads.
    static const bool loaded = [] {
        if (!publishedInitialised.load())
            publishUiColourSettingsFrom(userSettingsFolder().getChildFile(uiSettingsFileName));
        return true;
    }();
    juce::ignoreUnused(loaded);
}
} // namespace ZorvTheme

namespace ZorvColourRecall
{
namespace
{
std::atomic<ApplyHandler> applyHandler{nullptr};

RecalledColours& recalledColoursStore()
{
    static RecalledColours store;
    return store;
}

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
    juce::MessageManager::callAsync([hues, brightness] {
        if (auto* handler = getApplyHandler())
            handler(hues, brightness);
    });
}

RecalledColours lastRecalledColours()
{
    return recalledColoursStore();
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
    if (!parseColourHues(text, hues, brightness))
        return;
    ZorvTheme::loadUiColourSettings();
    if (!ZorvTheme::publishedRecallEnabled.load())
        return;
    requestApply({hues[0], hues[1], hues[2], hues[3]}, {brightness[0], brightness[1], brightness[2], brightness[3]});
}
} // namespace ZorvColourRecall

void applyRecalledColours(const ZorvColourRecall::ColourValues& hues, const ZorvColourRecall::ColourValues& brightness)
{
    // Kept until the theme manager takes them over.
    auto& store = ZorvColourRecall::recalledColoursStore();
    store.hues = hues;
    store.brightness = brightness;
    ++store.timesApplied;
}

void installColourRecallHandler()
{
    ZorvColourRecall::setApplyHandler(&applyRecalledColours);
}

namespace
{
// Before any processor exists, so the first restored state can already recall its colours.
[[maybe_unused]] const bool colourRecallHandlerInstalled = (installColourRecallHandler(), true);
} // namespace

bool parseColourHues(const juce::String& text, float hues[4], float brightness[4])
{
    juce::StringArray items;
    items.addTokens(text, ",", "");
    if (items.size() != 4 && items.size() != 8)
        return false;
    for (auto& item : items)
    {
        item = item.trim();
        if (!item.containsOnly("0123456789.-"))
            return false;
    }

    const bool withBrightness = items.size() == 8;
    for (int i = 0; i < ZorvTheme::numColourRoles; ++i)
    {
        hues[i] = juce::jlimit(0.0f, 360.0f, static_cast<float>(items[i].getDoubleValue()));
        brightness[i] =
            withBrightness ? juce::jlimit(0.0f, 2.0f, static_cast<float>(items[i + 4].getDoubleValue())) : 1.0f;
    }
    return true;
}

juce::String formatColourHues(const ZorvColourRecall::ColourValues& hues,
                              const ZorvColourRecall::ColourValues& brightness)
{
    juce::StringArray items;
    for (const auto hue : hues)
        items.add(juce::String(hue, 2));
    const bool brightnessNeeded =
        std::any_of(brightness.begin(), brightness.end(), [](float b) { return std::abs(b - 1.0f) > 0.0001f; });
    if (brightnessNeeded)
        for (const auto b : brightness)
            items.add(juce::String(b, 3));
    return items.joinIntoString(",");
}
