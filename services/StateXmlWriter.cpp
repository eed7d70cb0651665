#include "services/StateXmlWriter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ZorvStateXml
{
namespace
{
// The characters the framework writes as they are; every other one becomes a reference.
constexpr bool isPlainXmlCharacter(juce::uint32 c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '.'
           || c == ',' || c == ';' || c == ':' || c == '-' || c == '(' || c == ')' || c == '_' || c == '+' || c == '='
           || c == '?' || c == '!' || c == '$' || c == '#' || c == '@' || c == '[' || c == ']' || c == '/' || c == '|'
           || c == '*' || c == '%' || c == '~' || c == '{' || c == '}' || c == '\'' || c == '\\';
}

constexpr auto plainAsciiTable = [] {
    std::array<bool, 128> table{};
    for (juce::uint32 c = 0; c < 128; ++c)
        table[c] = isPlainXmlCharacter(c);
    return table;
}();

// The text being written, with room made ahead: a state is some thousand short pieces, each
// copied in place instead of appended through the string's own checks.
class TextOut
{
public:
    explicit TextOut(std::string& target) : text(target), used(target.size())
    {
        text.resize(std::max(text.capacity(), used + 256));
    }
    ~TextOut() { text.resize(used); }

    char* room(size_t count)
    {
        if (text.size() - used < count)
            text.resize(std::max(text.size() * 2, used + count));
        return text.data() + used;
    }
    void advance(size_t count) noexcept { used += count; }
    void put(char c) { *room(1) = c; ++used; }
    void put(const char* bytes, size_t count)
    {
        std::memcpy(room(count), bytes, count);
        used += count;
    }
    template <size_t N>
    void put(const char (&literal)[N])
    {
        put(literal, N - 1);
    }
    size_t size() const noexcept { return used; }
    char at(size_t index) const noexcept { return text[index]; }
    void truncate(size_t size) noexcept { used = size; }

private:
    std::string& text;
    size_t used;
};

void appendEscaped(TextOut& out, const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    for (size_t i = 0;;)
    {
        // Runs of plain ASCII go in at once; any other character is read as the framework's
        // writer reads it.
        const auto start = i;
        while (static_cast<unsigned char>(bytes[i]) < 0x80 && plainAsciiTable[static_cast<unsigned char>(bytes[i])])
            ++i;
        out.put(bytes + start, i - start);
        if (bytes[i] == 0)
            return;
        juce::CharPointer_UTF8 t(bytes + i);
        const auto c = static_cast<juce::uint32>(t.getAndAdvance());
        i = static_cast<size_t>(t.getAddress() - bytes);
        switch (c)
        {
            case '&': out.put("&amp;"); break;
            case '"': out.put("&quot;"); break;
            case '>': out.put("&gt;"); break;
            case '<': out.put("&lt;"); break;
            default:
            {
                // Line breaks too: inside an attribute they would read back as spaces.
                const auto number = std::to_string(static_cast<int>(c));
                out.put("&#");
                out.put(number.data(), number.size());
                out.put(';');
                break;
            }
        }
    }
}

void appendRaw(TextOut& out, const juce::String& text)
{
    out.put(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// A state repeats a few names thousands of times, and the framework pools names, so the last
// ones met are known by their address.
class NameCache
{
public:
    void append(TextOut& out, const juce::Identifier& name)
    {
        const auto* address = name.getCharPointer().getAddress();
        for (const auto& entry : entries)
            if (entry.address == address)
            {
                out.put(address, entry.length);
                return;
            }
        auto& entry = entries[next];
        next = (next + 1) % entries.size();
        entry.address = address;
        entry.length = name.toString().getNumBytesAsUTF8();
        out.put(address, entry.length);
    }

private:
    struct Entry
    {
        const char* address = nullptr;
        size_t length = 0;
    };
    std::array<Entry, 4> entries{};
    size_t next = 0;
};

// False at the first value the framework would write in another way (binary data as base64) or
// not at all (arrays, objects).
void appendDoubleTo(TextOut& out, double input);

// False when the framework would write the value in another way (binary data as base64) or not
// at all (arrays, objects).
bool appendProperty(TextOut& out, const juce::Identifier& name, const juce::var& value, NameCache& names)
{
    if (value.isBinaryData() || value.isArray() || value.isObject() || value.isMethod())
        return false;
    out.put(' ');
    names.append(out, name);
    out.put("=\"");
    if (value.isDouble())
        appendDoubleTo(out, static_cast<double>(value));
    else
        appendEscaped(out, value.toString());
    out.put('"');
    return true;
}

bool appendElement(TextOut& out, const juce::ValueTree& tree, NameCache& names,
                   const std::vector<PropertySetting>& settings)
{
    const auto tag = tree.getType();
    out.put('<');
    names.append(out, tag);
    const int numProperties = tree.getNumProperties();
    for (int i = 0; i < numProperties; ++i)
    {
        const auto name = tree.getPropertyName(i);
        const auto* value = tree.getPropertyPointer(name);
        if (value == nullptr)
            return false;
        for (const auto& setting : settings) // the last setting of a name is the one that stays
            if (setting.name == name && !value->equalsWithSameType(setting.value))
                value = &setting.value;
        if (!appendProperty(out, name, *value, names))
            return false;
    }
    for (size_t s = 0; s < settings.size(); ++s)
    {
        const auto& name = settings[s].name;
        if (tree.hasProperty(name))
            continue;
        bool firstOfItsName = true;
        for (size_t earlier = 0; earlier < s && firstOfItsName; ++earlier)
            firstOfItsName = settings[earlier].name != name;
        if (!firstOfItsName)
            continue;
        const juce::var* value = &settings[s].value;
        for (size_t later = s + 1; later < settings.size(); ++later)
            if (settings[later].name == name && !value->equalsWithSameType(settings[later].value))
                value = &settings[later].value;
        if (!appendProperty(out, name, *value, names))
            return false;
    }

    const int numChildren = tree.getNumChildren();
    if (numChildren == 0)
    {
        out.put("/>");
        return true;
    }
    out.put('>');
    static const std::vector<PropertySetting> none;
    for (int c = 0; c < numChildren; ++c)
        if (!appendElement(out, tree.getChild(c), names, none))
            return false;
    out.put("</");
    names.append(out, tag);
    out.put('>');
    return true;
}

void appendDigits(TextOut& out, std::uint64_t value, int minimumDigits)
{
    char digits[24];
    int count = 0;
    while (value != 0 || count < minimumDigits)
    {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    auto* destination = out.room(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        destination[i] = digits[count - 1 - i];
    out.advance(static_cast<size_t>(count));
}

// A 128-bit whole number in 32-bit limbs (portable; no compiler's wide type needed).
struct Wide
{
    std::array<std::uint64_t, 4> limbs{}; // least significant first, each below 2^32

    void multiplyBy(std::uint32_t factor) noexcept
    {
        std::uint64_t carry = 0;
        for (auto& limb : limbs)
        {
            const auto t = limb * factor + carry;
            limb = t & 0xffffffffu;
            carry = t >> 32;
        }
    }

    bool bit(int index) const noexcept { return ((limbs[static_cast<size_t>(index / 32)] >> (index % 32)) & 1u) != 0; }

    bool anyBitBelow(int index) const noexcept
    {
        for (int i = 0; i < index / 32; ++i)
            if (limbs[static_cast<size_t>(i)] != 0)
                return true;
        const auto mask = (std::uint64_t{1} << (index % 32)) - 1;
        return (limbs[static_cast<size_t>(index / 32)] & mask) != 0;
    }

    // Bits from index on (index 32..95), when they fit 64.
    std::uint64_t bitsFrom(int index) const noexcept
    {
        const auto word = static_cast<size_t>(index / 32);
        const int offset = index % 32;
        auto result = (limbs[word] | (word + 1 < limbs.size() ? limbs[word + 1] << 32 : 0u)) >> offset;
        if (offset > 0 && word + 2 < limbs.size())
            result |= limbs[word + 2] << (64 - offset);
        return result;
    }
};

// |input| rounded to the given places exactly as the C library's fixed notation rounds it (the
// exact binary value, ties to even), for 1e-5 < |input| < 1e6 and places up to 20: the scaled
// value stays below 2^120 and the rounded one below 2^64.
void appendFixedInRange(TextOut& out, double input, int places)
{
    int exponent = 0;
    const auto fraction = std::frexp(std::abs(input), &exponent); // |input| = fraction * 2^exponent
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const int shift = 53 - exponent; // 33..69 in this range

    Wide scaled;
    scaled.limbs[0] = mantissa & 0xffffffffu;
    scaled.limbs[1] = mantissa >> 32;
    for (int left = places; left > 0; left -= 9)
    {
        std::uint32_t factor = 1;
        for (int p = 0; p < std::min(left, 9); ++p)
            factor *= 10u;
        scaled.multiplyBy(factor);
    }
    auto rounded = scaled.bitsFrom(shift);
    if (scaled.bit(shift - 1) && (scaled.anyBitBelow(shift - 1) || (rounded & 1u) != 0))
        ++rounded;

    std::uint64_t power = 1;
    for (int p = 0; p < places; ++p)
        power *= 10u;
    if (std::signbit(input))
        out.put('-');
    appendDigits(out, rounded / power, 1);
    out.put('.');
    appendDigits(out, rounded % power, places);
}

void appendDoubleTo(TextOut& out, double input)
{
    // The framework's rules: whole numbers with one decimal, others fixed to a precision chosen by
    // magnitude with the trailing zeros dropped (one kept after the point), scientific notation
    // outside 1e-5..1e6. Only zero is common out there.
    const auto absInput = std::abs(input);
    if (!(absInput < 1.0e6 && absInput > 1.0e-5))
    {
        if (juce::exactlyEqual(input, 0.0))
        {
            if (std::signbit(input))
                out.put('-');
            out.put("0.0");
        }
        else
        {
            appendRaw(out, juce::var(input).toString());
        }
        return;
    }

    if (const auto whole = static_cast<int>(input); juce::exactlyEqual(static_cast<double>(whole), input))
    {
        if (whole < 0)
            out.put('-');
        appendDigits(out, static_cast<std::uint64_t>(std::abs(whole)), 1);
        out.put(".0");
        return;
    }

    int places = 10;
    if (absInput < 1.0)
        places = absInput >= 1.0e-1 ? 16 : absInput >= 1.0e-2 ? 17 : absInput >= 1.0e-3 ? 18 : absInput >= 1.0e-4 ? 19 : 20;
    else if (absInput < 1.0e3)
        places = absInput < 1.0e1 ? 15 : absInput < 1.0e2 ? 14 : 13;
    else
        places = absInput < 1.0e4 ? 12 : absInput < 1.0e5 ? 11 : 10;

    appendFixedInRange(out, input, places);
    // The text ends in the places after the point; at least one of them stays.
    auto end = out.size();
    for (int dropped = 0; dropped < places - 1 && out.at(end - 1) == '0'; ++dropped)
        --end;
    out.truncate(end);
}
bool appendTreeWith(std::string& out, const juce::ValueTree& tree, const std::vector<PropertySetting>& rootSettings)
{
    const auto start = out.size();
    bool written = false;
    {
        TextOut text(out);
        NameCache names;
        written = tree.isValid() && appendElement(text, tree, names, rootSettings);
        if (!written)
            text.truncate(start);
    }
    return written;
}

} // namespace

void appendDouble(std::string& out, double input)
{
    TextOut text(out);
    appendDoubleTo(text, input);
}

bool appendTree(std::string& out, const juce::ValueTree& tree)
{
    return appendTreeWith(out, tree, {});
}

void writeBinary(const juce::ValueTree& tree, juce::MemoryBlock& destination)
{
    writeBinary(tree, {}, destination);
}

void writeBinary(const juce::ValueTree& tree, const std::vector<PropertySetting>& rootSettings,
                 juce::MemoryBlock& destination)
{
    std::string text;
    text.reserve(256 * 1024);
    text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    if (!appendTreeWith(text, tree, rootSettings))
    {
        auto copy = tree.createCopy();
        for (const auto& setting : rootSettings)
            copy.setProperty(setting.name, setting.value, nullptr);
        destination.reset();
        if (const auto xml = copy.createXml())
            juce::AudioProcessor::copyXmlToBinary(*xml, destination);
        return;
    }

    // copyXmlToBinary's layout: its magic number, the text's length, the text, a zero byte.
    constexpr juce::uint32 magicXmlNumber = 0x21324356;
    const auto length = static_cast<juce::uint32>(text.size());
    destination.setSize(8 + text.size() + 1, false);
    auto* bytes = static_cast<char*>(destination.getData());
    const juce::uint32 header[2] = {juce::ByteOrder::swapIfBigEndian(magicXmlNumber), juce::ByteOrder::swapIfBigEndian(length)};
    std::memcpy(bytes, header, sizeof(header));
    std::memcpy(bytes + 8, text.data(), text.size());
    bytes[8 + text.size()] = 0;
}
} // namespace ZorvStateXml
