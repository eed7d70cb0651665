#include "editor/theme/ThemeManager.h"

#include "processor/UserSettingsFolder.h"
#include "services/GuardedReader.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

namespace ZorvTheme
{
namespace
{
constexpr const char* settingsTag = "ZorvVeskUiSettings";
constexpr const char* profileTag = "ZorvVeskColours";
constexpr const char* userPalettePrefix = "userPalette";
constexpr const char* userPaletteBrightPrefix = "userPaletteBright";
constexpr const char* olderPalettePrefix = "palette";
constexpr int olderPaletteCount = 12;
constexpr float minimumMove = 0.0001f;
constexpr double broadcastIntervalMs = 25.0;
constexpr int saveDelayMs = 400;
constexpr float paletteHueTolerance = 0.05f;
constexpr float paletteBrightnessTolerance = 0.002f;
// Far above anything the product writes; a bigger file is no settings file of ours.
constexpr size_t maxFileBytes = 1 << 20;

struct FactoryPalette
{
    ColourValues hues;
    ColourValues brightness;
};

// Seeded once into slots 1 to 4.
constexpr std::array<FactoryPalette, 4> factoryPalettes{{
    {{230.0f, 228.31f, 229.5f, 230.0f}, {1.0f, 1.0f, 1.0f, 0.0f}},
    {{116.03f, 189.42f, 10.37f, 277.36f}, {1.0f, 1.0f, 1.0f, 1.0f}},
    {{317.7f, 234.5f, 106.93f, 220.5f}, {1.0f, 1.0f, 1.0f, 0.48f}},
    {{170.73f, 273.88f, 49.59f, 249.27f}, {1.0f, 1.0f, 1.0f, 1.0f}},
}};

std::unique_ptr<juce::XmlElement> readXmlFile(const juce::File& file)
{
    ZorvGuarded::Limits limits;
    limits.maxBytes = maxFileBytes;
    return ZorvGuarded::parseXmlFileGuarded(file, limits);
}

bool isRole(int role) noexcept
{
    return role >= 0 && role < numColourRoles;
}

bool isUserSlot(int slot) noexcept
{
    return slot >= 1 && slot <= Manager::lastPaletteSlot;
}

ColourValues designHues()
{
    ColourValues result{};
    for (int r = 0; r < numColourRoles; ++r)
        result[static_cast<size_t>(r)] = designHue(r);
    return result;
}

constexpr ColourValues unitBrightness{1.0f, 1.0f, 1.0f, 1.0f};

float clampHue(float degrees)
{
    return juce::jlimit(0.0f, 360.0f, degrees);
}

float clampBrightness(int role, float value)
{
    return juce::jlimit(minBrightness(role), maxBrightness(role), value);
}

// A number attribute clamped to its range; absent or no finite number gives the fallback.
// Anything the file should not say (no number, out of range) sets repaired.
double readClamped(const juce::XmlElement& xml, const char* name, double fallback, double lowest, double highest,
                   bool& repaired)
{
    const auto value = readNumberAttribute(xml, name);
    if (!value)
    {
        repaired = repaired || xml.hasAttribute(name);
        return fallback;
    }
    const double clamped = juce::jlimit(lowest, highest, *value);
    repaired = repaired || !juce::exactlyEqual(clamped, *value);
    return clamped;
}

int readClampedInt(const juce::XmlElement& xml, const char* name, int fallback, int lowest, int highest,
                   bool& repaired)
{
    const double value = readClamped(xml, name, fallback, lowest, highest, repaired);
    return static_cast<int>(value); // the framework's integer reading: towards zero
}

void readColourAttributes(const juce::XmlElement& xml, ColourValues& hues, ColourValues& brightness, bool& repaired)
{
    for (int r = 0; r < numColourRoles; ++r)
    {
        const auto i = static_cast<size_t>(r);
        hues[i] = static_cast<float>(readClamped(xml, hueAttributes[r], designHue(r), 0.0, 360.0, repaired));
        brightness[i] = static_cast<float>(
            readClamped(xml, brightnessAttributes[r], 1.0, minBrightness(r), maxBrightness(r), repaired));
    }
}

void writeColourAttributes(juce::XmlElement& xml, const ColourValues& hues, const ColourValues& brightness)
{
    for (int r = 0; r < numColourRoles; ++r)
        xml.setAttribute(hueAttributes[r], static_cast<double>(hues[static_cast<size_t>(r)]));
    for (int r = 0; r < numColourRoles; ++r)
        xml.setAttribute(brightnessAttributes[r], static_cast<double>(brightness[static_cast<size_t>(r)]));
}

// Comma-separated numbers, items trimmed, empty items dropped; an item that is no number counts
// as missing. Exactly four give the values.
bool readFourValues(const juce::String& text, ColourValues& values, bool& repaired)
{
    juce::StringArray items;
    items.addTokens(text, ",", "");
    items.trim();
    items.removeEmptyStrings();
    ColourValues read{};
    size_t count = 0;
    for (const auto& item : items)
    {
        const auto value = ZorvGuarded::parseNumber(item);
        if (!value)
        {
            repaired = true;
            continue;
        }
        if (count < read.size())
            read[count] = static_cast<float>(*value);
        ++count;
    }
    if (count != read.size())
    {
        repaired = repaired || text.isNotEmpty();
        return false;
    }
    values = read;
    return true;
}

juce::String joinValues(const ColourValues& values, int decimals)
{
    juce::StringArray items;
    for (const auto v : values)
        items.add(juce::String(v, decimals));
    return items.joinIntoString(",");
}

bool movedApart(float a, float b)
{
    return std::abs(a - b) >= minimumMove;
}

bool matches(const ColourValues& hues, const ColourValues& brightness, const ColourValues& currentHues,
             const ColourValues& currentBrightness)
{
    for (size_t i = 0; i < hues.size(); ++i)
        if (std::abs(hues[i] - currentHues[i]) > paletteHueTolerance
            || std::abs(brightness[i] - currentBrightness[i]) > paletteBrightnessTolerance)
            return false;
    return true;
}
} // namespace

juce::String scalingModeName(int mode)
{
    switch (mode)
    {
        case 1: return "RELAXED WINDOW SCALING";
        case 2: return "CLASSIC WINDOW SCALING";
        default: return "COMPACT WINDOW SCALING";
    }
}

juce::File coloursFolder()
{
    const auto documents = userDocumentsFolder();
    return documents.getFullPathName().isEmpty() ? juce::File() : documents.getChildFile("Colours");
}

void resetPublishedColourSettings()
{
    for (auto& h : publishedHues)
        h.store(0.0f);
    for (auto& b : publishedBrightness)
        b.store(1.0f);
    publishedRecallEnabled.store(false);
    publishedInitialised.store(false);
}

bool hasUserPalettes(const juce::XmlElement& xml)
{
    for (int n = 1; n <= Manager::lastPaletteSlot; ++n)
        if (xml.hasAttribute(userPalettePrefix + juce::String(n)))
            return true;
    return false;
}

bool readPaletteAttribute(const juce::XmlElement& xml, const juce::String& name, Manager::PaletteSlot& slot)
{
    bool repaired = false;
    ColourValues values{};
    slot.stored = readFourValues(xml.getStringAttribute(name), values, repaired);
    if (slot.stored)
        for (size_t i = 0; i < values.size(); ++i)
        {
            slot.hues[i] = clampHue(values[i]);
            repaired = repaired || !juce::exactlyEqual(slot.hues[i], values[i]);
        }

    slot.brightness = unitBrightness;
    if (name.startsWith(userPalettePrefix))
    {
        const auto companion = userPaletteBrightPrefix + name.substring(juce::String(userPalettePrefix).length());
        if (readFourValues(xml.getStringAttribute(companion), values, repaired))
            for (int r = 0; r < numColourRoles; ++r)
            {
                const auto i = static_cast<size_t>(r);
                slot.brightness[i] = clampBrightness(r, values[i]);
                repaired = repaired || !juce::exactlyEqual(slot.brightness[i], values[i]);
            }
    }
    return repaired;
}

//==============================================================================
Manager::BroadcastThrottle::~BroadcastThrottle()
{
    stopTimer();
    callback = nullptr;
}

void Manager::BroadcastThrottle::timerCallback()
{
    stopTimer();
    if (callback)
        callback();
}

std::shared_ptr<Manager> Manager::getShared()
{
    // Only a weak pointer lives in a static: the manager goes with its last holder, long before
    // the framework shuts down, never at process exit.
    static std::mutex mutex;
    static std::weak_ptr<Manager> shared;

    const std::lock_guard<std::mutex> lock(mutex);
    if (auto existing = shared.lock())
        return existing;
    // Building touches only the new object, the settings file and atomics, so whichever thread
    // builds the first editor may build it: a host may do so on a GUI thread of its own that holds
    // the message lock. Its timers and listeners are then used like any component's.
    std::shared_ptr<Manager> manager(new Manager());
    shared = manager;
    return manager;
}

Manager::Manager() : nowMs([] { return juce::Time::getMillisecondCounterHiRes(); })
{
    hues = designHues();
    loadUiSettings();
    if (!factoryPalettesSeeded)
        seedFactoryPalettes();
    else if (rewriteNeeded)
        saveUiSettings();
    publishColourShifts(hues, brightness);
    publish();
}

Manager::~Manager()
{
    stopTimer();
    throttle.stopTimer();
    if (dirty)
    {
        dirty = false;
        saveUiSettings();
    }
    throttle.callback = nullptr;
}

//==============================================================================
void Manager::setSwitch(bool& member, bool value)
{
    if (std::exchange(member, value) != value)
        commitChanges(false);
}

void Manager::setHideLfoLiveOutput(bool shouldHide)
{
    setSwitch(hideLfoLiveOutput, shouldHide);
}

void Manager::setHideWanderLiveOutput(bool shouldHide)
{
    setSwitch(hideWanderLiveOutput, shouldHide);
}

void Manager::setStaticLfoDisplays(bool shouldBeStatic)
{
    setSwitch(staticLfoDisplays, shouldBeStatic);
}

void Manager::setScalingMode(int mode)
{
    const int clamped = juce::jlimit(0, 2, mode);
    if (std::exchange(scalingMode, clamped) != clamped)
        commitChanges(false);
}

void Manager::setColourPresetRecall(bool shouldRecall)
{
    setSwitch(colourPresetRecall, shouldRecall);
}

void Manager::setDelayTimingOptions(int categories, bool byLength)
{
    const int clamped = juce::jlimit(1, 7, categories);
    if (clamped == delayTimingCategories && byLength == delayTimingByLength)
        return;
    delayTimingCategories = clamped;
    delayTimingByLength = byLength;
    commitChanges(false);
}

void Manager::setHue(int role, float degrees)
{
    if (!isRole(role) || !std::isfinite(degrees))
        return;
    auto& hue = hues[static_cast<size_t>(role)];
    const float clamped = clampHue(degrees);
    if (!movedApart(clamped, hue))
        return;
    hue = clamped;
    commitChanges(true);
}

void Manager::setBrightness(int role, float value)
{
    if (!isRole(role) || !std::isfinite(value))
        return;
    auto& current = brightness[static_cast<size_t>(role)];
    const float clamped = clampBrightness(role, value);
    if (!movedApart(clamped, current))
        return;
    current = clamped;
    commitChanges(true);
}

void Manager::setColours(const ColourValues& newHues, const ColourValues& newBrightness)
{
    bool changed = false;
    for (int r = 0; r < numColourRoles; ++r)
    {
        const auto i = static_cast<size_t>(r);
        // A value that is no number leaves its role as it is.
        const float hue = std::isfinite(newHues[i]) ? clampHue(newHues[i]) : hues[i];
        const float bright = std::isfinite(newBrightness[i]) ? clampBrightness(r, newBrightness[i]) : brightness[i];
        changed = changed || movedApart(hue, hues[i]) || movedApart(bright, brightness[i]);
        hues[i] = hue;
        brightness[i] = bright;
    }
    if (changed)
        commitChanges(true);
}

void Manager::commitChanges(bool coloursChanged)
{
    if (coloursChanged)
        publishColourShifts(hues, brightness);
    publish();
    dirty = true;
    startTimer(saveDelayMs);
    broadcast(coloursChanged);
}

void Manager::publish() const
{
    for (size_t i = 0; i < hues.size(); ++i)
    {
        publishedHues[i].store(hues[i]);
        publishedBrightness[i].store(brightness[i]);
    }
    publishedRecallEnabled.store(colourPresetRecall);
    publishedInitialised.store(true);
}

void Manager::timerCallback()
{
    stopTimer();
    if (dirty)
    {
        dirty = false;
        saveUiSettings();
    }
}

//==============================================================================
void Manager::broadcast(bool coloursChanged)
{
    if (coloursChanged)
        pendingColoursChanged = true;
    const double now = nowMs();
    if (coloursChanged)
    {
        if (throttleActive)
            return; // the scheduled broadcast carries this change
        const double sinceLast = now - lastBroadcastMs;
        if (sinceLast < broadcastIntervalMs)
        {
            throttleActive = true;
            throttle.callback = [this] { flushPendingBroadcast(); };
            throttle.startTimer(juce::jlimit(1, static_cast<int>(broadcastIntervalMs),
                                             juce::roundToInt(broadcastIntervalMs - sinceLast)));
            return;
        }
    }

    throttle.stopTimer();
    throttleActive = false;
    const bool colours = std::exchange(pendingColoursChanged, false);
    lastBroadcastMs = now;
    listeners.call([colours](Listener& l) { l.themeSettingsChanged(colours); });
}

void Manager::flushPendingBroadcast()
{
    throttleActive = false;
    broadcast(false);
}

void Manager::notifyListeners()
{
    listeners.call([](Listener& l) { l.themeSettingsChanged(true); });
}

void Manager::addListener(Listener* listener)
{
    if (listener != nullptr)
        listeners.add(listener);
}

void Manager::removeListener(Listener* listener)
{
    listeners.remove(listener);
}

//==============================================================================
void Manager::saveUiSettings()
{
    const auto file = uiSettingsFile();
    if (file.getFullPathName().isEmpty())
        return;
    if (std::exchange(unreadableFileFound, false) && file.existsAsFile())
        file.copyFileTo(file.getSiblingFile(file.getFileName() + ".unreadable"));

    juce::XmlElement xml(settingsTag);
    xml.setAttribute("hideLfoLiveOutput", hideLfoLiveOutput ? 1 : 0);
    xml.setAttribute("hideWanderLiveOutput", hideWanderLiveOutput ? 1 : 0);
    xml.setAttribute("staticLfoDisplays", staticLfoDisplays ? 1 : 0);
    xml.setAttribute("scalingMode", scalingMode);
    xml.setAttribute("colourPresetRecall", colourPresetRecall ? 1 : 0);
    writeColourAttributes(xml, hues, brightness);
    xml.setAttribute("paletteLayoutR022", 1);
    xml.setAttribute("factoryPalettesSeeded", factoryPalettesSeeded ? 1 : 0);
    xml.setAttribute("delayTimingCategories", delayTimingCategories);
    xml.setAttribute("delayTimingByLength", delayTimingByLength ? 1 : 0);
    for (int n = 1; n <= lastPaletteSlot; ++n)
    {
        const auto& slot = paletteSlots[static_cast<size_t>(n)];
        if (!slot.stored)
            continue;
        xml.setAttribute(userPalettePrefix + juce::String(n), joinValues(slot.hues, 2));
        xml.setAttribute(userPaletteBrightPrefix + juce::String(n), joinValues(slot.brightness, 3));
    }
    // Failures are left for the next change to try again.
    xml.writeTo(file);
}

void Manager::loadUiSettings()
{
    const auto file = uiSettingsFile();
    const auto xml = readXmlFile(file);
    if (xml == nullptr || !xml->hasTagName(settingsTag))
    {
        unreadableFileFound = file.existsAsFile();
        return;
    }

    bool repaired = false;
    factoryPalettesSeeded = xml->getBoolAttribute("factoryPalettesSeeded", false);
    delayTimingCategories = readClampedInt(*xml, "delayTimingCategories", 7, 1, 7, repaired);
    delayTimingByLength = xml->getBoolAttribute("delayTimingByLength", true);
    hideLfoLiveOutput = xml->getBoolAttribute("hideLfoLiveOutput", true);
    hideWanderLiveOutput = xml->getBoolAttribute("hideWanderLiveOutput", false);
    staticLfoDisplays = xml->getBoolAttribute("staticLfoDisplays", false);
    scalingMode = readClampedInt(*xml, "scalingMode", 0, 0, 2, repaired);
    colourPresetRecall = xml->getBoolAttribute("colourPresetRecall", false);
    readColourAttributes(*xml, hues, brightness, repaired);
    loadPalettes(*xml);
    rewriteNeeded = rewriteNeeded || repaired;
}

void Manager::loadPalettes(const juce::XmlElement& xml)
{
    if (hasUserPalettes(xml) || xml.getBoolAttribute("paletteLayoutR022", false))
    {
        for (int n = 1; n <= lastPaletteSlot; ++n)
            rewriteNeeded = readPaletteAttribute(xml, userPalettePrefix + juce::String(n),
                                                 paletteSlots[static_cast<size_t>(n)])
                            || rewriteNeeded;
        return;
    }
    // The older layout: "palette0".."palette11" into slots 1 to 12, rewritten in the new one.
    for (int n = 1; n <= olderPaletteCount; ++n)
    {
        const auto name = olderPalettePrefix + juce::String(n - 1);
        rewriteNeeded = rewriteNeeded || xml.hasAttribute(name);
        readPaletteAttribute(xml, name, paletteSlots[static_cast<size_t>(n)]);
    }
}

void Manager::seedFactoryPalettes()
{
    for (size_t i = 0; i < factoryPalettes.size(); ++i)
    {
        auto& slot = paletteSlots[i + 1];
        if (slot.stored)
            continue;
        slot.stored = true;
        slot.hues = factoryPalettes[i].hues;
        slot.brightness = factoryPalettes[i].brightness;
    }
    factoryPalettesSeeded = true;
    saveUiSettings();
}

//==============================================================================
bool Manager::isPaletteStored(int slot) const
{
    if (slot == 0)
        return true;
    return isUserSlot(slot) && paletteSlots[static_cast<size_t>(slot)].stored;
}

ColourValues Manager::getPaletteHues(int slot) const
{
    return isUserSlot(slot) ? paletteSlots[static_cast<size_t>(slot)].hues : designHues();
}

ColourValues Manager::getPaletteBrightness(int slot) const
{
    return isUserSlot(slot) ? paletteSlots[static_cast<size_t>(slot)].brightness : unitBrightness;
}

bool Manager::storePalette(int slot)
{
    if (!isUserSlot(slot))
        return false;
    auto& target = paletteSlots[static_cast<size_t>(slot)];
    target.stored = true;
    target.hues = hues;
    target.brightness = brightness;
    commitChanges(false);
    return true;
}

bool Manager::clearPalette(int slot)
{
    if (!isUserSlot(slot))
        return false;
    auto& target = paletteSlots[static_cast<size_t>(slot)];
    if (!target.stored)
        return true;
    target = PaletteSlot{};
    commitChanges(false);
    return true;
}

bool Manager::applyPalette(int slot)
{
    if (!isPaletteStored(slot))
        return false;
    setColours(getPaletteHues(slot), getPaletteBrightness(slot));
    return true;
}

bool Manager::paletteMatchesCurrent(int slot) const
{
    return isPaletteStored(slot) && matches(getPaletteHues(slot), getPaletteBrightness(slot), hues, brightness);
}

bool Manager::writeColourProfile(const juce::File& file) const
{
    if (file.getFullPathName().isEmpty())
        return false;
    if (!file.getParentDirectory().createDirectory())
        return false;
    juce::XmlElement xml(profileTag);
    xml.setAttribute("version", 1);
    writeColourAttributes(xml, hues, brightness);
    return xml.writeTo(file);
}

bool Manager::readColourProfile(const juce::File& file)
{
    const auto xml = readXmlFile(file);
    if (xml == nullptr || !xml->hasTagName(profileTag))
        return false;
    ColourValues newHues{}, newBrightness{};
    bool repaired = false;
    readColourAttributes(*xml, newHues, newBrightness, repaired);
    setColours(newHues, newBrightness);
    return true;
}

void Manager::randomiseColours(const bool brightnessMode[numColourRoles], bool keepBackground)
{
    juce::Random random;
    randomiseColours(brightnessMode, keepBackground, random);
}

void Manager::randomiseColours(const bool brightnessMode[numColourRoles], bool keepBackground, juce::Random& random)
{
    // The draws happen in this order, each only when it is needed.
    auto newHues = hues;
    auto newBrightness = brightness;
    const float base = brightnessMode[0] ? hues[0] : random.nextFloat() * 360.0f;
    const float sign = random.nextBool() ? 1.0f : -1.0f;
    if (!brightnessMode[0])
        newHues[0] = base;
    if (!brightnessMode[1])
        newHues[1] = wrapHue(base + sign * (50.0f + 90.0f * random.nextFloat()));
    if (!brightnessMode[2])
        newHues[2] = wrapHue(base + sign * (165.0f + 90.0f * random.nextFloat()));
    if (!keepBackground && !brightnessMode[backgroundRole])
        newHues[backgroundRole] = random.nextFloat() * 360.0f;
    for (size_t r = 0; r < 3; ++r)
        if (brightnessMode[r])
            newBrightness[r] = 0.5f + random.nextFloat();
    if (!keepBackground && brightnessMode[backgroundRole])
        newBrightness[backgroundRole] = 0.5f + 1.5f * random.nextFloat();
    setColours(newHues, newBrightness);
}
} // namespace ZorvTheme

//==============================================================================
void applyRecalledColours(const ZorvColourRecall::ColourValues& hues, const ZorvColourRecall::ColourValues& brightness)
{
    // Without an editor the manager lives for this call only; its destructor saves at once.
    ZorvTheme::Manager::getShared()->setColours(hues, brightness);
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
