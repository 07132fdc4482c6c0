// What a leader publishes and how a follower's next document is made from it: the payload,
// the merge rules and the three outcomes (nothing, in place, replace).

#include "processor/InstanceSyncPayload.h"
#include "tests/processor/InstanceSyncTestSupport.h"

#include <gtest/gtest.h>

using namespace velmoran::test;
using InstanceSync::FollowerOutcome;
using State = VelmoranProcessor::PersistentState;

namespace
{
// Builds a leader whose edited texts agree with its selected section. The sections share all
// values except their names, S1, S2 and so on. It selects index 1, so sectionCount must be at
// least 2.
State leaderDocument (int sectionCount = 3)
{
    State state;
    for (int i = 0; i < sectionCount; ++i)
    {
        auto section = makeSection ("S" + juce::String (i + 1), "C F G C");
        section.rootKey = "D";
        section.scale = "Dorian";
        section.suggestedBpm = "100 BPM";
        state.sectionChain.sections.push_back (section);
    }

    state.selectedSectionViewIndex = 1;
    // Copies the selected section into the edited fields. This has to come after the sections are
    // filled; without it the document would claim a selection whose texts it does not show.
    VelmoranProcessor::applySectionToState (state, state.sectionChain.sections[1]);
    return state;
}

// The selected index travels beside the payload, not inside it.
InstanceSync::SharedSnapshot snapshotOf (const State& leader)
{
    return { leader.selectedSectionViewIndex, InstanceSync::makeLeaderPayload (leader) };
}

// Runs one merge under a fixed instance id, which the resulting document must then carry. Nothing
// is applied: current stays as it is and the new document is in the result.
InstanceSync::FollowerUpdate follow (const State& current, const InstanceSync::SharedSnapshot& snapshot)
{
    return InstanceSync::mergeFollowerSnapshot (current, snapshot, "follower-id");
}
} // namespace

// The edited texts are set to values that differ from those of the sections, so a mix-up between
// the two places in the payload would show.
TEST (InstanceSyncPayload, CarriesTheEditedTextsThePlaybackModeAndEachSectionsOwnTexts)
{
    auto leader = leaderDocument();
    leader.progression = "Em Am";
    leader.currentRootKey = "E";
    leader.currentScaleName = "Minor";
    leader.currentSuggestedBpm = "72 BPM";
    leader.sectionPlaybackMode = SectionMode::SectionPlaybackMode::advanceSections;

    const auto payload = InstanceSync::makeLeaderPayload (leader);
    EXPECT_EQ (payload["progression"].toString(), juce::String ("Em Am"));
    EXPECT_EQ (payload["rootKey"].toString(), juce::String ("E"));
    EXPECT_EQ (payload["scale"].toString(), juce::String ("Minor"));
    EXPECT_EQ (payload["suggestedBpm"].toString(), juce::String ("72 BPM"));
    // The mode is sent as a word, not as a number.
    EXPECT_EQ (payload["sectionPlaybackMode"].toString(), juce::String ("advanceSections"));

    const auto section = payload["sections"][0];
    EXPECT_EQ (section["scale"].toString(), juce::String ("Dorian")) << "the scale alone, not \"D Dorian\"";
    EXPECT_EQ (section["rootKey"].toString(), juce::String ("D"));
    EXPECT_EQ (section["suggestedBpm"].toString(), juce::String ("100 BPM"));
    // This section was never given a voicing, so the default is published too.
    EXPECT_EQ (section["bass_voicing"].toString(), juce::String ("Smooth"));
}

// The follower's id comes from the call and its mode is set to follower, while the backup and
// fields that the payload does not carry, such as moodId, stay its own.
TEST (InstanceSyncPayload, FollowerTakesTheLeadersDocumentButKeepsItsIdentityAndBackup)
{
    State follower;
    follower.preFollowerState = juce::ValueTree ("PersistentState");
    follower.moodId = 7;

    const auto update = follow (follower, snapshotOf (leaderDocument()));
    ASSERT_EQ (update.outcome, FollowerOutcome::replaceDocument);

    const auto& next = update.next;
    ASSERT_EQ (next.sectionChain.sections.size(), 3u);
    EXPECT_EQ (next.selectedSectionViewIndex, 1);
    EXPECT_EQ (next.sectionChain.sections[2].scale, juce::String ("Dorian"));
    EXPECT_EQ (next.sectionChain.sections[2].rootKey, juce::String ("D"));
    EXPECT_EQ (next.currentRootKey, juce::String ("D"));
    EXPECT_EQ (next.syncMode, static_cast<int> (InstanceSync::Mode::follower));
    EXPECT_EQ (next.syncInstanceId, juce::String ("follower-id"));
    // Comparing two ValueTrees with == asks whether they share the same data, so this is the very
    // same backup and not an equal copy.
    EXPECT_TRUE (next.preFollowerState == follower.preFollowerState);
    EXPECT_EQ (next.moodId, 7);

    // The leader's renewal brings the same content again: nothing to do.
    EXPECT_EQ (follow (next, snapshotOf (leaderDocument())).outcome, FollowerOutcome::unchanged);
}

// Starts from a follower that is in step with the leader and makes one change at a time on the
// leader's side. A new selection or playback mode can be taken over in place, but a change inside
// a section replaces the document.
TEST (InstanceSyncPayload, OutcomeDependsOnWhatChanged)
{
    const auto leader = leaderDocument();
    const auto follower = follow (State(), snapshotOf (leader)).next;

    auto selection = leader;
    selection.selectedSectionViewIndex = 2;
    // Keeps the leader consistent: its texts must follow the newly selected section, as they would
    // after a real selection.
    VelmoranProcessor::applySectionToState (selection, selection.sectionChain.sections[2]);

    auto playback = leader;
    playback.sectionPlaybackMode = SectionMode::SectionPlaybackMode::advanceSections;

    auto voicing = leader;
    voicing.sectionChain.sections[0].bassVoicing = "Jazz";

    auto name = leader;
    name.sectionChain.sections[2].name = "Coda";

    auto editedText = leader;
    editedText.progression = "C C C C"; // the edited text no longer matches the selected section

    // In the last case the edited text differs from its section, but the section list has not
    // changed, so the follower has nothing to do.
    const std::vector<std::pair<const char*, std::pair<State, FollowerOutcome>>> cases {
        { "same document", { leader, FollowerOutcome::unchanged } },
        { "another selected section", { selection, FollowerOutcome::updateInPlace } },
        { "another playback mode", { playback, FollowerOutcome::updateInPlace } },
        { "a section's bass voicing", { voicing, FollowerOutcome::replaceDocument } },
        { "a section's name", { name, FollowerOutcome::replaceDocument } },
        { "the edited text only", { editedText, FollowerOutcome::unchanged } },
    };

    for (const auto& [description, change] : cases)
        EXPECT_EQ (follow (follower, snapshotOf (change.first)).outcome, change.second) << description;
}

// Covers the limits of the section list and what happens to parts that the payload leaves out.
TEST (InstanceSyncPayload, SectionListRules)
{
    const auto follower = follow (State(), snapshotOf (leaderDocument (5))).next;

    // At most 32 sections; the selection is clamped into the list.
    EXPECT_EQ (follow (State(), snapshotOf (leaderDocument (40))).next.sectionChain.sections.size(), 32u);
    // With five sections the valid indices are 0 to 4, so -1 becomes 0 and 99 becomes 4.
    EXPECT_EQ (follow (follower, { -1, InstanceSync::makeLeaderPayload (leaderDocument (5)) }).next.selectedSectionViewIndex, 0);
    EXPECT_EQ (follow (follower, { 99, InstanceSync::makeLeaderPayload (leaderDocument (5)) }).next.selectedSectionViewIndex, 4);

    // Without "sections" the list and selection stay; the texts and the playback mode come over.
    const auto textsOnly = makeObject ({ { "progression", "G D" }, { "scale", "Lydian" } });
    const auto update = follow (follower, { 0, textsOnly });
    EXPECT_EQ (update.next.sectionChain.sections.size(), 5u);
    // The snapshot says index 0, but without a section list that index is not used and the
    // follower stays on 1.
    EXPECT_EQ (update.next.selectedSectionViewIndex, 1);
    EXPECT_EQ (update.next.progression, juce::String ("G D"));
    EXPECT_EQ (update.next.currentScaleName, juce::String ("Lydian"));
    // The payload names no root key, so the follower's own remains.
    EXPECT_EQ (update.next.currentRootKey, follower.currentRootKey);

    // A missing playback mode means loop; an unknown one keeps the follower's.
    auto advancing = follower;
    // Set away from loop first, so the two checks below can tell a reset from a value that was
    // kept.
    advancing.sectionPlaybackMode = SectionMode::SectionPlaybackMode::advanceSections;
    EXPECT_EQ (follow (advancing, { 0, textsOnly }).next.sectionPlaybackMode, SectionMode::SectionPlaybackMode::loopSection);
    EXPECT_EQ (follow (advancing, { 0, makeObject ({ { "sectionPlaybackMode", "shuffle" } }) }).next.sectionPlaybackMode,
               SectionMode::SectionPlaybackMode::advanceSections);

    // Not an object: nothing happens.
    EXPECT_EQ (follow (follower, { 0, juce::var ("text") }).outcome, FollowerOutcome::unchanged);
}

// Elements are judged one by one: a bad one does not void the list, as it does when an old session
// is restored. What cannot be taken from the leader is filled in from the follower's own sections.
TEST (InstanceSyncPayload, RejectedOrForeignElementsFallBackToTheFollowersOwnSections)
{
    auto follower = follow (State(), snapshotOf (leaderDocument (2))).next;
    // A value the leader never sends, so finding it later proves that it came from the follower.
    follower.sectionChain.sections[0].bassVoicing = "Pianist";

    // "Loud" is not a known voicing and gets the section rejected as a whole, yet its name,
    // progression and root key still come over.
    auto broken = makeObject ({ { "name", "New" }, { "progression", "Bb" }, { "bass_voicing", "Loud" }, { "rootKey", "A#" } });
    const juce::Array<juce::var> elements { broken, juce::var (5), makeObject ({ { "name", "Extra" } }) };
    const auto update = follow (follower, { 0, makeObject ({ { "sections", elements } }) });

    const auto& sections = update.next.sectionChain.sections;
    ASSERT_EQ (sections.size(), 2u) << "the element that is no object is skipped";
    EXPECT_EQ (sections[0].name, juce::String ("New"));
    EXPECT_EQ (sections[0].progression, juce::String ("Bb"));
    EXPECT_EQ (sections[0].rootKey, juce::String ("A#"));
    EXPECT_EQ (sections[0].bassVoicing, juce::String ("Pianist")) << "the rejected section keeps the follower's values";
    // This was the third element, at index 2; since the number before it is skipped, it moves up
    // to index 1.
    EXPECT_EQ (sections[1].name, juce::String ("Extra"));
    EXPECT_EQ (sections[1].progression, juce::String ("C F G C")) << "the third element reads over the fallback section: the follower has two";
}
