/*
 * Ties one processor's document to the shared leader file. The coordinator calls back to capture a
 * snapshot as leader, to apply one as follower and to report a mode change; the mode switches go
 * the other way, moving the coordinator first and then writing the result into the document. Where
 * both locks are needed, the coordinator's is taken before the processor's stateLock. Entering
 * Follower stores a backup of the document inside the document itself, and leaving it restores
 * that backup.
 */
#include "processor/VelmoranInstanceSync.h"

#include "processor/InstanceSyncPayload.h"
#include "processor/VelmoranSectionParameter.h"

namespace InstanceSync
{
namespace
{
InstanceSyncCoordinator::Settings withLeaderId (InstanceSyncCoordinator::Settings settings, const juce::String& syncInstanceId)
{
    // A further random part: two instances restored from one saved state lead under different ids.
    settings.ownLeaderId = syncInstanceId + ":" + juce::Uuid().toString();
    return settings;
}
} // namespace

// The initialisers build on each other: the id is read through processor, and the coordinator's
// leader id is made from syncInstanceId. The members must therefore stay declared in this order.
VelmoranInstanceSync::VelmoranInstanceSync (VelmoranProcessor& processorToUse, InstanceSyncCoordinator::Settings settings)
    : processor (processorToUse),
      syncInstanceId (ensureProcessorInstanceId()),
      coordinator (withLeaderId (std::move (settings), syncInstanceId))
{
    coordinator.captureSnapshot = [this] { return captureLeaderSnapshot(); };
    coordinator.applySnapshot = [this] (const SharedSnapshot& snapshot) { applyFollowerSnapshot (snapshot); };
    coordinator.onModeChanged = [this] (Mode mode) { handleModeChanged (mode); };
}

VelmoranInstanceSync::~VelmoranInstanceSync()
{
    // No callback may reach the processor once its teardown has begun.
    coordinator.shutDown();
}

juce::String VelmoranInstanceSync::getSyncInstanceId() const
{
    const juce::ScopedLock lock (getLock());
    return syncInstanceId;
}

//==============================================================================
juce::String VelmoranInstanceSync::ensureProcessorInstanceId()
{
    // Testing and filling the id under one lock keeps two callers from each giving the document a
    // different id.
    const juce::ScopedLock lock (processor.stateLock);

    if (processor.persistentState.syncInstanceId.isEmpty())
    {
        processor.persistentState.syncInstanceId = juce::Uuid().toString();
        processor.rebuildStateTreeLocked();
    }

    return processor.persistentState.syncInstanceId;
}

void VelmoranInstanceSync::updateProcessorSyncFields (Mode mode, bool clearBackup)
{
    // Read before stateLock is taken, because getSyncInstanceId() takes the coordinator's lock and
    // that one must come first.
    const auto id = getSyncInstanceId();
    const juce::ScopedLock lock (processor.stateLock);
    auto& state = processor.persistentState;
    state.syncMode = static_cast<int> (mode);
    state.syncInstanceId = id;

    if (clearBackup)
        state.preFollowerState = juce::ValueTree();

    processor.rebuildStateTreeLocked();
}

void VelmoranInstanceSync::synchroniseModeFromProcessorState()
{
    const juce::ScopedLock lock (getLock());
    syncInstanceId = ensureProcessorInstanceId();

    const auto state = processor.copyPersistentState();
    // The stored number may be out of range, so it is limited before it becomes a Mode.
    const auto mode = static_cast<Mode> (juce::jlimit (0, kNumModes - 1, state.syncMode));

    if (mode == Mode::off)
    {
        coordinator.setMode (Mode::off);
        // A document that is Off has no use for a leftover backup; it is dropped here, not
        // restored.
        updateProcessorSyncFields (Mode::off, state.preFollowerState.isValid());
        return;
    }

    if (coordinator.setMode (mode))
        updateProcessorSyncFields (mode, false);
    else
        updateProcessorSyncFields (Mode::off, true);
}

void VelmoranInstanceSync::handleModeChanged (Mode mode)
{
    // Only a lost or refused leadership needs the document to follow the coordinator.
    if (mode != Mode::off || processor.copyPersistentState().syncMode != static_cast<int> (Mode::leader))
        return;

    processor.syncIdentityEstablished.store (true);
    updateProcessorSyncFields (Mode::off, true);
    processor.syncHostParametersFromProcessorState();
}

//==============================================================================
SharedSnapshot VelmoranInstanceSync::captureLeaderSnapshot() const
{
    const auto state = processor.copyPersistentState();
    const auto count = static_cast<int> (state.sectionChain.sections.size());
    // With no sections the upper limit is -1, so the selection is -1 as well. With three sections
    // a stale index of 5 is published as 2.
    return { juce::jlimit (-1, count - 1, state.selectedSectionViewIndex), makeLeaderPayload (state) };
}

void VelmoranInstanceSync::applyFollowerSnapshot (const SharedSnapshot& snapshot)
{
    const juce::ScopedLock lock (getLock());
    // The merge works on a copy, so stateLock is held only for the short exchange below and not
    // while the snapshot is being read.
    const auto current = processor.copyPersistentState();
    const auto update = mergeFollowerSnapshot (current, snapshot, syncInstanceId);

    if (update.outcome == FollowerOutcome::unchanged)
        return;

    // The follower's section schedule is kept in both outcomes: resetting it would restart the
    // playing section at the current position while the leader plays on.
    bool namesChanged = false;
    {
        const juce::ScopedLock stateLock (processor.stateLock);
        // Compared before the assignment, which overwrites the old names.
        namesChanged = ! processor.persistentState.sectionChain.hasSameNamesAs (update.next.sectionChain);
        processor.persistentState = update.next;
        processor.rebuildStateTreeLocked();
    }
    processor.documentReplacementCounter.fetch_add (1);

    // A jump still waiting was meant for the replaced section list. It is cleared before
    // followLeaderPlayback(), which may store a new one.
    if (update.outcome == FollowerOutcome::replaceDocument)
        processor.pendingSectionJump.store (-1);

    followLeaderPlayback (current, update.next);

    if (update.outcome == FollowerOutcome::replaceDocument)
    {
        processor.syncStoreParametersFromProcessorState();

        if (namesChanged)
            processor.notifyParameterInfoChanged();
    }

    // Requested last, so that the compile copies the document already replaced above.
    processor.requestRecompile();
}

void VelmoranInstanceSync::followLeaderPlayback (const VelmoranProcessor::PersistentState& before,
                                                 const VelmoranProcessor::PersistentState& after)
{
    // The same requests and Section-parameter moves as the follower's own editor would make for
    // these changes, so the audio thread switches at the same section end as the leader's.
    const auto count = static_cast<int> (after.sectionChain.sections.size());

    if (after.sectionPlaybackMode != before.sectionPlaybackMode)
    {
        const auto advance = after.sectionPlaybackMode == SectionMode::SectionPlaybackMode::advanceSections;
        processor.requestLoopAdvance (advance);
        // The Section parameter's step equal to the section count stands for auto-advance: with
        // three sections, steps 0 to 2 are the sections and 3 advances. The lower limit of 0
        // matters because the setter ignores a negative index.
        processor.setActiveSectionParameterFromProcessor (advance ? count : juce::jmax (0, processor.currentSectionIndex.load()));
    }

    if (after.selectedSectionViewIndex != before.selectedSectionViewIndex)
    {
        const auto selected = juce::jlimit (-1, count - 1, after.selectedSectionViewIndex);
        // Read before the parameter is moved below, since the move would change the answer.
        const auto onAutoAdvance = processor.getSectionParameterStep() >= count;
        processor.pendingSectionJump.store (onAutoAdvance ? -1 : selected);
        processor.setActiveSectionParameterFromProcessor (selected);
    }
}

//==============================================================================
void VelmoranInstanceSync::takePreFollowerBackup()
{
    const auto id = getSyncInstanceId();
    // The copy is stored as Off and without a backup of its own: restoring it must not bring back
    // a sync mode, and backups must not nest inside each other.
    auto copy = processor.copyPersistentState();
    copy.syncMode = static_cast<int> (Mode::off);
    copy.syncInstanceId = id;
    copy.preFollowerState = juce::ValueTree();
    const auto backup = VelmoranProcessor::makePersistentValueTree (copy);

    const juce::ScopedLock lock (processor.stateLock);
    processor.persistentState.preFollowerState = backup;
    processor.persistentState.syncInstanceId = id;
    processor.rebuildStateTreeLocked();
}

void VelmoranInstanceSync::restorePreFollowerState()
{
    const juce::ScopedLock lock (getLock());
    juce::ValueTree backup;
    {
        const juce::ScopedLock stateLock (processor.stateLock);
        // A ValueTree shares its data between copies, so a deep copy is taken under the lock and
        // read after the lock is released.
        if (processor.persistentState.preFollowerState.isValid())
            backup = processor.persistentState.preFollowerState.createCopy();
    }

    if (! backup.isValid())
    {
        updateProcessorSyncFields (Mode::off, true);
        return;
    }

    auto restored = VelmoranProcessor::persistentStateFromValueTree (backup);
    restored.syncMode = static_cast<int> (Mode::off);
    // The instance keeps its present id, whatever id the backup was saved with.
    restored.syncInstanceId = syncInstanceId;
    restored.preFollowerState = juce::ValueTree();
    processor.resetToPersistentState (restored, false);
}

bool VelmoranInstanceSync::switchMode (Mode newMode)
{
    const juce::ScopedLock lock (getLock());
    const auto current = coordinator.getMode();

    if (newMode == current)
    {
        // Nothing changes, but the host may show another value than the mode in force, so the
        // parameters are pushed all the same.
        processor.syncHostParametersFromProcessorState();
        return true;
    }

    if (current == Mode::follower)
    {
        // The coordinator stops following before the document is restored; otherwise a later
        // snapshot could overwrite the restored document. A switch from Follower to Leader carries
        // on below and leads with the restored document.
        coordinator.setMode (Mode::off);
        restorePreFollowerState();

        if (newMode == Mode::off)
        {
            updateProcessorSyncFields (Mode::off, true);
            processor.syncHostParametersFromProcessorState();
            return true;
        }
    }
    else if (current == Mode::leader)
    {
        coordinator.setMode (Mode::off);
        updateProcessorSyncFields (Mode::off, true);

        if (newMode == Mode::off)
        {
            processor.syncHostParametersFromProcessorState();
            return true;
        }
    }

    bool ok = false;

    if (newMode == Mode::follower)
    {
        // The backup must be taken before the coordinator follows, because from then on a leader's
        // snapshot can replace the document. If following fails, the backup is dropped again.
        takePreFollowerBackup();
        ok = coordinator.setMode (Mode::follower);
        updateProcessorSyncFields (ok ? Mode::follower : Mode::off, ! ok);
    }
    else
    {
        ok = coordinator.setMode (Mode::leader);
        updateProcessorSyncFields (ok ? Mode::leader : Mode::off, true);
    }

    processor.syncHostParametersFromProcessorState();
    return ok;
}

bool VelmoranInstanceSync::takeOverLeadership()
{
    const juce::ScopedLock lock (getLock());
    processor.syncIdentityEstablished.store (true);

    if (coordinator.getMode() == Mode::follower)
    {
        coordinator.setMode (Mode::off);
        restorePreFollowerState();
    }

    auto ok = true;

    // Already leading with no rival: there is nothing to take over, so only the document's sync
    // fields are written again.
    if (coordinator.getMode() == Mode::leader && ! coordinator.hasActiveExternalLeader())
    {
        updateProcessorSyncFields (Mode::leader, true);
    }
    else
    {
        ok = coordinator.takeOverLeadership();
        updateProcessorSyncFields (ok ? Mode::leader : Mode::off, true);
    }

    processor.syncHostParametersFromProcessorState();
    return ok;
}
} // namespace InstanceSync
