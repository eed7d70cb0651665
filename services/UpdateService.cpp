#include "services/UpdateService.h"

#include "services/ExternalOpen.h"
#include "services/FileReplace.h"
#include "services/GuardedReader.h"
#include "services/UserFolders.h"

#include <juce_events/juce_events.h>

#include <cstring>
#include <limits>
#include <mutex>

#ifndef ZORV_UPDATE_HOST
 #error "ZORV_UPDATE_HOST must name the maker's https update host"
#endif

namespace ZorvUpdate
{
namespace
{
const char* const checkingText = "Checking for updates...";
const char* const unavailableText = "Update service unavailable. Your plugin works normally offline.";
const char* const tooLargeText = "Update manifest is too large.";
const char* const unsupportedText = "Update manifest has an unsupported format.";
const char* const notListedText = "ZorvVesk is not listed in the update manifest.";

constexpr int readChunkBytes = 512;
// The state file is one short line.
constexpr size_t maxStateFileBytes = 65536;

bool isAsciiDigit(juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

// Leading decimal digits (with an optional sign) as a 64-bit value; saturates instead of
// overflowing, so hostile input reads as a very large or very small number.
juce::int64 leadingInteger(const juce::String& text)
{
    // The trimmed copy lives as long as the pointer into it.
    const auto trimmed = text.trimStart();
    auto p = trimmed.getCharPointer();
    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }

    constexpr auto limit = std::numeric_limits<juce::int64>::max();
    juce::int64 value = 0;

    for (; isAsciiDigit(*p); ++p)
    {
        const auto digit = static_cast<juce::int64>(*p - '0');

        if (value > (limit - digit) / 10)
        {
            value = limit;
            while (isAsciiDigit(*p))
                ++p;
            break;
        }

        value = value * 10 + digit;
    }

    return negative ? -value : value;
}

bool isHostCharacter(juce::juce_wchar c)
{
    return isAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.';
}

// The authority part of an https address (between "https://" and the first of "/?#"),
// or empty when the text is not an https address with a plain host.
juce::String httpsAuthority(const juce::String& text)
{
    if (! text.startsWithIgnoreCase("https://"))
        return {};

    const auto rest = text.substring(8);
    auto end = rest.length();

    for (auto c : {'/', '?', '#'})
    {
        const auto index = rest.indexOfChar(c);
        if (index >= 0)
            end = juce::jmin(end, index);
    }

    const auto authority = rest.substring(0, end);
    auto host = authority;
    juce::String port;

    if (authority.startsWithChar('['))
    {
        const auto close = authority.indexOfChar(']');
        if (close < 2)
            return {};

        for (auto c : authority.substring(1, close))
            if (! (isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.'))
                return {};

        host = authority.substring(0, close + 1);
        port = authority.substring(close + 1);
        if (port.isNotEmpty() && ! port.startsWithChar(':'))
            return {};
    }
    else
    {
        const auto colon = authority.indexOfChar(':');
        if (colon >= 0)
        {
            host = authority.substring(0, colon);
            port = authority.substring(colon);
        }

        if (host.isEmpty() || host.startsWithChar('.') || host.startsWithChar('-'))
            return {};

        for (auto c : host)
            if (! isHostCharacter(c))
                return {};
    }

    if (port.isNotEmpty())
    {
        const auto digits = port.substring(1);
        if (digits.isEmpty() || digits.length() > 5 || ! digits.containsOnly("0123456789"))
            return {};
    }

    return authority;
}

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Where a redirect leads, resolved against the address that answered; empty when the target
// would leave https (a manifest must never arrive over a plain connection).
juce::String resolveRedirect(const juce::String& from, const juce::String& location)
{
    const auto target = location.trim();
    juce::String resolved;

    if (target.startsWithIgnoreCase("https://"))
    {
        resolved = target;
    }
    else if (target.startsWith("//"))
    {
        resolved = "https:" + target;
    }
    else
    {
        const auto authority = httpsAuthority(from);
        if (authority.isEmpty() || target.isEmpty())
            return {};

        const auto schemeEnd = target.indexOfChar(':');
        const auto firstSlash = target.indexOfChar('/');
        if (schemeEnd >= 0 && (firstSlash < 0 || schemeEnd < firstSlash))
            return {};

        const auto origin = from.substring(0, 8 + authority.length());

        if (target.startsWithChar('/'))
        {
            resolved = origin + target;
        }
        else
        {
            auto path = from.substring(origin.length()).upToFirstOccurrenceOf("?", false, false)
                            .upToFirstOccurrenceOf("#", false, false);
            path = path.upToLastOccurrenceOf("/", true, false);
            if (path.isEmpty())
                path = "/";
            resolved = origin + path + target;
        }
    }

    if (httpsAuthority(resolved).isEmpty() || resolved.containsAnyOf(" \t\r\n"))
        return {};

    return resolved;
}
} // namespace

VersionTriple parseVersionTriple(const juce::String& text)
{
    // Every dot splits, so "1..2" has three pieces, the middle one empty.
    juce::StringArray pieces;
    auto rest = text.trim();

    for (;;)
    {
        const auto dot = rest.indexOfChar('.');
        if (dot < 0)
        {
            pieces.add(rest);
            break;
        }

        pieces.add(rest.substring(0, dot));
        rest = rest.substring(dot + 1);
    }

    if (pieces.size() != 3)
        return {};

    int values[3] = {};

    for (int i = 0; i < 3; ++i)
    {
        const auto& piece = pieces[i];

        // More than nine digits could overflow the part.
        if (piece.isEmpty() || piece.length() > 9)
            return {};

        for (auto c : piece)
            if (! isAsciiDigit(c))
                return {};

        values[i] = piece.getIntValue();
    }

    VersionTriple result;
    result.major = values[0];
    result.minor = values[1];
    result.patch = values[2];
    result.valid = true;
    return result;
}

bool isNewerVersion(const juce::String& a, const juce::String& b)
{
    const auto first = parseVersionTriple(a);
    const auto second = parseVersionTriple(b);

    if (! first.valid || ! second.valid || first.major != second.major)
        return false;

    if (first.minor != second.minor)
        return first.minor > second.minor;

    return first.patch > second.patch;
}

bool isValidDownloadUrl(const juce::String& text)
{
    for (auto c : text)
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '`' || c == '$' || c == '\\')
            return false;

    const auto authority = httpsAuthority(text);
    return authority.isNotEmpty() && ! authority.containsChar('@');
}

ManifestVerdict evaluateManifest(const juce::String& body)
{
    ManifestVerdict verdict;
    ZorvGuarded::Limits limits;
    limits.maxBytes = static_cast<size_t>(Service::maxManifestBytes);
    const auto manifest = ZorvGuarded::parseJsonGuarded(body, limits).value_or(juce::var());

    if (leadingInteger(manifest.getProperty("schemaVersion", 0).toString()) != 1)
    {
        verdict.reason = unsupportedText;
        return verdict;
    }

    const auto releases = manifest.getProperty("products", {}).getProperty("ZorvVesk", {});
    if (! releases.isArray())
    {
        verdict.reason = notListedText;
        return verdict;
    }

    verdict.succeeded = true;

    for (const auto& entry : *releases.getArray())
    {
        if (entry.getProperty("channel", {}).toString() != "stable")
            continue;

        const auto version = entry.getProperty("version", {}).toString();
        const auto page = entry.getProperty("downloadPage", {}).toString();
        const auto address = isValidDownloadUrl(page) ? page : entry.getProperty("download", {}).toString();

        if (isNewerVersion(version, Service::installedVersion) && isValidDownloadUrl(address)
            && (verdict.bestVersion.isEmpty() || isNewerVersion(version, verdict.bestVersion)))
        {
            verdict.bestVersion = version;
            verdict.bestUrl = address;
        }
    }

    return verdict;
}

//==============================================================================
enum class FetchOutcome
{
    received,
    unavailable,
    tooLarge,
    interrupted
};

// One fetch of the manifest. It runs on a thread of its own and shares nothing but this object
// with its service, so that a transport which ignores the cancel (a stalled handshake some
// systems do not cut short) holds only that thread, never the stop of the service.
class ManifestFetch
{
public:
    explicit ManifestFetch(juce::URL address) : url(std::move(address)) {}

    // Any thread: the fetch is no longer wanted. A stream it reads now is cancelled, and the
    // worker waiting for it goes on at once.
    void abandon()
    {
        abandoned.store(true);

        {
            const juce::ScopedLock sl(streamLock);
            if (stream != nullptr)
                stream->cancel();
        }

        settled.signal();
    }

    bool isAbandoned() const { return abandoned.load(); }

    // The fetch thread: the stream it reads now, or null. False when the fetch was abandoned
    // before the stream could be cancelled, which then must not be used.
    bool adoptStream(juce::WebInputStream* newStream)
    {
        const juce::ScopedLock sl(streamLock);
        stream = newStream;
        return newStream == nullptr || ! abandoned.load();
    }

    // The fetch thread, once, at its end.
    void finish(FetchOutcome result, juce::String text)
    {
        outcome = result;
        body = std::move(text);
        finished.store(true);
        settled.signal();
    }

    // Returns once the fetch has finished or was abandoned.
    void waitUntilSettled() { settled.wait(-1); }

    // Valid once finished.
    bool hasFinished() const { return finished.load(); }
    FetchOutcome getOutcome() const { return outcome; }
    const juce::String& getBody() const { return body; }

    const juce::URL url;

private:
    std::atomic<bool> abandoned{false};
    std::atomic<bool> finished{false};
    FetchOutcome outcome = FetchOutcome::unavailable;
    juce::String body;
    juce::WaitableEvent settled{true};

    juce::CriticalSection streamLock;
    juce::WebInputStream* stream = nullptr;
};

namespace
{
FetchOutcome fetchManifest(ManifestFetch& fetch, juce::String& body);

// A fetch left running when its service went runs code of this module, which must then stay
// loaded until the process ends, even if the host unloads it first.
void keepThisModuleLoaded()
{
    static std::once_flag once;
    std::call_once(once, [] {
        static juce::DynamicLibrary self;
        (void) self.open(juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName());
    });
}

// Every fetch thread of the process. The framework's shutdown waits here for fetches that their
// services abandoned: one still running when the process tears down the network layer would use
// it after its end.
class FetchThreads final : private juce::DeletedAtShutdown
{
public:
    FetchThreads() = default;

    ~FetchThreads() override
    {
        {
            const juce::ScopedLock sl(lock);
            for (auto* thread : threads)
                thread->fetch->abandon();
        }

        if (! waitForAll(Service::stopWaitMs))
        {
            // Still held by the transport: left to the process's end, which must not find the
            // module unloaded or the thread deleted under it.
            keepThisModuleLoaded();
            const juce::ScopedLock sl(lock);
            for (int i = threads.size(); --i >= 0;)
                if (threads.getUnchecked(i)->isThreadRunning())
                    threads.removeObject(threads.getUnchecked(i), false);
        }

        clearSingletonInstance();
    }

    bool launch(std::shared_ptr<ManifestFetch> fetch)
    {
        const juce::ScopedLock sl(lock);

        for (int i = threads.size(); --i >= 0;)
            if (! threads.getUnchecked(i)->isThreadRunning())
                threads.remove(i);

        auto* thread = threads.add(new FetchThread(std::move(fetch)));
        if (thread->startThread(juce::Thread::Priority::low))
            return true;

        threads.removeObject(thread);
        return false;
    }

    bool waitForAll(int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        for (;;)
        {
            {
                const juce::ScopedLock sl(lock);
                bool running = false;
                for (auto* thread : threads)
                    running = running || thread->isThreadRunning();
                if (! running)
                    return true;
            }

            if (juce::Time::getMillisecondCounterHiRes() >= end)
                return false;

            juce::Thread::sleep(5);
        }
    }

    JUCE_DECLARE_SINGLETON_INLINE(FetchThreads, false)

private:
    struct FetchThread final : juce::Thread
    {
        explicit FetchThread(std::shared_ptr<ManifestFetch> job)
            : juce::Thread("ZorvUpdate-fetch"), fetch(std::move(job))
        {
        }

        void run() override
        {
            juce::String body;
            const auto outcome = fetchManifest(*fetch, body);
            fetch->finish(outcome, std::move(body));
        }

        const std::shared_ptr<ManifestFetch> fetch;
    };

    juce::CriticalSection lock;
    juce::OwnedArray<FetchThread> threads;
};

FetchOutcome fetchManifest(ManifestFetch& fetch, juce::String& body)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + Service::fetchDeadlineMs;
    auto address = fetch.url;

    // Redirects are followed here rather than by the network layer, which would follow one
    // to plain http and so let anyone on the path write the manifest.
    for (int redirects = 0;; ++redirects)
    {
        auto stream = std::make_unique<juce::WebInputStream>(address, false);
        stream->withConnectionTimeout(Service::connectionTimeoutMs).withNumRedirectsToFollow(0);

        struct Release
        {
            ManifestFetch& owner;
            ~Release() { owner.adoptStream(nullptr); }
        } release{fetch};

        if (! fetch.adoptStream(stream.get()))
            return FetchOutcome::interrupted;

        const auto connected = stream->connect(nullptr) && ! stream->isError();

        if (fetch.isAbandoned())
            return FetchOutcome::interrupted;

        if (! connected || juce::Time::getMillisecondCounterHiRes() > deadline)
            return FetchOutcome::unavailable;

        if (isRedirectStatus(stream->getStatusCode()))
        {
            const auto location = stream->getResponseHeaders()["Location"];

            if (location.isNotEmpty())
            {
                if (redirects >= Service::maxRedirects)
                    return FetchOutcome::unavailable;

                const auto next = resolveRedirect(address.toString(true), location);
                if (next.isEmpty())
                    return FetchOutcome::unavailable;

                address = juce::URL::createWithoutParsing(next);
                continue;
            }
        }

        if (stream->getTotalLength() > Service::maxManifestBytes)
            return FetchOutcome::tooLarge;

        juce::MemoryOutputStream received;
        char chunk[readChunkBytes];

        // Each read returns once its small chunk is full or the body has ended, so the abandon
        // flag and the deadline are looked at often even while a server trickles.
        for (;;)
        {
            if (fetch.isAbandoned())
                return FetchOutcome::interrupted;

            if (juce::Time::getMillisecondCounterHiRes() > deadline)
                return FetchOutcome::unavailable;

            const auto count = stream->read(chunk, readChunkBytes);
            if (count <= 0)
                break;

            received.write(chunk, static_cast<size_t>(count));

            if (static_cast<juce::int64>(received.getDataSize()) > Service::maxManifestBytes)
                return FetchOutcome::tooLarge;
        }

        if (fetch.isAbandoned())
            return FetchOutcome::interrupted;

        // A transfer that broke off leaves a truncated body that must not be judged.
        if (stream->isError())
            return FetchOutcome::unavailable;

        const auto* data = static_cast<const char*>(received.getData());
        const auto size = received.getDataSize();

        // Text with zero bytes or broken UTF-8 is no manifest, and would be cut or mangled.
        if (size > 0
            && (std::memchr(data, 0, size) != nullptr || ! ZorvGuarded::isValidUtf8(data, size)))
        {
            body = {};
            return FetchOutcome::received;
        }

        body = juce::String::fromUTF8(data, static_cast<int>(size));
        return FetchOutcome::received;
    }
}
} // namespace

//==============================================================================
Service::Service()
    : Service(defaultManifestUrl(), defaultStateFile(), [] { return juce::Time::currentTimeMillis(); })
{
}

Service::Service(juce::URL manifestUrlToUse, juce::File stateFileToUse, Clock clockToUse)
    : juce::Thread("ZorvUpdate-ZorvVesk"),
      manifestUrl(std::move(manifestUrlToUse)),
      stateFilePath(std::move(stateFileToUse)),
      clock(std::move(clockToUse))
{
    loadState();
    startThread(juce::Thread::Priority::low);
}

Service::~Service()
{
    signalThreadShouldExit();
    wakeEvent.signal();

    {
        // The worker leaves a fetch it is waiting for at once; the fetch is told to end too.
        const juce::ScopedLock sl(fetchLock);
        if (activeFetch != nullptr)
            activeFetch->abandon();
    }

    stopThread(stopWaitMs);
}

bool Service::waitForFetchesToEnd(int timeoutMs)
{
    auto* threads = FetchThreads::getInstanceWithoutCreating();
    return threads == nullptr || threads->waitForAll(timeoutMs);
}

juce::File Service::defaultStateFile()
{
    const auto appData = ZorvFolders::applicationDataRoot();
    if (appData == juce::File())
        return {};

    return appData.getChildFile("Zorvanthic").getChildFile("Updates").getChildFile("ZorvVesk.json");
}

juce::URL Service::defaultManifestUrl()
{
    return juce::URL::createWithoutParsing(juce::String(ZORV_UPDATE_HOST) + "/news/audio/zupdates.json");
}

void Service::requestCheck(bool manual)
{
    {
        const juce::ScopedLock sl(stateLock);

        if (checking.load() || pending.load())
            return;

        manualRequest.store(manual);
        pending.store(true);
        statusBeforeRequest = statusText;
        statusText = checkingText;
    }

    wakeEvent.signal();
}

void Service::checkNow()
{
    requestCheck(true);
}

void Service::checkIfDue()
{
    if (! automaticallyCheck.load() || checking.load() || pending.load())
        return;

    const auto now = clock();
    bool due = false;

    {
        const juce::ScopedLock sl(stateLock);
        due = (lastSuccessfulMs <= 0 || now - lastSuccessfulMs >= automaticIntervalMs)
              && (lastAttemptMs <= 0 || now - lastAttemptMs >= retryIntervalMs);
    }

    if (due)
        requestCheck(false);
}

void Service::setAutomaticallyCheck(bool on)
{
    automaticallyCheck.store(on);

    if (on)
    {
        saveState();
        checkIfDue();
        return;
    }

    {
        const juce::ScopedLock sl(stateLock);
        ++generation;
        manualAvailable = false;
        autoAvailable = false;
    }

    saveState();
}

bool Service::shouldShowNotice() const
{
    const juce::ScopedLock sl(stateLock);
    return (manualAvailable || (automaticallyCheck.load() && autoAvailable)) && isValidDownloadUrl(downloadUrl);
}

void Service::dismissNotice()
{
    const juce::ScopedLock sl(stateLock);
    manualAvailable = false;
    ++generation;
}

bool Service::openDownloadPage()
{
    const auto address = getDownloadUrl();

    if (! isValidDownloadUrl(address))
        return false;

    return ZorvExternal::openAddress(address);
}

bool Service::hasValidDownload() const
{
    const juce::ScopedLock sl(stateLock);
    return isValidDownloadUrl(downloadUrl) && latestVersion.isNotEmpty();
}

juce::String Service::getStatusText() const
{
    const juce::ScopedLock sl(stateLock);
    return statusText;
}

juce::String Service::getDownloadUrl() const
{
    const juce::ScopedLock sl(stateLock);
    return downloadUrl;
}

juce::String Service::getLatestVersion() const
{
    const juce::ScopedLock sl(stateLock);
    return latestVersion;
}

void Service::loadState()
{
    if (! stateFilePath.existsAsFile())
        return;

    ZorvGuarded::Limits limits;
    limits.maxBytes = maxStateFileBytes;
    const auto state = ZorvGuarded::parseJsonFileGuarded(stateFilePath, limits).value_or(juce::var());

    if (! state.isObject())
    {
        automaticallyCheck.store(false);
        lastAttemptMs = 0;
        lastSuccessfulMs = 0;
        return;
    }

    automaticallyCheck.store(ZorvGuarded::truthFromVar(state.getProperty("automaticallyCheck", false), false));

    // A time more than a day ahead of the clock was not written by a check (or the clock was
    // wrong then): counted as never, it cannot hold automatic checks back for years.
    const auto latestPlausible = clock() + retryIntervalMs;
    const auto storedTime = [&](const char* key) {
        const auto ms = leadingInteger(state.getProperty(key, "0").toString());
        return ms > latestPlausible ? 0 : ms;
    };
    lastAttemptMs = storedTime("lastAttemptMs");
    lastSuccessfulMs = storedTime("lastSuccessfulMs");
}

void Service::saveState()
{
    const juce::ScopedLock fl(fileLock);

    juce::int64 attempt = 0;
    juce::int64 success = 0;

    {
        const juce::ScopedLock sl(stateLock);
        attempt = lastAttemptMs;
        success = lastSuccessfulMs;
    }

    const auto text = juce::String("{\"automaticallyCheck\": ") + (automaticallyCheck.load() ? "true" : "false")
                      + ", \"lastAttemptMs\": \"" + juce::String(attempt)
                      + "\", \"lastSuccessfulMs\": \"" + juce::String(success) + "\"}";

    ZorvFiles::replaceByRename(stateFilePath, text);
}

//==============================================================================
void Service::run()
{
    while (! threadShouldExit())
    {
        wakeEvent.wait(1000);

        if (threadShouldExit())
            return;

        bool manual = false;
        int requestGeneration = 0;

        {
            const juce::ScopedLock sl(stateLock);

            if (! pending.load())
                continue;

            // Raised before the request is taken, so that no one reading the two flags without
            // the lock sees both clear while a request is still being handled.
            checking.store(true);
            pending.store(false);

            manual = manualRequest.load();
            requestGeneration = generation.load();

            if (! manual && ! automaticallyCheck.load())
            {
                // Switched off while the request waited: nothing was checked.
                statusText = statusBeforeRequest;
                checking.store(false);
                continue;
            }

            lastAttemptMs = clock();
        }

        auto fetch = std::make_shared<ManifestFetch>(manifestUrl);

        if (! runFetch(fetch) || fetch->getOutcome() == FetchOutcome::interrupted)
        {
            checking.store(false);
            return;
        }

        const auto outcome = fetch->getOutcome();
        const auto& body = fetch->getBody();

        ManifestVerdict verdict;

        if (outcome == FetchOutcome::unavailable)
            verdict.reason = unavailableText;
        else if (outcome == FetchOutcome::tooLarge)
            verdict.reason = tooLargeText;
        else
            verdict = evaluateManifest(body);

        recordCheckResult(verdict, manual, requestGeneration);

        // The file is written before the flag clears, so whoever waits for the check to end
        // finds the file already written.
        saveState();
        checking.store(false);
    }
}

void Service::recordCheckResult(const ManifestVerdict& verdict, bool manual, int requestGeneration)
{
    const juce::ScopedLock sl(stateLock);

    if (verdict.succeeded)
    {
        lastSuccessfulMs = clock();
        latestVersion = verdict.bestVersion;
        downloadUrl = verdict.bestUrl;

        if (generation.load() == requestGeneration)
        {
            if (manual)
                manualAvailable = verdict.bestVersion.isNotEmpty();
            else if (automaticallyCheck.load())
                autoAvailable = verdict.bestVersion.isNotEmpty();
        }

        statusText = verdict.bestVersion.isNotEmpty()
                         ? "New version available: " + verdict.bestVersion
                         : juce::String("ZorvVesk is up to date (") + installedVersion + ").";
    }
    else
    {
        statusText = verdict.reason;
    }
}

bool Service::runFetch(const std::shared_ptr<ManifestFetch>& fetch)
{
    {
        // The destructor raises the exit flag before it looks for a fetch to abandon, so a fetch
        // published after that look is never started.
        const juce::ScopedLock sl(fetchLock);
        if (threadShouldExit())
            return false;
        activeFetch = fetch;
    }

    if (! FetchThreads::getInstance()->launch(fetch))
        fetch->finish(FetchOutcome::unavailable, {});

    fetch->waitUntilSettled();

    {
        const juce::ScopedLock sl(fetchLock);
        activeFetch = nullptr;
    }

    return fetch->hasFinished() && ! fetch->isAbandoned() && ! threadShouldExit();
}
} // namespace ZorvUpdate
