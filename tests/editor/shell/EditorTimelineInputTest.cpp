// The chord timeline under real X input: a click opens the chord editor, a hold auditions the
// chord through the plug-in's output until the release (or the follower lock), the context
// menu, the draft's preview following the arrangement and the typed progression with its pause.

#include "tests/editor/shell/EditorTestSupport.h"
#include "tests/editor/support/EditorTestKit.h"
#include "tests/processor/ProcessorTestSupport.h"

using namespace velmoran::test;

namespace
{
// The defaulted comparison goes member by member in the order declared, which gives both the
// equality and the sorting the tests use: ends come before starts, then channel, note and velocity
// decide.
struct PlayedEvent
{
    bool on;
    int channel;
    int note;
    int velocity;
    auto operator<=> (const PlayedEvent&) const = default;
};

// Runs one block of 512 samples and returns its notes, sorted so that tests need not know the
// order within the block. Each call moves the processor on by a block, so notes fetched by one
// call are not reported again by the next.
std::vector<PlayedEvent> runBlock (VelmoranProcessor& processor)
{
    juce::AudioBuffer<float> audio (0, 512);
    juce::MidiBuffer midi;
    processor.processBlock (audio, midi);

    std::vector<PlayedEvent> events;
    for (const auto metadata : midi)
    {
        const auto m = metadata.getMessage();
        // JUCE treats a note-on of velocity 0 as a note-off, so it is recorded as an end. Release
        // velocities are dropped to 0, so ends compare by channel and note alone.
        if (m.isNoteOnOrOff())
            events.push_back ({m.isNoteOn(), m.getChannel(), m.getNoteNumber(), m.isNoteOn() ? m.getVelocity() : 0});
    }
    std::sort (events.begin(), events.end());
    return events;
}

juce::String draftTextOf (VelmoranEditor& editor)
{
    return editor.captureChordEditDraftSnapshot().progressionText;
}

// Turns started notes into the ends expected for them. A sorted list of starts stays sorted, since
// on and velocity become the same for every entry and channel and note already decide the order.
std::vector<PlayedEvent> endsOf (std::vector<PlayedEvent> started)
{
    for (auto& event : started)
        event = {false, event.channel, event.note, 0};
    return started;
}

// Picks an item of a combo box from its pop-up list with the arrow keys, which start on the
// selected item.
void chooseFromCombo (VelmoranEditor& editor, juce::ComboBox& combo, const juce::String& text)
{
    auto target = -1;
    for (int i = 0; i < combo.getNumItems(); ++i)
        if (combo.getItemText (i) == text)
            target = i;
    // A failed ASSERT leaves this helper only; the calling test carries on and fails at its own
    // checks.
    ASSERT_GE (target, 0) << text;

    // The sign gives the direction and the size the number of key presses: from item 1 to item 4
    // is +3, three times down; from 4 to 1 is -3, three times up.
    const auto steps = target - combo.getSelectedItemIndex();
    click (combo);
    // The list opens asynchronously. Keys sent before it exists would go to whatever has the
    // focus.
    ASSERT_TRUE (waitUntil ([&] { return editor.popupHost.getNumChildComponents() > 0; }, 2000));
    for (int i = 0; i < std::abs (steps); ++i)
        pressKey (juce::KeyPress (steps > 0 ? juce::KeyPress::downKey : juce::KeyPress::upKey));
    pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (waitUntil ([&] { return combo.getText() == text; }, 2000)) << text;
}

// An editor on sections "C Am F G" and "F G Em Am" in a window, compiled and synced once;
// the periodic refresh is stopped so that its status texts don't cover the ones checked here.
class TimelineWindow
{
public:
    // The order matters: the compile has to finish before the one manual refresh, so that the roll
    // shows compiled chords, and that refresh has to come before the window, so that clicks find
    // them in place.
    TimelineWindow()
    {
        installTolerantXErrorHandler();
        processor.prepareToPlay (48000.0, 512);
        waitUntil ([this] { return !processor.isCompilePending(); }, 5000);
        editor.timerCallback (VelmoranEditor::kRefreshTimerId);
        editor.stopTimer (VelmoranEditor::kRefreshTimerId);
        window = std::make_unique<TestWindow> (editor);
    }

    // The body runs before the members are destroyed, so playback is released while the editor and
    // its window still exist.
    ~TimelineWindow() { processor.releaseResources(); }

    // The middle of a one-bar chord's column, a little below the header's top.
    juce::Point<int> chordPoint (int index) const
    {
        // Splits the roll's width evenly among its chords, so it holds only while they are equally
        // long. With four chords on 800 pixels, index 2 gives 2.5 * 800 / 4 = 500. The scroll
        // position is added because the point is in the roll's coordinates, not the viewport's.
        const auto& roll = editor.pianoRoll;
        const auto bars = (double)roll.chords.size();
        const auto x = (index + 0.5) * roll.getWidth() / bars;
        return {juce::roundToInt (x), editor.pianoRollViewport.getViewPositionY() + 50};
    }

    void closePopover()
    {
        // Hiding the popover by hand does not report a cancel, so the callback is called as well
        // to let the editor drop its draft.
        editor.chordEditPopover.setVisible (false);
        editor.chordEditPopover.onCancel();
        window->settle();
    }

    // Must stay the first member: the two references below are bound to what it owns, and the
    // window, declared last, is destroyed before the editor it shows.
    EditorFixture fixture{2};
    VelmoranProcessor& processor = *fixture.processor;
    VelmoranEditor& editor = *fixture.editor;
    std::unique_ptr<TestWindow> window;
};
} // namespace

TEST (EditorTimelineInput, AShortClickOpensTheChordAndAMoveOfMoreThanFivePixelsDoesNot)
{
    VELMORAN_REQUIRE_DISPLAY();
    TimelineWindow w;
    auto& e = w.editor;

    struct Move
    {
        int dx, dy;
        bool opens;
    };
    // The straight-line distances are 5, 5.66, 6.40 and 0 pixels. The diagonal of 4 and 4 still
    // counts as a click, so the limit is tested between 5.66 and 6.40.
    const Move moves[] = {{3, 4, true}, {4, 4, true}, {4, 5, false}, {0, 0, true}};

    for (const auto& move : moves)
    {
        // Worked out anew in each round, since opening and closing the chord editor can change the
        // layout.
        const auto from = w.chordPoint (2);
        drag (e.pianoRoll, from, from + juce::Point<int> (move.dx, move.dy), 1);
        w.window->settle();

        EXPECT_EQ (e.chordEditPopover.isVisible(), move.opens) << move.dx << ", " << move.dy;
        EXPECT_FALSE (e.timelinePressActive);
        EXPECT_TRUE (runBlock (w.processor).empty()) << "a click sounds nothing";
        if (move.opens)
        {
            EXPECT_EQ (e.chordEditIndex, 2);
            EXPECT_EQ (e.pianoRoll.selectedIndex, 2);
            // Closed before the next move, or a popover left open would make the following
            // visibility check meaningless.
            w.closePopover();
        }
    }
    savePng (captureOnScreen (e), "timeline/after-clicks");
}

TEST (EditorTimelineInput, HoldingAChordSoundsItOnEveryChannelUntilTheRelease)
{
    VELMORAN_REQUIRE_DISPLAY();
    TimelineWindow w;
    auto& e = w.editor;
    w.processor.setPlaybackOutputLayerMode (5); // bass and shimmer on channel 1
    const auto snapshot = w.processor.getActivePlaybackSnapshot();
    ASSERT_NE (snapshot, nullptr);
    ASSERT_GT (snapshot->chords.size(), 1u);
    // Index 0 is the bass, 1 the body and 2 the shimmer, as the channels below show: the chosen
    // mix goes to channel 1 and the single layers to channels 2, 3 and 4.
    const auto& layers = snapshot->chords[1].layerNotes;

    std::vector<PlayedEvent> expected;
    const auto add = [&] (int channel, const NoteList& notes)
    {
        for (auto note : notes)
            expected.push_back ({true, channel, note, 100});
    };
    add (1, layers[0]);
    add (1, layers[2]);
    add (2, layers[0]);
    add (3, layers[1]);
    add (4, layers[2]);
    std::sort (expected.begin(), expected.end());
    // A note that bass and shimmer share would be on channel 1 twice but sounds once. Sorting
    // comes first because std::unique removes adjacent duplicates only.
    expected.erase (std::unique (expected.begin(), expected.end()), expected.end());
    ASSERT_FALSE (expected.empty());

    const auto point = w.chordPoint (1);
    // Pressed without a release; the waiting loop below gives the hold timer the time to fire.
    pressAt (e.pianoRoll, point);
    EXPECT_TRUE (runBlock (w.processor).empty()) << "nothing sounds before the hold";
    ASSERT_TRUE (waitUntil ([&] { return e.timelineHoldPreviewing; }, 2000));
    // The audition leaves through processBlock like any playback, so a block has to be run to
    // collect it.
    EXPECT_EQ (runBlock (w.processor), expected);
    EXPECT_EQ (e.pianoRollInfoLabel.getText().upToFirstOccurrenceOf (" ", false, false), "Am");
    EXPECT_EQ (e.hoverHelpLabel.getText(), "Click to edit; hold to preview");
    savePng (captureOnScreen (e), "timeline/holding-a-chord");

    // Moving away while it sounds keeps it sounding.
    movePointer (e.pianoRoll, point + juce::Point<int> (30, 0));
    // An empty block means no ends and no new starts, although 30 pixels are far beyond what a
    // click allows.
    EXPECT_TRUE (runBlock (w.processor).empty());

    releaseButton();
    w.window->settle();
    auto ended = runBlock (w.processor);
    // The release must end exactly what the hold started, so the expected starts are turned into
    // ends in place.
    for (auto& event : expected)
        event = {false, event.channel, event.note, 0};
    EXPECT_EQ (ended, expected) << "the release ends every note";
    EXPECT_FALSE (e.chordEditPopover.isVisible()) << "a hold opens nothing";
    EXPECT_FALSE (e.timelinePressActive);
}

TEST (EditorTimelineInput, TheContextMenuEditsTheProgressionOrDeletesFromTheDraft)
{
    VELMORAN_REQUIRE_DISPLAY();
    TimelineWindow w;
    auto& e = w.editor;

    // Without a draft: "Edit chord", "Edit progression".
    clickAt (e.pianoRoll, w.chordPoint (1), {}, MouseButton::right);
    ASSERT_TRUE (waitUntil ([&] { return e.popupHost.getNumChildComponents() > 0; }, 2000));
    w.window->settle();
    savePng (captureOnScreen (e), "timeline/menu-without-draft");
    // The first press highlights the first item and the second moves on to "Edit progression".
    pressKey (juce::KeyPress (juce::KeyPress::downKey));
    pressKey (juce::KeyPress (juce::KeyPress::downKey));
    pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (waitUntil ([&] { return e.progressionTextPanel.isVisible(); }, 2000));
    EXPECT_EQ (e.progressionTextEditor.getText(), "C Am F G");
    // Put away by hand and laid out again, so that the next click meets the roll in its usual
    // place.
    e.progressionTextPanel.setVisible (false);
    e.layoutChildren();

    // With a draft: "Add chord before", "Add chord after", "Edit chord", "Delete chord", then
    // "Remove all chords" after a separator.
    clickAt (e.pianoRoll, w.chordPoint (0));
    ASSERT_TRUE (waitUntil ([&] { return e.chordEditDraftActive; }, 2000));
    w.window->settle();
    clickAt (e.pianoRoll, w.chordPoint (2), {}, MouseButton::right);
    ASSERT_TRUE (waitUntil ([&] { return e.popupHost.getNumChildComponents() > 0; }, 2000));
    w.window->settle();
    savePng (captureOnScreen (e), "timeline/menu-with-draft");
    // Four presses reach the fourth item, "Delete chord". The right click was on index 2, the F,
    // which leaves "C Am G".
    for (int i = 0; i < 4; ++i)
        pressKey (juce::KeyPress (juce::KeyPress::downKey));
    pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (waitUntil ([&] { return e.chordEditDraftTokens.size() == 3; }, 2000));

    EXPECT_EQ (serializeProgressionTokens (e.chordEditDraftTokens), "C Am G");
    EXPECT_EQ (e.statusLabel.getText(), "Status: Chord removed from draft");
    EXPECT_EQ (e.pianoRoll.chords.size(), 3u);
    EXPECT_FALSE (e.chordEditTokenOpen);
    EXPECT_FALSE (e.chordEditPopover.isEditing()) << "the popover waits without a chord";
    EXPECT_EQ (w.processor.getProgression(), "C Am F G") << "only Apply writes";
    // The undo works on the draft: the deleted F returns there, while the processor's progression
    // was never touched.
    EXPECT_TRUE (e.undoChordEditDraftEdit());
    EXPECT_EQ (draftTextOf (e), "C Am F G");
}

TEST (EditorTimelineInput, ADraftWithoutAnOpenChordFollowsVoicingKeyAndScaleChanges)
{
    VELMORAN_REQUIRE_DISPLAY();
    TimelineWindow w;
    auto& e = w.editor;
    e.applyShimmerLaneMode (VelmoranEditor::ShimmerLaneMode::top); // so that the shimmer voicing shows
    e.applyGlobalScaleSettings ("C", "Major", "120 BPM");

    // The chord editor opened, then a chord deleted from the draft: no chord is open.
    clickAt (e.pianoRoll, w.chordPoint (0));
    ASSERT_TRUE (waitUntil ([&] { return e.chordEditDraftActive; }, 2000));
    w.window->settle();
    clickAt (e.pianoRoll, w.chordPoint (2), {}, MouseButton::right);
    ASSERT_TRUE (waitUntil ([&] { return e.popupHost.getNumChildComponents() > 0; }, 2000));
    for (int i = 0; i < 4; ++i)
        pressKey (juce::KeyPress (juce::KeyPress::downKey));
    pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (waitUntil ([&] { return e.chordEditDraftTokens.size() == 3; }, 2000));
    // The state this test is about. With a chord open, the preview could be renewed by the popover
    // instead.
    ASSERT_FALSE (e.chordEditTokenOpen);
    w.window->settle();

    // What the roll shows is what "C Am G" plays with the settings of now.
    const auto expectPreviewIsCurrent = [&] (const juce::String& what)
    {
        // The expectation is computed afresh by the processor from the same text and the current
        // settings, so no note numbers are written down here and a stale preview shows as a
        // difference.
        const auto data = w.processor.makePianoRollRenderDataForProgression ("C Am G");
        EXPECT_EQ (e.pianoRoll.chords, data.chords) << what;
        EXPECT_EQ (e.pianoRoll.draftLayerNotes, data.layerNotes) << what;
    };
    expectPreviewIsCurrent ("after the delete");

    for (const auto& [combo, choice] : {std::pair{&e.bodyVoicingCombo, "Jazz"}, {&e.shimmerVoicingCombo, "Bassist"}})
    {
        // Kept to prove that the choice changes the notes at all; if it did not, a preview that is
        // never renewed would pass the comparison below.
        const auto before = e.pianoRoll.draftLayerNotes;
        chooseFromCombo (e, *combo, choice);
        EXPECT_NE (e.pianoRoll.draftLayerNotes, before) << choice << " voices the draft anew";
        expectPreviewIsCurrent (choice);
    }

    // The host's automation of a voicing reaches the draft with the next refresh.
    const auto beforeAutomation = e.pianoRoll.draftLayerNotes;
    // Host values run from 0 to 1: 4 / 6 is index 4 of the seven choices 0 to 6. Combo IDs start
    // at 1, hence the 5 expected below.
    setAsHost (w.processor, "bodyVoicing", 4.0f / 6.0f); // Pianist
    runMessagesFor (50);
    // The periodic refresh was stopped with the window's setup, so it is triggered by hand once
    // the pending messages have run.
    e.timerCallback (VelmoranEditor::kRefreshTimerId);
    ASSERT_EQ (e.bodyVoicingCombo.getSelectedId(), 5);
    EXPECT_NE (e.pianoRoll.draftLayerNotes, beforeAutomation);
    expectPreviewIsCurrent ("host automation");

    // The scale marks follow the key and the scale: C major is outside C minor, inside A minor.
    ASSERT_EQ (e.pianoRoll.chordInfos.size(), 3u);
    // In these checks 1 stands for a chord inside the scale and 2 for one outside it.
    EXPECT_EQ (e.pianoRoll.chordInfos[0].scaleFit, 1);
    chooseFromCombo (e, e.scaleCombo, "Minor");
    EXPECT_EQ (e.pianoRoll.chordInfos[0].scaleFit, 2) << "C in C minor";
    chooseFromCombo (e, e.keyCombo, "A");
    EXPECT_EQ (e.pianoRoll.chordInfos[0].scaleFit, 1) << "C in A minor";
    // The second chord, Am, is the tonic of A minor, so its numeral has to change along with the
    // key.
    EXPECT_EQ (e.pianoRoll.chordInfos[1].marker, "i");

    EXPECT_EQ (draftTextOf (e), "C Am G");
    EXPECT_EQ (w.processor.getProgression(), "C Am F G") << "only Apply writes";
    runMessagesFor (300); // the list's fade-out
    w.window->settle();
    savePng (captureOnScreen (e), "timeline/draft-after-settings");
}

TEST (EditorTimelineInput, TheFollowerLockEndsAnAuditionedChordAndTheReleaseSoundsNothing)
{
    VELMORAN_REQUIRE_DISPLAY();
    TimelineWindow w;
    auto& e = w.editor;

    // Finds the button by its type among the popover's direct children and returns null if there
    // is none, which the caller asserts.
    const auto holdButton = [&]() -> juce::Component*
    {
        for (auto* child : e.chordEditPopover.getChildren())
            if (dynamic_cast<HoldToPreviewButton*> (child) != nullptr)
                return child;
        return nullptr;
    };

    // Twice each, so that a hold cut short by the lock cannot spoil the next one.
    for (const auto fromPopover : {false, true, false, true})
    {
        SCOPED_TRACE (fromPopover ? "held in the chord editor" : "held in the timeline");

        if (fromPopover)
        {
            clickAt (e.pianoRoll, w.chordPoint (1));
            ASSERT_TRUE (waitUntil ([&] { return e.chordEditPopover.isVisible(); }, 2000));
            w.window->settle();
            auto* button = holdButton();
            ASSERT_NE (button, nullptr);
            pressAt (*button, button->getLocalBounds().getCentre());
            w.window->settle();
        }
        else
        {
            pressAt (e.pianoRoll, w.chordPoint (1));
            ASSERT_TRUE (waitUntil ([&] { return e.timelineHoldPreviewing; }, 2000));
        }

        const auto started = runBlock (w.processor);
        // Needed for the check after the lock: with nothing started, an empty block would equal
        // the empty list of ends and prove nothing.
        ASSERT_FALSE (started.empty()) << "the chord sounds";

        // Called directly, because the real mouse button is still held down on the chord at this
        // point.
        e.buttonClicked (&e.syncFollowerButton);
        ASSERT_EQ (w.processor.getSyncMode(), InstanceSync::Mode::follower);
        EXPECT_EQ (e.statusLabel.getText(), "Status: Sync Follower");
        EXPECT_FALSE (e.chordEditPopover.isVisible());
        EXPECT_FALSE (e.chordEditDraftActive);
        EXPECT_EQ (runBlock (w.processor), endsOf (started)) << "the lock ends every auditioned note";

        // The button comes up only after the lock, so the release reaches an editor whose audition
        // has already ended.
        releaseButton();
        w.window->settle();
        EXPECT_TRUE (runBlock (w.processor).empty()) << "the release sounds nothing more";
        EXPECT_FALSE (e.timelinePressActive);
        EXPECT_FALSE (e.chordEditPopover.isVisible()) << "the locked roll ignores the release";

        // Lifts the lock again, so that the next round can press on the timeline or open the chord
        // editor.
        e.buttonClicked (&e.syncOffButton);
        ASSERT_EQ (w.processor.getSyncMode(), InstanceSync::Mode::off);
        w.window->settle();
    }
}

TEST (EditorTimelineInput, TypingSubmitsAfterThePauseAndReturnSubmitsAtOnce)
{
    VELMORAN_REQUIRE_DISPLAY();
    TimelineWindow w;
    auto& e = w.editor;

    e.openProgressionTextPanel();
    w.window->settle();
    ASSERT_TRUE (e.progressionTextEditor.hasKeyboardFocus (false));
    // With everything selected, the first typed character replaces the old progression instead of
    // adding to it.
    e.progressionTextEditor.selectAll();

    // The uneven spacing is intended: the text submitted later must have single spaces, while the
    // lower-case chord names stay as typed.
    ASSERT_TRUE (typeText ("dm7 g7   Cmaj7:2"));
    EXPECT_EQ (e.statusLabel.getText(), "Status: Typing...");
    EXPECT_EQ (w.processor.getProgression(), "C Am F G") << "nothing before the pause";
    // Waits for any change rather than for the right text, so a wrong result appears in the
    // comparison below and not as a mere timeout.
    ASSERT_TRUE (waitUntil ([&] { return w.processor.getProgression() != "C Am F G"; }, 2000));

    EXPECT_EQ (w.processor.getProgression(), "dm7 g7 Cmaj7:2");
    EXPECT_EQ (w.processor.getSectionChain().sections[0].progression, "dm7 g7 Cmaj7:2");
    EXPECT_EQ (e.progressionTextEditor.getText(), "dm7 g7 Cmaj7:2") << "the field shows the normalised text";
    EXPECT_EQ (e.statusLabel.getText(), "Status: Progression generated");
    // Writing the normalised text back into the field must not count as typing, or the field would
    // submit itself again.
    EXPECT_FALSE (e.isTimerRunning (VelmoranEditor::kTypingTimerId)) << "no second pause starts";

    e.progressionTextEditor.moveCaretToEnd();
    ASSERT_TRUE (typeText (" Am"));
    pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    // No wait here: Return has to submit within the key press and cancel the pause that typing "
    // Am" had started.
    EXPECT_EQ (w.processor.getProgression(), "dm7 g7 Cmaj7:2 Am");
    EXPECT_FALSE (e.isTimerRunning (VelmoranEditor::kTypingTimerId));
    savePng (captureOnScreen (e), "timeline/typed-progression");
}
