/*
 * Exercises how MIDI controller assignments travel through processor state: full-state restores,
 * preset loads, hand-built XML and a failed undo. Most tests fill slots on one processor,
 * serialise it to a memory block through the state codec, then feed that block to another
 * processor and compare slots field by field. Whether incoming assignments win depends on the
 * restore path and on two settings, saving with presets and the global map, so these are set
 * before the load.
 */
#include <gtest/gtest.h>

#include "processor/MidiAssignments.h"
#include "processor/PluginProcessor.h"

#include <memory>

namespace
{
// The defaults give a plain assignment with invert off, pickup on and enabled on, so a test spells
// out only the flags it wants to differ.
MidiAssignmentFields fields(int number, int channel, int target, bool invert = false, bool pickup = true,
                            bool enabled = true)
{
    return {number, channel, target, invert, pickup, enabled};
}

void assign(ZorvVeskAudioProcessor& p, int slot, MidiAssignmentFields f)
{
    p.getMidiLearn().setMidiAssignment(slot, f);
}

juce::MemoryBlock stateOf(ZorvVeskAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateCodec().writeStateToBlock(block);
    return block;
}

// Yields null when the block lacks JUCE's binary XML header, so callers check the result before
// dereferencing it.
std::unique_ptr<juce::XmlElement> xmlOf(const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
}

// A blob of a processor holding one assignment: controller 20 on channel 4 to the limiter amount.
juce::MemoryBlock blobWithLimiterAssignment()
{
    ZorvVeskAudioProcessor source;
    // Slot 6 keeps this assignment apart from the ones tests place in slot 0, which lets them tell
    // replacing from merging. Invert is set so that a flag away from its default has to survive
    // too.
    assign(source, 6, fields(20, 4, source.getParameterIndex("limiterAmount"), true));
    return stateOf(source);
}

juce::MemoryBlock blobWithoutAssignments()
{
    ZorvVeskAudioProcessor source;
    return stateOf(source);
}
} // namespace

TEST(MidiAssignmentState, FullStateRoundTripCarriesTheAssignments)
{
    ZorvVeskAudioProcessor source;
    const int vesk = source.getParameterIndex("vesk");
    assign(source, 0, fields(7, 0, vesk));
    // All three flags are the opposite of the defaults here, so a flag dropped on the way would
    // show up in the comparison.
    assign(source, 12, fields(128, 16, source.getParameterIndex("inputBypass"), true, false, false));
    const auto blob = stateOf(source);

    ZorvVeskAudioProcessor restored;
    // Learn is armed first; otherwise the -1 expected below would prove nothing.
    restored.getMidiLearn().toggleMidiLearn("vesk");
    restored.getStateCodec().restoreStateFromBinary(blob.getData(), static_cast<int>(blob.getSize()));
    for (int slot = 0; slot < numMidiAssignmentSlots; ++slot)
        EXPECT_EQ(restored.getMidiLearn().getMidiAssignment(slot), source.getMidiLearn().getMidiAssignment(slot)) << slot;
    // Slot 12 counts as active even though its enabled flag is false.
    EXPECT_EQ(restored.getMidiLearn().countActiveMidiAssignments(), 2);
    EXPECT_EQ(restored.getMidiLearn().getLearnParameterIndex(), -1) << "a restore ends any learn";
    EXPECT_FALSE(restored.getUndoManager().canUndo());

    // And a state without assignments removes them.
    const auto empty = blobWithoutAssignments();
    // The same processor is reused because it now holds two assignments that this restore has to
    // remove.
    restored.getStateCodec().restoreStateFromBinary(empty.getData(), static_cast<int>(empty.getSize()));
    EXPECT_EQ(restored.getMidiLearn().countActiveMidiAssignments(), 0);
    EXPECT_FALSE(restored.getParameterTree().state.getChildWithName(midiCcMappingsType()).isValid());
}

TEST(MidiAssignmentState, PresetsReplaceAssignmentsOnlyWhenTheSettingsSaySo)
{
    const auto withMidi = blobWithLimiterAssignment();
    const auto withoutMidi = blobWithoutAssignments();

    struct Case
    {
        const char* label;
        bool saveWithPresets;
        // Held by reference, so both blobs must outlive the table of cases.
        const juce::MemoryBlock& preset;
        bool expectPresetAssignment;
    };
    const Case cases[] = {
        {"presets carry no MIDI", false, withMidi, false},
        {"presets carry MIDI", true, withMidi, true},
        {"presets carry MIDI, preset has none", true, withoutMidi, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // A fresh processor for each row keeps one preset's result out of the next.
        ZorvVeskAudioProcessor p;
        p.getMidiLearn().setSaveWithPresets(c.saveWithPresets);
        const auto current = fields(1, 0, p.getParameterIndex("vesk"));
        assign(p, 0, current);

        ASSERT_TRUE(p.getStateCodec().loadPresetFromData(c.preset.getData(), static_cast<int>(c.preset.getSize())));
        if (c.expectPresetAssignment)
        {
            // Slot 0 must be emptied as well as slot 6 filled: a preset replaces the whole set.
            EXPECT_EQ(p.getMidiLearn().getMidiAssignment(0), MidiAssignmentFields{});
            EXPECT_EQ(p.getMidiLearn().getMidiAssignment(6), fields(20, 4, p.getParameterIndex("limiterAmount"), true));
        }
        else
        {
            EXPECT_EQ(p.getMidiLearn().getMidiAssignment(0), current);
            // A count of 1 shows that the preset's slot 6 was not added beside the kept slot 0.
            EXPECT_EQ(p.getMidiLearn().countActiveMidiAssignments(), 1);
        }
    }
}

TEST(MidiAssignmentState, TheGlobalMapKeepsAssignmentsThroughEveryRestore)
{
    const auto withMidi = blobWithLimiterAssignment();
    const auto withoutMidi = blobWithoutAssignments();
    ZorvVeskAudioProcessor p;
    // With this on, a preset load would normally replace the assignments, so only the global map
    // can be what preserves them.
    p.getMidiLearn().setSaveWithPresets(true);
    p.getMidiLearn().setGlobalMidiMapEnabled(true);
    const auto current = fields(1, 0, p.getParameterIndex("vesk"));
    assign(p, 0, current);

    p.getStateCodec().restoreStateFromBinary(withoutMidi.getData(), static_cast<int>(withoutMidi.getSize()));
    EXPECT_EQ(p.getMidiLearn().getMidiAssignment(0), current);
    p.getStateCodec().restoreStateFromBinary(withMidi.getData(), static_cast<int>(withMidi.getSize()));
    EXPECT_EQ(p.getMidiLearn().getMidiAssignment(0), current);
    ASSERT_TRUE(p.getStateCodec().loadPresetFromData(withMidi.getData(), static_cast<int>(withMidi.getSize())));
    EXPECT_EQ(p.getMidiLearn().getMidiAssignment(0), current);
    EXPECT_EQ(p.getMidiLearn().countActiveMidiAssignments(), 1);
}

TEST(MidiAssignmentState, StoredEntriesThatNameNothingLeaveTheirSlotEmpty)
{
    ZorvVeskAudioProcessor source;
    auto xml = xmlOf(stateOf(source));
    ASSERT_NE(xml, nullptr);
    auto* mappings = xml->createNewChildElement("MidiCcMappings");
    const auto entry = [mappings](int index, int cc, const char* target)
    {
        // The parent element owns the new one; the returned pointer lets a caller add attributes.
        // Those left unset must read back as the defaults of fields().
        auto* e = mappings->createNewChildElement("MidiCcSlot");
        e->setAttribute("index", index);
        e->setAttribute("cc", cc);
        e->setAttribute("targetId", target);
        return e;
    };
    entry(0, 5, "noSuchParameter");
    entry(1, -1, "vesk");
    entry(40, 9, "vesk");
    entry(2, 11, "vesk")->setAttribute("channel", 99);
    entry(2, 12, "limiterAmount");
    // Without an index this entry must be skipped. Were it taken as index 0, controller 3 would
    // land in slot 0, which is expected to be empty.
    auto* bare = mappings->createNewChildElement("MidiCcSlot");
    bare->setAttribute("cc", 3);
    bare->setAttribute("targetId", "vesk");

    ZorvVeskAudioProcessor p;
    p.getStateCodec().restoreStateFromXml(*xml, StateRestoreMode::fullState);
    EXPECT_EQ(p.getMidiLearn().getMidiAssignment(0), MidiAssignmentFields{});
    EXPECT_EQ(p.getMidiLearn().getMidiAssignment(1), MidiAssignmentFields{});
    // Of two entries for slot 2 the first counts; a stored channel is clamped.
    EXPECT_EQ(p.getMidiLearn().getMidiAssignment(2), fields(11, 16, p.getParameterIndex("vesk")));
    EXPECT_EQ(p.getMidiLearn().countActiveMidiAssignments(), 1);
    // The entries the words skip stay in the tree.
    EXPECT_EQ(p.getParameterTree().state.getChildWithName(midiCcMappingsType()).getNumChildren(), 6);
}

TEST(MidiAssignmentState, UndoWithNothingToUndoLeavesTheWordsAlone)
{
    ZorvVeskAudioProcessor p;
    assign(p, 3, fields(9, 0, p.getParameterIndex("vesk")));
    // Drops any undo step the assignment may have left, so the undo below has nothing to revert.
    p.getUndoManager().clearUndoHistory();
    // An armed learn shows whether the failed undo disturbs it, since a state restore would end
    // it.
    p.getMidiLearn().toggleMidiLearn("limiterAmount");
    EXPECT_FALSE(p.performUndo());
    EXPECT_EQ(p.getMidiLearn().getMidiAssignment(3), fields(9, 0, p.getParameterIndex("vesk")));
    EXPECT_EQ(p.getMidiLearn().getLearnParameterName(), "limiterAmount");
}
