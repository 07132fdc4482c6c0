// Playback on the audio thread, driven in process with a test play head: the section
// scheduler, seeks, the note diff with legato, output-layer changes, previews, transport stop
// and the play position between host updates.

#include "PlaybackTestSupport.h"

#include "arrangement/PlaybackEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using namespace velmoran::test;

namespace
{
// The notes makeSimpleSection gives a chord on root r, by channel, in mode All.
std::vector<std::pair<int, int>> simpleChordNotes (int root)
{
    // Lists the pairs by channel and then by note. Channel 1 carries all three layers, channels 2
    // to 4 one each: root 60 gives 48, 60, 64, 67 and 84 on channel 1, then 48 on 2, then 60, 64
    // and 67 on 3, then 84 on 4, ten pairs in all.
    return { { 1, root - 12 }, { 1, root }, { 1, root + 4 }, { 1, root + 7 }, { 1, root + 24 },
             { 2, root - 12 }, { 3, root }, { 3, root + 4 }, { 3, root + 7 }, { 4, root + 24 } };
}

std::vector<Event> strikeOf (int root)
{
    std::vector<Event> events;
    for (auto [channel, note] : simpleChordNotes (root))
        events.push_back (on (channel, note));
    return events;
}

std::vector<Event> releaseOf (int root)
{
    std::vector<Event> events;
    for (auto [channel, note] : simpleChordNotes (root))
        events.push_back (off (channel, note));
    return events;
}

std::vector<Event> change (int fromRoot, int toRoot)
{
    // Releases come before strikes, as in the buffer, where offs lie at offset 0 and strikes
    // without legato at offset 1.
    auto events = releaseOf (fromRoot);
    for (const auto& e : strikeOf (toRoot))
        events.push_back (e);
    return events;
}

constexpr double kEndless = std::numeric_limits<double>::infinity();
} // namespace

//==============================================================================
TEST (PlaybackScheduler, LoopedSectionStartsWhereThePlaybackStartedAndRepeats)
{
    // A 16-beat section started at ppq 3 sounds its first chord again at ppq 19.
    PlaybackHarness h;
    // A step below the number of sections picks that section; the step equal to the number stands
    // for Auto-Advance.
    h.sectionStep = 0;
    h.publish (makeBank ({ makeSimpleSection ({ 60, 62, 64, 65 }, 4.0) }));

    EXPECT_EQ (h.playAt (3.0), strikeOf (60));
    // Going on block by block matters: a jump of more than 0.25 beats would count as a seek and
    // restart the section.
    h.playFromTo (3.0 + h.blockBeats(), 19.0);
    EXPECT_EQ (h.engine.getLastChordIndex(), 3);

    // Four chords of 4 beats from 3 end at 19, where the last chord gives way to the first and the
    // section start moves along.
    EXPECT_EQ (h.playAt (19.0), change (65, 60));
    EXPECT_EQ (h.engine.getCurrentSectionIndex(), 0);
    EXPECT_DOUBLE_EQ (h.engine.getScheduler().getSectionStartPpq(), 19.0);
    EXPECT_DOUBLE_EQ (h.engine.getSectionPositionBars(), 0.0);
}

TEST (PlaybackScheduler, AutoAdvanceLaysTheChainOverTheTimelineFromBeatZero)
{
    PlaybackHarness h;
    h.sectionStep = 2; // the step after the last section
    h.publish (makeBank ({ makeSimpleSection ({ 60, 62 }, 4.0), makeSimpleSection ({ 70 }, 4.0) }));

    // The chain is 8 + 4 = 12 beats long, and the position alone decides the place in it, whatever
    // was played before. Beat 23.5 is 11.5 into the chain and 3.5 into the second section, so 3.5
    // / 4 = 0.875 bars.
    const struct
    {
        double ppq;
        int section;
        int chord;
        double barsIntoSection;
    } cases[] {
        { 10.0, 1, 0, 0.5 }, // beat 2 of the second section
        { 12.0, 0, 0, 0.0 }, // the chain repeats every 12 beats
        { 5.0, 0, 1, 1.25 },
        { 23.5, 1, 0, 0.875 },
        { 120.0, 0, 0, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ppq);
        h.playAt (c.ppq);
        EXPECT_EQ (h.engine.getCurrentSectionIndex(), c.section);
        EXPECT_EQ (h.engine.getLastChordIndex(), c.chord);
        EXPECT_DOUBLE_EQ (h.engine.getSectionPositionBars(), c.barsIntoSection);
        EXPECT_TRUE (h.engine.getScheduler().isAdvancingThroughSections());
    }

    // A negative position stops all notes.
    EXPECT_EQ (h.playAt (-1.0), releaseOf (60));
    EXPECT_FALSE (h.engine.isHostPlaying());
    EXPECT_EQ (h.engine.getCurrentSectionIndex(), -1);
}

TEST (PlaybackScheduler, AutoAdvanceDropsTheEditorsRequests)
{
    PlaybackHarness h;
    h.sectionStep = 2;
    h.publish (makeBank ({ makeSimpleSection ({ 60 }, 4.0), makeSimpleSection ({ 70 }, 4.0) }));

    h.playAt (1.0);
    // Both requests arrive while the chain advances by itself. A loop request of 0 that took
    // effect would keep section 0 playing past beat 4.
    h.pendingSectionJump = 1;
    h.loopAdvanceRequest = 0;
    h.playAt (1.0 + h.blockBeats());

    EXPECT_EQ (h.pendingSectionJump.load(), -1);
    EXPECT_EQ (h.loopAdvanceRequest.load(), -1);
    h.playFromTo (1.0 + 2 * h.blockBeats(), 4.5);
    EXPECT_EQ (h.engine.getCurrentSectionIndex(), 1);
}

TEST (PlaybackScheduler, HostSectionParameterStartsItsSectionInTheSameBlock)
{
    PlaybackHarness h;
    h.sectionStep = 0;
    h.publish (makeBank ({ makeSimpleSection ({ 60, 62 }, 2.0), makeSimpleSection ({ 64 }, 4.0), makeSimpleSection ({ 70, 72 }, 2.0) }));

    h.playFromTo (0.0, 1.0);
    // Only the parameter moves, with no request in pendingSectionJump, so the change counts as the
    // host's and cuts the playing chord off at beat 1.
    h.sectionStep = 2;
    EXPECT_EQ (h.playAt (1.0), change (60, 70));
    EXPECT_EQ (h.engine.getCurrentSectionIndex(), 2);
    EXPECT_DOUBLE_EQ (h.engine.getScheduler().getSectionStartPpq(), 1.0);
}

TEST (PlaybackScheduler, EditorSelectionWaitsForThePlayingSectionToEnd)
{
    PlaybackHarness h;
    h.sectionStep = 0;
    h.publish (makeBank ({ makeSimpleSection ({ 60, 62 }, 2.0), makeSimpleSection ({ 64 }, 4.0), makeSimpleSection ({ 70, 72 }, 2.0) }));

    h.playFromTo (0.0, 1.0);

    // The editor stores its request before it moves the Section parameter.
    h.pendingSectionJump = 2;
    // With the request already stored, the engine takes the parameter change for the editor's. In
    // the other order, a block that ran between the two stores could take it for a host change and
    // jump at once.
    h.sectionStep = 2;
    EXPECT_TRUE (h.playAt (1.0).empty());
    EXPECT_EQ (h.engine.getScheduler().getPendingSectionAtEnd(), 2);

    h.playFromTo (1.0 + h.blockBeats(), 4.0);
    EXPECT_EQ (h.engine.getCurrentSectionIndex(), 0);
    EXPECT_EQ (h.engine.getLastChordIndex(), 1);

    EXPECT_EQ (h.playAt (4.0), change (62, 70));
    EXPECT_EQ (h.engine.getCurrentSectionIndex(), 2);

    // The third section now loops.
    h.playFromTo (4.0 + h.blockBeats(), 8.0);
    h.playAt (8.0);
    EXPECT_EQ (h.engine.getCurrentSectionIndex(), 2);
    EXPECT_EQ (h.engine.getLastChordIndex(), 0);
}

TEST (PlaybackScheduler, AdvanceRequestWalksTheChainAndLoopRequestHoldsTheSection)
{
    PlaybackHarness h;
    h.sectionStep = 1; // the second of four sections
    h.publish (makeBank ({ makeSimpleSection ({ 60 }, 4.0), makeSimpleSection ({ 62 }, 4.0), makeSimpleSection ({ 64 }, 4.0),
                           makeSimpleSection ({ 65 }, 4.0) }));

    h.playAt (0.0);
    EXPECT_EQ (h.engine.getCurrentSectionIndex(), 1);
    // 1 asks for advancing from section to section, 0 for looping the playing one.
    h.loopAdvanceRequest = 1;

    std::vector<int> order;
    // Each pass covers one 4-beat section, so the index is read just before the next one begins;
    // after section 3 the chain wraps to 0.
    for (int bar = 0; bar < 5; ++bar)
    {
        h.playFromTo (bar * 4.0 + h.blockBeats(), bar * 4.0 + 4.0);
        order.push_back (h.engine.getCurrentSectionIndex());
    }
    EXPECT_EQ (order, (std::vector<int> { 1, 2, 3, 0, 1 }));

    // Loop again, with the Section parameter moved to the playing section: no jump.
    h.playAt (20.0);
    // By beat 20 the chain has moved on to section 2, so the parameter names the section that is
    // already playing and must not restart it.
    h.loopAdvanceRequest = 0;
    h.sectionStep = 2;
    h.playAt (20.0 + h.blockBeats()); // section 2 plays from 20
    h.loopAdvanceRequest = 0;
    h.sectionStep = 2;
    EXPECT_TRUE (h.playAt (20.0 + 2 * h.blockBeats()).empty());
    EXPECT_FALSE (h.engine.getScheduler().isAdvancingThroughSections());
    EXPECT_DOUBLE_EQ (h.engine.getScheduler().getSectionStartPpq(), 20.0);

    // Beat 24 ends the section; advancing would have gone on to section 3 there.
    h.playFromTo (20.0 + 3 * h.blockBeats(), 28.0);
    EXPECT_EQ (h.engine.getCurrentSectionIndex(), 2);
}

TEST (PlaybackScheduler, PositionJumpsBeyondTheThresholdRestartTheSection)
{
    // At 44100 Hz, 120 bpm and 512 samples a block lasts about 0.023 beats, so the threshold
    // is the 0.25-beat minimum.
    const struct
    {
        // The distance is taken from the last block's position, 1.0, and not from the expected
        // next one: 1.26 is a seek because it lies 0.26 beats away, though it is only about 0.237
        // past the expected 1.023. Going back 0.3 beats to 0.7 counts as well.
        double jumpTo;
        bool seek;
    } cases[] { { 1.2, false }, { 1.24, false }, { 1.26, true }, { 0.7, true }, { 3.5, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.jumpTo);
        PlaybackHarness h;
        h.sampleRate = 44100.0;
        h.engine.prepare (h.sampleRate);
        h.sectionStep = 0;
        h.publish (makeBank ({ makeSimpleSection ({ 60, 62, 64, 65 }, 1.0) }));

        h.playFromTo (0.0, 1.0);
        h.playAt (1.0);
        h.playAt (c.jumpTo);

        if (c.seek)
        {
            EXPECT_NEAR (h.engine.getScheduler().getSectionStartPpq(), c.jumpTo, 1.0e-6); // on the position grid
            // A restart plays from chord 0 wherever it lands; beat 3.5 would otherwise fall in
            // chord 3.
            EXPECT_EQ (h.engine.getLastChordIndex(), 0);
        }
        else
        {
            // A small jump keeps the section start, so with chords of one beat the whole part of
            // the position is the chord index.
            EXPECT_DOUBLE_EQ (h.engine.getScheduler().getSectionStartPpq(), 0.0);
            EXPECT_EQ (h.engine.getLastChordIndex(), static_cast<int> (c.jumpTo));
        }
    }
}

TEST (PlaybackScheduler, NonFiniteLengthFallsBackToTheSelectedSectionOnlyWhenItMustRestart)
{
    PlaybackHarness h;
    auto endless = std::const_pointer_cast<CompiledSnapshot> (makeSimpleSection ({ 70 }, 4.0));
    // An infinite length makes the chain endless too, so no position can be folded into it, and
    // the Auto-Advance step falls back to the selected section.
    endless->lengthBeats = kEndless;
    h.sectionStep = 2;
    h.selectedSection = 1;
    h.publish (makeBank ({ makeSimpleSection ({ 60 }, 4.0), endless }));

    h.playFromTo (0.0, 2.0);
    // The selection was read once, at the start, and not again in the blocks up to beat 2.
    // Changing it below therefore has no effect until the seek.
    EXPECT_EQ (h.selectedSectionReads, 1);
    EXPECT_EQ (h.engine.getCurrentSectionIndex(), 1);
    EXPECT_DOUBLE_EQ (h.engine.getScheduler().getSectionStartPpq(), 0.0);

    h.selectedSection = 0;
    h.playAt (9.0); // a seek restarts with the selection of that moment
    EXPECT_EQ (h.selectedSectionReads, 2);
    EXPECT_EQ (h.engine.getCurrentSectionIndex(), 0);
}

TEST (PlaybackScheduler, PositionsThatAreNotNumbersNeitherHangNorStickAround)
{
    // Ordered comparisons with NaN are false, so a seek threshold or a test for negative positions
    // does not catch it by itself.
    for (const auto bad : { kEndless, std::numeric_limits<double>::quiet_NaN() })
    {
        for (const auto step : { 0, 1 }) // a section step, Auto-Advance
        {
            SCOPED_TRACE (step);
            PlaybackHarness h;
            h.sectionStep = step;
            h.publish (makeBank ({ makeSimpleSection ({ 60, 62 }, 2.0) }));

            h.playAt (0.0);
            h.playAt (bad);
            // The second bad block has a bad position behind it as well, so the distance between
            // the two is not a number either.
            h.playAt (bad);
            EXPECT_TRUE (h.engine.getSoundingNotes().isEmpty());

            // The first finite position after them plays again.
            h.playAt (2.5);
            // The ten pairs of one chord sound again; no bad position is left as the base for
            // later blocks.
            h.playAt (2.5 + h.blockBeats());
            EXPECT_EQ (h.engine.getSoundingNotes().size(), 10);
        }
    }
}

TEST (PlaybackScheduler, SectionStepFollowsTheParameterRounding)
{
    // The step is value x (steps - 1), rounded with halves going to the even number: 3 steps at
    // 0.25 give 0.5 and so step 0, where rounding halves up would give 1. No steps give -1, and
    // values outside 0 to 1 are clamped, so 7.0 with 5 steps gives 4.
    const struct
    {
        int steps;
        float value;
        int step;
    } cases[] {
        { 0, 0.5f, -1 }, { 1, 0.9f, 0 }, { 3, 0.25f, 0 }, // 0.5 rounds to the even 0
        { 3, 0.75f, 2 },                                   // 1.5 rounds to the even 2
        { 3, 0.5f, 1 },  { 5, 1.0f, 4 },  { 5, -0.5f, 0 }, { 5, 7.0f, 4 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SectionScheduler::sectionParameterStep (c.steps, c.value), c.step) << c.steps << " " << c.value;
}

//==============================================================================
TEST (PlaybackNotes, ChordChangesSendOffsAtZeroAndNewNotesAtOne)
{
    PlaybackHarness h;
    h.sectionStep = 0;
    h.publish (makeBank ({ makeSimpleSection ({ 60, 62 }, 1.0) }));

    EXPECT_EQ (h.playAt (0.0), strikeOf (60));
    EXPECT_TRUE (h.playAt (h.blockBeats()).empty()); // a steady chord sends nothing
    h.playFromTo (2 * h.blockBeats(), 1.0);
    EXPECT_EQ (h.playAt (1.0), change (60, 62));
    EXPECT_TRUE (h.engine.arePlaybackNotesActive());
}

TEST (PlaybackNotes, GapReleasesEverythingAndLegatoLayersStrikeAtOffsetZero)
{
    PlaybackHarness h;
    h.sectionStep = 0;
    h.publish (makeBank ({ makeSnapshot ({ { 0.0, 1.0, { 36 }, { 60 }, {} }, { 2.0, 1.0, { 38 }, { 62 }, {} } }, { false, true, false }) }));

    // Body notes come at offset 0 on channels 1 and 3, bass notes at offset 1; inBufferOrder
    // brings the list, written by channel, into that order.
    EXPECT_EQ (h.playAt (0.0), inBufferOrder ({ on (1, 36), on (1, 60, 0), on (2, 36), on (3, 60, 0) }));
    h.playFromTo (h.blockBeats(), 1.0);
    EXPECT_EQ (h.playAt (1.0), (std::vector<Event> { off (1, 36), off (1, 60), off (2, 36), off (3, 60) }));
    EXPECT_FALSE (h.engine.arePlaybackNotesActive());
    h.playFromTo (1.0 + h.blockBeats(), 2.0);
    // Legato has nothing to hold after the gap, so the body is struck afresh.
    EXPECT_EQ (h.playAt (2.0), inBufferOrder ({ on (1, 38), on (1, 62, 0), on (2, 38), on (3, 62, 0) }));
}

TEST (PlaybackNotes, LegatoHoldsCommonNotesAndWithoutItTheyAreStruckAgain)
{
    // Only body note 60 is in both chords; the bass moves from 48 to 53 and shares nothing.
    const auto chords = std::vector<ChordSpec> { { 0.0, 1.0, { 48 }, { 60, 64, 67 }, {} }, { 1.0, 1.0, { 53 }, { 60, 65, 69 }, {} } };

    for (const auto bodyLegato : { true, false })
    {
        SCOPED_TRACE (bodyLegato);
        PlaybackHarness h;
        h.sectionStep = 0;
        h.publish (makeBank ({ makeSnapshot (chords, { false, bodyLegato, false }) }));
        h.playFromTo (0.0, 1.0);

        const auto bodyOffset = bodyLegato ? 0 : 1;
        // The list runs through the offs of channels 1, 2 and 3 and then the ons in the same
        // order. Note 60 gets an off and an on, on both channels 1 and 3, only without legato.
        std::vector<Event> expected { off (1, 48) };
        if (! bodyLegato)
            expected.push_back (off (1, 60));
        for (const auto& e : { off (1, 64), off (1, 67), off (2, 48) })
            expected.push_back (e);
        if (! bodyLegato)
            expected.push_back (off (3, 60));
        for (const auto& e : { off (3, 64), off (3, 67), on (1, 53) })
            expected.push_back (e);
        if (! bodyLegato)
            expected.push_back (on (1, 60, bodyOffset));
        for (const auto& e : { on (1, 65, bodyOffset), on (1, 69, bodyOffset), on (2, 53) })
            expected.push_back (e);
        if (! bodyLegato)
            expected.push_back (on (3, 60, bodyOffset));
        for (const auto& e : { on (3, 65, bodyOffset), on (3, 69, bodyOffset) })
            expected.push_back (e);

        EXPECT_EQ (h.playAt (1.0), inBufferOrder (expected));
    }
}

TEST (PlaybackNotes, ChannelOneNoteFromALegatoAndANonLegatoLayerIsLegato)
{
    // Bass (not legato) and body (legato) both bring note 48 to channel 1 in both chords.
    PlaybackHarness h;
    h.sectionStep = 0;
    h.publish (makeBank ({ makeSnapshot ({ { 0.0, 1.0, { 48 }, { 48, 55 }, {} }, { 1.0, 1.0, { 48 }, { 48, 57 }, {} } }, { false, true, false }) }));
    h.playFromTo (0.0, 1.0);

    // On channel 1 note 48 has one legato layer, which is enough to hold it, so it does not
    // appear. On channel 2 the bass alone decides, and 48 is released and struck again.
    EXPECT_EQ (h.playAt (1.0),
               inBufferOrder ({ off (1, 55), off (2, 48), off (3, 55), on (1, 57, 0), on (2, 48), on (3, 57, 0) }));
}

TEST (PlaybackNotes, OutputLayerChangeWithinAChordTouchesOnlyChannelOne)
{
    PlaybackHarness h;
    h.sectionStep = 0;
    h.publish (makeBank ({ makeSimpleSection ({ 60 }, 4.0, { false, true, true }) }));
    h.playAt (0.0);

    h.outputLayerMode = 1; // Bass
    // Bass note 48 goes on sounding on channel 1 although its layer is not legato: the chord has
    // not changed, so only the difference between the two modes is sent.
    EXPECT_EQ (h.playAt (h.blockBeats()), (std::vector<Event> { off (1, 60), off (1, 64), off (1, 67), off (1, 84) }));

    h.outputLayerMode = 6; // Body + Shimmer
    EXPECT_EQ (h.playAt (2 * h.blockBeats()),
               inBufferOrder ({ off (1, 48), on (1, 60, 0), on (1, 64, 0), on (1, 67, 0), on (1, 84, 0) }));

    h.outputLayerMode = 42; // plays as All
    // Note 48 comes back at offset 1, as the bass is not legato, while notes already sounding are
    // left alone.
    EXPECT_EQ (h.playAt (3 * h.blockBeats()), (std::vector<Event> { on (1, 48) }));
    EXPECT_EQ (h.engine.getSoundingNotes().size(), 10);
}

TEST (PlaybackNotes, RecompileKeepsUnchangedNotesAndDiffsChangedOnes)
{
    PlaybackHarness h;
    h.sectionStep = 0;
    h.publish (makeBank ({ makeSimpleSection ({ 60, 62 }, 2.0) }));
    h.playAt (0.0);

    // Equal content in new objects: nothing is struck again.
    h.publish (makeBank ({ makeSimpleSection ({ 60, 62 }, 2.0) }, nullptr, 2));
    EXPECT_TRUE (h.playAt (h.blockBeats()).empty());

    // The playing chord's body changed: the diff runs (without legato, held notes restrike).
    h.publish (makeBank ({ makeSnapshot ({ { 0.0, 2.0, { 48 }, { 60, 63, 67 }, { 84 } }, { 2.0, 2.0, { 50 }, { 62 }, {} } }) }, nullptr, 3));
    // Body note 64 became 63. The checks search only for that pair, because the unchanged notes
    // get an off and an on too.
    const auto events = h.playAt (2 * h.blockBeats());
    EXPECT_NE (std::find (events.begin(), events.end(), off (3, 64)), events.end());
    EXPECT_NE (std::find (events.begin(), events.end(), on (3, 63)), events.end());
    EXPECT_EQ (h.engine.getLastChordIndex(), 0);
}

TEST (PlaybackNotes, SwitchingBetweenSectionsWithEqualSnapshotsSendsNothing)
{
    // Two sections share one snapshot (as the compile shares equal sections); the switch is
    // seen, and the notes are compared, not struck again.
    PlaybackHarness h;
    const auto shared = makeSimpleSection ({ 60 }, 4.0);
    h.sectionStep = 0;
    h.publish (makeBank ({ shared, shared }));
    h.playAt (0.0);

    h.sectionStep = 1;
    EXPECT_TRUE (h.playAt (h.blockBeats()).empty());
    EXPECT_EQ (h.engine.getCurrentSectionIndex(), 1);
}

TEST (PlaybackNotes, TransportStopReleasesPlaybackButNotPreviewNotes)
{
    PlaybackHarness h;
    h.sectionStep = 0;
    h.publish (makeBank ({ makeSimpleSection ({ 60 }, 4.0) }));
    h.engine.publishPreviewCommand ({ { 5, 72 } }, 100, false);

    // The preview strikes at offset 0, ahead of the section's notes at offset 1, so it is the
    // first event.
    EXPECT_EQ (h.playAt (0.0)[0], on (5, 72, 0, 100));

    h.head.setStopped (0.5);
    EXPECT_EQ (h.run(), releaseOf (60));
    EXPECT_FALSE (h.engine.isHostPlaying());
    EXPECT_FALSE (h.engine.arePlaybackNotesActive());
    EXPECT_EQ (h.engine.getCurrentSectionIndex(), -1);
    EXPECT_TRUE (h.engine.getPreviewSoundingNotes().contains (5, 72));

    EXPECT_TRUE (h.run().empty());
    h.engine.stopPreview();
    EXPECT_EQ (h.run(), (std::vector<Event> { off (5, 72) }));
}

TEST (PlaybackNotes, NoBankOrNoBeatPositionLeavesTheNotesAsTheyAre)
{
    PlaybackHarness h;
    h.sectionStep = 0;
    EXPECT_TRUE (h.playAt (0.0).empty()); // nothing published yet
    EXPECT_TRUE (h.engine.isHostPlaying());

    h.publish (makeBank ({ makeSimpleSection ({ 60, 62 }, 1.0) }));
    h.playAt (0.5);
    // The host still plays but gives no beat, so there is no place to look up a chord and the ten
    // sounding pairs stay.
    h.head.setPlayingWithoutPpq();
    EXPECT_TRUE (h.run().empty());
    EXPECT_EQ (h.engine.getSoundingNotes().size(), 10);

    // A bank without sections releases them.
    h.publish (makeBank ({}));
    EXPECT_EQ (h.playAt (0.6), releaseOf (60));
}

TEST (PlaybackNotes, PreparingForgetsNotesWithoutNoteOffsAndReplacedDocumentRestarts)
{
    PlaybackHarness h;
    h.sectionStep = 0;
    h.publish (makeBank ({ makeSimpleSection ({ 60, 62 }, 2.0) }));
    h.playFromTo (0.0, 1.0);

    // This drops the place in the section but keeps the list of sounding notes. The next block
    // restarts with the chord on 60, finds it sounding already and sends nothing.
    h.engine.forgetDocument();
    EXPECT_EQ (h.engine.getCurrentSectionIndex(), -1);
    EXPECT_TRUE (h.playAt (1.0).empty()); // restarts at 1.0 with the same chord sounding
    EXPECT_DOUBLE_EQ (h.engine.getScheduler().getSectionStartPpq(), 1.0);

    // prepare() clears that list too, so the following block finds nothing sounding and strikes
    // the chord in full.
    h.engine.prepare (48000.0);
    EXPECT_TRUE (h.engine.getSoundingNotes().isEmpty());
    EXPECT_EQ (h.playAt (1.0 + h.blockBeats()), strikeOf (60));
}

//==============================================================================
TEST (PlaybackTransport, PositionIsCarriedForwardBetweenHostUpdates)
{
    TransportFollower follower;
    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying (true);
    info.setPpqPosition (8.0);
    info.setBpm (90.0);

    EXPECT_EQ (follower.follow (info, 480, 48000.0)->ppq, 8.0);
    // 480 samples at 48000 Hz last 0.01 s, and 90 bpm is 1.5 beats a second, so each block without
    // a host position adds 0.015 beats.
    EXPECT_DOUBLE_EQ (*follower.follow (juce::nullopt, 480, 48000.0)->ppq, 8.015);
    EXPECT_DOUBLE_EQ (*follower.follow (juce::nullopt, 480, 48000.0)->ppq, 8.03);
    EXPECT_EQ (follower.follow (juce::nullopt, 480, 48000.0)->bpm, 90.0);

    info.setIsPlaying (false);
    info.setPpqPosition (3.0);
    EXPECT_FALSE (follower.follow (info, 480, 48000.0)->isPlaying);
    const auto stopped = follower.follow (juce::nullopt, 480, 48000.0);
    EXPECT_FALSE (stopped->isPlaying);
    EXPECT_EQ (stopped->ppq, 3.0);

    // After reset() there is nothing to carry forward until the host reports again.
    follower.reset();
    EXPECT_FALSE (follower.follow (juce::nullopt, 480, 48000.0).has_value());
}

TEST (PlaybackTransport, HostsThatReportRarelyPlayLikeHostsThatReportEveryBlock)
{
    // A relocation to beat 32 and a stop, once from a host that reports its position in every
    // block (adding up block lengths, as hosts do) and once from one that reports only at the
    // start, the relocation and the stop. Chords change on every beat, and block 375 starts
    // exactly on beat 8.
    const auto section = makeSimpleSection ({ 60, 62, 64, 65 }, 1.0);
    constexpr int blocks = 1200;
    constexpr int relocateAt = 700;
    constexpr int stopAt = 1100;
    constexpr double blockBeats = 512 * 120.0 / (60.0 * 48000.0);

    const auto playWithHost = [&] (bool everyBlock) {
        PlaybackHarness h;
        h.sectionStep = 1; // Auto-Advance over the one section
        h.publish (makeBank ({ section }));

        std::vector<std::pair<int, Event>> heard;
        double ppq = 0.0;
        for (int block = 0; block < blocks; ++block)
        {
            // The jump goes from about beat 14.9 to 32, a multiple of the 4-beat section, so the
            // first chord comes next.
            if (block == relocateAt)
                ppq = 32.0;

            const auto reports = everyBlock || block == 0 || block == relocateAt || block == stopAt;
            if (! reports)
                h.head.clear();
            else if (block >= stopAt)
                h.head.setStopped (ppq);
            else
                h.head.setPlaying (ppq);

            // The block number is kept with each event, so the two runs have to agree on timing as
            // well as on notes.
            for (const auto& e : h.run (512))
                heard.emplace_back (block, e);

            // Repeated addition leaves small rounding errors, so the sum at block 375 can lie just
            // beside 8. Both runs must still change chord in that block.
            if (block < stopAt)
                ppq += blockBeats;
        }
        return heard;
    };

    const auto everyBlock = playWithHost (true);
    const auto rarely = playWithHost (false);
    // Two silent runs would be equal too; this rules them out.
    EXPECT_GT (everyBlock.size(), 300u);
    EXPECT_EQ (everyBlock, rarely);

    // The first chord strikes on beats 0, 4 and 8: blocks 0, 188 (187.5) and 375 (exactly).
    std::vector<int> strikes;
    // On channel 2, note 48 occurs only in the chord on 60, once per 4-beat round. Block 187
    // starts before beat 4, at about 3.989, so the strike waits for block 188.
    for (const auto& [block, e] : rarely)
        if (e == on (2, 48) && strikes.size() < 3)
            strikes.push_back (block);
    EXPECT_EQ (strikes, (std::vector<int> { 0, 188, 375 }));
}

//==============================================================================
TEST (PlaybackPreview, CommandsReplaceTheSoundingPreview)
{
    PlaybackHarness h;

    h.engine.publishPreviewCommand ({ { 2, 40 }, { 1, 60 }, { 1, 60 } }, 100, false);
    // The pairs come out sorted by channel and note, with the repeated one dropped. No bank is
    // published here, so a preview does not depend on playback.
    EXPECT_EQ (h.run(), (std::vector<Event> { on (1, 60, 0, 100), on (2, 40, 0, 100) })); // one note-on per pair
    EXPECT_TRUE (h.run().empty()); // a command is sent once

    h.engine.publishPreviewCommand ({ { 3, 50 } }, 100, false);
    EXPECT_EQ (h.run(), (std::vector<Event> { off (1, 60), off (2, 40), on (3, 50, 0, 100) }));

    h.engine.stopPreview();
    EXPECT_EQ (h.run(), (std::vector<Event> { off (3, 50) }));
    EXPECT_TRUE (h.engine.getPreviewSoundingNotes().isEmpty());
}

TEST (PlaybackPreview, InvalidPairsAreDroppedAndLongListsCut)
{
    std::vector<ChannelNote> pairs { { 0, 60 }, { 17, 60 }, { 1, -1 }, { 1, 128 } };
    // Forty valid notes, 80 down to 41, are more than the 32 a command keeps.
    for (int note = 80; note > 40; --note)
        pairs.push_back ({ 16, note });

    PlaybackHarness h;
    h.engine.publishPreviewCommand (pairs, 300, false);
    const auto events = h.run();

    ASSERT_EQ (events.size(), 32u);
    // The lowest 32 notes remain, 41 to 72, though the list began at 80, so sorting comes before
    // the cut. Velocity 300 is clamped to 127.
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ (events[i], on (16, 41 + static_cast<int> (i), 0, 127));
}

TEST (PlaybackPreview, ReaderNeverSeesAMixedCommand)
{
    // Every command is derived from its sequence number, so a copy that mixed two commands
    // would not match its own number.
    PreviewSlots slots;
    constexpr int commands = 20000;

    std::thread publisher ([&slots] {
        for (int s = 1; s <= commands; ++s)
        {
            std::vector<ChannelNote> pairs;
            // This makes 1 to 32 pairs in rising order with notes up to 95 + 31 = 126, so none is
            // dropped, reordered or cut, and the reader can work out each one from the number.
            for (int i = 0; i <= s % 32; ++i)
                pairs.push_back ({ 1 + s % 16, s % 96 + i });
            slots.publish (pairs, s % 128, false);
        }
    });

    PreviewCommand command;
    juce::uint64 last = 0;
    int checked = 0;
    while (last < static_cast<juce::uint64> (commands))
    {
        if (! slots.readPublished (command))
            continue;

        // The same command may be read twice and others may be skipped, but the number must not go
        // back.
        ASSERT_GE (command.sequence, last);
        last = command.sequence;
        // Number 0 means that nothing has been published so far.
        if (last == 0)
            continue;

        const auto s = static_cast<int> (last);
        ASSERT_EQ (command.velocity, s % 128);
        ASSERT_EQ (command.count, s % 32 + 1);
        for (int i = 0; i < command.count; ++i)
        {
            ASSERT_EQ (command.channels[static_cast<size_t> (i)], 1 + s % 16);
            ASSERT_EQ (command.notes[static_cast<size_t> (i)], s % 96 + i);
        }
        ++checked;
    }

    // The publisher uses slots by reference, so it must end before slots leaves scope.
    publisher.join();
    EXPECT_GT (checked, 0);
}
