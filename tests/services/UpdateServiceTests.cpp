/*
 * Exercises the update code without a live server, from the pure functions up to the worker
 * thread. Versions, addresses and manifests are tested as tables of inputs and exact results.
 * Further tests build a service on a state file in the test home, with a clock they control. Where
 * they ask for a check, they wait for it to end or stop it midway, and then read the outcome from
 * the status line or the saved file. A service reads its file in its constructor, so the file is
 * prepared first, and the clock has to outlive the service.
 */
#include <gtest/gtest.h>

#include "services/UpdateService.h"
#include "services/UserFolders.h"
#include "tests/support/TestHome.h"
#include "tests/support/UpdateServerHelpers.h"

#include <atomic>
#include <cstdlib>
#include <memory>

using ZorvUpdate::Service;
using zorv::test::unreachableManifest;

namespace
{
// A service starts on this line and leaves it as soon as a request is accepted, so the tests also
// use it as the sign that no check was asked for.
const juce::String noCheckText = "No update check performed.";
const juce::String checkingText = "Checking for updates...";
const juce::String upToDateText = "ZorvVesk is up to date (1.1.0).";
const juce::String unsupportedText = "Update manifest has an unsupported format.";
const juce::String notListedText = "ZorvVesk is not listed in the update manifest.";

constexpr juce::int64 day = 86400000LL;
constexpr juce::int64 month = 30 * day;
constexpr juce::int64 baseTime = 1'800'000'000'000LL;

juce::File stateFileInHome()
{
    return zorv::test::testHome()
        .getChildFile("state").getChildFile("Updates").getChildFile("ZorvVesk.json");
}

void writeState(const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE(file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE(file.replaceWithText(text));
}

// Both flags have to be clear: a request waits as pending until the worker takes it up, and only
// then counts as being checked. On a timeout the result is false, which the callers turn into a
// fatal failure, as later lines would read a state that is still changing.
bool waitUntilIdle(const Service& service, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (juce::Time::getMillisecondCounter() < end)
    {
        if (! service.isPending() && ! service.checking.load())
            return true;
        juce::Thread::sleep(5);
    }
    return false;
}

// The worker may read the time while the test moves it on, hence the atomic. The returned function
// points back to this object, so each clock is declared before its service and destroyed after it.
struct FakeClock
{
    std::atomic<juce::int64> now{baseTime};
    Service::Clock function()
    {
        return [this] { return now.load(); };
    }
};
} // namespace

// A valid version has exactly three parts of one to nine digits. Nine digits reach 999999999 at
// most, which fits an int, so no accepted part can overflow. Space around the whole text is
// ignored, space inside it is not.
TEST(UpdateVersion, ParsesExactlyThreeShortDecimalParts)
{
    struct Case
    {
        const char* text;
        bool valid;
        int major, minor, patch;
    };
    // Leading zeros are plain digits, so 001.02.0003 reads as 1, 2, 3. The value 4294967297 is
    // 2^32 + 1, which would wrap to 1 in 32 bits and pass for version 1.2.1.
    const Case cases[] = {
        {"1.2.0", true, 1, 2, 0},
        {"  1.2.0 \t", true, 1, 2, 0},
        {"001.02.0003", true, 1, 2, 3},
        {"0.0.0", true, 0, 0, 0},
        {"1.2.999999999", true, 1, 2, 999999999},
        {"999999999.999999999.999999999", true, 999999999, 999999999, 999999999},
        // A part of ten or more digits would overflow; it makes the whole version invalid.
        {"1.2.1000000000", false, 0, 0, 0},
        {"1.2.4294967297", false, 0, 0, 0},
        {"99999999999999999999.0.0", false, 0, 0, 0},
        {"1.2", false, 0, 0, 0},
        {"1.2.3.4", false, 0, 0, 0},
        {"1..2", false, 0, 0, 0},
        {"1.2.", false, 0, 0, 0},
        {".1.2", false, 0, 0, 0},
        {"1.2.0-beta", false, 0, 0, 0},
        {"v1.2.0", false, 0, 0, 0},
        {"1.2.x", false, 0, 0, 0},
        {"+1.2.3", false, 0, 0, 0},
        {"1.-2.3", false, 0, 0, 0},
        {"1. 2.3", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"...", false, 0, 0, 0},
    };

    for (const auto& c : cases)
    {
        const auto v = ZorvUpdate::parseVersionTriple(c.text);
        EXPECT_EQ(v.valid, c.valid) << "'" << c.text << "'";
        EXPECT_EQ(v.major, c.major) << "'" << c.text << "'";
        EXPECT_EQ(v.minor, c.minor) << "'" << c.text << "'";
        EXPECT_EQ(v.patch, c.patch) << "'" << c.text << "'";
    }

    // Digits of other scripts are not decimal digits here.
    EXPECT_FALSE(ZorvUpdate::parseVersionTriple(juce::CharPointer_UTF8("\xef\xbc\x91.2.3")).valid);
}

// The parts are compared as numbers, minor first and then patch, and only if the major numbers
// agree. So 1.10.0 is newer than 1.9.9 although a text comparison says otherwise, and 2.0.0 is not
// newer than 1.1.0 here. If either side fails to parse, the answer is false.
TEST(UpdateVersion, NewerOnlyWithinTheSameMajorRelease)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool newer;
    };
    const Case cases[] = {
        {"1.2.0", "1.1.0", true},
        {"1.1.1", "1.1.0", true},
        {"1.10.0", "1.9.9", true},
        {"1.2.0", "1.1.99", true},
        {"1.1.0", "1.1.0", false},
        {"1.0.9", "1.1.0", false},
        {"1.1.0", "1.2.0", false},
        {"2.0.0", "1.1.0", false},
        {"0.9.0", "1.1.0", false},
        {" 1.2.0 ", "1.1.0", true},
        {"1.2", "1.1.0", false},
        {"1.2.0-beta", "1.1.0", false},
        {"1.2.0", "garbage", false},
        // Once overflowing parts are refused, no wrapped value can pass for a newer release.
        {"1.4294967297.0", "1.1.0", false},
        {"1.1.4294967296", "1.1.0", false},
    };

    for (const auto& c : cases)
        EXPECT_EQ(ZorvUpdate::isNewerVersion(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

// An accepted address can be handed to a launcher, so the rule covers characters as well as form:
// spaces, control characters, quotes, backslashes and shell substitutions are refused, and so is a
// user name in front of the host. The scheme may be in either case. Percent-encoded text such as
// %24%28id%29 passes, as a shell sees nothing special in it.
TEST(UpdateDownloadUrl, AcceptsOnlyPlainHttpsAddressesWithAHost)
{
    struct Case
    {
        const char* text;
        bool valid;
    };
    // The literal with \x01 is split in two because a hex escape takes in as many digits as follow
    // it, so \x01b would be one character.
    const Case cases[] = {
        {"https://zorvanthic.example/download", true},
        {"HTTPS://zorvanthic.example/download", true},
        {"https://zorvanthic.example", true},
        {"https://zorvanthic.example:8443/a/b?os=win&v=1.2.0#top", true},
        {"https://127.0.0.1/x", true},
        {"https://[::1]:8443/x", true},
        {"https://zorvanthic.example/%24%28id%29", true},
        {"http://zorvanthic.example/download", false},
        {"ftp://zorvanthic.example/download", false},
        {"zorvanthic.example/download", false},
        {"https://", false},
        {"https:///path", false},
        {"https://:443/path", false},
        {"https://zorvanthic.example:port/x", false},
        {"https://user@evil.example/x", false},
        {"https://zorvanthic.example@evil.example/x", false},
        {"https://bad_host.example/x", false},
        {" https://zorvanthic.example/x", false},
        {"https://zorvanthic.example/a b", false},
        {"https://zorvanthic.example/a\tb", false},
        {"https://zorvanthic.example/a\rb", false},
        {"https://zorvanthic.example/a\nb", false},
        {"https://zorvanthic.example/a\x01" "b", false},
        // What a command line would act on.
        {"https://zorvanthic.example/$(touch /tmp/pwned)", false},
        {"https://zorvanthic.example/`id`", false},
        {"https://zorvanthic.example/\"; id; \"", false},
        {"https://zorvanthic.example/'; id; '", false},
        {"https://zorvanthic.example/a\\b", false},
        {"https://zorvanthic.example/${HOME}", false},
        {"", false},
    };

    for (const auto& c : cases)
        EXPECT_EQ(ZorvUpdate::isValidDownloadUrl(c.text), c.valid) << "'" << c.text << "'";
}

// An entry qualifies if its channel is exactly stable, its major number is that of the running
// 1.1.0, its version is newer and at least one of its addresses is valid. Of those the highest
// version wins, and the first of equal ones stays.
TEST(UpdateManifest, EvaluatesEveryManifestShape)
{
    const juce::String page = "https://zorvanthic.example/page";
    const juce::String file = "https://zorvanthic.example/file";

    auto entry = [](const char* channel, const char* version, const char* downloadPage, const char* download) {
        return juce::String("{\"channel\": \"") + channel + "\", \"version\": \"" + version
               + "\", \"downloadPage\": \"" + downloadPage + "\", \"download\": \"" + download + "\"}";
    };
    auto manifest = [](const juce::String& entries) {
        return "{\"schemaVersion\": 1, \"products\": {\"ZorvVesk\": [" + entries + "]}}";
    };

    // succeeded says that the manifest could be read, not that it holds an offer. A reason is
    // expected only on failure, and a readable manifest with nothing to offer leaves version and
    // url empty.
    struct Case
    {
        const char* name;
        juce::String body;
        bool succeeded;
        juce::String reason;
        juce::String version;
        juce::String url;
    };
    // 18446744073709551617 is 2^64 + 1 and 4294967298 is 2^32 + 2, so arithmetic that wrapped
    // would take them for schema 1 and for version 1.2.0. The download page is preferred, and the
    // download address is used only if the page is refused. The version is returned as written,
    // spaces included, though it is compared without them.
    const Case cases[] = {
        {"empty body", "", false, unsupportedText, {}, {}},
        {"not JSON", "<html>Not found</html>", false, unsupportedText, {}, {}},
        {"truncated JSON", "{\"schemaVersion\": 1, \"products\": {", false, unsupportedText, {}, {}},
        {"schema missing", "{\"products\": {\"ZorvVesk\": []}}", false, unsupportedText, {}, {}},
        {"schema 2", "{\"schemaVersion\": 2, \"products\": {\"ZorvVesk\": []}}", false, unsupportedText, {}, {}},
        {"schema as text", "{\"schemaVersion\": \"1\", \"products\": {\"ZorvVesk\": []}}", true, {}, {}, {}},
        {"schema 1.0", "{\"schemaVersion\": 1.0, \"products\": {\"ZorvVesk\": []}}", true, {}, {}, {}},
        {"schema overflowing", "{\"schemaVersion\": \"18446744073709551617\", \"products\": {\"ZorvVesk\": []}}",
         false, unsupportedText, {}, {}},
        {"array root", "[1, 2, 3]", false, unsupportedText, {}, {}},
        {"no products", "{\"schemaVersion\": 1}", false, notListedText, {}, {}},
        {"misnamed product", "{\"schemaVersion\": 1, \"products\": {\"zorvvesk\": []}}", false, notListedText, {}, {}},
        {"product not an array", "{\"schemaVersion\": 1, \"products\": {\"ZorvVesk\": {}}}", false, notListedText, {}, {}},
        {"empty list", manifest(""), true, {}, {}, {}},
        {"only another major", manifest(entry("stable", "2.0.0", "https://zorvanthic.example/page", "")), true, {}, {}, {}},
        {"other major ignored",
         manifest(entry("stable", "2.0.0", "https://zorvanthic.example/two", "") + ","
                  + entry("stable", "1.2.0", "https://zorvanthic.example/page", "")),
         true, {}, "1.2.0", page},
        {"higher patch wins in either order",
         manifest(entry("stable", "1.2.1", "https://zorvanthic.example/page", "") + ","
                  + entry("stable", "1.2.0", "https://zorvanthic.example/file", "")),
         true, {}, "1.2.1", page},
        {"higher patch wins later",
         manifest(entry("stable", "1.2.0", "https://zorvanthic.example/file", "") + ","
                  + entry("stable", "1.2.1", "https://zorvanthic.example/page", "")),
         true, {}, "1.2.1", page},
        {"first of equal versions stays",
         manifest(entry("stable", "1.2.0", "https://zorvanthic.example/page", "") + ","
                  + entry("stable", "1.2.0", "https://zorvanthic.example/file", "")),
         true, {}, "1.2.0", page},
        {"fallback address",
         manifest(entry("stable", "1.2.0", "http://zorvanthic.example/page", "HTTPS://zorvanthic.example/file")),
         true, {}, "1.2.0", "HTTPS://zorvanthic.example/file"},
        {"both addresses bad",
         manifest(entry("stable", "1.2.0", "https://zorvanthic.example/a b", "https://zorvanthic.example/c d")),
         true, {}, {}, {}},
        {"command in both addresses",
         manifest(entry("stable", "1.3.0", "https://x.example/$(id)", "https://x.example/`id`")), true, {}, {}, {}},
        {"command in the page, safe fallback",
         manifest(entry("stable", "1.3.0", "https://x.example/$(id)", "https://zorvanthic.example/file")),
         true, {}, "1.3.0", file},
        {"other channels",
         manifest(entry("beta", "1.5.0", "https://zorvanthic.example/page", "") + ","
                  + entry("Stable", "1.4.0", "https://zorvanthic.example/page", "")),
         true, {}, {}, {}},
        {"version kept as written",
         manifest(entry("stable", " 1.2.0 ", "https://zorvanthic.example/page", "")), true, {}, " 1.2.0 ", page},
        {"elements that are not objects",
         manifest("1, \"stable\", null, [] ," + entry("stable", "1.2.0", "https://zorvanthic.example/page", "")),
         true, {}, "1.2.0", page},
        {"overflowing version",
         manifest(entry("stable", "1.4294967298.0", "https://zorvanthic.example/page", "")), true, {}, {}, {}},
    };

    for (const auto& c : cases)
    {
        const auto v = ZorvUpdate::evaluateManifest(c.body);
        EXPECT_EQ(v.succeeded, c.succeeded) << c.name;
        EXPECT_EQ(v.reason, c.reason) << c.name;
        EXPECT_EQ(v.bestVersion, c.version) << c.name;
        EXPECT_EQ(v.bestUrl, c.url) << c.name;
    }
}

TEST(UpdateManifest, RefusesNestingThatWouldExhaustTheStack)
{
    // A few hundred kilobytes of brackets fit under the size limit; read recursively they
    // would overflow the worker's stack.
    const auto deep = juce::String::repeatedString("[", 200000) + juce::String::repeatedString("]", 200000);
    // An array as root is refused anyway. What counts here is that an answer comes back at all
    // instead of the process dying on its stack.
    const auto v = ZorvUpdate::evaluateManifest(deep);
    EXPECT_FALSE(v.succeeded);
    EXPECT_EQ(v.reason, unsupportedText);

    // Brackets inside strings do not count.
    const auto quoted = "{\"schemaVersion\": 1, \"note\": \"" + juce::String::repeatedString("[{", 500)
                        + "\", \"products\": {\"ZorvVesk\": []}}";
    // The note holds 1000 opening brackets and no closing ones, so a count that ignored string
    // boundaries would end far past the nesting limit.
    EXPECT_TRUE(ZorvUpdate::evaluateManifest(quoted).succeeded);
}

TEST(UpdateStateFile, FreshInstallationIsOffAndSwitchingOnWritesOneLineAndChecks)
{
    const auto file = stateFileInHome();
    FakeClock clock;
    Service service(unreachableManifest(), file, clock.function());

    EXPECT_FALSE(file.exists());
    EXPECT_FALSE(service.automaticallyCheck.load());
    EXPECT_EQ(service.getStatusText(), noCheckText);
    EXPECT_FALSE(service.shouldShowNotice());
    EXPECT_FALSE(service.hasValidDownload());
    EXPECT_FALSE(service.openDownloadPage());

    // Both times are 0, so switching on makes a check due at once.
    service.setAutomaticallyCheck(true);
    // The status is compared with the initial line and not with the checking text, because the
    // worker may already have finished by now.
    EXPECT_NE(service.getStatusText(), noCheckText);
    ASSERT_TRUE(waitUntilIdle(service));
    EXPECT_EQ(service.getStatusText(), "Update service unavailable. Your plugin works normally offline.");

    const juce::String expected = "{\"automaticallyCheck\": true, \"lastAttemptMs\": \"1800000000000\", "
                                  "\"lastSuccessfulMs\": \"0\"}";
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    EXPECT_EQ(bytes.toString(), expected);
    EXPECT_EQ(bytes.getSize(), static_cast<size_t>(expected.getNumBytesAsUTF8()));

    // Written through a temporary file that replaced the target: nothing else is left.
    EXPECT_EQ(file.getParentDirectory().getNumberOfChildFiles(juce::File::findFilesAndDirectories
                                                              | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ(file.getParentDirectory().findChildFiles(juce::File::findFiles, false, ".*").size(), 0);
}

// The constructor reads the file and saveState writes it out again without a check in between, so
// each pair shows the parsing rule: leading spaces are skipped and digits are taken up to the
// first other character, giving 42 for " 42ms" and 7 for "7.9". Negative times are kept. Both
// times are written as text whatever form they were read in.
TEST(UpdateStateFile, ReadsTimesAsTextOrNumbersAndWritesThemBackExactly)
{
    struct Case
    {
        const char* name;
        const char* content;
        const char* written;
    };
    const Case cases[] = {
        {"strings", R"({"automaticallyCheck": true, "lastAttemptMs": "1700000000001", "lastSuccessfulMs": "1700000000000"})",
         R"({"automaticallyCheck": true, "lastAttemptMs": "1700000000001", "lastSuccessfulMs": "1700000000000"})"},
        {"numbers", R"({"automaticallyCheck": true, "lastAttemptMs": 1700000000001, "lastSuccessfulMs": 1700000000000})",
         R"({"automaticallyCheck": true, "lastAttemptMs": "1700000000001", "lastSuccessfulMs": "1700000000000"})"},
        {"leading digits", R"({"automaticallyCheck": 1, "lastAttemptMs": " 42ms", "lastSuccessfulMs": "7.9"})",
         R"({"automaticallyCheck": true, "lastAttemptMs": "42", "lastSuccessfulMs": "7"})"},
        {"negative", R"({"automaticallyCheck": false, "lastAttemptMs": "-5", "lastSuccessfulMs": -12})",
         R"({"automaticallyCheck": false, "lastAttemptMs": "-5", "lastSuccessfulMs": "-12"})"},
        // Saturated, and then far in the future: counted as never.
        {"overflowing", R"({"lastAttemptMs": "99999999999999999999999"})",
         R"({"automaticallyCheck": false, "lastAttemptMs": "0", "lastSuccessfulMs": "0"})"},
        {"missing members", R"({})",
         R"({"automaticallyCheck": false, "lastAttemptMs": "0", "lastSuccessfulMs": "0"})"},
        {"not JSON", "automaticallyCheck=true",
         R"({"automaticallyCheck": false, "lastAttemptMs": "0", "lastSuccessfulMs": "0"})"},
        {"not an object", R"([true, "5", "6"])",
         R"({"automaticallyCheck": false, "lastAttemptMs": "0", "lastSuccessfulMs": "0"})"},
    };

    const auto file = stateFileInHome();

    for (const auto& c : cases)
    {
        writeState(file, c.content);
        FakeClock clock;
        Service service(unreachableManifest(), file, clock.function());
        service.saveState();

        juce::MemoryBlock bytes;
        ASSERT_TRUE(file.loadFileAsData(bytes)) << c.name;
        EXPECT_EQ(bytes.toString(), juce::String(c.written)) << c.name;
        EXPECT_EQ(service.getStatusText(), noCheckText) << c.name;
    }
}

TEST(UpdateStateFile, UnwritableFolderLosesOnlyTheFile)
{
    // The folder's place is taken by a plain file, so the folder cannot be created.
    const auto blocker = zorv::test::testHome().getChildFile("blocked");
    ASSERT_TRUE(blocker.replaceWithText("x"));
    const auto file = blocker.getChildFile("Updates").getChildFile("ZorvVesk.json");

    FakeClock clock;
    Service service(unreachableManifest(), file, clock.function());
    // Switching on saves the setting and asks for a check. The save cannot succeed here, and the
    // check has to run to its end all the same.
    service.setAutomaticallyCheck(true);
    ASSERT_TRUE(waitUntilIdle(service));

    EXPECT_FALSE(file.exists());
    EXPECT_TRUE(blocker.existsAsFile());
    EXPECT_EQ(service.getStatusText(), "Update service unavailable. Your plugin works normally offline.");
}

TEST(UpdateStateFile, DefaultLocationIsTheUsersApplicationDataFolder)
{
    Service service;
    const auto expected = ZorvFolders::applicationDataRoot().getChildFile("Zorvanthic/Updates/ZorvVesk.json");
    EXPECT_EQ(service.stateFile(), expected);
    EXPECT_EQ(service.getThreadName(), "ZorvUpdate-ZorvVesk");
    EXPECT_TRUE(service.isThreadRunning());
    EXPECT_TRUE(Service::defaultManifestUrl().toString(false).startsWith("https://"));
    EXPECT_TRUE(Service::defaultManifestUrl().toString(false).endsWith("/news/audio/zupdates.json"));
}

// A check is due when automatic checks are on, the last success is at least thirty days old or
// never happened, and the last attempt is at least a day old or never happened. Both limits
// include the exact moment: an attempt 86400000 ms old allows a check, one 86399999 ms old does
// not.
TEST(UpdateDueRule, ChecksAtMostMonthlyAfterSuccessAndDailyAfterAttempts)
{
    struct Case
    {
        const char* name;
        bool automatic;
        juce::int64 lastSuccess;
        juce::int64 lastAttempt;
        bool due;
    };
    // The times in the future lie exactly one day ahead, the furthest a state file may hold. They
    // are kept and count as recent; a millisecond more would be read as 0, and the check would be
    // due.
    const Case cases[] = {
        {"never checked", true, 0, 0, true},
        {"switched off", false, 0, 0, false},
        {"negative times count as never", true, -1, -day, true},
        {"success a month ago", true, baseTime - month, baseTime - month, true},
        {"success just under a month ago", true, baseTime - month + 1, baseTime - month + 1, false},
        {"old success, attempt a day ago", true, baseTime - 2 * month, baseTime - day, true},
        {"old success, attempt just under a day ago", true, baseTime - 2 * month, baseTime - day + 1, false},
        {"never succeeded, failed an hour ago", true, 0, baseTime - day / 24, false},
        {"never succeeded, failed two days ago", true, 0, baseTime - 2 * day, true},
        {"times in the future", true, baseTime + day, baseTime + day, false},
    };

    const auto file = stateFileInHome();

    for (const auto& c : cases)
    {
        writeState(file, "{\"automaticallyCheck\": " + juce::String(c.automatic ? "true" : "false")
                             + ", \"lastAttemptMs\": \"" + juce::String(c.lastAttempt)
                             + "\", \"lastSuccessfulMs\": \"" + juce::String(c.lastSuccess) + "\"}");
        FakeClock clock;
        Service service(unreachableManifest(), file, clock.function());
        ASSERT_EQ(service.automaticallyCheck.load(), c.automatic) << c.name;

        service.checkIfDue();

        // A request changes the status line at once; without one it stays as it was.
        EXPECT_EQ(service.getStatusText() != noCheckText, c.due) << c.name;
        ASSERT_TRUE(waitUntilIdle(service)) << c.name;

        juce::MemoryBlock bytes;
        ASSERT_TRUE(file.loadFileAsData(bytes));
        // No case has baseTime as its earlier attempt, so finding it in the file proves that a
        // check began. The surrounding quotes keep the match to the whole value.
        EXPECT_EQ(bytes.toString().contains("\"lastAttemptMs\": \"" + juce::String(baseTime) + "\""), c.due)
            << c.name;
    }
}

TEST(UpdateDueRule, TheClockDecidesWhenTheNextAutomaticCheckIsDue)
{
    const auto file = stateFileInHome();
    writeState(file, "{\"automaticallyCheck\": true, \"lastAttemptMs\": \"0\", \"lastSuccessfulMs\": \"0\"}");

    FakeClock clock;
    Service service(unreachableManifest(), file, clock.function());
    service.checkIfDue();
    ASSERT_TRUE(waitUntilIdle(service));
    const auto failed = service.getStatusText();
    EXPECT_EQ(failed, "Update service unavailable. Your plugin works normally offline.");

    // The failed attempt holds the next one back for a day, to the millisecond.
    clock.now = baseTime + day - 1;
    service.checkIfDue();
    EXPECT_EQ(service.getStatusText(), failed);

    // The attempt is now exactly 86400000 ms old, which is enough. The last success is still 0, so
    // only the attempt held the check back.
    clock.now = baseTime + day;
    service.checkIfDue();
    EXPECT_NE(service.getStatusText(), failed);
    ASSERT_TRUE(waitUntilIdle(service));
}

TEST(UpdateRequests, RequestsWhileACheckWaitsOrRunsAreIgnoredAndStopIsPrompt)
{
    // A loopback listener that never accepts: the connection opens and then nothing answers,
    // so the check stays under way until it is stopped.
    juce::StreamingSocket silent;
    ASSERT_TRUE(silent.createListener(0, "127.0.0.1"));
    const juce::URL stalled("https://127.0.0.1:" + juce::String(silent.getBoundPort()) + "/news/audio/zupdates.json");

    std::atomic<int> clockReads{0};
    // The worker reads the clock as it begins a check, so counting the reads counts the checks
    // that began. The counter is captured by reference and therefore declared before the service.
    auto service = std::make_unique<Service>(stalled, stateFileInHome(), [&clockReads] {
        ++clockReads;
        return baseTime;
    });

    // Only the first of the five requests can count. The calls alternate between true and false,
    // so both kinds are seen to be ignored while one waits or runs.
    for (int i = 0; i < 5; ++i)
        service->requestCheck(i % 2 == 0);

    for (int i = 0; i < 400 && ! service->checking.load(); ++i)
        juce::Thread::sleep(5);
    ASSERT_TRUE(service->checking.load());

    // Both ways of asking for a check are tried while one is running. Had either been accepted, it
    // would be pending now, as the worker is still busy.
    service->checkNow();
    service->setAutomaticallyCheck(true);
    EXPECT_FALSE(service->isPending());
    EXPECT_EQ(service->getStatusText(), checkingText);

    juce::Thread::sleep(300);
    EXPECT_TRUE(service->checking.load());
    // One check started: the worker read the clock once, for its attempt time.
    EXPECT_EQ(clockReads.load(), 1);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    service.reset();
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;
    // The handshake is still waiting here, which only the connection timeout ends.
    EXPECT_LT(elapsed, static_cast<double>(Service::stopWaitMs)) << "stopping outlasted the stop wait";
    EXPECT_EQ(clockReads.load(), 1);
}

namespace
{
// A loopback server that accepts every connection and then says nothing, so the TLS handshake a
// client starts is never answered; only the client can end it.
class SilentHandshakeServer : private juce::Thread
{
public:
    SilentHandshakeServer() : juce::Thread("silent handshake server") {}

    ~SilentHandshakeServer() override
    {
        // The order matters. The exit flag is raised first, so that the thread woken by closing
        // the listener sees it and leaves its loop; the other way round, the loop could go on
        // turning with a closed listener. stopThread then waits for the thread while the sockets
        // it uses still exist.
        signalThreadShouldExit();
        listener.close(); // wakes the accept
        stopThread(5000);
    }

    // The listener is bound before the thread starts, so run has something to accept from and
    // manifestUrl knows the port. The result is false if either step fails.
    bool start()
    {
        if (! listener.createListener(0, "127.0.0.1"))
            return false;
        return startThread();
    }

    juce::URL manifestUrl() const
    {
        return juce::URL("https://127.0.0.1:" + juce::String(listener.getBoundPort()) + "/news/audio/zupdates.json");
    }

    int acceptedCount() const { return accepted.load(); }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            // A null result means that the wait was broken off or failed, and the loop tests the
            // exit flag again. A connection that arrives during the stop is closed by the
            // unique_ptr.
            std::unique_ptr<juce::StreamingSocket> client(listener.waitForNextConnection());
            if (client == nullptr || threadShouldExit())
                continue;
            connections.add(client.release()); // held open, never read or written
            ++accepted;
        }
    }

    juce::StreamingSocket listener;
    juce::OwnedArray<juce::StreamingSocket> connections;
    std::atomic<int> accepted{0};
};
} // namespace

// The stop of the worker must not wait for the network to give up: some systems' transports do
// not cut a stalled handshake short, whatever the connection timeout says.
TEST(UpdateRequests, StopIsPromptWhileTheServerNeverAnswersTheHandshake)
{
    // Declared before the service and alive until the test ends, so it is never the server's
    // closing that ends the fetch.
    SilentHandshakeServer server;
    ASSERT_TRUE(server.start());

    auto service = std::make_unique<Service>(server.manifestUrl(), stateFileInHome(), [] { return baseTime; });
    service->checkNow();

    const auto connectedBy = juce::Time::getMillisecondCounter() + 5000u;
    while (server.acceptedCount() == 0 && juce::Time::getMillisecondCounter() < connectedBy)
        juce::Thread::sleep(5);
    ASSERT_GT(server.acceptedCount(), 0);
    juce::Thread::sleep(300); // the client has sent its hello and waits for the answer
    ASSERT_TRUE(service->checking.load());

    const auto started = juce::Time::getMillisecondCounterHiRes();
    service.reset();
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;
    // Far inside the stop wait, and shorter than the connection timeout the transport might wait out.
    EXPECT_LT(elapsed, Service::connectionTimeoutMs / 2.0);

    // The fetch the stop left behind still ends while the server stays silent, so the wait for
    // it at the framework's shutdown is bounded too.
    EXPECT_TRUE(Service::waitForFetchesToEnd(Service::stopWaitMs));
}

TEST(UpdateRequests, DroppedAutomaticRequestRestoresThePreviousStatus)
{
    // The worker drops an automatic request that it finds after automatic checks were switched
    // off. Which side wins the race is up to the scheduler, so it is run a few times: every
    // outcome must end on a real status line, never on "Checking for updates...".
    int dropped = 0;

    for (int round = 0; round < 20; ++round)
    {
        const auto file = stateFileInHome();
        // A file from the round before could hold an attempt at the same clock time, so no check
        // would be due and the race would not take place.
        file.deleteFile();
        FakeClock clock;
        Service service(unreachableManifest(), file, clock.function());

        // The first call asks for an automatic check because both times are 0. The second
        // withdraws the setting, before or after the worker has picked the request up.
        service.setAutomaticallyCheck(true);
        service.setAutomaticallyCheck(false);
        ASSERT_TRUE(waitUntilIdle(service));

        const auto status = service.getStatusText();
        EXPECT_NE(status, checkingText) << "round " << round;

        juce::MemoryBlock bytes;
        ASSERT_TRUE(file.loadFileAsData(bytes));
        // The attempt time tells which side won. 1800000000000 is the clock's value, so its
        // presence means that the check began before the worker saw the switch-off.
        const auto attempted = bytes.toString().contains("\"lastAttemptMs\": \"1800000000000\"");

        if (attempted)
        {
            EXPECT_EQ(status, "Update service unavailable. Your plugin works normally offline.");
        }
        else
        {
            EXPECT_EQ(status, noCheckText) << "round " << round;
            ++dropped;
        }
    }

    // If none of the twenty rounds dropped its request, the path that restores the old status was
    // never run and the test has shown nothing about it.
    EXPECT_GT(dropped, 0) << "the worker never found a dropped request";
}
