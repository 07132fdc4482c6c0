#pragma once

#include "kit/services/CancellableWebRequest.h"
#include "kit/services/MessageThreadCallback.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <vector>

namespace tarvik
{
/** The maker's client for a product's update manifest.

    The owner constructs it (no file or network access) and calls checkOnStartup() once;
    the manifest is fetched on the worker thread "UpdateChecker" and the outcome is
    published as a Snapshot, followed by a change message on the message thread.
    An empty manifest address means no request at all. A successful fetch is cached in the
    settings section "updates", and the cache holds further fetches off for 24 hours, except
    for a manifest on this machine (localhost, 127.0.0.1, ::1), which is fetched every time.

    The worker never outlives the object: the destructor asks it to stop, which cancels a
    request in flight, and waits up to five seconds for it.
*/
class UpdateChecker : public juce::ChangeBroadcaster, private juce::Thread, private juce::Thread::Listener
{
public:
    struct Config
    {
        juce::String productId;
        juce::String productName;
        juce::String currentVersion;
        juce::String updateUrl;
        juce::String settingsFolder;
    };

    enum class Status
    {
        idle = 0,
        checking = 1,
        upToDate = 2,
        updateAvailable = 3
    };

    struct Snapshot
    {
        Status status = Status::idle;
        juce::String latestVersion;
        juce::String downloadUrl;
        juce::String releaseNotesUrl;
    };

    static constexpr int kConnectionTimeoutMs = 10000;
    static constexpr int kStopTimeoutMs = 5000;
    static constexpr juce::int64 kCacheLifetimeMs = 24 * 60 * 60 * 1000;

    explicit UpdateChecker (Config config);
    ~UpdateChecker() override;

    /** The start-up check, at most once per object; true when the worker was started. */
    bool checkOnStartup();

    Status getStatus() const;
    bool isUpdateAvailable() const;
    Snapshot getSnapshot() const;
    juce::String getLatestVersion() const;
    juce::String getDownloadUrl() const;

    /** Opens the published download page, only when it is an https address. */
    void openDownloadPage() const;

    /** The settings file that holds the cache. */
    juce::File getSettingsFile() const;

    const Config& getConfig() const noexcept { return config; }

    /** Asks the worker to stop and cancels its request, without waiting; an owner that
        stops several workers signals them all first, so their waits overlap. */
    void signalStop() { signalThreadShouldExit(); }

    /** Asks the worker to stop and waits for it; true when it ended by itself in time. */
    bool stopWorker (int timeoutMs);

    /** Any thread: no listener hears from it afterwards. Waits for a change message under
        way but never for the message thread. The destructor does it unless the owner did so
        first. */
    void detachFromMessageThread();

    static bool parseVersion (const juce::String& text, std::vector<int>& parts);
    static int compareVersions (const juce::String& a, const juce::String& b);

private:
    void run() override;
    void exitSignalSent() override;

    void setSnapshot (const Snapshot& next);
    void setStatus (Status next);
    void saveCache (const Snapshot& fetched) const;
    bool loadCacheAndShouldSkipNetwork();

    const Config config;
    mutable juce::SpinLock snapshotLock;
    Snapshot snapshot;
    std::atomic<bool> started { false };
    CancellableWebRequest request;

    // Tells the listeners on the message thread; last, so that it stops before the rest goes.
    MessageThreadCallback notification{[this] { sendSynchronousChangeMessage(); }};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChecker)
};
} // namespace tarvik
