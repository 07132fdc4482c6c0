// The chord timeline, the progression text and the hosting of the chord editor.

#include "editor/VelmoranEditor.h"

void VelmoranEditor::refreshProgressionStrip (const juce::String&) {}

void VelmoranEditor::submitProgression() {}

void VelmoranEditor::holdToPreviewStep() {}

void VelmoranEditor::textEditorTextChanged (juce::TextEditor&) {}

void VelmoranEditor::textEditorReturnKeyPressed (juce::TextEditor&) {}

void VelmoranEditor::textEditorFocusLost (juce::TextEditor&) {}

void VelmoranEditor::confirmAbandonChordProgressionEditorThen (std::function<void()> action)
{
    if (action)
        action();
}

void VelmoranEditor::applyChordEditFromPopover() {}

void VelmoranEditor::insertChordFromPopover (int, const juce::String&, bool) {}

void VelmoranEditor::cancelChordEdit() {}

void VelmoranEditor::updateChordEditPreview (int, const juce::String&) {}

void VelmoranEditor::previewEditedChord() {}

void VelmoranEditor::undoChordEditDraftEdit() {}

void VelmoranEditor::redoChordEditDraftEdit() {}

void VelmoranEditor::handleChordMouseDown (int, juce::Component*, juce::Point<int>) {}

void VelmoranEditor::handleChordDrag (int, juce::Component*, juce::Point<int>) {}

void VelmoranEditor::handleChordMouseUp (int, juce::Component*, juce::Point<int>) {}

void VelmoranEditor::setChordTimelineHoverIndex (int) {}

void VelmoranEditor::showChordTimelineContextMenu (int, juce::Component*, juce::Point<int>) {}

void VelmoranEditor::openChordEditorForAppend() {}

void VelmoranEditor::handleAddColumnHoverChanged (bool) {}

void VelmoranEditor::handlePianoRollSizeChanged()
{
    const auto rollHeight = pianoRoll.getHeight();
    const auto viewHeight = pianoRollViewport.getHeight();
    const auto viewWidth = pianoRollViewport.getWidth();
    const auto viewY = pianoRollViewport.getViewPositionY();
    const auto overflow = rollHeight - viewHeight;
    const auto atBottom = overflow <= 0 || viewY >= overflow - 2;
    const auto scrolls = viewHeight < rollHeight;

    // A view that was at the bottom stays there; any other keeps its place.
    pianoRollViewport.setScrollBarsShown (scrolls, false, false, false);

    const auto width = viewWidth - (scrolls ? pianoRollViewport.getScrollBarThickness() : 0);
    if (width > 0)
        pianoRoll.setBounds (pianoRoll.getX(), pianoRoll.getY(), width, juce::jmax (rollHeight, viewHeight));

    if (pianoRollViewport.getViewedComponent() != nullptr)
        pianoRollViewport.setViewPosition (0, atBottom ? juce::jmax (overflow, 0)
                                                       : juce::jlimit (0, juce::jmax (overflow, 0), viewY));

    double ticks = 0.0;
    for (const auto& chord : pianoRoll.chords)
        ticks += chord.durationTicks;
    const auto bars = ticks / PianoRollComponent::kTicksPerBar;
    pianoRollLabel.setText ("Piano Roll | " + (pianoRoll.chords.empty() || bars <= 0.0
                                                   ? juce::String ("0 bars")
                                                   : PianoRollComponent::formatBarsForDisplay (bars)),
                            juce::dontSendNotification);
}
