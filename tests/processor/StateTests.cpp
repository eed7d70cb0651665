/*
 * Tests how the processor saves its state as a framed block of XML, restores it, and migrates
 * states that carry an older version number. A typical test saves a processor with blobOf, takes
 * the XML out with xmlOf or builds its own, edits it, and feeds it back either as a blob through
 * restore or straight into the state codec, where the restore mode can be chosen. It then reads
 * parameters, slot chain, editor size, locks and undo history to see what arrived. Targets are
 * often given values unlike both the stored state and the defaults beforehand, so that "restored",
 * "reset" and "left alone" give different results.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "model/SlotParameterIds.h"
#include "tests/support/StateTestHelpers.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>

using zorv::test::blobOf;
using zorv::test::restore;

namespace
{
// Builds the number from single bytes, so the result depends neither on the host's byte order nor
// on the alignment of offset: 05 00 00 00 gives 5. Nothing checks the bounds; the caller must make
// sure that four bytes exist from offset on.
juce::uint32 readLittleEndian32(const juce::MemoryBlock& block, size_t offset)
{
    const auto* b = static_cast<const juce::uint8*>(block.getData()) + offset;
    return static_cast<juce::uint32>(b[0]) | (static_cast<juce::uint32>(b[1]) << 8)
           | (static_cast<juce::uint32>(b[2]) << 16) | (static_cast<juce::uint32>(b[3]) << 24);
}

// The XML text of a blob, read by its own framing rather than by the framework.
juce::String textOf(const juce::MemoryBlock& block)
{
    // The frame is four magic bytes, a four-byte length, the text from byte 8 and one closing
    // zero. The length counts the text alone, so the whole block is length + 9 bytes.
    const auto length = readLittleEndian32(block, 4);
    return juce::String::fromUTF8(static_cast<const char*>(block.getData()) + 8, static_cast<int>(length));
}

// Each call saves the processor anew and hands the caller its own tree, so edits to it reach a
// processor only when it is restored. The result is null if the text does not parse as XML.
std::unique_ptr<juce::XmlElement> xmlOf(ZorvVeskAudioProcessor& p)
{
    return juce::parseXML(textOf(blobOf(p)));
}

// Uses the framework's own writer for the frame, so hand-edited XML can enter a processor as a
// blob, just as a host would deliver it.
juce::MemoryBlock blobOfXml(const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(xml, block);
    return block;
}

// Gives the first match only, so with an id stored twice the later child is out of reach here. The
// pointer belongs to root and dies with it; with a temporary from xmlOf it may be used only within
// the same expression.
juce::XmlElement* paramChild(juce::XmlElement& root, const juce::String& id)
{
    for (auto* child : root.getChildWithTagNameIterator("PARAM"))
        if (child->getStringAttribute("id") == id)
            return child;
    return nullptr;
}

// Reads the value in the parameter's own units, not the 0 to 1 form a host sees. The id must
// exist, because the lookup returns null for an unknown one.
float plainValue(ZorvVeskAudioProcessor& p, const juce::String& id)
{
    return p.getParameterTree().getRawParameterValue(id)->load();
}

// Goes through the normalised value as a host change would, so the parameter's range and step
// apply: a value off the grid is held as its nearest legal one.
void setPlain(ZorvVeskAudioProcessor& p, const juce::String& id, float plain)
{
    auto* parameter = p.getParameterTree().getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(plain));
}

// The default is kept normalised, so it has to be converted before it can be compared with
// plainValue.
float defaultPlain(ZorvVeskAudioProcessor& p, const juce::String& id)
{
    auto* parameter = p.getParameterTree().getParameter(id);
    return parameter->convertFrom0to1(parameter->getDefaultValue());
}

// The types live in two places: as properties of the tree and in the slot chain. All ten
// properties are written first and then taken over in one refresh; without that call the chain
// would keep its old types. The null undo manager keeps these writes out of the undo history.
void setSlotTypes(ZorvVeskAudioProcessor& p, const std::array<int, 10>& types)
{
    for (int s = 0; s < 10; ++s)
        p.getParameterTree().state.setProperty(slotTypePropertyId(s), types[static_cast<size_t>(s)], nullptr);
    p.getSlotActions().refreshSlotTypesFromState();
}

// The identity is both the order of a fresh processor and the fallback for an unusable stored
// order. Tests start from the reversed order so that a fall back to the identity can be told from
// an order that was simply left alone.
const EffectOrder identity{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
const EffectOrder reversed{9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
} // namespace

// Pins the exact layout, including the order of attributes, because other tests compare whole
// blobs byte for byte.
TEST(StateBlob, FreshBlobHasTheFramingAndAttributeOrder)
{
    ZorvVeskAudioProcessor p;
    const auto block = blobOf(p);
    // Asserted rather than expected, because the lines below read the header and the last byte
    // directly.
    ASSERT_GT(block.getSize(), 9u);

    const auto* bytes = static_cast<const char*>(block.getData());
    EXPECT_EQ(juce::String(bytes, 4), "VC2!");
    EXPECT_EQ(readLittleEndian32(block, 4), block.getSize() - 9);
    EXPECT_EQ(bytes[block.getSize() - 1], 0);

    const auto text = textOf(block);
    EXPECT_TRUE(text.startsWith("<?xml"));
    // The XML is written as a single line, so line breaks that differ between platforms cannot
    // change the bytes.
    EXPECT_FALSE(text.containsChar('\n'));
    EXPECT_FALSE(text.containsChar('\r'));

    auto xml = juce::parseXML(text);
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("ZorvVeskState"));

    // Three attributes come first, then slot01Type to slot10Type with two-digit numbers, which
    // makes 13 in this order.
    juce::StringArray expectedNames{"effectOrder", "limiterRandomLocked", "zorvStateVersion"};
    for (int s = 1; s <= 10; ++s)
        expectedNames.add("slot" + juce::String(s).paddedLeft('0', 2) + "Type");
    ASSERT_EQ(xml->getNumAttributes(), expectedNames.size());
    for (int i = 0; i < expectedNames.size(); ++i)
        EXPECT_EQ(xml->getAttributeName(i), expectedNames[i]) << i;

    EXPECT_EQ(xml->getStringAttribute("effectOrder"), "0,1,2,3,4,5,6,7,8,9");
    EXPECT_EQ(xml->getStringAttribute("limiterRandomLocked"), "0");
    EXPECT_EQ(xml->getStringAttribute("zorvStateVersion"), "24");
    // slotTypePropertyId counts from 0 while the names count from 1, so index 2 is slot03Type. A
    // fresh processor holds effect type s in slot s.
    for (int s = 0; s < 10; ++s)
        EXPECT_EQ(xml->getStringAttribute(slotTypePropertyId(s)), juce::String(s));

    // An equal count means that there is one child per parameter and nothing else, so no mapping
    // child is written while there are no mappings.
    EXPECT_EQ(xml->getNumChildElements(), p.getParameters().size());
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_TRUE(child->hasTagName("PARAM"));
        EXPECT_TRUE(child->hasAttribute("id"));
        EXPECT_TRUE(child->hasAttribute("value"));
    }
    auto* limiter = paramChild(*xml, "limiterAmount");
    ASSERT_NE(limiter, nullptr);
    // The parameter is held as a float and read back here as a double, hence the small tolerance.
    EXPECT_NEAR(limiter->getDoubleAttribute("value"), 0.215, 1e-6);
}

// The two size attributes are optional. Once a size is set they take indexes 13 and 14, behind the
// 13 attributes that are present in any case, whose positions therefore do not move.
TEST(StateBlob, EditorSizeIsWrittenBehindTheSlotTypesOnlyWhenStored)
{
    ZorvVeskAudioProcessor p;
    EXPECT_FALSE(xmlOf(p)->hasAttribute("editorWidth"));

    p.setEditorSize(1300, 800);
    auto xml = xmlOf(p);
    ASSERT_EQ(xml->getNumAttributes(), 15);
    EXPECT_EQ(xml->getAttributeName(13), "editorWidth");
    EXPECT_EQ(xml->getAttributeName(14), "editorHeight");
    EXPECT_EQ(xml->getIntAttribute("editorWidth"), 1300);
    EXPECT_EQ(xml->getIntAttribute("editorHeight"), 800);
}

TEST(StateBlob, FullRoundTripRestoresEverythingIntoASecondProcessor)
{
    ZorvVeskAudioProcessor a;
    // Both ends of the type range, 0 and 23, are included, and no slot keeps the type it has in a
    // fresh processor.
    const std::array<int, 10> types{23, 11, 5, 0, 17, 20, 1, 8, 14, 3};
    setSlotTypes(a, types);
    const EffectOrder order{3, 0, 1, 2, 9, 5, 6, 8, 7, 4};
    ASSERT_TRUE(a.getSlotChain().setEffectOrder(order));
    a.setEditorSize(1500, 900);
    a.getRandomLocks().setLimiterRandomLocked(true);
    setPlain(a, "limiterAmount", 0.79f);
    setPlain(a, "mod01Enabled", 1.0f);
    setPlain(a, "mod01Amount", -0.625f);
    setPlain(a, "mod01Destination", 12.0f);
    setPlain(a, "mod32Amount", 0.25f);
    const auto first = blobOf(a);

    ZorvVeskAudioProcessor b;
    // Gives b an undo step and a changed parameter that a leaves at its default. The restore has
    // to undo both: mod02Amount must go back to 0 and the history must be empty.
    b.getUndoManager().beginNewTransaction("before");
    setPlain(b, "mod02Amount", 0.5f);
    restore(b, first);

    // Exact equality is intended: the trip through text must not cost any parameter precision.
    for (auto* parameter : b.getParameterList())
        ASSERT_EQ(plainValue(b, parameter->getParameterID()), plainValue(a, parameter->getParameterID()))
            << parameter->getParameterID();
    EXPECT_NEAR(plainValue(b, "mod01Amount"), -0.625f, 1e-6f);
    EXPECT_EQ(plainValue(b, "mod01Destination"), 12.0f);
    EXPECT_EQ(plainValue(b, "mod02Amount"), 0.0f);
    EXPECT_NEAR(plainValue(b, "limiterAmount"), 0.79f, 1e-6f);

    // Chain and tree are checked separately, since a restore that updated only one of them would
    // sound right but save wrongly, or the reverse.
    for (int s = 0; s < 10; ++s)
    {
        EXPECT_EQ(b.getSlotChain().getSlotEffectType(s), types[static_cast<size_t>(s)]) << s;
        EXPECT_EQ(static_cast<int>(b.getParameterTree().state.getProperty(slotTypePropertyId(s))),
                  types[static_cast<size_t>(s)]);
    }
    EXPECT_EQ(b.getSlotChain().getEffectOrder(), order);
    EXPECT_EQ(b.getParameterTree().state.getProperty("effectOrder").toString(), "3,0,1,2,9,5,6,8,7,4");
    EXPECT_EQ(b.getEditorSize().width, 1500);
    EXPECT_EQ(b.getEditorSize().height, 900);
    EXPECT_TRUE(b.getRandomLocks().isLimiterRandomLocked());
    EXPECT_TRUE(static_cast<bool>(b.getParameterTree().state.getProperty("limiterRandomLocked")));
    // The editor size is held apart from the parameter tree and joins the XML on saving. A copy
    // left in the tree could go stale after the next resize.
    EXPECT_FALSE(b.getParameterTree().state.hasProperty("editorWidth"));
    // Undo steps recorded before a restore refer to the replaced state, so a successful restore
    // clears them.
    EXPECT_FALSE(b.getUndoManager().canUndo());

    // A state read back and written again is the same blob, byte for byte.
    EXPECT_EQ(blobOf(b), first);
}

TEST(StateBlob, RestoreTakesBelowAFewHundredMillisecondsForAFullBlob)
{
    ZorvVeskAudioProcessor a;
    // These types differ from those of a fresh processor in all ten slots, so the restore has to
    // change each slot.
    setSlotTypes(a, {23, 22, 21, 20, 19, 18, 17, 16, 15, 14});
    const auto block = blobOf(a);
    ZorvVeskAudioProcessor b;
    // Both processors and the blob exist before the clock starts, so only the restore is timed.
    // The steady clock is not moved by changes to the system time.
    const auto start = std::chrono::steady_clock::now();
    restore(b, block);
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::cout << "[ timing ] setStateInformation of a " << block.getSize() << "-byte blob: " << ms << " ms\n";
    EXPECT_LT(ms, 500.0);
    EXPECT_EQ(b.getSlotChain().getSlotEffectType(0), 23);
}

// Runs one edit per case on a valid state and checks how the codec repairs it. Out-of-range
// numbers are clamped to the nearest limit, while an order that is no permutation is replaced as a
// whole by the identity.
TEST(StateBlob, RestoreClampsSizesTypesAndOrders)
{
    struct Case
    {
        const char* name;
        std::function<void(juce::XmlElement&)> edit;
        std::function<void(ZorvVeskAudioProcessor&)> check;
    };
    // A short list, a repeated index and an index of 10 all fall back to the identity. An item
    // without digits reads as 0, so "9,1,2,3,4,5,6,7,8,x" is still accepted: 9 stands in front,
    // which leaves 0 unused until the last place.
    const std::vector<Case> cases{
        {"oversized width with tiny height",
         [](auto& x) {
             x.setAttribute("editorWidth", 5000);
             x.setAttribute("editorHeight", 100);
         },
         [](auto& p) {
             // Width and height are clamped independently: 5000 comes down to 2496 and 100 goes up
             // to 564, without keeping any ratio.
             EXPECT_EQ(p.getEditorSize().width, 2496);
             EXPECT_EQ(p.getEditorSize().height, 564);
         }},
        {"width alone",
         [](auto& x) { x.setAttribute("editorWidth", 1600); },
         [](auto& p) {
             // A size counts only as a pair. With the height missing, the stored 1600 is ignored
             // and the 1400 by 1000 set before the restore stays.
             EXPECT_EQ(p.getEditorSize().width, 1400);
             EXPECT_EQ(p.getEditorSize().height, 1000);
         }},
        {"slot type above range", [](auto& x) { x.setAttribute("slot03Type", 99); },
         [](auto& p) { EXPECT_EQ(p.getSlotChain().getSlotEffectType(2), 23); }},
        {"slot type below range", [](auto& x) { x.setAttribute("slot04Type", -7); },
         [](auto& p) { EXPECT_EQ(p.getSlotChain().getSlotEffectType(3), 0); }},
        {"missing slot type", [](auto& x) { x.removeAttribute("slot03Type"); },
         [](auto& p) {
             // A slot without a stored type takes its own index, here 2, and not the 5 it held
             // before. The tree receives the same value, so the next save writes the attribute
             // again.
             EXPECT_EQ(p.getSlotChain().getSlotEffectType(2), 2);
             EXPECT_EQ(static_cast<int>(p.getParameterTree().state.getProperty("slot03Type")), 2);
         }},
        {"order too short", [](auto& x) { x.setAttribute("effectOrder", "0,1,2"); },
         [](auto& p) { EXPECT_EQ(p.getSlotChain().getEffectOrder(), identity); }},
        {"order with a repeat", [](auto& x) { x.setAttribute("effectOrder", "1,1,2,3,4,5,6,7,8,9"); },
         [](auto& p) { EXPECT_EQ(p.getSlotChain().getEffectOrder(), identity); }},
        {"order with an index of 10", [](auto& x) { x.setAttribute("effectOrder", "0,1,2,3,4,5,6,7,8,10"); },
         [](auto& p) { EXPECT_EQ(p.getSlotChain().getEffectOrder(), identity); }},
        {"order missing", [](auto& x) { x.removeAttribute("effectOrder"); },
         [](auto& p) {
             EXPECT_EQ(p.getSlotChain().getEffectOrder(), identity);
             // The tree must hold the repaired order as text too, otherwise the next save would
             // lack it.
             EXPECT_EQ(p.getParameterTree().state.getProperty("effectOrder").toString(), "0,1,2,3,4,5,6,7,8,9");
         }},
        {"order with blanks and an empty item", [](auto& x) { x.setAttribute("effectOrder", " 3, 1 ,,2,0,4,5,6,7,8,9"); },
         [](auto& p) {
             // Blanks are trimmed and empty items dropped before the items are counted, so " 3, 1
             // ,,2,0" starts the order with 3,1,2,0. The tree then holds the tidy text, not the
             // text that was read.
             EXPECT_EQ(p.getSlotChain().getEffectOrder(), (EffectOrder{3, 1, 2, 0, 4, 5, 6, 7, 8, 9}));
             EXPECT_EQ(p.getParameterTree().state.getProperty("effectOrder").toString(), "3,1,2,0,4,5,6,7,8,9");
         }},
        {"order item without digits", [](auto& x) { x.setAttribute("effectOrder", "9,1,2,3,4,5,6,7,8,x"); },
         [](auto& p) { EXPECT_EQ(p.getSlotChain().getEffectOrder(), (EffectOrder{9, 1, 2, 3, 4, 5, 6, 7, 8, 0})); }},
        {"foreign attribute and unknown parameter",
         [](auto& x) {
             x.setAttribute("somethingElse", "1");
             auto* extra = x.createNewChildElement("PARAM");
             extra->setAttribute("id", "noLongerExists");
             extra->setAttribute("value", 3.0);
         },
         [](auto& p) {
             // Attributes and parameters the processor does not know are dropped on reading, so
             // they are not carried along into later saves.
             EXPECT_FALSE(p.getParameterTree().state.hasProperty("somethingElse"));
             EXPECT_EQ(p.getParameterTree().getParameter("noLongerExists"), nullptr);
         }},
    };

    // The base state stores the reversed order, so a case expecting the identity cannot pass by
    // reading the stored order unchanged.
    ZorvVeskAudioProcessor source;
    ASSERT_TRUE(source.getSlotChain().setEffectOrder(reversed));
    const auto baseXml = xmlOf(source);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ZorvVeskAudioProcessor p;
        // Size, order and types all start away from what a repair should yield. A value that is
        // merely kept is thereby visible: a slot still at 5, for example, was not reset.
        p.setEditorSize(1400, 1000);
        ASSERT_TRUE(p.getSlotChain().setEffectOrder(reversed));
        setSlotTypes(p, {5, 5, 5, 5, 5, 5, 5, 5, 5, 5});
        // Each case edits its own copy, so one case's damage does not reach the next.
        juce::XmlElement xml(*baseXml);
        c.edit(xml);
        p.getStateCodec().restoreStateFromXml(xml, StateRestoreMode::fullState);
        c.check(p);
    }
}

// The source stores 2000 by 1200, yet both preset modes leave the target's size alone, since a
// preset must not resize a window the user has arranged.
TEST(StateBlob, PresetModesKeepTheEditorSize)
{
    ZorvVeskAudioProcessor source;
    source.setEditorSize(2000, 1200);
    const auto xml = xmlOf(source);
    for (const auto mode : {StateRestoreMode::preset, StateRestoreMode::presetWithMidi})
    {
        ZorvVeskAudioProcessor p;
        p.setEditorSize(1300, 800);
        p.getStateCodec().restoreStateFromXml(*xml, mode);
        EXPECT_EQ(p.getEditorSize().width, 1300);
        EXPECT_EQ(p.getEditorSize().height, 800);
    }
}

// The mode decides who owns the MIDI mappings. fullState takes the stored condition as it is, so a
// state without mappings removes the current ones. preset keeps the current ones whatever is
// stored. presetWithMidi takes stored mappings if there are any and otherwise keeps the current
// ones.
TEST(StateBlob, MidiMappingsChildFollowsTheRestoreMode)
{
    ZorvVeskAudioProcessor source;
    const auto withoutMidi = xmlOf(source);
    juce::XmlElement withMidi(*withoutMidi);
    withMidi.createNewChildElement("MidiCcMappings")->setAttribute("marker", "stored");

    struct Case
    {
        StateRestoreMode mode;
        bool stateHasMidi;
        const char* expectedMarker; // nullptr: no child afterwards
    };
    const Case cases[] = {
        {StateRestoreMode::fullState, true, "stored"},
        {StateRestoreMode::fullState, false, nullptr},
        {StateRestoreMode::preset, true, "current"},
        {StateRestoreMode::preset, false, "current"},
        {StateRestoreMode::presetWithMidi, true, "stored"},
        {StateRestoreMode::presetWithMidi, false, "current"},
    };
    for (const auto& c : cases)
    {
        // Puts mode and flag into one number, so the last digit tells whether the state had
        // mappings.
        SCOPED_TRACE(static_cast<int>(c.mode) * 10 + (c.stateHasMidi ? 1 : 0));
        ZorvVeskAudioProcessor p;
        // The marker shows which child survived: "current" was in the processor before, "stored"
        // came with the state.
        juce::ValueTree current("MidiCcMappings");
        current.setProperty("marker", "current", nullptr);
        p.getParameterTree().state.appendChild(current, nullptr);

        p.getStateCodec().restoreStateFromXml(c.stateHasMidi ? withMidi : *withoutMidi, c.mode);
        const auto& state = p.getParameterTree().state;
        const auto child = state.getChildWithName("MidiCcMappings");
        if (c.expectedMarker == nullptr)
        {
            EXPECT_FALSE(child.isValid());
            continue;
        }
        ASSERT_TRUE(child.isValid());
        EXPECT_EQ(child.getProperty("marker").toString(), c.expectedMarker);
        // Kept or replaced, the mappings end up as the last child, behind the parameters. The
        // order of children goes into the saved bytes, so it must not depend on the path taken.
        EXPECT_EQ(state.indexOf(child), state.getNumChildren() - 1);
    }
}

// Children are matched by their "id"; one without an id matches nothing, not the assignments child.
// Stored parameters are matched by id whatever their order: reversed, with an unknown id and one
// given twice (the later value counts), restored again after other states.
TEST(StateBlob, StoredParametersInAnyOrderRestoreAlike)
{
    ZorvVeskAudioProcessor source;
    // Random values move parameters away from their defaults; with defaults, a child that was
    // never matched would go unnoticed.
    source.getRandomiser().randomiseAll();
    const auto stored = xmlOf(source);

    juce::XmlElement shuffled(stored->getTagName());
    for (int i = 0; i < stored->getNumAttributes(); ++i)
        shuffled.setAttribute(stored->getAttributeName(i), stored->getAttributeValue(i));
    // Walks from the last child to the first to reverse the order. The new element takes ownership
    // of each copy it is given.
    for (int i = stored->getNumChildElements(); --i >= 0;)
        shuffled.addChildElement(new juce::XmlElement(*stored->getChildElement(i)));
    auto* unknown = shuffled.createNewChildElement("PARAM");
    unknown->setAttribute("id", "noSuchParameter");
    unknown->setAttribute("value", 0.5);
    // The source's own mod03Amount is already among the children, so this one is the second and
    // its -0.375 must win.
    auto* again = shuffled.createNewChildElement("PARAM");
    again->setAttribute("id", "mod03Amount");
    again->setAttribute("value", -0.375);

    ZorvVeskAudioProcessor inOrder, anyOrder, defaults;
    restore(inOrder, blobOfXml(*stored));
    const auto defaultBlob = blobOf(defaults);
    // The second round comes after a restore of the defaults, so matching by id must still work on
    // the tree that earlier restores have left behind.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        restore(anyOrder, blobOfXml(shuffled));
        for (auto* parameter : anyOrder.getParameterList())
        {
            const auto& id = parameter->getParameterID();
            ASSERT_EQ(plainValue(anyOrder, id), id == "mod03Amount" ? -0.375f : plainValue(inOrder, id)) << id;
        }
        // Returns mod03Amount to 0, so the next round has to set -0.375 again rather than find it
        // in place.
        restore(anyOrder, defaultBlob);
        EXPECT_EQ(plainValue(anyOrder, "mod03Amount"), 0.0f);
    }
}

// A restore writes what the stored state says even where the tree would take the new number for
// the one it holds (doubles within its epsilon): the limiter amount held at 1e-30 and restored
// to 0 through its default 0.4 is saved as 0 again.
TEST(StateBlob, ANumberWithinTheTreesEpsilonOfTheHeldOneIsSavedAsStored)
{
    ZorvVeskAudioProcessor source;
    auto xml = xmlOf(source);
    ZorvVeskAudioProcessor p;
    paramChild(*xml, "limiterAmount")->setAttribute("value", 1.0e-30);
    restore(p, blobOfXml(*xml));
    // Compared as text, because a numeric comparison with any ordinary tolerance could not tell
    // 1e-30 from 0.
    EXPECT_EQ(paramChild(*xmlOf(p), "limiterAmount")->getStringAttribute("value"), juce::var(1.0e-30).toString());

    paramChild(*xml, "limiterAmount")->setAttribute("value", 0.0);
    // A plain change in the same restore shows that ordinary values are still taken over beside
    // the special case.
    paramChild(*xml, "mod02Amount")->setAttribute("value", 0.25);
    restore(p, blobOfXml(*xml));
    const auto saved = xmlOf(p);
    EXPECT_EQ(paramChild(*saved, "limiterAmount")->getStringAttribute("value"), "0.0");
    EXPECT_EQ(paramChild(*saved, "mod02Amount")->getStringAttribute("value"), "0.25");
    EXPECT_EQ(plainValue(p, "mod02Amount"), 0.25f);
}

TEST(StateBlob, ChildrenWithoutAnIdChangeNothing)
{
    ZorvVeskAudioProcessor source;
    juce::XmlElement xml(*xmlOf(source));
    // Neither new child has an id, and neither has the mapping child already in the tree. If two
    // missing ids counted as a match, the 7 or the 0.5 would be written into the mappings.
    xml.createNewChildElement("Foreign")->setAttribute("value", 7);
    xml.createNewChildElement("PARAM")->setAttribute("value", 0.5);

    ZorvVeskAudioProcessor p;
    juce::ValueTree current("MidiCcMappings");
    current.setProperty("marker", "current", nullptr);
    p.getParameterTree().state.appendChild(current, nullptr);
    p.getStateCodec().restoreStateFromXml(xml, StateRestoreMode::preset);

    const auto child = p.getParameterTree().state.getChildWithName("MidiCcMappings");
    ASSERT_TRUE(child.isValid());
    // Only the marker may be there; a second property would be a "value" written by such a false
    // match.
    EXPECT_EQ(child.getNumProperties(), 1);
    EXPECT_EQ(child.getProperty("marker").toString(), "current");
    for (auto* parameter : p.getParameterList())
        ASSERT_EQ(plainValue(p, parameter->getParameterID()), plainValue(source, parameter->getParameterID()))
            << parameter->getParameterID();
}

// A stored number that is not finite counts as missing, so the parameter goes to its default and
// does not keep its earlier value.
TEST(StateBlob, NonFiniteStoredValuesLeaveTheParameterAtItsDefault)
{
    ZorvVeskAudioProcessor source;
    const auto baseXml = xmlOf(source);
    // 1e39 is finite as a double but beyond the largest float, about 3.4e38, and would become
    // infinite when narrowed. The check therefore has to hold for the float and not just for the
    // parsed double.
    const char* texts[] = {"nan", "NaN", "inf", "-inf", "Infinity", "1e39", "-1e39"};
    for (const auto* text : texts)
    {
        SCOPED_TRACE(text);
        ZorvVeskAudioProcessor p;
        // 0.5 is not the default, so a parameter that was skipped instead of reset would be
        // noticed.
        setPlain(p, "limiterAmount", 0.5f);
        setPlain(p, "mod01Amount", 0.5f);

        juce::XmlElement xml(*baseXml);
        paramChild(xml, "limiterAmount")->setAttribute("value", text);
        // A good value beside the bad one shows that only the bad parameter falls back and the
        // rest of the state is still used.
        paramChild(xml, "mod01Amount")->setAttribute("value", "-0.25");
        p.getStateCodec().restoreStateFromXml(xml, StateRestoreMode::fullState);

        EXPECT_EQ(plainValue(p, "limiterAmount"), defaultPlain(p, "limiterAmount"));
        EXPECT_NEAR(plainValue(p, "mod01Amount"), -0.25f, 1e-6f);
        EXPECT_TRUE(std::isfinite(p.getParameterTree().getParameter("limiterAmount")->getValue()));
        // The tree must hold a finite number too, or the next save would pass the bad one on.
        const auto saved = xmlOf(p);
        auto* child = paramChild(*saved, "limiterAmount");
        ASSERT_NE(child, nullptr);
        EXPECT_TRUE(std::isfinite(child->getDoubleAttribute("value")));
    }
}

// A blob has to be judged before anything is changed: a refusal must leave parameters, order,
// locks and even the undo history as they were.
TEST(StateBlob, RejectedBlobsLeaveTheCurrentStateUntouched)
{
    ZorvVeskAudioProcessor p;
    setSlotTypes(p, {4, 4, 9, 9, 1, 1, 2, 2, 3, 3});
    ASSERT_TRUE(p.getSlotChain().setEffectOrder(reversed));
    p.setEditorSize(1700, 1100);
    p.getRandomLocks().setLimiterRandomLocked(true);
    setPlain(p, "mod05Amount", 0.75f);
    const auto before = blobOf(p);

    // Eight bytes hold a complete header but no text.
    juce::MemoryBlock tooShort(before.getData(), 8);
    juce::MemoryBlock wrongMagic(before);
    static_cast<char*>(wrongMagic.getData())[0] = 'X';
    juce::MemoryBlock zeroLength(before);
    std::memset(static_cast<char*>(zeroLength.getData()) + 4, 0, 4);
    juce::MemoryBlock negativeLength(before);
    // All bits set read as -1 when the length is taken as signed, and as a size far beyond the
    // block when taken as unsigned.
    std::memset(static_cast<char*>(negativeLength.getData()) + 4, 0xff, 4);
    // Frame and XML are both in order here; only the name of the root gives the reason to refuse
    // it.
    const auto foreignRoot = blobOfXml(juce::XmlElement("SomeoneElsesState"));
    // The frame is consistent, 4 + 4 + 5 + 1 = 14 bytes, so only the XML parser can refuse it. The
    // size is given explicitly because the literal contains zero bytes.
    juce::MemoryBlock notXml("VC2!\x05\x00\x00\x00hello\x00", 14);

    const std::pair<const char*, const juce::MemoryBlock*> cases[] = {
        {"too short", &tooShort},   {"wrong magic", &wrongMagic},   {"zero length", &zeroLength},
        {"negative length", &negativeLength}, {"foreign root", &foreignRoot}, {"not XML", &notXml},
    };
    for (const auto& [name, block] : cases)
    {
        SCOPED_TRACE(name);
        // Leaves something to undo, so a refused blob that cleared the history would be noticed.
        // The value returns to 0 so that the saved state still equals before.
        p.getUndoManager().beginNewTransaction("edit");
        setPlain(p, "mod06Amount", 0.5f);
        setPlain(p, "mod06Amount", 0.0f);
        restore(p, *block);
        EXPECT_TRUE(p.getUndoManager().canUndo());
        EXPECT_EQ(blobOf(p), before);
        EXPECT_TRUE(p.getRandomLocks().isLimiterRandomLocked());
        EXPECT_EQ(p.getSlotChain().getEffectOrder(), reversed);
    }
    // Empty input must be refused by its size alone: once with no data at all, once with a pointer
    // to a valid blob.
    p.setStateInformation(nullptr, 0);
    p.setStateInformation(before.getData(), 0);
    EXPECT_EQ(blobOf(p), before);
}

TEST(StateBlob, DamagedBlobsNeverCrashAndLeaveAUsableState)
{
    // A small but valid state keeps each parse cheap, so thousands of mutations stay fast.
    juce::XmlElement small("ZorvVeskState");
    small.setAttribute("effectOrder", "5,0,8,9,2,1,3,4,7,6");
    small.setAttribute("limiterRandomLocked", "1");
    small.setAttribute("zorvStateVersion", 24);
    // Spreads the types over the range without leaving it: 0, 7, 14, 21, 4, 11, 18, 1, 8, 15.
    for (int s = 0; s < 10; ++s)
        small.setAttribute(slotTypePropertyId(s), (s * 7) % 24);
    small.setAttribute("editorWidth", 1400);
    small.setAttribute("editorHeight", 900);
    for (const auto* id : {"limiterAmount", "mod01Amount", "mod01Destination", "mod01Enabled", "mod03Source"})
    {
        auto* child = small.createNewChildElement("PARAM");
        child->setAttribute("id", id);
        child->setAttribute("value", 0.5);
    }
    small.createNewChildElement("MidiCcMappings")->setAttribute("a", "1");
    const auto valid = blobOfXml(small);

    ZorvVeskAudioProcessor p;
    // The fixed seed repeats the same damage on each run, so a failing round can be reproduced.
    juce::Random random(0x5eed);
    const auto start = std::chrono::steady_clock::now();
    // The same processor takes all 2000 blobs, 500 of each kind, so each one meets whatever the
    // earlier ones left behind.
    for (int round = 0; round < 2000; ++round)
    {
        juce::MemoryBlock damaged(valid);
        auto* bytes = static_cast<juce::uint8*>(damaged.getData());
        const auto size = static_cast<int>(damaged.getSize());
        switch (round % 4)
        {
            case 0: // a few flipped bytes anywhere
                for (int i = 0, n = 1 + random.nextInt(4); i < n; ++i)
                    bytes[random.nextInt(size)] = static_cast<juce::uint8>(random.nextInt(256));
                break;
            case 1: // cut short
                // The new size runs from 0 to one byte less than the full blob, so cuts inside the
                // header occur as well.
                damaged.setSize(static_cast<size_t>(random.nextInt(size)));
                break;
            case 2: // a wrong length that points past the end or into the middle
                {
                    // Any length from 0 to just under twice the block size, written in the
                    // low-byte-first order the frame uses.
                    const auto length = static_cast<juce::uint32>(random.nextInt(size * 2));
                    for (int i = 0; i < 4; ++i)
                        bytes[4 + i] = static_cast<juce::uint8>(length >> (8 * i));
                }
                break;
            default: // random bytes behind an intact header
                // Starts behind the eight header bytes and replaces about one byte in eight, so
                // the frame passes and the damage reaches the XML parser and the codec.
                for (int i = 8; i < size; ++i)
                    if (random.nextInt(8) == 0)
                        bytes[i] = static_cast<juce::uint8>(random.nextInt(256));
                break;
        }
        p.setStateInformation(damaged.getData(), static_cast<int>(damaged.getSize()));
    }
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 60.0); // a hang or a quadratic reader, not a loaded machine

    // Whatever got through, the processor is consistent and its values are usable.
    EXPECT_TRUE(isPermutationOrder(p.getSlotChain().getEffectOrder()));
    for (int s = 0; s < 10; ++s)
    {
        const auto type = p.getSlotChain().getSlotEffectType(s);
        EXPECT_GE(type, 0);
        EXPECT_LT(type, 24);
    }
    for (auto* parameter : p.getParameterList())
        ASSERT_TRUE(std::isfinite(parameter->getValue())) << parameter->getParameterID();
    const auto size = p.getEditorSize();
    // A width of 0 is allowed for a processor that has no stored size; any other width must lie
    // within the limits.
    EXPECT_TRUE(size.width == 0 || (size.width >= 915 && size.width <= 2496));

    // And a valid blob still restores afterwards.
    restore(p, valid);
    // Shows that earlier damage has left nothing behind that would hinder a later restore.
    EXPECT_EQ(p.getSlotChain().getEffectOrder(), (EffectOrder{5, 0, 8, 9, 2, 1, 3, 4, 7, 6}));
    EXPECT_TRUE(p.getRandomLocks().isLimiterRandomLocked());
    EXPECT_NEAR(plainValue(p, "mod01Amount"), 0.5f, 1e-6f);
}

TEST(PresetLoading, LoadsAPresetButKeepsTheEditorSizeAndTheMidiAssignments)
{
    ZorvVeskAudioProcessor source;
    source.setEditorSize(2000, 1200);
    setSlotTypes(source, {7, 6, 5, 4, 3, 2, 1, 0, 23, 22});
    setPlain(source, "mod01Amount", 0.375f);
    source.getRandomLocks().setLimiterRandomLocked(true);
    // The preset deliberately carries an editor size and a mapping child, the two things that
    // loading must ignore.
    juce::XmlElement presetXml(*xmlOf(source));
    presetXml.createNewChildElement("MidiCcMappings")->setAttribute("marker", "preset");
    const auto preset = blobOfXml(presetXml);
    // Makes sure the preset does contain a size; without one, the check that p keeps its own would
    // prove nothing.
    ASSERT_EQ(presetXml.getIntAttribute("editorWidth"), 2000);

    const auto file = juce::File::createTempFile(".zvpreset");
    ASSERT_TRUE(file.replaceWithData(preset.getData(), preset.getSize()));

    // Both entry points have to behave alike, so the same expectations run for data in memory and
    // for the file.
    for (const bool fromFile : {false, true})
    {
        SCOPED_TRACE(fromFile ? "file" : "data");
        ZorvVeskAudioProcessor p;
        p.setEditorSize(1560, 940);
        setPlain(p, "mod02Amount", -0.5f);
        juce::ValueTree current("MidiCcMappings");
        current.setProperty("marker", "current", nullptr);
        p.getParameterTree().state.appendChild(current, nullptr);
        p.getUndoManager().beginNewTransaction("edit");
        setPlain(p, "mod03Amount", 0.5f);

        auto& codec = p.getStateCodec();
        const bool loaded = fromFile ? codec.loadPresetFromFile(file)
                                     : codec.loadPresetFromData(preset.getData(), static_cast<int>(preset.getSize()));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(p.getEditorSize().width, 1560);
        EXPECT_EQ(p.getEditorSize().height, 940);
        EXPECT_NEAR(plainValue(p, "mod01Amount"), 0.375f, 1e-6f);
        // The preset stores mod02Amount at its default of 0, which replaces the -0.5 set here.
        // Loading replaces all parameters and does not merge.
        EXPECT_EQ(plainValue(p, "mod02Amount"), 0.0f);
        EXPECT_EQ(p.getSlotChain().getSlotEffectType(0), 7);
        EXPECT_EQ(p.getSlotChain().getSlotEffectType(9), 22);
        // The lock belongs to the preset: p was never locked, so it can only have come from the
        // loaded state.
        EXPECT_TRUE(p.getRandomLocks().isLimiterRandomLocked());
        EXPECT_EQ(p.getParameterTree().state.getChildWithName("MidiCcMappings").getProperty("marker").toString(),
                  "current");
        EXPECT_FALSE(p.getUndoManager().canUndo());
    }
    file.deleteFile();
}

// Collects each kind of refusal against one processor and compares its state once at the end, so a
// change made by any of them shows up there.
TEST(PresetLoading, RefusedPresetsReturnFalseAndChangeNothing)
{
    ZorvVeskAudioProcessor p;
    setSlotTypes(p, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    setPlain(p, "mod04Amount", 0.25f);
    const auto before = blobOf(p);

    // A different kind of document in the same frame, told apart only by the name of its root.
    juce::XmlElement midiMap("ZorvMidiMap");
    midiMap.setAttribute("version", 1);
    const auto foreign = blobOfXml(midiMap);
    const juce::MemoryBlock notABlob("not a state blob at all", 23);
    const juce::MemoryBlock notXml("VC2!\x05\x00\x00\x00hello\x00", 14);

    // Size and pointer are checked separately: null with a positive size, then a valid pointer
    // with a size of 0 and a negative one.
    EXPECT_FALSE(p.getStateCodec().loadPresetFromData(nullptr, 100));
    EXPECT_FALSE(p.getStateCodec().loadPresetFromData(before.getData(), 0));
    EXPECT_FALSE(p.getStateCodec().loadPresetFromData(before.getData(), -4));
    EXPECT_FALSE(p.getStateCodec().loadPresetFromData(notABlob.getData(), static_cast<int>(notABlob.getSize())));
    EXPECT_FALSE(p.getStateCodec().loadPresetFromData(notXml.getData(), static_cast<int>(notXml.getSize())));
    EXPECT_FALSE(p.getStateCodec().loadPresetFromData(foreign.getData(), static_cast<int>(foreign.getSize())));

    const auto empty = juce::File::createTempFile(".zvpreset");
    // createTempFile only chooses a free name, so the file has to be created before the empty-file
    // case can be tried. The sibling name then covers a file that does not exist.
    ASSERT_TRUE(empty.create().wasOk());
    EXPECT_FALSE(p.getStateCodec().loadPresetFromFile(empty));
    EXPECT_FALSE(p.getStateCodec().loadPresetFromFile(empty.getSiblingFile("doesNotExist.zvpreset")));
    empty.deleteFile();

    EXPECT_EQ(blobOf(p), before);
}

namespace
{
// A current state rewritten as if an older version had stored it.
juce::XmlElement olderState(int version, const std::function<void(juce::XmlElement&)>& edit)
{
    ZorvVeskAudioProcessor source;
    juce::XmlElement xml(*xmlOf(source));
    // Only the version number becomes old; the contents stay as the current processor writes them.
    // The edit must therefore supply whatever the older version stored differently.
    xml.setAttribute("zorvStateVersion", version);
    edit(xml);
    return xml;
}

// Changes the existing child where there is one, so the id is not stored twice. Otherwise it adds
// one, which the old-only ids need, since a current processor does not write them.
void setStoredValue(juce::XmlElement& xml, const juce::String& id, double value)
{
    auto* child = paramChild(xml, id);
    if (child == nullptr)
    {
        child = xml.createNewChildElement("PARAM");
        child->setAttribute("id", id);
    }
    child->setAttribute("value", value);
}
} // namespace

TEST(StateMigration, LimiterAmountCurveOfOldStates)
{
    struct Case
    {
        int version;
        double stored;
        float expected; // (x^1.8 * 0.49579835)^0.6535948 up to version 11
    };
    // The first row traced: 0.4^1.8 is about 0.1922, times 0.49579835 about 0.0953, and that to
    // the power 0.6535948 about 0.2151. The ends matter too: 0 stays 0, but 1 becomes about 0.632.
    // From version 12 on, the amount is taken as stored.
    const Case cases[] = {{11, 0.4, 0.215124f}, {11, 1.0, 0.632198f}, {11, 0.0, 0.0f}, {12, 0.4, 0.4f}, {24, 1.0, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.version) + " " + juce::String(c.stored));
        ZorvVeskAudioProcessor p;
        p.getStateCodec().restoreStateFromXml(
            olderState(c.version, [&](auto& x) { setStoredValue(x, "limiterAmount", c.stored); }),
            StateRestoreMode::fullState);
        // The parameter's 0.001 grid limits how closely the converted value survives.
        EXPECT_NEAR(plainValue(p, "limiterAmount"), c.expected, 0.0006f);
        // Restored states are stamped as current, so a later save and load does not convert the
        // amount a second time.
        EXPECT_EQ(static_cast<int>(p.getParameterTree().state.getProperty("zorvStateVersion")), 24);
    }
}

TEST(StateMigration, AfterimageDivisionFoldsTheLongDivisionSwitch)
{
    // Slot index 2 is slot 3 and type 8 is the afterimage, the same slot and effect that the old
    // switch names in its id below.
    const auto divisionId = slotParameterId(2, 8, "division");
    struct Case
    {
        int version;
        int division;
        int longDivision; // -1: no long-division child
        int expected;
    };
    // Up to version 22 the divisions are renumbered, 9 to 11 and 10 to 14 while 3 stays 3, and a
    // switch set to 1 turns division 3 into 16. A switch at 0 acts like a missing one. From
    // version 23 on, the number is kept and a leftover switch has no effect.
    const Case cases[] = {
        {22, 9, -1, 11}, {22, 10, -1, 14}, {22, 3, -1, 3}, {22, 3, 1, 16}, {22, 10, 0, 14}, {23, 9, -1, 9}, {23, 3, 1, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.version) + " " + juce::String(c.division) + " " + juce::String(c.longDivision));
        ZorvVeskAudioProcessor p;
        p.getStateCodec().restoreStateFromXml(olderState(c.version,
                                                         [&](auto& x) {
                                                             setStoredValue(x, divisionId, c.division);
                                                             if (c.longDivision >= 0)
                                                                 setStoredValue(x, "slot03_afterimage_longDivision",
                                                                                c.longDivision);
                                                         }),
                                              StateRestoreMode::fullState);
        EXPECT_EQ(juce::roundToInt(plainValue(p, divisionId)), c.expected);
    }
}

TEST(StateMigration, TuneModulationAmountsIntoCombAndResonatorSlotsAreScaled)
{
    // Slot 4 (index 3) at generic number 5, the tune of the comb and the resonator.
    const int tuneOfSlot4 = 54 + 65 * 3 + 5;
    // The destination numbers give each slot a run of 65, starting at 54, so slot 4 starts at 249.
    // The cutoff is then 251 and the tune 254.
    const int cutoffOfSlot4 = 54 + 65 * 3 + 2;
    struct Case
    {
        int version;
        int slotType;
        int destination;
        float expected;
    };
    // The amount is scaled by 0.908, so 0.5 becomes 0.454, only if three things hold: a version
    // before 24, a slot of type 1 or 5, and the tune as destination. Each of the last three rows
    // breaks exactly one of them. Version 20 shows that passing through several versions still
    // scales once.
    const Case cases[] = {
        {23, 5, tuneOfSlot4, 0.454f},  {23, 1, tuneOfSlot4, 0.454f},  {20, 5, tuneOfSlot4, 0.454f},
        {23, 2, tuneOfSlot4, 0.5f},    {23, 5, cutoffOfSlot4, 0.5f}, {24, 5, tuneOfSlot4, 0.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.version) + " type " + juce::String(c.slotType) + " dest "
                     + juce::String(c.destination));
        ZorvVeskAudioProcessor p;
        p.getStateCodec().restoreStateFromXml(olderState(c.version,
                                                         [&](auto& x) {
                                                             x.setAttribute("slot04Type", c.slotType);
                                                             setStoredValue(x, "mod07Destination", c.destination);
                                                             setStoredValue(x, "mod07Amount", 0.5);
                                                         }),
                                              StateRestoreMode::fullState);
        EXPECT_NEAR(plainValue(p, "mod07Amount"), c.expected, 1e-6f);
        // Only the amount is converted; the destination number and the slot type must come through
        // unchanged.
        EXPECT_EQ(juce::roundToInt(plainValue(p, "mod07Destination")), c.destination);
        EXPECT_EQ(p.getSlotChain().getSlotEffectType(3), c.slotType);
    }
}

// A tree once migrated says it is current, so migrating it again (a caller that migrates before handing
// it on) changes nothing: no amount is scaled twice, no division folded twice.
TEST(StateMigration, AMigratedStateMigratesNoFurther)
{
    const int tuneOfSlot4 = 54 + 65 * 3 + 5;
    // Version 5 and 11 pass through the limiter curve as well, while 22 needs only the division
    // and tune steps.
    for (const int version : {5, 11, 22})
    {
        SCOPED_TRACE(version);
        // Works on the bare tree without a target processor, so what is compared is the migration
        // alone, before any parameter snaps a value to its grid.
        auto state = StateCodec::parseState(olderState(version, [&](auto& x) {
            x.setAttribute("slot04Type", 5);
            setStoredValue(x, "limiterAmount", 0.4);
            setStoredValue(x, "mod07Destination", tuneOfSlot4);
            setStoredValue(x, "mod07Amount", 0.5);
            setStoredValue(x, slotParameterId(2, 8, "division"), 9);
        }));
        ASSERT_TRUE(state.isValid());
        StateCodec::migrateState(state);
        EXPECT_EQ(static_cast<int>(state.getProperty("zorvStateVersion")), 24);
        // A real copy is needed: a plain assignment would share the same data, and the comparison
        // below would then hold whatever the second migration did.
        const auto once = state.createCopy();
        StateCodec::migrateState(state);
        EXPECT_TRUE(state.isEquivalentTo(once));
    }
}

// A blob written by an earlier build (every family randomised, a Vesk range, two MIDI assignments, an
// editor size, the limiter lock): it must load and write back the same bytes, so a refactor that
// changes what a stored session holds is caught.
TEST(StateBlob, AStoredRandomisedBlobReloadsAndResavesByteForByte)
{
    const auto file = juce::File(ZORV_TEST_SOURCE_DIR).getChildFile("processor/fixtures/randomised-state.bin");
    juce::MemoryBlock stored;
    // The fixture has to be readable before anything else makes sense, so a missing file ends the
    // test here.
    ASSERT_TRUE(file.loadFileAsData(stored));

    ZorvVeskAudioProcessor p;
    restore(p, stored);
    EXPECT_EQ(p.getEditorSize().width, 1500);
    EXPECT_TRUE(p.getRandomLocks().isLimiterRandomLocked());
    // The assignments sit at indexes 0 and 7, so their positions are checked as well as their
    // numbers.
    EXPECT_EQ(p.getMidiLearn().getMidiAssignment(0).number, 74);
    EXPECT_EQ(p.getMidiLearn().getMidiAssignment(7).number, 128);
    const auto resaved = blobOf(p);
    // The size is compared first, so a difference in length is reported as two numbers and ends
    // the test before the contents are compared.
    ASSERT_EQ(resaved.getSize(), stored.getSize());
    EXPECT_TRUE(resaved == stored);
}
