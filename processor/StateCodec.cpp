#include "processor/StateCodec.h"

#include "dsp/SlotChain.h"
#include "processor/EditTransaction.h"
#include "processor/EditorSizeStore.h"
#include "processor/MidiLearn.h"
#include "processor/ModulationMatrix.h"
#include "processor/ParameterIndex.h"
#include "processor/RandomLocks.h"
#include "processor/SlotActions.h"

#include "model/EffectTypes.h"
#include "model/ModulationIds.h"

#include "processor/ColourRecall.h"
#include "model/ModulationDestinations.h"
#include "processor/ParameterLayout.h"
#include "model/SlotParameterIds.h"

#include "services/GuardedReader.h"
#include "services/StateXmlWriter.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <unordered_map>

namespace
{
const juce::Identifier stateType{"ZorvVeskState"};
const juce::Identifier paramType{"PARAM"};
const juce::Identifier& midiMappingsType = midiCcMappingsType();
const juce::Identifier idProperty{"id"};
const juce::Identifier valueProperty{"value"};
const juce::Identifier versionProperty{"zorvStateVersion"};
const juce::Identifier editorWidthProperty{"editorWidth"};
const juce::Identifier editorHeightProperty{"editorHeight"};
const juce::Identifier colourHuesProperty{"uiColourHues"};

constexpr int currentStateVersion = 24;

// The number a stored value gives its parameter. A missing value, and text that is no number,
// read as 0 (as the framework reads them); a value that is no finite float (a NaN or infinity,
// written as text or not, or a number beyond the float range) would reach the audio, so it counts
// as absent.
std::optional<float> storedNumber(const juce::var& value)
{
    if (value.isVoid())
        return 0.0f;
    if (const auto number = ZorvGuarded::floatFromVar(value))
        return number;
    if (!value.isString())
        return std::nullopt;
    const auto text = value.toString().trim().trimCharactersAtStart("+-");
    if (ZorvGuarded::isNumberText(text) || text.startsWithIgnoreCase("nan") || text.startsWithIgnoreCase("inf"))
        return std::nullopt;
    return 0.0f;
}

// A child's stored value for the migration steps: the fallback when the attribute is missing,
// and NaN when the value is unusable, so that whatever a step computes from it still counts as
// absent when the values are taken over.
float storedFloat(const juce::ValueTree& child, float fallback)
{
    const auto& value = child.getProperty(valueProperty);
    if (value.isVoid())
        return fallback;
    return storedNumber(value).value_or(std::numeric_limits<float>::quiet_NaN());
}

juce::ValueTree findParamChild(const juce::ValueTree& state, const juce::String& id)
{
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

// The stored assignments with the entry that each slot plays (the first one naming it) holding
// its values as the runtime reads them, in range; a re-save then writes what plays. Entries the
// runtime passes over stay as they were: a newer version may know their targets.
juce::ValueTree normalisedMidiMappings(const juce::ValueTree& stored,
                                       const std::function<int(const juce::String&)>& indexOf)
{
    auto mappings = stored.createCopy();
    for (int slot = 0; slot < numMidiAssignmentSlots; ++slot)
    {
        for (auto entry : mappings)
        {
            if (midiSlotEntryIndex(entry) != slot)
                continue;
            const auto targetId = entry.getProperty(MidiSlotProperty::targetId).toString();
            if (const auto fields = readMidiSlotEntry(entry, indexOf(targetId)); fields.targetIndex >= 0)
            {
                entry.setProperty(MidiSlotProperty::index, slot, nullptr);
                entry.setProperty(MidiSlotProperty::cc, fields.number, nullptr);
                entry.setProperty(MidiSlotProperty::channel, fields.channel, nullptr);
                entry.setProperty(MidiSlotProperty::invert, fields.invert, nullptr);
                entry.setProperty(MidiSlotProperty::pickup, fields.pickup, nullptr);
                entry.setProperty(MidiSlotProperty::enabled, fields.enabled, nullptr);
            }
            break;
        }
    }
    return mappings;
}

// Older states stored the limiter amount on another curve.
void migrateLimiterAmount(juce::ValueTree& state)
{
    auto child = findParamChild(state, "limiterAmount");
    if (!child.isValid())
        return;
    const auto x = juce::jlimit(0.0f, 1.0f, storedFloat(child, 0.4f));
    const auto converted = std::pow(std::pow(x, 1.8f) * 0.49579835f, 0.6535948f);
    child.setProperty(valueProperty, static_cast<double>(juce::jlimit(0.0f, 1.0f, converted)), nullptr);
}

// A stored whole number; a non-finite value counts as missing, as it does for every parameter.
// Far outside any index it saturates, so the rounding cannot overflow.
int storedWholeNumber(const juce::ValueTree& child, int fallback)
{
    const auto& value = child.getProperty(valueProperty);
    if (value.isVoid())
        return fallback;
    const auto number = storedNumber(value);
    return number ? juce::roundToInt(juce::jlimit(-1.0e6f, 1.0e6f, *number)) : fallback;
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
        const int n = storedWholeNumber(destination, 0);
        if (!decodeSlotDestination(n, slot, number) || number != 5)
            continue;
        const auto type = types[static_cast<size_t>(slot)];
        if (type != 1 && type != 5)
            continue;
        const auto scaled = storedFloat(amount, 0.0f) * 0.908f;
        amount.setProperty(valueProperty, static_cast<double>(scaled), nullptr);
    }
}

// The effect type each slot holds in a tree, in range; a slot without one keeps its own index.
std::array<int, numEffectSlots> storedSlotTypes(const juce::ValueTree& state)
{
    std::array<int, numEffectSlots> types{};
    for (int s = 0; s < numEffectSlots; ++s)
        types[static_cast<size_t>(s)] = juce::jlimit(
            0, numEffectTypes - 1, ZorvGuarded::wholeNumberFromVar(state.getProperty(slotTypePropertyId(s)), s));
    return types;
}
// A value the tree would take as no change (it sees doubles within an epsilon as equal) that
// would still be saved as another number.
bool hiddenChange(const juce::var* held, const juce::var& value)
{
    if (held == nullptr || !held->isDouble() || !value.isDouble() || !held->equalsWithSameType(value))
        return false;
    const auto a = static_cast<double>(*held);
    const auto b = static_cast<double>(value);
    return std::memcmp(&a, &b, sizeof(double)) != 0;
}

bool sameLayoutForProperties(const juce::ValueTree& live, const juce::ValueTree& rebuilt)
{
    if (live.getNumProperties() > rebuilt.getNumProperties())
        return false;
    for (int i = 0; i < live.getNumProperties(); ++i)
        if (live.getPropertyName(i) != rebuilt.getPropertyName(i))
            return false;
    for (int i = 0; i < rebuilt.getNumProperties(); ++i)
    {
        const auto name = rebuilt.getPropertyName(i);
        if (hiddenChange(live.getPropertyPointer(name), rebuilt.getProperty(name)))
            return false;
    }
    return true;
}

void writeProperties(juce::ValueTree& live, const juce::ValueTree& rebuilt)
{
    // The tree itself leaves an unchanged value alone and tells its listeners of the others.
    for (int i = 0; i < rebuilt.getNumProperties(); ++i)
    {
        const auto name = rebuilt.getPropertyName(i);
        live.setProperty(name, rebuilt.getProperty(name), nullptr);
    }
}

// Makes the live tree say what the rebuilt one says, writing only what differs, when the rebuilt
// tree is the live one's copy with values changed and properties added. The framework then hears
// only the parameters that change, where replacing the tree has it look every parameter up and
// set it again. False, with nothing written, when the layouts differ.
bool writeChangesInPlace(juce::ValueTree& live, const juce::ValueTree& rebuilt)
{
    const int numChildren = live.getNumChildren();
    if (numChildren != rebuilt.getNumChildren() || !sameLayoutForProperties(live, rebuilt))
        return false;
    for (int c = 0; c < numChildren; ++c)
    {
        const auto a = live.getChild(c);
        const auto b = rebuilt.getChild(c);
        if (a.getType() != b.getType())
            return false;
        if (!a.hasType(paramType))
        {
            if (!a.isEquivalentTo(b))
                return false;
            continue;
        }
        if (a.getNumChildren() > 0 || b.getNumChildren() > 0 || !sameLayoutForProperties(a, b)
            || a.getProperty(idProperty) != b.getProperty(idProperty))
            return false;
    }

    // The root first, so that a parameter's listeners already see the new slot types and order.
    writeProperties(live, rebuilt);
    for (int c = 0; c < numChildren; ++c)
        if (auto a = live.getChild(c); a.hasType(paramType))
            writeProperties(a, rebuilt.getChild(c));
    return true;
}
// Equal bytes are equal texts; only texts whose bytes differ go through the character comparison.
bool sameText(const juce::String& a, const juce::String& b) noexcept
{
    return std::strcmp(a.toRawUTF8(), b.toRawUTF8()) == 0 || a == b;
}

// Calls take(target, value) for each incoming child whose id is one of ids (the first of a
// repeated id in ids wins) and whose value is a usable number. A stored state lists its
// parameters in the order the tree holds them, so each one is looked for after the one before;
// only one out of order needs the map.
template <typename Take>
void forEachStoredValue(const juce::ValueTree& incoming, const std::vector<const juce::String*>& ids, Take&& take)
{
    std::unordered_map<juce::String, size_t> indexById;
    size_t next = 0;
    for (const auto& child : incoming)
    {
        const auto id = child.getProperty(idProperty).toString();
        size_t target = ids.size();
        if (next < ids.size() && sameText(*ids[next], id))
        {
            target = next;
        }
        else
        {
            if (indexById.empty())
                for (size_t i = ids.size(); i-- > 0;)
                    indexById[*ids[i]] = i;
            if (const auto found = indexById.find(id); found != indexById.end())
                target = found->second;
        }
        if (target == ids.size())
            continue;
        next = target + 1;
        // Numbers only reach the tree: the framework's own text reading overflows.
        const auto& value = child.getProperty(valueProperty);
        if (!storedNumber(value))
            continue;
        take(target, juce::var(ZorvGuarded::numberFromVar(value).value_or(0.0)));
    }
}

// What ValueTree::setProperty leaves in a property that holds held (nullptr: none).
juce::var valueAfterSetting(const juce::var* held, const juce::var& value)
{
    return held != nullptr && held->equalsWithSameType(value) ? *held : value;
}
} // namespace

// States before the slots had one fixed effect per legacy index i: slot i takes effect type i,
// the old values, bypasses and locks, and the routes' old destinations.
void StateCodec::migrateLegacyState(juce::ValueTree& state, int version)
{
    if (version >= 20)
        return;

    for (int s = 0; s < numEffectSlots; ++s)
    {
        state.setProperty(slotTypePropertyId(s), s, nullptr);
        ensureParamChild(state, slotBypassParameterId(s), 0.0f);
        ensureParamChild(state, slotLockParameterId(s), 0.0f);
    }

    for (const auto& row : getLegacyParameterTable())
        if (const auto old = findParamChild(state, row.oldId); old.isValid())
            ensureParamChild(state, slotParameterId(row.slot, row.type, row.newId), storedFloat(old, 0.0f));

    for (int s = 0; s < numEffectSlots; ++s)
    {
        const auto index = static_cast<size_t>(s);
        if (const auto bypass = findParamChild(state, legacyBypassIds()[index]); bypass.isValid())
            ensureParamChild(state, slotBypassParameterId(s), storedFloat(bypass, 0.0f));
        if (const auto lock = findParamChild(state, legacyLockIds()[index]); lock.isValid())
            ensureParamChild(state, slotLockParameterId(s), storedFloat(lock, 0.0f));
    }

    for (const auto& route : ZorvModIds::routes)
    {
        auto destination = findParamChild(state, route.destination);
        if (!destination.isValid())
            continue;
        const int n = storedWholeNumber(destination, 0);
        if (n <= 2)
            continue; // off and the global gains kept their numbers
        const auto moved = legacyGenericNumber(n);
        const int converted =
            moved.slot >= 0 && moved.genericNumber != 0 ? slotDestinationId(moved.slot, moved.genericNumber) : 0;
        destination.setProperty(valueProperty, converted, nullptr);
    }

    state.setProperty(versionProperty, 20, nullptr);
}

void StateCodec::setInitialStateProperties()
{
    auto& root = parameterTree.state;
    root.setProperty(SlotActions::effectOrderProperty, formatEffectOrder(makeIdentityOrder()), nullptr);
    root.setProperty(RandomLocks::limiterLockProperty, false, nullptr);
    root.setProperty(versionProperty, currentStateVersion, nullptr);
    for (int slot = 0; slot < numEffectSlots; ++slot)
        root.setProperty(slotTypePropertyId(slot), slot, nullptr);
}

void StateCodec::writeStateToBlock(juce::MemoryBlock& destination)
{
    std::vector<ZorvStateXml::PropertySetting> settings;
    settings.reserve(16);
    settings.push_back({SlotActions::effectOrderProperty, formatEffectOrder(slotChain.getEffectOrder())});
    settings.push_back({RandomLocks::limiterLockProperty, locks.isLimiterRandomLocked()});
    settings.push_back({versionProperty, currentStateVersion});
    if (const auto colours = ZorvColourRecall::colourTextForState(); colours.isNotEmpty())
        settings.push_back({colourHuesProperty, colours});
    for (int s = 0; s < numEffectSlots; ++s)
        settings.push_back({slotTypePropertyId(s), juce::jlimit(0, numEffectTypes - 1, slotChain.getSlotEffectType(s))});

    const auto size = editorSize.get();
    if (size.width >= EditorSizeStore::minWidth && size.height >= EditorSizeStore::minHeight)
    {
        settings.push_back({editorWidthProperty, size.width});
        settings.push_back({editorHeightProperty, size.height});
    }

    // What copyState() does, flushing the parameter values under the tree's lock, but the tree
    // is then written where it is: copying it costs more than writing it.
    const juce::ScopedLock lock(EditTransaction::treeLock(parameterTree));
    EditTransaction::flushTree(parameterTree);
    ZorvStateXml::writeBinary(parameterTree.state, settings, destination);
}

void StateCodec::restoreStateFromBinary(const void* data, int sizeInBytes)
{
    migrateAndApply(parseState(data, sizeInBytes), StateRestoreMode::fullState);
}

void StateCodec::restoreStateFromXml(const juce::XmlElement& xml, StateRestoreMode mode)
{
    migrateAndApply(parseState(xml), mode);
}

bool StateCodec::migrateAndApply(juce::ValueTree state, StateRestoreMode mode)
{
    if (!state.isValid())
        return false;
    migrateState(state);
    applyState(std::move(state), mode);
    return true;
}

juce::ValueTree StateCodec::parseState(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return {};
    // The stored values read as numbers here, once, instead of as texts read again later; every
    // reader of them takes a number text and its number alike.
    auto state = ZorvGuarded::parseValueTreeFromBinaryGuarded(data, sizeInBytes,
                                                              ZorvGuarded::NumberAttribute{"PARAM", "value"});
    if (!state.isValid() || !state.hasType(stateType))
        return {};
    return state;
}

juce::ValueTree StateCodec::parseState(const juce::XmlElement& xml)
{
    auto state = juce::ValueTree::fromXml(xml);
    if (!state.isValid() || !state.hasType(stateType))
        return {};
    return state;
}

void StateCodec::migrateState(juce::ValueTree& state)
{
    // Every step asks the version the state was stored with, not what an earlier step made of it.
    const auto version = ZorvGuarded::wholeNumberFromVar(state.getProperty(versionProperty), 0);
    if (version <= 11)
        migrateLimiterAmount(state);
    migrateLegacyState(state, version);
    if (version <= 22)
        migrateAfterimageDivision(state);
    if (version < 24)
        migrateTuneModulationAmounts(state, storedSlotTypes(state));
    state.setProperty(versionProperty, currentStateVersion, nullptr);
}

void StateCodec::mergeStoredMidiMappings(juce::ValueTree& newState, const juce::ValueTree& storedMappings,
                                         StateRestoreMode mode) const
{
    // While the global MIDI map is on, it alone decides the assignments.
    if (midiLearn.isGlobalMidiMapEnabled())
        return;
    const bool replace = mode == StateRestoreMode::fullState
                         || (mode == StateRestoreMode::presetWithMidi && storedMappings.isValid());
    if (!replace)
        return;

    auto existing = newState.getChildWithName(midiMappingsType);
    if (existing.isValid())
        newState.removeChild(existing, nullptr);
    if (storedMappings.isValid())
        newState.appendChild(storedMappings, nullptr);
}

void StateCodec::applyState(juce::ValueTree incoming, StateRestoreMode mode)
{
    juce::ValueTree storedMappings;
    if (auto child = incoming.getChildWithName(midiMappingsType); child.isValid())
    {
        storedMappings
            = normalisedMidiMappings(child, [this](const juce::String& id) { return parameters.indexOf(id); });
        incoming.removeChild(child, nullptr);
    }

    const auto order = parseEffectOrder(incoming.getProperty(SlotActions::effectOrderProperty, "0,1,2,3,4,5,6,7,8,9").toString());
    const auto limiterLocked = ZorvGuarded::truthFromVar(incoming.getProperty(RandomLocks::limiterLockProperty), false);

    if (incoming.hasProperty(editorWidthProperty) && incoming.hasProperty(editorHeightProperty))
    {
        // Presets leave the user's window size alone.
        if (mode == StateRestoreMode::fullState)
            editorSize.set(ZorvGuarded::wholeNumberFromVar(incoming.getProperty(editorWidthProperty), 0),
                           ZorvGuarded::wholeNumberFromVar(incoming.getProperty(editorHeightProperty), 0));
        incoming.removeProperty(editorWidthProperty, nullptr);
        incoming.removeProperty(editorHeightProperty, nullptr);
    }

    const auto types = storedSlotTypes(incoming);
    // The new slot effects are prepared on other threads while the values are written.
    slotChain.buildEffectsAhead(types);
    const struct DropUntaken
    {
        SlotChain& chain;
        ~DropUntaken() { chain.dropEffectsBuiltAhead(); }
    } dropUntaken{slotChain};

    std::vector<ZorvStateXml::PropertySetting> rootSettings = {
        {SlotActions::effectOrderProperty, formatEffectOrder(order)},
        {RandomLocks::limiterLockProperty, limiterLocked},
        {versionProperty, currentStateVersion}};
    for (int s = 0; s < numEffectSlots; ++s)
        rootSettings.push_back({slotTypePropertyId(s), types[static_cast<size_t>(s)]});

    if (writeValuesInPlace(incoming, rootSettings))
        mergeStoredMidiMappings(parameterTree.state, storedMappings, mode);
    else
        replaceWithRebuiltState(incoming, rootSettings, storedMappings, mode);
    writeParameterValuesBack();

    // Applied later on the message thread, never within this call.
    if (incoming.hasProperty(colourHuesProperty))
        ZorvColourRecall::recallColoursFromState(incoming.getProperty(colourHuesProperty).toString());

    finishRestore(order, limiterLocked);
}

// The tree made anew from a copy of the live one, written into the live tree where the layout
// allows, else put in its place.
void StateCodec::replaceWithRebuiltState(const juce::ValueTree& incoming,
                                         const std::vector<ZorvStateXml::PropertySetting>& rootSettings,
                                         const juce::ValueTree& storedMappings, StateRestoreMode mode)
{
    auto rebuilt = parameterTree.copyState();

    // Every parameter the incoming state does not mention returns to its default.
    const auto& rebuiltHandles = handlesFor(rebuilt);
    std::vector<juce::ValueTree> children;
    std::vector<const juce::String*> childIds;
    children.reserve(rebuiltHandles.size());
    childIds.reserve(rebuiltHandles.size());
    {
        size_t index = 0;
        for (auto child : rebuilt)
        {
            const auto& handle = rebuiltHandles[index++];
            if (!child.hasProperty(idProperty))
                continue; // the assignments child has no id and takes no value
            if (auto* parameter = handle.parameter)
                child.setProperty(valueProperty, static_cast<double>(parameter->convertFrom0to1(parameter->getDefaultValue())),
                                  nullptr);
            children.push_back(child);
            childIds.push_back(&handle.id);
        }
    }

    forEachStoredValue(incoming, childIds, [&children](size_t target, const juce::var& value) {
        children[target].setProperty(valueProperty, value, nullptr);
    });

    for (const auto& setting : rootSettings)
        rebuilt.setProperty(setting.name, setting.value, nullptr);

    if (writeChangesInPlace(parameterTree.state, rebuilt))
    {
        mergeStoredMidiMappings(parameterTree.state, storedMappings, mode);
    }
    else
    {
        mergeStoredMidiMappings(rebuilt, storedMappings, mode);
        parameterTree.replaceState(rebuilt);
    }
}

// Writes into the live tree what the rebuilt tree would say, without building it: every child
// with an id takes its parameter's default and then the stored value, each as setProperty would
// leave it, and the root takes the settings. False, with nothing written, where the rebuilt
// tree could not be written in place (see writeChangesInPlace).
bool StateCodec::writeValuesInPlace(const juce::ValueTree& incoming,
                                    const std::vector<ZorvStateXml::PropertySetting>& rootSettings)
{
    // copyState()'s flush, which the rebuilt tree starts from.
    EditTransaction::flushTree(parameterTree);
    auto& live = parameterTree.state;
    const auto& current = handlesFor(live);
    const auto numChildren = static_cast<size_t>(live.getNumChildren());

    std::vector<juce::var> targets(numChildren);
    std::vector<size_t> positions;
    std::vector<const juce::String*> ids;
    positions.reserve(numChildren);
    ids.reserve(numChildren);
    for (size_t i = 0; i < numChildren; ++i)
    {
        const auto child = live.getChild(static_cast<int>(i));
        if (child.hasType(paramType) && child.getNumChildren() > 0)
            return false;
        if (!child.hasProperty(idProperty))
            continue;
        const auto* held = child.getPropertyPointer(valueProperty);
        auto& target = targets[i];
        if (held != nullptr)
            target = *held;
        if (auto* parameter = current[i].parameter)
            target = valueAfterSetting(held != nullptr ? &target : nullptr,
                                       static_cast<double>(parameter->convertFrom0to1(parameter->getDefaultValue())));
        positions.push_back(i);
        ids.push_back(&current[i].id);
    }
    forEachStoredValue(incoming, ids, [&](size_t index, const juce::var& value) {
        auto& target = targets[positions[index]];
        target = valueAfterSetting(target.isVoid() ? nullptr : &target, value);
    });

    for (const auto i : positions)
    {
        const auto child = live.getChild(static_cast<int>(i));
        const auto* held = child.getPropertyPointer(valueProperty);
        if (targets[i].isVoid())
            continue; // nothing was set on it
        if (held == nullptr || hiddenChange(held, targets[i]) || (!child.hasType(paramType) && *held != targets[i]))
            return false;
    }

    // The root first, so that a parameter's listeners already see the new slot types and order.
    for (const auto& setting : rootSettings)
        live.setProperty(setting.name, setting.value, nullptr);
    for (const auto i : positions)
        if (!targets[i].isVoid())
            live.getChild(static_cast<int>(i)).setProperty(valueProperty, targets[i], nullptr);
    return true;
}

void StateCodec::finishRestore(const EffectOrder& order, bool limiterLocked)
{
    midiLearn.refreshMidiAssignmentsFromState();
    matrix.clearSuspendedVeskRoutes();

    slotActions.setEffectOrder(order, nullptr);
    locks.setLimiterRandomLocked(limiterLocked);
    slotActions.refreshSlotTypesFromState();
    bool anyPanner = false;
    for (int s = 0; s < numEffectSlots; ++s)
        if (effectTypeRecord(slotChain.getSlotEffectType(s)).parksLinkedBandRoutes)
        {
            matrix.updateVeskRoutesForBandLinks(s);
            anyPanner = true;
        }
    // Suspended routes are written into the tree now, so no later flush records them as an undo step.
    if (anyPanner)
        edits.flushPendingValues();
    slotActions.forgetSolo();
    edits.getUndoManager().clearUndoHistory();
}

const std::vector<StateCodec::ParameterHandle>& StateCodec::handlesFor(const juce::ValueTree& tree)
{
    bool same = handles.size() == static_cast<size_t>(tree.getNumChildren());
    size_t index = 0;
    for (auto it = tree.begin(); same && it != tree.end(); ++it)
        same = (*it).getProperty(idProperty).toString() == handles[index++].id;
    if (same)
        return handles;

    handles.clear();
    handles.reserve(static_cast<size_t>(tree.getNumChildren()));
    for (const auto& child : tree)
    {
        ParameterHandle handle;
        handle.id = child.getProperty(idProperty).toString();
        if (handle.id.isNotEmpty())
        {
            handle.parameter = parameterTree.getParameter(handle.id);
            handle.rawValue = parameterTree.getRawParameterValue(handle.id);
        }
        handles.push_back(std::move(handle));
    }
    return handles;
}

// The tree holds what each parameter holds (clamped, snapped or unchanged), so a re-save writes
// back what was loaded and plays.
void StateCodec::writeParameterValuesBack()
{
    auto& state = parameterTree.state;
    const auto& current = handlesFor(state);
    size_t index = 0;
    for (auto child : state)
    {
        const auto* raw = current[index++].rawValue;
        if (raw == nullptr || !child.hasType(paramType))
            continue;
        // The framework takes a value within its tolerance of the held one as no change (so what
        // is held then depends on what was held before); such a stored value stays, or a re-save
        // restored into another instance would be saved again as a different number.
        const auto held = raw->load();
        const auto stored = ZorvGuarded::floatFromVar(child.getProperty(valueProperty));
        if (!stored || !juce::approximatelyEqual(*stored, held))
            child.setProperty(valueProperty, static_cast<double>(held), nullptr);
    }
}

StateRestoreMode StateCodec::presetRestoreMode() const
{
    return midiLearn.getSaveWithPresets() ? StateRestoreMode::presetWithMidi : StateRestoreMode::preset;
}

bool StateCodec::loadPresetFromFile(const juce::File& file)
{
    // A state is a few hundred kilobytes; the bound keeps a device or a huge file from being read whole.
    const auto bytes = ZorvGuarded::loadFileGuarded(file, ZorvGuarded::Limits{}.maxBytes + 9);
    if (!bytes || bytes->isEmpty())
        return false;
    return loadPresetFromData(bytes->getData(), static_cast<int>(bytes->getSize()));
}

bool StateCodec::loadPresetFromData(const void* data, int sizeInBytes)
{
    // The window size belongs to the user, not to the preset.
    const auto size = editorSize.get();
    if (!migrateAndApply(parseState(data, sizeInBytes), presetRestoreMode()))
        return false;
    if (const auto after = editorSize.get(); after.width != size.width || after.height != size.height)
        editorSize.set(size.width, size.height);
    return true;
}
