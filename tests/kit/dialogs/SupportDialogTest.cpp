// The support dialog over the editor's canvas: its layout, the checks before sending, the
// outcome of a request, and Cancel, Escape and closing during a request the server never
// answers. Driven with real X input against a loopback server.

#include "kit/dialogs/SupportDialog.h"
#include "tests/editor/support/EditorTestKit.h"
#include "tests/kit/services/LoopbackHttpServer.h"
#include "tests/support/TestTime.h"

#include <gtest/gtest.h>

using namespace velmoran::test;

using tarvik::SupportDialog;
using Rect = juce::Rectangle<int>;

namespace
{
// Upper limit for waits on the server or on a status text.
constexpr int kWaitMs = 10000;

/** The editor's canvas with a few marks on it, for the scrim to cover. */
class EditorStandIn : public juce::Component
{
public:
    EditorStandIn() { setSize (600, 860); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff1e1e2e));
        g.setColour (juce::Colour (0xffcba6f7));
        g.fillRect (20, 20, 560, 40);
        g.fillRect (20, 780, 560, 60);
    }
};

// The values are matched by position. "lv2" comes back as the "format" field of the request body,
// and the address is empty in the tests that send nothing.
SupportDialog::Config configFor (const juce::String& endpointUrl)
{
    return { "velmoran", "Velmoran", "1.3.4", "lv2", "Include current project JSON", endpointUrl };
}

/** A dialog added hidden over the editor's canvas, as the editor adds it. */
struct SupportFixture
{
    // The dialog stays hidden until open() is called. It is held by pointer so that a test can
    // destroy it while the editor lives on, as ClosingDuringASendNeverWaits does.
    explicit SupportFixture (const juce::String& endpointUrl = {})
        : dialog (std::make_unique<SupportDialog> (configFor (endpointUrl)))
    {
        editor.addChildComponent (*dialog);
        dialog->setBounds (0, 0, 600, 860);
        dialog->onDismiss = [this] { ++dismissed; };
    }

    // Looks among the dialog's direct children by component ID and checks the type as well, so a
    // control that was renamed or replaced by another kind is reported with its ID.
    template <typename Type> Type& child (const char* id)
    {
        auto* found = dynamic_cast<Type*> (dialog->findChildWithID (id));
        EXPECT_NE (found, nullptr) << id;
        return *found;
    }

    juce::TextEditor& email() { return child<juce::TextEditor> ("replyEmail"); }
    juce::TextEditor& description() { return child<juce::TextEditor> ("description"); }
    juce::ToggleButton& includeProject() { return child<juce::ToggleButton> ("includeProject"); }
    juce::TextButton& cancelButton() { return child<juce::TextButton> ("cancelButton"); }
    juce::TextButton& sendButton() { return child<juce::TextButton> ("sendButton"); }

    /** Types a description into its field with real key presses. */
    void typeDescription (const juce::String& text)
    {
        click (description());
        ASSERT_TRUE (typeText (text));
    }

    // Compares the whole text, so it also tells a plain "Message sent." from one that carries a
    // reference.
    bool waitForStatus (const juce::String& text)
    {
        return waitUntil ([&] { return dialog->getStatusText() == text; }, kWaitMs);
    }

    // True only when all four controls are enabled. Cancel is left out because it stays enabled
    // even when the form is locked after a successful send.
    bool isEditable()
    {
        return email().isEnabled() && description().isEnabled() && includeProject().isEnabled() &&
               sendButton().isEnabled();
    }

    EditorStandIn editor;
    std::unique_ptr<SupportDialog> dialog;
    int dismissed = 0;
};
} // namespace

TEST (SupportDialog, LaysTheFormOutInTheAreaItIsGiven)
{
    SupportFixture f;
    // Lays the form out while it is still hidden; no window and no open() are needed to read the
    // bounds.
    f.dialog->resized();

    // The box is centred: (600 - 520) / 2 = 40 and (860 - 314) / 2 = 273. The rows are inset by 16
    // px, so they start at 56 and are 520 - 32 = 488 wide.
    EXPECT_EQ (f.dialog->getDialogBounds(), Rect (40, 273, 520, 314));
    EXPECT_EQ (f.sendButton().getBounds(), Rect (428, 551, 116, 30));
    EXPECT_EQ (f.cancelButton().getBounds(), Rect (344, 551, 76, 30));
    EXPECT_EQ (f.email().getBounds(), Rect (56, 336, 488, 25));
    EXPECT_EQ (f.description().getBounds(), Rect (56, 381, 488, 68));
    EXPECT_EQ (f.includeProject().getBounds(), Rect (56, 454, 488, 22));

    // A smaller area shrinks the box, and the rows give way from the bottom up.
    f.dialog->setBounds (0, 0, 300, 200);
    // The box keeps 8 px to each edge: 300 - 16 = 284 and 200 - 16 = 184. The email field and Send
    // keep their heights, the description drops from 68 to 26 and the project toggle is left with
    // none.
    EXPECT_EQ (f.dialog->getDialogBounds(), Rect (8, 8, 284, 184));
    EXPECT_EQ (f.email().getBounds(), Rect (24, 71, 252, 25));
    EXPECT_EQ (f.description().getBounds(), Rect (24, 116, 252, 26));
    EXPECT_EQ (f.includeProject().getHeight(), 0);
    EXPECT_EQ (f.sendButton().getBounds(), Rect (160, 156, 116, 30));
}

TEST (SupportDialog, RefusesAnIncompleteFormAndSendsNothing)
{
    VELMORAN_REQUIRE_DISPLAY();

    // One refused form: what is entered, the message expected and the field that should get the
    // focus. A null focusedId skips the focus check.
    struct Case
    {
        const char* name;
        const char* email;
        const char* description;
        bool includeProject;
        std::function<juce::String()> provider;
        const char* status;
        const char* focusedId;
    };

    // Each case has a single mistake, so the message shows which check refused it. The blanks in
    // "nine characters" matter: 13 characters are typed, but only 9 remain after trimming, one
    // short of the minimum. The address in the same case has blanks around it and passes.
    const Case cases[]{
        { "no @", "user.example.com", "It stops playing.", false, nullptr, "Enter a valid reply email.", "replyEmail" },
        { "@ first", "@example.com", "It stops playing.", false, nullptr, "Enter a valid reply email.", "replyEmail" },
        { "ends in a dot",
          "user@example.com.",
          "It stops playing.",
          false,
          nullptr,
          "Enter a valid reply email.",
          "replyEmail" },
        { "nine characters",
          " user@example.com ",
          "  123456789  ",
          false,
          nullptr,
          "Describe the issue in at least 10 characters.",
          "description" },
        { "project without a provider",
          "user@example.com",
          "It stops playing.",
          true,
          nullptr,
          "The current project could not be captured.",
          nullptr },
        { "project that is only blanks",
          "user@example.com",
          "It stops playing.",
          true,
          [] { return juce::String (" \n "); },
          "The current project could not be captured.",
          nullptr },
    };

    // The server would accept a request, so a form that slipped through would be counted and not
    // just fail to connect.
    LoopbackHttpServer server ({ 200, R"({"ok": true})" });
    SupportFixture f (server.url ("/api/plugin-support"));
    TestWindow window (f.editor);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        f.dialog->projectJsonProvider = c.provider;
        // Starts each case with a fresh form, so text and the toggle from the case before do not
        // carry over.
        f.dialog->open (c.email);
        f.typeDescription (c.description);
        if (c.includeProject)
            click (f.includeProject());

        click (f.sendButton());

        // Read directly after the click, without a wait: a refusal is decided in the dialog and
        // not by the server.
        EXPECT_EQ (f.dialog->getStatusText(), c.status);
        EXPECT_TRUE (f.dialog->isStatusError());
        EXPECT_TRUE (f.isEditable());
        if (c.focusedId != nullptr)
        {
            EXPECT_TRUE (f.dialog->findChildWithID (c.focusedId)->hasKeyboardFocus (true));
        }
    }

    window.settle();
    savePng (captureOnScreen (f.editor), "dialogs/support-refused");
    EXPECT_EQ (server.requestCount(), 0);

    // Ten characters are enough; the reply address is sent trimmed.
    f.dialog->open (" user@example.com ");
    EXPECT_EQ (f.email().getText(), "user@example.com");
    f.typeDescription ("1234567890");
    click (f.sendButton());
    ASSERT_TRUE (f.waitForStatus ("Message sent."));
    // Index 0 is the first request the server ever got, which again shows that the refused forms
    // sent nothing.
    EXPECT_EQ (juce::JSON::parse (server.requests().at (0).body)["message"].toString(), "1234567890");
}

TEST (SupportDialog, ShowsAFailureThenSendsWithTheProjectAttached)
{
    VELMORAN_REQUIRE_DISPLAY();

    // The dialog shows the message from the body of the failed response, so the text here is the
    // status awaited below.
    LoopbackHttpServer server ({ 503, R"({"message": "Support is down for maintenance."})" });
    SupportFixture f (server.url ("/api/plugin-support"));
    // The outer blanks are there to be trimmed; the request body below has to arrive without them,
    // while the blank inside the JSON stays.
    f.dialog->projectJsonProvider = [] { return juce::String ("  {\"sections\": []}  "); };
    TestWindow window (f.editor);

    f.dialog->open ("user@example.com");
    EXPECT_TRUE (f.email().hasKeyboardFocus (true));
    EXPECT_FALSE (f.includeProject().getToggleState());
    f.typeDescription ("The bass layer is silent.");
    click (f.includeProject());
    click (f.sendButton());

    // The failure leaves the form as it was, ready to send again.
    ASSERT_TRUE (f.waitForStatus ("Support is down for maintenance."));
    EXPECT_TRUE (f.dialog->isStatusError());
    EXPECT_TRUE (f.isEditable());
    EXPECT_EQ (f.sendButton().getButtonText(), "Send to TARVIK");
    window.settle();
    savePng (captureOnScreen (f.editor), "dialogs/support-failed");

    // Changes the answer for the next request. Nothing is typed again, so the second send uses
    // what the failed one left in the form.
    server.setResponse ({ 201, R"({"ok": true, "requestId": " SUP-1234 ", "message": "Thanks!"})" });
    click (f.sendButton());
    // The reference is trimmed, and it takes the place of the "Thanks!" message in the response.
    ASSERT_TRUE (f.waitForStatus ("Message sent. Reference: SUP-1234"));
    EXPECT_FALSE (f.dialog->isStatusError());
    EXPECT_EQ (f.cancelButton().getButtonText(), "Close");
    EXPECT_EQ (f.sendButton().getButtonText(), "Sent");
    EXPECT_FALSE (f.sendButton().isEnabled());
    EXPECT_FALSE (f.email().isEnabled());
    EXPECT_FALSE (f.description().isEnabled());
    EXPECT_FALSE (f.includeProject().isEnabled());
    EXPECT_TRUE (f.cancelButton().isEnabled());
    window.settle();
    savePng (captureOnScreen (f.editor), "dialogs/support-sent");

    // Index 1 is the retry. The project travels as a string containing JSON, not as a nested
    // object.
    const auto body = juce::JSON::parse (server.requests().at (1).body);
    EXPECT_EQ (body["project_json"].toString(), "{\"sections\": []}");
    EXPECT_EQ (body["message"].toString(), "The bass layer is silent.");
    EXPECT_EQ (body["format"].toString(), "lv2");

    // The button now reads "Close", but it still hides the dialog and reports the dismissal once.
    click (f.cancelButton());
    EXPECT_FALSE (f.dialog->isVisible());
    EXPECT_EQ (f.dismissed, 1);

    // Opening again gives a fresh form with the project toggle off.
    f.dialog->open ({});
    EXPECT_TRUE (f.isEditable());
    EXPECT_FALSE (f.includeProject().getToggleState());
    EXPECT_EQ (f.description().getText(), "");
    EXPECT_EQ (f.dialog->getStatusText(), "");
    EXPECT_EQ (f.cancelButton().getButtonText(), "Cancel");
    EXPECT_EQ (f.sendButton().getButtonText(), "Send to TARVIK");
}

TEST (SupportDialog, CancelAbortsASendAndTheDialogIsUsableAgainAtOnce)
{
    VELMORAN_REQUIRE_DISPLAY();

    // With this last flag the server accepts the request and leaves it unanswered, which keeps the
    // dialog in its sending state.
    LoopbackHttpServer server ({ 200, "{}", 0, true });
    SupportFixture f (server.url ("/api/plugin-support"));
    TestWindow window (f.editor);

    f.dialog->open ("user@example.com");
    f.typeDescription ("Nothing happens on play.");
    click (f.sendButton());
    EXPECT_EQ (f.dialog->getStatusText(), "Sending securely...");
    EXPECT_FALSE (f.sendButton().isEnabled());
    window.settle();
    savePng (captureOnScreen (f.editor), "dialogs/support-sending");
    // Cancel has to meet a request that is already under way. Without this wait the click could
    // come before anything had reached the server.
    ASSERT_TRUE (server.waitForRequests (1));

    // Clicks on the scrim do nothing; Cancel hides the dialog at once.
    clickAt (*f.dialog, { 300, 40 });
    EXPECT_TRUE (f.dialog->isVisible());
    click (f.cancelButton());
    EXPECT_FALSE (f.dialog->isVisible());
    EXPECT_EQ (f.dismissed, 1);

    // The next request goes out straight away, although the first one was never answered. Its
    // answer comes after a while, so that a busy machine does not skip the sending state.
    server.setResponse ({ 200, R"({"ok": true})", static_cast<int> (scaledBoundMs (1000.0)) });
    f.dialog->open ("user@example.com");
    f.typeDescription ("Nothing happens on play.");
    click (f.sendButton());
    EXPECT_EQ (f.dialog->getStatusText(), "Sending securely...");
    ASSERT_TRUE (f.waitForStatus ("Message sent."));
    // The cancelled request counts too, as it had reached the server.
    EXPECT_EQ (server.requestCount(), 2);
    // The first connection is dropped by the dialog's side, not by an answer. The server may
    // notice this a little later, hence the wait.
    EXPECT_TRUE (waitUntil ([&] { return server.abandonedConnectionCount() == 1; }, kWaitMs));

    // Escape hides it too, from the reply field that open() focuses.
    f.dialog->open ({});
    window.takeInputFocus();
    pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (f.dialog->isVisible());
    // One for Cancel and one for Escape. The successful send in between did not dismiss the
    // dialog.
    EXPECT_EQ (f.dismissed, 2);
}

TEST (SupportDialog, ClosingDuringASendNeverWaits)
{
    VELMORAN_REQUIRE_DISPLAY();

    LoopbackHttpServer server ({ 200, "{}", 0, true });
    SupportFixture f (server.url ("/api/plugin-support"));
    {
        // The inner scope removes the window before the dialog is destroyed, so the time measured
        // below does not include closing the window.
        TestWindow window (f.editor);
        f.dialog->open ("user@example.com");
        f.typeDescription ("The editor froze.");
        click (f.sendButton());
        ASSERT_TRUE (server.waitForRequests (1));
    }

    const auto started = juce::Time::getMillisecondCounterHiRes();
    // Destroys the dialog while its request is still open. The fixture's helpers reach through
    // this pointer, so none of them may be called afterwards.
    f.dialog.reset();
    // The server never answers, so a destructor that waited for the response would go past this
    // limit. The limit is scaled for slow machines.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, velmoran::test::scaledBoundMs (1000.0));

    EXPECT_TRUE (waitUntil ([&] { return server.abandonedConnectionCount() == 1; }, kWaitMs));
    // Destroying the dialog is not a dismissal, so the owner gets no callback.
    EXPECT_EQ (f.dismissed, 0);
}

TEST (SupportDialog, BroughtToTheFrontWithTheFocusItKeepsTheFieldBeingTypedIn)
{
    VELMORAN_REQUIRE_DISPLAY();
    SupportFixture f;
    TestWindow window (f.editor);

    // An owner's layout brings the open dialog to the front with the focus, as the editor does.
    f.dialog->open ({});
    // Asks for the focus for the dialog itself, which must leave it with the field and not take it
    // away.
    f.dialog->toFront (true);
    // Passing false accepts only focus on the field itself, not on one of its children.
    EXPECT_TRUE (f.email().hasKeyboardFocus (false));
    ASSERT_TRUE (typeText ("user@example.com"));
    EXPECT_EQ (f.email().getText(), "user@example.com");

    f.typeDescription ("It stops");
    f.dialog->toFront (true);
    EXPECT_TRUE (f.description().hasKeyboardFocus (false));
    // Typed without another click. The text can only continue "It stops" if the field has kept its
    // focus, its content and its caret position.
    ASSERT_TRUE (typeText (" playing."));
    EXPECT_EQ (f.description().getText(), "It stops playing.");

    // Escape from a field still closes it.
    pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (f.dialog->isVisible());
    EXPECT_EQ (f.dismissed, 1);
}
