#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <optional>
#include <string_view>

// Readers for XML and JSON that come from outside the program: host states, presets, map,
// settings and profile files, the update manifest and the update state file. Each accepts only
// strict UTF-8 (a leading byte-order mark is skipped; the text ends at a zero byte, as the
// framework's strings do), refuses anything beyond its limits, always terminates in time linear
// in the input, recurses at most to the depth limit and lets no exception out: anything it does
// not accept yields nothing.
namespace ZorvGuarded
{
struct Limits
{
    size_t maxBytes = 4 * 1024 * 1024;
    // Elements (XML) or arrays and objects (JSON) inside one another; never more than 256.
    int maxDepth = 64;
    // Elements and text nodes (XML) or values (JSON) of one document.
    int maxNodes = 65536;
    // Attributes of one element, members of one object.
    int maxAttributes = 512;
    // Distinct tag, attribute and member names of one document: the framework interns every
    // name for the life of the process.
    int maxDistinctNames = 4096;
};

// XML of our own formats: elements, attributes in either quotes, text, CDATA, comments and
// processing instructions. Refused: a document type or any other "<!" declaration, references
// other than the five predefined entities and character references, an attribute given twice,
// an attribute named "base64:..." (the value-tree conversion would decode it to binary with a
// size taken from the text), names other than ASCII letters, digits and "_:.-". Whitespace-only
// text is dropped. Anything after the root element is ignored.
std::unique_ptr<juce::XmlElement> parseXmlGuarded(const void* data, size_t sizeInBytes, const Limits& limits = {});
std::unique_ptr<juce::XmlElement> parseXmlGuarded(const juce::MemoryBlock& data, const Limits& limits = {});
std::unique_ptr<juce::XmlElement> parseXmlGuarded(const juce::String& text, const Limits& limits = {});
// Nothing for a missing path, a folder, an unreadable file or one larger than the limit.
std::unique_ptr<juce::XmlElement> parseXmlFileGuarded(const juce::File& file, const Limits& limits = {});

// The framework's binary form of a state: "VC2!", the 32-bit little-endian text length L, the
// text; min(L, size - 8) bytes of text are read. Nothing when the blob is 8 bytes or shorter, has
// another magic or L, read as signed, is 0 or less.
std::unique_ptr<juce::XmlElement> parseXmlFromBinaryGuarded(const void* data, int sizeInBytes,
                                                            const Limits& limits = {});

// An attribute of the elements of one name directly below the root.
struct NumberAttribute
{
    std::string_view element;
    std::string_view attribute;
};

// The same reading of the same binary form, straight into what juce::ValueTree::fromXml makes of
// the elements (text content is dropped); an invalid tree where that reader gives nothing. Where
// numbers names an attribute, a value of it that parseNumber reads is held as that double instead
// of its text.
juce::ValueTree parseValueTreeFromBinaryGuarded(const void* data, int sizeInBytes,
                                                const std::optional<NumberAttribute>& numbers = {},
                                                const Limits& limits = {});

// Strict JSON (RFC 8259): double-quoted strings only, no duplicate member names, numbers as int,
// 64-bit int or double as the framework's reader gives them; a number that does not fit a finite
// double refuses the document.
std::optional<juce::var> parseJsonGuarded(const void* data, size_t sizeInBytes, const Limits& limits = {});
std::optional<juce::var> parseJsonGuarded(const juce::String& text, const Limits& limits = {});
std::optional<juce::var> parseJsonFileGuarded(const juce::File& file, const Limits& limits = {});

// A whole file, read up to the limit whatever size it claims; nothing for a missing path, a
// folder, an unreadable file or one larger than the limit.
std::optional<juce::MemoryBlock> loadFileGuarded(const juce::File& file, size_t maxBytes);

// RFC 3629 UTF-8: no overlong forms, surrogates or code points above U+10FFFF.
bool isValidUtf8(const void* data, size_t sizeInBytes) noexcept;

// Numbers stored as text. Blanks at both ends are allowed; the rest must be an optional sign,
// digits with at most one point, and an optional exponent. Nothing for other text ("1.2.3",
// "1e", "--1", "nan") and for values that are not finite doubles ("1e9999999999").
std::optional<double> parseNumber(const juce::String& text);
// The form parseNumber accepts, whether or not the value fits a double.
bool isNumberText(const juce::String& text);
// A bool, int, 64-bit int or finite double as itself, a string as parseNumber reads it.
std::optional<double> numberFromVar(const juce::var& value);
// A comma-separated list of short items such as numbers, split without the framework's
// tokeniser (which misreads broken UTF-8): the items between commas, blanks at their ends
// removed, empty ones kept. Nothing when the text holds a byte outside printable ASCII and blanks.
std::optional<juce::StringArray> splitAsciiList(const juce::String& text);

// numberFromVar when the value also fits a float.
std::optional<float> floatFromVar(const juce::var& value);
// numberFromVar saturated to the int range and truncated toward zero (a text beyond the double
// range saturates too), the fallback when it is no number.
int wholeNumberFromVar(const juce::var& value, int fallback);
// A bool as itself; a number is true when it is not 0; a string when it is "true" or "yes" in any
// letter case or a number whose whole part is not 0 (as the framework reads text); the fallback
// when the value is void or of another kind.
bool truthFromVar(const juce::var& value, bool fallback);
} // namespace ZorvGuarded
