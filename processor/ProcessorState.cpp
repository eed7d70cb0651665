/*
 * Saves the plug-in state as XML packed into a binary block and restores it for sessions and
 * presets. Saving copies the tree and adds what is held outside it, such as effect order and slot
 * types. Restoring takes the stored MIDI mappings aside, migrates old data from the oldest step to
 * the newest, then lays the stored values over a defaulted copy of the current tree. Only after
 * that tree is swapped in are the chain, assignments and flags refreshed from it, and the undo
 * history is cleared last.
 */
#include "processor/PluginProcessor.h"

#include "model/ModulationIds.h"

#include "processor/ColourRecall.h"
#include "model/ModulationDestinations.h"
#include "processor/ParameterLayout.h"
#include "model/SlotParameterIds.h"

#include <cmath>
#include <unordered_map>

namespace
{
const juce::Identifier stateType{"ZorvVeskState"};
const juce::Identifier paramType{"PARAM"};
const juce::Identifier& midiMappingsType = midiCcMappingsType();
const juce::Identifier idProperty{"id"};
const juce::Identifier valueProperty{"value"};
const juce::Identifier effectOrderProperty{"effectOrder"};
const juce::Identifier limiterLockProperty{"limiterRandomLocked"};
const juce::Identifier versionProperty{"zorvStateVersion"};
const juce::Identifier editorWidthProperty{"editorWidth"};
const juce::Identifier editorHeightProperty{"editorHeight"};
const juce::Identifier colourHuesProperty{"uiColourHues"};

// Written on save and compared by the migration steps; a state without the property counts as
// version 0 and goes through them all.
constexpr int currentStateVersion = 24;

// A stored value that is not a finite float would reach the parameter and the audio, so it
// counts as missing. The value is tested as a float because that is what the parameter holds.
bool isUsableStoredValue(const juce::var& value)
{
    // An absent value passes here, so a caller that needs a number must test for it separately, as
    // storedWholeNumber does.
    if (value.isVoid())
        return true;
    // The narrowing matters: 1.0e39 is finite as a double but infinite as a float, so it is
    // refused.
    const auto asFloat = static_cast<float>(static_cast<double>(value));
    return std::isfinite(asFloat);
}

juce::ValueTree findParamChild(const juce::ValueTree& state, const juce::String& id)
{
    // The first match wins. A ValueTree is a handle to shared data, so setting a property on the
    // returned child changes the state itself.
    for (auto child : state)
        if (child.getProperty(idProperty).toString() == id)
            return child;
    return {};
}

// Sets a "PARAM" child's value, appending the child when the state has none of that id.
void ensureParamChild(juce::ValueTree& state, const juce::String& id, float value)
{
    auto child = findParamChild(state, id);
    if (!child.isValid())
    {
        child = juce::ValueTree(paramType);
        child.setProperty(idProperty, id, nullptr);
        state.appendChild(child, nullptr);
    }
    child.setProperty(valueProperty, static_cast<double>(value), nullptr);
}

// Older states stored the limiter amount on another curve.
void migrateLimiterAmount(juce::ValueTree& state)
{
    auto child = findParamChild(state, "limiterAmount");
    if (!child.isValid())
        return;
    const auto x = juce::jlimit(0.0f, 1.0f, static_cast<float>(child.getProperty(valueProperty, 0.4)));
    // Zero stays 0, a stored 0.4 becomes about 0.215 and 1.0 becomes about 0.632.
    const auto converted = std::pow(std::pow(x, 1.8f) * 0.49579835f, 0.6535948f);
    child.setProperty(valueProperty, static_cast<double>(juce::jlimit(0.0f, 1.0f, converted)), nullptr);
}

// A stored whole number; a non-finite value counts as missing, as it does for every parameter.
int storedWholeNumber(const juce::ValueTree& child, int fallback)
{
    const auto& value = child.getProperty(valueProperty);
    if (value.isVoid() || !isUsableStoredValue(value))
        return fallback;
    return juce::roundToInt(static_cast<float>(value));
}

// The afterimage's separate long-division switch was folded into its division list.
void migrateAfterimageDivision(juce::ValueTree& state)
{
    for (int s = 0; s < numEffectSlots; ++s)
    {
        auto longChild = findParamChild(state, slotParameterId(s, 8, "longDivision"));
        const int longDivision = longChild.isValid() ? storedWholeNumber(longChild, 0) : 0;
        if (auto division = findParamChild(state, slotParameterId(s, 8, "division")); division.isValid())
        {
            const int d = storedWholeNumber(division, 5);
            // A long switch above 0 wins whatever the division was and gives 16. Otherwise 9
            // becomes 11, 10 becomes 14 and other numbers stay; an unusable division counts as 5.
            const int converted = longDivision > 0 ? 16 : d == 9 ? 11 : d == 10 ? 14 : d;
            division.setProperty(valueProperty, converted, nullptr);
        }
        if (longChild.isValid())
            state.removeChild(longChild, nullptr);
    }
}

// The comb and resonator tune ranges widened, so older matrix amounts into them are scaled down.
void migrateTuneModulationAmounts(juce::ValueTree& state, const std::array<int, numEffectSlots>& types)
{
    for (const auto& route : ZorvModIds::routes)
    {
        const auto destination = findParamChild(state, route.destination);
        auto amount = findParamChild(state, route.amount);
        if (!destination.isValid() || !amount.isValid())
            continue;
        int slot = -1;
        int number = 0;
        const int n = juce::roundToInt(static_cast<float>(destination.getProperty(valueProperty, 0)));
        // Only routes that decode to number 5 of a slot are candidates, and the slot's type
        // decides the rest: for types 1 and 5 an amount of 0.5 becomes 0.454.
        if (!decodeSlotDestination(n, slot, number) || number != 5)
            continue;
        // The types come from the state being loaded, because the chain still holds those of the
        // previous state at this point.
        const auto type = types[static_cast<size_t>(slot)];
        if (type != 1 && type != 5)
            continue;
        const auto scaled = static_cast<float>(amount.getProperty(valueProperty, 0)) * 0.908f;
        amount.setProperty(valueProperty, static_cast<double>(scaled), nullptr);
    }
}
} // namespace

// States before the slots had one fixed effect per legacy index i: slot i takes effect type i,
// the old values, bypasses and locks, and the routes' old destinations.
void ZorvVeskAudioProcessor::migrateLegacyState(juce::ValueTree& state, int version)
{
    if (version >= 20)
        return;

    // Zeros are written first so that each slot has a bypass and a lock even when the old state
    // held none; the loop over the legacy ids below overwrites them where it did.
    for (int s = 0; s < numEffectSlots; ++s)
    {
        state.setProperty(slotTypePropertyId(s), s, nullptr);
        ensureParamChild(state, slotBypassParameterId(s), 0.0f);
        ensureParamChild(state, slotLockParameterId(s), 0.0f);
    }

    // Values are copied to their new ids and the old children stay behind; the restore later skips
    // ids that the current tree does not have.
    for (const auto& row : getLegacyParameterTable())
        if (const auto old = findParamChild(state, row.oldId); old.isValid())
            ensureParamChild(state, slotParameterId(row.slot, row.type, row.newId),
                             static_cast<float>(old.getProperty(valueProperty, 0)));

    for (int s = 0; s < numEffectSlots; ++s)
    {
        const auto index = static_cast<size_t>(s);
        if (const auto bypass = findParamChild(state, legacyBypassIds()[index]); bypass.isValid())
            ensureParamChild(state, slotBypassParameterId(s), static_cast<float>(bypass.getProperty(valueProperty, 0)));
        if (const auto lock = findParamChild(state, legacyLockIds()[index]); lock.isValid())
            ensureParamChild(state, slotLockParameterId(s), static_cast<float>(lock.getProperty(valueProperty, 0)));
    }

    for (const auto& route : ZorvModIds::routes)
    {
        auto destination = findParamChild(state, route.destination);
        if (!destination.isValid())
            continue;
        const int n = juce::roundToInt(static_cast<float>(destination.getProperty(valueProperty, 0)));
        if (n <= 2)
            continue; // off and the global gains kept their numbers
        const auto moved = legacyGenericNumber(n);
        // A destination without a counterpart in the new numbering becomes 0, since its old number
        // could now select a different target.
        const int converted =
            moved.slot >= 0 && moved.genericNumber != 0 ? slotDestinationId(moved.slot, moved.genericNumber) : 0;
        destination.setProperty(valueProperty, converted, nullptr);
    }

    // The caller read the version before this call, so the later steps still compare against the
    // original number and are not skipped by this stamp.
    state.setProperty(versionProperty, 20, nullptr);
}

void ZorvVeskAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    writeStateToBlock(destData);
}

void ZorvVeskAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    restoreStateFromBinary(data, sizeInBytes);
}

void ZorvVeskAudioProcessor::writeStateToBlock(juce::MemoryBlock& destination)
{
    // copyState flushes the parameter values and copies the tree under the tree's lock.
    auto copy = parameters.copyState();

    // The chain and the flag are the source for these, not the tree. They are set on the copy, so
    // saving changes neither the live tree nor the undo history.
    copy.setProperty(effectOrderProperty, formatEffectOrder(slotChain.getEffectOrder()), nullptr);
    copy.setProperty(limiterLockProperty, limiterRandomLockedFlag.load(), nullptr);
    copy.setProperty(versionProperty, currentStateVersion, nullptr);
    if (const auto colours = ZorvColourRecall::colourTextForState(); colours.isNotEmpty())
        copy.setProperty(colourHuesProperty, colours, nullptr);

    for (int s = 0; s < numEffectSlots; ++s)
        copy.setProperty(slotTypePropertyId(s), juce::jlimit(0, numEffectTypes - 1, slotChain.getSlotEffectType(s)),
                         nullptr);

    // A size below the minimum is left out, and a restore that finds no stored size keeps the
    // current one.
    const auto size = getEditorSize();
    if (size.width >= minEditorWidth && size.height >= minEditorHeight)
    {
        copy.setProperty(editorWidthProperty, size.width, nullptr);
        copy.setProperty(editorHeightProperty, size.height, nullptr);
    }

    // Cleared first, so the caller gets an empty block rather than old bytes if no XML can be
    // made.
    destination.reset();
    if (auto xml = copy.createXml())
        copyXmlToBinary(*xml, destination);
}

void ZorvVeskAudioProcessor::restoreStateFromBinary(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;
    // Data that does not parse leaves the current state untouched.
    if (auto xml = getXmlFromBinary(data, sizeInBytes))
        restoreStateFromXml(*xml, StateRestoreMode::fullState);
}

void ZorvVeskAudioProcessor::mergeStoredMidiMappings(juce::ValueTree& newState, const juce::ValueTree& storedMappings,
                                                     StateRestoreMode mode) const
{
    // While the global MIDI map is on, it alone decides the assignments.
    if (globalMidiMapEnabled)
        return;
    // A full state always replaces the assignments, so one without mappings clears them. A preset
    // with MIDI replaces them only if it carries some, and a plain preset never does. Returning
    // early keeps the live assignments that came with the copied tree.
    const bool replace = mode == StateRestoreMode::fullState
                         || (mode == StateRestoreMode::presetWithMidi && storedMappings.isValid());
    if (!replace)
        return;

    // The live assignments must go before the stored ones are added, or the tree would hold two
    // children of this type and a lookup by name would find the old one.
    auto existing = newState.getChildWithName(midiMappingsType);
    if (existing.isValid())
        newState.removeChild(existing, nullptr);
    if (storedMappings.isValid())
        newState.appendChild(storedMappings, nullptr);
}

void ZorvVeskAudioProcessor::restoreStateFromXml(const juce::XmlElement& xml, StateRestoreMode mode)
{
    auto incoming = juce::ValueTree::fromXml(xml);
    // Nothing has been changed yet, so a tree of another type is refused without side effects.
    if (!incoming.isValid() || !incoming.hasType(stateType))
        return;

    juce::ValueTree storedMappings;
    if (auto child = incoming.getChildWithName(midiMappingsType); child.isValid())
    {
        // The copy has no parent, so it can be appended to the rebuilt tree later, and removing
        // the original keeps it out of the parameter loops below.
        storedMappings = child.createCopy();
        incoming.removeChild(child, nullptr);
    }

    const auto version = static_cast<int>(incoming.getProperty(versionProperty, 0));
    const auto order = parseEffectOrder(incoming.getProperty(effectOrderProperty, "0,1,2,3,4,5,6,7,8,9").toString());
    const auto limiterLocked = static_cast<bool>(incoming.getProperty(limiterLockProperty, false));

    if (incoming.hasProperty(editorWidthProperty) && incoming.hasProperty(editorHeightProperty))
    {
        // Presets leave the user's window size alone.
        if (mode == StateRestoreMode::fullState)
            setEditorSize(static_cast<int>(incoming.getProperty(editorWidthProperty)),
                          static_cast<int>(incoming.getProperty(editorHeightProperty)));
        incoming.removeProperty(editorWidthProperty, nullptr);
        incoming.removeProperty(editorHeightProperty, nullptr);
    }

    if (version <= 11)
        migrateLimiterAmount(incoming);
    // This has to run before the next two migrations, which search for the slot parameter ids and
    // destination numbers it creates.
    migrateLegacyState(incoming, version);
    if (version <= 22)
        migrateAfterimageDivision(incoming);

    // Read after the legacy step, which writes the slot type properties. A missing type falls back
    // to the slot's own number, and the clamp keeps a stored number within the known effect types.
    std::array<int, numEffectSlots> types{};
    for (int s = 0; s < numEffectSlots; ++s)
        types[static_cast<size_t>(s)] =
            juce::jlimit(0, numEffectTypes - 1, static_cast<int>(incoming.getProperty(slotTypePropertyId(s), s)));

    if (version < 24)
        migrateTuneModulationAmounts(incoming, types);

    // Starting from the live tree gives the result a child for each current parameter, whatever
    // the incoming state holds.
    auto rebuilt = parameters.copyState();

    // Every parameter the incoming state does not mention returns to its default.
    std::unordered_map<juce::String, juce::ValueTree> childrenById;
    childrenById.reserve(static_cast<size_t>(rebuilt.getNumChildren()));
    for (auto child : rebuilt)
    {
        if (!child.hasProperty(idProperty))
            continue; // the assignments child has no id and takes no value
        const auto id = child.getProperty(idProperty).toString();
        // The default is normalised while the tree stores real units, so it has to be converted:
        // for a range of 0 to 200, a default of 0.5 is stored as 100.
        if (auto* parameter = parameters.getParameter(id))
            child.setProperty(valueProperty, static_cast<double>(parameter->convertFrom0to1(parameter->getDefaultValue())),
                              nullptr);
        childrenById.emplace(id, child);
    }

    for (const auto& child : incoming)
    {
        const auto found = childrenById.find(child.getProperty(idProperty).toString());
        // Ids unknown to the current tree are dropped here, which also discards what the
        // migrations left behind.
        if (found == childrenById.end())
            continue;
        const auto& value = child.getProperty(valueProperty);
        // Skipping leaves the default written above in place.
        if (!isUsableStoredValue(value))
            continue;
        found->second.setProperty(valueProperty, value, nullptr);
    }

    rebuilt.setProperty(effectOrderProperty, formatEffectOrder(order), nullptr);
    rebuilt.setProperty(limiterLockProperty, limiterLocked, nullptr);
    rebuilt.setProperty(versionProperty, currentStateVersion, nullptr);
    for (int s = 0; s < numEffectSlots; ++s)
        rebuilt.setProperty(slotTypePropertyId(s), types[static_cast<size_t>(s)], nullptr);

    // Merged before the swap, because the assignments are re-read from the live tree afterwards.
    mergeStoredMidiMappings(rebuilt, storedMappings, mode);

    // From here on the live tree is the new one; the refresh calls below depend on that and must
    // not move above this line.
    parameters.replaceState(rebuilt);

    // Applied later on the message thread, never within this call.
    if (incoming.hasProperty(colourHuesProperty))
        ZorvColourRecall::recallColoursFromState(incoming.getProperty(colourHuesProperty).toString());

    refreshMidiAssignmentsFromState();
    // Suspensions belong to the previous state and must be cleared before the band link pass below
    // works on the new routes.
    suspendedVeskRoutes.fill(0);

    setEffectOrder(order, nullptr);
    limiterRandomLockedFlag.store(limiterLocked);
    // The loop below asks the chain for its types, so the chain has to be updated first.
    refreshSlotTypesFromState();
    bool anyPanner = false;
    for (int s = 0; s < numEffectSlots; ++s)
        if (slotChain.getSlotEffectType(s) == 23)
        {
            updateVeskRoutesForBandLinks(s);
            anyPanner = true;
        }
    // Suspended routes are written into the tree now, so no later flush records them as an undo step.
    if (anyPanner)
        flushParameterValuesToState();
    // The bypass states saved for a solo came from the previous state, so the solo is forgotten
    // rather than restored.
    soloedSlot = -1;
    // Cleared last, so that entries made during the restore go too and undo cannot step back into
    // the previous state.
    undoManager.clearUndoHistory();
}

StateRestoreMode ZorvVeskAudioProcessor::presetRestoreMode() const
{
    return saveWithPresets ? StateRestoreMode::presetWithMidi : StateRestoreMode::preset;
}

bool ZorvVeskAudioProcessor::loadPresetFromFile(const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes) || bytes.isEmpty())
        return false;
    return loadPresetFromData(bytes.getData(), static_cast<int>(bytes.getSize()));
}

bool ZorvVeskAudioProcessor::loadPresetFromData(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return false;
    const auto xml = getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr)
        return false;
    const auto tree = juce::ValueTree::fromXml(*xml);
    // The restore itself reports nothing, so the type is checked here first to let the caller
    // learn of a refusal.
    if (!tree.isValid() || tree.getType() != parameters.state.getType())
        return false;

    // The window size belongs to the user, not to the preset.
    const auto width = editorWidth.load();
    const auto height = editorHeight.load();
    restoreStateFromXml(*xml, presetRestoreMode());
    editorWidth.store(width);
    editorHeight.store(height);
    return true;
}
