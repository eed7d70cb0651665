#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace ZorvUpdate
{
struct VersionTriple
{
    int major = 0;
    int minor = 0;
    int patch = 0;
    bool valid = false;
};

// Three dot-separated decimal parts of at most nine digits each, blanks at both ends allowed.
VersionTriple parseVersionTriple(const juce::String& text);

// Same major number and a higher (minor, patch): other major releases are never offered.
bool isNewerVersion(const juce::String& a, const juce::String& b);

// An https address with a host that is safe to hand to a browser launcher: no white space,
// control characters, quotes, backticks, dollar signs or backslashes, and no user part.
bool isValidDownloadUrl(const juce::String& text);

// What a manifest body says, independent of how it was fetched.
struct ManifestVerdict
{
    bool succeeded = false;
    juce::String reason;
    juce::String bestVersion;
    juce::String bestUrl;
};

ManifestVerdict evaluateManifest(const juce::String& body);

class ManifestFetch;

class Service : public juce::Thread
{
public:
    using Clock = std::function<juce::int64()>;

    static constexpr const char* installedVersion = "1.1.0";
    static constexpr juce::int64 maxManifestBytes = 524288;
    static constexpr int connectionTimeoutMs = 4500;
    static constexpr int maxRedirects = 2;
    static constexpr int stopWaitMs = 6500;
    // Bounds a whole fetch, body included: a server that trickles bytes must not hold the worker.
    static constexpr int fetchDeadlineMs = 10000;

    static constexpr juce::int64 automaticIntervalMs = 2592000000LL;
    static constexpr juce::int64 retryIntervalMs = 86400000LL;

    // The maker's manifest, the per-user state file and the system clock.
    Service();
    Service(juce::URL manifestUrl, juce::File stateFile, Clock clock);
    ~Service() override;

    void requestCheck(bool manual);
    void checkNow();
    void checkIfDue();
    void setAutomaticallyCheck(bool on);

    bool shouldShowNotice() const;
    void dismissNotice();
    bool openDownloadPage();
    bool hasValidDownload() const;

    juce::String getStatusText() const;
    juce::String getDownloadUrl() const;
    juce::String getLatestVersion() const;
    bool isPending() const { return pending.load(); }

    // The end of a check: the verdict becomes the status, the latest version, the address and
    // (unless a newer generation overtook the check) the available flag of its kind. The worker
    // calls it; tests hand verdicts in without a network.
    void recordCheckResult(const ManifestVerdict& verdict, bool manual, int requestGeneration);
    int getGeneration() const { return generation.load(); }

    void loadState();
    void saveState();
    juce::File stateFile() const { return stateFilePath; }

    static juce::File defaultStateFile();
    static juce::URL defaultManifestUrl();

    // A stopping service does not wait for its fetch, which ends on its own thread once the
    // transport lets go. This waits until every fetch of the process has ended; false if one
    // still runs after the timeout. The framework's shutdown waits the same way (up to the stop
    // wait), so that no fetch outlives it.
    static bool waitForFetchesToEnd(int timeoutMs);

    // Read without a lock by the Updates page and the editor's timer.
    std::atomic<bool> automaticallyCheck{false};
    std::atomic<bool> checking{false};

private:
    void run() override;
    // False when the service stops first: the fetch is then abandoned, not waited for.
    bool runFetch(const std::shared_ptr<ManifestFetch>& fetch);

    const juce::URL manifestUrl;
    const juce::File stateFilePath;
    const Clock clock;

    std::atomic<bool> pending{false};
    std::atomic<bool> manualRequest{false};
    std::atomic<int> generation{0};

    juce::String statusText{"No update check performed."};
    juce::String statusBeforeRequest;
    juce::String latestVersion;
    juce::String downloadUrl;
    bool manualAvailable = false;
    bool autoAvailable = false;
    juce::int64 lastAttemptMs = 0;
    juce::int64 lastSuccessfulMs = 0;

    juce::CriticalSection stateLock;
    juce::CriticalSection fileLock;
    juce::WaitableEvent wakeEvent;

    // The fetch the worker waits for, so that the destructor can abandon it.
    juce::CriticalSection fetchLock;
    std::shared_ptr<ManifestFetch> activeFetch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Service)
};
} // namespace ZorvUpdate
