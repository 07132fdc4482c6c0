// The editor's layout on its 600 x 860 canvas, its painting and its three small nested classes.

#include "editor/VelmoranEditor.h"

#include "editor/BpmText.h"
#include "editor/widgets/EditorPalette.h"

#include <cmath>

namespace
{
using namespace EditorPalette;

// Works out positions from top to bottom on a fixed canvas that one transform scales to the
// window. resized sets the scale and the canvas bounds, then layoutChildren runs its steps in
// order: header, visibility, the normal or the chord editor block, piano roll, bottom line,
// overlays. The steps share y, the next free row, and avail, the height left, and blocks take
// their part with jmin, so a shortage shrinks them. The card and divider rectangles stored on the
// way are what ContentWrapper::paint draws, which is why layoutChildren ends with a repaint.
constexpr juce::uint32 kFocusRingOuter = 0x0FCBA6F7;
// The same colour as the outer ring with more opacity: the leading byte is alpha, and 0x52 is 82
// of 255, about 32%, against about 6% for 0x0F.
constexpr juce::uint32 kFocusRingInner = 0x52CBA6F7;
constexpr int kCornerSize = 18; // window pixels
constexpr int kScaleButtonWidth = 78;

juce::Rectangle<float> cardShape (juce::Rectangle<int> card)
{
    return {card.getX() + 0.5f, card.getY() + 0.5f, (float)juce::jmax (card.getWidth() - 1, 0),
            (float)juce::jmax (card.getHeight() - 1, 0)};
}

// Text and alignment are set again at each call because layoutChordEditorMode reuses the two
// voicing labels with its own wording and left alignment. The knob takes the whole area, so the
// caption overlaps its top left corner.
void placeCaptionedKnob (juce::Label& caption, juce::Slider& knob, juce::Rectangle<int> area, const juce::String& text)
{
    caption.setText (text, juce::dontSendNotification);
    caption.setFont (juce::Font (11.5f, juce::Font::plain));
    caption.setJustificationType (juce::Justification::centredRight);
    caption.setBounds (area.getX(), area.getY(), 50, juce::jmin (area.getHeight(), 20));
    knob.setBounds (area);
}

// Every layout raises the open panels; a field that already has the focus inside one keeps it.
void raise (juce::Component& component)
{
    // The argument true makes hasKeyboardFocus count child components too, so toFront asks for the
    // focus only when it lies outside the panel.
    component.toFront (! component.hasKeyboardFocus (true));
}
} // namespace

//==============================================================================
void VelmoranEditor::ContentWrapper::paint (juce::Graphics& g)
{
    if (editor == nullptr)
        return;

    g.fillAll (juce::Colour (kBackground));

    if (!editor->headerDividerRect.isEmpty())
    {
        g.setColour (juce::Colour (kSurfacePressed));
        g.fillRect (editor->headerDividerRect);
    }

    for (const auto& card :
         {editor->sectionsCardRect, editor->outputCardRect, editor->statusCardRect, editor->arrangementCardRect})
    {
        // A card the current mode did not lay out is still the empty rectangle set at the start of
        // layoutChildren. This is how the section, output and arrangement cards vanish in chord
        // editor mode.
        if (card.getWidth() <= 0 || card.getHeight() <= 0)
            continue;

        g.setColour (juce::Colour (kSurface));
        g.fillRoundedRectangle (cardShape (card), 6.0f);
        g.setColour (juce::Colour (kSurfacePressed));
        g.drawRoundedRectangle (cardShape (card), 6.0f, 1.0f);
    }
}

// Drawn after the children, so the ring lies over the popover and the piano roll it surrounds. For
// the same reason it has to stay away while one of the dialogs tested below is open, or it would
// run across them.
void VelmoranEditor::ContentWrapper::paintOverChildren (juce::Graphics& g)
{
    if (editor == nullptr || !editor->chordEditPopover.isVisible())
        return;

    if (editor->helpComponent.isVisible() || editor->supportDialog->isVisible() ||
        editor->confirmationDialog.isVisible() || editor->sectionRenameDialog.isVisible())
        return;

    const auto ring = editor->chordEditorFocusRect;
    if (ring.getWidth() < 1 || ring.getHeight() <= 0)
        return;

    const auto x = (float)ring.getX();
    const auto y = (float)ring.getY();
    const auto w = (float)ring.getWidth();
    const auto h = (float)ring.getHeight();

    g.setColour (juce::Colour (kFocusRingOuter));
    g.drawRoundedRectangle (x - 0.5f, y - 0.5f, juce::jmax (w + 1.0f, 0.0f), juce::jmax (h + 1.0f, 0.0f), 13.0f, 2.0f);
    g.setColour (juce::Colour (kFocusRingInner));
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 12.0f, 1.25f);
}

void VelmoranEditor::ContentWrapper::resized()
{
    // JUCE calls this when the wrapper's size changes, as when the canvas first gets its fixed
    // size; later window changes reach layoutChildren through VelmoranEditor::resized.
    if (editor != nullptr)
        editor->layoutChildren();
}

void VelmoranEditor::PianoRollViewport::visibleAreaChanged (const juce::Rectangle<int>&)
{
    if (auto* viewed = getViewedComponent())
        viewed->repaint();
}

void VelmoranEditor::PianoRollViewport::paintOverChildren (juce::Graphics& g)
{
    g.setColour (juce::Colour (kSurfacePressed));
    g.drawRoundedRectangle (0.5f, 0.5f, (float)juce::jmax (getWidth() - 1, 0), (float)juce::jmax (getHeight() - 1, 0),
                            8.0f, 1.0f);
}

// The corner keeps a reference to the editor besides handing it to JUCE as the component to
// resize, so it must not outlive the editor.
VelmoranEditor::ScaleResetCorner::ScaleResetCorner (VelmoranEditor& owner,
                                                    juce::ComponentBoundsConstrainer* editorConstrainer)
    : juce::ResizableCornerComponent (&owner, editorConstrainer), editor (owner)
{
}

void VelmoranEditor::ScaleResetCorner::mouseDoubleClick (const juce::MouseEvent&)
{
    if (editor.editorScaling != nullptr)
        editor.editorScaling->applyScale (editor.editorScaling->getConfig().defaultScale);
}

//==============================================================================
void VelmoranEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (kBackground));
}

void VelmoranEditor::resized()
{
    // applyScale can resize the editor and so bring control back here; isApplying stops that
    // nested call from applying a scale of its own, though it still lays out the canvas. Only the
    // width decides the scale, capped at maxScale.
    if (editorScaling != nullptr && editorScaling->isReady() && !editorScaling->isApplying())
    {
        const auto& config = editorScaling->getConfig();
        editorScaling->applyScale (juce::jmin ((double)getWidth() / config.baseWidth, config.maxScale));
    }

    // applyScale may have changed the size again: scale the canvas for the size now in place.
    const auto width = getWidth();
    const auto height = getHeight();
    // The canvas keeps its own units and the transform does the fitting: a window 900 wide gives a
    // factor of 1.5, so a control at x 10 appears at 15. The layout steps can therefore use the
    // same numbers at each scale.
    contentWrapper.setTransform (juce::AffineTransform::scale ((float)width / (float)kCanvasWidth));
    contentWrapper.setBounds (0, 0, kCanvasWidth, kCanvasHeight);
    // Called directly because setBounds with an unchanged size does not trigger the wrapper's
    // resized, while the space reserved for the corner depends on the new scale.
    layoutChildren();

    if (scaleResetCorner != nullptr)
    {
        // These are the editor's own pixels, outside the canvas transform, so the corner keeps its
        // size at each scale.
        scaleResetCorner->setBounds (width - kCornerSize, height - kCornerSize, kCornerSize, kCornerSize);
        scaleResetCorner->toFront (false);
    }

    if (welcomeDialog != nullptr && welcomeDialog->isVisible())
        welcomeDialog->toFront (true);
}

//==============================================================================
void VelmoranEditor::layoutChildren()
{
    // The resize corner covers 18 window pixels, that is this many canvas pixels.
    const auto reserve = editorScaling != nullptr
                             ? (int)std::ceil (kCornerSize / juce::jmax (editorScaling->getCurrentScale(), 0.01))
                             : 0;
    // At scale 1 the reserve is 18 and 842 is left; at 1.5 it is 12 and 848 is left; at 2 it is 9
    // and the cap of 850 applies. With the top margin of 10 taken off, scale 1 starts with 832,
    // which the worked numbers in the steps below assume.
    auto avail = juce::jmin (kCanvasHeight - reserve, 850);
    const auto top = juce::jmin (avail, 10);
    avail -= top;

    // Cleared first because each mode fills only some of them; a rectangle left over from the
    // other mode would still be painted.
    for (auto* rect : {&chordEditorFocusRect, &arrangementCardRect, &sectionsCardRect, &outputCardRect,
                       &headerDividerRect, &statusCardRect, &statusTextRect})
        *rect = {};

    const auto chordEditorMode = chordEditPopover.isVisible();
    int y = 0;
    // The header has to go first: it moves y and avail past itself and finds out whether there is
    // a tempo text, which setVisibilityForMode needs.
    const auto hasBpm = layoutHeader (top, avail, y);
    setVisibilityForMode (chordEditorMode, hasBpm);

    if (chordEditorMode)
        layoutChordEditorMode (avail, y);
    else
        layoutNormalMode (avail, y);

    const auto viewportBottom = layoutPianoRollCard (avail, y, chordEditorMode);
    layoutBottomLine (viewportBottom);
    // The overlays come after the other steps because the roll's labels and the help line bring
    // themselves to the front and would cover a panel raised earlier.
    layoutOverlays();
    contentWrapper.repaint();
}

bool VelmoranEditor::layoutHeader (int top, int& avail, int& y)
{
    const auto eyebrow = juce::jmin (avail, 14);
    const auto header = juce::jmin (avail, 84);
    const auto buttonHeight = juce::jmax (juce::jmin (avail, 34) - 4, 0);

    brandLabel.setVisible (true);
    brandLabel.setBounds (10, top, 160, eyebrow);
    titleLabel.setBounds (10, top + eyebrow, 160, juce::jmin (header - eyebrow, 34));

    const auto buttonY = top + 2;
    helpButton.setBounds (546, buttonY, 44, buttonHeight);
    chordJsonButton.setBounds (494, buttonY, 44, buttonHeight);
    projectsButton.setBounds (388, buttonY, 98, buttonHeight);
    moodGeneratorButton.setBounds (238, buttonY, 142, buttonHeight);

    const auto rowY = top + 54;
    constexpr int rowHeight = 24;
    keyLabel.setBounds (10, rowY, 30, rowHeight);
    keyCombo.setBounds (40, rowY, 72, rowHeight);
    scaleLabel.setBounds (120, rowY, 42, rowHeight);
    scaleCombo.setBounds (162, rowY, 132, rowHeight);

    // Without a suggested tempo the text is empty and the sync group moves left into the free
    // room: its buttons grow from 48 to 80 wide, and both variants end at x 590.
    const auto hasBpm =
        bpmTextForEditor (readDocument (&VelmoranProcessor::PersistentState::currentSuggestedBpm)).isNotEmpty();
    if (hasBpm)
    {
        bpmLabel.setBounds (306, rowY, 34, rowHeight);
        bpmValueLabel.setBounds (340, rowY, 56, rowHeight);
        syncLabel.setBounds (402, rowY, 38, rowHeight);
        syncOffButton.setBounds (446, rowY, 48, rowHeight);
        syncLeaderButton.setBounds (494, rowY, 48, rowHeight);
        syncFollowerButton.setBounds (542, rowY, 48, rowHeight);
    }
    else
    {
        bpmLabel.setBounds ({});
        bpmValueLabel.setBounds ({});
        syncLabel.setBounds (306, rowY, 38, rowHeight);
        syncOffButton.setBounds (350, rowY, 80, rowHeight);
        syncLeaderButton.setBounds (430, rowY, 80, rowHeight);
        syncFollowerButton.setBounds (510, rowY, 80, rowHeight);
    }

    headerDividerRect = {10, top + 45, 580, 1};

    // From avail 832 and top 10 the header takes 84 and the gap 10, so y leaves as 104 and avail
    // as 738.
    avail -= header;
    const auto gap = juce::jmin (avail, 10);
    y = top + header + gap;
    avail -= gap;
    return hasBpm;
}

void VelmoranEditor::setVisibilityForMode (bool chordEditorMode, bool hasBpm)
{
    // In chord editor mode -1 matches no voice, so the controls special to the three tabs are
    // hidden by the same flags. The flags compare numbers and so depend on the order of
    // ArrangementVoiceTab, unlike the switch in layoutNormalMode.
    const auto tab = chordEditorMode ? -1 : static_cast<int> (selectedVoiceTab);
    const auto bass = tab == 0;
    const auto body = tab == 1;
    const auto shimmer = tab == 2;

    for (auto* never : std::initializer_list<juce::Component*>{
             &allVoiceTab, &channelOneLabel, &outputLayerKnob, &outputLayerKnobLabel, &musicLabel, &bassSectionLabel,
             &bodySectionLabel, &shimmerSectionLabel, &bassOctaveCombo, &bodyOctaveCombo, &shimmerOctaveCombo})
        never->setVisible (false);

    for (auto* normal : std::initializer_list<juce::Component*>{
             &bassVoiceTab, &bodyVoiceTab, &shimmerVoiceTab, &outputsLabel, &outputLayerInfoLabel, &allOutputPill,
             &bassOutputPill, &bodyOutputPill, &shimmerOutputPill, allLayersExportIcon.get(), bassExportIcon.get(),
             bodyExportIcon.get(), shimmerExportIcon.get(), &sectionsLabel, &sectionHoverLabel, &sectionNameLabel,
             &sectionRow})
        normal->setVisible (!chordEditorMode);

    // Both modes use these two labels: beside the voicing knob on the voice's own tab, and beside
    // the combo boxes while a chord is edited.
    bodyVoicingLabel.setVisible (body || chordEditorMode);
    shimmerVoicingLabel.setVisible (shimmer || chordEditorMode);
    bodyVoicingCombo.setVisible (chordEditorMode);
    shimmerVoicingCombo.setVisible (chordEditorMode);

    for (auto* control :
         std::initializer_list<juce::Component*>{&bodyVoicingKnob, &bodyOctaveLabel, &bodyOctaveKnob,
                                                 &bodyAddRootButton, &bodyAddFifthButton, &bodyWithShimmerButton})
        control->setVisible (body);

    for (auto* control : std::initializer_list<juce::Component*>{
             &shimmerVoicingKnob, &shimmerOctaveLabel, &shimmerOctaveKnob, &shimmerLaneOffButton, &shimmerLaneTopButton,
             &shimmerLaneColorButton, &shimmerLaneHaloButton})
        control->setVisible (shimmer);

    for (auto* control : std::initializer_list<juce::Component*>{&bassAddOctaveButton, &bassAddFifthButton,
                                                                 &bassOctaveLabel, &bassOctaveKnob})
        control->setVisible (bass);

    // The draft flag is tested besides the mode, so the button also stays hidden when a draft is
    // active without the popover showing.
    legatoButton.setVisible (!chordEditorMode && !chordEditDraftActive);

    for (auto* always :
         std::initializer_list<juce::Component*>{&keyLabel, &keyCombo, &scaleLabel, &scaleCombo, &syncLabel,
                                                 &syncOffButton, &syncLeaderButton, &syncFollowerButton})
        always->setVisible (true);

    bpmLabel.setVisible (hasBpm);
    bpmValueLabel.setVisible (hasBpm);
}

void VelmoranEditor::hideAddChordColumn()
{
    if (pianoRoll.showAddChordColumn)
        pianoRoll.showAddChordColumn = false;

    // The hover is ended by hand together with the column. The callback hears false only if the
    // column was hovered, so repeated layouts do not send it again.
    if (pianoRoll.addChordColumnHovered)
    {
        pianoRoll.addChordColumnHovered = false;
        if (pianoRoll.onAddColumnHoverChanged)
            pianoRoll.onAddColumnHoverChanged (false);
    }

    pianoRoll.repaint();
}

void VelmoranEditor::layoutNormalMode (int& avail, int& y)
{
    hideAddChordColumn();

    // Sections and output cards, side by side.
    const auto cardHeight = juce::jmin (avail, 88);
    sectionsCardRect = {10, y, 350, cardHeight};
    outputCardRect = {368, y, 222, cardHeight};
    const auto sectionsTop = y;
    y += cardHeight;
    avail -= cardHeight;

    {
        sectionsLabel.setText ("Sections", juce::dontSendNotification);
        sectionsLabel.setJustificationType (juce::Justification::centredLeft);
        // The 14 is 7 pixels of padding above and below. With the card at y 104 and 88 high, the
        // label is at 111, the section row at 132 with height 27, and the last line at 162 with
        // height 23, ending at 185, 7 above the card's edge.
        auto rest = juce::jmax (cardHeight - 14, 0);
        const auto labelHeight = juce::jmin (rest, 16);
        sectionsLabel.setBounds (20, sectionsTop + 7, 72, labelHeight);
        updateSectionNameLabel();
        sectionHoverLabel.setBounds (92, sectionsTop + 7, 258, labelHeight);
        rest -= labelHeight;
        const auto gap = juce::jmin (rest, 5);
        const auto rowY = sectionsTop + 7 + labelHeight + gap;
        const auto rowHeight = juce::jmin (rest - gap, 27);
        sectionRow.setBounds (20, rowY, 330, rowHeight);
        rest -= gap + rowHeight;
        const auto smallGap = juce::jmin (rest, 3);
        const auto lastY = rowY + rowHeight + smallGap;
        const auto lastHeight = rest - smallGap;
        autoAdvanceButton.setBounds (226, lastY, 124, lastHeight);
        sectionNameLabel.setBounds (20, lastY, 206, lastHeight);
    }

    {
        const auto card = outputCardRect;
        const auto innerWidth = juce::jmax (card.getWidth() - 20, 0);
        auto rest = juce::jmax (card.getHeight() - 14, 0);
        const auto x0 = card.getX() + 10;
        const auto labelHeight = juce::jmin (rest, 16);
        const auto labelWidth = juce::jmin (innerWidth, 70);
        outputsLabel.setBounds (x0, card.getY() + 7, labelWidth, labelHeight);
        outputLayerInfoLabel.setBounds (x0 + labelWidth, card.getY() + 7, innerWidth - labelWidth, labelHeight);
        rest -= labelHeight;
        auto gap = juce::jmin (rest, 4);
        const auto pillY = card.getY() + 7 + labelHeight + gap;
        rest -= gap;
        const auto pillHeight = juce::jmin (rest, 24);
        rest -= pillHeight;
        channelOneLabel.setBounds ({});

        const auto rowWidth = juce::jmin (innerWidth, 320);
        // Integer division drops pixels, so the last pill takes what is left: an inner width of
        // 202 gives three pills of 50 and a Shimmer pill of 52, and the row ends flush.
        const auto quarter = rowWidth / 4;
        auto pillX = x0 + (innerWidth - rowWidth) / 2;
        auto left = rowWidth;
        for (auto* pill : {&allOutputPill, &bassOutputPill, &bodyOutputPill})
        {
            const auto pillWidth = juce::jmin (quarter, left);
            pill->setBounds (pillX, pillY, pillWidth, pillHeight);
            pillX += pillWidth;
            left -= pillWidth;
        }
        shimmerOutputPill.setBounds (pillX, pillY, left, pillHeight);

        gap = juce::jmin (rest, 6);
        const auto iconY = pillY + pillHeight + gap;
        const auto iconHeight = juce::jmin (rest - gap, 24);
        // Four icons of 24 and three gaps of 8 make 120; centred in 202 they start 41 in, at x
        // 419.
        auto iconX = x0 + (innerWidth - 120) / 2;
        for (auto* icon :
             {allLayersExportIcon.get(), bassExportIcon.get(), bodyExportIcon.get(), shimmerExportIcon.get()})
        {
            if (icon != nullptr)
            {
                icon->setBounds (iconX, iconY, 24, iconHeight);
                iconX += 24;
            }
            iconX += 8;
        }
    }

    // Arrangement card: voice tabs on the left, the selected voice's controls beside them.
    const auto gap = juce::jmin (avail, 6);
    const auto cardTop = y + gap;
    avail -= gap;
    const auto cardHeight2 = juce::jmin (avail, 88);
    arrangementCardRect = {10, cardTop, 580, cardHeight2};
    y = cardTop + cardHeight2;
    avail -= cardHeight2;

    allVoiceTab.setBounds ({});
    const auto inner = juce::jmax (cardHeight2 - 16, 0);
    // A card 88 high leaves 72 inside, so each tab is 24 high, stacked from Shimmer at the top to
    // Bass at the bottom.
    const auto tabHeight = inner / 3;
    shimmerVoiceTab.setBounds (18, cardTop + 8, 74, tabHeight);
    bodyVoiceTab.setBounds (18, cardTop + 8 + tabHeight, 74, tabHeight);
    bassVoiceTab.setBounds (18, cardTop + 8 + 2 * tabHeight, 74, tabHeight);

    const juce::Rectangle<int> firstKnob (100, cardTop + 8, 116, inner);
    const juce::Rectangle<int> secondKnob (224, cardTop + 8, 116, inner);
    // The block of buttons is up to 54 high: 24 for the lane, 6 of gap and 24 for the legato line.
    // Centred in 72 it starts 9 down, at y 215 for a card at 198. When the card shrinks, the
    // legato line gives way first, then the gap.
    const auto laneY = cardTop + 8 + (inner - juce::jmin (inner, 54)) / 2;
    const auto laneHeight = juce::jmin (inner, 24);
    const auto spare = juce::jmin (inner, 54) - laneHeight;
    const auto laneGap = juce::jmin (spare, 6);

    // Only the chosen voice's controls are placed; the others keep their old bounds while
    // setVisibilityForMode hides them, so a change of selectedVoiceTab needs a new layout. In each
    // case the buttons end at x 582, as the legato button does.
    switch (selectedVoiceTab)
    {
    case ArrangementVoiceTab::bass:
        placeCaptionedKnob (bassOctaveLabel, bassOctaveKnob, firstKnob, "Octave");
        bassSectionLabel.setBounds ({});
        bassAddOctaveButton.setBounds (224, laneY, 176, laneHeight);
        bassAddFifthButton.setBounds (406, laneY, 176, laneHeight);
        break;
    case ArrangementVoiceTab::body:
        placeCaptionedKnob (bodyOctaveLabel, bodyOctaveKnob, firstKnob, "Octave");
        placeCaptionedKnob (bodyVoicingLabel, bodyVoicingKnob, secondKnob, "Voicing");
        bodySectionLabel.setBounds ({});
        bodyAddRootButton.setBounds (348, laneY, 74, laneHeight);
        bodyAddFifthButton.setBounds (428, laneY, 74, laneHeight);
        bodyWithShimmerButton.setBounds (508, laneY, 74, laneHeight);
        break;
    case ArrangementVoiceTab::shimmer:
        placeCaptionedKnob (shimmerOctaveLabel, shimmerOctaveKnob, firstKnob, "Octave");
        placeCaptionedKnob (shimmerVoicingLabel, shimmerVoicingKnob, secondKnob, "Voicing");
        shimmerSectionLabel.setBounds ({});
        shimmerLaneOffButton.setBounds (348, laneY, 58, laneHeight);
        shimmerLaneTopButton.setBounds (406, laneY, 58, laneHeight);
        shimmerLaneColorButton.setBounds (464, laneY, 58, laneHeight);
        shimmerLaneHaloButton.setBounds (522, laneY, 60, laneHeight);
        break;
    }

    // For a lane at 215 this gives y 246 and height 22: the 24 high legato line less one pixel at
    // the top and one at the bottom.
    legatoButton.setBounds (512, laneY + laneHeight + laneGap + 1, 70,
                            juce::jmax (juce::jmin (spare - laneGap, 24) - 2, 0));
}

void VelmoranEditor::layoutChordEditorMode (int& avail, int& y)
{
    // The lock is checked at each layout, so one that begins during a chord edit takes the column
    // for adding chords away at the next layout.
    if (isFollowerSharedEditingLocked())
    {
        hideAddChordColumn();
    }
    else if (!pianoRoll.showAddChordColumn)
    {
        pianoRoll.showAddChordColumn = true;
        pianoRoll.repaint();
    }

    for (auto* hidden : std::initializer_list<juce::Component*>{&sectionsLabel, &sectionHoverLabel, &sectionNameLabel,
                                                                &sectionRow, &channelOneLabel, &outputsLabel,
                                                                &outputLayerInfoLabel, &legatoButton, &allOutputPill})
        hidden->setBounds ({});

    const auto rowHeight = juce::jmin (avail, 24);
    bodyVoicingLabel.setText ("Body:", juce::dontSendNotification);
    bodyVoicingLabel.setJustificationType (juce::Justification::centredLeft);
    bodyVoicingLabel.setBounds (10, y, 40, rowHeight);
    bodyVoicingCombo.setBounds (50, y, 245, rowHeight);
    shimmerVoicingLabel.setText ("Shimmer:", juce::dontSendNotification);
    shimmerVoicingLabel.setJustificationType (juce::Justification::centredLeft);
    shimmerVoicingLabel.setBounds (305, y, 62, rowHeight);
    shimmerVoicingCombo.setBounds (367, y, 223, rowHeight);
    y += rowHeight;
    avail -= rowHeight;

    const auto gap = juce::jmin (avail, 6);
    y += gap;
    avail -= gap;
    // The cap leaves the remainder to the piano roll: of 708 the popover takes 335 and 373 stay.
    const auto popoverHeight = juce::jmin (avail, 335);
    chordEditPopover.setBounds (10, y, 580, popoverHeight);
    y += popoverHeight;
    avail -= popoverHeight;
}

int VelmoranEditor::layoutPianoRollCard (int& avail, int& y, bool chordEditorMode)
{
    const auto gap = juce::jmin (avail, 8);
    y += gap;
    avail -= gap;

    double ticks = 0.0;
    for (const auto& chord : pianoRoll.chords)
        ticks += chord.durationTicks;
    pianoRollLabel.setText ("Piano Roll | " +
                                PianoRollComponent::formatBarsForDisplay (ticks / PianoRollComponent::kTicksPerBar),
                            juce::dontSendNotification);

    // The 34 held back is the bottom line, a gap of 6 and a card of 28. Normal mode has 548 here
    // and gets 514, chord editor mode has 365 and gets 331; both end at y 808.
    const auto viewportHeight = avail - 34;
    pianoRollViewport.setBounds (10, y, 580, viewportHeight);

    const auto inner = juce::jmax (pianoRollViewport.getWidth() - 20, 0);
    const auto labelWidth = juce::jmin (220, inner / 2);
    const auto labelHeight = juce::jmin (juce::jmax (juce::jmax (viewportHeight, 0) - 8, 0), 24);
    pianoRollLabel.setBounds (20, y + 8, labelWidth, labelHeight);
    pianoRollInfoLabel.setBounds (20 + labelWidth, y + 8, inner - labelWidth, labelHeight);
    // The two labels lie on the viewport's top strip and must be above it; false leaves the
    // keyboard focus where it is.
    pianoRollLabel.toFront (false);
    pianoRollInfoLabel.toFront (false);

    // The size is worked out again only when the height has changed, and the new height is stored
    // before the call.
    if (pianoRoll.viewportHeight != viewportHeight)
    {
        pianoRoll.viewportHeight = viewportHeight;
        pianoRoll.recalculateSize();
    }

    if (chordEditorMode)
    {
        const auto popover = chordEditPopover.getBounds();
        const auto viewport = pianoRollViewport.getBounds();
        // An empty rectangle still has a position that could stretch the union, so an empty side
        // is left out. Usually the popover from y 134 and the roll down to 808 give {10, 134, 580,
        // 674}, and the margin of 4 makes that {6, 130, 588, 682}.
        auto ring = popover.isEmpty() ? viewport : (viewport.isEmpty() ? popover : popover.getUnion (viewport));
        chordEditorFocusRect = {ring.getX() - 4, ring.getY() - 4, juce::jmax (ring.getWidth() + 8, 0),
                                juce::jmax (ring.getHeight() + 8, 0)};
    }

    return y + viewportHeight;
}

void VelmoranEditor::layoutBottomLine (int viewportBottom)
{
    headerInfoLabel.setBounds ({});
    // For a roll ending at 808 the card covers 814 to 842, right up to the 18 pixels reserved for
    // the corner at scale 1.
    statusCardRect = {10, viewportBottom + 6, 580, 28};
    statusTextRect = {22, viewportBottom + 8, 556, 24};

    if (editorScaling != nullptr)
    {
        editorScaling->textOnly = true;
        editorScaling->setBounds (500, viewportBottom + 8, kScaleButtonWidth, 24);
        // The text now ends at 492, 8 before the scale control, whose right edge at 578 is where
        // the full text would have ended.
        statusTextRect.setWidth (470);
    }

    statusLabel.setBounds ({});
    hoverHelpLabel.setBounds (statusTextRect);
    hoverHelpLabel.toFront (false);
}

void VelmoranEditor::layoutOverlays()
{
    const juce::Rectangle<int> canvas (0, 0, kCanvasWidth, kCanvasHeight);
    const auto visible = [] (const juce::Component* component)
    { return component != nullptr && component->isVisible(); };

    // The scrim is raised before the panels so that they end up above it. The JSON overlay, the
    // project library and the welcome dialog are not tested here, so on their own they bring up no
    // scrim.
    const auto panelOpen = visible (&helpComponent) || visible (supportDialog.get()) || visible (&moodGenerator) ||
                           visible (&progressionTextPanel) || visible (&confirmationDialog) ||
                           visible (&sectionRenameDialog);
    if (panelOpen)
    {
        if (!modalScrim.dimmed)
        {
            modalScrim.dimmed = true;
            modalScrim.repaint();
        }
        modalScrim.setVisible (true);
        modalScrim.setBounds (canvas);
        modalScrim.toFront (true);
    }
    else
    {
        modalScrim.setVisible (false);
    }

    // The order of the calls is the stacking order, as each raised panel goes above the earlier
    // ones. A hidden panel is skipped and keeps its old bounds, so showing one needs a layout
    // afterwards.
    const auto toFrontAt = [&] (juce::Component* component, juce::Rectangle<int> bounds)
    {
        if (!visible (component))
            return;
        component->setBounds (bounds);
        raise (*component);
    };

    toFrontAt (&helpComponent, canvas);
    toFrontAt (supportDialog.get(), canvas);
    toFrontAt (&moodGenerator, {60, 94, 480, 672});
    toFrontAt (chordJsonOverlay.get(), canvas);
    toFrontAt (&projectLibrary, canvas);

    const auto fullOverlayOpen = visible (&helpComponent) || visible (supportDialog.get()) ||
                                 visible (&moodGenerator) || visible (chordJsonOverlay.get()) ||
                                 visible (&projectLibrary);
    if (visible (&progressionTextPanel))
    {
        progressionTextPanel.setBounds (30, 102, 540, 112);
        const auto panelWidth = progressionTextPanel.getWidth();
        // In a panel 540 wide the text field runs from 25 to 445 and the close button from 445 to
        // 515, which leaves 25 on either side.
        progressionTextEditor.setBounds (25, 68, panelWidth - 120, 28);
        progressionPanelCloseButton.setBounds (panelWidth - 95, 14, 70, 28);
        // Under a full overlay the panel is still sized but not raised, or it would cover the
        // overlay just brought to the front.
        if (!fullOverlayOpen)
            raise (progressionTextPanel);
    }

    // This dialog and the next are centred on the canvas: (600 - 500) / 2 is 50, (600 - 420) / 2
    // is 90, and (860 - 170) / 2 is 345.
    toFrontAt (&confirmationDialog, {50, 345, 500, 170});
    toFrontAt (&sectionRenameDialog, {90, 345, 420, 170});

    // Raising the popover while one of these is open would put it on top of them.
    if (visible (&chordEditPopover) && !fullOverlayOpen && !visible (&confirmationDialog) &&
        !visible (&sectionRenameDialog))
        raise (chordEditPopover);

    toFrontAt (welcomeDialog.get(), canvas);
    // Raised a second time because the welcome dialog has just gone above it, and the support
    // dialog has to be on top when both are open.
    if (visible (supportDialog.get()))
        raise (*supportDialog);
}
