/*
 * Finds out whether a newer version is on offer and tells the listeners. checkOnStartup first
 * publishes an update known from the cache, and starts the worker only when that cache is too old
 * or the manifest is local. The worker fetches the manifest, compares versions, writes the cache
 * and publishes. Both threads share one snapshot, which is written and copied under a spin lock,
 * and each change triggers the notification.
 */
#include "kit/services/UpdateChecker.h"

#include "kit/services/SafeOpener.h"
#include "kit/services/WebAddress.h"
#include "kit/ui/SettingsStore.h"

#include <algorithm>

namespace tarvik
{
namespace
{
const juce::Identifier kCacheSection { "updates" };

// A missing property or one of another type reads as empty, so a numeric latest_version counts as
// no version.
juce::String stringProperty (const juce::var& object, const char* key)
{
    const auto& value = object[key];
    return value.isString() ? value.toString() : juce::String();
}

// Serves both the manifest and the cache, so a cached address passes the same test as a fetched
// one. The status stays idle; the caller decides it.
UpdateChecker::Snapshot readManifestTexts (const juce::var& object)
{
    UpdateChecker::Snapshot snapshot;
    snapshot.latestVersion = stringProperty (object, "latest_version");
    snapshot.downloadUrl = stringProperty (object, "download_url");

    // A download address the browser may not be given is no download address: no notice
    // offers a click that opens nothing.
    if (! SafeOpener::isOpenableWebAddress (snapshot.downloadUrl))
        snapshot.downloadUrl = {};

    snapshot.releaseNotesUrl = stringProperty (object, "release_notes_url");
    return snapshot;
}
} // namespace

// Listening to its own thread is what brings the exit signal to exitSignalSent.
UpdateChecker::UpdateChecker (Config configToUse) : juce::Thread ("UpdateChecker"), config (std::move (configToUse))
{
    addListener (this);
}

// The worker stops while the listener is still registered, because the exit signal must reach
// exitSignalSent to cancel a request. Only then does the notification stop, as the worker may
// trigger it until its end.
UpdateChecker::~UpdateChecker()
{
    stopWorker (kStopTimeoutMs);
    removeListener (this);
    detachFromMessageThread();
}

void UpdateChecker::detachFromMessageThread()
{
    notification.stop();
}

// stopThread signals first, then waits; false means that the thread had to be killed after the
// timeout.
bool UpdateChecker::stopWorker (int timeoutMs)
{
    return stopThread (timeoutMs);
}

bool UpdateChecker::checkOnStartup()
{
    // The exchange lets one caller through even when several race. A call that ends early below
    // has used up the single check as well.
    if (started.exchange (true))
        return false;

    if (config.updateUrl.isEmpty() || config.currentVersion.isEmpty())
        return false;

    // A manifest served from this machine is a test or development server: always fetched.
    if (! WebAddress::isLoopbackHost (WebAddress::hostOf (config.updateUrl)) && loadCacheAndShouldSkipNetwork())
        return false;

    // An update known from the cache stays visible while the fetch runs.
    if (getStatus() != Status::updateAvailable)
        setStatus (Status::checking);

    return startThread();
}

UpdateChecker::Status UpdateChecker::getStatus() const
{
    return getSnapshot().status;
}

bool UpdateChecker::isUpdateAvailable() const
{
    return getStatus() == Status::updateAvailable;
}

// Returns a copy, so its fields belong together. Separate calls of the single getters may straddle
// a change.
UpdateChecker::Snapshot UpdateChecker::getSnapshot() const
{
    const juce::SpinLock::ScopedLockType lock (snapshotLock);
    return snapshot;
}

juce::String UpdateChecker::getLatestVersion() const
{
    return getSnapshot().latestVersion;
}

juce::String UpdateChecker::getDownloadUrl() const
{
    return getSnapshot().downloadUrl;
}

void UpdateChecker::openDownloadPage() const
{
    // The address comes from the network: only the safe opener may see it.
    if (const auto url = getDownloadUrl(); url.isNotEmpty())
        SafeOpener::openWebAddress (url);
}

juce::File UpdateChecker::getSettingsFile() const
{
    return SettingsStore (config.settingsFolder).getSettingsFile();
}

void UpdateChecker::saveCache (const Snapshot& fetched) const
{
    // The reference-counted var that wraps this object below takes over its ownership.
    auto* cache = new juce::DynamicObject();
    cache->setProperty ("last_checked_utc", juce::Time::getCurrentTime().toISO8601 (true));
    cache->setProperty ("latest_version", fetched.latestVersion);
    cache->setProperty ("download_url", fetched.downloadUrl);
    cache->setProperty ("release_notes_url", fetched.releaseNotesUrl);
    cache->setProperty ("update_available", fetched.status == Status::updateAvailable);

    // A cache that cannot be written only means the next start checks again.
    SettingsStore (config.settingsFolder).setSection (kCacheSection, juce::var (cache));
}

// Does two things: it publishes a cached update whatever its age, and returns true when the last
// check was under 24 hours ago. A recent cache without an update publishes nothing, so the status
// stays idle.
bool UpdateChecker::loadCacheAndShouldSkipNetwork()
{
    const auto cache = SettingsStore (config.settingsFolder).getSection (kCacheSection);
    if (! cache.isObject())
        return false;

    auto cached = readManifestTexts (cache);
    // A missing or unreadable time becomes 0, which fails the test for at least 1 below and leads
    // to a fetch.
    const auto checkedAt = juce::Time::fromISO8601 (stringProperty (cache, "last_checked_utc"));

    // Compared anew with the running version: once 1.3.0 is installed, a cached 1.3.0 compares as
    // 0 and is no longer announced.
    if (compareVersions (cached.latestVersion, config.currentVersion) == 1 && cached.downloadUrl.isNotEmpty())
    {
        cached.status = Status::updateAvailable;
        setSnapshot (cached);
    }

    // A check time in the future also counts as recent.
    return checkedAt.toMilliseconds() >= 1
           && juce::Time::getCurrentTime().toMilliseconds() - checkedAt.toMilliseconds() < kCacheLifetimeMs;
}

// The inner scope frees the spin lock before the notification is triggered. The lock is not
// re-entrant, so a getter called on this thread while it was held would hang.
void UpdateChecker::setSnapshot (const Snapshot& next)
{
    {
        const juce::SpinLock::ScopedLockType lock (snapshotLock);
        snapshot = next;
    }

    notification.triggerAsync();
}

// Changes the status alone; version and addresses keep their values.
void UpdateChecker::setStatus (Status next)
{
    {
        const juce::SpinLock::ScopedLockType lock (snapshotLock);
        snapshot.status = next;
    }

    notification.triggerAsync();
}

// Runs on the thread that asks for the stop, not on the worker. The exit flag is already set by
// then, so the worker sees it once perform returns.
void UpdateChecker::exitSignalSent()
{
    request.cancel();
}

void UpdateChecker::run()
{
    // What a failed fetch goes back to: a cached update survives, while "checking" becomes idle. A
    // failure is not cached, so it does not hold off the next start's check.
    auto fallback = getSnapshot();
    if (fallback.status == Status::checking)
        fallback.status = Status::idle;

    const auto response = request.perform (*this,
                                           juce::URL (config.updateUrl),
                                           false,
                                           "Accept: application/json\r\n",
                                           kConnectionTimeoutMs);
    // A stopped worker neither writes the cache nor publishes.
    if (threadShouldExit())
        return;

    // An error page is never a manifest, whatever its body holds.
    const auto manifest = response.succeeded() ? response.parseBody() : juce::var();

    // The framework counts a JSON array as an object too.
    if (manifest.getDynamicObject() == nullptr)
    {
        setSnapshot (fallback);
        return;
    }

    // An update needs a strictly newer version and a usable address; an unreadable version
    // compares as 0 and so ends as upToDate.
    auto next = readManifestTexts (manifest);
    next.status = compareVersions (next.latestVersion, config.currentVersion) == 1 && next.downloadUrl.isNotEmpty()
                      ? Status::updateAvailable
                      : Status::upToDate;
    // The cache is written before the result is published, so whoever sees the result also
    // finds it cached.
    saveCache (next);
    setSnapshot (next);
}

// Reads "v1.2.3" as 1, 2, 3. Refuses "1.2-beta" for its letters and "1..2" for its empty part.
// After false, parts may hold old or partial numbers and must not be used.
bool UpdateChecker::parseVersion (const juce::String& text, std::vector<int>& parts)
{
    auto remainder = text.trim();
    if (remainder.startsWithChar ('v') || remainder.startsWithChar ('V'))
        remainder = remainder.substring (1);

    if (remainder.isEmpty())
        return false;

    const auto tokens = juce::StringArray::fromTokens (remainder, ".", "");
    parts.clear();

    for (const auto& token : tokens)
    {
        if (token.isEmpty() || ! token.containsOnly ("0123456789"))
            return false;

        parts.push_back (token.getIntValue());
    }

    return true;
}

// Gives 1 when a is newer, -1 when b is, and 0 when they are equal or either is unreadable. Parts
// compare as numbers, so "1.10" beats "1.9".
int UpdateChecker::compareVersions (const juce::String& a, const juce::String& b)
{
    std::vector<int> left, right;
    if (! parseVersion (a, left) || ! parseVersion (b, right))
        return 0;

    const auto length = std::max (left.size(), right.size());
    for (size_t i = 0; i < length; ++i)
    {
        // The shorter version is filled up with zeros: "1.2" equals "1.2.0".
        const auto l = i < left.size() ? left[i] : 0;
        const auto r = i < right.size() ? right[i] : 0;
        if (l != r)
            return l > r ? 1 : -1;
    }

    return 0;
}
} // namespace tarvik
