#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// One preset of the embedded factory bank: its name and its own copy of the state blob.
struct FactoryPresetEntry
{
    juce::String name;
    juce::HeapBlock<char> data; // none when the record holds no data
    size_t size = 0;
};

// The factory bank ("ZVPBANK1", a little-endian record count of at most 2048, then the records:
// 16-bit name length, 32-bit data size, UTF-8 name, data). A bank is taken whole or not at all:
// a wrong magic, too many records or one that runs past the end leaves the list empty. Bytes
// after the last record are ignored.
void loadFactoryBank(const void* bank, size_t sizeInBytes, std::vector<FactoryPresetEntry>& entries);

// The bank compiled into the program, parsed into a new list.
std::vector<FactoryPresetEntry> loadEmbeddedFactoryBank();
