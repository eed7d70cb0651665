/*
 * Turns outside XML and JSON into framework objects under limits on bytes, depth, nodes, names and
 * attributes, or yields nothing at all. Parsing runs inside guarded(): documentText() narrows the
 * bytes to checked UTF-8, then a reader walks that view by recursive descent while a Budget
 * counts. A breach throws Refused, which guarded() turns into an empty result, so the readers need
 * no error returns. XmlReader leaves the building to a sink, so one grammar yields either
 * XmlElements or a ValueTree. The helpers at the end read numbers, lists and truth values from
 * texts and vars.
 */
#include "services/GuardedReader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace ZorvGuarded
{
namespace
{
// The readers recurse once per nesting level, so a larger maxDepth from a caller is cut to this
// value to keep the stack use bounded.
constexpr int depthCeiling = 256;
constexpr juce::uint32 binaryXmlMagic = 0x21324356; // "VC2!"

// Thrown by refuse() and caught in guarded(). It carries no reason, because callers learn only
// that the input was not taken.
struct Refused
{
};

[[noreturn]] void refuse()
{
    throw Refused{};
}

bool isBlank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

// The text of a document: cut at the first zero byte, without a leading byte-order mark, strict
// UTF-8 and within the size limit; nothing otherwise.
std::optional<std::string_view> documentText(const void* data, size_t size, const Limits& limits)
{
    if (data == nullptr || size == 0)
        return std::nullopt;
    const auto* bytes = static_cast<const char*>(data);
    // The cut comes before the size check, so zero padding behind a document does not count
    // towards maxBytes.
    if (const auto* zero = static_cast<const char*>(std::memchr(bytes, 0, size)))
        size = static_cast<size_t>(zero - bytes);
    if (size > limits.maxBytes || !isValidUtf8(bytes, size))
        return std::nullopt;
    std::string_view text(bytes, size);
    if (text.substr(0, 3) == "\xef\xbb\xbf")
        text.remove_prefix(3);
    return text;
}

// Picks one to four bytes by range and puts six bits in each continuation byte: 0x20ac becomes
// 0xe2 0x82 0xac. The value is not checked here, so callers must have passed it through
// isScalarValue() first.
void appendUtf8(std::string& out, juce::uint32 c)
{
    if (c < 0x80)
    {
        out += static_cast<char>(c);
    }
    else if (c < 0x800)
    {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
    else
    {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

// Zero is excluded along with the surrogates, because a zero character would end a framework
// string early.
bool isScalarValue(juce::uint32 c) noexcept
{
    return c > 0 && c <= 0x10ffff && (c < 0xd800 || c > 0xdfff);
}

std::string_view withoutBlanks(std::string_view s) noexcept
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Sign, digits with at most one point, optional exponent: the whole text, nothing else. Longer
// texts are no number anyone wrote; the bound also keeps the conversion cheap.
bool hasNumberForm(std::string_view s)
{
    if (s.empty() || s.size() > 400)
        return false;
    size_t i = 0;
    const auto digits = [&] {
        const auto start = i;
        while (i < s.size() && isDigit(s[i]))
            ++i;
        return i - start;
    };
    if (s[i] == '+' || s[i] == '-')
        ++i;
    auto mantissa = digits();
    if (i < s.size() && s[i] == '.')
    {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
    {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    // Anything left over, such as the ".3" of "1.2.3", means the text as a whole is no number.
    return i == s.size();
}

// A number text's value (blanks at both ends allowed); beyond the double range an infinity of
// its sign, below it 0.
std::optional<double> saturatedNumberOf(std::string_view text)
{
    const auto s = withoutBlanks(text);
    if (!hasNumberForm(s))
        return std::nullopt;
    // The conversion takes no plus sign; it never overflows, it reports the range instead.
    const auto* first = s.data() + (s[0] == '+' ? 1 : 0);
    const auto* last = s.data() + s.size();
    double value = 0.0;
    // from_chars takes the point as the decimal mark whatever the locale is.
    const auto result = std::from_chars(first, last, value);
    if (result.ec == std::errc::result_out_of_range)
    {
        // The range error does not tell too large from too small, so the sign of the exponent
        // decides: "1e-999" gives 0 and "-1e999" gives minus infinity.
        const auto exponent = s.find_first_of("eE");
        const bool tiny = exponent != std::string_view::npos && s.substr(exponent + 1, 1) == "-";
        const bool negative = s[0] == '-';
        return tiny ? 0.0 : (negative ? -1.0 : 1.0) * std::numeric_limits<double>::infinity();
    }
    if (result.ec != std::errc() || result.ptr != last)
        return std::nullopt;
    return value;
}

// The view points into the string's own storage, so the string must outlive it.
std::string_view bytesOf(const juce::String& text) noexcept
{
    return {text.toRawUTF8(), text.getNumBytesAsUTF8()};
}

juce::String stringOf(std::string_view utf8)
{
    return juce::String::fromUTF8(utf8.data(), static_cast<int>(utf8.size()));
}

// Counts what a document may hold in all.
class Budget
{
public:
    // The depth limit is held between 1 and depthCeiling, so a root element is let in even when
    // maxDepth is 0 or negative.
    explicit Budget(const Limits& l) : limits(l), maxDepth(juce::jlimit(1, depthCeiling, l.maxDepth)) {}

    void node()
    {
        // Counted before the comparison: with maxNodes at 3, the third node passes and the fourth
        // is refused.
        if (++nodes > limits.maxNodes)
            refuse();
    }

    void name(std::string_view text)
    {
        // While there is room the name is simply inserted, and a repeat changes nothing. Once the
        // set is full only names already in it pass: with a limit of 2, "a", "b", "a" are accepted
        // and "c" is refused.
        if (names.size() < static_cast<size_t>(std::max(0, limits.maxDistinctNames)))
            names.emplace(text);
        else if (names.find(std::string(text)) == names.end())
            refuse();
    }

    void enter(int depth) const
    {
        if (depth > maxDepth)
            refuse();
    }

    // Held by reference, so the caller's limits must outlive the reader.
    const Limits& limits;

private:
    const int maxDepth;
    int nodes = 0;
    std::unordered_set<std::string> names;
};

//==============================================================================
// Builds the framework's XML elements.
struct XmlElementSink
{
    using Node = std::unique_ptr<juce::XmlElement>;

    static Node element(const juce::Identifier& tag) { return std::make_unique<juce::XmlElement>(tag); }
    static void attribute(Node& element, const juce::Identifier& name, std::string_view, std::string_view value, int)
    {
        element->setAttribute(name, stringOf(value));
    }
    static void text(std::vector<Node>& children, std::string_view value)
    {
        children.push_back(Node(juce::XmlElement::createTextElement(stringOf(value))));
    }
    static void attachChildren(Node& element, std::vector<Node>& children)
    {
        // Prepending costs the same for each child, whereas appending would walk the list of
        // siblings every time. Going backwards keeps the document order, and the element takes
        // ownership of each released child.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            element->prependChildElement(it->release());
    }
};

// Builds what ValueTree::fromXml makes of those elements (text is dropped), with the number texts
// of one attribute of the root's children held as doubles when asked.
struct ValueTreeSink
{
    using Node = juce::ValueTree;

    // Names the one element type and attribute whose texts become doubles; when it is not set,
    // every property stays a string.
    std::optional<NumberAttribute> numbers;

    static Node element(const juce::Identifier& tag) { return juce::ValueTree(tag); }
    void attribute(Node& element, const juce::Identifier& name, std::string_view nameText, std::string_view value,
                   int depth) const
    {
        // Depth 2 means a direct child of the root. A text that is no finite number falls through
        // to the line below the block and is kept as a string.
        if (numbers && depth == 2 && nameText == numbers->attribute
            && bytesOf(element.getType().toString()) == numbers->element)
            if (const auto number = saturatedNumberOf(value); number && std::isfinite(*number))
            {
                element.setProperty(name, *number, nullptr);
                return;
            }
        element.setProperty(name, stringOf(value), nullptr);
    }
    static void text(std::vector<Node>&, std::string_view) {}
    static void attachChildren(Node& element, std::vector<Node>& children)
    {
        for (const auto& child : children)
            element.appendChild(child, nullptr);
    }
};

// Reads by recursive descent: pos only moves forward, and each method picks up where the last one
// stopped. The sink hears of an element first, then of its attributes in order, and last of its
// gathered children.
template <typename Sink>
class XmlReader
{
public:
    using Node = typename Sink::Node;

    XmlReader(std::string_view textToRead, const Limits& limits, Sink builder = {})
        : text(textToRead), budget(limits), sink(std::move(builder))
    {
    }

    // Passes over declarations, processing instructions and comments until the root element
    // starts. It returns as soon as the root is closed, so whatever follows the root is left
    // unread.
    Node read()
    {
        for (;;)
        {
            skipBlanks();
            if (startsWith("<?"))
                skipPast("?>");
            else if (startsWith("<!--"))
                skipPast("-->");
            else if (startsWith("<!"))
                refuse(); // document types bring entities and external references
            else if (startsWith("<"))
                return readElement(1);
            else
                refuse();
        }
    }

private:
    bool atEnd() const noexcept { return pos >= text.size(); }
    // The zero returned at the end cannot be confused with content, because documentText() cuts
    // the text before its first zero byte.
    char peek() const noexcept { return atEnd() ? '\0' : text[pos]; }
    // Near the end substr() gives a shorter piece and the comparison just fails. A start beyond
    // the end would throw, which a noexcept method cannot pass on, so pos must never exceed
    // text.size().
    bool startsWith(std::string_view s) const noexcept { return text.substr(pos, s.size()) == s; }

    void expect(char c)
    {
        if (peek() != c)
            refuse();
        ++pos;
    }

    void skipBlanks() noexcept
    {
        while (!atEnd() && isBlank(text[pos]))
            ++pos;
    }

    void skipPast(std::string_view terminator)
    {
        // The search starts behind the first two characters, so the "?" of "<?" cannot double as
        // the start of "?>".
        const auto found = text.find(terminator, pos + 2);
        if (found == std::string_view::npos)
            refuse();
        pos = found + terminator.size();
    }

    static bool isNameStart(char c) noexcept
    {
        // Names are ASCII only: a byte of a multi-byte character is no name character, so a name
        // with an accented letter is refused.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    }

    static bool isNameChar(char c) noexcept { return isNameStart(c) || isDigit(c) || c == '-' || c == '.'; }

    // The result is a view of the document, not of a buffer, so it stays valid through later
    // reads. readContent() depends on this when it compares the end tag with the start tag.
    std::string_view readName()
    {
        const auto start = pos;
        if (!isNameStart(peek()))
            refuse();
        while (!atEnd() && isNameChar(text[pos]))
            ++pos;
        const auto name = text.substr(start, pos - start);
        if (findRecentName(name) == nullptr) // a recent name was counted when it was first met
            budget.name(name);
        return name;
    }

    // The names a document repeats (a state's "PARAM", "id" and "value" a few thousand times),
    // kept as the framework's strings for the last few met, so that each costs one comparison
    // instead of a conversion and a lookup in the framework's pool.
    struct RecentName
    {
        // An empty text marks a slot not yet used; a name that was read is never empty.
        std::string text;
        juce::String string;
        // Filled on first request, since making an identifier goes through the framework's pool.
        std::optional<juce::Identifier> identifier;
    };

    RecentName* findRecentName(std::string_view name) noexcept
    {
        // Names come round in a fixed cycle (tag, attributes, next tag), and each is looked up
        // twice in a row, so the search starts at the last one found.
        for (size_t k = 0; k < recentNames.size(); ++k)
        {
            // The search wraps round: with lastFound at 6 it visits slots 6, 7, 0, 1 and so on up
            // to 5.
            const auto index = (lastFound + k) % recentNames.size();
            auto& recent = recentNames[index];
            if (!recent.text.empty() && recent.text == name)
            {
                lastFound = index;
                return &recent;
            }
        }
        return nullptr;
    }

    // Valid until the next call.
    RecentName& recentName(std::string_view name)
    {
        if (auto* found = findRecentName(name))
            return *found;
        // The slot filled longest ago is overwritten, however recently it was found.
        auto& slot = recentNames[nextRecentName];
        nextRecentName = (nextRecentName + 1) % recentNames.size();
        slot.text.assign(name.data(), name.size());
        slot.string = stringOf(name);
        // Without the reset, identifierOf() would return the identifier of the name that held this
        // slot before.
        slot.identifier.reset();
        return slot;
    }

    // Returned by value, because the slot behind it may be given to another name by the next call.
    juce::Identifier identifierOf(std::string_view name)
    {
        auto& recent = recentName(name);
        if (!recent.identifier)
            recent.identifier = juce::Identifier(recent.string);
        return *recent.identifier;
    }

    // After '&': one of the five predefined entities or a character reference.
    void readReference(std::string& out)
    {
        // At most ten characters may stand before the semicolon. The highest character, as
        // "#x10ffff" or "#1114111", takes eight.
        const auto semicolon = text.find(';', pos);
        if (semicolon == std::string_view::npos || semicolon - pos > 10)
            refuse();
        const auto body = text.substr(pos, semicolon - pos);
        pos = semicolon + 1;

        if (body == "lt")
            out += '<';
        else if (body == "gt")
            out += '>';
        else if (body == "amp")
            out += '&';
        else if (body == "quot")
            out += '"';
        else if (body == "apos")
            out += '\'';
        else if (body.size() > 1 && body[0] == '#')
        {
            // Only a small x marks a hexadecimal reference; "#X41" is tried as decimal and
            // refused.
            const bool hex = body[1] == 'x';
            const auto digits = body.substr(hex ? 2 : 1);
            juce::uint32 c = 0;
            // Every digit must be consumed: "#x20ac" gives 0x20ac, while "#12z" stops at the z and
            // is refused. A number too large for 32 bits comes back as an error, so it cannot wrap
            // round to a valid character.
            const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), c, hex ? 16 : 10);
            if (digits.empty() || result.ec != std::errc() || result.ptr != digits.data() + digits.size()
                || !isScalarValue(c))
                refuse();
            appendUtf8(out, c);
        }
        else
        {
            refuse();
        }
    }

    // The value's text: a view of the document where it holds no reference, else of a scratch
    // copy that is valid until the next call.
    std::string_view readAttributeValue()
    {
        const auto quote = peek();
        // Either quote mark may open the value, and only the same one closes it; the other is
        // plain text inside.
        if (quote != '"' && quote != '\'')
            refuse();
        ++pos;
        const auto start = pos;
        auto stop = pos;
        while (stop < text.size() && text[stop] != quote && text[stop] != '<' && text[stop] != '&')
            ++stop;
        if (stop == text.size())
            refuse();
        if (text[stop] == quote)
        {
            pos = stop + 1;
            return text.substr(start, stop - start);
        }
        // A '&' or '<' stopped the scan. The part before it is kept and the rest is read character
        // by character: for "a&amp;b" scratch starts as "a", the reference adds "&" and the loop
        // adds "b". A raw '<' is refused in the first round.
        scratch.assign(text.data() + start, stop - start);
        for (pos = stop;;)
        {
            if (atEnd())
                refuse();
            const auto c = text[pos];
            if (c == quote)
            {
                ++pos;
                return scratch;
            }
            if (c == '<')
                refuse();
            ++pos;
            if (c == '&')
                readReference(scratch);
            else
                scratch += c;
        }
    }

    // At '<' of a start tag.
    Node readElement(int depth)
    {
        // Depth and node count are checked before anything is built, so a refused element costs no
        // memory and no further recursion.
        budget.enter(depth);
        budget.node();
        ++pos;
        const auto tag = readName();
        // The framework pools tag names either way; from an identifier it finds no pool entry again.
        auto element = Sink::element(identifierOf(tag));
        // Attributes are read before any child, so one list serves every element.
        auto& names = attributeNames;
        names.clear();

        for (;;)
        {
            // Remembered so that the loop can tell whether any blank stood before the next
            // attribute.
            const auto before = pos;
            skipBlanks();
            if (startsWith("/>"))
            {
                pos += 2;
                return element;
            }
            if (peek() == '>')
            {
                ++pos;
                break;
            }
            if (pos == before)
                refuse(); // attributes are separated by blanks

            const auto nameText = readName();
            // The framework's value trees treat an attribute with this prefix as binary data in
            // text form, not as a plain property.
            if (nameText.substr(0, 7) == "base64:")
                refuse();
            const auto name = identifierOf(nameText);
            // A repeated attribute is refused rather than overwriting the first. The search is
            // linear, which stays cheap because maxAttributes bounds the list.
            if (std::find(names.begin(), names.end(), name) != names.end()
                || static_cast<int>(names.size()) >= budget.limits.maxAttributes)
                refuse();
            names.push_back(name);

            skipBlanks();
            expect('=');
            skipBlanks();
            // The value may be a view of scratch, so the sink must copy it before the next
            // attribute is read.
            sink.attribute(element, name, nameText, readAttributeValue(), depth);
        }

        readContent(element, tag, depth);
        return element;
    }

    // Handles all that stands between start and end tag. Text pieces gather in pendingText until a
    // child or the end tag closes the run, and comments do not break it, so "a<!-- x -->b" gives
    // the single text "ab".
    void readContent(Node& element, std::string_view tag, int depth)
    {
        // Children are collected and attached at the end, each in constant time.
        std::vector<Node> children;
        std::string pendingText;

        const auto flushText = [&] {
            // A run of nothing but blanks is dropped as layout. The test also holds for an empty
            // run, so no empty text node is made.
            if (std::all_of(pendingText.begin(), pendingText.end(), isBlank))
            {
                pendingText.clear();
                return;
            }
            // Text counts as a node even when the sink drops it, so both sinks accept and refuse
            // the same documents.
            budget.node();
            Sink::text(children, pendingText);
            pendingText.clear();
        };

        for (;;)
        {
            if (atEnd())
                refuse();
            const auto c = text[pos];
            if (c == '&')
            {
                ++pos;
                readReference(pendingText);
            }
            else if (c != '<')
            {
                // Plain text is taken in one piece up to the next markup. When there is none, pos
                // moves to the end and the next round refuses, because the end tag is missing.
                const auto next = text.find_first_of("<&", pos);
                const auto end = next == std::string_view::npos ? text.size() : next;
                pendingText.append(text.data() + pos, end - pos);
                pos = end;
            }
            else if (startsWith("</"))
            {
                pos += 2;
                const auto name = readName();
                skipBlanks();
                expect('>');
                // Tags must close in order, so "<a><b></a>" is refused at the end tag of the inner
                // element.
                if (name != tag)
                    refuse();
                // Text behind the last child is still pending here and would be lost if the
                // children were attached first.
                flushText();
                Sink::attachChildren(element, children);
                return;
            }
            else if (startsWith("<!--"))
            {
                skipPast("-->");
            }
            else if (startsWith("<![CDATA["))
            {
                // Nine characters is the length of "<![CDATA[". The content is taken as it stands,
                // so a '&' in it starts no reference.
                const auto start = pos + 9;
                const auto end = text.find("]]>", start);
                if (end == std::string_view::npos)
                    refuse();
                pendingText.append(text.data() + start, end - start);
                pos = end + 3;
            }
            else if (startsWith("<!"))
            {
                // Comments and CDATA sections are matched above, so this branch must stay below
                // them; it gets the remaining "<!" forms, document types among them.
                refuse();
            }
            else if (startsWith("<?"))
            {
                skipPast("?>");
            }
            else
            {
                // Flushing before the child is read keeps texts and children in document order.
                flushText();
                children.push_back(readElement(depth + 1));
            }
        }
    }

    // A view of the caller's bytes, which must stay alive and unchanged while the reader runs.
    std::string_view text;
    size_t pos = 0;
    Budget budget;
    Sink sink;
    std::string scratch;
    std::vector<juce::Identifier> attributeNames;
    std::array<RecentName, 8> recentNames;
    // The slot to overwrite next. lastFound is only where a search begins, so an outdated value
    // there costs time but never gives a wrong name.
    size_t nextRecentName = 0;
    size_t lastFound = 0;
};

//==============================================================================
class JsonReader
{
public:
    JsonReader(std::string_view textToRead, const Limits& limits) : text(textToRead), budget(limits) {}

    juce::var read()
    {
        auto result = readValue(0);
        skipBlanks();
        // The whole text must be one value with nothing but blanks behind it, so "1 2" is refused.
        if (pos != text.size())
            refuse();
        return result;
    }

private:
    char peek() const noexcept { return pos < text.size() ? text[pos] : '\0'; }

    void skipBlanks() noexcept
    {
        while (pos < text.size() && isBlank(text[pos]))
            ++pos;
    }

    // Looks no further than the word itself: in "truex" the x is left for the caller, which finds
    // neither a separator nor the end there and refuses.
    void expectWord(std::string_view word)
    {
        if (text.substr(pos, word.size()) != word)
            refuse();
        pos += word.size();
    }

    juce::var readValue(int depth)
    {
        skipBlanks();
        // Scalars count as nodes just like objects and arrays, so a long flat list is bounded too.
        budget.node();
        switch (peek())
        {
            case '{': return readObject(depth + 1);
            case '[': return readArray(depth + 1);
            case '"': return stringOf(readString());
            case 't': expectWord("true"); return true;
            case 'f': expectWord("false"); return false;
            case 'n': expectWord("null"); return {};
            // Any other character goes to readNumber(), which refuses whatever starts no number,
            // including the zero that peek() gives at the end of the text.
            default: return readNumber();
        }
    }

    juce::var readObject(int depth)
    {
        budget.enter(depth);
        ++pos;
        // The counted pointer frees the object if a refusal unwinds from here; the returned var
        // takes a share of its own.
        auto object = juce::DynamicObject::Ptr(new juce::DynamicObject());
        skipBlanks();
        if (peek() == '}')
        {
            ++pos;
            return object.get();
        }
        for (int members = 0;; ++members)
        {
            skipBlanks();
            // members holds the number already read, so with maxAttributes at 2 the third member
            // is refused. A key must also follow every comma, which rules out {"a":1,}.
            if (peek() != '"' || members >= budget.limits.maxAttributes)
                refuse();
            const auto key = readString();
            if (key.empty())
                refuse(); // the framework's names cannot be empty
            // Counted before the identifier is made, so a refused name never gets into the
            // framework's pool.
            budget.name(key);
            const juce::Identifier name(stringOf(key));
            // setProperty() would silently replace the earlier value, so a repeated key refuses
            // the document instead.
            if (object->hasProperty(name))
                refuse();
            skipBlanks();
            if (peek() != ':')
                refuse();
            ++pos;
            object->setProperty(name, readValue(depth));
            skipBlanks();
            if (peek() == ',')
            {
                ++pos;
                continue;
            }
            if (peek() != '}')
                refuse();
            ++pos;
            return object.get();
        }
    }

    juce::var readArray(int depth)
    {
        budget.enter(depth);
        ++pos;
        juce::Array<juce::var> items;
        skipBlanks();
        if (peek() == ']')
        {
            ++pos;
            return items;
        }
        for (;;)
        {
            // A value must follow every comma: for "[1,]" the closing bracket reaches readNumber()
            // and is refused.
            items.add(readValue(depth));
            skipBlanks();
            if (peek() == ',')
            {
                ++pos;
                continue;
            }
            if (peek() != ']')
                refuse();
            ++pos;
            return items;
        }
    }

    juce::uint32 readHex4()
    {
        // pos never exceeds text.size(), so this subtraction cannot wrap.
        if (text.size() - pos < 4)
            refuse();
        juce::uint32 value = 0;
        // from_chars may stop early without an error, so the pointer test is what demands all four
        // digits: "00g0" stops at the g and is refused.
        const auto result = std::from_chars(text.data() + pos, text.data() + pos + 4, value, 16);
        if (result.ec != std::errc() || result.ptr != text.data() + pos + 4)
            refuse();
        pos += 4;
        return value;
    }

    // At the opening quote; the UTF-8 bytes of the string.
    std::string readString()
    {
        ++pos;
        std::string out;
        for (;;)
        {
            if (pos >= text.size())
                refuse();
            const auto c = text[pos++];
            if (c == '"')
                return out;
            // Control characters must be written as escapes. The cast keeps bytes of 0x80 and
            // above, parts of longer characters, from comparing as negative.
            if (static_cast<unsigned char>(c) < 0x20)
                refuse();
            if (c != '\\')
            {
                out += c;
                continue;
            }
            switch (peek())
            {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u':
                {
                    ++pos;
                    auto code = readHex4();
                    // Characters above 0xffff are written as two escapes, a high half followed at
                    // once by a low half, each carrying ten bits.
                    if (code >= 0xd800 && code <= 0xdbff)
                    {
                        if (text.substr(pos, 2) != "\\u")
                            refuse();
                        pos += 2;
                        const auto low = readHex4();
                        if (low < 0xdc00 || low > 0xdfff)
                            refuse();
                        code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                    }
                    if (!isScalarValue(code))
                        refuse();
                    appendUtf8(out, code);
                    // readHex4() has already moved past the digits, so the step at the end of the
                    // loop, meant for one-letter escapes, must be skipped.
                    continue;
                }
                default: refuse();
            }
            ++pos;
        }
    }

    juce::var readNumber()
    {
        const auto start = pos;
        if (peek() == '-')
            ++pos;
        const auto digitsStart = pos;
        while (isDigit(peek()))
            ++pos;
        const auto integerDigits = pos - digitsStart;
        // "0" and "-0.5" pass; "05" is refused for its leading zero and a lone "-" for its missing
        // digits. A leading plus sign never gets this far as a digit, so it is refused as well.
        if (integerDigits == 0 || (integerDigits > 1 && text[digitsStart] == '0'))
            refuse();
        // Cleared by a point or an exponent, so "1.0" and "1e3" become doubles although their
        // values are whole.
        bool integral = true;
        if (peek() == '.')
        {
            integral = false;
            ++pos;
            const auto fractionStart = pos;
            while (isDigit(peek()))
                ++pos;
            if (pos == fractionStart)
                refuse();
        }
        if (peek() == 'e' || peek() == 'E')
        {
            integral = false;
            ++pos;
            if (peek() == '+' || peek() == '-')
                ++pos;
            const auto exponentStart = pos;
            while (isDigit(peek()))
                ++pos;
            if (pos == exponentStart)
                refuse();
        }

        const auto* first = text.data() + start;
        const auto* last = text.data() + pos;
        if (integral)
        {
            juce::int64 value = 0;
            // Whole numbers take the narrowest type that holds them: 5 becomes an int and
            // 3000000000 an int64. One beyond 64 bits fails this conversion and is read again
            // below as a double.
            const auto result = std::from_chars(first, last, value);
            if (result.ec == std::errc() && result.ptr == last)
            {
                if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
                    return static_cast<int>(value);
                return value;
            }
        }
        double value = 0.0;
        const auto result = std::from_chars(first, last, value);
        // Nothing is saturated here, unlike in saturatedNumberOf(): "1e999" and "1e-999" are both
        // out of range and refuse the document.
        if (result.ec != std::errc() || result.ptr != last || !std::isfinite(value))
            refuse();
        return value;
    }

    std::string_view text;
    size_t pos = 0;
    Budget budget;
};

// An empty Result stands for refusal: no optional value, a null pointer or an invalid tree.
// Whatever was built before the throw is held by owning objects and is released as the stack
// unwinds.
template <typename Result, typename Read>
Result guarded(Read&& read)
{
    try
    {
        return read();
    }
    catch (...)
    {
        // Refusals, and running out of memory on the way: either way the input is not taken.
        return Result{};
    }
}
} // namespace

std::optional<juce::MemoryBlock> loadFileGuarded(const juce::File& file, size_t maxBytes)
{
    return guarded<std::optional<juce::MemoryBlock>>([&]() -> std::optional<juce::MemoryBlock> {
        if (file.getFullPathName().isEmpty() || !file.existsAsFile())
            return std::nullopt;
        juce::FileInputStream in(file);
        if (!in.openedOk())
            return std::nullopt;
        // Read by the limit, not by the size the file claims: devices and pipes claim none.
        juce::MemoryOutputStream out;
        char chunk[8192];
        for (;;)
        {
            const auto count = in.read(chunk, static_cast<int>(sizeof(chunk)));
            if (count <= 0)
                break;
            out.write(chunk, static_cast<size_t>(count));
            // Tested after each chunk, so memory use exceeds the limit by at most one chunk, and a
            // file of exactly maxBytes still passes.
            if (out.getDataSize() > maxBytes)
                return std::nullopt;
        }
        // An empty file gives an empty block rather than nothing; the parsers then refuse it in
        // documentText().
        return out.getMemoryBlock();
    });
}

bool isValidUtf8(const void* data, size_t size) noexcept
{
    const auto* s = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size;)
    {
        // Eight plain ASCII bytes at a time: a state is nearly all of them.
        if (size - i >= 8)
        {
            std::uint64_t word = 0;
            // Copied because s + i need not be aligned for a 64-bit read. Byte order does not
            // matter, since the mask tests the top bit of all eight bytes.
            std::memcpy(&word, s + i, sizeof(word));
            if ((word & 0x8080808080808080ull) == 0)
            {
                i += 8;
                continue;
            }
        }
        const juce::uint32 lead = s[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        size_t length = 0;
        juce::uint32 c = 0;
        // The smallest character that needs this many bytes. It exposes characters written longer
        // than necessary: 0xc0 0xaf decodes to 0x2f, which is below 0x80 and is refused.
        juce::uint32 lowest = 0;
        if ((lead & 0xe0) == 0xc0)
        {
            length = 2;
            c = lead & 0x1f;
            lowest = 0x80;
        }
        else if ((lead & 0xf0) == 0xe0)
        {
            length = 3;
            c = lead & 0x0f;
            lowest = 0x800;
        }
        else if ((lead & 0xf8) == 0xf0)
        {
            length = 4;
            c = lead & 0x07;
            lowest = 0x10000;
        }
        else
        {
            // Either a continuation byte where a character should start, or a byte of 0xf8 and
            // above, which starts none.
            return false;
        }
        // Checked before the continuation bytes are read, so a sequence cut off at the end is not
        // read past the buffer.
        if (size - i < length)
            return false;
        for (size_t k = 1; k < length; ++k)
        {
            const juce::uint32 next = s[i + k];
            if ((next & 0xc0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3f);
        }
        if (c < lowest || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
            return false;
        i += length;
    }
    return true;
}

// The other functions that return an XmlElement end up here. The result is a complete tree or
// null, never the part read before a refusal.
std::unique_ptr<juce::XmlElement> parseXmlGuarded(const void* data, size_t sizeInBytes, const Limits& limits)
{
    return guarded<std::unique_ptr<juce::XmlElement>>([&]() -> std::unique_ptr<juce::XmlElement> {
        const auto text = documentText(data, sizeInBytes, limits);
        if (!text)
            return nullptr;
        return XmlReader<XmlElementSink>(*text, limits).read();
    });
}

std::unique_ptr<juce::XmlElement> parseXmlGuarded(const juce::MemoryBlock& data, const Limits& limits)
{
    return parseXmlGuarded(data.getData(), data.getSize(), limits);
}

std::unique_ptr<juce::XmlElement> parseXmlGuarded(const juce::String& text, const Limits& limits)
{
    return parseXmlGuarded(text.toRawUTF8(), text.getNumBytesAsUTF8(), limits);
}

std::unique_ptr<juce::XmlElement> parseXmlFileGuarded(const juce::File& file, const Limits& limits)
{
    return guarded<std::unique_ptr<juce::XmlElement>>([&]() -> std::unique_ptr<juce::XmlElement> {
        // The block lives until the parse is done, which is long enough because the elements hold
        // copies of their texts.
        const auto block = loadFileGuarded(file, limits.maxBytes);
        return block ? parseXmlGuarded(*block, limits) : nullptr;
    });
}

namespace
{
// The text inside the framework's binary form; nothing when the framing is not there.
std::optional<std::pair<const void*, size_t>> binaryXmlText(const void* data, int sizeInBytes)
{
    // The frame is four bytes of magic and four of length, so the text starts at byte 8 and a
    // block of eight bytes or fewer holds none.
    if (data == nullptr || sizeInBytes <= 8)
        return std::nullopt;
    const auto* bytes = static_cast<const juce::uint8*>(data);
    // Put together byte by byte, lowest first, so neither the host's byte order nor the alignment
    // matters: 56 43 32 21 in memory gives 0x21324356.
    const auto word = [bytes](int offset) {
        return static_cast<juce::uint32>(bytes[offset]) | (static_cast<juce::uint32>(bytes[offset + 1]) << 8)
               | (static_cast<juce::uint32>(bytes[offset + 2]) << 16)
               | (static_cast<juce::uint32>(bytes[offset + 3]) << 24);
    };
    // The framework reads the length as a signed number: 2 GB and more is no state either.
    const auto length = static_cast<juce::int32>(word(4));
    if (word(0) != binaryXmlMagic || length <= 0)
        return std::nullopt;
    const auto available = static_cast<size_t>(sizeInBytes - 8);
    // A stated length beyond the data is cut to what is there: 100 in a block of 58 bytes gives
    // 50.
    return std::pair<const void*, size_t>{bytes + 8, std::min(available, static_cast<size_t>(length))};
}
} // namespace

std::unique_ptr<juce::XmlElement> parseXmlFromBinaryGuarded(const void* data, int sizeInBytes, const Limits& limits)
{
    const auto text = binaryXmlText(data, sizeInBytes);
    return text ? parseXmlGuarded(text->first, text->second, limits) : nullptr;
}

juce::ValueTree parseValueTreeFromBinaryGuarded(const void* data, int sizeInBytes,
                                                const std::optional<NumberAttribute>& numbers, const Limits& limits)
{
    return guarded<juce::ValueTree>([&]() -> juce::ValueTree {
        const auto framed = binaryXmlText(data, sizeInBytes);
        if (!framed)
            return {};
        const auto text = documentText(framed->first, framed->second, limits);
        if (!text)
            return {};
        // The tree is built directly from the text, with no XmlElement tree in between.
        return XmlReader<ValueTreeSink>(*text, limits, ValueTreeSink{numbers}).read();
    });
}

std::optional<juce::var> parseJsonGuarded(const void* data, size_t sizeInBytes, const Limits& limits)
{
    return guarded<std::optional<juce::var>>([&]() -> std::optional<juce::var> {
        const auto text = documentText(data, sizeInBytes, limits);
        if (!text)
            return std::nullopt;
        // The optional separates a refusal from a document that is just "null", which gives a
        // present but void var.
        return JsonReader(*text, limits).read();
    });
}

std::optional<juce::var> parseJsonGuarded(const juce::String& text, const Limits& limits)
{
    return parseJsonGuarded(text.toRawUTF8(), text.getNumBytesAsUTF8(), limits);
}

std::optional<juce::var> parseJsonFileGuarded(const juce::File& file, const Limits& limits)
{
    return guarded<std::optional<juce::var>>([&]() -> std::optional<juce::var> {
        const auto block = loadFileGuarded(file, limits.maxBytes);
        return block ? parseJsonGuarded(block->getData(), block->getSize(), limits) : std::nullopt;
    });
}

//==============================================================================
bool isNumberText(const juce::String& text)
{
    // Only the form is tested, so "1e999" is number text although parseNumber() gives nothing for
    // it.
    return hasNumberForm(withoutBlanks(bytesOf(text)));
}

namespace
{
// Keeps infinities for wholeNumberFromVar(), which clamps them; parseNumber() turns them away.
std::optional<double> saturatedNumber(const juce::String& text)
{
    return saturatedNumberOf(bytesOf(text));
}
} // namespace

std::optional<double> parseNumber(const juce::String& text)
{
    const auto number = saturatedNumber(text);
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    return number;
}

// Empty items are kept, so "a, ,b" gives "a", "" and "b", and an empty text gives one empty item.
// A single character outside printable ASCII and the blanks rejects the whole list.
std::optional<juce::StringArray> splitAsciiList(const juce::String& text)
{
    juce::StringArray items;
    std::string item;
    const auto finish = [&] {
        const auto first = item.find_first_not_of(" \t\r\n");
        // Blanks are trimmed at both ends only: for " ab " first is 1 and the last index is 2, so
        // the length is 2 + 1 - 1 = 2.
        items.add(first == std::string::npos ? juce::String()
                                             : juce::String(item.substr(first, item.find_last_not_of(" \t\r\n") + 1 - first)));
        item.clear();
    };
    for (const auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = *p;
        if (c == ',')
            finish();
        else if (isBlank(c) || (c >= ' ' && c <= '~'))
            item += c;
        else
            return std::nullopt;
    }
    // The last item has no comma behind it and is closed here.
    finish();
    return items;
}

std::optional<double> numberFromVar(const juce::var& value)
{
    if (value.isString())
        return parseNumber(value.toString());
    // A bool counts as 1 or 0.
    if (value.isBool() || value.isInt() || value.isInt64())
        return static_cast<double>(static_cast<juce::int64>(value));
    if (value.isDouble())
    {
        const auto d = static_cast<double>(value);
        if (std::isfinite(d))
            return d;
    }
    return std::nullopt;
}

std::optional<float> floatFromVar(const juce::var& value)
{
    const auto number = numberFromVar(value);
    // Tested before the cast, because converting a double beyond the float range is undefined.
    if (!number || std::abs(*number) > static_cast<double>(std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float>(*number);
}

int wholeNumberFromVar(const juce::var& value, int fallback)
{
    // Texts keep their saturated value, so "1e999" ends up as the largest int, while a double that
    // is infinite gives the fallback.
    const auto number = value.isString() ? saturatedNumber(value.toString()) : numberFromVar(value);
    if (!number)
        return fallback;
    // Clamped before the cast, which is undefined outside the int range; a double holds both int
    // limits exactly. The cast then drops the fraction, so 2.9 becomes 2 and -2.9 becomes -2.
    const auto limited = juce::jlimit(static_cast<double>(std::numeric_limits<int>::min()),
                                      static_cast<double>(std::numeric_limits<int>::max()), *number);
    return static_cast<int>(limited);
}

bool truthFromVar(const juce::var& value, bool fallback)
{
    if (value.isString())
    {
        // As the framework reads text, without its overflowing integer reader.
        const auto text = value.toString().trim();
        if (text.equalsIgnoreCase("true") || text.equalsIgnoreCase("yes"))
            return true;
        const auto number = parseNumber(text);
        // The whole part decides for texts: "-1" is true and "0.5" is false. A text that is no
        // number is false as well, not the fallback.
        return number && std::abs(*number) >= 1.0;
    }
    // For values that are not text, anything but zero is true, so the double 0.5 is true.
    if (const auto number = numberFromVar(value))
        return std::abs(*number) > 0.0;
    // Reached by values that are neither text nor a finite number, such as a void var or an
    // object.
    return fallback;
}
} // namespace ZorvGuarded
