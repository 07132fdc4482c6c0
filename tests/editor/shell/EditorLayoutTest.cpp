// The editor's layout on its canvas: the worked geometry at 100 %, the chord-editor mode, other
// scales, the header without a tempo, the voice tabs and which panel lies in front.

#include "tests/editor/shell/EditorTestSupport.h"
#include "tests/editor/support/MessageLoop.h"

#include <gtest/gtest.h>

using namespace velmoran::test;
using Rect = juce::Rectangle<int>;

namespace juce
{
// GoogleTest finds this by argument-dependent lookup, so it has to be in namespace juce. A failed
// comparison then prints x, y, width and height.
inline void PrintTo (const Rectangle<int>& area, std::ostream* stream)
{
    *stream << area.toString().toStdString();
}
} // namespace juce

namespace
{
// One row of a geometry table. The expected area is in the coordinates of the component's parent,
// and {} stands for the empty rectangle of a control the current layout doesn't use. The pointer
// is not owned and must outlive the check.
struct Placement
{
    const char* what;
    juce::Component* component;
    Rect expected;
};

// Compares the bounds as they are and doesn't lay out, so the caller does that first. EXPECT
// rather than ASSERT lets one run report each row that is off.
void expectPlacements (std::initializer_list<Placement> placements)
{
    for (const auto& placement : placements)
        EXPECT_EQ (placement.component->getBounds(), placement.expected) << placement.what;
}

// Opens the mode by hand. The popover's visibility selects the layout, so it must be set before
// layoutChildren() runs.
void openChordEditor (VelmoranEditor& editor)
{
    editor.chordEditPopover.setVisible (true);
    editor.layoutChildren();
}
} // namespace

TEST (EditorLayout, WorkedGeometryAtOneHundredPercentOnTheBodyTab)
{
    EditorFixture fixture (3);
    auto& e = *fixture.editor;
    // The arrangement rows below hold for this tab only, so another starting tab ends the test
    // here instead of failing row by row.
    ASSERT_EQ (e.selectedVoiceTab, VelmoranEditor::ArrangementVoiceTab::body);

    // The rows fit together, so changing one size moves its neighbours. The output card's inner
    // width is 202, from 378 to 580: the pills take 50 each and the last gets the 2 left over. The
    // four icons with gaps of 8 need 120, so they start at 378 + 41 = 419. The piano roll starts 8
    // below the arrangement card (286 + 8 = 294) and ends at 808, 6 above the status card.
    expectPlacements ({
        {"brand", &e.brandLabel, {10, 10, 160, 14}},
        {"title", &e.titleLabel, {10, 24, 160, 34}},
        {"help", &e.helpButton, {546, 12, 44, 30}},
        {"json", &e.chordJsonButton, {494, 12, 44, 30}},
        {"projects", &e.projectsButton, {388, 12, 98, 30}},
        {"mood", &e.moodGeneratorButton, {238, 12, 142, 30}},
        {"key", &e.keyCombo, {40, 64, 72, 24}},
        {"scale", &e.scaleCombo, {162, 64, 132, 24}},
        {"bpm value", &e.bpmValueLabel, {340, 64, 56, 24}},
        {"sync off", &e.syncOffButton, {446, 64, 48, 24}},
        {"sync follower", &e.syncFollowerButton, {542, 64, 48, 24}},
        {"sections label", &e.sectionsLabel, {20, 111, 72, 16}},
        {"section row", &e.sectionRow, {20, 132, 330, 27}},
        {"auto-advance", &e.autoAdvanceButton, {226, 162, 124, 23}},
        {"section name", &e.sectionNameLabel, {20, 162, 206, 23}},
        {"all pill", &e.allOutputPill, {378, 131, 50, 24}},
        {"bass pill", &e.bassOutputPill, {428, 131, 50, 24}},
        {"body pill", &e.bodyOutputPill, {478, 131, 50, 24}},
        {"shimmer pill", &e.shimmerOutputPill, {528, 131, 52, 24}},
        {"all icon", e.allLayersExportIcon.get(), {419, 161, 24, 24}},
        {"bass icon", e.bassExportIcon.get(), {451, 161, 24, 24}},
        {"body icon", e.bodyExportIcon.get(), {483, 161, 24, 24}},
        {"shimmer icon", e.shimmerExportIcon.get(), {515, 161, 24, 24}},
        {"shimmer tab", &e.shimmerVoiceTab, {18, 206, 74, 24}},
        {"body tab", &e.bodyVoiceTab, {18, 230, 74, 24}},
        {"bass tab", &e.bassVoiceTab, {18, 254, 74, 24}},
        {"body octave knob", &e.bodyOctaveKnob, {100, 206, 116, 72}},
        {"body voicing knob", &e.bodyVoicingKnob, {224, 206, 116, 72}},
        {"octave caption", &e.bodyOctaveLabel, {100, 206, 50, 20}},
        {"root", &e.bodyAddRootButton, {348, 215, 74, 24}},
        {"shimmer in body", &e.bodyWithShimmerButton, {508, 215, 74, 24}},
        {"legato", &e.legatoButton, {512, 246, 70, 22}},
        {"piano roll", &e.pianoRollViewport, {10, 294, 580, 514}},
        {"piano roll label", &e.pianoRollLabel, {20, 302, 220, 24}},
        {"hover help", &e.hoverHelpLabel, {22, 816, 470, 24}},
        {"scale button", e.editorScaling.get(), {500, 816, 78, 24}},
        {"status label", &e.statusLabel, {}},
    });

    EXPECT_EQ (e.headerDividerRect, Rect (10, 55, 580, 1));
    EXPECT_EQ (e.sectionsCardRect, Rect (10, 104, 350, 88));
    EXPECT_EQ (e.outputCardRect, Rect (368, 104, 222, 88));
    EXPECT_EQ (e.arrangementCardRect, Rect (10, 198, 580, 88));
    // The card ends at 814 + 28 = 842, which leaves the canvas's bottom 18 pixels to the corner.
    EXPECT_EQ (e.statusCardRect, Rect (10, 814, 580, 28));
    // The same area as the hover help label's, which is why the status label in the table above
    // has empty bounds.
    EXPECT_EQ (e.statusTextRect, Rect (22, 816, 470, 24));
    EXPECT_TRUE (e.chordEditorFocusRect.isEmpty());
    // Both captions are checked because the layout sets them: the chord editor gives the voicing
    // label another text.
    EXPECT_EQ (e.bodyOctaveLabel.getText(), "Octave");
    EXPECT_EQ (e.bodyVoicingLabel.getText(), "Voicing");
    EXPECT_TRUE (e.pianoRollLabel.getText().startsWith ("Piano Roll | "));
    EXPECT_TRUE (e.editorScaling->textOnly);

    // Only the Body controls of the arrangement card are shown; some children never are.
    for (auto* shown : std::initializer_list<juce::Component*>{
             &e.bodyOctaveKnob, &e.bodyVoicingKnob, &e.bodyAddRootButton, &e.legatoButton, &e.sectionRow, &e.bpmLabel})
        EXPECT_TRUE (shown->isVisible());
    // The first two belong to the other voice tabs and the body voicing combo to the chord editor.
    for (auto* hidden :
         std::initializer_list<juce::Component*>{&e.bassOctaveKnob, &e.shimmerLaneHaloButton, &e.bodyVoicingCombo,
                                                 &e.allVoiceTab, &e.outputLayerKnob, &e.musicLabel, &e.channelOneLabel})
        EXPECT_FALSE (hidden->isVisible());

    // Laying out again changes nothing.
    const auto before = e.pianoRollViewport.getBounds();
    // The piano roll takes the height the other rows leave, so a layout that built on its own
    // earlier result would shift it here.
    e.layoutChildren();
    EXPECT_EQ (e.pianoRollViewport.getBounds(), before);
}

TEST (EditorLayout, ChordEditorModeShowsTheVoicingRowThePopoverAndTheFocusRing)
{
    EditorFixture fixture (3);
    auto& e = *fixture.editor;
    openChordEditor (e);

    // The voicing row is two halves of 285 with a gap of 10: 10 to 295 and 305 to 590. The popover
    // ends at 134 + 335 = 469, the piano roll starts 8 below it at 477, and its bottom is 808 as
    // on the tabs.
    expectPlacements ({
        {"body voicing label", &e.bodyVoicingLabel, {10, 104, 40, 24}},
        {"body voicing combo", &e.bodyVoicingCombo, {50, 104, 245, 24}},
        {"shimmer voicing label", &e.shimmerVoicingLabel, {305, 104, 62, 24}},
        {"shimmer voicing combo", &e.shimmerVoicingCombo, {367, 104, 223, 24}},
        {"popover", &e.chordEditPopover, {10, 134, 580, 335}},
        {"piano roll", &e.pianoRollViewport, {10, 477, 580, 331}},
        {"section row", &e.sectionRow, {}},
        {"legato", &e.legatoButton, {}},
        {"hover help", &e.hoverHelpLabel, {22, 816, 470, 24}},
    });
    // The tab layout uses this same label as the knob's caption, so each layout has to set the
    // text again.
    EXPECT_EQ (e.bodyVoicingLabel.getText(), "Body:");
    // The ring lies 4 pixels outside the popover and the piano roll together: from 134 - 4 = 130
    // down to 808 + 4 = 812, and from 6 to 594 across.
    EXPECT_EQ (e.chordEditorFocusRect, Rect (6, 130, 588, 682));
    EXPECT_TRUE (e.sectionsCardRect.isEmpty());
    EXPECT_TRUE (e.pianoRoll.showAddChordColumn);
    // Empty bounds alone are not enough: the controls of the tab layout must be hidden as well.
    for (auto* hidden :
         std::initializer_list<juce::Component*>{&e.sectionRow, &e.bodyVoiceTab, &e.allOutputPill,
                                                 e.bassExportIcon.get(), &e.bodyOctaveKnob, &e.legatoButton})
        EXPECT_FALSE (hidden->isVisible());
    EXPECT_FALSE (e.modalScrim.isVisible()) << "the chord editor stays part of the page";

    // Closing it brings back the tab layout and its captions.
    e.chordEditPopover.setVisible (false);
    // Hiding the popover is followed by an explicit layout, just as opening it is; the bounds and
    // captions checked next come from that pass.
    e.layoutChildren();
    EXPECT_EQ (e.pianoRollViewport.getBounds(), Rect (10, 294, 580, 514));
    EXPECT_EQ (e.bodyVoicingLabel.getText(), "Voicing");
    EXPECT_TRUE (e.chordEditorFocusRect.isEmpty());
    EXPECT_FALSE (e.pianoRoll.showAddChordColumn);
}

TEST (EditorLayout, TheCornerReserveFollowsTheScale)
{
    // The viewport height is the usable canvas height less 328 for everything else. At 100 % that
    // is 860 - 18 = 842, giving 514; at 50 % it is 860 - 36 = 824, giving 496; at 200 % the cap of
    // 850 gives 522.
    struct Case
    {
        double scale;
        int width;
        int viewportHeight;
    };
    // 18 window pixels of corner: 9 canvas pixels at 200 % (the usable height is capped at 850),
    // 36 at 50 %, 16 at 115 %.
    const Case cases[] = {{1.0, 600, 514}, {2.0, 1200, 522}, {0.5, 300, 496}, {1.15, 690, 516}};

    EditorFixture fixture (2);
    auto& e = *fixture.editor;
    for (const auto& c : cases)
    {
        // No separate layout call follows, so applying a scale must itself resize the editor and
        // lay it out before returning.
        e.editorScaling->applyScale (c.scale);
        EXPECT_EQ (e.getWidth(), c.width) << c.scale;
        EXPECT_EQ (e.pianoRollViewport.getHeight(), c.viewportHeight) << c.scale;
        // mat00 is the horizontal scale factor, for example 690 / 600 = 1.15. It is a float, hence
        // the tolerant comparison.
        EXPECT_FLOAT_EQ (e.contentWrapper.getTransform().mat00, (float)c.width / 600.0f) << c.scale;
        // The canvas keeps its size at each scale; only its transform changes, so the layout can
        // work in fixed coordinates.
        EXPECT_EQ (e.contentWrapper.getBounds(), Rect (0, 0, 600, 860));
        // The corner is measured in the editor's own pixels, outside the canvas's transform, so it
        // stays 18 by 18 at each scale.
        EXPECT_EQ (e.scaleResetCorner->getBounds(), Rect (e.getWidth() - 18, e.getHeight() - 18, 18, 18));
    }
}

TEST (EditorLayout, AHostResizeBeyondTheLimitsEndsAtTheLargestScale)
{
    EditorFixture fixture;
    auto& e = *fixture.editor;

    // This is 2.5 times the canvas, in nearly its shape, and is brought back to 2 times 600 by
    // 860.
    e.setSize (1500, 2150);
    EXPECT_EQ (e.getWidth(), 1200);
    EXPECT_EQ (e.getHeight(), 1720);
    EXPECT_EQ (e.editorScaling->getButtonText(), "UI 200%");

    // A width between presets keeps the canvas's shape and shows its own percentage.
    e.setSize (661, 900);
    // 661 / 600 is 1.1017, shown rounded to 110.
    EXPECT_EQ (e.editorScaling->getButtonText(), "UI 110%");
    // The width decides and the requested height of 900 is dropped: 661 * 860 / 600 = 947.4, which
    // gives 947.
    EXPECT_EQ (e.getHeight(), 947);
}

TEST (EditorLayout, WithoutATempoTheSyncButtonsWiden)
{
    EditorFixture fixture;
    loadDocument (*fixture.processor, 0, "no tempo");
    auto& e = *fixture.editor;
    // The test runs no messages itself, so it lays out directly after loading instead of relying
    // on an update to arrive.
    e.layoutChildren();

    // Three buttons of 80 start at 350 and end at 590, the same right edge as the narrower ones of
    // 48 have when a tempo is shown.
    expectPlacements ({
        {"bpm label", &e.bpmLabel, {}},
        {"bpm value", &e.bpmValueLabel, {}},
        {"sync label", &e.syncLabel, {306, 64, 38, 24}},
        {"sync off", &e.syncOffButton, {350, 64, 80, 24}},
        {"sync leader", &e.syncLeaderButton, {430, 64, 80, 24}},
        {"sync follower", &e.syncFollowerButton, {510, 64, 80, 24}},
    });
    EXPECT_FALSE (e.bpmLabel.isVisible());
    EXPECT_FALSE (e.bpmValueLabel.isVisible());
}

TEST (EditorLayout, EachVoiceTabShowsItsOwnControls)
{
    EditorFixture fixture;
    auto& e = *fixture.editor;

    // Setting the field skips the tab button's click, so the change shows only after the
    // layoutChildren() call that follows.
    e.selectedVoiceTab = VelmoranEditor::ArrangementVoiceTab::bass;
    e.layoutChildren();
    // The space from 224 to 582 is 358 wide. Less a gap of 6 it gives two buttons of 176, the
    // second starting at 224 + 176 + 6 = 406.
    expectPlacements ({
        {"bass knob", &e.bassOctaveKnob, {100, 206, 116, 72}},
        {"+oct", &e.bassAddOctaveButton, {224, 215, 176, 24}},
        {"+5th", &e.bassAddFifthButton, {406, 215, 176, 24}},
        {"bass section label", &e.bassSectionLabel, {}},
    });
    EXPECT_TRUE (e.bassOctaveKnob.isVisible());
    // The body voicing knob's place is now partly under the bass buttons, so the knob and its
    // caption have to disappear with the tab.
    EXPECT_FALSE (e.bodyVoicingKnob.isVisible());
    EXPECT_FALSE (e.bodyVoicingLabel.isVisible());

    e.selectedVoiceTab = VelmoranEditor::ArrangementVoiceTab::shimmer;
    e.layoutChildren();
    // The knobs use the same two places as on the Body tab. The buttons sit without gaps in steps
    // of 58, so the last starts at 348 + 3 * 58 = 522 and takes the remaining 60 up to 582.
    expectPlacements ({
        {"shimmer octave", &e.shimmerOctaveKnob, {100, 206, 116, 72}},
        {"shimmer voicing", &e.shimmerVoicingKnob, {224, 206, 116, 72}},
        {"off", &e.shimmerLaneOffButton, {348, 215, 58, 24}},
        {"halo", &e.shimmerLaneHaloButton, {522, 215, 60, 24}},
    });
    EXPECT_EQ (e.shimmerVoicingLabel.getText(), "Voicing");
    EXPECT_TRUE (e.shimmerLaneHaloButton.isVisible());
    EXPECT_FALSE (e.bassOctaveKnob.isVisible());
}

TEST (EditorLayout, OpenPanelsBringTheScrimAndComeToTheFront)
{
    EditorFixture fixture;
    auto& e = *fixture.editor;
    auto& wrapper = e.contentWrapper;
    // A higher child index is drawn later and so lies in front. Both components must be direct
    // children of the wrapper; for others JUCE returns -1 and the comparison says nothing.
    const auto inFrontOf = [&] (juce::Component& a, juce::Component& b)
    { return wrapper.getIndexOfChildComponent (&a) > wrapper.getIndexOfChildComponent (&b); };

    // The progression panel opened over the project library leaves the library in front.
    e.projectLibrary.setVisible (true);
    e.progressionTextPanel.setVisible (true);
    // Stacking and the scrim are settled in the layout pass, so both panels are made visible
    // before it.
    e.layoutChildren();
    EXPECT_EQ (e.progressionTextPanel.getBounds(), Rect (30, 102, 540, 112));
    // These bounds are relative to the panel, not to the canvas.
    EXPECT_EQ (e.progressionTextEditor.getBounds(), Rect (25, 68, 420, 28));
    EXPECT_EQ (e.projectLibrary.getBounds(), Rect (0, 0, 600, 860));
    EXPECT_TRUE (inFrontOf (e.projectLibrary, e.progressionTextPanel));
    EXPECT_TRUE (e.modalScrim.isVisible());
    // Each scene hides its own panels again, as one left visible would affect the stacking and the
    // scrim in the next.
    e.projectLibrary.setVisible (false);
    e.progressionTextPanel.setVisible (false);

    // A question over the chord editor: no focus ring, and the popover stays behind it.
    openChordEditor (e);
    e.confirmationDialog.setVisible (true);
    e.layoutChildren();
    // Centred on the canvas: (600 - 500) / 2 = 50 and (860 - 170) / 2 = 345.
    EXPECT_EQ (e.confirmationDialog.getBounds(), Rect (50, 345, 500, 170));
    EXPECT_TRUE (inFrontOf (e.confirmationDialog, e.chordEditPopover));
    EXPECT_TRUE (e.modalScrim.dimmed);
    e.confirmationDialog.setVisible (false);
    e.chordEditPopover.setVisible (false);

    // The welcome and support dialogs stay in front of everything: after a layout the support
    // dialog lies on top, after a resize the welcome dialog.
    e.helpComponent.setVisible (true);
    e.welcomeDialog->setVisible (true);
    e.supportDialog->setVisible (true);
    e.moodGenerator.setVisible (true);
    // With four panels visible at once, this one pass has to put the two dialogs above both the
    // help and the mood panel.
    e.layoutChildren();
    EXPECT_EQ (e.moodGenerator.getBounds(), Rect (60, 94, 480, 672));
    EXPECT_EQ (e.welcomeDialog->getBounds(), Rect (0, 0, 600, 860));
    // The topmost child has the index count - 1, so count - 2 is the place directly below the menu
    // host.
    EXPECT_EQ (wrapper.getIndexOfChildComponent (e.supportDialog.get()), wrapper.getNumChildComponents() - 2)
        << "only the always-on-top menu host lies above it";
    EXPECT_TRUE (inFrontOf (*e.welcomeDialog, e.helpComponent));
    EXPECT_TRUE (inFrontOf (*e.welcomeDialog, e.moodGenerator));

    // 690 by 989 is exactly 115 %, so the size is kept. The resize runs its own layout and brings
    // the welcome dialog up last, which swaps the two dialogs.
    e.setSize (690, 989);
    EXPECT_EQ (wrapper.getIndexOfChildComponent (e.welcomeDialog.get()), wrapper.getNumChildComponents() - 2);
    EXPECT_TRUE (inFrontOf (*e.supportDialog, e.helpComponent));
}

TEST (EditorLayout, PanelsOpenedByTheirButtonsAndCallbacksLayOutAgain)
{
    EditorFixture fixture;
    auto& e = *fixture.editor;

    e.helpButton.triggerClick();
    // triggerClick() only posts the click, so the messages must run before its effect can be
    // checked.
    pumpMessages();
    EXPECT_TRUE (e.helpComponent.isVisible());
    EXPECT_TRUE (e.modalScrim.isVisible());
    EXPECT_EQ (e.helpComponent.getBounds(), Rect (0, 0, 600, 860));

    // Contact support from help, then dismissing it returns to the help dialog in front.
    e.helpComponent.onContactSupport();
    // The callback was called directly and not through a button, so its effect is there without
    // running messages. The same goes for dismiss() below.
    EXPECT_FALSE (e.helpComponent.isVisible());
    EXPECT_TRUE (e.supportDialog->isVisible());
    e.supportDialog->dismiss();
    EXPECT_TRUE (e.helpComponent.isVisible());
    EXPECT_TRUE (e.modalScrim.isVisible());

    // The same button closes the dialog when it is already open.
    e.helpButton.triggerClick();
    pumpMessages();
    EXPECT_FALSE (e.helpComponent.isVisible());
    EXPECT_FALSE (e.modalScrim.isVisible());

    // The mood panel's button shows it and keeps the choice in the document; Close hides it.
    e.moodGeneratorButton.triggerClick();
    pumpMessages();
    EXPECT_TRUE (e.moodGenerator.isVisible());
    // The state is fetched from the processor again after each step, so the test sees the document
    // change and not just the panel.
    EXPECT_TRUE (fixture.processor->copyPersistentState().moodVisible);
    e.moodGenerator.onClose();
    EXPECT_FALSE (e.moodGenerator.isVisible());
    EXPECT_FALSE (fixture.processor->copyPersistentState().moodVisible);
    EXPECT_FALSE (e.modalScrim.isVisible());

    // A pending take-over question is cleared whichever way the dialog closes.
    e.takeOverConfirmationPending = true;
    // The flag and the dialog are set by hand, without a real take-over request; only the cancel
    // path is under test.
    e.confirmationDialog.setVisible (true);
    e.layoutChildren();
    e.confirmationDialog.cancelButton.triggerClick();
    pumpMessages();
    // A flag left set could make a later, unrelated confirmation count as the answer to this
    // question.
    EXPECT_FALSE (e.takeOverConfirmationPending);
    EXPECT_FALSE (e.modalScrim.isVisible());
}
