/*
 * Turns the registry's assignment words into XML map files and reads such files back into the
 * state tree. Saving walks the packed words slot by slot, while loading builds a fresh mappings
 * child, swaps it into the state and has the registry refresh from it. The global map uses the
 * same format and is written only while its switch is on. The two switches live in a settings file
 * of their own, which reloadMidiSettings reads before it decides whether to load the global map.
 */
#include "processor/MidiMapFiles.h"

#include "processor/EditTransaction.h"
#include "processor/MidiAssignmentRegistry.h"
#include "processor/MidiAssignments.h"
#include "processor/UserSettingsFolder.h"

#include "services/GuardedReader.h"

namespace
{
const juce::Identifier productProperty{"product"};
const juce::Identifier versionProperty{"version"};
const juce::Identifier capacityProperty{"capacity"};
constexpr const char* settingsTag = "ZorvVeskMidiSettings";
constexpr const char* saveWithPresetsAttribute = "saveWithPresets";
constexpr const char* globalMapAttribute = "globalMap";

std::unique_ptr<juce::XmlElement> parseXmlFile(const juce::File& file)
{
    return ZorvGuarded::parseXmlFileGuarded(file);
}
} // namespace

juce::File getMidiSettingsFile()
{
    const auto folder = createdUserSettingsFolder();
    return folder.getFullPathName().isEmpty() ? juce::File() : folder.getChildFile("midi-settings.xml");
}

juce::File getMidiMapsFolder()
{
    const auto documents = userDocumentsFolder();
    return documents.getFullPathName().isEmpty() ? juce::File() : documents.getChildFile("MIDI Maps");
}

juce::File MidiMapFiles::getGlobalMidiMapFile()
{
    const auto folder = createdUserSettingsFolder();
    return folder.getFullPathName().isEmpty() ? juce::File() : folder.getChildFile("global-midi-map.zvmidimap");
}

juce::ValueTree MidiMapFiles::createMidiMapTree() const
{
    juce::ValueTree tree(midiMapType());
    tree.setProperty(productProperty, "ZorvVesk", nullptr);
    tree.setProperty(versionProperty, 1, nullptr);
    tree.setProperty(capacityProperty, numMidiAssignmentSlots, nullptr);

    for (int slot = 0; slot < numMidiAssignmentSlots; ++slot)
    {
        const auto word = registry.word(slot);
        // A slot with a controller but no target is skipped too, so the stored indices can have
        // gaps, such as 0, 3, 7.
        if (!isMidiWordUsed(word))
            continue;
        juce::ValueTree entry(midiCcSlotType());
        entry.setProperty(MidiSlotProperty::index, slot, nullptr);
        // The number byte holds number + 1, so byte 129 is stored as 128 for pitch bend and byte 1
        // as controller 0.
        entry.setProperty(MidiSlotProperty::cc, midiWordNumberByte(word) - 1, nullptr);
        entry.setProperty(MidiSlotProperty::channel, midiWordChannel(word), nullptr);
        entry.setProperty(MidiSlotProperty::invert, midiWordInvert(word), nullptr);
        entry.setProperty(MidiSlotProperty::pickup, midiWordPickup(word), nullptr);
        entry.setProperty(MidiSlotProperty::enabled, midiWordEnabled(word), nullptr);
        entry.setProperty(MidiSlotProperty::targetId, registry.parameterIdAt(midiWordTargetField(word) - 1), nullptr);
        // The name is not read back: readMidiAssignmentsFromTree finds the target by targetId
        // alone.
        entry.setProperty(MidiSlotProperty::name, registry.getMidiAssignmentTargetName(slot), nullptr);
        tree.appendChild(entry, nullptr);
    }
    return tree;
}

// Returns false and leaves the state alone for a tree of another type. A tree of the right type
// replaces the whole map, even when none of its entries is usable and the new map ends up empty.
bool MidiMapFiles::readMidiAssignmentsFromTree(const juce::ValueTree& tree, juce::UndoManager* undo)
{
    if (!tree.isValid() || !(tree.hasType(midiMapType()) || tree.hasType(midiCcMappingsType())))
        return false;

    juce::ValueTree mappings(midiCcMappingsType());
    juce::StringArray takenIds;
    for (const auto& source : tree)
    {
        // Only accepted entries count towards the 32, so refused ones take no room from those
        // after them.
        if (mappings.getNumChildren() >= numMidiAssignmentSlots)
            break;
        if (!source.hasType(midiCcSlotType()))
            continue;
        const auto targetId = source.getProperty(MidiSlotProperty::targetId).toString();
        const int cc = ZorvGuarded::wholeNumberFromVar(source.getProperty(MidiSlotProperty::cc), -1);
        // The raw number is checked before readMidiSlotEntry clamps it: a stored 200 would
        // otherwise come back as 128 and bind pitch bend. The first accepted entry for a target
        // wins, and later ones with the same id are dropped.
        if (cc < 0 || cc > midiPitchBendNumber || takenIds.contains(targetId))
            continue;
        const auto fields = readMidiSlotEntry(source, registry.parameterIndexOf(targetId));
        if (fields.targetIndex < 0)
            continue;
        // Added only once the entry is accepted, so a refused entry does not block a later valid
        // one for the same target.
        takenIds.add(targetId);

        // Valid entries fill slots 0, 1, 2 ... in file order; stored indices are not trusted.
        juce::ValueTree entry(midiCcSlotType());
        entry.setProperty(MidiSlotProperty::index, mappings.getNumChildren(), nullptr);
        entry.setProperty(MidiSlotProperty::cc, fields.number, nullptr);
        entry.setProperty(MidiSlotProperty::channel, fields.channel, nullptr);
        entry.setProperty(MidiSlotProperty::invert, fields.invert, nullptr);
        entry.setProperty(MidiSlotProperty::pickup, fields.pickup, nullptr);
        entry.setProperty(MidiSlotProperty::enabled, fields.enabled, nullptr);
        entry.setProperty(MidiSlotProperty::targetId, targetId, nullptr);
        mappings.appendChild(entry, nullptr);
    }

    // Both steps take the same undo manager, so undoing a load removes the new child and brings
    // the old one back. With a null manager neither step is recorded.
    if (auto existing = registry.midiMappingsChild(); existing.isValid())
        parameterTree.state.removeChild(existing, undo);
    parameterTree.state.appendChild(mappings, undo);
    // Reads the child just added, so it has to come after the swap.
    registry.refreshMidiAssignmentsFromState();
    return true;
}

bool MidiMapFiles::loadMidiMapFile(const juce::File& file)
{
    const auto xml = parseXmlFile(file);
    if (xml == nullptr)
        return false;
    const auto tree = juce::ValueTree::fromXml(*xml);
    // Checked before edits.begin, so a refused file opens no undo step. A bare mappings tree is
    // turned away here, though readMidiAssignmentsFromTree would take it.
    if (!tree.isValid() || !tree.hasType(midiMapType()))
        return false;

    edits.begin("Load MIDI map: " + file.getFileNameWithoutExtension());
    readMidiAssignmentsFromTree(tree, &edits.getUndoManager());
    saveGlobalMidiMap();
    return true;
}

bool MidiMapFiles::saveMidiMapFile(const juce::File& file) const
{
    const auto xml = createMidiMapTree().createXml();
    return xml != nullptr && writeMidiTextFile(file, xml->toString());
}

void MidiMapFiles::saveGlobalMidiMap() const
{
    if (globalMidiMapEnabled)
        saveMidiMapFile(getGlobalMidiMapFile());
}

void MidiMapFiles::setGlobalMidiMapEnabled(bool enabled)
{
    globalMidiMapEnabled = enabled;
    saveMidiSettings();
    // Switching on writes the current map at once; switching off writes nothing and leaves the old
    // file in place.
    saveGlobalMidiMap();
}

void MidiMapFiles::setSaveWithPresets(bool enabled)
{
    saveWithPresets = enabled;
    saveMidiSettings();
}

void MidiMapFiles::saveMidiSettings() const
{
    juce::XmlElement settings(settingsTag);
    settings.setAttribute(saveWithPresetsAttribute, saveWithPresets ? "1" : "0");
    settings.setAttribute(globalMapAttribute, globalMidiMapEnabled ? "1" : "0");
    writeMidiTextFile(getMidiSettingsFile(), settings.toString());
}

void MidiMapFiles::reloadMidiSettings()
{
    // Another program's file, or a damaged one, leaves both switches as they are.
    if (const auto settings = parseXmlFile(getMidiSettingsFile());
        settings != nullptr && settings->getTagName() == settingsTag)
    {
        saveWithPresets = readMidiSettingsFlag(settings->getStringAttribute(saveWithPresetsAttribute));
        globalMidiMapEnabled = readMidiSettingsFlag(settings->getStringAttribute(globalMapAttribute));
    }

    if (!globalMidiMapEnabled)
        return;
    // The null undo manager keeps this load out of the undo history. When parsing yields nothing,
    // the present map stays.
    if (const auto map = parseXmlFile(getGlobalMidiMapFile()))
        readMidiAssignmentsFromTree(juce::ValueTree::fromXml(*map), nullptr);
}

bool readMidiSettingsFlag(const juce::String& text)
{
    // Blank text gives a null character here and so reads as off, which is also how a missing
    // attribute ends up.
    const auto first = text.trimStart()[0];
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}

bool writeMidiTextFile(const juce::File& file, const juce::String& text)
{
    if (file.getFullPathName().isEmpty())
        return false;
    // Written as UTF-8 without a byte order mark.
    return file.replaceWithText(text, false, false, "\n");
}
