// Hover help with the real pointer: the bottom line explains the control under the mouse, the
// output row explains its pills, and leaving a control clears what it wrote.

#include "tests/editor/shell/EditorTestSupport.h"
#include "tests/editor/support/EditorTestKit.h"

using namespace velmoran::test;

namespace
{
// The point is in the component's own coordinates, since hover() hands movePointer the same
// component as the reference.
juce::Point<int> centreOf (juce::Component& component)
{
    return component.getLocalBounds().getCentre();
}

/** The pointer over the middle of a component; false when it is not on screen to be hovered. */
bool hover (juce::Component& component)
{
    // isShowing() is also false when a parent is hidden, and the size test catches a control that
    // a layout has given empty bounds. Neither test notices another component lying on top.
    if (!component.isShowing() || component.getWidth() <= 0 || component.getHeight() <= 0)
        return false;

    // Returning true means only that the pointer was sent. The help text follows through the
    // message loop, so callers poll for it with waitUntil.
    movePointer (component, centreOf (component));
    return true;
}
} // namespace

TEST (EditorHoverHelp, ControlsExplainThemselvesWhileTheMouseIsOverThem)
{
    VELMORAN_REQUIRE_DISPLAY();
    installTolerantXErrorHandler();
    EditorFixture fixture (2);
    auto& editor = *fixture.editor;
    // Declared after the fixture so that it is destroyed first, while the editor it shows still
    // exists.
    TestWindow window (editor);
    window.settle();

    struct Case
    {
        juce::Component* control;
        const char* text;
    };

    // Each text occurs once in the table. A line still showing the previous control's help
    // therefore can't satisfy the wait for the next one.
    const Case cases[] = {
        {&editor.helpButton, "Show Help"},
        {&editor.moodGeneratorButton, "Open mood-based chord generator"},
        {&editor.projectsButton, "Save, load, or delete local projects"},
        {&editor.chordJsonButton, "Import/export chord preset as JSON"},
        {&editor.autoAdvanceButton,
         "Auto-Advance: Follow the DAW playhead through Sections; the last returns to the first"},
        {&editor.bpmValueLabel, "Recommended range only; DAW tempo is unchanged"},
        {&editor.syncOffButton, "Keep this Velmoran instance independent"},
        {&editor.syncLeaderButton, "Publish progression, key, scale, BPM, and sections to followers"},
        {&editor.syncFollowerButton, "Follow the shared musical context from the active leader"},
        {&editor.bassVoiceTab, "Show Bass arrangement controls"},
        {&editor.bodyVoiceTab, "Show Body arrangement controls"},
        {&editor.shimmerVoiceTab, "Show Shimmer arrangement controls"},
        {&editor.legatoButton, "Tie common notes for the selected voice"},
        {&editor.bodyVoicingKnob, "Drag to change voicing; right-click for exact choices"},
        {&editor.bodyOctaveKnob, "Drag to change octave; right-click for exact choices"},
        {&editor.bodyAddRootButton, "Body: Include the root in the chord layer"},
        {&editor.bodyAddFifthButton, "Body: Include the fifth in the chord layer"},
        {&editor.bodyWithShimmerButton, "Body includes written Shimmer color tones"},
        {editor.allLayersExportIcon.get(), "Drag All MIDI clip | Right-click: copy or save"},
        {editor.bodyExportIcon.get(), "Drag Body MIDI clip | Right-click: copy or save"},
    };

    int hovered = 0;
    for (const auto& c : cases)
    {
        // A control that the current tab or mode doesn't show is skipped here, and the count after
        // the loop limits how many may be.
        if (!hover (*c.control))
            continue;

        ++hovered;
        // The wait allows up to a second per control, and a failure prints the text found instead.
        ASSERT_TRUE (waitUntil ([&] { return editor.hoverHelpLabel.getText() == c.text; }, 1000))
            << c.text << " / shown: " << editor.hoverHelpLabel.getText();
    }
    // The table has 20 entries, so at most five may be skipped. Without this check the loop would
    // pass even if nothing could be hovered.
    EXPECT_GE (hovered, 15) << "most controls of the table are on screen";
    window.settle();
    savePng (captureOnScreen (editor), "shell/hover-help");

    // Leaving for the empty canvas clears the line; a control without help leaves it alone.
    ASSERT_TRUE (hover (editor.legatoButton));
    // The point (4, 4) lies in the margin: at 100 % the brand label, nearest to that corner,
    // starts at (10, 10).
    movePointer (editor, {4, 4});
    ASSERT_TRUE (waitUntil ([&] { return editor.hoverHelpLabel.getText().isEmpty(); }, 1000));
    // The marker is written by hand once the line is empty, so both a new text and a clearing by
    // the next hover would show.
    editor.hoverHelpLabel.setText ("kept", juce::dontSendNotification);
    ASSERT_TRUE (hover (editor.keyCombo));
    // There is no change to wait for here, so the messages run for a fixed time before the marker
    // is read.
    runMessagesFor (50);
    EXPECT_EQ (editor.hoverHelpLabel.getText(), "kept");
}

TEST (EditorHoverHelp, OutputPillsExplainThemselvesInTheOutputRow)
{
    VELMORAN_REQUIRE_DISPLAY();
    installTolerantXErrorHandler();
    EditorFixture fixture (2);
    auto& editor = *fixture.editor;
    TestWindow window (editor);
    // The shimmer pill's expected text depends on the progression having no shimmer output, so the
    // compile must be finished before that is asserted and the pills are hovered.
    ASSERT_TRUE (waitUntil ([&] { return !fixture.processor->isCompilePending(); }, 5000));
    runMessagesFor (100);

    // The document's default progression has no shimmer notes.
    ASSERT_FALSE (editor.currentProgressionHasShimmerOutput());
    const std::pair<juce::Component*, const char*> pills[] = {{&editor.allOutputPill, "All voices active"},
                                                              {&editor.bassOutputPill, "Bass output voice"},
                                                              {&editor.bodyOutputPill, "Body output voice"},
                                                              {&editor.shimmerOutputPill, "Shimmer unavailable"}};

    // Starts the bottom line empty, so that any text found there later was written during the
    // loop.
    editor.hoverHelpLabel.setText ({}, juce::dontSendNotification);
    for (const auto& [pill, text] : pills)
    {
        // Unlike the table of the test above, no pill may be skipped: one that is not on screen
        // fails the test.
        ASSERT_TRUE (hover (*pill)) << text;
        ASSERT_TRUE (waitUntil ([&] { return editor.outputLayerInfoLabel.getText() == text; }, 1000))
            << text << " / shown: " << editor.outputLayerInfoLabel.getText();
        // Read only after the row shows the pill's text, when the hover has already been handled.
        // Read earlier, it could pass before the editor had reacted.
        EXPECT_EQ (editor.hoverHelpLabel.getText(), "") << "not on the bottom line";
    }

    movePointer (editor, {4, 4});
    EXPECT_TRUE (waitUntil ([&] { return editor.outputLayerInfoLabel.getText().isEmpty(); }, 1000));
}
