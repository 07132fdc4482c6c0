// The panel dialogs driven with real input in a window: when the pending action runs, what
// Return and Escape do, and what the rename field lets through.

#include "tests/editor/widgets/EditorStandIn.h"
#include "tests/editor/support/EditorTestKit.h"

#include <memory>
#include <string>
#include <vector>

using namespace velmoran::test;

namespace
{
using Events = std::vector<std::string>;

// The callbacks append to one events list, so a test checks both what happened and in which order.
// The window is declared after the editor and so is destroyed first, while the component it shows
// still exists.
class DialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping here keeps the test body from running, so no test reaches the null window.
        if (! hasXTest())
            GTEST_SKIP() << "no X display with XTest (the test command starts Xvfb)";

        window = std::make_unique<TestWindow> (editor);

        auto& confirmation = editor.confirmation;
        confirmation.onClosed = [this, &confirmation] {
            // The text records whether the dialog was already hidden when the callback ran, which
            // its visibility after the click could not show.
            events.push_back (confirmation.isVisible() ? "closed, still visible" : "closed");
            // layoutChildren derives the scrim from the dialogs' visibility, so without this call
            // the scrim would stay up after a close.
            editor.layoutChildren();
        };

        auto& rename = editor.rename;
        rename.onClosed = [this, &rename] {
            events.push_back (rename.isVisible() ? "closed, still visible" : "closed");
            editor.layoutChildren();
        };
        rename.onRename = [this, &rename] (int index, const juce::String& name) {
            // A rename reported while the dialog still shows would read "visible, rename 2 ..."
            // and fail the comparisons in the tests.
            events.push_back ((rename.isVisible() ? "visible, rename " : "rename ") + std::to_string (index) + " "
                              + name.toStdString());
        };
        rename.onStatus = [this] (const juce::String& text) { events.push_back (text.toStdString()); };
    }

    // Puts a question whose action records whether the dialog was still showing.
    void ask (const juce::String& question = "Delete section Verse?")
    {
        auto& confirmation = editor.confirmation;
        confirmation.ask ("Delete Section", question, "Delete", [this, &confirmation] {
            events.push_back (confirmation.isVisible() ? "action, dialog visible" : "action");
        });
        editor.layoutChildren();
        settle();
    }

    void openRename (const juce::String& name)
    {
        // The index is fixed at 2, which is why the expected events read "rename 2 ...".
        editor.rename.open (2, name);
        editor.layoutChildren();
        settle();
    }

    void settle() { window->settle(); }

    EditorStandIn editor;
    std::unique_ptr<TestWindow> window;
    Events events;
};

TEST_F (DialogTest, ConfirmRunsTheActionOnceAfterHidingAndBeforeClosing)
{
    ask();
    ASSERT_TRUE (editor.confirmation.isVisible());
    ASSERT_TRUE (editor.scrim.isVisible());
    EXPECT_EQ (editor.confirmation.title, "Delete Section");
    EXPECT_EQ (editor.confirmation.confirmButton.getButtonText(), "Delete");

    click (editor.confirmation.confirmButton);
    EXPECT_EQ (events, (Events { "action", "closed" }));
    EXPECT_FALSE (editor.confirmation.isVisible());
    EXPECT_FALSE (editor.scrim.isVisible());

    // Shown again without a new question, Confirm finds nothing to run.
    editor.confirmation.setVisible (true);
    // The close took the scrim down and setVisible on the dialog does not bring it back; this call
    // does, and it puts the dialog in front again.
    editor.layoutChildren();
    settle();
    click (editor.confirmation.confirmButton);
    // The second "closed" has no "action" before it: the first click used the action up.
    EXPECT_EQ (events, (Events { "action", "closed", "closed" }));
}

TEST_F (DialogTest, CancelDestroysTheActionUnrun)
{
    auto token = std::make_shared<int> (0);
    std::weak_ptr<int> watch = token;
    // The lambda holds a copy of the token. Once the local one is reset, the weak pointer expires
    // exactly when the last copy of the pending action is gone.
    editor.confirmation.ask ("Confirm", "Take over as leader?", "Take Over", [token, this] { events.push_back ("action"); });
    token.reset();
    editor.layoutChildren();
    settle();

    click (editor.confirmation.cancelButton);
    EXPECT_EQ (events, (Events { "closed" }));
    EXPECT_TRUE (watch.expired()) << "the pending action is destroyed";
    EXPECT_EQ (editor.confirmation.cancelButton.getButtonText(), "Cancel");

    // A new question replaces an old one, which never runs.
    ask ("First?");
    ask ("Second?");
    click (editor.confirmation.confirmButton);
    // The list still starts with the "closed" from the cancel. Both questions would log the same
    // word, so a single "action" shows that only one of them ran.
    EXPECT_EQ (events, (Events { "closed", "action", "closed" }));
}

TEST_F (DialogTest, AnActionThatAsksAgainKeepsTheNewQuestionOpen)
{
    auto& confirmation = editor.confirmation;
    confirmation.ask ("Abandon Chord Edit", "Discard the chord edit?", "Discard", [this, &confirmation] {
        events.push_back ("first");
        // This asks on the same dialog while its first action is still running, so finishing the
        // first click must neither hide the dialog nor drop the new action.
        confirmation.ask ("Delete Section", "Delete section Verse?", "Delete", [this] { events.push_back ("second"); });
    });
    editor.layoutChildren();
    settle();

    click (confirmation.confirmButton);
    // The owner is still told of the first close. Its layoutChildren call finds the dialog visible
    // and therefore keeps the scrim up.
    EXPECT_EQ (events, (Events { "first", "closed, still visible" }));
    EXPECT_TRUE (confirmation.isVisible());
    EXPECT_TRUE (editor.scrim.isVisible());
    EXPECT_EQ (confirmation.message, "Delete section Verse?");

    click (confirmation.confirmButton);
    EXPECT_EQ (events, (Events { "first", "closed, still visible", "second", "closed" }));
    EXPECT_FALSE (confirmation.isVisible());
}

TEST_F (DialogTest, KeysInTheConfirmationDialog)
{
    // The question takes the keyboard focus: Escape leaves it open, Return presses the focused
    // button, which is Confirm (first in the dialog's focus order).
    ask();
    // With true, focus on a child of the dialog counts too, here its Confirm button.
    EXPECT_TRUE (editor.confirmation.hasKeyboardFocus (true));

    pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (events.empty());
    EXPECT_TRUE (editor.confirmation.isVisible());

    pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    // A button handles Return through a posted message, so the events can arrive after pressKey
    // has returned.
    EXPECT_TRUE (waitUntil ([this] { return events.size() == 2; }, 1000));
    EXPECT_EQ (events, (Events { "action", "closed" }));
}

TEST_F (DialogTest, ScrimSwallowsClicksEvenWhenNotDimmed)
{
    int clicks = 0;
    editor.button.onClick = [&clicks] { ++clicks; };

    // The scrim is placed by hand because layoutChildren would hide it while no dialog is open.
    editor.scrim.dimmed = false;
    editor.scrim.setBounds (editor.getLocalBounds());
    editor.scrim.setVisible (true);
    editor.scrim.toFront (false);
    settle();
    click (editor.button);
    EXPECT_EQ (clicks, 0);

    // The same click has to count once the scrim is gone, or the zero above could come from a
    // click that missed.
    editor.scrim.setVisible (false);
    click (editor.button);
    EXPECT_EQ (clicks, 1);
}

TEST_F (DialogTest, RenameOpensWithTheNameSelectedAndReturnRenames)
{
    openRename ("Verse");
    ASSERT_TRUE (editor.rename.isVisible());
    EXPECT_TRUE (editor.rename.nameField.hasKeyboardFocus (false));
    // The whole name is selected, so the typing below replaces it instead of adding to it.
    EXPECT_EQ (editor.rename.nameField.getHighlightedText(), "Verse");

    ASSERT_TRUE (typeText ("Chorus"));
    pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (waitUntil ([this] { return events.size() == 2; }, 1000));
    // This is the reverse of the confirmation dialog, where the action comes before "closed".
    EXPECT_EQ (events, (Events { "closed", "rename 2 Chorus" })) << "closed first, then renamed";
    EXPECT_FALSE (editor.scrim.isVisible());
}

TEST_F (DialogTest, RenameNamesFromTheField)
{
    struct Case
    {
        const char* name;
        const char* typed; // replaces the selected name; null keeps it
        bool byReturn;
        Events expected;
        bool staysOpen;
    };
    // An accepted name gives two events and a closed dialog. A blank one gives only the status
    // text and leaves the dialog open, whether it was sent by the button or by Return.
    const Case cases[] = {
        { "blanks around the name are dropped", "  Bridge  ", false, { "closed", "rename 2 Bridge" }, false },
        { "an unchanged name is reported", nullptr, true, { "closed", "rename 2 Verse" }, false },
        { "blanks only", "   ", false, { "Status: Section name required" }, true },
        { "blanks only, by Return", "   ", true, { "Status: Section name required" }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        events.clear();
        openRename ("Verse");
        if (c.typed != nullptr)
        {
            ASSERT_TRUE (typeText (c.typed));
        }

        if (c.byReturn)
            pressKey (juce::KeyPress (juce::KeyPress::returnKey));
        else
            click (editor.rename.renameButton);

        // The result is ignored because the comparison below reports missing events in more
        // detail.
        waitUntil ([&] { return events.size() >= c.expected.size(); }, 1000);
        // The extra time lets a surplus event arrive and fail the comparison.
        runMessagesFor (20);
        EXPECT_EQ (events, c.expected);
        EXPECT_EQ (editor.rename.isVisible(), c.staysOpen);
        // The blank cases leave the dialog open, so it is hidden by hand to let the next case
        // start from a closed one.
        editor.rename.setVisible (false);
        editor.layoutChildren();
    }
}

TEST_F (DialogTest, RenameEscapeChangesNothingAndCancelCloses)
{
    openRename ("Verse");
    ASSERT_TRUE (typeText ("Outro"));
    pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    // No event is expected, so there is no condition to wait for, only time to let a wrong one
    // appear.
    runMessagesFor (30);
    EXPECT_TRUE (events.empty());
    EXPECT_TRUE (editor.rename.isVisible());
    EXPECT_EQ (editor.rename.nameField.getText(), "Outro");

    click (editor.rename.cancelButton);
    EXPECT_EQ (events, (Events { "closed" }));
    EXPECT_FALSE (editor.rename.isVisible());
}

TEST_F (DialogTest, RenameFieldHoldsAtMost256Bytes)
{
    auto& field = editor.rename.nameField;

    // Pasted through the clipboard, as a user would: cut at 256 bytes, whole characters only.
    struct Case
    {
        const char* name;
        juce::String pasted;
        juce::String kept;
    };
    const auto eAcute = juce::String::charToString (static_cast<juce::juce_wchar> (0xE9)); // 2 bytes in UTF-8
    // The limit counts bytes, not characters: 200 two-byte characters are 400 bytes, and 128 of
    // them fill the 256. After 255 letters b the next character would end at byte 257, so it is
    // dropped, and the "c" behind it is not pulled forward into the free byte.
    const Case cases[] = {
        { "300 ASCII characters", juce::String::repeatedString ("a", 300), juce::String::repeatedString ("a", 256) },
        { "two-byte characters", juce::String::repeatedString (eAcute, 200), juce::String::repeatedString (eAcute, 128) },
        { "one byte left for a two-byte character", juce::String::repeatedString ("b", 255) + eAcute + "c",
          juce::String::repeatedString ("b", 255) },
        { "exactly 256", juce::String::repeatedString ("d", 256), juce::String::repeatedString ("d", 256) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The dialog stays open between these cases. Opening it again selects "Verse", so the
        // paste replaces the name and the field holds nothing from the case before.
        openRename ("Verse");
        juce::SystemClipboard::copyTextToClipboard (c.pasted);
        pressKey (juce::KeyPress ('v', juce::ModifierKeys::ctrlModifier, 0));
        EXPECT_EQ (field.getText(), c.kept);
        EXPECT_LE (field.getText().getNumBytesAsUTF8(), 256u);
    }

    // Full: typing adds nothing, replacing the selection still works.
    ASSERT_TRUE (typeText ("xyz"));
    // The last case left the field at exactly 256 bytes with nothing selected, so there is no room
    // for even one letter.
    EXPECT_EQ (field.getText(), juce::String::repeatedString ("d", 256));
    pressKey (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
    ASSERT_TRUE (typeText ("Coda"));
    EXPECT_EQ (field.getText(), "Coda");

    click (editor.rename.renameButton);
    // The rename is reported after "closed", so it is the last event.
    EXPECT_EQ (events.back(), "rename 2 Coda");
}
} // namespace
