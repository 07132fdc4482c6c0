// The editor's mutators of the document and their follow-ups: recompile requests, host
// parameter pushes, parameter-information notices and section requests for the audio thread.

#include "tests/processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace velmoran::test;

namespace
{
// What one action caused: how far the compile generation rose and how many parameter-information
// notices arrived.
struct Observed
{
    juce::uint64 recompiles = 0;
    int notices = 0;
};

class MutatorsTest : public ::testing::Test
{
protected:
    MutatorsTest()
    {
        // Three sections put the section parameter on thirds: 0, 1/3 and 2/3 for the sections, 1.0
        // for Auto-Advance.
        processor.setSectionChain (makeChain ({ "Intro", "Verse", "Chorus" }));
    }

    template <typename Action>
    Observed observe (Action&& action)
    {
        // The listener and the baseline are set up before the action, so the fixture's own set-up
        // is not counted.
        ParameterInfoNotices notices (processor);
        const auto before = processor.getCompileGeneration();
        action();
        return { processor.getCompileGeneration() - before, notices.count() };
    }

    float sectionParameterValue() { return findParameter (processor, "activeSection")->getValue(); }

    // Changes only the document. The section parameter stays where it was until a later call, such
    // as a selection, moves it.
    void setPlaybackMode (SectionMode::SectionPlaybackMode mode)
    {
        const juce::ScopedLock lock (processor.stateLock);
        processor.persistentState.sectionPlaybackMode = mode;
        processor.rebuildStateTreeLocked();
    }

    VelmoranProcessor processor;
};
} // namespace

TEST_F (MutatorsTest, ReplacingTheSectionListNotifiesOnlyWhenTheHostSeesADifference)
{
    struct Case
    {
        const char* description;
        SectionMode::SectionChain chain;
        int expectedNotices;
    };

    // Differs from the fixture's list in music only, which calls for a recompile but shows the
    // host nothing new.
    auto sameNamesOtherMusic = makeChain ({ "Intro", "Verse", "Chorus" });
    sameNamesOtherMusic.sections[0].progression = "Am F";

    // The cases share one processor and each is compared with the list left by the one before:
    // "Outro" is the only news in the third, the small "i" in the fourth. Reordering them changes
    // the expected notices.
    const std::vector<Case> cases {
        { "same names in the same order", sameNamesOtherMusic, 0 },
        { "one name changed", makeChain ({ "Intro", "Bridge", "Chorus" }), 1 },
        { "one section more", makeChain ({ "Intro", "Bridge", "Chorus", "Outro" }), 1 },
        { "names differing only in case", makeChain ({ "intro", "Bridge", "Chorus", "Outro" }), 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // Leaves a jump waiting, so that the check for -1 below shows the new list withdrawing it;
        // an index into the old list may not fit the new one.
        processor.setSelectedSectionViewIndex (1);
        ASSERT_EQ (processor.getPendingSectionJump(), 1);

        const auto observed = observe ([&] { processor.setSectionChain (c.chain); });

        EXPECT_EQ (observed.notices, c.expectedNotices);
        EXPECT_EQ (observed.recompiles, 1u);
        EXPECT_EQ (processor.getPendingSectionJump(), -1);
        EXPECT_EQ (processor.getSectionChain(), c.chain);
    }
}

TEST_F (MutatorsTest, ShorterListClampsTheSelectionAndMovesTheSectionParameter)
{
    // Index 2 is the last of three sections. With one section left it must come down to 0, and the
    // parameter from 2/3 to 0.
    processor.setSelectedSectionViewIndex (2);
    processor.setSectionChain (makeChain ({ "Only" }));

    EXPECT_EQ (processor.getSelectedSectionViewIndex(), 0);
    EXPECT_EQ (processor.copyPersistentState().selectedSectionViewIndex, 0);
    EXPECT_FLOAT_EQ (sectionParameterValue(), 0.0f);

    // With no sections there is nothing to select, so the selection becomes -1 and not 0.
    processor.setSectionChain ({});
    EXPECT_EQ (processor.getSelectedSectionViewIndex(), -1);
}

TEST_F (MutatorsTest, SelectingASectionClampsAndAsksTheAudioThreadToJump)
{
    // 99 is past the end and is clamped to the last index, 2; the jump and the parameter must use
    // the clamped value.
    const auto observed = observe ([&] { processor.setSelectedSectionViewIndex (99); });

    EXPECT_EQ (processor.copyPersistentState().selectedSectionViewIndex, 2);
    EXPECT_EQ (processor.getPendingSectionJump(), 2);
    EXPECT_FLOAT_EQ (sectionParameterValue(), 2.0f / 3.0f);
    EXPECT_EQ (observed.recompiles, 0u);
    EXPECT_EQ (observed.notices, 0);
}

TEST_F (MutatorsTest, SelectingOnTheAutoAdvanceStepAsksForNoJump)
{
    // 1.0 is the Auto-Advance step, past the last section. While the parameter stands there, a
    // selection changes the view but must not interrupt playback.
    findParameter (processor, "activeSection")->setValueNotifyingHost (1.0f);

    processor.setSelectedSectionViewIndex (99);

    EXPECT_EQ (processor.copyPersistentState().selectedSectionViewIndex, 2);
    EXPECT_EQ (processor.getPendingSectionJump(), -1);
}

TEST_F (MutatorsTest, SelectingBelowMinusOneLeavesTheSectionParameter)
{
    processor.setSelectedSectionViewIndex (1);
    const auto before = sectionParameterValue();

    // -5 is clamped to -1, no selection, which has no step on the section parameter, so the
    // parameter keeps the 1/3 of section 1.
    processor.setSelectedSectionViewIndex (-5);

    EXPECT_EQ (processor.copyPersistentState().selectedSectionViewIndex, -1);
    EXPECT_FLOAT_EQ (sectionParameterValue(), before);
}

TEST_F (MutatorsTest, ApplyingASectionChangesOnlyTheEditedFieldsAndPushesHostParameters)
{
    processor.setSelectedSectionViewIndex (1);
    const auto chainBefore = processor.getSectionChain();

    // The name matches no section: applying copies the musical fields into the edited state, and
    // even the selected section's entry in the chain stays as it was.
    auto section = makeSection ("Elsewhere", "Em C G D");
    section.bodyVoicing = "Jazz";
    section.shimmerVoicing = "Guitarist";
    section.arrangeBassLegato = true;

    const auto observed = observe ([&] { processor.applySection (section); });

    const auto state = processor.copyPersistentState();
    EXPECT_EQ (state.progression, "Em C G D");
    // The document stores the voicing as an index while a section stores its text; "Jazz" is index
    // 6 of the body voicings.
    EXPECT_EQ (state.bodyVoicing, 6);
    EXPECT_EQ (state.selectedSectionViewIndex, 1);
    EXPECT_EQ (processor.getSectionChain(), chainBefore);
    EXPECT_EQ (observed.recompiles, 1u);
    EXPECT_EQ (observed.notices, 0);

    EXPECT_EQ (findParameter (processor, "bodyVoicing")->getCurrentValueAsText(), "Jazz");
    EXPECT_EQ (findParameter (processor, "shimmerVoicing")->getCurrentValueAsText(), "Guitarist");
    EXPECT_GE (findParameter (processor, "bassLegato")->getValue(), 0.5f);
}

TEST_F (MutatorsTest, MoodPanelVisibilityIsAPlainFieldChange)
{
    const auto observed = observe ([&] { processor.setMoodGeneratorVisible (true); });

    EXPECT_TRUE (processor.copyPersistentState().moodVisible);
    EXPECT_EQ (observed.recompiles, 0u);
    EXPECT_EQ (observed.notices, 0);

    // Although nothing is recompiled or announced, the flag must still reach the state that the
    // host saves.
    const auto xml = blobXml (saveState (processor));
    EXPECT_TRUE (xml->getChildByName ("PersistentState")->getBoolAttribute ("moodVisible"));
}

TEST_F (MutatorsTest, AdvanceModePutsTheSectionParameterOnAutoAdvance)
{
    // The mode is set first because the selection reads it: section 0 would otherwise put the
    // parameter on 0 and not on 1.0.
    setPlaybackMode (SectionMode::SectionPlaybackMode::advanceSections);
    processor.setSelectedSectionViewIndex (0);

    EXPECT_FLOAT_EQ (sectionParameterValue(), 1.0f);
}

TEST_F (MutatorsTest, CapturedStateIsTheEditedSectionUnderTheNextFreeName)
{
    {
        const juce::ScopedLock lock (processor.stateLock);
        processor.persistentState.progression = "G D Em C";
        // Set as an index here and expected back as the text "Guitarist", so the capture has to
        // translate it.
        processor.persistentState.shimmerVoicing = 3;
        processor.rebuildStateTreeLocked();
    }

    const auto section = processor.captureCurrentState();
    // None of "Intro", "Verse" and "Chorus" uses a letter name, so the first one, "A", is free.
    EXPECT_EQ (section.name, "A");
    EXPECT_EQ (section.progression, "G D Em C");
    EXPECT_EQ (section.shimmerVoicing, "Guitarist");
    EXPECT_EQ (processor.getProgression(), "G D Em C");
}
