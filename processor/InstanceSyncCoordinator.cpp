/*
 * Shares a snapshot between plug-in instances through a JSON leader file: a leader rewrites it
 * under a time-limited lease, and followers poll it and apply what is new. setMode and
 * takeOverLeadership choose the role, and the timer then drives publishing or polling. Writing and
 * deleting go through runLockedAction, while followers read without that lock because the file is
 * replaced as a whole. fieldLock guards the role and bookkeeping; it is re-entrant, so these
 * methods can call one another, and it is taken before the writer locks.
 */
#include "processor/InstanceSyncCoordinator.h"

#include "kit/json/UntrustedJson.h"

namespace InstanceSync
{
namespace
{
// The inter-process lock is an fcntl lock: it never excludes two instances of one process,
// and closing any descriptor of the lock file drops every lock the process holds on it.
// Writers inside one process therefore queue here first.
juce::CriticalSection& processWideWriterLock()
{
    static juce::CriticalSection lock;
    return lock;
}

// Takes the lock, trying until the deadline (the framework's own lock polls the same way).
bool enterBefore (juce::CriticalSection& lock, double deadlineMs)
{
    // The lock is tried before the clock is looked at, so a free lock is obtained even when the
    // deadline has passed.
    while (! lock.tryEnter())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= deadlineMs)
            return false;

        juce::Thread::sleep (1);
    }

    return true;
}

// Where the framework keeps the lock file of an InterProcessLock on Linux.
juce::File interProcessLockFile (const juce::String& lockName)
{
    juce::File folder ("/var/tmp");

    if (! folder.isDirectory())
        folder = juce::File ("/tmp");

    return folder.getChildFile (lockName);
}

juce::int64 wallClockMs()
{
    return juce::Time::currentTimeMillis();
}
} // namespace

juce::File userConfigurationFolder()
{
    const auto configured = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    // A relative path is ignored in favour of ~/.config.
    if (configured.isNotEmpty() && juce::File::isAbsolutePath (configured))
        return juce::File (configured);

    return juce::File ("~/.config");
}

juce::File defaultLeaderFile()
{
    return userConfigurationFolder().getChildFile ("TARVIK").getChildFile ("Velmoran").getChildFile (kLeaderFileName);
}

//==============================================================================
InstanceSyncCoordinator::InstanceSyncCoordinator (Settings settingsToUse)
    : settings (std::move (settingsToUse)),
      interProcessLock (settings.lockName)
{
}

InstanceSyncCoordinator::~InstanceSyncCoordinator()
{
    // If shutDown has left the mode off, both branches below are skipped and onModeChanged is not
    // called.
    const juce::ScopedLock lock (fieldLock);
    stopTimer();

    if (mode.load() == Mode::leader)
        leaveLeader();

    if (mode.load() != Mode::off)
        changeMode (Mode::off);
}

void InstanceSyncCoordinator::shutDown()
{
    const juce::ScopedLock lock (fieldLock);
    // The callbacks go first so that nothing below can reach their owner; the mode is then stored
    // directly, without a notification.
    onModeChanged = nullptr;
    applySnapshot = nullptr;
    stopTimer();

    if (mode.load() == Mode::leader)
        leaveLeader();

    mode.store (Mode::off);
    clearBookkeeping();
}

//==============================================================================
LeaderFileRecord InstanceSyncCoordinator::readLeaderFile() const
{
    // Each early return hands back this default record; valid is assigned only in the last step.
    LeaderFileRecord record;

    if (! settings.leaderFile.existsAsFile())
        return record;

    // Raw bytes, so that text that is not UTF-8 counts as damaged rather than as another encoding.
    juce::MemoryBlock data;
    if (! settings.leaderFile.loadFileAsData (data))
        return record;

    const auto json = tarvik::UntrustedJson::parseFile (data);
    auto* object = json.getDynamicObject();

    if (object == nullptr || json.isArray() || static_cast<int> (object->getProperty ("schemaVersion")) != kLeaderFileSchemaVersion)
        return record;

    const auto activeIndex = object->getProperty ("activeSectionIndex");

    record.leaderId = object->getProperty ("leaderId").toString();
    record.updatedAtMs = static_cast<juce::int64> (object->getProperty ("updatedAtMs"));
    record.leaseUntilMs = static_cast<juce::int64> (object->getProperty ("leaseUntilMs"));
    // A missing index becomes -1, since a plain cast would make it 0 and look like a stored index.
    record.activeSectionIndex = activeIndex.isVoid() ? -1 : static_cast<int> (activeIndex);
    record.payload = object->getProperty ("payload");
    record.valid = record.leaderId.isNotEmpty() && record.payload.getDynamicObject() != nullptr && ! record.payload.isArray();
    return record;
}

bool InstanceSyncCoordinator::heldByOtherLeader (const LeaderFileRecord& record, juce::int64 nowMs) const
{
    // An expired record or our own does not block writing.
    return record.valid && record.isUnexpiredAt (nowMs) && record.leaderId != settings.ownLeaderId;
}

bool InstanceSyncCoordinator::hasActiveExternalLeader() const
{
    return heldByOtherLeader (readLeaderFile(), wallClockMs());
}

//==============================================================================
bool InstanceSyncCoordinator::lockFileIsUsable() const
{
    // The framework reports success without locking when it cannot open the lock file (one
    // left behind by another user, say), so an unusable file counts as a lock not obtained.
    const auto file = interProcessLockFile (settings.lockName);

    if (! file.exists())
        file.create();

    return file.existsAsFile() && file.hasReadAccess() && file.hasWriteAccess();
}

// Returns whether the action ran, not whether it succeeded; callers learn the outcome through
// captured variables.
bool InstanceSyncCoordinator::runLockedAction (const std::function<void()>& action)
{
    // One deadline covers both waits: with a timeout of 500 ms, 120 ms spent queueing in the
    // process leaves 380 ms for the file lock.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + settings.lockTimeoutMs;

    auto& inProcess = processWideWriterLock();

    if (! enterBefore (inProcess, deadline))
        return false;

    // Releases the in-process lock on every way out, after the inter-process lock has been given
    // up.
    struct ExitOnReturn
    {
        juce::CriticalSection& lock;
        ~ExitOnReturn() { lock.exit(); }
    } const release { inProcess };

    // This may create the lock file, so it runs only once no other coordinator of this process can
    // hold the file lock.
    if (! lockFileIsUsable())
        return false;

    // Clamped at zero because a negative timeout makes the framework's lock wait forever.
    const auto remainingMs = juce::jmax (0, static_cast<int> (deadline - juce::Time::getMillisecondCounterHiRes()));

    if (! interProcessLock.enter (remainingMs))
        return false;

    action();
    interProcessLock.exit();
    return true;
}

// The caller must already hold the writer locks, or the check of the current leader could be
// outdated by the time of the write.
bool InstanceSyncCoordinator::writeLeaderFileLocked (juce::int64 nowMs, bool force)
{
    if (! captureSnapshot)
        return false;

    if (! force && heldByOtherLeader (readLeaderFile(), nowMs))
        return false;

    const auto snapshot = captureSnapshot();
    // Stamps keep rising even if the clock stands still or steps back: after 1000, a clock reading
    // of 990 gives 1001. Followers skip a stamp that is not newer, so a repeated one would hide
    // the update. The guarantee lasts until clearBookkeeping.
    const auto updatedAtMs = juce::jmax (nowMs, lastWrittenUpdatedAtMs + 1);

    auto* object = new juce::DynamicObject();
    // The var owns the reference-counted object, which is thus freed on the failing returns too.
    const juce::var json (object);
    object->setProperty ("schemaVersion", kLeaderFileSchemaVersion);
    object->setProperty ("leaderId", settings.ownLeaderId);
    object->setProperty ("updatedAtMs", updatedAtMs);
    // A leader that vanishes blocks others only until its lease ends: a stamp of 10000 with a 5000
    // ms lease holds until 15000.
    object->setProperty ("leaseUntilMs", updatedAtMs + settings.leaseDurationMs);
    object->setProperty ("activeSectionIndex", snapshot.activeSectionIndex);
    object->setProperty ("payload", snapshot.payload);

    const auto folder = settings.leaderFile.getParentDirectory();

    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return false;

    // The text already ends its lines with CR LF; it is written unchanged.
    const juce::TemporaryFile temporary (settings.leaderFile, juce::TemporaryFile::useHiddenFile);

    if (! temporary.getFile().replaceWithText (juce::JSON::toString (json), false, false, nullptr)
        || ! temporary.overwriteTargetFileWithTemporary())
        return false;

    // Recorded only after the file is in place, so a failed write does not advance the stamp.
    lastWrittenUpdatedAtMs = updatedAtMs;
    return true;
}

//==============================================================================
bool InstanceSyncCoordinator::becomeLeader (bool force)
{
    const juce::ScopedLock lock (fieldLock);

    if (settings.ownLeaderId.isEmpty() || ! captureSnapshot)
        return false;

    // Stays false when the locks time out, another leader holds the file or the write fails.
    auto written = false;
    runLockedAction ([&] {
        const auto now = wallClockMs();

        if (force || ! heldByOtherLeader (readLeaderFile(), now))
            written = writeLeaderFileLocked (now, force);
    });

    return written;
}

void InstanceSyncCoordinator::leaveLeader()
{
    const juce::ScopedLock lock (fieldLock);

    if (settings.ownLeaderId.isEmpty())
        return;

    // Ownership is checked again under the lock, because another instance may have taken over and
    // its file must survive. If the lock is not obtained, our file stays until its lease runs out.
    runLockedAction ([this] {
        const auto record = readLeaderFile();

        if (record.valid && record.leaderId == settings.ownLeaderId)
            settings.leaderFile.deleteFile();
    });
}

bool InstanceSyncCoordinator::publishLeaderSnapshot()
{
    const juce::ScopedLock lock (fieldLock);

    if (mode.load() != Mode::leader)
        return false;

    auto written = false;
    auto lost = false;

    runLockedAction ([&] {
        const auto now = wallClockMs();

        // This is how a leader notices a takeover. A lock timeout or failed write does not set
        // lost, so the mode stays leader and the next tick tries again.
        if (heldByOtherLeader (readLeaderFile(), now))
            lost = true;
        else
            written = writeLeaderFileLocked (now, false);
    });

    // Handled after the action so that onModeChanged does not run while the writer locks are held.
    if (lost)
    {
        stopTimer();
        clearBookkeeping();
        changeMode (Mode::off);
    }

    return written && ! lost;
}

bool InstanceSyncCoordinator::takeOverLeadership()
{
    const juce::ScopedLock lock (fieldLock);

    stopTimer();
    clearBookkeeping();

    // Forcing ignores another leader's unexpired lease. That leader is not told; it finds the new
    // record on its next publish and switches itself off.
    if (becomeLeader (true))
    {
        changeMode (Mode::leader);
        startTimer (settings.leaderIntervalMs);
        return true;
    }

    changeMode (Mode::off);
    return false;
}

void InstanceSyncCoordinator::pollFollower()
{
    const juce::ScopedLock lock (fieldLock);

    if (! applySnapshot)
        return;

    const auto record = readLeaderFile();
    const auto now = wallClockMs();

    if (! record.valid || ! record.isUnexpiredAt (now) || record.leaderId == settings.ownLeaderId)
        return;

    // Stamps are compared only within one leader: after A at 500, A at 500 is skipped but B at 400
    // is applied.
    if (record.leaderId == lastAppliedLeaderId && record.updatedAtMs <= lastAppliedUpdatedAtMs)
        return;

    // Noted before the callback, so that if it changes the mode, the reset by clearBookkeeping is
    // not overwritten afterwards.
    lastAppliedLeaderId = record.leaderId;
    lastAppliedUpdatedAtMs = record.updatedAtMs;
    applySnapshot ({ record.activeSectionIndex, record.payload });
}

//==============================================================================
bool InstanceSyncCoordinator::setMode (Mode newMode)
{
    const juce::ScopedLock lock (fieldLock);

    if (newMode == mode.load())
        return true;

    // The old leader's file is removed before the new mode is entered, so others need not wait for
    // the lease to end.
    if (mode.load() == Mode::leader)
        leaveLeader();

    stopTimer();
    clearBookkeeping();

    switch (newMode)
    {
        case Mode::leader:
            if (becomeLeader (false))
            {
                changeMode (Mode::leader);
                startTimer (settings.leaderIntervalMs);
                return true;
            }

            // A refused leader ends up off, even if it was a follower before.
            changeMode (Mode::off);
            return false;

        case Mode::follower:
            changeMode (Mode::follower);
            startTimer (settings.followerIntervalMs);
            // Polls at once instead of waiting for the first timer interval.
            pollFollower();
            return true;

        case Mode::off:
            changeMode (Mode::off);
            return true;
    }

    return true;
}

void InstanceSyncCoordinator::timerCallback()
{
    // The mode is read under the lock, so a tick that had to wait for a mode change acts on the
    // new mode.
    const juce::ScopedLock lock (fieldLock);

    switch (mode.load())
    {
        case Mode::leader:
            publishLeaderSnapshot();
            break;
        case Mode::follower:
            pollFollower();
            break;
        case Mode::off:
            break;
    }
}

void InstanceSyncCoordinator::changeMode (Mode newMode)
{
    // The callback fires only on a real change and runs with fieldLock held by the caller, so it
    // must not wait for a thread that needs this coordinator.
    if (mode.exchange (newMode) != newMode && onModeChanged)
        onModeChanged (newMode);
}

void InstanceSyncCoordinator::clearBookkeeping()
{
    // With these cleared, a new follower applies the current snapshot even if it had applied it
    // before.
    lastAppliedLeaderId.clear();
    lastAppliedUpdatedAtMs = 0;
    lastWrittenUpdatedAtMs = 0;
}
} // namespace InstanceSync
