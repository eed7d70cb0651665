/*
 * Runs the guarded XML, JSON and number readers against three kinds of input: documents they must
 * accept, documents they must refuse, and fuzz input derived from seed documents. A refusal is a
 * return value: a null element, an empty optional or an invalid tree. Accepted input is judged
 * against JUCE, either by reading back what its writers produce or by comparing with what its own
 * parser or conversion gives. Small helpers build the input as text, raw bytes or the binary state
 * form. The tests share no variables, so they can run in any order, and the default Limits apply
 * wherever a test passes none of its own.
 */
#include <gtest/gtest.h>

#include "services/GuardedReader.h"
#include "tests/support/FuzzHelpers.h"
#include "tests/support/TestHome.h"

#include <chrono>
#include <cmath>
#include <limits>

using namespace ZorvGuarded;
using zorv::test::bytesOf;

namespace
{
// Builds the text as bytes first and converts it once, with an explicit byte count. For example,
// repeated("<a>", 64) gives 192 characters, and a count of zero gives an empty string.
juce::String repeated(const char* piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

// Hands the bytes to the parser directly. Going through a juce::String first would require valid
// UTF-8, and the malformed sequences in these tests must reach the reader unchanged.
std::unique_ptr<juce::XmlElement> xmlOfBytes(const juce::MemoryBlock& bytes)
{
    return parseXmlGuarded(bytes.getData(), bytes.getSize());
}

// Gives fractional milliseconds from a monotonic clock, so a change of the system time during a
// test cannot upset the time limits.
double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Lays out the binary form as the marker, a little-endian 32-bit length, the text and a closing
// zero byte. The length leaves out that zero: the ten characters of <r a="1"/> give 19 bytes, with
// the text starting at offset 8. Tests below patch bytes by these offsets, so a change of layout
// here breaks them.
juce::MemoryBlock blobOfText(const char* text, size_t length)
{
    juce::MemoryOutputStream out;
    out.write("VC2!", 4);
    out.writeInt(static_cast<int>(length));
    out.write(text, length);
    out.writeByte(0);
    return out.getMemoryBlock();
}
} // namespace

TEST(GuardedXml, ReadsWhatTheFrameworkWritesExactly)
{
    juce::XmlElement root("ZorvVeskState");
    root.setAttribute("effectOrder", "0,1,2,3,4,5,6,7,8,9");
    root.setAttribute("quoted", "a \"b\" & 'c' <d>");
    root.setAttribute("lines", "one\ntwo\r\tthree");
    // The literal is split before the "e" because a hex escape takes every hex digit that follows.
    // Joined up, \x9fe would be read as one escape.
    root.setAttribute("unicode", juce::String(juce::CharPointer_UTF8("Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x8e\xb5")));
    for (int i = 0; i < 3; ++i)
    {
        auto* child = root.createNewChildElement("PARAM");
        child->setAttribute("id", "mod0" + juce::String(i) + "Amount");
        child->setAttribute("value", 0.7900000214576721 * i);
    }
    auto* mappings = root.createNewChildElement("MidiCcMappings");
    mappings->createNewChildElement("MidiCcSlot")->setAttribute("cc", 128);
    mappings->addTextElement("some text & more");

    // The same tree is written in three layouts: indented with a header, on a single line, and
    // without the XML header. Blanks that only serve the layout must not turn into text elements,
    // or the comparison with root fails.
    for (const auto& text : {root.toString(), root.toString(juce::XmlElement::TextFormat().singleLine()),
                             root.toString(juce::XmlElement::TextFormat().withoutHeader())})
    {
        const auto ours = parseXmlGuarded(text);
        ASSERT_NE(ours, nullptr) << text;
        // The false argument makes the order of attributes count too, so the reader must keep them
        // in document order.
        EXPECT_TRUE(ours->isEquivalentTo(&root, false)) << ours->toString();
    }

    // The other forms a hand-edited file may use.
    const auto edited = parseXmlGuarded(bytesOf(
        "\xef\xbb\xbf<?xml version='1.0'?>\n<!-- a note -->\n<r a='1' b = \"&#65;&#x42;&lt;&gt;&amp;&quot;&apos;\">"
        "<?pi data?><![CDATA[<raw & text>]]><c/>  \n</r >\ntrailing text is ignored"));
    // The byte-order mark, declaration, comment and processing instruction leave no element
    // behind, and neither do the blanks after <c/>. That leaves exactly two children: the CDATA
    // text and c.
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->getStringAttribute("a"), "1");
    // Both numeric forms are decoded, decimal &#65; to A and hexadecimal &#x42; to B, followed by
    // the five entities XML predefines.
    EXPECT_EQ(edited->getStringAttribute("b"), "AB<>&\"'");
    ASSERT_EQ(edited->getNumChildElements(), 2);
    EXPECT_EQ(edited->getChildElement(0)->getText(), "<raw & text>");
    EXPECT_EQ(edited->getChildElement(1)->getTagName(), "c");
}

TEST(GuardedXml, RefusesHostileAndMalformedDocuments)
{
    // Each entry has one document and a label that is printed when it is wrongly accepted. The
    // UTF-16 entry passes its size of 10 explicitly, because the zero bytes in it would end a C
    // string early. The value with the bad byte is written as two literals so that the 5 after
    // \xb3 stays a digit of its own.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        {"comma read from a continuation byte", bytesOf("<ZorvVeskState effectOrder=\",,\xac\"/>")},
        {"quoted string running into a bad byte", bytesOf("<a b=\"\xfe")},
        {"text after a processing instruction, unclosed", bytesOf("<a><?b?>c")},
        {"entity reading over bad bytes", bytesOf("<e v=\"9\xa3\xa6")},
        {"binary attribute with a negative size", bytesOf("<ZorvVeskState base64:a=\"-1.\"/>")},
        {"recursive entity", bytesOf("<!DOCTYPE r [<!ENTITY e \"x&e;\">]><r>&e;</r>")},
        {"external document type", bytesOf("<!DOCTYPE r SYSTEM \"/dev/zero\"><r>&e;</r>")},
        {"unknown entity", bytesOf("<r a=\"&e;\"/>")},
        {"reference to character zero", bytesOf("<r a=\"&#0;\"/>")},
        {"reference to a surrogate", bytesOf("<r a=\"&#xD800;\"/>")},
        {"reference beyond Unicode", bytesOf("<r a=\"&#1114112;\"/>")},
        {"overlong UTF-8", bytesOf("<r a=\"\xc0\xaf\"/>")},
        {"UTF-8 surrogate", bytesOf("<r a=\"\xed\xa0\x80\"/>")},
        {"UTF-8 beyond Unicode", bytesOf("<r a=\"\xf4\x90\x80\x80\"/>")},
        {"cut UTF-8 sequence", bytesOf("<r a=\"\xe2\x82\"/>")},
        {"bad byte in a value that would re-save differently", bytesOf("<r value=\"0.\xb3" "5\"/>")},
        {"duplicate attribute", bytesOf("<r><MidiCcSlot pickup=\"1\" pickup=\"0\"/></r>")},
        {"attributes without a blank", bytesOf("<r a=\"1\"b=\"2\"/>")},
        {"unquoted value", bytesOf("<r a=1/>")},
        {"less-than in a value", bytesOf("<r a=\"<\"/>")},
        {"mismatched end tag", bytesOf("<r><a></b></r>")},
        {"unclosed root", bytesOf("<r><a/>")},
        {"unclosed comment", bytesOf("<r><!-- </r>")},
        {"unclosed CDATA", bytesOf("<r><![CDATA[ </r>")},
        {"text before the root", bytesOf("hello <r/>")},
        {"non-ASCII name", bytesOf("<r\xc3\xa9/>")},
        {"empty", bytesOf("")},
        {"blanks only", bytesOf(" \n ")},
        {"UTF-16 text", juce::MemoryBlock("\xff\xfe<\0r\0/\0>\0", 10)},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_EQ(xmlOfBytes(bytes), nullptr) << name;
}

TEST(GuardedXml, DepthSizeAndCountLimitsRefuseAtOnce)
{
    // 64 levels pass; one more is refused, and so is nesting that would exhaust the stack.
    EXPECT_NE(parseXmlGuarded(repeated("<a>", 64) + repeated("</a>", 64)), nullptr);
    EXPECT_EQ(parseXmlGuarded(repeated("<a>", 65) + repeated("</a>", 65)), nullptr);
    // Both long documents are built before the clock starts, so the limit covers only the reading.
    const auto deep = repeated("<a>", 200000) + repeated("</a>", 200000);
    // Five bytes per entity make 1,048,575 bytes, or 1,048,582 with the tags. The default limits
    // must let this through, and each entity must become exactly one character. Decoding that
    // copied the text again for every entity would grow quadratically and miss the time limit.
    const auto entities = "<p>" + repeated("&amp;", 209715) + "</p>";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(parseXmlGuarded(deep), nullptr);
    EXPECT_EQ(parseXmlGuarded(entities)->getAllSubText().length(), 209715);
    EXPECT_LT(msSince(start), 500.0);

    Limits small;
    // The fixed parts of the document take 9 bytes, so 50 filler characters give 59 bytes, under
    // the limit of 64, and 60 give 69, over it.
    small.maxBytes = 64;
    EXPECT_NE(parseXmlGuarded(juce::String("<r a=\"") + repeated("x", 50) + "\"/>", small), nullptr);
    EXPECT_EQ(parseXmlGuarded(juce::String("<r a=\"") + repeated("x", 60) + "\"/>", small), nullptr);

    Limits fewNodes;
    // The root counts as a node: r, a and b use up all three, and c is the fourth.
    fewNodes.maxNodes = 3;
    EXPECT_NE(parseXmlGuarded("<r><a/><b/></r>", fewNodes), nullptr);
    EXPECT_EQ(parseXmlGuarded("<r><a/><b/><c/></r>", fewNodes), nullptr);

    juce::String manyAttributes("<r");
    // Numbering the attributes a0 to a512 keeps the names distinct, so the refusal cannot come
    // from the rule against duplicate attributes.
    for (int i = 0; i < 513; ++i)
        manyAttributes << " a" << i << "=\"1\"";
    EXPECT_EQ(parseXmlGuarded(manyAttributes + "/>"), nullptr);

    // Names are interned for the life of the process, so a document may bring only so many.
    juce::String manyNames("<r>");
    // The number in the tag makes 5000 different names. Repeating one tag would bring in a single
    // new name and leave this limit untested.
    for (int i = 0; i < 5000; ++i)
        manyNames << "<n" << i << "/>";
    EXPECT_EQ(parseXmlGuarded(manyNames + "</r>"), nullptr);
}

TEST(GuardedXml, BinaryFormAndFilesAreReadWithinTheirBounds)
{
    const char text[] = "<r a=\"1\"/>";
    // The terminator of the literal is left out of the length, since blobOfText appends its own
    // zero byte.
    const auto blob = blobOfText(text, sizeof(text) - 1);
    ASSERT_NE(parseXmlFromBinaryGuarded(blob.getData(), static_cast<int>(blob.getSize())), nullptr);
    // Eight bytes hold just the marker and the length, with no text behind them.
    EXPECT_EQ(parseXmlFromBinaryGuarded(blob.getData(), 8), nullptr);
    EXPECT_EQ(parseXmlFromBinaryGuarded(nullptr, 100), nullptr);

    // A length beyond the end reads what is there; a length of 0, or one that is negative as a
    // signed number, is no state.
    auto longer = blob;
    // Byte 6 is the third byte of the little-endian length, so 10 becomes 0x00FF000A, or
    // 16,711,690, while only 11 bytes follow the header. Each variant here starts from a fresh
    // copy of the valid block, so it differs in one respect only.
    static_cast<juce::uint8*>(longer.getData())[6] = 0xff;
    EXPECT_NE(parseXmlFromBinaryGuarded(longer.getData(), static_cast<int>(longer.getSize())), nullptr);
    auto empty = blob;
    std::memset(static_cast<char*>(empty.getData()) + 4, 0, 4);
    EXPECT_EQ(parseXmlFromBinaryGuarded(empty.getData(), static_cast<int>(empty.getSize())), nullptr);
    auto negative = blob;
    // Byte 7 is the highest byte of the length and holds its sign bit: 0x8000000A is negative as a
    // 32-bit integer.
    static_cast<juce::uint8*>(negative.getData())[7] = 0x80;
    EXPECT_EQ(parseXmlFromBinaryGuarded(negative.getData(), static_cast<int>(negative.getSize())), nullptr);
    auto foreign = blob;
    static_cast<char*>(foreign.getData())[0] = 'X';
    EXPECT_EQ(parseXmlFromBinaryGuarded(foreign.getData(), static_cast<int>(foreign.getSize())), nullptr);

    const auto folder = zorv::test::testHome().getChildFile("guarded");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    const auto file = folder.getChildFile("settings.xml");
    ASSERT_TRUE(file.replaceWithText("<r a=\"1\"/>"));
    EXPECT_NE(parseXmlFileGuarded(file), nullptr);
    // A folder, a missing file and an empty path all end in the same null result as a bad
    // document, so a caller has one case to handle.
    EXPECT_EQ(parseXmlFileGuarded(folder), nullptr);
    EXPECT_EQ(parseXmlFileGuarded(folder.getChildFile("missing.xml")), nullptr);
    EXPECT_EQ(parseXmlFileGuarded(juce::File()), nullptr);
    Limits tiny;
    // The file holds 10 bytes, twice what this limit allows.
    tiny.maxBytes = 5;
    EXPECT_EQ(parseXmlFileGuarded(file, tiny), nullptr);
}

TEST(GuardedJson, ReadsJsonAsTheFrameworkDoes)
{
    const char* texts[] = {
        R"({"schemaVersion": 1, "products": {"ZorvVesk": [{"channel": "stable", "version": "1.2.0"}, 7, null]}})",
        R"({"automaticallyCheck": true, "lastAttemptMs": "17", "lastSuccessfulMs": 1800000000000})",
        " \n[1.5, -0.25, 2e3, \"a\\\"b\\\\c\\/\\n\\u00e9\\ud83c\\udfb5\", false, {}, []]\t ",
    };
    for (const auto* text : texts)
    {
        const auto ours = parseJsonGuarded(juce::String(text));
        ASSERT_TRUE(ours.has_value()) << text;
        // The printed forms are compared because two vars holding objects are equal only when they
        // share the same object, and two separate parses never do.
        EXPECT_EQ(juce::JSON::toString(*ours), juce::JSON::toString(juce::JSON::parse(text))) << text;
    }
    // Printed text cannot tell an int from an int64, so the types are checked on their own.
    // 9000000000 is beyond 2147483647 and needs 64 bits, and 1.0 stays a double although it is
    // whole.
    EXPECT_TRUE(parseJsonGuarded(juce::String(R"({"a": 1})"))->getProperty("a", {}).isInt());
    EXPECT_TRUE(parseJsonGuarded(juce::String("9000000000"))->isInt64());
    EXPECT_TRUE(parseJsonGuarded(juce::String("1.0"))->isDouble());
}

TEST(GuardedJson, RefusesWhatIsNotStrictJsonOrTooDeep)
{
    // In the second entry a double quote stands inside a single-quoted string. A depth scan that
    // knows only double quotes would take all that follows for text and miss the 100 open
    // brackets. The control character entry holds a real tab, while the unknown escape, in a raw
    // literal, holds a backslash and an x.
    const std::pair<const char*, juce::String> cases[] = {
        {"single-quoted string", "{'a': 1}"},
        {"a quote that would turn a depth count inside out", "['\"', " + repeated("[", 100) + repeated("]", 100) + "]"},
        {"duplicate member", R"({"a": 1, "a": 2})"},
        {"number beyond a double", "1e9999999999"},
        {"negative number beyond a double", "[-1e400]"},
        {"leading zero", "012"},
        {"point without digits", "1."},
        {"bare word", "nan"},
        {"trailing comma", "[1,]"},
        {"trailing text", "{} x"},
        {"control character in a string", "\"a\tb\""},
        {"lone surrogate", R"("\ud800")"},
        {"cut escape", R"("\u12")"},
        {"unknown escape", R"("\x41")"},
        {"unclosed", R"({"a": [1, 2)"},
        {"empty member name", R"({"": 1})"},
        {"empty", ""},
    };
    for (const auto& [name, text] : cases)
        EXPECT_FALSE(parseJsonGuarded(text).has_value()) << name;

    // The byte 0xc3 announces a two-byte sequence, but 0x28 is no continuation byte. The temporary
    // block lives until the end of the full expression, so the pointer stays valid during the
    // call.
    EXPECT_FALSE(parseJsonGuarded(juce::MemoryBlock("\"\xc3\x28\"", 4).getData(), 4).has_value());
    EXPECT_TRUE(parseJsonGuarded(repeated("[", 64) + repeated("]", 64)).has_value());
    EXPECT_FALSE(parseJsonGuarded(repeated("[", 65) + repeated("]", 65)).has_value());
    const auto start = std::chrono::steady_clock::now();
    // Nesting through objects must be refused as arrays are. This text of 312,001 bytes is built
    // after the clock starts, so the limit includes its construction.
    EXPECT_FALSE(parseJsonGuarded(repeated("{\"a\":", 52000) + "1" + repeated("}", 52000)).has_value());
    EXPECT_LT(msSince(start), 1000.0);
}

TEST(GuardedNumbers, ReadOnlyWholeFiniteNumbers)
{
    // The accepted forms are wider than JSON's: surrounding blanks, a plus sign, "3." and ".5" all
    // pass. The whole text must still be one finite number, so a valid start as in "12abc" or
    // "1.2.3" is not enough.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"0", 0.0},          {"-3", -3.0},          {" 0.5 ", 0.5},         {"+2.5", 2.5},
        {"3.", 3.0},         {".5", 0.5},           {"1e3", 1000.0},        {"-2.5E-1", -0.25},
        {"631", 631.0},      {"0.7900000214576721", 0.7900000214576721},
        {"", std::nullopt},  {" ", std::nullopt},   {"1.2.3", std::nullopt}, {"1e", std::nullopt},
        {"--1", std::nullopt}, {"+-1", std::nullopt}, {".", std::nullopt},   {"nan", std::nullopt},
        {"inf", std::nullopt}, {"0x10", std::nullopt}, {"1 2", std::nullopt}, {"12abc", std::nullopt},
        {"1e9999999999", std::nullopt}, {"-1e400", std::nullopt},
        {"99999999999999999999", 1e20},
    };
    for (const auto& [text, expected] : cases)
    {
        const auto number = parseNumber(text);
        EXPECT_EQ(number.has_value(), expected.has_value()) << text;
        // A mismatch has already been reported above, and this condition keeps it from
        // dereferencing an empty optional.
        if (number && expected)
        {
            EXPECT_DOUBLE_EQ(*number, *expected) << text;
        }
    }

    // The fallback 7 differs from every converted result expected here, so getting it back shows
    // that the input was rejected. Numbers out of range go to the nearest int limit, even with
    // exponents that parseNumber refuses, and fractions are cut off: "23.9" gives 23, not 24. Text
    // that is no number, an empty var and NaN give the fallback.
    EXPECT_EQ(wholeNumberFromVar("99999999999999999999", 7), std::numeric_limits<int>::max());
    EXPECT_EQ(wholeNumberFromVar("-2147483648", 7), std::numeric_limits<int>::min());
    EXPECT_EQ(wholeNumberFromVar("-1e9999999999", 7), std::numeric_limits<int>::min());
    EXPECT_EQ(wholeNumberFromVar("1e-9999999999", 7), 0);
    EXPECT_EQ(wholeNumberFromVar("1e9999x", 7), 7);
    EXPECT_EQ(wholeNumberFromVar("23.9", 7), 23);
    EXPECT_EQ(wholeNumberFromVar(juce::var(), 7), 7);
    EXPECT_EQ(wholeNumberFromVar(juce::var(std::numeric_limits<double>::quiet_NaN()), 7), 7);
    EXPECT_EQ(wholeNumberFromVar(juce::var(static_cast<juce::int64>(1) << 40), 7), std::numeric_limits<int>::max());

    // Text and numbers differ for fractions: the text "0.5" is false, while the double 0.25 is
    // true.
    const std::pair<juce::var, bool> truths[] = {
        {"1", true},   {"0", false},  {"true", true}, {" YES ", true}, {"false", false}, {"0.5", false},
        {"2", true},   {"junk", false}, {"99999999999999999999", true}, {true, true}, {0, false}, {0.25, true}};
    for (const auto& [value, expected] : truths)
        EXPECT_EQ(truthFromVar(value, !expected), expected) << value.toString();
    EXPECT_TRUE(truthFromVar(juce::var(), true));
    EXPECT_FALSE(truthFromVar(juce::var(), false));
}

TEST(GuardedFuzz, XmlReaderNeverCrashesAndWhatItTakesSurvivesARoundTrip)
{
    juce::XmlElement root("ZorvVeskMidiMap");
    root.setAttribute("product", "ZorvVesk");
    root.setAttribute("text", "a & b < c \"d\"");
    for (int i = 0; i < 4; ++i)
    {
        auto* slot = root.createNewChildElement("MidiCcSlot");
        slot->setAttribute("index", i);
        slot->setAttribute("targetId", "mod0" + juce::String(i) + "Amount");
        slot->setAttribute("pickup", i % 2);
    }
    const juce::Array<juce::MemoryBlock> seeds{
        bytesOf(root.toString()), bytesOf("<a x='1'><!-- c --><?p?><![CDATA[t]]>&amp;&#65;<b/></a>")};

    int accepted = 0;
    zorv::test::runFuzzCases("XML reader", seeds, 5000, [&](const juce::MemoryBlock& input) {
        const auto xml = xmlOfBytes(input);
        // Refusing an input is a valid outcome, so only accepted documents go on to the round
        // trip.
        if (xml == nullptr)
            return;
        ++accepted;
        // Accepted documents hold valid text only, so the framework's writer and our reader agree.
        const auto again = parseXmlGuarded(xml->toString());
        // A failed ASSERT inside the lambda leaves only this call of the lambda, not the whole
        // test.
        ASSERT_NE(again, nullptr) << xml->toString();
        ASSERT_TRUE(again->isEquivalentTo(xml.get(), false));
    });
    // Without this check, a reader that refused everything would pass, since no round trip would
    // ever run.
    EXPECT_GT(accepted, 0);
}

TEST(GuardedFuzz, JsonReaderNeverCrashesAndWhatItTakesSurvivesARoundTrip)
{
    const juce::Array<juce::MemoryBlock> seeds{
        bytesOf(R"({"schemaVersion": 1, "products": {"ZorvVesk": [{"channel": "stable", "version": "1.2.0",)"
                R"( "downloadPage": "https://example.com/a", "download": "https://example.com/b"}]}})"),
        bytesOf(R"({"automaticallyCheck": true, "lastAttemptMs": "17", "lastSuccessfulMs": 18000000000000})"),
        bytesOf(R"([1.5e3, -0, "\u00e9\ud83c\udfb5\n", null, false])")};

    int accepted = 0;
    zorv::test::runFuzzCases("JSON reader", seeds, 5000, [&](const juce::MemoryBlock& input) {
        const auto json = parseJsonGuarded(input.getData(), input.getSize());
        if (!json)
            return;
        ++accepted;
        const auto text = juce::JSON::toString(*json, true);
        const auto again = parseJsonGuarded(text);
        ASSERT_TRUE(again.has_value()) << text;
        // Comparing the two printed texts asks that printing and reading settle after one pass. It
        // does not ask that the first print keeps every digit of a double.
        ASSERT_EQ(juce::JSON::toString(*again, true), text);
    });
    EXPECT_GT(accepted, 0);
}

namespace
{
// Every property of the two trees alike, but where numbered holds a double: there the other holds
// a text that parseNumber reads as exactly that double. Only "value" of the root's "PARAM"
// children may be numbered.
void expectSameTreeButNumbers(const juce::ValueTree& text, const juce::ValueTree& numbered, int depth)
{
    // The ASSERT macros return from the current level of the recursion only, so callers go on to
    // the next child after a failure.
    ASSERT_EQ(text.getType(), numbered.getType());
    ASSERT_EQ(text.getNumProperties(), numbered.getNumProperties());
    ASSERT_EQ(text.getNumChildren(), numbered.getNumChildren());
    for (int i = 0; i < text.getNumProperties(); ++i)
    {
        const auto name = text.getPropertyName(i);
        ASSERT_EQ(name, numbered.getPropertyName(i));
        const auto& a = text.getProperty(name);
        const auto& b = numbered.getProperty(name);
        ASSERT_TRUE(a.isString());
        if (!b.isDouble())
        {
            ASSERT_TRUE(b.isString());
            ASSERT_EQ(a.toString(), b.toString());
            // This is the converse of the check further down: a PARAM value directly under the
            // root that parseNumber can read must not have stayed a text. The root is at depth 1,
            // so its children are at depth 2.
            ASSERT_FALSE(depth == 2 && text.hasType("PARAM") && name.toString() == "value" && parseNumber(a.toString()))
                << a.toString().toStdString() << " stayed a text";
            continue;
        }
        ASSERT_TRUE(depth == 2 && text.hasType("PARAM") && name.toString() == "value") << name.toString();
        const auto number = parseNumber(a.toString());
        ASSERT_TRUE(number.has_value()) << a.toString();
        // The comparison is exact, with no tolerance, so both ways of reading the text must arrive
        // at the same double.
        ASSERT_TRUE(juce::exactlyEqual(*number, static_cast<double>(b))) << a.toString();
    }
    for (int c = 0; c < text.getNumChildren(); ++c)
        expectSameTreeButNumbers(text.getChild(c), numbered.getChild(c), depth + 1);
}
} // namespace

// The value-tree reader refuses what the element reader refuses and otherwise gives what the
// framework's conversion makes of the elements; asked to, it holds the numbers of one attribute
// of the root's children as doubles and leaves every other text as it is.
TEST(GuardedFuzz, ValueTreeReaderGivesWhatTheElementReaderAndTheFrameworkGive)
{
    const juce::Array<juce::MemoryBlock> seeds{
        bytesOf("<S version=\"24\" order=\"0,1,2\"><PARAM id=\"a\" value=\"0.5\"/><PARAM id=\"b\" value=\" -1e-3 \"/>"
                "<PARAM id=\"c\" value=\"1e999\"/><PARAM id=\"d\" value=\"nan\"/><PARAM id=\"e\" value=\"+7\"/>"
                "<PARAM id=\"f\" value=\"&#49;.5\"/><PARAM id='g' value='2'>text<PARAM id=\"h\" value=\"3\"/></PARAM>"
                "<OTHER value=\"4\"/><M><PARAM id=\"i\" value=\"5\"/></M>words &amp; <![CDATA[more]]></S>"),
        bytesOf("<PARAM id=\"root\" value=\"1\"><x value=\"2\"/></PARAM>")};

    int accepted = 0;
    zorv::test::runFuzzCases("value-tree reader", seeds, 4000, [&](const juce::MemoryBlock& input) {
        // The wrapper is built around the fuzzed text, so the marker and length match it and the
        // input exercises the XML parsing rather than failing at the header.
        const auto blob = blobOfText(static_cast<const char*>(input.getData()), input.getSize());
        const auto blobSize = static_cast<int>(blob.getSize());
        const auto xml = parseXmlFromBinaryGuarded(blob.getData(), blobSize);
        const auto plain = parseValueTreeFromBinaryGuarded(blob.getData(), blobSize);
        const auto numbered = parseValueTreeFromBinaryGuarded(blob.getData(), blobSize, NumberAttribute{"PARAM", "value"});
        // All three calls read the same block and must agree on whether it is refused, so asking
        // for numbers cannot change what is accepted.
        ASSERT_EQ(xml != nullptr, plain.isValid());
        ASSERT_EQ(plain.isValid(), numbered.isValid());
        if (xml == nullptr)
            return;
        ++accepted;
        ASSERT_TRUE(plain.isEquivalentTo(juce::ValueTree::fromXml(*xml)));
        expectSameTreeButNumbers(plain, numbered, 1);
    });
    EXPECT_GT(accepted, 0);

    // The seed itself: which values became numbers.
    const auto seed = blobOfText(static_cast<const char*>(seeds[0].getData()), seeds[0].getSize());
    const auto state = parseValueTreeFromBinaryGuarded(seed.getData(), static_cast<int>(seed.getSize()),
                                                       NumberAttribute{"PARAM", "value"});
    ASSERT_TRUE(state.isValid());
    // The indexes follow the order of elements in the first seed: 0 to 6 are the PARAMs a to g, 7
    // is OTHER and 8 is M. Loose text makes no child, which is why h is child 0 of g although text
    // stands before it.
    const auto valueOf = [&](int child) { return state.getChild(child).getProperty("value"); };
    EXPECT_TRUE(valueOf(0).isDouble() && juce::exactlyEqual(static_cast<double>(valueOf(0)), 0.5));
    EXPECT_TRUE(valueOf(1).isDouble() && juce::exactlyEqual(static_cast<double>(valueOf(1)), -1.0e-3));
    EXPECT_TRUE(valueOf(2).isString()) << "beyond the double range";
    EXPECT_TRUE(valueOf(3).isString());
    EXPECT_TRUE(valueOf(4).isDouble() && juce::exactlyEqual(static_cast<double>(valueOf(4)), 7.0));
    // The seed writes this value as &#49;.5, so the reference must be decoded to "1.5" before the
    // number is read.
    EXPECT_TRUE(valueOf(5).isDouble() && juce::exactlyEqual(static_cast<double>(valueOf(5)), 1.5));
    EXPECT_TRUE(state.getChild(6).getChild(0).getProperty("value").isString()) << "deeper than the root's children";
    EXPECT_TRUE(state.getChild(7).getProperty("value").isString()) << "another element";
}
