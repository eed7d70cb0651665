/*
 * Checks the HTML manual in the source tree against the program it describes, then checks the
 * shipped copies against that source. The page is read as plain text: a regular expression pulls
 * out attribute values, and index searches cut out the section that must mention a name. Expected
 * names come from the effect catalogue and from a live processor's parameter, so an effect,
 * control or modulation source added there without documentation fails here.
 */
#include <gtest/gtest.h>

#include "editor/manual/ManualViewer.h"
#include "model/EffectParameterCatalogue.h"
#include "processor/PluginProcessor.h"
#include "model/SlotParameterIds.h"

#include <regex>
#include <string>

namespace
{
const juce::File manualSource = juce::File(ZORV_MANUAL_SOURCE).getChildFile(ManualViewer::manualFileName);

juce::String manualText()
{
    // An unreadable file gives an empty string, not an error, which is why the first test asserts
    // on the text before using it.
    return manualSource.loadFileAsString();
}

// Every value of one attribute in the text, in order.
juce::StringArray attributeValues(const juce::String& html, const char* attribute)
{
    juce::StringArray values;
    const std::string text = html.toStdString();
    // Group 1 is the text between double quotes; single-quoted values are not matched. The word
    // boundary keeps "id" from matching the end of a word such as "grid".
    const std::regex pattern(std::string("\\b") + attribute + "=\"([^\"]*)\"");
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
        values.add(juce::String((*it)[1].str()));
    return values;
}

// Links that stay inside the manual's folder: no scheme, no anchor of this page.
juce::StringArray localReferences(const juce::String& html)
{
    juce::StringArray refs;
    for (auto* attribute : {"src", "href"})
        for (const auto& value : attributeValues(html, attribute))
            if (! value.startsWithChar('#') && ! value.contains(":"))
                refs.add(value);
    return refs;
}
} // namespace

TEST(ManualFiles, EveryImageAndAnchorTheManualUsesExists)
{
    const auto html = manualText();
    ASSERT_TRUE(html.isNotEmpty()) << manualSource.getFullPathName();

    const auto refs = localReferences(html);
    // Without this, a page with no matched references would pass the loop below without checking
    // anything.
    EXPECT_FALSE(refs.isEmpty());
    for (const auto& ref : refs)
        EXPECT_TRUE(manualSource.getSiblingFile(ref).existsAsFile()) << ref;

    const auto ids = attributeValues(html, "id");
    for (const auto& href : attributeValues(html, "href"))
    {
        if (href.startsWithChar('#'))
        {
            // The leading '#' is dropped before the lookup, so "#signal" needs an element with id
            // "signal".
            EXPECT_TRUE(ids.contains(href.substring(1))) << href;
        }
    }
}

TEST(ManualFiles, DescribesEveryEffectWithAllItsControls)
{
    const auto html = manualText();
    const auto& names = effectTypeDisplayNames();
    ASSERT_EQ(names.size(), numEffectTypes);

    for (int type = 0; type < numEffectTypes; ++type)
    {
        const auto start = html.indexOf(">" + names[type] + "</h3>");
        ASSERT_GE(start, 0) << names[type].toStdString() << " has no section";
        // The section ends at the first closing div after the heading, so controls described
        // beyond a nested div are not seen. With no closing div the section is empty and the name
        // checks fail.
        const auto section = html.substring(start, html.indexOf(start, "</div>"));

        for (const auto& spec : effectParameterSpecs(type))
        {
            const juce::String name(spec.name);
            // The sixteen step levels and probabilities are described together.
            if (name.startsWith("STEP ") && juce::CharacterFunctions::isDigit(name[5]))
                continue;
            EXPECT_TRUE(section.contains(name)) << names[type] << ": " << name;
        }
    }
}

TEST(ManualFiles, NamesEveryModulationSource)
{
    ZorvVeskAudioProcessor processor;
    auto* choice = dynamic_cast<juce::AudioParameterChoice*>(processor.getParameterTree().getParameter("mod01Source"));
    ASSERT_NE(choice, nullptr);

    const auto html = manualText();
    // The sources section has to stand before the LFO section: in the opposite order this range is
    // empty.
    const auto sources = html.substring(html.indexOf("id=\"sources\""), html.indexOf("id=\"lfos\""));
    for (const auto& source : choice->choices)
    {
        if (source != "Off")
        {
            // The page is searched as raw HTML, where an ampersand in a source name is written as
            // an entity.
            EXPECT_TRUE(sources.contains(source.replace("&", "&amp;"))) << source;
        }
    }
}

TEST(ManualFiles, ShipsBesideThePlugInAndTheStandaloneProgram)
{
    const juce::File modules[] = {juce::File(ZORV_VST3_MODULE), juce::File(ZORV_STANDALONE_PROGRAM)};
    const auto source = manualText();

    for (const auto& module : modules)
    {
        const auto found = findManualFile(module);
        ASSERT_TRUE(found.existsAsFile()) << module.getFullPathName();
        // Comparing the text, not just existence, catches a copy left over from an earlier build.
        EXPECT_EQ(found.loadFileAsString(), source) << found.getFullPathName();
        for (const auto& ref : localReferences(source))
            EXPECT_TRUE(found.getSiblingFile(ref).existsAsFile()) << found.getFullPathName() << ": " << ref;
    }

    // Inside the bundle, next to the manifest the host reads.
    EXPECT_EQ(findManualFile(juce::File(ZORV_VST3_MODULE)).getParentDirectory().getFileName(), "Resources");
    EXPECT_EQ(findManualFile(juce::File(ZORV_VST3_MODULE)).getParentDirectory().getParentDirectory().getFileName(), "Contents");
}
