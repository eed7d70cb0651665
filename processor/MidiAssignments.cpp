/*
 * Converts assignments between fields, packed words and tree entries, decodes MIDI messages and
 * works out the value a controller gives its target. A message becomes an event, which is tested
 * against a slot's word together with that slot's pickup state. The learn state passes a
 * controller back from the audio thread through two atomics, and an arming number ties each
 * capture to the learn that asked for it.
 */
#include "processor/MidiAssignments.h"

#include "services/GuardedReader.h"

#include <cmath>

// Number and target are stored plus one, so that -1, meaning none, becomes 0. Controller 7 on
// channel 1 with pickup and enabled set and target 2 gives 8 + 256 + 16384 + 32768 + 3 * 65536 =
// 246024.
MidiAssignment packMidiAssignment(const MidiAssignmentFields& fields) noexcept
{
    const auto number = static_cast<MidiAssignment>(juce::jlimit(-1, midiPitchBendNumber, fields.number) + 1);
    const auto channel = static_cast<MidiAssignment>(juce::jlimit(0, 16, fields.channel));
    const auto target = static_cast<MidiAssignment>(juce::jlimit(-1, maxMidiTargetIndex, fields.targetIndex) + 1);
    return number | channel << 8 | static_cast<MidiAssignment>(fields.invert) << 13
           | static_cast<MidiAssignment>(fields.pickup) << 14 | static_cast<MidiAssignment>(fields.enabled) << 15
           | target << 16;
}

MidiAssignmentFields unpackMidiAssignment(MidiAssignment word) noexcept
{
    MidiAssignmentFields fields;
    fields.number = midiWordNumberByte(word) - 1;
    fields.channel = midiWordChannel(word);
    fields.targetIndex = midiWordTargetField(word) - 1;
    fields.invert = midiWordInvert(word);
    fields.pickup = midiWordPickup(word);
    fields.enabled = midiWordEnabled(word);
    return fields;
}

bool decodeMidiControllerEvent(const juce::MidiMessage& message, MidiControllerEvent& event) noexcept
{
    const auto* data = message.getRawData();
    // Both kinds handled here take three bytes; anything shorter is refused before its data is
    // read. The event stays untouched whenever the result is false.
    if (message.getRawDataSize() < 3)
        return false;
    const int status = data[0];
    const int kind = status & 0xF0;
    if (kind == 0xB0)
    {
        event.number = data[1] & 0x7F;
        event.value = data[2] & 0x7F;
        event.range = 127;
    }
    else if (kind == 0xE0)
    {
        event.number = midiPitchBendNumber;
        // The low seven bits come first in the message: data bytes 0 and 64 give 64 * 128 = 8192,
        // the centre.
        event.value = ((data[2] & 0x7F) << 7) | (data[1] & 0x7F);
        event.range = 16383;
    }
    else
    {
        return false;
    }
    // Counted from 1, which leaves 0 free to mean every channel in an assignment.
    event.channel = (status & 0x0F) + 1;
    return true;
}

// Returns true only if the target should move, and leaves valueOut alone otherwise. With pickup
// on, the controller has to reach or cross the parameter's value first, so the parameter doesn't
// jump to it.
bool evaluateMidiAssignment(MidiAssignment word, MidiPickupState& state, const MidiControllerEvent& event,
                            float current, bool targetIsBool, float& valueOut) noexcept
{
    // A slot whose word changed since it was last seen starts its pickup again.
    if (state.lastWord != static_cast<std::int64_t>(word))
    {
        state.direction = 0;
        state.pickedUp = false;
        state.lastWord = static_cast<std::int64_t>(word);
    }

    const int channel = midiWordChannel(word);
    if (!midiWordEnabled(word) || midiWordNumberByte(word) - 1 != event.number
        || (channel != 0 && channel != event.channel))
        return false;

    const int range = juce::jmax(1, event.range);
    float v = static_cast<float>(juce::jmin(event.value, range)) / static_cast<float>(range);
    if (midiWordInvert(word))
        v = 1.0f - v;

    if (targetIsBool)
    {
        // Switches skip pickup and flip at the middle: 63 of 127 is off, 64 is on.
        valueOut = v >= 0.5f ? 1.0f : 0.0f;
        return true;
    }

    if (midiWordPickup(word) && !state.pickedUp)
    {
        const float c = juce::jlimit(0.0f, 1.0f, current);
        const float d = v - c;
        const int s = d > 0.0f ? 1 : (d < 0.0f ? -1 : 0);
        // Within one controller step counts as arrived, about 0.008 for a range of 127. With the
        // parameter at 0.5, a first value of 20 (0.157) is below and waits; a following 100
        // (0.787) is above, so it has crossed and takes over.
        if (std::abs(d) <= 1.0f / static_cast<float>(range))
        {
            state.pickedUp = true;
            state.direction = s;
        }
        else if (state.direction == 0 || state.direction == s)
        {
            // Still on the same side of the parameter's value: wait for the controller to arrive.
            state.direction = s;
            return false;
        }
        else
        {
            // The controller crossed the value between two messages.
            state.pickedUp = true;
            state.direction = s;
        }
    }

    valueOut = v;
    return true;
}

void MidiLearnState::arm(int parameterIndex, int slot) noexcept
{
    // The old capture goes first and armedLearn is set last, so the audio thread can't see the new
    // arming before the rest is ready.
    learnCapture.store(-1);
    learnParameterIndex = parameterIndex;
    learnSlot = slot;
    armingCount = (armingCount + 1) % (1 << 20);
    // Each arming gets its own number even for the same slot: with 32 slots, count 3 and slot 5
    // give 3 * 32 + 5 = 101. The wrap of the count keeps the result within an int.
    learnArming = armingCount * numMidiAssignmentSlots + juce::jlimit(0, numMidiAssignmentSlots - 1, slot);
    armedLearn.store(learnArming);
}

void MidiLearnState::reset() noexcept
{
    learnParameterIndex = -1;
    learnSlot = -1;
    learnArming = -1;
    armedLearn.store(-1);
    learnCapture.store(-1);
}

bool MidiLearnState::isLearning() const noexcept
{
    return learnParameterIndex >= 0 && (armedLearn.load() >= 0 || learnCapture.load() >= 0);
}

void MidiLearnState::storeCapture(int arming, int channel, int number) noexcept
{
    // Arming 101, channel 1 and number 7 give 101 * 65536 + 256 + 7 + 1 = 6619400. The sum needs
    // 64 bits, as the arming alone can fill 25 above the lower 16.
    learnCapture.store((static_cast<std::int64_t>(arming) << 16) + (channel & 0xff) * 256 + (number & 0xff) + 1);
}

bool MidiLearnState::takeCapture(Capture& capture) noexcept
{
    // The exchange empties the capture as it reads it, so each is used at most once, and a stale
    // one is dropped.
    const auto c = learnCapture.exchange(-1);
    if (c <= 0 || learnParameterIndex < 0)
        return false;
    const auto packed = c - 1;
    // A capture from an earlier arming may arrive after a new one began; its number differs, so it
    // can't bind the wrong parameter.
    if (static_cast<int>(packed >> 16) != learnArming)
        return false;
    capture = {learnSlot, static_cast<int>((packed >> 8) & 0xff), static_cast<int>(packed & 0xff)};
    return true;
}

// Ends the learn on this side only; takeCapture has already emptied the capture.
void MidiLearnState::finishCommit() noexcept
{
    learnParameterIndex = -1;
    learnSlot = -1;
    learnArming = -1;
}

const juce::Identifier& midiCcMappingsType()
{
    static const juce::Identifier id{"MidiCcMappings"};
    return id;
}

const juce::Identifier& midiCcSlotType()
{
    static const juce::Identifier id{"MidiCcSlot"};
    return id;
}

const juce::Identifier& midiMapType()
{
    static const juce::Identifier id{"ZorvVeskMidiMap"};
    return id;
}

namespace MidiSlotProperty
{
const juce::Identifier index{"index"};
const juce::Identifier cc{"cc"};
const juce::Identifier channel{"channel"};
const juce::Identifier invert{"invert"};
const juce::Identifier pickup{"pickup"};
const juce::Identifier enabled{"enabled"};
const juce::Identifier targetId{"targetId"};
const juce::Identifier name{"name"};
} // namespace MidiSlotProperty

// The caller resolves the target ID and passes its index, as the parameter list isn't known here.
// Without a target or a number the whole entry reads as empty, whatever its other properties say.
MidiAssignmentFields readMidiSlotEntry(const juce::ValueTree& entry, int targetIndex)
{
    using namespace ZorvGuarded;
    MidiAssignmentFields fields;
    fields.number = juce::jlimit(-1, midiPitchBendNumber, wholeNumberFromVar(entry.getProperty(MidiSlotProperty::cc), -1));
    fields.channel = juce::jlimit(0, 16, wholeNumberFromVar(entry.getProperty(MidiSlotProperty::channel), 0));
    fields.invert = truthFromVar(entry.getProperty(MidiSlotProperty::invert), false);
    fields.pickup = truthFromVar(entry.getProperty(MidiSlotProperty::pickup), true);
    fields.enabled = truthFromVar(entry.getProperty(MidiSlotProperty::enabled), true);
    fields.targetIndex = targetIndex;
    if (fields.targetIndex < 0 || fields.number < 0)
        return {};
    return fields;
}

int midiSlotEntryIndex(const juce::ValueTree& entry)
{
    // The fallback of -1 matches no slot, so an entry without a usable index is passed over.
    return ZorvGuarded::wholeNumberFromVar(entry.getProperty(MidiSlotProperty::index), -1);
}
