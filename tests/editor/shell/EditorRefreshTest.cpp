// The editor following its processor: every change made outside the editor (host automation,
// the AI client's files, a leader's update, a host state restore, the playing section under
// Auto-Advance) reaches the widgets in one refresh, and the status line tells what is going on.
// The refresh timer is stopped: each test runs the ticks itself, so "one tick" is exact, while
// the message loop delivers the processor's own asynchronous work (parameters, bridge, sync).

#include "processor/VelmoranInstanceSync.h"
#include "tests/arrangement/PlaybackTestSupport.h"
#include "tests/editor/shell/EditorTestSupport.h"
#include "tests/editor/support/MessageLoop.h"
#include "tests/processor/ProcessorTestSupport.h"
#include "tests/support/TestTime.h"

#include <gtest/gtest.h>

using namespace velmoran::test;
using InstanceSync::Mode;

namespace
{
// The status line's text colours. The first one covers more than running work: warnings, sounding
// notes and the take-over notice use it too.
constexpr juce::uint32 kBusy = 0xFFF9E2AF;
constexpr juce::uint32 kReady = 0xFFA6E3A1;
constexpr juce::uint32 kExternal = 0xFFCBA6F7;

juce::uint32 statusColour (VelmoranEditor& editor)
{
    return editor.statusLabel.findColour (juce::Label::textColourId).getARGB();
}

/** An editor on a processor with three sections whose refresh runs only when a test says. */
class EditorRefresh : public ::testing::Test
{
protected:
    // The timer is stopped before anything is awaited, since waiting runs the message loop and
    // would let refreshes through. The tick at the end brings the widgets level with the first
    // compile. If the assertion fails, the test body does not run.
    void SetUp() override
    {
        fixture = std::make_unique<EditorFixture> (3);
        editor().stopTimer (VelmoranEditor::kRefreshTimerId);
        ASSERT_TRUE (waitForCompile());
        tick();
    }

    void TearDown() override { fixture.reset(); }

    VelmoranProcessor& processor() { return *fixture->processor; }
    VelmoranEditor& editor() { return *fixture->editor; }

    // Calls the timer's own callback directly, so the refresh has run to its end when this
    // returns.
    void tick() { editor().timerCallback (VelmoranEditor::kRefreshTimerId); }

    // Returns false when the time runs out, so callers wrap it in an assertion. Widgets show the
    // result only after a further tick.
    bool waitForCompile()
    {
        return waitUntil ([this] { return !processor().isCompilePending(); }, 5000);
    }

    /** The edited section and section 0 take this progression, as the editor's own edit would. */
    void setFirstProgression (const juce::String& progression)
    {
        // The chain is a copy, so the edit counts only once it is set back. Setting it changes the
        // list and applySection the edited section; with one of the two calls missing they would
        // disagree. Nothing here waits for the compile.
        auto chain = processor().getSectionChain();
        chain.sections[0].progression = progression;
        processor().setSectionChain (chain);
        processor().applySection (chain.sections[0]);
    }

    std::unique_ptr<EditorFixture> fixture;
};

juce::StringArray sectionNames (const std::vector<SectionMode::SectionData>& sections)
{
    juce::StringArray names;
    for (const auto& section : sections)
        names.add (section.name);
    return names;
}
} // namespace

// Sets parameters as a host would, checks that the widgets still hold their old values, and then
// expects a single tick to move them all.
TEST_F (EditorRefresh, HostAutomationReachesTheArrangementControlsInOneTick)
{
    ASSERT_EQ (editor().bodyVoicingCombo.getSelectedId(), 3) << "Smooth to start with";
    ASSERT_TRUE (editor().legatoButton.getToggleState()) << "body legato to start with";

    // A normalised value picks one of seven steps, and combo ids start at 1: 4/6 is step 4 and id
    // 5, 6/6 is step 6 and id 7. The starting id 3 is therefore step 2.
    setAsHost (processor(), "bodyVoicing", 4.0f / 6.0f);    // Pianist
    setAsHost (processor(), "shimmerVoicing", 6.0f / 6.0f); // Jazz
    setAsHost (processor(), "bodyLegato", 0.0f);
    setAsHost (processor(), "outputLayerMode", 1.0f / 6.0f); // Bass
    // Delivers the parameter changes to the processor. With the refresh timer stopped the editor's
    // widgets stay as they are, which the next line checks.
    pumpMessages();
    ASSERT_EQ (editor().bodyVoicingCombo.getSelectedId(), 3) << "nothing moves before the tick";

    tick();
    EXPECT_EQ (editor().bodyVoicingCombo.getSelectedId(), 5);
    EXPECT_EQ (editor().bodyVoicingKnob.getValue(), 5.0);
    EXPECT_EQ (editor().shimmerVoicingCombo.getSelectedId(), 7);
    EXPECT_EQ (editor().shimmerVoicingKnob.getValue(), 7.0);
    EXPECT_FALSE (editor().legatoButton.getToggleState()) << "the Body tab shows body legato";
    EXPECT_FALSE (editor().pianoRoll.bodyLegato);
    EXPECT_TRUE (editor().bassOutputPill.getToggleState());
    EXPECT_FALSE (editor().allOutputPill.getToggleState());
}

// Plays the client's part with real files: it reads the project, changes two sections, sends the
// project back and follows the editor's message through its hold. The hold is moved by hand, so
// the test need not sleep for two seconds.
TEST_F (EditorRefresh, AnAiClientChangeThroughTheBridgeFilesIsShownAndHeldForTwoSeconds)
{
    auto* bridge = processor().getMcpBridge();
    ASSERT_NE (bridge, nullptr);
    // The folder belongs to this processor's instance id, so requests from the test do not reach
    // another running instance.
    const auto folder = juce::File ("~/.config/TARVIK/MCP/bridge/v1/instances").getChildFile (bridge->getInstanceId());
    int counter = 0;

    // A client's request file and the bridge's answer, written and read as files.
    const auto call = [&] (const juce::String& operation, juce::NamedValueSet members)
    {
        // The var takes shared ownership of the object, so the plain pointer stays valid as long
        // as json lives and must not be deleted.
        auto* request = new juce::DynamicObject();
        const juce::var json (request);
        const auto id = "refresh-" + juce::String (++counter);
        const auto now = juce::Time::currentTimeMillis();
        request->setProperty ("format", "tarvik-mcp-request");
        request->setProperty ("version", 1);
        request->setProperty ("requestId", id);
        request->setProperty ("instanceId", bridge->getInstanceId());
        request->setProperty ("operation", operation);
        request->setProperty ("createdAtMs", now);
        request->setProperty ("expiresAtMs", now + 60000);
        // Adds what the operation needs beyond the common members, such as the project and the
        // expected revision for set_json; get_json passes none.
        for (const auto& member : members)
            request->setProperty (member.name, member.value);

        // Written under another name and then renamed, so the .json file appears only once its
        // text is complete.
        const auto staging = folder.getChildFile ("requests/" + id + ".part");
        EXPECT_TRUE (staging.replaceWithText (juce::JSON::toString (json), false, false, nullptr));
        EXPECT_TRUE (staging.moveFileTo (folder.getChildFile ("requests/" + id + ".json")));

        juce::var response;
        waitUntil (
            [&]
            {
                // A file that is absent or not yet complete does not parse to an object, so the
                // wait goes on. After a timeout the caller gets a value without "ok", which its
                // assertion reports.
                response = juce::JSON::parse (folder.getChildFile ("responses/" + id + ".json"));
                return response.isObject();
            },
            5000);
        return response;
    };

    // The request folder has to exist before the first request can be placed there, and the bridge
    // may still be starting up.
    ASSERT_TRUE (waitUntil ([&] { return folder.getChildFile ("requests").isDirectory(); }, 5000));
    const auto read = call ("get_json", {});
    ASSERT_TRUE ((bool)read["ok"]) << juce::JSON::toString (read);

    // A deep copy, so the edits below leave the answer in "read" as it came. The array pointer
    // taken next points into this copy and is good only while it lives.
    auto project = read["project"].clone();
    auto* sections = project["sections"].getArray();
    ASSERT_EQ (sections->size(), 3);
    (*sections)[0].getDynamicObject()->setProperty ("progression", "Dm7:1 G7:1 Cmaj7:2");
    (*sections)[2].getDynamicObject()->setProperty ("name", "Outro");

    juce::NamedValueSet members;
    // The whole project goes back together with the revision it was read at, which tells the
    // bridge what the change was based on.
    members.set ("project", project);
    members.set ("expectedRevision", read["revision"]);
    members.set ("changeId", "refresh-change");
    const auto changed = call ("set_json", members);
    ASSERT_TRUE ((bool)changed["ok"]) << juce::JSON::toString (changed);
    ASSERT_NE (editor().statusLabel.getText(), "Status: Updated by Tarvik MCP") << "nothing moves before the tick";

    // Taken before the tick, so the hold must end at least 2000 ms after this moment however long
    // the tick itself takes.
    const auto shownAt = juce::Time::getMillisecondCounter();
    tick();
    EXPECT_EQ (editor().statusLabel.getText(), "Status: Updated by Tarvik MCP");
    EXPECT_EQ (statusColour (editor()), kExternal);
    EXPECT_GE (editor().statusHoldUntilMs, shownAt + 2000);
    EXPECT_EQ (sectionNames (editor().sectionRow.sections), juce::StringArray ({"A", "B", "Outro"}));
    // The editor is compared with the processor's text, not with the string that was sent. Of the
    // sent progression only the beginning is checked, so the processor may write it in its own
    // form.
    EXPECT_EQ (editor().progressionTextEditor.getText(), processor().getProgression());
    EXPECT_TRUE (processor().getProgression().startsWith ("Dm7")) << processor().getProgression();

    // The recompile finishing within the hold does not replace the message. A busy machine may
    // take longer than the hold to compile, so the hold is stretched until the compile is done.
    editor().statusHoldUntilMs = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (waitLimitMs (5000));
    ASSERT_TRUE (waitForCompile());
    tick();
    EXPECT_EQ (editor().statusLabel.getText(), "Status: Updated by Tarvik MCP");

    // Once the hold has passed, the refresh writes its own status again.
    editor().statusHoldUntilMs = juce::Time::getMillisecondCounter();
    tick();
    EXPECT_EQ (editor().statusLabel.getText(), "Status: Ready");
    EXPECT_EQ (statusColour (editor()), kReady);
}

// The selected index is 0 before and after the restore, so a refresh that looked only for a
// changed index would miss the new document. Every value restored here therefore has to be noticed
// in another way.
TEST_F (EditorRefresh, AHostStateRestoreKeepingTheSelectionIsShownWhole)
{
    // Another session: other sections, key, tempo and arrangement, section 0 still selected.
    VelmoranProcessor other;
    SectionMode::SectionChain chain;
    for (const auto* name : {"Verse", "Chorus"})
    {
        SectionMode::SectionData section;
        section.name = name;
        section.progression = "Em C G D";
        section.scale = "Minor";
        section.rootKey = "E";
        section.suggestedBpm = "100 BPM";
        section.arrangeBassAddFifth = true;
        section.bassOctave = -2;
        chain.sections.push_back (section);
    }
    other.setSectionChain (chain);
    other.setSelectedSectionViewIndex (0);
    other.applySection (chain.sections[0]);
    {
        // A damaged body voicing: it plays as Smooth, so it shows as Smooth.
        const juce::ScopedLock lock (other.stateLock);
        // Both fields get the out-of-range number, and the tree is rebuilt under the same lock so
        // that it agrees with them before the session is saved.
        other.persistentState.bodyVoicing = other.persistentState.inversionType = 99;
        other.rebuildStateTreeLocked();
    }
    juce::MemoryBlock session;
    other.getStateInformation (session);

    // Moves the combo away from Smooth first. Otherwise the id 3 expected after the restore could
    // simply be the one it started with.
    setAsHost (processor(), "bodyVoicing", 4.0f / 6.0f); // Pianist
    pumpMessages();
    tick();
    ASSERT_EQ (editor().bodyVoicingCombo.getSelectedId(), 5);

    ASSERT_EQ (processor().getSelectedSectionViewIndex(), 0);
    processor().setStateInformation (session.getData(), (int)session.getSize());
    ASSERT_EQ (processor().getSelectedSectionViewIndex(), 0);
    pumpMessages();

    tick();
    EXPECT_EQ (sectionNames (editor().sectionRow.sections), juce::StringArray ({"Verse", "Chorus"}));
    EXPECT_EQ (editor().sectionNameLabel.getText().contains ("Verse"), true) << editor().sectionNameLabel.getText();
    EXPECT_EQ (editor().progressionTextEditor.getText(), processor().getProgression());
    EXPECT_TRUE (editor().progressionTextEditor.getText().startsWith ("Em"))
        << editor().progressionTextEditor.getText();
    EXPECT_EQ (editor().keyCombo.getText(), "E");
    EXPECT_EQ (editor().scaleCombo.getText(), "Minor");
    EXPECT_EQ (editor().bpmValueLabel.getText(), "100");
    EXPECT_TRUE (editor().bassAddFifthButton.getToggleState());
    // An octave of -2 is shown as id 3, since combo ids count entries and not octaves.
    EXPECT_EQ (editor().bassOctaveCombo.getSelectedId(), 3);
    EXPECT_EQ (editor().bodyVoicingCombo.getSelectedId(), 3);
    EXPECT_EQ (editor().bodyVoicingKnob.getValue(), 3.0);
}

TEST_F (EditorRefresh, AnOlderSessionsProgressionRestoredWhileTheEditorIsOpenBecomesSectionA)
{
    // An earlier version's state holds a progression and no sections.
    const auto older = makeBlob (R"(<Velmoran progression="Em C G D" rootKey="E" scale="Minor"/>)");
    processor().setStateInformation (older.getData(), (int)older.getSize());
    pumpMessages();
    tick();

    const auto chain = processor().getSectionChain();
    // The three sections from the set-up must be gone, not merely joined by a new one. Asserted
    // because the next lines read the first element.
    ASSERT_EQ (chain.sections.size(), 1u);
    EXPECT_EQ (chain.sections[0].name, "A");
    EXPECT_EQ (chain.sections[0].progression, "Em C G D");
    EXPECT_EQ (processor().getProgression(), "Em C G D");
    EXPECT_EQ (editor().progressionTextEditor.getText(), "Em C G D");
}

// One block is processed at the same beat in both modes, so the section parameter alone decides
// whether the selection moves. With four beats to a bar the first section covers beats 0 to 16 and
// the second 16 to 32, which puts beat 20 at index 1.
TEST_F (EditorRefresh, TheSelectedSectionFollowsThePlayingOneOnlyUnderAutoAdvance)
{
    // Sections of 4, 4 and 3 bars; beat 20 lies in the second one when the chain is laid out.
    constexpr double kSampleRate = 48000.0;
    constexpr int kBlock = 256;
    processor().prepareToPlay (kSampleRate, kBlock);
    TestPlayHead head;
    processor().setPlayHead (&head);
    // No audio channels are needed, because only the position and the MIDI output matter here.
    juce::AudioBuffer<float> audio (0, kBlock);
    juce::MidiBuffer midi;
    // Runs exactly one block at the given beat. The MIDI buffer is reused, so it is emptied first.
    const auto playAt = [&] (double ppq)
    {
        head.setPlaying (ppq);
        midi.clear();
        processor().processBlock (audio, midi);
    };

    // A normal section step: the host plays section 0 and the editor leaves the selection be.
    setAsHost (processor(), "activeSection", 0.0f);
    pumpMessages();
    playAt (20.0);
    tick();
    EXPECT_FALSE (editor().autoAdvanceButton.getToggleState());
    EXPECT_EQ (processor().getSelectedSectionViewIndex(), 0);
    // -1 stands for no followed section, both here and after the transport stops.
    EXPECT_EQ (editor().followedSectionIndex, -1);

    // The last step is Auto-Advance: the playing section becomes the selected and edited one.
    setAsHost (processor(), "activeSection", 1.0f);
    pumpMessages();
    playAt (20.0);
    // The index is already set by the audio block. The tick that follows only carries it over to
    // the selection and the widgets.
    ASSERT_EQ (processor().getActiveSectionIndex(), 1);
    tick();
    EXPECT_TRUE (editor().autoAdvanceButton.getToggleState());
    EXPECT_EQ (processor().getSelectedSectionViewIndex(), 1);
    EXPECT_EQ (editor().sectionRow.selectedIndex, 1);
    EXPECT_EQ (editor().sectionRow.playingIndex, 1);
    EXPECT_EQ (processor().getProgression(), processor().getSectionChain().sections[1].progression);
    EXPECT_EQ (editor().progressionTextEditor.getText(), processor().getProgression());
    EXPECT_TRUE (editor().pianoRoll.showPlayhead) << "the playing section is the one shown";

    // Stopping forgets the followed section; the selection stays.
    head.setStopped (20.0);
    midi.clear();
    processor().processBlock (audio, midi);
    tick();
    EXPECT_EQ (editor().followedSectionIndex, -1);
    EXPECT_EQ (editor().sectionRow.playingIndex, -1);
    EXPECT_EQ (processor().getSelectedSectionViewIndex(), 1);

    // The play head is a local object and the processor lives on until TearDown, so the pointer
    // has to be taken back before this function ends.
    processor().setPlayHead (nullptr);
    processor().releaseResources();
}

// Goes through the status line's texts from idle to a running compile, then through messages set
// from outside the refresh. All steps share one processor, and each builds on what the step before
// has left.
TEST_F (EditorRefresh, StatusTextsColoursAndHolds)
{
    constexpr double kSampleRate = 48000.0;
    constexpr int kBlock = 256;
    TestPlayHead head;

    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        const char* text;
        juce::uint32 colour;
    };

    // The order matters: "Xq7 Yz9" contains no chord at all, so the result kept is the one
    // compiled from "C Xq7 G" just before. The last case returns to a plain progression, which
    // removes the warning.
    const Case cases[] = {
        {"idle", [] {}, "Status: Ready", kReady},
        {"a token not recognised", [&] { setFirstProgression ("C Xq7 G"); }, "Status: Warning - Unrecognized: Xq7",
         kBusy},
        {"nothing recognised, the last result kept", [&] { setFirstProgression ("Xq7 Yz9"); },
         "Status: Using last valid result - Unrecognized: Xq7, Yz9", kBusy},
        {"notes sounding",
         [&]
         {
             // The compile has to finish before the block runs, so that there is a chord to start
             // at beat 0.5. No further block follows, so the notes still sound when the tick reads
             // the status.
             setFirstProgression ("C Am F G");
             ASSERT_TRUE (waitForCompile());
             processor().prepareToPlay (kSampleRate, kBlock);
             processor().setPlayHead (&head);
             head.setPlaying (0.5);
             juce::AudioBuffer<float> audio (0, kBlock);
             juce::MidiBuffer midi;
             processor().processBlock (audio, midi);
             processor().setPlayHead (nullptr);
         },
         "Status: Generating...", kBusy},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.arrange();
        ASSERT_TRUE (waitForCompile());
        tick();
        EXPECT_EQ (editor().statusLabel.getText(), juce::String (c.text));
        EXPECT_EQ (statusColour (editor()), c.colour);
    }
    processor().releaseResources();

    // A compile still running: the compile thread waits for the document, held here.
    {
        // The lock is re-entrant, so the tick can take it again on this thread while the compile
        // thread has to wait. That keeps the compile pending for as long as the block lasts.
        const juce::ScopedLock lock (processor().stateLock);
        processor().requestRecompile();
        tick();
        EXPECT_EQ (editor().statusLabel.getText(), "Status: Compiling...");
        EXPECT_EQ (statusColour (editor()), kBusy);
    }
    // Must stay outside the block above: with the lock still held the compile could never finish.
    ASSERT_TRUE (waitForCompile());

    // Ready restores the plain cursor and tooltip that an update notice had set.
    editor().statusLabel.setTooltip ("Open Velmoran download page");
    tick();
    EXPECT_EQ (editor().statusLabel.getText(), "Status: Ready");
    EXPECT_EQ (editor().statusLabel.getTooltip(), "");

    // An event's message without a hold lasts until the next tick; one with a hold outlives it.
    editor().sectionRenameDialog.onStatus ("Section name is already used");
    EXPECT_EQ (editor().statusLabel.getText(), "Section name is already used");
    EXPECT_EQ (statusColour (editor()), kBusy);
    tick();
    EXPECT_EQ (editor().statusLabel.getText(), "Status: Ready");
}

TEST_F (EditorRefresh, HeaderActionsAndMoodPanelSettingsReachTheDocument)
{
    // Reads the document under its lock instead of asking the widget, so the checks show that
    // opening and closing the panel is stored as well.
    const auto moodVisible = [this]
    {
        const juce::ScopedLock lock (processor().stateLock);
        return processor().persistentState.moodVisible;
    };

    editor().buttonClicked (&editor().moodGeneratorButton);
    EXPECT_TRUE (editor().moodGenerator.isVisible());
    EXPECT_TRUE (moodVisible());
    editor().moodGenerator.onClose();
    EXPECT_FALSE (editor().moodGenerator.isVisible());
    EXPECT_FALSE (moodVisible());

    editor().buttonClicked (&editor().helpButton);
    EXPECT_TRUE (editor().helpComponent.isVisible());
    EXPECT_TRUE (editor().modalScrim.isVisible());
    editor().buttonClicked (&editor().helpButton);
    EXPECT_FALSE (editor().helpComponent.isVisible());
    EXPECT_FALSE (editor().modalScrim.isVisible());

    // Bars typed into the mood panel: a decimal number, 16 without one, at most 128.
    const std::pair<const char*, int> bars[] = {{"300", 128}, {"0", 16}, {"none", 16},
                                                {"-5", 16},   {"8", 8},  {"99999999999999999999999", 128}};
    for (const auto& [text, stored] : bars)
    {
        // The text is set silently and the callback is then called once by hand, so each value
        // reaches the document by a single known path. The long row of digits is too large for an
        // int and still has to end at 128.
        editor().moodGenerator.barsBox.setText (text, juce::dontSendNotification);
        editor().moodGenerator.onSettingsChanged();
        const juce::ScopedLock lock (processor().stateLock);
        EXPECT_EQ (processor().persistentState.moodBars, stored) << text;
    }
}

TEST_F (EditorRefresh, TheHoveredChordIsDescribedUnderThePianoRoll)
{
    setFirstProgression ("C R G7{TT}");
    ASSERT_TRUE (waitForCompile());
    tick();
    ASSERT_EQ (editor().pianoRoll.chords.size(), 3u);

    // The three tokens become a chord, a rest and a chord whose text in braces follows the bar
    // sign. Index 3 lies one past the last chord: it must give an empty description and must not
    // be read from the list.
    const std::pair<int, const char*> cases[] = {{0, "C"}, {1, "Rest"}, {2, "G7 | TT"}, {3, ""}};
    for (const auto& [index, text] : cases)
    {
        // Emptied before each tick, so the hint has to be written anew every time and cannot be
        // left over from the case before.
        editor().hoverHelpLabel.setText ({}, juce::dontSendNotification);
        editor().pianoRoll.hoveredIndex = index;
        tick();
        EXPECT_EQ (editor().pianoRollInfoLabel.getText(), juce::String (text)) << index;
        EXPECT_EQ (editor().hoverHelpLabel.getText(), "Click to edit; hold to preview") << index;
    }

    editor().pianoRoll.hoveredIndex = -1;
    tick();
    EXPECT_EQ (editor().pianoRollInfoLabel.getText(), "");
}

TEST_F (EditorRefresh, OnlyANewCompileMakesATickTakeTheChordsAgain)
{
    // Taking the chords in means comparing and measuring all of them; a tick with nothing new
    // must not, however long the section.
    auto& roll = editor().pianoRoll;
    int measured = 0;
    // Wraps the callback that is already there. The old one is copied into the lambda before the
    // assignment, so calling it runs the editor's own reaction and not this wrapper again.
    roll.onSizeChanged = [&measured, shown = roll.onSizeChanged]
    {
        ++measured;
        shown();
    };

    struct Step
    {
        const char* what;
        const char* progression; // a new one to compile before the tick, or none
        bool measured;
    };
    const Step steps[] = {
        {"nothing new", nullptr, false},
        {"a new compile", "Dm7 G7 Cmaj7 A7", true},
        {"nothing new again", nullptr, false},
    };

    for (const auto& step : steps)
    {
        if (step.progression != nullptr)
        {
            setFirstProgression (step.progression);
            ASSERT_TRUE (waitForCompile());
        }

        // Reset after the compile and directly before the tick, so calls made while waiting are
        // not counted. Only zero or more than zero matters, not how often the roll measures
        // itself.
        measured = 0;
        tick();
        EXPECT_EQ (measured > 0, step.measured) << step.what;
    }

    // Shows that skipping idle ticks lost nothing: the roll holds the chords of the latest
    // compile.
    EXPECT_EQ (roll.chords, processor().getChords());
    EXPECT_EQ (roll.chords.size(), 4u);
}

TEST_F (EditorRefresh, AFollowerCannotOpenTheMoodPanel)
{
    // Becoming a follower needs no leader here. The mode is switched off again at the end, so the
    // processor does not leave the test as a follower.
    ASSERT_TRUE (processor().setSyncMode (Mode::follower));
    editor().buttonClicked (&editor().moodGeneratorButton);
    EXPECT_FALSE (editor().moodGenerator.isVisible());
    ASSERT_TRUE (processor().setSyncMode (Mode::off));
}

//==============================================================================
// Two instances on one leader file, as two plug-ins in one host.
TEST_F (EditorRefresh, ALeadersUpdateReachesTheFollowersEditorAndATakeOverIsReported)
{
    // The leader has no editor; it stands for the other plug-in. Its "70-90 BPM" differs from the
    // follower's own document, so the label shows where the value came from.
    VelmoranProcessor leader;
    loadDocument (leader, 3, "70-90 BPM");
    ASSERT_TRUE (leader.setSyncMode (Mode::leader));
    ASSERT_TRUE (processor().setSyncMode (Mode::follower));
    pumpMessages();
    tick();
    EXPECT_TRUE (editor().syncFollowerButton.getToggleState());
    EXPECT_EQ (editor().bpmValueLabel.getText(), "70-90");

    // The leader edits its first section and key, keeping its selection.
    auto chain = leader.getSectionChain();
    chain.sections[0].progression = "Bb F Gm Eb";
    chain.sections[0].rootKey = "A#";
    chain.sections[1].name = "Bridge";
    leader.setSectionChain (chain);
    leader.applySection (chain.sections[0]);
    // Waits on the processor alone. The limit allows for about 30 polls, and the editor must still
    // show the old text afterwards because no tick has run.
    ASSERT_TRUE (waitUntil ([&] { return processor().getProgression() == leader.getProgression(); }, 3000))
        << "the follower polls every 100 ms";
    ASSERT_NE (editor().progressionTextEditor.getText(), leader.getProgression()) << "nothing moves before the tick";

    tick();
    EXPECT_EQ (editor().progressionTextEditor.getText(), leader.getProgression());
    EXPECT_EQ (sectionNames (editor().sectionRow.sections), juce::StringArray ({"A", "Bridge", "C"}));
    EXPECT_EQ (editor().keyCombo.getText(), "A#");
    // Index 0 is a real chord, for which an instance outside sync shows the name, so the empty
    // text comes from the lock and not from a missing chord.
    editor().pianoRoll.hoveredIndex = 0;
    tick();
    EXPECT_EQ (editor().pianoRollInfoLabel.getText(), "") << "a locked follower shows no chord details";
    editor().pianoRoll.hoveredIndex = -1;

    // This instance leads; another one takes the lead by force.
    ASSERT_TRUE (leader.setSyncMode (Mode::off));
    // The old leader has stepped down just before, so this instance gets the lead without force.
    // The take-over below then has a leader to replace.
    ASSERT_TRUE (processor().setSyncMode (Mode::leader));
    tick();
    ASSERT_TRUE (editor().syncLeaderButton.getToggleState());
    ASSERT_TRUE (leader.takeOverSyncLeadership());

    // A single tick has to notice the loss, switch the mode to off and write the notice. The
    // second tick would write its ordinary status again if the notice were not held.
    tick();
    EXPECT_EQ (processor().getSyncMode(), Mode::off);
    EXPECT_TRUE (editor().syncOffButton.getToggleState());
    EXPECT_EQ (editor().statusLabel.getText(), "Status: Sync leadership was taken over");
    EXPECT_EQ (statusColour (editor()), kBusy);
    tick();
    EXPECT_EQ (editor().statusLabel.getText(), "Status: Sync leadership was taken over") << "held";
}
