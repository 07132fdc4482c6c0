#pragma once

#include "processor/InstanceSyncMode.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace InstanceSync
{
/** What a leader publishes and a follower receives. */
struct SharedSnapshot
{
    int activeSectionIndex = -1;
    juce::var payload; // a JSON object
};

/** The leader file as read. valid is true only for an existing file that parses as an
    object with schemaVersion 1, a non-empty leaderId and an object payload. */
struct LeaderFileRecord
{
    bool valid = false;
    juce::String leaderId;
    juce::int64 updatedAtMs = 0;
    juce::int64 leaseUntilMs = 0;
    int activeSectionIndex = -1;
    juce::var payload;

    bool isUnexpiredAt (juce::int64 nowMs) const noexcept { return leaseUntilMs >= nowMs; }
};

inline constexpr const char* kLeaderFileName = "leader-sync.json";
inline constexpr const char* kLeaderLockName = "com.tarvik.velmoran.leader-sync";
inline constexpr int kLeaderFileSchemaVersion = 1;

/** The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else
    "~/.config". (The framework reads that variable only from user-dirs.dirs.) */
juce::File userConfigurationFolder();

/** "leader-sync.json" in "TARVIK/Velmoran" below the configuration folder. */
juce::File defaultLeaderFile();

//==============================================================================
/**
    A lease on a shared leader file, driven by a timer on the message thread.

    A leader rewrites the file every leaderIntervalMs, each write extending its lease by
    leaseDurationMs; a follower reads it every followerIntervalMs and hands every new, unexpired
    record of another leader to applySnapshot. Writers in all processes serialise on an
    inter-process lock taken with a short time-out (a write that cannot get it is skipped);
    readers take no lock and rely on the file being replaced whole from a temporary file.

    Every operation may also be called from a host thread (a state restore): the coordinator's
    fields are guarded by its own re-entrant lock, which is held while the callbacks run. The
    callbacks may take the owner's document lock, so nobody may call into the coordinator
    while holding that lock. getMode() takes no lock.
*/
class InstanceSyncCoordinator : private juce::Timer
{
public:
    struct Settings
    {
        juce::File leaderFile = defaultLeaderFile();
        juce::String lockName { kLeaderLockName };
        juce::String ownLeaderId;
        int leaderIntervalMs = 2000;
        int followerIntervalMs = 100;
        juce::int64 leaseDurationMs = 10000;
        int lockTimeoutMs = 80;
    };

    explicit InstanceSyncCoordinator (Settings settings);
    ~InstanceSyncCoordinator() override;

    /** Set by the owner before the first mode change. */
    std::function<SharedSnapshot()> captureSnapshot;
    std::function<void (const SharedSnapshot&)> applySnapshot;
    std::function<void (Mode)> onModeChanged;

    Mode getMode() const noexcept { return mode.load(); }
    const Settings& getSettings() const noexcept { return settings; }
    const juce::String& getOwnLeaderId() const noexcept { return settings.ownLeaderId; }

    /** Leaves the current mode (a leader deletes its file) and enters the new one. False
        only when leadership was refused or the lock was not obtained; the mode is then Off. */
    bool setMode (Mode newMode);

    /** Writes the leader file unless another unexpired leader holds it; force writes it anyway. */
    bool becomeLeader (bool force);

    /** Deletes the leader file when it still names this instance. */
    void leaveLeader();

    /** In Leader mode: renews the lease with a fresh snapshot, or drops to Off when another
        unexpired leader has taken the file. True when the file was written. */
    bool publishLeaderSnapshot();

    /** The editor's forced take-over: Leader with the file taken even from another unexpired
        leader; Off when the file cannot be written. Does not step down from an earlier
        leadership first. */
    bool takeOverLeadership();

    /** One follower read: hands a new, unexpired record of another leader to applySnapshot. */
    void pollFollower();

    /** The leader file read without any lock. */
    LeaderFileRecord readLeaderFile() const;

    /** The file holds a valid, unexpired record of another leader. */
    bool hasActiveExternalLeader() const;

    /** Stops everything before the owner goes: no callback is called afterwards. */
    void shutDown();

    /** Held while any operation runs; a caller that must not interleave with the timer (a host
        state restore) may hold it around its own work. Take it before the document lock. */
    juce::CriticalSection& getLock() const noexcept { return fieldLock; }

private:
    void timerCallback() override;

    bool writeLeaderFileLocked (juce::int64 nowMs, bool force);
    bool heldByOtherLeader (const LeaderFileRecord& record, juce::int64 nowMs) const;

    /** Runs the file action inside the inter-process lock; false when the lock was not
        obtained within lockTimeoutMs (the action did not run). */
    bool runLockedAction (const std::function<void()>& action);
    bool lockFileIsUsable() const;

    void changeMode (Mode newMode);
    void clearBookkeeping();

    const Settings settings;
    juce::InterProcessLock interProcessLock;
    mutable juce::CriticalSection fieldLock;

    std::atomic<Mode> mode { Mode::off };
    juce::String lastAppliedLeaderId;
    juce::int64 lastAppliedUpdatedAtMs = 0;
    juce::int64 lastWrittenUpdatedAtMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstanceSyncCoordinator)
};
} // namespace InstanceSync
