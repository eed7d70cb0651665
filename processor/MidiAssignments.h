#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <cstdint>

// One MIDI assignment packed into 64 bits so the audio thread reads it whole without a lock:
// bits 0..7 number + 1 (129 = pitch bend), 8..12 channel (0 any), 13 invert, 14 pickup,
// 15 enabled, 16..39 target parameter index + 1.
using MidiAssignment = std::uint64_t;

constexpr int numMidiAssignmentSlots = 32;
constexpr int midiPitchBendNumber = 128;
constexpr int maxMidiTargetIndex = 16777214;
constexpr MidiAssignment emptyMidiAssignmentWord = 0xC000;

struct MidiAssignmentFields
{
    int number = -1;      // -1 none, 0..127 controller, 128 pitch bend
    int channel = 0;      // 0 any, 1..16
    int targetIndex = -1; // -1 none, else an index into the processor's parameter list
    bool invert = false;
    bool pickup = true;
    bool enabled = true;

    bool operator==(const MidiAssignmentFields&) const = default;
};

MidiAssignment packMidiAssignment(const MidiAssignmentFields& fields) noexcept;
MidiAssignmentFields unpackMidiAssignment(MidiAssignment word) noexcept;

constexpr int midiWordNumberByte(MidiAssignment w) noexcept { return static_cast<int>(w & 0xFF); }
constexpr int midiWordChannel(MidiAssignment w) noexcept { return static_cast<int>((w >> 8) & 0x1F); }
constexpr bool midiWordInvert(MidiAssignment w) noexcept { return ((w >> 13) & 1) != 0; }
constexpr bool midiWordPickup(MidiAssignment w) noexcept { return ((w >> 14) & 1) != 0; }
constexpr bool midiWordEnabled(MidiAssignment w) noexcept { return ((w >> 15) & 1) != 0; }
constexpr int midiWordTargetField(MidiAssignment w) noexcept { return static_cast<int>((w >> 16) & 0xFFFFFF); }
// Used: a controller and a target. Free: no target, whatever the number byte says.
constexpr bool isMidiWordUsed(MidiAssignment w) noexcept
{
    return midiWordNumberByte(w) != 0 && midiWordTargetField(w) != 0;
}
constexpr bool isMidiWordFree(MidiAssignment w) noexcept { return midiWordTargetField(w) == 0; }

// Audio-thread bookkeeping of one slot's pickup.
struct MidiPickupState
{
    std::int64_t lastWord = -1;
    int direction = 0;
    bool pickedUp = false;
};

// A controller or pitch-bend message as the assignments see it.
struct MidiControllerEvent
{
    int number = 0;  // 0..127, 128 pitch bend
    int channel = 1; // 1..16
    int value = 0;
    int range = 127; // 127, or 16383 for pitch bend
};

// False for anything but control change and pitch bend.
bool decodeMidiControllerEvent(const juce::MidiMessage& message, MidiControllerEvent& event) noexcept;

// Decides whether one slot answers the event and with which normalised value; runs the pickup
// rule and keeps the slot's pickup state. current is the parameter's normalised value.
bool evaluateMidiAssignment(MidiAssignment word, MidiPickupState& state, const MidiControllerEvent& event,
                            float current, bool targetIsBool, float& valueOut) noexcept;

// Learn crosses threads through two exchanges: the message thread arms a slot, the audio thread
// takes it and stores the capture, the editor's timer takes the capture and commits it. The
// capture is slot * 8192 + channel * 256 + number + 1.
class MidiLearnState
{
public:
    struct Capture
    {
        int slot = -1;
        int channel = 0;
        int number = -1;
    };

    // Message thread. The armed slot is published last, after the fields the commit reads.
    void arm(int parameterIndex, int slot) noexcept;
    void reset() noexcept;
    // A learn counts while its capture waits to be committed.
    bool isLearning() const noexcept;
    int parameterIndex() const noexcept { return learnParameterIndex; }
    int slot() const noexcept { return learnSlot; }
    int armedSlot() const noexcept { return slotOfArming(armedLearn.load()); }
    bool isArmed() const noexcept { return armedLearn.load(std::memory_order_relaxed) >= 0; }

    // An arming names its slot and which arming it is, so a capture can be told from one made
    // for an earlier learn on the same slot.
    static int slotOfArming(int arming) noexcept { return arming < 0 ? -1 : arming % numMidiAssignmentSlots; }

    // Audio thread: takes the armed learn (-1 when none) and later stores what moved for it.
    int takeArmedLearn() noexcept { return armedLearn.exchange(-1); }
    void storeCapture(int arming, int channel, int number) noexcept;

    // Message thread: takes a capture that belongs to the learn armed now. A capture of an earlier
    // arming was taken by the audio thread just before a re-arm; committing it would bind the new
    // parameter to the old controller or slot, so it is dropped and the new arming stays in place.
    bool takeCapture(Capture& capture) noexcept;
    // Ends the learn after a commit; the armed slot was already taken.
    void finishCommit() noexcept;

private:
    int learnParameterIndex = -1;
    int learnSlot = -1;
    int learnArming = -1;
    int armingCount = 0;
    std::atomic<int> armedLearn{-1};
    std::atomic<std::int64_t> learnCapture{-1};
    static_assert(std::atomic<std::int64_t>::is_always_lock_free);
};

// Interned type names of the assignment trees.
const juce::Identifier& midiCcMappingsType();
const juce::Identifier& midiCcSlotType();
const juce::Identifier& midiMapType();

namespace MidiSlotProperty
{
extern const juce::Identifier index;
extern const juce::Identifier cc;
extern const juce::Identifier channel;
extern const juce::Identifier invert;
extern const juce::Identifier pickup;
extern const juce::Identifier enabled;
extern const juce::Identifier targetId;
extern const juce::Identifier name;
} // namespace MidiSlotProperty

// One stored "MidiCcSlot" entry as the runtime reads it: the controller clamped to -1..128, the
// channel to 0..16, the switches with their defaults; targetIndex is the caller's lookup of the
// entry's "targetId". An entry without a controller or a target reads as empty.
MidiAssignmentFields readMidiSlotEntry(const juce::ValueTree& entry, int targetIndex);
// The slot an entry names by its "index"; -1 when that is no number.
int midiSlotEntryIndex(const juce::ValueTree& entry);
