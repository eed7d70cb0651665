/*
 * Unpacks a block of bytes into a list of named presets. The parser checks the fixed 12-byte
 * start, then walks the records with one running offset, decoding each name and copying its data
 * into memory the entry owns, so the list does not depend on the source bytes afterwards. The
 * embedded bank goes through the same checks as a bank passed in by a caller.
 */
#include "editor/presets/FactoryPresetBank.h"

#include "ZorvBinaryData.h"

#include <cstring>

namespace
{
constexpr char bankMagic[8] = {'Z', 'V', 'P', 'B', 'A', 'N', 'K', '1'};
constexpr std::uint32_t maxBankRecords = 2048;
constexpr size_t recordHeaderBytes = 6;

// Starts at the last byte, the most significant one, and shifts it up as lower bytes follow: 0x34,
// 0x12 with count 2 gives 0x1234. The result holds at most four bytes.
std::uint32_t readLittleEndian(const unsigned char* bytes, int count)
{
    std::uint32_t value = 0;
    for (int i = count; --i >= 0;)
        value = (value << 8) | bytes[i];
    return value;
}

// A name that is not valid UTF-8 keeps its ASCII characters; the others become question marks.
juce::String decodeName(const char* text, size_t length)
{
    if (juce::CharPointer_UTF8::isValidString(text, static_cast<int>(length)))
        return juce::String(juce::CharPointer_UTF8(text), juce::CharPointer_UTF8(text + length));
    juce::String name;
    name.preallocateBytes(length);
    for (size_t i = 0; i < length; ++i)
        name += static_cast<unsigned char>(text[i]) < 0x80 ? text[i] : '?';
    return name;
}
} // namespace

void loadFactoryBank(const void* bank, size_t sizeInBytes, std::vector<FactoryPresetEntry>& entries)
{
    entries.clear();
    const auto* bytes = static_cast<const unsigned char*>(bank);
    // The order matters: null and size are ruled out before memcmp reads the eight magic bytes.
    if (bytes == nullptr || sizeInBytes < sizeof(bankMagic) + 4 || std::memcmp(bytes, bankMagic, sizeof(bankMagic)) != 0)
        return;

    const auto count = readLittleEndian(bytes + 8, 4);
    if (count > maxBankRecords)
        return;
    entries.reserve(count);

    // Records begin after 8 magic bytes and the 4-byte count. The offset never passes sizeInBytes,
    // so the subtraction below cannot wrap.
    size_t offset = 12;
    for (std::uint32_t record = 0; record < count; ++record)
    {
        // Every length is checked against what is left, so no sum can overflow.
        const auto left = sizeInBytes - offset;
        if (left < recordHeaderBytes)
        {
            entries.clear();
            return;
        }
        const size_t nameLength = readLittleEndian(bytes + offset, 2);
        const size_t dataSize = readLittleEndian(bytes + offset + 2, 4);
        // The second subtraction relies on the first test having passed. With 20 bytes left and a
        // 10-byte name, the data may take at most 4.
        if (nameLength > left - recordHeaderBytes || dataSize > left - recordHeaderBytes - nameLength)
        {
            entries.clear();
            return;
        }

        const auto* name = bytes + offset + recordHeaderBytes;
        FactoryPresetEntry entry;
        entry.name = decodeName(reinterpret_cast<const char*>(name), nameLength);
        entry.size = dataSize;
        if (dataSize > 0)
        {
            entry.data.malloc(dataSize);
            std::memcpy(entry.data.get(), name + nameLength, dataSize);
        }
        entries.push_back(std::move(entry));
        offset += recordHeaderBytes + nameLength + dataSize;
    }
}

std::vector<FactoryPresetEntry> loadEmbeddedFactoryBank()
{
    std::vector<FactoryPresetEntry> entries;
    loadFactoryBank(ZorvBinaryData::factory_presets_zvpbank,
                    static_cast<size_t>(ZorvBinaryData::factory_presets_zvpbankSize), entries);
    return entries;
}
