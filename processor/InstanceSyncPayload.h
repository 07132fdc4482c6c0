#pragma once

#include "processor/InstanceSyncCoordinator.h"
#include "processor/VelmoranProcessor.h"

namespace InstanceSync
{
/** The leader's musical context as it travels in the leader file: the edited-section texts,
    the playback mode and every section (section JSON, with its own rootKey, bare scale and
    suggestedBpm texts). */
juce::var makeLeaderPayload (const VelmoranProcessor::PersistentState& state);

/** What a follower does with a received snapshot. */
enum class FollowerOutcome
{
    unchanged,      // nothing the payload carries differs
    updateInPlace,  // same sections: texts, selection or playback mode changed
    replaceDocument // the sections changed
};

struct FollowerUpdate
{
    FollowerOutcome outcome = FollowerOutcome::unchanged;
    VelmoranProcessor::PersistentState next;
};

/** The follower's next document: the current one with the snapshot's texts, playback mode,
    sections (at most 32) and clamped selection, marked as following with this instance's id.
    A payload that is not an object changes nothing. Pure: no lock, no side effects. */
FollowerUpdate mergeFollowerSnapshot (const VelmoranProcessor::PersistentState& current,
                                      const SharedSnapshot& snapshot,
                                      const juce::String& syncInstanceId);

/** Equal in every field the payload carries (strings compared exactly). */
bool haveEqualSyncedSections (const SectionMode::SectionChain& a, const SectionMode::SectionChain& b);
} // namespace InstanceSync
