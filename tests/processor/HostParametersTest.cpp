// The host parameters: what a new instance reports, host changes reaching the document on the
// message thread, the document pushed back to the host, followers and the bridge description.

#include "tests/processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace velmoran::test;

namespace
{
class HostParametersTest : public ::testing::Test
{
protected:
    juce::RangedAudioParameter& parameter (const char* id)
    {
        auto* found = findParameter (processor, id);
        EXPECT_NE (found, nullptr) << id;
        return *found;
    }

    void setChoiceAsHost (const char* id, int index)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (static_cast<float> (index)));
    }

    // Counts the listener calls a parameter makes, to see echoes and repeated sets.
    struct ChangeCounter : juce::AudioProcessorParameter::Listener
    {
        explicit ChangeCounter (juce::AudioProcessorParameter& p) : watched (p) { watched.addListener (this); }
        ~ChangeCounter() override { watched.removeListener (this); }
        void parameterValueChanged (int, float) override { ++changes; }
        void parameterGestureChanged (int, bool) override {}

        juce::AudioProcessorParameter& watched;
        int changes = 0;
    };

    VelmoranProcessor processor;
};
} // namespace

TEST_F (HostParametersTest, NewInstanceReportsTheEightParametersInOrder)
{
    struct Expected
    {
        const char* id;
        const char* name;
        const char* defaultText;
        int numSteps;
    };

    const Expected expected[] {
        { "syncMode", "Sync Mode", "Off", 3 },
        { "outputLayerMode", "Output Layer", "All", 7 },
        { "bassLegato", "Bass Legato", "Off", 2 },
        { "bodyLegato", "Body Legato", "On", 2 },
        { "shimmerLegato", "Shimmer Legato", "On", 2 },
        { "bodyVoicing", "Body Voicing", "Smooth", 7 },
        { "shimmerVoicing", "Shimmer Voicing", "Smooth", 7 },
        { "activeSection", "Section", "Auto-Advance", 1 },
    };

    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 8);

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.id);
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->paramID, e.id);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_EQ (p->getText (p->getDefaultValue(), 100), e.defaultText);
        EXPECT_EQ (p->getCurrentValueAsText(), e.defaultText);
        EXPECT_EQ (p->getNumSteps(), e.numSteps);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_TRUE (p->isDiscrete());
    }

    EXPECT_EQ (parameter ("outputLayerMode").getAllValueStrings().joinIntoString ("|"),
               "All|Bass|Body|Shimmer|Bass + Body|Bass + Shimmer|Body + Shimmer");
    EXPECT_EQ (parameter ("shimmerVoicing").getAllValueStrings().joinIntoString ("|"),
               "None|First Inversion|Smooth|Guitarist|Pianist|Bassist|Jazz");
}

TEST_F (HostParametersTest, HostVoicingChangeReachesTheDocumentOnTheMessageThread)
{
    ChangeCounter counter (parameter ("bodyVoicing"));
    const auto before = processor.getCompileGeneration();

    setChoiceAsHost ("bodyVoicing", 6);
    EXPECT_EQ (processor.copyPersistentState().bodyVoicing, 2) << "applied on the calling thread";

    pumpMessages();

    const auto state = processor.copyPersistentState();
    EXPECT_EQ (state.bodyVoicing, 6);
    EXPECT_EQ (state.inversionType, 6);
    EXPECT_EQ (processor.getCompileGeneration() - before, 1u);
    EXPECT_EQ (parameter ("bodyVoicing").getCurrentValueAsText(), "Jazz");
    EXPECT_EQ (counter.changes, 1) << "the processor's own push is not echoed";

    const auto xml = blobXml (saveState (processor));
    EXPECT_EQ (xml->getChildByName ("PersistentState")->getIntAttribute ("inversionType"), 6);
}

TEST_F (HostParametersTest, EachArrangementChangeRequestsItsOwnRecompile)
{
    const auto before = processor.getCompileGeneration();

    parameter ("bassLegato").setValueNotifyingHost (1.0f);
    setChoiceAsHost ("shimmerVoicing", 4);
    setChoiceAsHost ("shimmerVoicing", 5);
    pumpMessages();

    const auto state = processor.copyPersistentState();
    EXPECT_TRUE (state.bassLegato);
    EXPECT_EQ (state.shimmerVoicing, 5) << "later changes of one parameter replace earlier ones";
    EXPECT_EQ (processor.getCompileGeneration() - before, 2u);
}

TEST_F (HostParametersTest, OutputLayerChangeNeedsNoRecompile)
{
    const auto before = processor.getCompileGeneration();

    setChoiceAsHost ("outputLayerMode", 5);
    pumpMessages();

    EXPECT_EQ (processor.copyPersistentState().outputLayerMode, 5);
    EXPECT_EQ (processor.getPlaybackOutputLayerMode(), 5);
    EXPECT_EQ (processor.getCompileGeneration(), before);
}

TEST_F (HostParametersTest, FollowerPutsTheHostsArrangementValuesBack)
{
    setChoiceAsHost ("syncMode", 2);
    pumpMessages();
    ASSERT_EQ (processor.getSyncMode(), InstanceSync::Mode::follower);
    EXPECT_EQ (processor.copyPersistentState().syncMode, 2);

    const auto before = processor.getCompileGeneration();
    parameter ("shimmerLegato").setValueNotifyingHost (0.0f);
    setChoiceAsHost ("outputLayerMode", 3);
    pumpMessages();

    const auto state = processor.copyPersistentState();
    EXPECT_TRUE (state.shimmerLegato);
    EXPECT_GE (parameter ("shimmerLegato").getValue(), 0.5f);
    EXPECT_EQ (state.outputLayerMode, 3);
    EXPECT_EQ (processor.getCompileGeneration(), before);

    EXPECT_FALSE (processor.describeForBridge().writable);
}

TEST_F (HostParametersTest, SyncModeParameterDrivesTheSyncMode)
{
    ChangeCounter counter (parameter ("syncMode"));

    setChoiceAsHost ("syncMode", 1);
    pumpMessages();
    EXPECT_EQ (processor.getSyncMode(), InstanceSync::Mode::leader);
    EXPECT_EQ (counter.changes, 1);

    // The processor's own change is pushed to the host once and not echoed back.
    processor.setSyncMode (InstanceSync::Mode::off);
    pumpMessages();
    EXPECT_EQ (parameter ("syncMode").getCurrentValueAsText(), "Off");
    EXPECT_EQ (counter.changes, 2);
    EXPECT_EQ (processor.getSyncMode(), InstanceSync::Mode::off);
}

TEST_F (HostParametersTest, ChoicePushesAreClampedAndSkippedWhenUnchanged)
{
    auto* voicing = dynamic_cast<juce::AudioParameterChoice*> (&parameter ("bodyVoicing"));
    ChangeCounter counter (*voicing);

    processor.setChoiceParameterFromProcessor (voicing, 42);
    EXPECT_EQ (voicing->getIndex(), 6);
    processor.setChoiceParameterFromProcessor (voicing, 6);
    processor.setChoiceParameterFromProcessor (nullptr, 1);
    processor.setBoolParameterFromProcessor (nullptr, true);
    EXPECT_EQ (counter.changes, 1);

    pumpMessages();
    EXPECT_EQ (processor.copyPersistentState().bodyVoicing, 2) << "processor pushes do not edit the document";
}

TEST_F (HostParametersTest, SectionParameterFollowsSelectionAndPlaybackMode)
{
    processor.setSectionChain (makeChain ({ "A", "B", "C", "D" }));
    auto& section = parameter ("activeSection");
    ChangeCounter counter (section);

    processor.setActiveSectionParameterFromProcessor (-1);
    EXPECT_EQ (counter.changes, 0);

    processor.setActiveSectionParameterFromProcessor (2);
    EXPECT_FLOAT_EQ (section.getValue(), 0.5f);
    processor.setActiveSectionParameterFromProcessor (2);
    EXPECT_EQ (counter.changes, 1) << "a value within 1e-6 is not set again";

    processor.setActiveSectionParameterFromProcessor (99);
    EXPECT_FLOAT_EQ (section.getValue(), 1.0f);

    {
        const juce::ScopedLock lock (processor.stateLock);
        processor.persistentState.sectionPlaybackMode = SectionMode::SectionPlaybackMode::advanceSections;
        processor.rebuildStateTreeLocked();
    }
    processor.setActiveSectionParameterFromProcessor (0);
    EXPECT_FLOAT_EQ (section.getValue(), 1.0f);
}

TEST_F (HostParametersTest, DescriptionForTheBridge)
{
    processor.setSectionChain (makeChain ({ "Intro", "Verse", "Chorus" }));
    processor.setSelectedSectionViewIndex (1);
    processor.setSyncMode (InstanceSync::Mode::follower);

    auto description = processor.describeForBridge();
    EXPECT_EQ (description.product, "Velmoran");
    EXPECT_EQ (description.pluginVersion, "1.3.4");
    EXPECT_EQ (description.displayName, "");
    EXPECT_EQ (description.sectionCount, 3);
    EXPECT_EQ (description.activeSectionName, "Verse");
    EXPECT_FALSE (description.writable);
    EXPECT_EQ (description.readOnlyReason, "INSTANCE_READ_ONLY_SYNC_FOLLOWER");

    processor.setSyncMode (InstanceSync::Mode::off);
    processor.setSelectedSectionViewIndex (-1);
    description = processor.describeForBridge();
    EXPECT_EQ (description.activeSectionName, "");
    EXPECT_TRUE (description.writable);
    EXPECT_EQ (description.readOnlyReason, "");
}

TEST_F (HostParametersTest, ReportsItselfAsAMidiEffectWithNoTail)
{
    EXPECT_EQ (processor.getName(), "Velmoran");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_TRUE (processor.hasEditor());

    // Outside a plug-in wrapper the processor is not a MIDI effect and has one stereo output.
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}
