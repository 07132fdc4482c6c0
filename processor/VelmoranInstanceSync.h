#pragma once

#include "processor/InstanceSyncCoordinator.h"
#include "processor/VelmoranProcessor.h"

namespace InstanceSync
{
/**
    Connects the leader-file coordinator to one VelmoranProcessor: what a leader publishes,
    how a follower mirrors it, the backup a follower takes of its own document and gets back
    when it stops following, and the sync fields that the document persists.

    Runs on the message thread, except that a host-state restore adopts the document's mode
    and republishes from the host's thread; every entry point therefore takes the
    coordinator's lock (before the document lock, never after it).
*/
class VelmoranInstanceSync
{
public:
    explicit VelmoranInstanceSync (VelmoranProcessor& processor,
                                   InstanceSyncCoordinator::Settings settings = {});
    ~VelmoranInstanceSync();

    Mode getMode() const noexcept { return coordinator.getMode(); }
    InstanceSyncCoordinator& getCoordinator() noexcept { return coordinator; }
    juce::String getSyncInstanceId() const;
    const juce::String& getOwnLeaderId() const noexcept { return coordinator.getOwnLeaderId(); }

    /** The document's sync instance id, given a fresh one first when it is empty. */
    juce::String ensureProcessorInstanceId();

    /** Makes the coordinator follow the document's syncMode (a refused Leader ends Off). */
    void synchroniseModeFromProcessorState();

    /** Writes syncMode and this instance's id into the document, optionally dropping the
        pre-follower backup. */
    void updateProcessorSyncFields (Mode mode, bool clearBackup);

    SharedSnapshot captureLeaderSnapshot() const;
    void applyFollowerSnapshot (const SharedSnapshot& snapshot);

    /** Gives back the document saved before following, or only turns sync Off without one. */
    void restorePreFollowerState();

    /** The processor's mode switch (its sync-identity flag already raised): leaves the current
        mode, entering Follower saves the document first. False when Leader was refused; the
        document then ends Off. Always pushes the host parameters. */
    bool switchMode (Mode newMode);

    /** The editor's forced take-over: Leader even while another unexpired leader holds the
        file; a follower first gets its own document back. False when the file could not be
        written (the document then ends Off). */
    bool takeOverLeadership();

    bool hasActiveExternalLeader() const { return coordinator.hasActiveExternalLeader(); }
    void publishLeaderSnapshot() { coordinator.publishLeaderSnapshot(); }

    /** Held by a host-state restore so that a follower's timer cannot apply a snapshot
        computed from the document it is replacing. */
    juce::CriticalSection& getLock() const noexcept { return coordinator.getLock(); }

private:
    void handleModeChanged (Mode mode);
    void takePreFollowerBackup();
    void followLeaderPlayback (const VelmoranProcessor::PersistentState& before,
                               const VelmoranProcessor::PersistentState& after);

    VelmoranProcessor& processor;
    juce::String syncInstanceId;
    InstanceSyncCoordinator coordinator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoranInstanceSync)
};
} // namespace InstanceSync
