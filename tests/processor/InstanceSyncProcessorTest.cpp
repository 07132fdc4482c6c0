// Instance sync inside the processor: the mode switch with its pre-follower backup, the
// follower's three outcomes and their effect on playback requests, the forced take-over, and
// host-state restores that run on another thread while the coordinator's timer runs.

#include "processor/VelmoranInstanceSync.h"
#include "tests/arrangement/PlaybackTestSupport.h"
#include "tests/processor/InstanceSyncTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace velmoran::test;
using InstanceSync::Mode;

namespace
{
// Sections are named from 1 while indices start at 0, so index 1 is "L2". With the default count
// of three, the section parameter has steps 0 to 3, the last one being Auto-Advance.
SectionMode::SectionChain leaderChain (int count = 3)
{
    SectionMode::SectionChain chain;
    for (int i = 0; i < count; ++i)
        chain.sections.push_back (makeSection ("L" + juce::String (i + 1), "C F G C"));

    return chain;
}

// Reads the mode from the host's parameter and not from the document, so tests can check that both
// agree. The cast to a reference throws if the parameter is not a choice, instead of yielding a
// wrong index.
int syncModeParameterIndex (VelmoranProcessor& processor)
{
    return dynamic_cast<juce::AudioParameterChoice&> (*findParameter (processor, "syncMode")).getIndex();
}

// The normalised value: with three sections, section 1 reads 1/3, section 2 reads 2/3 and the
// Auto-Advance step reads 1.0.
float sectionParameterValue (VelmoranProcessor& processor)
{
    return findParameter (processor, "activeSection")->getValue();
}

// Two processors in one process that meet only through the leader file. Tests publish and poll by
// hand, so they need not wait for the coordinator's timer.
class InstanceSyncProcessorTest : public ::testing::Test
{
protected:
    /** A follower that has taken the leader's document. */
    void startFollowing()
    {
        // The document is set before the leader starts, and the leader starts before the follower:
        // the follower takes the document during its own switch, as the size check shows without a
        // poll in between.
        leader.setSectionChain (leaderChain());
        leader.setSelectedSectionViewIndex (0);
        ASSERT_TRUE (leader.setSyncMode (Mode::leader));
        ASSERT_TRUE (follower.setSyncMode (Mode::follower));
        ASSERT_EQ (follower.getSectionChain().sections.size(), 3u);
    }

    /** The leader's current file, delivered to the follower at once. */
    void deliver()
    {
        // Publishing comes first; a poll before it would read the previous file and leave the
        // follower one change behind.
        leader.getInstanceSync()->publishLeaderSnapshot();
        follower.getInstanceSync()->getCoordinator().pollFollower();
    }

    // Declared first so that the configuration path already points at the scratch folder when the
    // processors are constructed, and still does while they are destroyed.
    ScopedConfigurationFolder configuration;
    VelmoranProcessor leader;
    VelmoranProcessor follower;
};
} // namespace

TEST_F (InstanceSyncProcessorTest, FollowingKeepsABackupThatReturnsWhenFollowingStops)
{
    follower.setSectionChain (makeChain ({ "Mine" }));
    follower.setSelectedSectionViewIndex (0);
    // Taken before following starts, this copy is the reference for both the unchanged instance id
    // and the document that must come back.
    const auto own = follower.copyPersistentState();

    startFollowing();
    const auto following = follower.copyPersistentState();
    EXPECT_EQ (following.syncMode, static_cast<int> (Mode::follower));
    EXPECT_EQ (following.syncInstanceId, own.syncInstanceId);
    // The backup is a whole document tree nested in the follower's own state, so it is copied
    // along with that state.
    ASSERT_TRUE (following.preFollowerState.isValid());
    EXPECT_EQ (following.preFollowerState.getType(), juce::Identifier ("PersistentState"));
    EXPECT_EQ (syncModeParameterIndex (follower), static_cast<int> (Mode::follower));

    ASSERT_TRUE (follower.setSyncMode (Mode::off));
    const auto back = follower.copyPersistentState();
    EXPECT_TRUE (sameDocument (back, own));
    // The backup is used up by the restore. Were it kept, the second switch to Off below would
    // bring "Mine" back over "Later".
    EXPECT_FALSE (back.preFollowerState.isValid());
    EXPECT_EQ (follower.getSyncMode(), Mode::off);

    // Without a backup, switching Off only turns sync off.
    follower.setSectionChain (makeChain ({ "Later" }));
    ASSERT_TRUE (follower.setSyncMode (Mode::off));
    EXPECT_EQ (follower.getSectionChain().sections[0].name, juce::String ("Later"));
}

TEST_F (InstanceSyncProcessorTest, FollowerToLeaderRestoresItsOwnDocumentBeforeLeading)
{
    follower.setSectionChain (makeChain ({ "Mine" }));
    startFollowing();

    // Leadership must be free first: while another leader is active, the switch to Leader is
    // refused and ends in Off.
    ASSERT_TRUE (leader.setSyncMode (Mode::off)); // the file is deleted
    ASSERT_TRUE (follower.setSyncMode (Mode::leader));
    EXPECT_EQ (follower.getSectionChain().sections[0].name, juce::String ("Mine"));

    // Reading the file back proves the order of steps. Had the follower published before restoring
    // its backup, the first section here would be "L1" and not "Mine".
    const auto record = follower.getInstanceSync()->getCoordinator().readLeaderFile();
    ASSERT_TRUE (record.valid);
    EXPECT_EQ (record.payload["sections"][0]["name"].toString(), juce::String ("Mine"));
}

TEST_F (InstanceSyncProcessorTest, ARefusedOrLostLeadershipEndsOffInTheDocumentAndTheHostParameter)
{
    ASSERT_TRUE (leader.setSyncMode (Mode::leader));
    EXPECT_TRUE (follower.hasActiveExternalLeader());
    // A refusal does more than return false: the document and the host parameter must both show
    // Off, so that the host does not display a leadership the instance lacks.
    EXPECT_FALSE (follower.setSyncMode (Mode::leader));
    EXPECT_EQ (follower.copyPersistentState().syncMode, static_cast<int> (Mode::off));
    EXPECT_EQ (syncModeParameterIndex (follower), 0);

    // The editor's forced take-over; the first leader notices at its next write.
    ASSERT_TRUE (follower.takeOverSyncLeadership());
    EXPECT_EQ (follower.getSyncMode(), Mode::leader);
    // The selection itself does not matter here; the call is made for the write it triggers, in
    // which the old leader finds that the file belongs to someone else and steps down.
    leader.setSelectedSectionViewIndex (-1);
    EXPECT_EQ (leader.getSyncMode(), Mode::off);
    EXPECT_EQ (leader.copyPersistentState().syncMode, static_cast<int> (Mode::off));
    EXPECT_EQ (syncModeParameterIndex (leader), 0);

    // A take-over by the instance that already holds the file only confirms it.
    const auto before = follower.getInstanceSync()->getCoordinator().readLeaderFile().updatedAtMs;
    // An equal time stamp before and after shows that the file was not written again.
    ASSERT_TRUE (follower.takeOverSyncLeadership());
    EXPECT_EQ (follower.getInstanceSync()->getCoordinator().readLeaderFile().updatedAtMs, before);
}

TEST_F (InstanceSyncProcessorTest, TheHostsSyncModeParameterSwitchesTheMode)
{
    ASSERT_TRUE (leader.setSyncMode (Mode::leader));
    setAsHost (follower, "syncMode", 1.0f); // "Follower"
    // The host's change is applied later on the message thread, so the mode is checked only after
    // the waiting messages have run.
    pumpMessages();
    EXPECT_EQ (follower.getSyncMode(), Mode::follower);
    EXPECT_EQ (follower.getSectionChain().sections.size(), leader.getSectionChain().sections.size());
}

TEST_F (InstanceSyncProcessorTest, RenewalsOfAnUnchangedLeaderChangeNothing)
{
    startFollowing();
    ParameterInfoNotices notices (follower);
    // Baseline taken after following has begun, because taking the leader's document may itself
    // request a compile.
    const auto generation = follower.getCompileGeneration();

    // Delivered twice, so that a renewal that follows another renewal is covered as well as the
    // first one after the switch.
    deliver();
    deliver();
    EXPECT_EQ (follower.getCompileGeneration(), generation);
    EXPECT_EQ (notices.count(), 0);
}

TEST_F (InstanceSyncProcessorTest, ASelectionChangeIsFollowedAsTheFollowersOwnEditorWouldMakeIt)
{
    startFollowing();
    ParameterInfoNotices notices (follower);
    const auto generation = follower.getCompileGeneration();

    leader.setSelectedSectionViewIndex (2);
    deliver();

    EXPECT_EQ (follower.getSelectedSectionViewIndex(), 2);
    EXPECT_EQ (follower.getPendingSectionJump(), 2) << "the section starts when the playing one ends";
    // Section 2 of three sits at step 2 of 3, hence 2/3; the value 1.0 would mean Auto-Advance.
    EXPECT_FLOAT_EQ (sectionParameterValue (follower), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ (sectionParameterValue (follower), sectionParameterValue (leader));
    EXPECT_EQ (notices.count(), 0);
    // A followed selection does raise the compile generation, whereas MutatorsTest expects a
    // selection made on the instance itself to leave it alone.
    EXPECT_GT (follower.getCompileGeneration(), generation);
}

TEST_F (InstanceSyncProcessorTest, APlaybackModeChangeIsFollowedWithTheLoopAdvanceRequest)
{
    startFollowing();

    // The order matters: the first pass raises the loop-advance request to 1, so the second can
    // show that returning to looping takes it back to 0.
    for (const auto mode : { SectionMode::SectionPlaybackMode::advanceSections, SectionMode::SectionPlaybackMode::loopSection })
    {
        // As the leader's editor toggles Auto-Advance.
        {
            // The field is written directly, so the state tree is rebuilt from it under the same
            // lock. The scope ends before the parameter push and the delivery, which run without
            // the lock.
            const juce::ScopedLock lock (leader.stateLock);
            leader.persistentState.sectionPlaybackMode = mode;
            leader.rebuildStateTreeLocked();
        }
        const auto advance = mode == SectionMode::SectionPlaybackMode::advanceSections;
        // Step 3 is one past the last of the three sections and means Auto-Advance (3/3 = 1.0);
        // step 0 is the selected first section.
        leader.setActiveSectionParameterFromProcessor (advance ? 3 : 0);
        deliver();

        EXPECT_EQ (follower.copyPersistentState().sectionPlaybackMode, mode);
        EXPECT_EQ (follower.getLoopAdvanceRequest(), advance ? 1 : 0);
        EXPECT_FLOAT_EQ (sectionParameterValue (follower), sectionParameterValue (leader));
    }
}

TEST_F (InstanceSyncProcessorTest, ASectionEditReplacesTheDocumentWithoutMovingTheSectionParameter)
{
    startFollowing();

    // Leader and follower loop section 1 while section 0 stays selected.
    leader.setActiveSectionParameterFromProcessor (1);
    // Playing and selected section differ on purpose: if the edit made the follower jump to its
    // selection, the parameter would fall from 1/3 to 0 and the check below would see it.
    follower.setActiveSectionParameterFromProcessor (1);
    const auto playing = sectionParameterValue (follower);
    ASSERT_FLOAT_EQ (playing, 1.0f / 3.0f);
    ParameterInfoNotices notices (follower);

    auto chain = leader.getSectionChain();
    chain.sections[1].bassVoicing = "Jazz";
    leader.setSectionChain (chain);
    deliver();

    EXPECT_EQ (follower.getSectionChain().sections[1].bassVoicing, juce::String ("Jazz"));
    EXPECT_FLOAT_EQ (sectionParameterValue (follower), playing) << "a jump would put the follower out of step";
    EXPECT_EQ (notices.count(), 0) << "names and count are unchanged";

    // A new name is something the host can see, so this edit raises the count from 0 to 1, while
    // the voicing edit before it did not.
    chain.sections[1].name = "Bridge";
    leader.setSectionChain (chain);
    deliver();
    EXPECT_EQ (notices.count(), 1);
}

TEST_F (InstanceSyncProcessorTest, AProgressionWrittenByTheEditorReachesFollowersThroughThePublicRepublish)
{
    startFollowing();

    // The editor's write of the edited progression and its selected section, under the lock;
    // the republish comes after releasing it.
    {
        const juce::ScopedLock lock (leader.stateLock);
        leader.persistentState.progression = "Am F C G";
        // Section 0 is the selected one, so the progression is written both to the edited state
        // and to its entry in the chain.
        leader.persistentState.sectionChain.sections[0].progression = "Am F C G";
        leader.rebuildStateTreeLocked();
    }
    // This poll reads the file as it was before the write. It shows that the later change comes
    // from the republish and not from the poll.
    follower.getInstanceSync()->getCoordinator().pollFollower();
    ASSERT_NE (follower.getProgression(), juce::String ("Am F C G")) << "nothing is published by the write alone";

    leader.publishLeaderSnapshot();
    follower.getInstanceSync()->getCoordinator().pollFollower();
    EXPECT_EQ (follower.getProgression(), juce::String ("Am F C G"));

    // Outside Leader mode the republish leaves the leader file alone.
    const auto leaderId = follower.getInstanceSync()->getCoordinator().readLeaderFile().leaderId;
    ASSERT_TRUE (follower.setSyncMode (Mode::off));
    {
        const juce::ScopedLock lock (follower.stateLock);
        // The follower now has a document that differs from the file, so a wrongly made publish
        // would replace the leader id compared below.
        follower.persistentState.progression = "D G";
        follower.rebuildStateTreeLocked();
    }
    follower.publishLeaderSnapshot();
    EXPECT_EQ (follower.getInstanceSync()->getCoordinator().readLeaderFile().leaderId, leaderId);
}

TEST_F (InstanceSyncProcessorTest, LeaderAndFollowerOnOneTimelinePlayTheSameNotesAcrossTheLeadersEdits)
{
    SectionMode::SectionChain chain;
    chain.sections = { makeSection ("Verse", "C F G C"), makeSection ("Chorus", "Am Dm") };
    leader.setSectionChain (chain);
    leader.setSelectedSectionViewIndex (0);
    ASSERT_TRUE (leader.setSyncMode (Mode::leader));
    ASSERT_TRUE (follower.setSyncMode (Mode::follower));

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    // Beats per block at 120 beats per minute: 512 * 120 / (60 * 48000) is about 0.0213, so the
    // first six beats take 282 blocks.
    const auto blockBeats = blockSize * 120.0 / (60.0 * sampleRate);
    TestPlayHead head;
    juce::AudioBuffer<float> audio (2, blockSize);

    for (auto* processor : { &leader, &follower })
    {
        processor->setPlayHead (&head);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    // Compiling finishes at its own time on each processor. Playing on before both banks have
    // caught up with the requested generation could let one switch blocks earlier than the other
    // and the notes differ.
    const auto compiled = [] (VelmoranProcessor& processor) {
        return waitUntil ([&] { const auto bank = processor.getCompiledBank();
                                return bank != nullptr && bank->generation >= processor.getCompileGeneration() && ! processor.isCompilePending(); },
                          20000);
    };

    // Shared by the playUntil calls, so each phase goes on from the beat where the last one
    // stopped and the timeline never jumps back.
    double ppq = 0.0;
    int leaderNoteOns = 0;

    // Both fed the same position block by block; every block must carry the same notes.
    const auto playUntil = [&] (double endPpq) {
        for (; ppq < endPpq; ppq += blockBeats)
        {
            // The position is set once for both processors, so neither can see a later beat than
            // the other within a block.
            head.setPlaying (ppq);
            juce::MidiBuffer leaderMidi, followerMidi;
            leader.processBlock (audio, leaderMidi);
            follower.processBlock (audio, followerMidi);

            const auto leaderEvents = eventsOf (leaderMidi);
            ASSERT_EQ (eventsOf (followerMidi), leaderEvents) << "at beat " << ppq;
            // Two silent processors would also compare as equal; the count lets the test check at
            // the end that notes were played at all.
            leaderNoteOns += static_cast<int> (std::count_if (leaderEvents.begin(), leaderEvents.end(), [] (const Event& e) { return e.on; }));
        }
    };

    ASSERT_TRUE (compiled (leader) && compiled (follower));
    // Beat 6 lies well inside the first section, which ends at beat 16, so the edit that follows
    // hits it while it plays.
    playUntil (6.0);

    // A change inside the playing section replaces the follower's document mid-section.
    auto changed = leader.getSectionChain();
    changed.sections[0].bassVoicing = "Jazz";
    changed.sections[0].bodyVoicing = "Pianist";
    leader.setSectionChain (changed);
    deliver();
    ASSERT_EQ (follower.getSectionChain().sections[0].bodyVoicing, juce::String ("Pianist"));
    ASSERT_TRUE (compiled (leader) && compiled (follower));
    playUntil (12.0);

    // Another selected section starts on both when the playing one ends (beat 16).
    leader.setSelectedSectionViewIndex (1);
    deliver();
    ASSERT_TRUE (compiled (leader) && compiled (follower));
    // Runs ten beats past the section change at beat 16, so the comparison covers the change
    // itself and the new section on both sides.
    playUntil (26.0);

    EXPECT_GT (leaderNoteOns, 0);
    EXPECT_EQ (follower.getActiveSectionIndex(), 1);
    EXPECT_EQ (leader.getActiveSectionIndex(), 1);

    for (auto* processor : { &leader, &follower })
    {
        // The play head is a local of this test while the processors belong to the fixture and
        // outlive it, so the pointer to it must be cleared before the test returns.
        processor->releaseResources();
        processor->setPlayHead (nullptr);
    }
}

TEST_F (InstanceSyncProcessorTest, HostStateRestoresOnAnotherThreadDoNotRaceTheCoordinator)
{
    startFollowing();
    // Saved while leading, so each restore brings the Leader mode back in and must not cost the
    // instance its leadership.
    const auto saved = saveState (leader);

    std::atomic<bool> done { false };
    std::thread host ([&] {
        for (int i = 0; i < 40; ++i)
            leader.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        done = true;
    });

    // This thread plays the message thread's part for as long as the restores run: it changes the
    // selection through 0, 1 and 2, polls, and lets timers and queued callbacks run.
    for (int i = 0; ! done; ++i)
    {
        leader.setSelectedSectionViewIndex (i % 3);
        follower.getInstanceSync()->getCoordinator().pollFollower();
        pumpMessages();
    }
    host.join();

    // During the overlap the last selection depends on timing. Setting it again after the join
    // gives a known end state that the follower and the file can be checked against.
    leader.setSelectedSectionViewIndex (1);
    deliver();
    EXPECT_EQ (leader.getSyncMode(), Mode::leader);
    EXPECT_EQ (follower.getSelectedSectionViewIndex(), 1);
    const auto record = leader.getInstanceSync()->getCoordinator().readLeaderFile();
    // The file must still carry this instance's own id: forty restores neither gave up the
    // leadership nor left the file under another identity.
    EXPECT_EQ (record.leaderId, leader.getInstanceSync()->getOwnLeaderId());
    EXPECT_EQ (record.activeSectionIndex, 1);
}

TEST_F (InstanceSyncProcessorTest, DescribeMarksAFollowerReadOnly)
{
    startFollowing();
    // Index 1 is the section named "L2", which the description must report from the followed
    // document.
    leader.setSelectedSectionViewIndex (1);
    deliver();

    const auto description = follower.describeForBridge();
    EXPECT_FALSE (description.writable);
    EXPECT_EQ (description.readOnlyReason, juce::String ("INSTANCE_READ_ONLY_SYNC_FOLLOWER"));
    EXPECT_EQ (description.activeSectionName, juce::String ("L2"));
}
