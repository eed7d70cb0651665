#pragma once

#include <array>
#include <cstddef>

// The modulation sources, with their three numberings: the source id is the matrix SOURCE value
// (0 is Off); the modulator index counts the sources with a panel, a random lock and profile
// values (LFO 1..6, Displace, Affect, Alter, Step Sequencer 1 and 2); the display index counts the
// sources with a live display and a rate-modulation row (LFO 1..6, Displace, Affect, Alter).
namespace ModulationSourceId
{
enum : int
{
    off = 0,
    lfo1 = 1,
    displace = 7,
    affect = 8,
    alter = 9,
    stepSequencer1 = 10,
    velocity = 11,
    midiNote = 12,
    modWheel = 13,
    randomPerHit = 14,
    continuousRandom = 15,
    vesk = 16,
    envelope = 17,
    stepSequencer2 = 18
};
} // namespace ModulationSourceId

inline constexpr int numModulationSources = 19;
inline constexpr int numModulators = 11;
inline constexpr int numDisplayedModulationSources = 9;

// The displays draw LFOs in the theme's cyan and motion sources in its magenta.
enum class ModulationSourceGroup
{
    off,
    lfo,
    motion,
    stepSequencer,
    performance
};

struct ModulationSourceRecord
{
    int id;
    int modulator;           // -1 for a source without a panel
    int display;             // -1 for a source without a live display
    const char* name;        // as lists, tabs and undo steps name it
    const char* shortName;   // the live display's label; empty without one
    const char* idPrefix;    // of its settings' identifiers ("lfo1Rate"); empty without a display
    ModulationSourceGroup group;
};

// In source id order.
inline constexpr std::array<ModulationSourceRecord, numModulationSources> modulationSources {{
    {ModulationSourceId::off, -1, -1, "Off", "", "", ModulationSourceGroup::off},
    {1, 0, 0, "LFO 1", "LFO1", "lfo1", ModulationSourceGroup::lfo},
    {2, 1, 1, "LFO 2", "LFO2", "lfo2", ModulationSourceGroup::lfo},
    {3, 2, 2, "LFO 3", "LFO3", "lfo3", ModulationSourceGroup::lfo},
    {4, 3, 3, "LFO 4", "LFO4", "lfo4", ModulationSourceGroup::lfo},
    {5, 4, 4, "LFO 5", "LFO5", "lfo5", ModulationSourceGroup::lfo},
    {6, 5, 5, "LFO 6", "LFO6", "lfo6", ModulationSourceGroup::lfo},
    {ModulationSourceId::displace, 6, 6, "Displace", "DISP", "displace", ModulationSourceGroup::motion},
    {ModulationSourceId::affect, 7, 7, "Affect", "AFF", "affect", ModulationSourceGroup::motion},
    {ModulationSourceId::alter, 8, 8, "Alter", "ALT", "alter", ModulationSourceGroup::motion},
    {ModulationSourceId::stepSequencer1, 9, -1, "Step Sequencer 1", "", "", ModulationSourceGroup::stepSequencer},
    {ModulationSourceId::velocity, -1, -1, "Velocity", "", "", ModulationSourceGroup::performance},
    {ModulationSourceId::midiNote, -1, -1, "MIDI Note", "", "", ModulationSourceGroup::performance},
    {ModulationSourceId::modWheel, -1, -1, "Mod Wheel", "", "", ModulationSourceGroup::performance},
    {ModulationSourceId::randomPerHit, -1, -1, "Random Per Hit", "", "", ModulationSourceGroup::performance},
    {ModulationSourceId::continuousRandom, -1, -1, "Continuous Random", "", "", ModulationSourceGroup::performance},
    {ModulationSourceId::vesk, -1, -1, "Vesk", "", "", ModulationSourceGroup::performance},
    {ModulationSourceId::envelope, -1, -1, "Envelope", "", "", ModulationSourceGroup::performance},
    {ModulationSourceId::stepSequencer2, 10, -1, "Step Sequencer 2", "", "", ModulationSourceGroup::stepSequencer},
}};

namespace ModulationSourceTable
{
constexpr int clampIndex(int index, int count) noexcept
{
    return index < 0 ? 0 : (index >= count ? count - 1 : index);
}

template <int ModulationSourceRecord::*field, std::size_t count>
constexpr std::array<int, count> sourceIdsBy() noexcept
{
    std::array<int, count> ids{};
    for (const auto& row : modulationSources)
        if (row.*field >= 0)
            ids[static_cast<std::size_t>(row.*field)] = row.id;
    return ids;
}

inline constexpr auto byModulator = sourceIdsBy<&ModulationSourceRecord::modulator, static_cast<std::size_t>(numModulators)>();
inline constexpr auto byDisplay = sourceIdsBy<&ModulationSourceRecord::display, static_cast<std::size_t>(numDisplayedModulationSources)>();
} // namespace ModulationSourceTable

// The row of a source id, a modulator index or a display index; out-of-range numbers are clamped.
constexpr const ModulationSourceRecord& modulationSource(int id) noexcept
{
    return modulationSources[static_cast<std::size_t>(ModulationSourceTable::clampIndex(id, numModulationSources))];
}
constexpr const ModulationSourceRecord& modulationSourceOfModulator(int modulator) noexcept
{
    return modulationSource(ModulationSourceTable::byModulator[static_cast<std::size_t>(
        ModulationSourceTable::clampIndex(modulator, numModulators))]);
}
constexpr const ModulationSourceRecord& modulationSourceOfDisplay(int display) noexcept
{
    return modulationSource(ModulationSourceTable::byDisplay[static_cast<std::size_t>(
        ModulationSourceTable::clampIndex(display, numDisplayedModulationSources))]);
}
