// The update service against real HTTPS servers on 127.0.0.1. These tests need the servers
// and the private certificate authority that tests/services/update_https_test.sh sets up
// (CTest entry UpdateServiceHttps); run on their own they skip.

#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "services/UpdateService.h"
#include "tests/support/TestHome.h"
#include "tests/support/UpdateServerHelpers.h"

#include <atomic>
#include <cstdlib>
#include <memory>

using ZorvUpdate::Service;

namespace
{
const juce::String unavailableText = "Update service unavailable. Your plugin works normally offline.";
const juce::String tooLargeText = "Update manifest is too large.";
const juce::String unsupportedText = "Update manifest has an unsupported format.";
const juce::String notListedText = "ZorvVesk is not listed in the update manifest.";
const juce::String upToDateText = "ZorvVesk is up to date (1.1.0).";
const juce::String newerPage = "https://zorvanthic.example/download/1.2.0";

constexpr juce::int64 baseTime = 1'800'000'000'000LL;

// Polls every 5 ms and asks once more after the deadline, so a condition that turns true during
// the last sleep still counts.
bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        if (condition())
            return true;
        juce::Thread::sleep(5);
    }
    return condition();
}

// A request is first pending and then being checked. Testing the checking flag alone could return
// before the worker had picked the request up.
bool waitUntilIdle(const Service& service, int timeoutMs = 20000)
{
    return waitFor([&service] { return ! service.isPending() && ! service.checking.load(); }, timeoutMs);
}

juce::File stateFile(const juce::String& name)
{
    return zorv::test::testHome().getChildFile(name + ".json");
}

// Takes the bytes as UTF-8 rather than through loadFileAsString, which looks for byte order marks,
// so the comparison is with what was really written. A file that does not exist gives an empty
// string.
juce::String stateText(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return bytes.toString();
}

// Builds the exact text the service writes: a bare true or false, both times as quoted digits, and
// no line break at the end. With the arguments false, 1800000000000 and 0 it ends in
// "lastSuccessfulMs": "0"}.
juce::String expectedState(bool automatic, juce::int64 attempt, juce::int64 success)
{
    return "{\"automaticallyCheck\": " + juce::String(automatic ? "true" : "false") + ", \"lastAttemptMs\": \""
           + juce::String(attempt) + "\", \"lastSuccessfulMs\": \"" + juce::String(success) + "\"}";
}

void setEnv(const char* name, const juce::String& value)
{
#if defined(_WIN32)
    _putenv_s(name, value.toRawUTF8());
#else
    setenv(name, value.toRawUTF8(), 1);
#endif
}

// The returned function keeps a pointer to this object, so the clock is declared ahead of the
// service that uses it and destroyed after it. The value is atomic because the test moves it on
// while the service's worker may read it.
struct FakeClock
{
    std::atomic<juce::int64> now{baseTime};
    Service::Clock function()
    {
        return [this] { return now.load(); };
    }
};

// A stand-in xdg-open, first on the search path while it lives, that records its arguments.
class FakeBrowser
{
public:
    FakeBrowser()
        : bin(zorv::test::testHome().getChildFile("fake-bin")),
          record(bin.getSiblingFile("browser.txt")),
          oldPath(juce::SystemStats::getEnvironmentVariable("PATH", ""))
    {
        bin.createDirectory();
        const auto script = bin.getChildFile("xdg-open");
        // The script writes the argument count and the first argument to a .part file and then
        // renames it, so the record appears only once it is complete. A record of 1, a line break
        // and the address shows that the address arrived as a single argument and was not split on
        // the way.
        script.replaceWithText("#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > \"" + record.getFullPathName()
                               + ".part\"\nmv \"" + record.getFullPathName() + ".part\" \""
                               + record.getFullPathName() + "\"\n",
                               false, false, "\n");
        script.setExecutePermission(true);
        setEnv("PATH", bin.getFullPathName() + ":" + oldPath);
    }

    ~FakeBrowser() { setEnv("PATH", oldPath); }

    // Gives the launcher up to five seconds, since it runs as a separate process. The result is
    // empty if nothing was launched. The record is not removed afterwards, so a second call can
    // return the first launch again.
    juce::String waitForLaunch() const
    {
        waitFor([this] { return record.existsAsFile(); }, 5000);
        return record.loadFileAsString();
    }

    bool launched() const { return record.existsAsFile(); }

private:
    // The constructor derives record from bin, and members are initialised in declaration order,
    // so bin has to stay in front.
    juce::File bin, record;
    juce::String oldPath;
};
} // namespace

TEST(UpdateHttps, EvaluatesEveryManifestCaseOverARealConnection)
{
    ZORV_REQUIRE_UPDATE_SERVERS(s);

    struct Case
    {
        const char* name;
        juce::String url;
        juce::String status;
        juce::String version;
        juce::String address;
    };
    // The limits are tested from both sides: a body of exactly the permitted size passes with or
    // without a declared length, and two redirects are followed while a third ends the check. A
    // page that is not found counts as an unsupported format rather than as unavailable, because
    // the server did answer.
    const Case cases[] = {
        {"no server", s->url("closed", "/manifest/newer"), unavailableText, {}, {}},
        {"untrusted certificate", s->url("untrusted", "/manifest/newer"), unavailableText, {}, {}},
        {"certificate for another host", s->url("wronghost", "/manifest/newer"), unavailableText, {}, {}},
        {"plain manifest", s->url("main", "/manifest/newer"), "New version available: 1.2.0", "1.2.0", newerPage},
        {"declared length over the limit", s->url("main", "/declared-too-large"), tooLargeText, {}, {}},
        {"declared length exactly the limit", s->url("main", "/exact-limit"), "New version available: 1.2.0",
         "1.2.0", newerPage},
        {"no declared length", s->url("main", "/nolength/newer"), "New version available: 1.2.0", "1.2.0",
         newerPage},
        {"no declared length, exactly the limit", s->url("main", "/exact-limit-nolength"),
         "New version available: 1.2.0", "1.2.0", newerPage},
        {"no declared length, over the limit", s->url("main", "/over-limit-nolength"), tooLargeText, {}, {}},
        {"one redirect", s->url("main", "/redirect/1/newer"), "New version available: 1.2.0", "1.2.0", newerPage},
        {"two redirects", s->url("main", "/redirect/2/newer"), "New version available: 1.2.0", "1.2.0", newerPage},
        {"three redirects", s->url("main", "/redirect/3/newer"), unavailableText, {}, {}},
        {"relative redirect", s->url("main", "/relative-redirect"), "New version available: 1.2.0", "1.2.0",
         newerPage},
        // The plain server behind the redirect would offer 1.2.0.
        {"redirect to plain http", s->url("main", "/to-http"), unavailableText, {}, {}},
        {"empty body", s->url("main", "/empty"), unsupportedText, {}, {}},
        {"not JSON", s->url("main", "/manifest/notjson"), unsupportedText, {}, {}},
        {"not found", s->url("main", "/missing"), unsupportedText, {}, {}},
        {"wrong schema version", s->url("main", "/manifest/schema2"), unsupportedText, {}, {}},
        {"product missing", s->url("main", "/manifest/noproduct"), notListedText, {}, {}},
        {"product misnamed", s->url("main", "/manifest/misnamed"), notListedText, {}, {}},
        {"no qualifying entry", s->url("main", "/manifest/noqualifying"), upToDateText, {}, {}},
        {"best newer version wins", s->url("main", "/manifest/several"), "New version available: 1.3.1", "1.3.1",
         "https://zorvanthic.example/1.3.1-first"},
        {"dangerous addresses", s->url("main", "/manifest/dangerous"), upToDateText, {}, {}},
        {"dangerous page, safe fallback", s->url("main", "/manifest/dangerous-fallback"),
         "New version available: 1.2.0", "1.2.0", "HTTPS://zorvanthic.example/safe"},
    };

    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A state file of its own for each case starts the service from its defaults, so the saved
        // state shows this check alone.
        const auto file = stateFile("case" + juce::String(index++));
        FakeClock clock;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        {
            Service service(juce::URL(c.url), file, clock.function());
            // checkNow is a manual request, so it runs, and its offer is shown, although automatic
            // checks are off.
            service.checkNow();
            ASSERT_TRUE(waitUntilIdle(service));

            EXPECT_EQ(service.getStatusText(), c.status);
            EXPECT_EQ(service.getLatestVersion(), c.version);
            EXPECT_EQ(service.getDownloadUrl(), c.address);
            EXPECT_EQ(service.hasValidDownload(), c.version.isNotEmpty());
            EXPECT_EQ(service.shouldShowNotice(), c.version.isNotEmpty());

            // The attempt time is saved whatever the outcome, the success time only when the
            // manifest was understood. An up-to-date answer is a success too; a failure leaves 0.
            const auto succeeded = c.status == upToDateText || c.status.startsWith("New version");
            EXPECT_EQ(stateText(file), expectedState(false, baseTime, succeeded ? baseTime : 0));
        }
        EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - started, 8000.0);
    }

    EXPECT_FALSE(juce::File("/tmp/zorv-update-pwned").exists());
}

// One address gives three different answers in turn, so a single service has to make the checks in
// this order and carries its result from one to the next.
TEST(UpdateHttps, FailureKeepsTheLastResultAndUpToDateClearsIt)
{
    ZORV_REQUIRE_UPDATE_SERVERS(s);
    FakeBrowser browser;
    FakeClock clock;
    const auto file = stateFile("sequence");
    Service service(juce::URL(s->url("main", "/sequence/keep")), file, clock.function());

    service.checkNow();
    ASSERT_TRUE(waitUntilIdle(service));
    EXPECT_EQ(service.getStatusText(), "New version available: 1.2.0");
    EXPECT_TRUE(service.shouldShowNotice());
    ASSERT_TRUE(service.openDownloadPage());
    EXPECT_EQ(browser.waitForLaunch(), "1\n" + newerPage);

    // The second answer is not JSON: the offer of the first check stands.
    clock.now = baseTime + 1000;
    service.checkNow();
    ASSERT_TRUE(waitUntilIdle(service));
    EXPECT_EQ(service.getStatusText(), unsupportedText);
    EXPECT_EQ(service.getLatestVersion(), "1.2.0");
    EXPECT_TRUE(service.hasValidDownload());
    EXPECT_TRUE(service.shouldShowNotice());
    // A failed check moves only the attempt time.
    EXPECT_EQ(stateText(file), expectedState(false, baseTime + 1000, baseTime));

    // The third lists nothing newer: the offer goes away.
    clock.now = baseTime + 2000;
    service.checkNow();
    ASSERT_TRUE(waitUntilIdle(service));
    EXPECT_EQ(service.getStatusText(), upToDateText);
    EXPECT_EQ(service.getLatestVersion(), "");
    EXPECT_FALSE(service.hasValidDownload());
    EXPECT_FALSE(service.shouldShowNotice());
    EXPECT_FALSE(service.openDownloadPage());
    EXPECT_EQ(stateText(file), expectedState(false, baseTime + 2000, baseTime + 2000));
}

// The slow answer leaves time to act while a check is running. Whether a notice shows depends on
// more than a valid offer: the user may have dismissed it, and an automatic result needs automatic
// checks to have stayed on since its request.
TEST(UpdateHttps, NoticeFollowsTheRequestAndItsGeneration)
{
    ZORV_REQUIRE_UPDATE_SERVERS(s);
    const juce::URL slow(s->url("main", "/slow/newer"));

    {
        SCOPED_TRACE("dismissed while a manual check runs");
        FakeClock clock;
        Service service(slow, stateFile("dismiss"), clock.function());
        service.checkNow();
        // The dismissal has to land while the worker is busy, so the test waits for the flag. The
        // result that comes afterwards is kept but raises no notice.
        ASSERT_TRUE(waitFor([&service] { return service.checking.load(); }, 5000));
        service.dismissNotice();
        ASSERT_TRUE(waitUntilIdle(service));
        EXPECT_EQ(service.getStatusText(), "New version available: 1.2.0");
        EXPECT_TRUE(service.hasValidDownload());
        EXPECT_FALSE(service.shouldShowNotice());
    }

    // With both times 0 an automatic check is due as soon as checkIfDue is called. The file is
    // written before the service is built, since the constructor reads it.
    const auto autoOn = expectedState(true, 0, 0);

    {
        SCOPED_TRACE("automatic check left alone");
        FakeClock clock;
        const auto file = stateFile("auto");
        ASSERT_TRUE(file.replaceWithText(autoOn));
        Service service(slow, file, clock.function());
        service.checkIfDue();
        ASSERT_TRUE(waitUntilIdle(service));
        EXPECT_TRUE(service.shouldShowNotice());

        // An automatic result shows only while automatic checks are on.
        service.setAutomaticallyCheck(false);
        EXPECT_FALSE(service.shouldShowNotice());
        EXPECT_TRUE(service.hasValidDownload());
    }

    {
        SCOPED_TRACE("automatic checks switched off and on again during the check");
        FakeClock clock;
        const auto file = stateFile("offon");
        ASSERT_TRUE(file.replaceWithText(autoOn));
        Service service(slow, file, clock.function());
        service.checkIfDue();
        ASSERT_TRUE(waitFor([&service] { return service.checking.load(); }, 5000));
        // The setting ends as it began, so a look at its final value alone would show the notice.
        // Switching off in between has already taken that right from the running check, while its
        // result and both times are still recorded.
        service.setAutomaticallyCheck(false);
        service.setAutomaticallyCheck(true);
        ASSERT_TRUE(waitUntilIdle(service));
        EXPECT_EQ(service.getStatusText(), "New version available: 1.2.0");
        EXPECT_FALSE(service.shouldShowNotice());
        EXPECT_EQ(stateText(file), expectedState(true, baseTime, baseTime));
    }
}

TEST(UpdateHttps, TricklingServerIsCutOffAndDoesNotHoldTheStop)
{
    ZORV_REQUIRE_UPDATE_SERVERS(s);
    const juce::URL trickle(s->url("main", "/trickle"));

    {
        SCOPED_TRACE("deadline");
        FakeClock clock;
        Service service(trickle, stateFile("trickle"), clock.function());
        const auto started = juce::Time::getMillisecondCounterHiRes();
        service.checkNow();
        ASSERT_TRUE(waitFor([&service] { return service.checking.load(); }, 5000));
        ASSERT_TRUE(waitUntilIdle(service, 30000));
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;
        EXPECT_EQ(service.getStatusText(), unavailableText);
        // The lower bound matters because a connection that failed at once would end on the same
        // unavailable text. It shows that the check went on until about the deadline.
        EXPECT_GE(elapsed, Service::fetchDeadlineMs - 500.0);
        EXPECT_LT(elapsed, Service::fetchDeadlineMs + 4000.0);
    }

    {
        SCOPED_TRACE("stop in the middle of the body");
        FakeClock clock;
        auto service = std::make_unique<Service>(trickle, stateFile("trickle-stop"), clock.function());
        service->checkNow();
        ASSERT_TRUE(waitFor([&service] { return service->checking.load(); }, 5000));
        // The pause gives the handshake time to finish, so that the stop meets a body being read.
        // The assertion after it makes sure the check has not ended on its own.
        juce::Thread::sleep(1500);
        ASSERT_TRUE(service->checking.load());

        const auto started = juce::Time::getMillisecondCounterHiRes();
        service.reset();
        EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - started, 3000.0);
    }
}

TEST(UpdateHttps, DestroyingAProcessorMidCheckReturnsWithinTheStopBound)
{
    ZORV_REQUIRE_UPDATE_SERVERS(s);
    if (! s->ports.hasProperty("maker"))
        GTEST_SKIP() << "the maker's update host is not served in this run";

    // The maker's host resolves to a loopback server that trickles its answer forever.
    const auto hit = s->folder.getChildFile("maker-hit");
    // A marker left by an earlier run would end the wait below before this check had reached the
    // server.
    hit.deleteFile();

    // The processor owns its service, so destroying it has to stop the worker as well. The
    // reference taken next dangles after the reset and is not used past it.
    auto processor = std::make_unique<ZorvVeskAudioProcessor>();
    auto& service = processor->getUpdateService();
    service.checkNow();
    ASSERT_TRUE(waitFor([&hit] { return hit.existsAsFile(); }, 8000)) << "the check never reached the server";
    juce::Thread::sleep(1000);
    ASSERT_TRUE(service.checking.load());

    const auto started = juce::Time::getMillisecondCounterHiRes();
    processor.reset();
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;
    EXPECT_LT(elapsed, static_cast<double>(Service::stopWaitMs));
    EXPECT_LT(elapsed, 3000.0) << "stopping waited for the server instead of cancelling the read";
}
