// The processor's side of instance sync: its mode, the switch between modes, the forced
// take-over and the republish after document changes. The work itself is the adapter's.

#include "processor/VelmoranProcessor.h"

#include "processor/VelmoranInstanceSync.h"

InstanceSync::Mode VelmoranProcessor::getSyncMode() const
{
    // An existing adapter's mode is the answer; the number in the persistent state counts only
    // when there is no adapter.
    if (instanceSync != nullptr)
        return instanceSync->getMode();

    const juce::ScopedLock lock (stateLock);
    // The stored number is clamped before the cast, so a value outside the enum cannot become a
    // mode: -1 reads as mode 0.
    return static_cast<InstanceSync::Mode> (juce::jlimit (0, InstanceSync::kNumModes - 1, persistentState.syncMode));
}

bool VelmoranProcessor::setSyncMode (InstanceSync::Mode mode)
{
    syncIdentityEstablished.store (true);

    if (instanceSync != nullptr)
        return instanceSync->switchMode (mode);

    {
        const juce::ScopedLock lock (stateLock);
        persistentState.syncMode = static_cast<int> (mode);
        // Needs stateLock held. It runs in the same scope as the write above, so no other holder
        // of the lock sees the new mode before the rebuild.
        rebuildStateTreeLocked();
    }

    // Called after the scope above has released stateLock.
    syncHostParametersFromProcessorState();
    return true;
}

bool VelmoranProcessor::takeOverSyncLeadership()
{
    if (instanceSync != nullptr)
        return instanceSync->takeOverLeadership();

    syncIdentityEstablished.store (true);
    {
        const juce::ScopedLock lock (stateLock);
        persistentState.syncMode = static_cast<int> (InstanceSync::Mode::leader);
        rebuildStateTreeLocked();
    }

    syncHostParametersFromProcessorState();
    return true;
}

bool VelmoranProcessor::hasActiveExternalLeader() const
{
    return instanceSync != nullptr && instanceSync->hasActiveExternalLeader();
}

void VelmoranProcessor::publishLeaderSnapshot()
{
    if (instanceSync != nullptr)
        instanceSync->publishLeaderSnapshot();
}

void VelmoranProcessor::adoptDocumentSyncMode()
{
    if (instanceSync == nullptr)
        return;

    // The adapter has to take over the document's mode first, because the test below asks the
    // adapter for it.
    instanceSync->synchroniseModeFromProcessorState();

    if (instanceSync->getMode() != InstanceSync::Mode::off)
        syncIdentityEstablished.store (true);
}

const juce::CriticalSection& VelmoranProcessor::instanceSyncExclusion() const
{
    // Without an adapter callers still get a real lock to hold, one static object shared by all
    // processors in that position.
    static const juce::CriticalSection withoutInstanceSync;
    return instanceSync != nullptr ? instanceSync->getLock() : withoutInstanceSync;
}
