#pragma once

#include <juce_core/juce_core.h>

// Destination identifiers of the modulation matrix: 0 off, 1 and 2 the global gains, 3..53 the
// destinations of the old fixed effect layout, 54..793 slot destinations (a slot and a generic
// number), 794 the global Vesk control.
constexpr int numModulationDestinations = 795;
constexpr int firstLegacyDestination = 3;
constexpr int lastLegacyDestination = 53;
constexpr int numLegacyDestinations = lastLegacyDestination - firstLegacyDestination + 1;
constexpr int firstSlotDestination = 54;
constexpr int slotActivationDestinationBase = 704;
constexpr int slotBeatDestinationBase = 714;
constexpr int slotExtraDestinationBase = 724;
constexpr int veskDestination = 794;
constexpr int maxGenericParameterNumber = 73;
constexpr int activationGenericNumber = 65;
constexpr int beatGenericNumber = 66;

// A destination of the old fixed layout: its name and the slot and generic number it moved.
struct LegacyDestination
{
    const char* name;
    int slot;
    int genericNumber;
};

// The 51 legacy destinations 3..53 in identifier order.
const LegacyDestination* legacyDestinations();
// The record of a legacy destination, or nullptr outside 3..53.
const LegacyDestination* findLegacyDestination(int destination);

struct LegacyGenericNumber
{
    int genericNumber = 0;
    int slot = -1;
};

// Slot and generic number that a legacy destination moved; {0, -1} for any other destination.
LegacyGenericNumber legacyGenericNumber(int oldDestination);

// Names of the destinations 0..794 in identifier order (the choice texts of every route's
// destination parameter); built once per process.
const juce::StringArray& modulationDestinationNames();

// "Mix", "Cutoff", ... for 1..73; "Off" for every other number.
const char* genericParameterName(int genericNumber);

// 0 for a slot outside 0..9 or a number outside 1..73.
int slotDestinationId(int slot, int genericNumber) noexcept;

// True for a slot destination; slot and number are written as documented even when invalid.
bool decodeSlotDestination(int destination, int& slot, int& genericNumber) noexcept;

// Whether an effect type has a parameter (or the activation, or the beat) with this number.
bool slotTypeHasDestination(int type, int genericNumber);
