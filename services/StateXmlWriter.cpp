#include "services/StateXmlWriter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <charconv>
#include <cmath>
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

void appendEscaped(std::string& out, const juce::String& text)
{
    for (auto t = text.getCharPointer();;)
    {
        const auto c = static_cast<juce::uint32>(t.getAndAdvance());
        if (c == 0)
            return;
        if (isPlainXmlCharacter(c))
        {
            out += static_cast<char>(c);
            continue;
        }
        switch (c)
        {
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            case '>': out += "&gt;"; break;
            case '<': out += "&lt;"; break;
            default:
                // Line breaks too: inside an attribute they would read back as spaces.
                out += "&#";
                out += std::to_string(static_cast<int>(c));
                out += ';';
                break;
        }
    }
}

void appendRaw(std::string& out, const juce::String& text)
{
    out.append(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// False at the first value the framework would write in another way (binary data as base64) or
// not at all (arrays, objects).
bool appendElement(std::string& out, const juce::ValueTree& tree)
{
    const auto tag = tree.getType().toString();
    out += '<';
    appendRaw(out, tag);
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName(i);
        const auto* value = tree.getPropertyPointer(name);
        if (value == nullptr || value->isBinaryData() || value->isArray() || value->isObject() || value->isMethod())
            return false;
        out += ' ';
        appendRaw(out, name.toString());
        out += "=\"";
        if (value->isDouble())
            appendDouble(out, static_cast<double>(*value));
        else
            appendEscaped(out, value->toString());
        out += '"';
    }
    if (tree.getNumChildren() == 0)
    {
        out += "/>";
        return true;
    }
    out += '>';
    for (const auto& child : tree)
        if (!appendElement(out, child))
            return false;
    out += "</";
    appendRaw(out, tag);
    out += '>';
    return true;
}

void appendFixed(std::string& out, double value, int places)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, places);
    if (result.ec != std::errc())
    {
        appendRaw(out, juce::var(value).toString());
        return;
    }
    out.append(buffer, result.ptr);
}
} // namespace

void appendDouble(std::string& out, double input)
{
    // The framework's rules: whole numbers with one decimal, others fixed to a precision chosen by
    // magnitude with the trailing zeros dropped (one kept after the point), scientific notation
    // outside 1e-5..1e6. Only zero is common out there.
    const auto absInput = std::abs(input);
    if (!(absInput < 1.0e6 && absInput > 1.0e-5))
    {
        if (input == 0.0)
            out += std::signbit(input) ? "-0.0" : "0.0";
        else
            appendRaw(out, juce::var(input).toString());
        return;
    }

    if (static_cast<double>(static_cast<int>(input)) == input)
    {
        appendFixed(out, input, 1);
        return;
    }

    int places = 10;
    if (absInput < 1.0)
        places = absInput >= 1.0e-1 ? 16 : absInput >= 1.0e-2 ? 17 : absInput >= 1.0e-3 ? 18 : absInput >= 1.0e-4 ? 19 : 20;
    else if (absInput < 1.0e3)
        places = absInput < 1.0e1 ? 15 : absInput < 1.0e2 ? 14 : 13;
    else
        places = absInput < 1.0e4 ? 12 : absInput < 1.0e5 ? 11 : 10;

    const auto start = out.size();
    appendFixed(out, input, places);
    const auto point = out.find('.', start);
    if (point == std::string::npos)
        return;
    auto end = out.size();
    while (end > point + 2 && out[end - 1] == '0')
        --end;
    out.resize(end);
}

bool appendTree(std::string& out, const juce::ValueTree& tree)
{
    const auto start = out.size();
    if (tree.isValid() && appendElement(out, tree))
        return true;
    out.resize(start);
    return false;
}

void writeBinary(const juce::ValueTree& tree, juce::MemoryBlock& destination)
{
    std::string text;
    text.reserve(256 * 1024);
    text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    if (!appendTree(text, tree))
    {
        destination.reset();
        if (const auto xml = tree.createXml())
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
