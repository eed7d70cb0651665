/*
 * Translates the modulation matrix's destination numbers to names and to a slot with a generic
 * parameter number, and back again. The encoder, the decoder and the name list each lay out the
 * same blocks on their own: off and globals, the legacy table, 65 entries per slot, activation,
 * beat, the extra numbers, then Vesk. A change to one block must therefore be made in all three
 * and in the header's base constants. Legacy numbers take a separate path, a direct table lookup,
 * and the slot decoder refuses them.
 */
#include "model/ModulationDestinations.h"
#include "model/EffectTypes.h"

#include "model/EffectParameterCatalogue.h"

#include <iterator>

namespace
{
// The reserved entry 0 lets the remainder of a division by 65 be the generic number itself, with 0
// left to mean no parameter.
constexpr int destinationsPerSlot = 65; // reserved entry plus numbers 1..64
// Numbers 65 and 66 have blocks of their own, so the last block starts at 67. Its seven numbers
// times ten slots fill 724..793.
constexpr int firstExtraGenericNumber = 67;

// Number n sits at index n - 1: "Mix" is 1, "I|O" is 65 and "Beat" is 66. The position is the
// number, so a new name belongs at the end.
constexpr const char* genericNames[] = {
    "Mix", "Cutoff", "Resonance", "Drive", "Tune", "Feedback", "Damping", "Morph",
    "Spread", "Amount", "Band Limit", "Downsample", "Clip Level", "Carrier", "Waveform", "Decay",
    "Shift Amount", "Count", "Rate", "Pitch", "Curve", "Pan", "Time", "Tone",
    "Gate Length", "Gate On/Off", "Division", "Gate Repeats", "Size", "Gravity", "Width", "Depth",
    "Smooth", "Centre", "Stages", "Detune", "Prism", "Window", "Folds", "Symmetry",
    "Bias", "Attack", "Grain Hold", "Grain Spacing", "Wave Spacing", "Density", "Freeze", "Doppler",
    "Spectral Focus", "Step Length", "Auto Randomise", "Repeat Length", "Repeats", "Reverse Chance",
    "Probability", "Slices",
    "Shuffle", "Jitter", "Hold", "Delay", "Threshold", "Direction", "Voices", "Stereo",
    "I|O", "Beat", "Decel / Accel", "Mid", "Side", "Low Pan", "Mid Pan", "High Pan",
    "M/S Balance"};
// Catches a missing or surplus name, but not two names that changed places.
static_assert(std::size(genericNames) == maxGenericParameterNumber);

// Row position plus 3 is the destination number, so rows must not be sorted or inserted between.
// "Legacy Ring Waveform" is row 38 and thus destination 41, well away from the other Ring rows.
constexpr LegacyDestination legacyTable[] = {
    {"Legacy Aperture Mix", 0, 1},
    {"Legacy Aperture Cutoff", 0, 2},
    {"Legacy Aperture Resonance", 0, 3},
    {"Legacy Aperture Drive", 0, 4},
    {"Legacy Comb Mix", 1, 1},
    {"Legacy Comb Tune", 1, 5},
    {"Legacy Comb Feedback", 1, 6},
    {"Legacy Comb Damping", 1, 7},
    {"Legacy Vowel Mix", 2, 1},
    {"Legacy Vowel Morph", 2, 8},
    {"Legacy Vowel Spread", 2, 9},
    {"Legacy Vowel Resonance", 2, 3},
    {"Legacy Corrode Mix", 3, 1},
    {"Legacy Corrode Bit Depth", 3, 10},
    {"Legacy Ring Mix", 4, 1},
    {"Legacy Ring Carrier", 4, 14},
    {"Legacy Resonator Mix", 5, 1},
    {"Legacy Resonator Tune", 5, 5},
    {"Legacy Resonator Feedback", 5, 6},
    {"Legacy Shift Mix", 6, 1},
    {"Legacy Shift Amount", 6, 17},
    {"Legacy Ratchet Mix", 7, 1},
    {"Legacy Ratchet Count", 7, 18},
    {"Legacy Ratchet Rate", 7, 19},
    {"Legacy Ratchet Pitch", 7, 20},
    {"Legacy Ratchet Curve", 7, 21},
    {"Legacy Delay Mix", 8, 1},
    {"Legacy Delay Time", 8, 23},
    {"Legacy Delay Feedback", 8, 6},
    {"Legacy Delay Tone", 8, 24},
    {"Legacy Delay Repeat Pitch", 8, 20},
    {"Legacy Delay Gate Length", 8, 25},
    {"Legacy Reverb Mix", 9, 1},
    {"Legacy Reverb Size", 9, 29},
    {"Legacy Reverb Decay", 9, 16},
    {"Legacy Reverb Damping", 9, 7},
    {"Legacy Reverb Gravity", 9, 30},
    {"Legacy Reverb Gate Length", 9, 25},
    {"Legacy Ring Waveform", 4, 15},
    {"Legacy Ratchet Division", 7, 27},
    {"Legacy Ratchet Pan", 7, 22},
    {"Legacy Resonator Decay", 5, 16},
    {"Legacy Resonator Damping", 5, 7},
    {"Legacy Shift Feedback", 6, 6},
    {"Legacy Vowel Drive", 2, 4},
    {"Legacy Delay Gate On/Off", 8, 26},
    {"Legacy Delay Division", 8, 27},
    {"Legacy Delay Gate Repeats", 8, 28},
    {"Legacy Corrode Band Limit", 3, 11},
    {"Legacy Corrode Downsample", 3, 12},
    {"Legacy Corrode Clip Level", 3, 13},
};
static_assert(std::size(legacyTable) == numLegacyDestinations);
} // namespace

const LegacyDestination* legacyDestinations()
{
    return legacyTable;
}

const LegacyDestination* findLegacyDestination(int destination)
{
    if (destination < firstLegacyDestination || destination > lastLegacyDestination)
        return nullptr;
    // The range test has to come first, as a negative difference would turn into a huge index in
    // the cast. Destination 3 reads row 0 and 53 reads row 50.
    return &legacyTable[static_cast<size_t>(destination - firstLegacyDestination)];
}

LegacyGenericNumber legacyGenericNumber(int oldDestination)
{
    // The result holds the number before the slot, the reverse of the table's field order:
    // destination 41 gives {15, 4}.
    if (const auto* legacy = findLegacyDestination(oldDestination))
        return {legacy->genericNumber, legacy->slot};
    return {};
}

const char* genericParameterName(int genericNumber)
{
    if (genericNumber < 1 || genericNumber > maxGenericParameterNumber)
        return "Off";
    return genericNames[static_cast<size_t>(genericNumber - 1)];
}

const juce::StringArray& modulationDestinationNames()
{
    // The static local is filled on the first call, and the language makes later or concurrent
    // callers wait for and share that one list. The first call allocates.
    static const juce::StringArray names = [] {
        juce::StringArray list;
        list.ensureStorageAllocated(numModulationDestinations);
        list.add("Off");
        list.add("Global Input");
        list.add("Global Output");
        for (const auto& legacy : legacyTable)
            list.add(legacy.name);

        // Fills 54..703 slot by slot. Entry 0 needs its own text, since genericParameterName(0)
        // would call it "Off".
        for (int j = 1; j <= numEffectSlots; ++j)
            for (int n = 0; n < destinationsPerSlot; ++n)
                list.add("Slot " + juce::String(j) + (n == 0 ? juce::String(" Reserved")
                                                             : " " + juce::String(genericParameterName(n))));
        for (int j = 1; j <= numEffectSlots; ++j)
            list.add("Slot " + juce::String(j) + " " + genericParameterName(activationGenericNumber));
        for (int j = 1; j <= numEffectSlots; ++j)
            list.add("Slot " + juce::String(j) + " " + genericParameterName(beatGenericNumber));
        // Here the number is the outer loop and the slot the inner one, the reverse of the main
        // block, to match how the ids are computed: 724..733 are number 67 for slots 0 to 9.
        for (int n = firstExtraGenericNumber; n <= maxGenericParameterNumber; ++n)
            for (int j = 1; j <= numEffectSlots; ++j)
                list.add("Slot " + juce::String(j) + " " + genericParameterName(n));
        list.add("Global VESK");
        jassert(list.size() == numModulationDestinations);
        return list;
    }();
    return names;
}

int slotDestinationId(int slot, int genericNumber) noexcept
{
    if (slot < 0 || slot >= numEffectSlots || genericNumber <= 0)
        return 0;
    // Slot 2 with number 5 gives 54 + 65 * 2 + 5 = 189. Decoding takes 189 - 54 = 135, and 135 /
    // 65 = 2 with remainder 5.
    if (genericNumber < activationGenericNumber)
        return firstSlotDestination + destinationsPerSlot * slot + genericNumber;
    if (genericNumber == activationGenericNumber)
        return slotActivationDestinationBase + slot;
    if (genericNumber == beatGenericNumber)
        return slotBeatDestinationBase + slot;
    // The formula meets the extra block exactly, as 54 + 10 * 67 = 724. The upper bound matters:
    // number 74 in slot 0 would come out as 794, the Vesk destination.
    if (genericNumber <= maxGenericParameterNumber)
        return firstSlotDestination + numEffectSlots * genericNumber + slot;
    return 0;
}

bool decodeSlotDestination(int destination, int& slot, int& genericNumber) noexcept
{
    // Outside every slot destination before any arithmetic, so no stored number can overflow it.
    if (destination < firstSlotDestination || destination > veskDestination)
        return false;
    if (destination >= slotActivationDestinationBase && destination < slotBeatDestinationBase)
    {
        slot = destination - slotActivationDestinationBase;
        genericNumber = activationGenericNumber;
        return true;
    }
    if (destination >= slotBeatDestinationBase && destination < slotExtraDestinationBase)
    {
        slot = destination - slotBeatDestinationBase;
        genericNumber = beatGenericNumber;
        return true;
    }
    // Vesk is let in here and refused by the number test: its offset 70 gives slot 0 and number
    // 74, above 73. For 757, offset 33 gives slot 3 and number 70.
    if (destination >= slotExtraDestinationBase && destination <= veskDestination)
    {
        const auto offset = destination - slotExtraDestinationBase;
        slot = offset % numEffectSlots;
        genericNumber = firstExtraGenericNumber + offset / numEffectSlots;
        return genericNumber <= maxGenericParameterNumber;
    }
    const auto a = destination - firstSlotDestination;
    if (a < 0 || a >= numEffectSlots * destinationsPerSlot)
        return false;
    slot = a / destinationsPerSlot;
    genericNumber = a % destinationsPerSlot;
    // A reserved entry such as 119 writes slot 1 and number 0 and returns false, so callers must
    // test the result before using the outputs.
    return genericNumber > 0;
}

bool slotTypeHasDestination(int type, int genericNumber)
{
    // Activation and beat are settled before the catalogue lookup: activation holds for whatever
    // type is passed, and beat for the Beat Repeater alone.
    if (genericNumber == activationGenericNumber)
        return true;
    if (genericNumber == beatGenericNumber)
        return type == EffectType::beatRepeater;
    return findEffectParameterSpecByNumber(type, genericNumber) != nullptr;
}
