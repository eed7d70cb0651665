/*
 * Feeds extreme and malformed text to the two readers of the update code: the manifest evaluator,
 * which turns a string into a verdict, and the state-file reader, which runs when a service is
 * built or told to load. Two tests pair fixed inputs with exact answers; the third passes seeds to
 * a fuzz helper and checks only what must hold for whatever comes in. State is observed from
 * outside: a file is written, a service reads it, and saving shows what it understood.
 */
#include <gtest/gtest.h>

#include "services/GuardedReader.h"
#include "services/UpdateService.h"
#include "tests/support/FuzzHelpers.h"
#include "tests/support/TestHome.h"

#include <chrono>

using ZorvUpdate::Service;
using zorv::test::bytesOf;

namespace
{
const juce::String unsupportedText = "Update manifest has an unsupported format.";
const juce::String upToDate = "{\"schemaVersion\": 1, \"products\": {\"ZorvVesk\": []}}";
constexpr juce::int64 now = 1'800'000'000'000LL;
constexpr juce::int64 day = 86400000LL;

// Joins the pieces in a std::string and converts once at the end, so even 200000 brackets cost a
// single conversion.
juce::String repeated(const char* piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

juce::File stateFile()
{
    return zorv::test::testHome().getChildFile("Updates").getChildFile("ZorvVesk.json");
}

// Nothing listens on the discard port of the loopback address, so no check gets anywhere.
std::unique_ptr<Service> serviceReading(const juce::MemoryBlock& content)
{
    const auto file = stateFile();
    file.getParentDirectory().createDirectory();
    // The bytes go to disk before the service is built, because its constructor already reads the
    // file.
    file.replaceWithData(content.getData(), content.getSize());
    return std::make_unique<Service>(juce::URL("https://127.0.0.1:9/news/audio/zupdates.json"), file,
                                     [] { return now; });
}

juce::String savedState(Service& service)
{
    // Saving rewrites the file from the values held in memory, so the text read back shows how the
    // input was understood, and the input itself is gone.
    service.saveState();
    return stateFile().loadFileAsString();
}
} // namespace

TEST(UpdateHostileInput, ManifestsThatBrokeTheReaderAreUnsupportedFormats)
{
    // The nesting limit is 64 levels. The second case opens the root, the products object and the
    // product's array, which makes three, and then 62 more brackets, so it reaches 65 and is
    // refused. Single quotes delimit no strings in JSON; a depth count that disagreed with the
    // parser about where strings end would miss brackets.
    const std::pair<const char*, juce::String> cases[] = {
        {"nesting past the stack", repeated("[", 200000) + repeated("]", 200000)},
        {"one level too deep", "{\"schemaVersion\": 1, \"products\": {\"ZorvVesk\": [" + repeated("[", 62)
                                   + repeated("]", 62) + "]}}"},
        {"a single-quoted quote that turned the depth count inside out",
         "{'a': '\"', \"schemaVersion\": 1, \"products\": {\"ZorvVesk\": " + repeated("[", 100) + repeated("]", 100) + "}}"},
        {"single-quoted strings", "{'schemaVersion': 1, 'products': {'ZorvVesk': []}}"},
        {"number beyond a double", "{\"schemaVersion\": 1e9999999999, \"products\": {\"ZorvVesk\": []}}"},
        {"duplicate member", "{\"schemaVersion\": 1, \"schemaVersion\": 1, \"products\": {\"ZorvVesk\": []}}"},
    };
    const auto start = std::chrono::steady_clock::now();
    for (const auto& [name, body] : cases)
    {
        const auto verdict = ZorvUpdate::evaluateManifest(body);
        EXPECT_FALSE(verdict.succeeded) << name;
        EXPECT_EQ(verdict.reason, unsupportedText) << name;
    }
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);

    // Within the limit and with a blank before the schema number, a manifest is read as before.
    EXPECT_TRUE(ZorvUpdate::evaluateManifest("{\"schemaVersion\": \" 1\", \"products\": {\"ZorvVesk\": []}}").succeeded);
    // The root plus 63 brackets makes 64, the deepest nesting still accepted.
    EXPECT_TRUE(ZorvUpdate::evaluateManifest("{\"schemaVersion\": 1, \"x\": " + repeated("[", 63) + repeated("]", 63)
                                             + ", \"products\": {\"ZorvVesk\": []}}")
                    .succeeded);
}

TEST(UpdateHostileInput, StateFileTimesAreReadSafelyAndOnesFarInTheFutureCountAsNever)
{
    struct Case
    {
        const char* name;
        juce::String content;
        const char* saved;
    };
    // The saved text is the normal form: a bare true or false, and both times as quoted digits.
    // The clock stands still, so the limit is exact: now + day, 1800086400000, is kept, while one
    // millisecond more becomes 0, as does a twenty-digit number.
    const Case cases[] = {
        {"blank before the digits", R"({"automaticallyCheck": true, "lastAttemptMs": " 17", "lastSuccessfulMs": "  18"})",
         R"({"automaticallyCheck": true, "lastAttemptMs": "17", "lastSuccessfulMs": "18"})"},
        {"nesting past the stack", "{\"a\": " + repeated("[", 52000) + repeated("]", 52000) + "}",
         R"({"automaticallyCheck": false, "lastAttemptMs": "0", "lastSuccessfulMs": "0"})"},
        {"a day ahead is still plausible",
         "{\"automaticallyCheck\": \"yes\", \"lastAttemptMs\": " + juce::String(now + day) + ", \"lastSuccessfulMs\": \""
             + juce::String(now) + "\"}",
         R"({"automaticallyCheck": true, "lastAttemptMs": "1800086400000", "lastSuccessfulMs": "1800000000000"})"},
        {"more than a day ahead",
         "{\"automaticallyCheck\": true, \"lastAttemptMs\": " + juce::String(now + day + 1)
             + ", \"lastSuccessfulMs\": \"99999999999999999999\"}",
         R"({"automaticallyCheck": true, "lastAttemptMs": "0", "lastSuccessfulMs": "0"})"},
        {"truth text beyond every integer", R"({"automaticallyCheck": "99999999999999999999"})",
         R"({"automaticallyCheck": true, "lastAttemptMs": "0", "lastSuccessfulMs": "0"})"},
        {"broken UTF-8", "{\"automaticallyCheck\": true, \"x\": \"\\u00e9\"}\xfe",
         R"({"automaticallyCheck": false, "lastAttemptMs": "0", "lastSuccessfulMs": "0"})"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto service = serviceReading(bytesOf(c.content));
        EXPECT_EQ(savedState(*service), juce::String(c.saved));
    }
}

TEST(UpdateHostileInput, FuzzManifestsAndStateFiles)
{
    const juce::Array<juce::MemoryBlock> manifests{
        bytesOf(R"({"schemaVersion": 1, "products": {"ZorvVesk": [{"channel": "stable", "version": "1.2.0",)"
                R"( "downloadPage": "https://zorvanthic.example/page", "download": "https://zorvanthic.example/file"}]}})"),
        bytesOf(upToDate)};
    const juce::StringArray reasons{unsupportedText, "ZorvVesk is not listed in the update manifest."};
    zorv::test::runFuzzCases("update manifest", manifests, 1000, [&](const juce::MemoryBlock& input) {
        // The fetch refuses broken UTF-8 before it makes the body a string.
        if (!ZorvGuarded::isValidUtf8(input.getData(), input.getSize()))
            return;
        const auto verdict = ZorvUpdate::evaluateManifest(
            juce::String::fromUTF8(static_cast<const char*>(input.getData()), static_cast<int>(input.getSize())));
        // Success with an empty version means that nothing newer was found. Once a version is
        // offered, its address must be valid, even if the changed bytes lie inside it.
        if (verdict.succeeded)
        {
            ASSERT_TRUE(verdict.bestVersion.isEmpty() || ZorvUpdate::isValidDownloadUrl(verdict.bestUrl));
        }
        else
        {
            ASSERT_TRUE(reasons.contains(verdict.reason)) << verdict.reason;
        }
    });

    const juce::Array<juce::MemoryBlock> states{
        bytesOf(R"({"automaticallyCheck": true, "lastAttemptMs": "1799999999999", "lastSuccessfulMs": 1700000000000})")};
    // One service takes all the inputs through loadState; the assertions below hold whatever an
    // earlier input left in it.
    auto service = serviceReading(states[0]);
    zorv::test::runFuzzCases("update state file", states, 600, [&](const juce::MemoryBlock& input) {
        // Saving overwrote the file in the round before, so each input is written first, then
        // loaded, then saved.
        stateFile().replaceWithData(input.getData(), input.getSize());
        service->loadState();
        const auto saved = juce::JSON::parse(savedState(*service));
        ASSERT_TRUE(saved.isObject());
        // Only the upper bound is tested, since negative times are kept as they are.
        for (const auto* key : {"lastAttemptMs", "lastSuccessfulMs"})
            ASSERT_LE(saved.getProperty(key, {}).toString().getLargeIntValue(), now + day);
    });
}
