// The project library overlay in a real window: its layout and painting, and save, list,
// load and delete driven with real X input through its own callbacks.

#include "editor/projects/ProjectFiles.h"
#include "editor/projects/ProjectLibraryController.h"
#include "processor/VelmoranProcessor.h"
#include "tests/editor/projects/ProjectTestSupport.h"
#include "tests/editor/support/EditorTestKit.h"

namespace
{
using namespace velmoran::test;

// Builds the smallest project these tests need: one section, made active by index 0, in loop mode.
// Callers vary only the section name and the progression, the two values that are read back from
// the processor after a load.
juce::var projectWith (const juce::String& sectionName, const juce::String& progression)
{
    SectionMode::SectionData section;
    section.name = sectionName;
    section.progression = progression;

    auto* object = new juce::DynamicObject();
    // The var takes a reference-counted hold on the new object, so nothing here deletes it. The
    // raw pointer stays usable below because `project` keeps the object alive.
    juce::var project (object);
    object->setProperty ("activeSectionIndex", 0);
    object->setProperty ("sectionPlaybackMode", "loopSection");
    object->setProperty ("sections", juce::Array<juce::var> { section.toJson() });
    return project;
}

class LibraryOverlayTest : public ::testing::Test
{
protected:
    LibraryOverlayTest()
    {
        overlay.setSize (600, 860);
        controller.connectOverlay();
        // Captures the latest status text so tests can compare it; the colour and the number
        // passed along are ignored.
        controller.showStatus = [this] (const juce::String& text, juce::Colour, int) { lastStatus = text; };
    }

    // This lives in SetUp and not in the constructor because ASSERT macros return from the
    // function they are in, which a constructor does not permit. Each test therefore starts with
    // Dawn loaded in the processor.
    void SetUp() override { ASSERT_TRUE (processor.applyPortableProject (projectWith ("Dawn", "C F G C")).wasOk()); }

    // Works through the keyboard as a user would: the click gives the field focus, Ctrl+A selects
    // the old text and Delete clears it before typing. A failed ASSERT leaves only this helper;
    // the calling test carries on.
    void replaceText (juce::TextEditor& field, const juce::String& text)
    {
        click (field);
        pressKey (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
        pressKey (juce::KeyPress (juce::KeyPress::deleteKey));
        ASSERT_TRUE (typeText (text));
    }

    juce::StringArray rowNames() const
    {
        juce::StringArray names;

        for (auto* button : overlay.projectButtons)
            names.add (button->getButtonText());

        return names;
    }

    // Declaration order matters. `home` is built before everything else and destroyed last, the
    // controller comes after the processor and overlay it is given, and `folder` is looked up only
    // once `home` exists.
    ScopedTestHome home;
    VelmoranProcessor processor;
    ProjectLibraryOverlay overlay;
    ProjectLibraryController controller { processor, overlay };
    juce::String lastStatus;
    const juce::File folder = getProjectDirectory();
};

// Checks geometry and pixels without opening a window, so unlike the other tests it makes no
// display check.
TEST_F (LibraryOverlayTest, LayoutOfTheEditorsCanvas)
{
    // One entry is enough to give the list a row to measure. Its file is never created, as the
    // test neither loads nor deletes it.
    overlay.setProjectsKeepingSelection ({ { folder.getChildFile ("a.json"), "A", "" } }, {});
    overlay.resized();

    struct Case
    {
        const char* what;
        juce::Component& component;
        juce::Rectangle<int> bounds;
    };

    // Bounds are relative to each component's parent, which is why the row starts at 0, 0. In the
    // right column the buttons step by 38 (30 high plus a gap of 8): 536, 574, 612, then the
    // status at 650. The list and the status both end at 672 (267 + 405 and 650 + 22).
    const Case idle[] {
        { "Close", overlay.closeButton, { 465, 184, 70, 27 } },
        { "folder link", overlay.openFolderLink, { 156, 243, 126, 24 } },
        { "list", overlay.listViewport, { 62, 267, 220, 405 } },
        { "name label", overlay.nameLabel, { 302, 247, 236, 18 } },
        { "name field", overlay.nameField, { 302, 269, 236, 32 } },
        { "description label", overlay.descriptionLabel, { 302, 311, 236, 18 } },
        { "description field", overlay.descriptionField, { 302, 333, 236, 185 } },
        { "Save", overlay.saveButton, { 302, 536, 236, 30 } },
        { "Load", overlay.loadButton, { 302, 574, 236, 30 } },
        { "Delete", overlay.deleteButton, { 302, 612, 236, 30 } },
        { "status", overlay.statusLabel, { 302, 650, 236, 22 } },
        { "row", *overlay.projectButtons[0], { 0, 0, 202, 28 } },
    };

    for (const auto& c : idle)
        EXPECT_EQ (c.component.getBounds(), c.bounds) << c.what;

    // A single row does not shrink the content: it keeps the viewport's full height of 405. Its
    // width is 18 less than the viewport's 220.
    EXPECT_EQ (overlay.listContent.getBounds(), juce::Rectangle<int> (0, 0, 202, 405));

    const auto idlePicture = snapshotOf (overlay);
    const juce::Colour panel (0xff181825);
    // The divider colour is translucent, so its expected pixel is that colour blended over the
    // panel body. The last probe sits at 675, just below the list's bottom edge at 672, where
    // plain panel must show again.
    const PixelProbe probes[] {
        { "header band", 450, 175, 0xff1e1e2e },
        { "panel body", 50, 600, 0xff181825 },
        { "divider", 292, 400, over (0xff181825, juce::Colour (0x6b585b70)) },
        { "under the divider's end", 292, 675, 0xff181825 },
    };
    expectPixels (idlePicture, probes);
    savePng (idlePicture, "projects/library-one-entry");

    overlay.openConfirmation ("Overwrite?", "Overwrite", [] {}, false);

    // The message takes the place of Save, and the two buttons share the column width: 113 + 10 +
    // 113 = 236. The replaced buttons are expected to have empty bounds.
    const Case confirming[] {
        { "message", overlay.confirmationLabel, { 302, 536, 236, 30 } },
        { "Cancel", overlay.cancelButton, { 302, 577, 113, 30 } },
        { "confirm", overlay.confirmButton, { 425, 577, 113, 30 } },
        { "Save", overlay.saveButton, {} },
        { "Load", overlay.loadButton, {} },
        { "Delete", overlay.deleteButton, {} },
    };

    for (const auto& c : confirming)
        EXPECT_EQ (c.component.getBounds(), c.bounds) << c.what;

    savePng (snapshotOf (overlay), "projects/library-confirming");
}

TEST_F (LibraryOverlayTest, SaveListLoadAndDeleteWithRealInput)
{
    VELMORAN_REQUIRE_DISPLAY();
    TestWindow window (overlay);

    controller.openLibrary();
    window.settle();
    EXPECT_TRUE (overlay.emptyListLabel.isVisible());
    EXPECT_FALSE (overlay.listViewport.isVisible());
    EXPECT_FALSE (overlay.loadButton.isEnabled());
    EXPECT_FALSE (overlay.deleteButton.isEnabled());
    EXPECT_TRUE (overlay.nameField.hasKeyboardFocus (false));

    // Blank names never reach the owner.
    replaceText (overlay.nameField, "   ");
    click (overlay.saveButton);
    EXPECT_EQ (overlay.statusLabel.getText(), "Name cannot be empty.");
    // Neither opening the library nor the rejected save may create the project folder.
    EXPECT_FALSE (folder.exists());

    replaceText (overlay.nameField, "Morning");
    replaceText (overlay.descriptionField, "first take");
    click (overlay.saveButton);
    EXPECT_EQ (lastStatus, "Status: Project saved - Morning");
    EXPECT_TRUE (folder.getChildFile ("Morning.json").existsAsFile());

    // Return in the name field saves too.
    ASSERT_TRUE (processor.applyPortableProject (projectWith ("Dusk", "Am F")).wasOk());
    // The processor now holds Dusk, so loading Morning further down has to bring Dawn back to
    // pass.
    replaceText (overlay.nameField, "Evening");
    pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (lastStatus, "Status: Project saved - Evening");
    // Evening is listed first although it was saved second, and the selection follows the project
    // just saved to index 0.
    EXPECT_EQ (rowNames().joinIntoString ("|"), "Evening|Morning");
    EXPECT_EQ (overlay.selectedIndex, 0);
    window.settle();
    savePng (captureOnScreen (overlay), "projects/library-two-projects");

    click (*overlay.projectButtons[1]);
    EXPECT_EQ (overlay.nameField.getText(), "Morning");
    EXPECT_EQ (overlay.descriptionField.getText(), "first take");
    EXPECT_EQ (overlay.projectButtons[1]->findColour (juce::TextButton::buttonColourId), juce::Colour (0xff45475a));
    EXPECT_EQ (overlay.projectButtons[0]->findColour (juce::TextButton::buttonColourId), juce::Colour (0xff313244));

    click (overlay.loadButton);
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (lastStatus, "Status: Project loaded - Morning");
    EXPECT_EQ (processor.getSectionChain().sections.at (0).name, "Dawn");
    EXPECT_EQ (processor.captureCurrentState().progression, "C F G C");

    controller.openLibrary();
    window.settle();
    EXPECT_EQ (overlay.selectedIndex, 1) << "the loaded project is selected";

    // Delete only opens the strip here; the file goes once the confirm button is clicked.
    click (overlay.deleteButton);
    EXPECT_TRUE (overlay.confirming);
    EXPECT_TRUE (overlay.confirmButton.isShowing());
    EXPECT_FALSE (overlay.saveButton.isEnabled());
    EXPECT_FALSE (overlay.nameField.isEnabled());
    EXPECT_FALSE (overlay.loadButton.isVisible());
    EXPECT_EQ (overlay.confirmationLabel.getText(), "Delete \"Morning\" from the local project library?");
    window.settle();
    savePng (captureOnScreen (overlay), "projects/library-confirm-delete");

    click (overlay.confirmButton);
    EXPECT_FALSE (folder.getChildFile ("Morning.json").exists());
    EXPECT_EQ (overlay.statusLabel.getText(), "Deleted: Morning");
    EXPECT_EQ (rowNames().joinIntoString ("|"), "Evening");
    // The remaining project is not selected in place of the deleted one; selection and name field
    // are both cleared.
    EXPECT_EQ (overlay.selectedIndex, -1);
    EXPECT_EQ (overlay.nameField.getText(), "");
    EXPECT_TRUE (overlay.isVisible());
}

TEST_F (LibraryOverlayTest, KeysAndTheConfirmationStrip)
{
    VELMORAN_REQUIRE_DISPLAY();
    makeProjectFolder();
    // Files written directly, with nothing but a name, are enough for the library to list them.
    writeFile (folder.getChildFile ("One.json"), R"({"name": "One"})");
    writeFile (folder.getChildFile ("Two.json"), R"({"name": "Two"})");
    TestWindow window (overlay);
    controller.openLibrary();

    // Return in the description starts a line; Escape there closes.
    click (overlay.descriptionField);
    ASSERT_TRUE (typeText ("a"));
    pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (typeText ("b"));
    EXPECT_EQ (overlay.descriptionField.getText(), "a\nb");
    pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (overlay.isVisible());

    // Escape while confirming cancels and keeps the overlay open; Return confirms.
    controller.openLibrary();
    click (*overlay.projectButtons[0]);
    click (overlay.deleteButton);
    ASSERT_TRUE (overlay.confirming);
    pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (overlay.confirming);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_TRUE (folder.getChildFile ("One.json").existsAsFile());

    click (overlay.deleteButton);
    ASSERT_TRUE (overlay.confirming);
    EXPECT_EQ (overlay.confirmButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0x5cf38ba8));
    EXPECT_EQ (overlay.confirmButton.getButtonText(), "Delete");
    pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_FALSE (folder.getChildFile ("One.json").exists());

    // A click on a row leaves the strip and drops its action.
    click (*overlay.projectButtons[0]);
    // With One deleted, row 0 is now Two, so Two.json is the file at stake.
    click (overlay.deleteButton);
    ASSERT_TRUE (overlay.confirming);
    click (*overlay.projectButtons[0]);
    EXPECT_FALSE (overlay.confirming);
    EXPECT_EQ (overlay.pendingConfirmAction, nullptr);
    EXPECT_TRUE (folder.getChildFile ("Two.json").existsAsFile());

    // The Close button hides it; so does Escape on the overlay itself.
    click (overlay.closeButton);
    EXPECT_FALSE (overlay.isVisible());
    controller.openLibrary();
    // Opening the library puts focus in the name field, so focus is moved to test the overlay's
    // own key handling.
    overlay.grabKeyboardFocus();
    pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (overlay.isVisible());
}

TEST_F (LibraryOverlayTest, TwentyProjectsScroll)
{
    VELMORAN_REQUIRE_DISPLAY();
    makeProjectFolder();

    for (int i = 1; i <= 20; ++i)
        writeFile (folder.getChildFile ("Song " + juce::String (i) + ".json"),
                   "{\"name\": \"Song " + juce::String (i) + "\"}");

    TestWindow window (overlay);
    controller.openLibrary();
    window.settle();

    ASSERT_EQ (overlay.projectButtons.size(), 20);
    // Rows are spaced 34 apart, so the last starts at 646 and twenty need 20 * 34 = 680, more than
    // the 405 visible.
    EXPECT_EQ (overlay.projectButtons[19]->getBounds(), juce::Rectangle<int> (0, 34 * 19, 202, 28));
    EXPECT_EQ (overlay.listContent.getHeight(), 680);
    EXPECT_TRUE (overlay.listViewport.getVerticalScrollBar().isVisible());
    EXPECT_FALSE (overlay.listViewport.getHorizontalScrollBar().isVisible());
    // Numbers in names count as numbers: plain text order would have put "Song 9" last.
    EXPECT_EQ (overlay.projectButtons[19]->getButtonText(), "Song 20");

    // The wheel movement must stop at the end of the content, 680 - 405 = 275. Row 19 then lies at
    // 646 - 275 = 371 inside the viewport, where the next click can reach it.
    scrollWheel (overlay.listViewport, -20);
    EXPECT_EQ (overlay.listViewport.getViewPositionY(), 680 - 405);

    click (*overlay.projectButtons[19]);
    EXPECT_EQ (overlay.selectedIndex, 19);
    EXPECT_EQ (overlay.nameField.getText(), "Song 20");
    window.settle();
    savePng (captureOnScreen (overlay), "projects/library-twenty");
}

TEST_F (LibraryOverlayTest, FolderLinkAsksTheOwnerEvenWhileConfirming)
{
    VELMORAN_REQUIRE_DISPLAY();
    TestWindow window (overlay);
    controller.openLibrary();

    juce::File revealed;
    // Replaces the real reveal action with one that records the folder. `revealed` is captured by
    // reference, so it has to outlive every call.
    controller.revealFolder = [&revealed] (const juce::File& shown) { revealed = shown; };
    overlay.openConfirmation ("Pending?", "Go", [] {}, false);

    click (overlay.openFolderLink);
    EXPECT_EQ (revealed, folder);
    // Nothing earlier in this test makes the folder, so following the link has to create it.
    EXPECT_TRUE (folder.isDirectory());
    // Unlike a click on a row, the link leaves the pending confirmation open.
    EXPECT_TRUE (overlay.confirming);
}
} // namespace
