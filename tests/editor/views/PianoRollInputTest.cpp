// The piano roll under real X input: which callbacks hover, presses, drags and releases reach,
// in the header, on chords, in the add-chord column, while the host plays and on a follower.

#include "editor/views/PianoRollComponent.h"
#include "tests/editor/support/EditorTestKit.h"
#include "tests/editor/views/ViewTestSupport.h"

#include <gtest/gtest.h>

using namespace velmoran::test;

namespace
{
// A 600 x 300 roll at the top-left of a larger window: three one-bar chords across the chord
// area (560 px, so about 187 px each) and the add-chord column at x 560..600 below y 36.
class RollEditor : public juce::Component
{
public:
    explicit RollEditor (VelmoranProcessor& processor) : roll (processor)
    {
        // Chord i starts at bar i and lasts one bar, so the three chords split the 560 px evenly:
        // x 100 falls in chord 0, x 300 in chord 1 (300 / 187 is about 1.6) and x 450 in chord 2.
        for (auto i = 0; i < 3; ++i)
            roll.chords.push_back (makeChord ("C", i, 1.0));

        roll.showAddChordColumn = true;

        // Point::toString gives "x, y", so a press at (300, 150) on chord 1 is logged as "down 1
        // 300, 150", the exact text the tests expect.
        const auto at = [] (juce::Point<int> p) { return " " + p.toString(); };
        roll.onHoverChanged = [this] (int index)
        {
            // Once this callback is set, the index is written back here, so later moves are
            // compared with the chord last reported.
            roll.hoveredIndex = index; // as the owner does
            log.add ("hover " + juce::String (index));
        };
        roll.onAddColumnHoverChanged = [this] (bool hovered) { log.add (hovered ? "column on" : "column off"); };
        roll.onChordMouseDown = [this, at] (int index, juce::Component*, juce::Point<int> p) { log.add ("down " + juce::String (index) + at (p)); };
        // Drags go into their own array, so the log reads the same however many moves a gesture is
        // split into.
        roll.onChordDrag = [this] (int index, juce::Component*, juce::Point<int>) { drags.add (index); };
        roll.onChordMouseUp = [this, at] (int index, juce::Component*, juce::Point<int> p) { log.add ("up " + juce::String (index) + at (p)); };
        roll.onRightClick = [this] (int index, juce::Component* source, juce::Point<int> screen)
        {
            log.add ("right " + juce::String (index));
            // Checked on each right click, in whichever test makes it: the component handed over
            // has to be the roll itself.
            EXPECT_EQ (source, &roll);
            lastScreenPosition = screen;
        };
        roll.onEmptyClick = [this] { log.add ("empty"); };
        roll.onAddChordColumnClick = [this] { log.add ("add"); };

        addAndMakeVisible (roll);
        // The window is 100 px wider and higher than the roll, which gives the tests a spot such
        // as (650, 350) that is inside the editor but off the roll.
        setSize (700, 400);
        roll.setBounds (0, 0, 600, 300);
    }

    /** Leaves hover to the roll itself, so that the log holds presses and releases only. */
    void ignoreHover()
    {
        roll.onHoverChanged = nullptr;
        roll.onAddColumnHoverChanged = nullptr;
        // The pointer may have been over the roll when the window appeared.
        log.clear();
    }

    /** Checks and clears what the callbacks recorded. */
    void expectLog (const juce::StringArray& expected, const char* what)
    {
        // Joining the entries compares their order as well as their content, and a failure prints
        // the whole sequence. Since the log is cleared afterwards, each check covers only what
        // happened since the one before.
        EXPECT_EQ (log.joinIntoString (" | "), expected.joinIntoString (" | ")) << what;
        log.clear();
    }

    PianoRollComponent roll;
    juce::StringArray log;
    juce::Array<int> drags;
    juce::Point<int> lastScreenPosition;
};

class PianoRollInput : public testing::Test
{
protected:
    // One processor serves the whole suite: it is made before the first test and destroyed after
    // the last, while each test builds its own editor and window around it.
    static void SetUpTestSuite() { processor = std::make_unique<VelmoranProcessor>(); }
    static void TearDownTestSuite() { processor.reset(); }

    static std::unique_ptr<VelmoranProcessor> processor;
};

std::unique_ptr<VelmoranProcessor> PianoRollInput::processor;
} // namespace

TEST_F (PianoRollInput, HoverFollowsChordsAndTheAddColumn)
{
    VELMORAN_REQUIRE_DISPLAY();

    RollEditor editor (*processor);
    TestWindow window (editor);
    auto& roll = editor.roll;
    // Start from outside the roll, wherever the window appeared under the pointer.
    movePointer (editor, { 650, 350 });
    // Moving off the roll may itself have logged a hover change; dropping it makes "hover 0" the
    // first entry the next check can see.
    editor.log.clear();

    movePointer (roll, { 100, 150 });
    editor.expectLog ({ "hover 0" }, "onto chord 0");
    movePointer (roll, { 300, 150 });
    editor.expectLog ({ "hover 1" }, "onto chord 1");
    movePointer (roll, { 580, 150 });
    // Both changes come from a single move, and their order is part of the check: the column
    // reports first, then the chord is given up.
    editor.expectLog ({ "column on", "hover -1" }, "from a chord straight into the column");
    EXPECT_TRUE (roll.addChordColumnHovered);
    movePointer (roll, { 300, 20 });
    // The hovered chord is already -1 after the column, so only the column's change is logged; a
    // repeated "hover -1" would fail here.
    editor.expectLog ({ "column off" }, "into the header's top: no chord there");
    movePointer (roll, { 300, 150 });
    // The way back onto chord 1 logs a hover that was checked above. It only sets up a hovered
    // chord for the pointer to leave.
    editor.log.clear();
    movePointer (editor, { 650, 350 });
    editor.expectLog ({ "hover -1" }, "leaving the roll");
}

TEST_F (PianoRollInput, PressesDragsAndReleasesReachTheirCallbacks)
{
    VELMORAN_REQUIRE_DISPLAY();

    RollEditor editor (*processor);
    TestWindow window (editor);
    auto& roll = editor.roll;
    editor.ignoreHover();

    clickAt (roll, { 300, 150 });
    editor.expectLog ({ "down 1 300, 150", "up 1 300, 150" }, "a click on chord 1");

    drag (roll, { 100, 150 }, { 300, 150 }, 4);
    editor.expectLog ({ "down 0 100, 150", "up 1 300, 150" }, "a drag from chord 0 to chord 1");
    // This stops the test before getFirst, which returns 0 for an empty juce::Array and would then
    // pass for chord 0.
    ASSERT_EQ (editor.drags.size(), 5);
    EXPECT_EQ (editor.drags.getFirst(), 0);
    // The index follows the pointer and not the pressed chord: the drag begins over chord 0 and
    // its last callback names chord 1.
    EXPECT_EQ (editor.drags.getLast(), 1);

    clickAt (roll, { 300, 20 });
    // A left press in the header reports nothing at all, but the release still arrives, with index
    // -1.
    editor.expectLog ({ "up -1 300, 20" }, "the header's top 36 px hit no chord");
    clickAt (roll, { 300, 20 }, {}, MouseButton::right);
    editor.expectLog ({ "right -1", "up -1 300, 20" }, "the right button there still reports");
    clickAt (roll, { 450, 150 }, {}, MouseButton::right);
    // With the right button "right" takes the place of "down", and the release is reported as for
    // the left one.
    editor.expectLog ({ "right 2", "up 2 450, 150" }, "the right button on chord 2");
    EXPECT_EQ (editor.lastScreenPosition, roll.localPointToGlobal (juce::Point<int> (450, 150)));

    clickAt (roll, { 580, 150 });
    editor.expectLog ({ "add" }, "the add-chord column: no release callback");
}

TEST_F (PianoRollInput, WhilePlayingOnlyReleasesCountAndAFollowerGetsNothing)
{
    VELMORAN_REQUIRE_DISPLAY();

    RollEditor editor (*processor);
    TestWindow window (editor);
    auto& roll = editor.roll;
    editor.ignoreHover();

    roll.hostPlaying = true;
    EXPECT_EQ (roll.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    // Only the release gets through, and it names the chord under the pointer at that moment: 1,
    // although the press was over chord 0.
    drag (roll, { 100, 150 }, { 300, 150 }, 4);
    editor.expectLog ({ "up 1 300, 150" }, "playing: the press and drag are ignored");
    EXPECT_TRUE (editor.drags.isEmpty());
    clickAt (roll, { 580, 150 });
    editor.expectLog ({}, "playing: the add column takes no press");

    roll.hostPlaying = false;
    EXPECT_EQ (roll.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    movePointer (roll, { 300, 150 });
    // ignoreHover removed the callback that writes hoveredIndex, so the 1 found here was set by
    // the roll. The follower check below needs this known starting value.
    ASSERT_EQ (roll.hoveredIndex, 1);

    roll.interactive = false;
    EXPECT_EQ (roll.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    // The pointer goes to chord 0 while the index has to stay at 1, which shows that the move was
    // ignored.
    movePointer (roll, { 100, 150 });
    EXPECT_EQ (roll.hoveredIndex, 1) << "a follower's roll tracks no hover";
    drag (roll, { 100, 150 }, { 300, 150 }, 4);
    clickAt (roll, { 450, 150 }, {}, MouseButton::right);
    editor.expectLog ({}, "a follower's roll reports no press or release");
    EXPECT_TRUE (editor.drags.isEmpty());
}

TEST_F (PianoRollInput, AnEmptyRollOffersItsFirstChord)
{
    VELMORAN_REQUIRE_DISPLAY();

    RollEditor editor (*processor);
    // The fixture's three chords and its column are taken away before the window shows the roll.
    editor.roll.chords.clear();
    editor.roll.showAddChordColumn = false;
    TestWindow window (editor);
    auto& roll = editor.roll;
    editor.ignoreHover();

    clickAt (roll, { 300, 150 });
    // With no chord to hit, the press is reported as "empty" and the release carries index -1.
    editor.expectLog ({ "empty", "up -1 300, 150" }, "a press anywhere on an empty roll");

    roll.showAddChordColumn = true; // the column fills the roll below the header
    clickAt (roll, { 300, 150 });
    editor.expectLog ({ "add" }, "the column of an empty roll");
    // In an empty roll the column begins lower than y 40, so this press, though below the 36 px
    // mark, still counts as one on the empty roll.
    clickAt (roll, { 300, 40 });
    editor.expectLog ({ "empty", "up -1 300, 40" }, "above the column");
}
