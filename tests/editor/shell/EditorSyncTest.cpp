// The editor's sync buttons and the follower lock, with the other instance in a process of its
// own (the leader file's lock only excludes other processes).

#include "tests/editor/shell/EditorTestSupport.h"
#include "tests/processor/sync/SyncHelperInstance.h"

#include <gtest/gtest.h>

using namespace velmoran::test;
using InstanceSync::Mode;

namespace
{
// Compared as a whole string with the hover help label: expected after Leader is clicked while
// another leader holds the file, and expected to be absent once that leader has quit.
constexpr const char* kLeaderActive = "Another Velmoran leader is already active somewhere";

// The project the helper process leads with. It has two sections where the follower's fixture has
// three, so a section count of 2 proves that the mirrored document has arrived.
juce::var leaderProject()
{
    // A bare key and value without braces around it, so the same arrangement can be spliced into
    // both section objects below.
    const juce::String arrangement = R"("arrangement": { "bass_legato": false, "body_legato": true,
        "shimmer_legato": true, "bass_add_octave": false, "bass_add_fifth": false, "body_add_root": true,
        "body_add_fifth": true, "body_with_shimmer": false, "bass_octave": 0, "body_octave": 0, "shimmer_mode": "Off" })";
    // The text is joined from raw pieces around the arrangement: the last piece closes the second
    // section, the array and the root object. A brace lost in one of them makes the whole parse
    // fail, not just one section.
    return juce::JSON::parse (R"({ "activeSectionIndex": 0, "sections": [
        { "name": "Intro", "progression": "C F", "scale": "C Major", "bpm": 90, "bass_voicing": "Smooth",
          "body_voicing": "Smooth", "shimmer_voicing": "Smooth", )" +
                              arrangement + R"( },
        { "name": "Verse", "progression": "Am:2 G:2", "scale": "A Minor", "bass_voicing": "Smooth",
          "body_voicing": "Pianist", "shimmer_voicing": "Smooth", )" +
                              arrangement + " } ] }");
}

// Handing the helper the folder under the fixture's own HOME makes both processes meet at the same
// leader file, away from the files of the user running the tests.
juce::File configurationOf (const EditorFixture& fixture)
{
    return fixture.home.home().getChildFile (".config");
}

// The controls a follower may not touch, and those it keeps.
std::vector<juce::Component*> musicControls (VelmoranEditor& e)
{
    // The pointers are borrowed from the editor and must not outlive it. The export icons are held
    // through smart pointers there, hence the get() calls.
    return {&e.keyCombo,
            &e.scaleCombo,
            &e.bodyVoicingCombo,
            &e.bodyVoicingKnob,
            &e.shimmerVoicingCombo,
            &e.shimmerVoicingKnob,
            &e.bassAddOctaveButton,
            &e.bassAddFifthButton,
            &e.bassOctaveCombo,
            &e.bassOctaveKnob,
            &e.bodyAddRootButton,
            &e.bodyAddFifthButton,
            &e.bodyWithShimmerButton,
            &e.bodyOctaveCombo,
            &e.bodyOctaveKnob,
            &e.shimmerLaneOffButton,
            &e.shimmerLaneTopButton,
            &e.shimmerLaneColorButton,
            &e.shimmerLaneHaloButton,
            &e.shimmerOctaveCombo,
            &e.shimmerOctaveKnob,
            &e.legatoButton,
            &e.moodGeneratorButton,
            &e.chordJsonButton,
            &e.projectsButton,
            &e.sectionRow,
            &e.progressionTextEditor,
            e.allLayersExportIcon.get(),
            e.bassExportIcon.get(),
            e.bodyExportIcon.get(),
            e.shimmerExportIcon.get()};
}

std::vector<juce::Component*> followerControls (VelmoranEditor& e)
{
    // The sync buttons belong here because they are the way out of following; a lock that covered
    // them could not be lifted from the editor.
    return {&e.allOutputPill,     &e.bassOutputPill, &e.bodyOutputPill,   &e.allVoiceTab,
            &e.bassVoiceTab,      &e.bodyVoiceTab,   &e.shimmerVoiceTab,  &e.outputLayerKnob,
            &e.autoAdvanceButton, &e.syncOffButton,  &e.syncLeaderButton, &e.syncFollowerButton};
}

// The flag describes the music controls alone. The follower's controls are expected to be enabled
// in either state, so a lock that disables too much fails here as well as one that disables too
// little.
void expectMusicControlsEnabled (VelmoranEditor& editor, bool enabled)
{
    // EXPECT keeps the loop going after a failure, so one run reports each control in the wrong
    // state. The dynamic type is printed because a control's name and ID may be empty.
    for (auto* control : musicControls (editor))
        EXPECT_EQ (control->isEnabled(), enabled)
            << control->getName() << " / " << control->getComponentID() << " (" << typeid (*control).name() << ")";
    for (auto* control : followerControls (editor))
        EXPECT_TRUE (control->isEnabled()) << typeid (*control).name();
    // JUCE stores a component's alpha in 8 bits, so 0.55 reads back as 140 / 255 = 0.549; the
    // tolerance absorbs that.
    EXPECT_NEAR (editor.sectionRow.getAlpha(), enabled ? 1.0f : 0.55f, 0.01f);
}
} // namespace

TEST (EditorSync, LeaderOverAnActiveLeaderAsksFirstAndKickOffTakesTheLeaderFile)
{
    // Declared before the helper and so destroyed after it: the HOME folder outlives the other
    // process that works in it.
    EditorFixture fixture (2);
    auto& editor = *fixture.editor;
    auto& processor = *fixture.processor;
    HelperInstance other (configurationOf (fixture));
    ASSERT_TRUE (other.isReady());
    ASSERT_TRUE (other.setMode (Mode::leader));
    // Precondition of the whole test: the dialog is expected only because this processor already
    // sees the other process leading.
    ASSERT_TRUE (processor.hasActiveExternalLeader());

    // The handlers are called directly, which needs neither a window nor a display.
    editor.buttonClicked (&editor.syncLeaderButton);
    EXPECT_TRUE (editor.confirmationDialog.isVisible());
    EXPECT_EQ (editor.confirmationDialog.title, "Take Over Leader");
    EXPECT_EQ (editor.confirmationDialog.confirmButton.getButtonText(), "Kick Off");
    EXPECT_EQ (editor.hoverHelpLabel.getText(), kLeaderActive);
    EXPECT_EQ (processor.getSyncMode(), Mode::off) << "nothing changes before the answer";

    // Cancel leaves everything as it was.
    editor.confirmationDialog.buttonClicked (&editor.confirmationDialog.cancelButton);
    EXPECT_FALSE (editor.confirmationDialog.isVisible());
    EXPECT_FALSE (editor.takeOverConfirmationPending);
    EXPECT_EQ (processor.getSyncMode(), Mode::off);

    // The second attempt starts from the cancelled one, which shows that a cancel leaves nothing
    // behind to block a new question.
    editor.buttonClicked (&editor.syncLeaderButton);
    editor.confirmationDialog.buttonClicked (&editor.confirmationDialog.confirmButton);
    // Checked without waiting, because confirming switches the mode within the click itself. The
    // process that loses the lead notices later, so its status is polled further down.
    EXPECT_EQ (processor.getSyncMode(), Mode::leader);
    EXPECT_TRUE (editor.syncLeaderButton.getToggleState());
    EXPECT_FALSE (editor.syncOffButton.getToggleState());
    EXPECT_EQ (editor.statusLabel.getText(), "Status: Sync Leader");
    EXPECT_EQ (editor.statusLabel.findColour (juce::Label::textColourId), juce::Colour (0xFF90EE90));
    EXPECT_EQ (editor.syncLeaderButton.getTooltip(),
               "Publish progression, key, scale, BPM, and sections to followers.");
    EXPECT_TRUE (other.waitForStatus ([] (const juce::var& status) { return (int)status["syncMode"] == 0; }))
        << "the other leader steps down at its next renewal";

    editor.buttonClicked (&editor.syncOffButton);
    EXPECT_EQ (processor.getSyncMode(), Mode::off);
    EXPECT_EQ (editor.statusLabel.getText(), "Status: Sync Off");
    EXPECT_EQ (editor.statusLabel.findColour (juce::Label::textColourId), juce::Colour (0xFF808080));
}

TEST (EditorSync, AFollowerIsLockedOutOfTheMusicUntilItLeavesFollowing)
{
    // Three sections, deliberately unlike the leader's two, so that the wait below cannot succeed
    // on the follower's own document.
    EditorFixture fixture (3);
    auto& editor = *fixture.editor;
    auto& processor = *fixture.processor;
    HelperInstance leader (configurationOf (fixture));
    ASSERT_TRUE (leader.isReady());
    // The project goes in before the helper starts to lead, so it does not lead with whatever
    // document it held earlier.
    ASSERT_TRUE (leader.send (makeObject ({{"action", "apply"}, {"project", leaderProject()}})));
    ASSERT_TRUE (leader.setMode (Mode::leader));

    // Open editing panels close as the instance starts following.
    editor.moodGenerator.setVisible (true);
    // Opened by hand first; without this the checks for closed panels would pass on panels that
    // had never been open.
    editor.sectionRenameDialog.open (0, "A");
    editor.buttonClicked (&editor.syncFollowerButton);
    ASSERT_EQ (processor.getSyncMode(), Mode::follower);
    EXPECT_EQ (editor.statusLabel.getText(), "Status: Sync Follower");
    EXPECT_FALSE (editor.moodGenerator.isVisible());
    EXPECT_FALSE (editor.sectionRenameDialog.isVisible());
    EXPECT_TRUE (editor.progressionTextEditor.isReadOnly());
    EXPECT_FALSE (editor.pianoRoll.interactive);
    expectMusicControlsEnabled (editor, false);

    ASSERT_TRUE (waitUntil ([&] { return processor.getSectionChain().sections.size() == 2; }, kStepTimeoutMs))
        << "the follower mirrors its leader";
    // The baseline has to be copied after the mirroring, or the leader's update itself would count
    // as a change made by the refused edits.
    const auto mirrored = processor.copyPersistentState();

    // The handlers refuse too, whatever calls them.
    editor.sectionRow.onAddSection();
    editor.sectionRenameDialog.onRename (0, "Mine");
    editor.deleteSection (0);
    // The shortcut counts as handled even though nothing may be undone; the document comparison
    // below shows that the undo had no effect.
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    editor.applyGlobalScaleSettings ("D", "Dorian", "100 BPM");
    // Flips the button without notifying anyone, so the handler called next finds a state that
    // differs from the document. Were the click accepted, the comparison would see it.
    editor.bassAddFifthButton.setToggleState (!mirrored.arrangeBassAddFifth, juce::dontSendNotification);
    editor.buttonClicked (&editor.bassAddFifthButton);
    // The leader's project has the shimmer mode at Off, so Halo would be a real change.
    editor.buttonClicked (&editor.shimmerLaneHaloButton);
    // One comparison covers the whole run of refused calls, from adding a section to the shimmer
    // lane.
    EXPECT_TRUE (sameDocument (processor.copyPersistentState(), mirrored));

    // The output layer stays the follower's own choice.
    editor.buttonClicked (&editor.bassOutputPill);
    EXPECT_EQ (processor.getPlaybackOutputLayerMode(), 1);

    // Once the leader has gone, Leader needs no confirmation and lifts the lock.
    ASSERT_TRUE (leader.quit());
    // An assertion and not a wait: when quit() has returned, the leader must already count as
    // gone, otherwise the click below would bring up the take-over question.
    ASSERT_FALSE (processor.hasActiveExternalLeader());
    editor.buttonClicked (&editor.syncLeaderButton);
    EXPECT_FALSE (editor.confirmationDialog.isVisible());
    EXPECT_EQ (processor.getSyncMode(), Mode::leader);
    EXPECT_FALSE (editor.progressionTextEditor.isReadOnly());
    EXPECT_TRUE (editor.pianoRoll.interactive);
    expectMusicControlsEnabled (editor, true);
    EXPECT_NE (editor.hoverHelpLabel.getText(), kLeaderActive);

    // Leaving leader mode must not bring the lock back, so the controls are checked once more in
    // Off.
    editor.buttonClicked (&editor.syncOffButton);
    expectMusicControlsEnabled (editor, true);
}
