#include "kit/services/UpdateChecker.h"

#include "kit/services/MessageThreadCall.h"

#include <algorithm>

namespace tarvik
{
namespace
{
juce::String stringProperty (const juce::var& object, const char* key)
{
    const auto& value = object[key];
    return value.isString() ? value.toString() : juce::String();
}
} // namespace

UpdateChecker::UpdateChecker (Config configToUse) : juce::Thread ("UpdateChecker"), config (std::move (configToUse))
{
    addListener (this);
}

UpdateChecker::~UpdateChecker()
{
    stopWorker (kStopTimeoutMs);
    removeListener (this);

    // A change message still queued would reach this object on the message thread.
    callOnMessageThreadAndWait ([this] {
        removeAllChangeListeners();
        dispatchPendingMessages();
    });
}

bool UpdateChecker::stopWorker (int timeoutMs)
{
    return stopThread (timeoutMs);
}

bool UpdateChecker::checkOnStartup()
{
    if (started.exchange (true))
        return false;

    if (config.updateUrl.isEmpty() || config.currentVersion.isEmpty())
        return false;

    // The once-a-day cache lives in the settings store and joins with it; until then every
    // start-up check goes to the network.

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
    if (const auto url = getDownloadUrl(); url.isNotEmpty())
        juce::URL (url).launchInDefaultBrowser();
}

void UpdateChecker::setSnapshot (const Snapshot& next)
{
    {
        const juce::SpinLock::ScopedLockType lock (snapshotLock);
        snapshot = next;
    }

    sendChangeMessage();
}

void UpdateChecker::setStatus (Status next)
{
    {
        const juce::SpinLock::ScopedLockType lock (snapshotLock);
        snapshot.status = next;
    }

    sendChangeMessage();
}

void UpdateChecker::exitSignalSent()
{
    const juce::ScopedLock lock (streamLock);

    if (activeStream != nullptr)
        activeStream->cancel();
}

void UpdateChecker::run()
{
    auto fallback = getSnapshot();
    if (fallback.status == Status::checking)
        fallback.status = Status::idle;

    juce::WebInputStream stream (juce::URL (config.updateUrl), false);
    stream.withExtraHeaders ("Accept: application/json\r\n").withConnectionTimeout (kConnectionTimeoutMs);

    {
        const juce::ScopedLock lock (streamLock);
        if (threadShouldExit())
            return;

        activeStream = &stream;
    }

    juce::String body;
    const auto connected = stream.connect (nullptr);
    if (connected && ! threadShouldExit())
        body = stream.readEntireStreamAsString();

    {
        const juce::ScopedLock lock (streamLock);
        activeStream = nullptr;
    }

    if (threadShouldExit())
        return;

    const auto manifest = connected ? juce::JSON::parse (body) : juce::var();

    if (! manifest.isObject())
    {
        setSnapshot (fallback);
        return;
    }

    Snapshot next;
    next.latestVersion = stringProperty (manifest, "latest_version");
    next.downloadUrl = stringProperty (manifest, "download_url");
    next.releaseNotesUrl = stringProperty (manifest, "release_notes_url");
    next.status = compareVersions (next.latestVersion, config.currentVersion) == 1 && next.downloadUrl.isNotEmpty()
                      ? Status::updateAvailable
                      : Status::upToDate;
    setSnapshot (next);
}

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

int UpdateChecker::compareVersions (const juce::String& a, const juce::String& b)
{
    std::vector<int> left, right;
    if (! parseVersion (a, left) || ! parseVersion (b, right))
        return 0;

    const auto length = std::max (left.size(), right.size());
    for (size_t i = 0; i < length; ++i)
    {
        const auto l = i < left.size() ? left[i] : 0;
        const auto r = i < right.size() ? right[i] : 0;
        if (l != r)
            return l > r ? 1 : -1;
    }

    return 0;
}
} // namespace tarvik
