// The chord timeline, the progression text and the hosting of the chord editor.

#include "editor/VelmoranEditor.h"

#include "editor/widgets/EditorPalette.h"
#include "engine/ScaleLens.h"

#include <map>

namespace
{
using namespace EditorPalette;
using State = VelmoranProcessor::PersistentState;

// Counted from the last change of the text, since each one starts the timer again; a burst of
// typing therefore ends in one timeout.
constexpr int kTypingDebounceMs = 500;
// A press has to stay down this long without becoming a drag before its chord sounds. A release
// before that counts as a click.
constexpr int kHoldPreviewMs = 250;
// The largest distance that still counts as a click. The measured distance is cut to whole pixels,
// so 5.9 is a click and 6 is a drag.
constexpr int kClickSlopPx = 5;
constexpr int kPreviewVelocity = 100;
// Also serves as a mark of ownership: the help label is cleared on leaving the column only while
// it still holds exactly this text.
constexpr auto kAddColumnHint = "Add chord at end";

// The values start at 1 because a JUCE popup menu reports 0 when it is dismissed without a choice.
enum ChordMenuItem
{
    addChordBeforeItem = 1,
    addChordAfterItem,
    editChordItem,
    addChordItem,
    deleteChordItem,
    removeAllChordsItem,
    editProgressionItem
};

// Adds a snapshot and drops the oldest one past the limit. A push makes the stack one longer at
// most, so one erase is enough to hold the bound.
void pushBounded (std::vector<VelmoranEditor::ChordEditDraftSnapshot>& stack,
                  VelmoranEditor::ChordEditDraftSnapshot snapshot)
{
    stack.push_back (std::move (snapshot));
    if (stack.size() > VelmoranEditor::kChordEditHistoryLimit)
        stack.erase (stack.begin());
}

// The leading decimal number of a duration text ("2.5bars" gives 2.5); 0 without one. Only
// digits and one point are read, so "inf" or "nan" are no lengths.
double leadingNumber (const juce::String& text)
{
    auto end = 0;
    auto seenPoint = false;
    while (end < text.length())
    {
        const auto c = text[end];
        // A second point ends the number, so "1.5.2" reads as 1.5.
        if (c == '.' && !seenPoint)
            seenPoint = true;
        else if (!juce::CharacterFunctions::isDigit (c))
            break;
        ++end;
    }
    // Without a leading digit the substring is empty, or a lone point, and the result is 0, which
    // callers treat as no length.
    return text.substring (0, end).getDoubleValue();
}

// The length shown under a chord. A duration starting with T counts ticks and is divided by the
// ticks of a bar; any other is read as bars, so "2.5bars" gives 2.5. A missing, unreadable or zero
// number of bars falls back to 1.
juce::String chordLengthText (const EditableProgressionToken& token)
{
    const auto duration = token.duration.trim();
    double bars = 1.0;
    if (duration.startsWithIgnoreCase ("T"))
        bars = juce::jmax (0.25, leadingNumber (duration.substring (1)) / PianoRollComponent::kTicksPerBar);
    else if (const auto number = leadingNumber (duration); number > 0.0)
        bars = number;
    return PianoRollComponent::formatBarsForDisplay (bars);
}

// Gives the known markers without their braces and nothing for any other text. An empty result
// matters to refreshPianoRollChordInfos, which puts a roman numeral there if the chord fits the
// scale.
juce::String markerText (const juce::String& marker)
{
    if (marker == "{V/V}")
        return "V/V";
    if (marker == "{TT}")
        return "TT";
    if (marker == "{CM}")
        return "CM";
    return {};
}

// Places a token the way every draft operation does: at a pending insert, else over the
// token at target or after the last one. Returns where it went, or -1 when nowhere.
int placeToken (std::vector<EditableProgressionToken>& tokens, const EditableProgressionToken& token, int target,
                int insertIndex, bool insertBefore)
{
    const auto count = static_cast<int> (tokens.size());
    // A pending insert comes before target, so the token at target is kept and not overwritten.
    if (insertIndex >= 0)
    {
        // With four tokens and insertIndex 2, the new one lands at 2 for before and at 3 for
        // after. An index past the end is cut to 4, which appends, so the iterator never passes
        // end().
        const auto position = juce::jmin (count, insertBefore ? insertIndex : insertIndex + 1);
        tokens.insert (tokens.begin() + position, token);
        return position;
    }
    if (target >= 0 && target < count)
    {
        tokens[static_cast<size_t> (target)] = token;
        return target;
    }
    // One past the last token is how an append is asked for; openChordEditorForAppend passes the
    // token count as its index.
    if (target == count)
    {
        tokens.push_back (token);
        return target;
    }
    // The list is untouched here, and callers take -1 as a sign to leave the draft and the roll
    // alone.
    return -1;
}

void setSelectedIndex (PianoRollComponent& roll, int index)
{
    if (roll.selectedIndex != index)
    {
        roll.selectedIndex = index;
        roll.repaint();
    }
}
} // namespace

//==============================================================================
// Progression text and chord information

void VelmoranEditor::refreshProgressionStrip (const juce::String& progression)
{
    // While a draft is pending the roll shows the draft's chords, so their texts must follow
    // the draft too, whatever section a full refresh brings in meanwhile.
    ChordInfoSource source{chordEditDraftActive ? captureChordEditDraftSnapshot().progressionText : progression,
                           readDocument (&State::currentRootKey).trim(),
                           readDocument (&State::currentScaleName).trim()};

    // A long progression's texts take as long to build as to parse it; opening the editor and
    // every full refresh ask for the same ones again.
    if (pianoRollInfoSource == source)
        return;

    // This reference into the one-entry parse cache is used up before anything else can replace
    // the entry.
    refreshPianoRollChordInfos (progressionTokensOf (source.progression));
    // Set after the call above, because refreshPianoRollChordInfos resets it. Stored earlier, it
    // would be lost and the early return could not work.
    pianoRollInfoSource = std::move (source);
}

// Keeps the tokens of the last text asked for and parses again only for a different one. The
// reference holds until the next call with another text, so a caller that needs the tokens for
// longer has to copy them.
const std::vector<EditableProgressionToken>& VelmoranEditor::progressionTokensOf (const juce::String& progression) const
{
    if (!parsedProgression || parsedProgression->first != progression)
        parsedProgression.emplace (progression, parseProgressionTokens (progression));
    return parsedProgression->second;
}

// Builds one info per token, in token order, so that an index into the roll's chordInfos is also
// an index into the tokens. A scaleFit of 1 marks a chord that fits the scale and 2 one that does
// not; rests, unstructured tokens and an unknown key or scale are not judged.
void VelmoranEditor::refreshPianoRollChordInfos (const std::vector<EditableProgressionToken>& tokens)
{
    // Draft previews call this directly with tokens that pianoRollInfoSource knows nothing about.
    // Without the reset, a later refreshProgressionStrip with the remembered text would return
    // early and leave the draft's texts in the roll.
    pianoRollInfoSource.reset();
    const auto key = readDocument (&State::currentRootKey).trim();
    const auto scale = readDocument (&State::currentScaleName).trim();
    const auto keyPc = ScaleLens::pitchClassForNote (key);

    // Stays null when the scale is empty or unknown or the key is no readable note. Chords then
    // get neither a fit nor a numeral, but still their symbol, marker and length.
    const ScaleLens::Definition* definition = nullptr;
    if (scale.isNotEmpty() && keyPc >= 0)
    {
        const auto name = ScaleLens::normaliseScaleName (scale);
        for (const auto& entry : ScaleLens::definitions())
            if (entry.name == name)
                definition = &entry;
    }

    // What a chord shows besides its length, which depends on its text before the duration only.
    const auto describe = [&] (const EditableProgressionToken& token)
    {
        PianoRollComponent::ChordInfo info;
        info.marker = markerText (token.marker);

        if (token.isRest)
        {
            info.symbol = "Rest";
        }
        else
        {
            // The marker has its own field in the info, so the symbol is built from a copy without
            // it; otherwise it could show twice.
            auto unmarked = token;
            unmarked.marker = {};
            info.symbol = chordSymbolForToken (unmarked);
        }

        if (definition != nullptr && token.isStructured && !token.isRest)
        {
            const auto bass = token.slashBass.trim();
            const auto rootPc = ScaleLens::pitchClassForNote (token.root);

            // The bass is judged first and can settle the result alone: a C chord over F# in C
            // major gets 2 although its root and quality fit. A bass that cannot be read counts as
            // outside the scale.
            if (bass.isNotEmpty() && !bass.equalsIgnoreCase ("None"))
            {
                const auto bassPc = ScaleLens::pitchClassForNote (bass);
                if (bassPc < 0 || !ScaleLens::scaleContainsPitchClass (key, scale, bassPc))
                    info.scaleFit = 2;
            }

            // Reached with scaleFit still 0 only if there is no bass or the bass lies in the
            // scale, so a bad bass is never overruled by a fitting chord.
            if (info.scaleFit == 0)
            {
                if (rootPc < 0)
                    info.scaleFit = 2;
                else
                    info.scaleFit = ScaleLens::qualityFitsScale (key, scale, token.root, token.quality) ? 1 : 2;
            }

            // A numeral is given only to fitting chords, and a marker from the text keeps its
            // place ahead of it.
            if (info.scaleFit == 1 && info.marker.isEmpty())
            {
                // The remainder of a negative number is negative in C++, hence the added 12. A
                // root C (0) in the key of A (9) gives -9, then 3, which is the distance up from
                // the key note.
                const auto offset = ((rootPc - keyPc) % 12 + 12) % 12;
                const auto& intervals = definition->intervals;
                if (const auto found = std::find (intervals.begin(), intervals.end(), offset); found != intervals.end())
                {
                    // A plain major chord passes an empty quality, so its numeral is built without
                    // one.
                    auto quality = ScaleLens::canonicalQualityName (token.quality);
                    if (quality == "major")
                        quality = {};
                    // The degree is the place of the offset in the intervals, counted from 0: with
                    // intervals 0, 2, 3 and so on, an offset of 3 gives degree 2.
                    info.marker = ScaleLens::romanNumeralForDegree (
                        static_cast<int> (std::distance (intervals.begin(), found)), quality);
                }
            }
        }

        return info;
    };

    // A progression repeats its chords: each one is described once.
    std::map<juce::String, PianoRollComponent::ChordInfo> described;
    std::vector<PianoRollComponent::ChordInfo> infos;
    infos.reserve (tokens.size());

    for (const auto& token : tokens)
    {
        // The key is the text before the duration, so two tokens that differ only in length share
        // one description.
        const auto chord = token.text.upToFirstOccurrenceOf (":", false, false);
        auto found = described.find (chord);
        if (found == described.end())
            found = described.emplace (chord, describe (token)).first;

        // Taken as a copy because the length belongs to this token alone; written into the map, it
        // would carry over to the next repeat of the chord.
        auto info = found->second;
        info.lengthText = chordLengthText (token);
        infos.push_back (std::move (info));
    }

    pianoRoll.chordInfos = std::move (infos);
    pianoRoll.repaint();
}

void VelmoranEditor::openProgressionTextPanel()
{
    if (isFollowerSharedEditingLocked())
        return;

    // An open chord is folded into the draft and closed first, so it is not lost when the text
    // panel takes over. The draft itself stays active.
    materializeCurrentChordEditDraft();
    // The false keeps the editor from reporting a text change, so filling the field does not start
    // the typing debounce.
    progressionTextEditor.setText (readDocument (&State::progression), false);
    progressionTextPanel.setVisible (true);
    layoutChildren();
    progressionTextEditor.grabKeyboardFocus();
}

void VelmoranEditor::textEditorTextChanged (juce::TextEditor& editor)
{
    if (&editor != &progressionTextEditor || isFollowerSharedEditingLocked())
        return;

    startTimer (kTypingTimerId, kTypingDebounceMs);
    setStatusText ("Status: Typing...", juce::Colour (kStatusOrange));
}

void VelmoranEditor::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    if (&editor == &progressionTextEditor)
        submitProgression();
}

void VelmoranEditor::textEditorFocusLost (juce::TextEditor&) {}

// Takes the typed text through parse and serialise, stores the result and has it compiled. The
// Return key leads here at once, without waiting for the debounce.
void VelmoranEditor::submitProgression()
{
    if (isFollowerSharedEditingLocked())
        return;

    // A pending debounce would submit the same text a second time.
    stopTimer (kTypingTimerId);

    const auto typed = progressionTextEditor.getText();
    // Parsing and serialising brings the text into the one form the rest of the editor compares
    // and stores, so different spellings of the same tokens do not count as changes.
    const auto normalised = serializeProgressionTokens (parseProgressionTokens (typed));
    // The field is rewritten only if the text really differs, since replacing it can disturb the
    // caret. Blanks around the text alone are no reason to do so.
    if (typed.trim() != normalised)
        progressionTextEditor.setText (normalised, false);

    // Stored before the recompile is requested and the snapshot published, so that both come after
    // the new text is in the document.
    writeDocument (&State::progression, normalised);
    processor.requestRecompile();
    processor.publishLeaderSnapshot();

    refreshProgressionStrip (normalised);
    syncToActiveSection();
    commitProgressionHistoryIfChanged();
    setStatusText ("Status: Progression generated", juce::Colour (kStatusLightGreen));
}

// Replaces the stored progression and ends any draft. The tokens come by value for a reason:
// applyChordEditFromPopover passes chordEditDraftTokens, which clearChordEditPreview empties, so a
// reference would be left with an empty list.
void VelmoranEditor::setProgressionFromTokens (std::vector<EditableProgressionToken> tokens,
                                               const juce::String& statusText)
{
    if (isFollowerSharedEditingLocked())
        return;

    // The draft has to end before refreshProgressionStrip below, which would otherwise show the
    // draft's chords in place of the given text. The views are not restored here because the new
    // text is about to fill them.
    clearChordEditPreview (false);

    const auto text = serializeProgressionTokens (tokens);
    progressionTextEditor.setText (text, false);

    writeDocument (&State::progression, text);
    processor.requestRecompile();
    processor.publishLeaderSnapshot();

    refreshProgressionStrip (text);
    syncToActiveSection();
    commitProgressionHistoryIfChanged();

    chordEditPopover.setVisible (false);
    modalScrim.setVisible (false);
    syncPianoRollOutputLayerDisplayMode();
    setStatusText (statusText, juce::Colour (kStatusLightGreen));
}

//==============================================================================
// Press, hold, drag and release on the timeline

void VelmoranEditor::cancelTimelineHold()
{
    // Ends a press in whatever state it is, and can be called without one. The preview is stopped
    // only if this hold started it, so a chord sounding for another reason goes on.
    stopTimer (kHoldPreviewTimerId);
    if (timelineHoldPreviewing)
        processor.stopPreview();

    timelinePressDragged = false;
    timelinePressIndex = -1;
    timelinePressComponent = nullptr;
    timelinePressActive = false;
    timelineHoldPreviewing = false;
}

// Records a press and leaves its meaning open. If the timer fires first, holdToPreviewStep plays
// the chord; a release before that opens the editor; a move beyond the slop does neither.
void VelmoranEditor::handleChordMouseDown (int index, juce::Component* roll, juce::Point<int> position)
{
    if (isFollowerSharedEditingLocked() || index < 0)
        return;

    // Clears what an earlier press may have left behind if its release never arrived, so its timer
    // or sound does not run into this one.
    stopTimer (kHoldPreviewTimerId);
    if (timelineHoldPreviewing)
        processor.stopPreview();
    timelinePressDragged = false;

    timelinePressIndex = index;
    timelinePressComponent = roll;
    timelinePressPosition = position;
    timelinePressActive = true;
    timelineHoldPreviewing = false;

    setChordTimelineHoverIndex (index, ChordTimelineHoverSource::PianoRoll);
    startTimer (kHoldPreviewTimerId, kHoldPreviewMs);
}

void VelmoranEditor::handleChordDrag (int, juce::Component* roll, juce::Point<int> position)
{
    // Only the component that took the press may turn it into a drag, since positions of another
    // one are not comparable with timelinePressPosition.
    if (isFollowerSharedEditingLocked() || !timelinePressActive || roll != timelinePressComponent)
        return;

    // A move of 4 right and 4 down is 5.66 pixels, cut to 5, and still a click; 5 and 5 give 7 and
    // make a drag.
    const auto distance = static_cast<int> (timelinePressPosition.getDistanceFrom (position));
    if (distance > kClickSlopPx)
    {
        // Stays set until the press ends, so moving back to the starting point does not turn a
        // drag into a click again.
        timelinePressDragged = true;
        // Once the chord sounds, only the release ends it.
        if (!timelineHoldPreviewing)
            stopTimer (kHoldPreviewTimerId);
    }
}

// Opens the chord that was pressed, not the one under the pointer at release; the index passed in
// is ignored. A release after a hold or a drag only cleans up.
void VelmoranEditor::handleChordMouseUp (int, juce::Component* roll, juce::Point<int>)
{
    if (!isFollowerSharedEditingLocked() && timelinePressActive && roll == timelinePressComponent &&
        !timelineHoldPreviewing && !timelinePressDragged)
    {
        // Saved first, because cancelTimelineHold sets timelinePressIndex to -1.
        const auto index = timelinePressIndex;
        cancelTimelineHold();
        openChordEditorForIndex (index);
        return;
    }

    cancelTimelineHold();
}

void VelmoranEditor::holdToPreviewStep()
{
    // JUCE timers repeat until stopped, and the hold is meant to fire once for each press.
    stopTimer (kHoldPreviewTimerId);
    // The lock is asked again because it can set in between the press and the timeout.
    if (isFollowerSharedEditingLocked())
    {
        cancelTimelineHold();
        return;
    }

    if (timelinePressActive && !timelinePressDragged && timelinePressIndex >= 0)
    {
        // Set whether or not the chord can be played, so after a long press on a chord without
        // sound the release still does not open the editor.
        timelineHoldPreviewing = true;
        selectChordTimelineIndex (timelinePressIndex);
    }
}

// Keeps the roll's highlight, the info label and the help hint in step. A negative index means no
// chord and also resets the source. While the editor is locked as a follower the info label stays
// empty and no hint is set.
void VelmoranEditor::setChordTimelineHoverIndex (int index, ChordTimelineHoverSource source)
{
    chordTimelineHoverSource = index < 0 ? ChordTimelineHoverSource::None : source;

    if (pianoRoll.hoveredIndex != index)
    {
        pianoRoll.hoveredIndex = index;
        pianoRoll.repaint();
    }

    const auto follower = isFollowerSharedEditingLocked();
    const auto information = follower ? juce::String() : chordHoverText (index);
    pianoRollInfoLabel.setText (information, juce::dontSendNotification);

    if (index < 0)
    {
        // Only the chord hint is removed, so help text that another control has put there in the
        // meantime survives.
        if (hoverHelpLabel.getText().contains (kChordHoverHint))
            hoverHelpLabel.setText ({}, juce::dontSendNotification);
    }
    else if (!follower && hoverHelpLabel.getText() != kChordHoverHint)
    {
        hoverHelpLabel.setText (kChordHoverHint, juce::dontSendNotification);
    }
}

// Highlights a chord and plays it. During a draft the notes come from the last rendered preview,
// otherwise from the compiled snapshot, so what sounds matches what the roll shows.
void VelmoranEditor::selectChordTimelineIndex (int index)
{
    setChordTimelineHoverIndex (index, chordTimelineHoverSource);

    const auto mode = static_cast<VelmoranProcessor::OutputLayerMode> (processor.getPlaybackOutputLayerMode());
    std::vector<ChannelNote> pairs;

    if (chordEditDraftActive)
    {
        // The cast turns a negative index into a huge one, so the size checks below catch it as
        // well. Both lists are checked because both are read at this slot.
        const auto slot = static_cast<size_t> (index);
        if (slot >= chordEditPreviewChords.size() || slot >= chordEditPreviewLayerNotes.size() ||
            !chordEditPreviewChords[slot].recognised)
        {
            // Stopping here keeps the chord played before from sounding on under one that has no
            // notes to play.
            processor.stopPreview();
            return;
        }

        const auto& notes = chordEditPreviewLayerNotes[slot];
        pairs = VelmoranProcessor::previewArrangementChannelNotes (notes[0], notes[1], notes[2], mode);
    }
    else
    {
        // The compiled chords are read where they are, not copied for the one asked for.
        const auto snapshot = processor.getActivePlaybackSnapshot();
        // A missing snapshot counts as no chords, so the test below returns before the pointer is
        // used.
        const auto chordCount = snapshot != nullptr ? static_cast<int> (snapshot->parsedChords.size()) : 0;
        if (index < 0 || index >= chordCount || !snapshot->parsedChords[static_cast<size_t> (index)].recognised)
        {
            processor.stopPreview();
            return;
        }

        if (index >= static_cast<int> (snapshot->chords.size()))
            return;

        pairs = VelmoranProcessor::makeOutputLayerNoteList (snapshot->chords[static_cast<size_t> (index)], mode);
    }

    processor.publishPreviewCommand (pairs, kPreviewVelocity, false);
}

//==============================================================================
// Context menu and the add column

void VelmoranEditor::showChordTimelineContextMenu (int index, juce::Component* target, juce::Point<int> screenPosition)
{
    if (isFollowerSharedEditingLocked())
        return;

    // A press that is still waiting would otherwise start its preview behind the open menu.
    cancelTimelineHold();
    if (index >= 0)
        setChordTimelineHoverIndex (index, ChordTimelineHoverSource::PianoRoll);

    juce::PopupMenu menu;
    // Adding and deleting are offered only inside a draft, where they can be undone or abandoned.
    // Outside one, a chord can only be opened or the text edited.
    if (index >= 0 && chordEditDraftActive)
    {
        menu.addItem (addChordBeforeItem, "Add chord before");
        menu.addItem (addChordAfterItem, "Add chord after");
        menu.addItem (editChordItem, "Edit chord");
        menu.addItem (deleteChordItem, "Delete chord");
        menu.addSeparator();
        menu.addItem (removeAllChordsItem, "Remove all chords");
    }
    else if (index >= 0)
    {
        menu.addItem (editChordItem, "Edit chord");
        menu.addItem (editProgressionItem, "Edit progression");
    }
    else if (chordEditDraftActive)
    {
        menu.addItem (addChordItem, "Add chord");
        if (!chordEditDraftTokens.empty())
        {
            menu.addSeparator();
            menu.addItem (removeAllChordsItem, "Remove all chords");
        }
    }
    else
    {
        menu.addItem (editProgressionItem, "Edit progression");
    }

    auto options = juce::PopupMenu::Options()
                       .withTargetComponent (target != nullptr ? target : this)
                       .withTargetScreenArea ({screenPosition.x, screenPosition.y, 1, 1});
    // The menu returns at once and answers later, when the editor may be gone; the SafePointer is
    // null by then and the answer is dropped.
    menu.showMenuAsync (tarvik::PopupMenuPlacement::placeWithinEditor (options),
                        [editor = juce::Component::SafePointer<VelmoranEditor> (this), index] (int result)
                        {
                            if (editor != nullptr)
                                editor->handleChordTimelineMenuResult (result, index);
                        });
}

// Reads the choice by the draft state of this moment, not of the moment the menu opened. If the
// draft has ended meanwhile, the items for adding and deleting do nothing.
void VelmoranEditor::handleChordTimelineMenuResult (int result, int index)
{
    if (result == 0)
        return;

    if (!chordEditDraftActive)
    {
        if (result == editChordItem)
            openChordEditorForIndex (index);
        else if (result == editProgressionItem)
            openProgressionTextPanel();
        return;
    }

    switch (result)
    {
    case addChordBeforeItem:
    case addChordAfterItem:
        // The index comes from the roll, which shows the draft with the open chord already placed.
        // Folding that chord in makes both agree: with a pending insert shown at 1, the chord at 2
        // in the roll is still at 1 in chordEditDraftTokens until this call.
        materializeCurrentChordEditDraft();
        openChordEditorForInsert (index, result == addChordBeforeItem);
        return;
    case editChordItem:
        materializeCurrentChordEditDraft();
        openChordEditorForIndex (index);
        return;
    case addChordItem:
        materializeCurrentChordEditDraft();
        openChordEditorForAppend();
        return;
    case deleteChordItem:
    case removeAllChordsItem:
        break;
    default:
        return;
    }

    // The branches above leave this check to the methods they call; deleting changes the draft
    // right here and needs its own.
    if (isFollowerSharedEditingLocked())
        return;

    if (result == deleteChordItem)
    {
        materializeCurrentChordEditDraft();
        // The draft may have become shorter since the menu was opened, so the index is tested
        // again before the erase.
        if (index < 0 || index >= static_cast<int> (chordEditDraftTokens.size()))
            return;
        chordEditDraftTokens.erase (chordEditDraftTokens.begin() + index);
    }
    else
    {
        chordEditDraftTokens.clear();
    }

    // A pending insert refers to a position in the old list and would place a chord wrongly after
    // the change.
    chordEditInsertIndex = -1;
    chordEditInsertBefore = false;
    // Closed before the history commit below, whose snapshot places an open chord into the list
    // and would bring the removed one back.
    chordEditTokenOpen = false;
    chordEditDraftChanged = true;
    renderChordEditPreview();
    clearChordEditSelection();
    commitChordEditDraftHistoryIfChanged();
    setStatusText (result == deleteChordItem ? "Status: Chord removed from draft"
                                             : "Status: All chords removed from draft",
                   juce::Colour (kStatusLightGreen));
    layoutChildren();
}

void VelmoranEditor::handleAddColumnHoverChanged (bool hovered)
{
    if (hovered)
        hoverHelpLabel.setText (kAddColumnHint, juce::dontSendNotification);
    else if (hoverHelpLabel.getText() == kAddColumnHint)
        hoverHelpLabel.setText ({}, juce::dontSendNotification);
}

void VelmoranEditor::handlePianoRollSizeChanged()
{
    const auto rollHeight = pianoRoll.getHeight();
    const auto viewHeight = pianoRollViewport.getHeight();
    const auto viewWidth = pianoRollViewport.getWidth();
    const auto viewY = pianoRollViewport.getViewPositionY();
    const auto overflow = rollHeight - viewHeight;
    // With a roll of 600 and a view of 200 the overflow is 400, and a position from 398 on counts
    // as the bottom. A roll that fits whole counts as well.
    const auto atBottom = overflow <= 0 || viewY >= overflow - 2;
    const auto scrolls = viewHeight < rollHeight;

    // A view that was at the bottom stays there; any other keeps its place.
    pianoRollViewport.setScrollBarsShown (scrolls, false, false, false);

    // The scroll bar takes its width from the view, so the roll gives it up when the bar is shown.
    const auto width = viewWidth - (scrolls ? pianoRollViewport.getScrollBarThickness() : 0);
    // The roll is never made lower than the view, so no empty strip is left below it. The width
    // test skips a view that has not been laid out yet.
    if (width > 0)
        pianoRoll.setBounds (pianoRoll.getX(), pianoRoll.getY(), width, juce::jmax (rollHeight, viewHeight));

    // Done after the bounds are set, because a viewport limits its position to the size of its
    // content at that moment.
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

//==============================================================================
// Opening the chord editor

void VelmoranEditor::leaveMoodPanelForChordEditing()
{
    // The stored flag is written only if the panel was open, so opening a chord does not touch the
    // document needlessly.
    if (moodGenerator.isVisible())
    {
        moodGenerator.setVisible (false);
        writeDocument (&State::moodVisible, false);
    }
}

// Hands the popover its key, scale and surroundings before it opens. With replaces set,
// contextIndex is the chord being edited; without it, the place the new chord will take, which can
// be one past the last token.
void VelmoranEditor::prepareChordEditPopover (const std::vector<EditableProgressionToken>& tokens, int contextIndex,
                                              bool replaces)
{
    const auto scale = readDocument (&State::currentScaleName);
    const auto root = readDocument (&State::currentRootKey).trim();

    // A key that is no readable note becomes C, so the popover always has a key to work from.
    chordEditPopover.keyName = ScaleLens::pitchClassForNote (root) >= 0 ? root : juce::String ("C");
    chordEditPopover.scaleName = ScaleLens::normaliseScaleName (scale);
    chordEditPopover.refreshScaleChordSuggestions();
    chordEditPopover.refreshContextualSuggestions();
    chordEditPopover.refreshScaleFitHighlights();

    chordEditPopover.moodName = moodGenerator.moodBox.getText();
    chordEditPopover.contextTokens = tokens;
    chordEditPopover.contextIndex = contextIndex;
    chordEditPopover.hasContext = replaces;
    // Has to come after the context fields, so that the suggestions are made for this place and
    // not for the one edited before.
    chordEditPopover.refreshContextualSuggestions();
}

void VelmoranEditor::openChordEditorForIndex (int index)
{
    if (isFollowerSharedEditingLocked())
        return;

    // A click on the chord that is already open leaves the popover as it is. A pending insert is
    // excluded, because there chordEditIndex stands for the new chord.
    if (chordEditDraftActive && chordEditTokenOpen && chordEditInsertIndex < 0 && index == chordEditIndex)
        return;

    leaveMoodPanelForChordEditing();
    if (chordEditDraftActive)
        materializeCurrentChordEditDraft();
    // Cleared only after the draft has taken in the open chord, which needs this index to find its
    // place.
    chordEditInsertIndex = -1;

    auto tokens =
        chordEditDraftActive ? chordEditDraftTokens : parseProgressionTokens (readDocument (&State::progression));
    // The cast makes a negative index fail this test too.
    if (static_cast<size_t> (index) >= tokens.size())
        return;

    // A copy, since the token list is moved on below while the token's text is still needed.
    const auto token = tokens[static_cast<size_t> (index)];
    // The popover edits structured chords only; for any other token the text panel is the way to
    // change it.
    if (!token.isStructured)
    {
        openProgressionTextPanel();
        setStatusText ("Status: Opened text editor for advanced chord syntax", juce::Colour (kStatusOrange));
        return;
    }

    prepareChordEditPopover (tokens, index, true);
    chordEditPopover.open (index, token, false);
    beginChordEditPreview (std::move (tokens), index, token.text);
    layoutChildren();
}

void VelmoranEditor::openChordEditorForAppend()
{
    if (isFollowerSharedEditingLocked())
        return;

    leaveMoodPanelForChordEditing();
    if (chordEditDraftActive)
        materializeCurrentChordEditDraft();
    // With an insert still pending, placeToken would put the new chord there and not at the end.
    chordEditInsertIndex = -1;

    const auto token = makeDefaultAddToken();
    auto tokens =
        chordEditDraftActive ? chordEditDraftTokens : parseProgressionTokens (readDocument (&State::progression));
    // One past the last token, which placeToken takes as an append. With an empty progression this
    // is 0.
    const auto count = static_cast<int> (tokens.size());

    prepareChordEditPopover (tokens, count, false);
    chordEditPopover.open (count, token, false);
    beginChordEditPreview (std::move (tokens), count, token.text);
    layoutChildren();
}

void VelmoranEditor::openChordEditorForInsert (int index, bool before)
{
    if (isFollowerSharedEditingLocked())
        return;

    leaveMoodPanelForChordEditing();
    if (chordEditDraftActive)
        materializeCurrentChordEditDraft();

    auto tokens =
        chordEditDraftActive ? chordEditDraftTokens : parseProgressionTokens (readDocument (&State::progression));
    // An index outside the list, negative ones included, leaves nothing to insert next to, so the
    // chord goes to the end.
    if (static_cast<size_t> (index) >= tokens.size())
    {
        openChordEditorForAppend();
        return;
    }

    // Stays set while the popover is open, so each preview inserts the chord into the unchanged
    // draft. materializeCurrentChordEditDraft uses it up.
    chordEditInsertIndex = index;
    chordEditInsertBefore = before;

    const auto token = makeDefaultAddToken();
    // The context takes the position the new chord will have: next to chord 2 that is 2 for before
    // and 3 for after. The popover itself is opened with the neighbour's index, and the insert
    // fields decide the rest.
    prepareChordEditPopover (tokens, before ? index : index + 1, false);
    chordEditPopover.open (index, token, true);
    beginChordEditPreview (std::move (tokens), index, token.text);
    layoutChildren();
}

// The chord a new slot starts with: the first suggestion for the key and scale, or the bare root
// if there is none.
EditableProgressionToken VelmoranEditor::makeDefaultAddToken() const
{
    auto root = readDocument (&State::currentRootKey).trim();
    if (ScaleLens::pitchClassForNote (root) < 0)
        root = "C";
    const auto scale = readDocument (&State::currentScaleName);

    const auto suggestions = ScaleLens::makeChordSuggestions (root, scale, 1);
    return parseProgressionToken (suggestions.empty() ? root : suggestions.front().root + suggestions.front().quality);
}

//==============================================================================
// The draft and its preview

void VelmoranEditor::beginChordEditPreview (std::vector<EditableProgressionToken> tokens, int index,
                                            juce::String tokenText)
{
    // Taken once per draft, from the tokens before the first change, so that the first edit has a
    // state to go back to. Opening further chords in the same draft keeps the history.
    if (!chordEditHistoryBaselineTaken)
    {
        chordEditUndoStack.clear();
        chordEditRedoStack.clear();
        chordEditHistoryBaseline = {serializeProgressionTokens (tokens), -1, false};
        chordEditHistoryBaselineTaken = true;
    }

    // A new draft belongs to the section shown now.
    if (!chordEditDraftActive)
        chordEditDraftSection.start (processor.getSectionChain(), processor.getSelectedSectionViewIndex());

    chordEditDraftTokens = std::move (tokens);
    chordEditIndex = index;
    // Both flags have to be set before updateChordEditPreview, which returns at once without them.
    chordEditDraftActive = true;
    chordEditTokenOpen = true;
    syncPianoRollOutputLayerDisplayMode();
    updateChordEditPreview (index, tokenText);
}

namespace
{
// Compiles a token list with the edited section's settings and shows it in the roll.
void renderTokens (VelmoranProcessor& processor, PianoRollComponent& roll,
                   const std::vector<EditableProgressionToken>& tokens, std::vector<ChordData>& previewChords,
                   std::vector<PianoRollComponent::LayerNotes>& previewNotes)
{
    auto data = processor.makePianoRollRenderDataForProgression (serializeProgressionTokens (tokens));
    // Copied before the move below: selectChordTimelineIndex plays from these lists, while the
    // roll draws from its own.
    previewChords = data.chords;
    previewNotes = data.layerNotes;
    roll.chords = std::move (data.chords);
    roll.draftLayerNotes = std::move (data.layerNotes);
    roll.recalculateSize();
    roll.repaint();
}
} // namespace

// Shows the draft with the open chord in it. The chord is placed into a copy, so each change in
// the popover replaces the one before it; placed into the draft itself, a pending insert would add
// another chord at every change.
void VelmoranEditor::updateChordEditPreview (int index, const juce::String& tokenText)
{
    if (isFollowerSharedEditingLocked() || !chordEditDraftActive || !chordEditTokenOpen)
        return;

    auto working = chordEditDraftTokens;
    const auto position =
        placeToken (working, parseProgressionToken (tokenText), index, chordEditInsertIndex, chordEditInsertBefore);
    if (position < 0)
        return;

    renderTokens (processor, pianoRoll, working, chordEditPreviewChords, chordEditPreviewLayerNotes);
    refreshPianoRollChordInfos (working);

    // From here on this is the place in the list shown, not in the draft: inserting after chord 1
    // gives 2.
    chordEditIndex = position;
    setSelectedIndex (pianoRoll, position);
    // The compiled list can be shorter than the token list, and then no chord is marked as
    // hovered.
    setChordTimelineHoverIndex (position < static_cast<int> (pianoRoll.chords.size()) ? position : -1,
                                ChordTimelineHoverSource::PianoRoll);
    commitChordEditDraftHistoryIfChanged();
}

// Renders the draft as it stands, leaving out a chord that is still open in the popover.
void VelmoranEditor::renderChordEditPreview()
{
    renderTokens (processor, pianoRoll, chordEditDraftTokens, chordEditPreviewChords, chordEditPreviewLayerNotes);
    refreshPianoRollChordInfos (chordEditDraftTokens);
}

void VelmoranEditor::refreshChordEditPreviewForSettings()
{
    if (!chordEditDraftActive)
        return;

    // Without an open chord (deleted, all removed, or the popover hidden) the draft alone is
    // shown, and it has to follow the new voicing, key or scale too.
    if (chordEditTokenOpen && chordEditPopover.isVisible())
        updateChordEditPreview (chordEditPopover.getEditIndex(),
                                chordEditPopover.isEditing() ? chordEditPopover.buildToken() : juce::String());
    else
        renderChordEditPreview();
}

// Writes the open chord into the draft and closes it. It does nothing without an open chord, so
// callers may use it before any step that needs the complete list.
void VelmoranEditor::materializeCurrentChordEditDraft()
{
    if (isFollowerSharedEditingLocked() || !chordEditDraftActive || !chordEditTokenOpen)
        return;

    auto working = chordEditDraftTokens;
    const auto text = chordEditPopover.isEditing() ? chordEditPopover.buildToken() : juce::String();
    const auto position = placeToken (working, parseProgressionToken (text), chordEditPopover.getEditIndex(),
                                      chordEditInsertIndex, chordEditInsertBefore);
    // The insert is used up. Left pending, the next placement would insert a second chord where it
    // should replace one.
    if (chordEditInsertIndex >= 0)
    {
        chordEditInsertBefore = false;
        chordEditInsertIndex = -1;
    }
    // Without a place for the chord the draft stays as it was and the chord remains open.
    if (position < 0)
        return;

    chordEditDraftTokens = std::move (working);
    chordEditIndex = position;
    chordEditTokenOpen = false;
    // Set even if the chord was opened and left untouched, which is why applyChordEditFromPopover
    // compares the text as well.
    chordEditDraftChanged = true;

    renderChordEditPreview();
    setSelectedIndex (pianoRoll, -1);
    setChordTimelineHoverIndex (-1);
}

// Leaves no chord open or marked, but keeps the draft, its tokens and its history.
void VelmoranEditor::clearChordEditSelection()
{
    chordEditTokenOpen = false;
    chordEditIndex = -1;
    chordEditInsertIndex = -1;
    chordEditInsertBefore = false;
    setSelectedIndex (pianoRoll, -1);
    setChordTimelineHoverIndex (-1);
    chordEditPopover.clearChordSelection();
}

//==============================================================================
// Draft history

VelmoranEditor::ChordEditDraftSnapshot VelmoranEditor::captureChordEditDraftSnapshot() const
{
    ChordEditDraftSnapshot snapshot;
    auto tokens =
        chordEditDraftActive ? chordEditDraftTokens : parseProgressionTokens (readDocument (&State::progression));

    // An open chord is included only while the popover shows it being edited. Otherwise the
    // snapshot holds the bare list and names no chord to open again.
    if (chordEditDraftActive && chordEditTokenOpen && chordEditPopover.isVisible() && chordEditPopover.isEditing())
    {
        if (const auto text = chordEditPopover.buildToken(); text.isNotEmpty())
        {
            // The same placement as in the preview, so the recorded text is that of the chords on
            // show. It works on a copy and leaves the draft alone.
            const auto position = placeToken (tokens, parseProgressionToken (text), chordEditPopover.getEditIndex(),
                                              chordEditInsertIndex, chordEditInsertBefore);
            if (position >= 0)
            {
                snapshot.editIndex = position;
                snapshot.tokenOpen = true;
            }
        }
    }

    snapshot.progressionText = serializeProgressionTokens (tokens);
    return snapshot;
}

// The baseline is the last recorded state. When the text goes from A to B, A moves to the undo
// stack, B becomes the baseline and the redo steps are dropped, since they no longer follow from
// B.
void VelmoranEditor::commitChordEditDraftHistoryIfChanged()
{
    // Applying a snapshot renders the preview, which calls this method; without the flag an undo
    // would record itself as a new edit.
    if (applyingChordEditHistory || !chordEditDraftActive)
        return;

    auto current = captureChordEditDraftSnapshot();

    if (!chordEditHistoryBaselineTaken)
    {
        chordEditUndoStack.clear();
        chordEditRedoStack.clear();
        chordEditHistoryBaseline = std::move (current);
        chordEditHistoryBaselineTaken = true;
        return;
    }

    if (chordEditHistoryBaseline.progressionText != current.progressionText)
    {
        pushBounded (chordEditUndoStack, chordEditHistoryBaseline);
        chordEditRedoStack.clear();
        chordEditHistoryBaseline = std::move (current);
        return;
    }

    // Opening another chord is no step of its own, but the baseline remembers it, so undoing the
    // next edit opens the chord that was open before it.
    chordEditHistoryBaseline.editIndex = current.editIndex;
    chordEditHistoryBaseline.tokenOpen = current.tokenOpen;
}

void VelmoranEditor::applyChordEditDraftHistorySnapshot (const ChordEditDraftSnapshot& snapshot)
{
    // The earlier value is put back at the end, so a call from within another one does not clear
    // the flag too soon.
    const auto wasApplying = applyingChordEditHistory;
    applyingChordEditHistory = true;

    chordEditDraftTokens = parseProgressionTokens (snapshot.progressionText);
    chordEditDraftActive = true;
    chordEditDraftChanged = true;
    // The snapshot's text already contains an inserted chord; a pending insert would add it a
    // second time in the preview below.
    chordEditInsertIndex = -1;
    chordEditInsertBefore = false;
    syncPianoRollOutputLayerDisplayMode();

    const auto index = snapshot.editIndex;
    // The text has been parsed anew, so the index is checked against the new list, and only a
    // structured chord can be opened in the popover.
    if (snapshot.tokenOpen && index >= 0 && index < static_cast<int> (chordEditDraftTokens.size()) &&
        chordEditDraftTokens[static_cast<size_t> (index)].isStructured)
    {
        const auto token = chordEditDraftTokens[static_cast<size_t> (index)];
        chordEditTokenOpen = true;
        chordEditIndex = index;
        prepareChordEditPopover (chordEditDraftTokens, index, true);
        chordEditPopover.open (index, token, false);
        updateChordEditPreview (index, token.text);
    }
    else
    {
        chordEditTokenOpen = false;
        chordEditIndex = -1;
        renderChordEditPreview();
        clearChordEditSelection();
    }

    layoutChildren();
    applyingChordEditHistory = wasApplying;
}

namespace
{
// One draft step from one stack to the other; false when there is none to take.
template <typename Editor, typename Snapshot>
bool stepDraftHistory (Editor& editor, std::vector<Snapshot>& from, std::vector<Snapshot>& to)
{
    if (!editor.chordEditDraftActive || from.empty())
        return false;

    // Captured before the snapshot is applied, while the state to return to still exists.
    const auto current = editor.captureChordEditDraftSnapshot();
    const auto target = from.back();
    from.pop_back();
    // A state with the same text is not kept, so the opposite direction gets no step that changes
    // nothing.
    if (current.progressionText != target.progressionText)
        pushBounded (to, current);

    editor.applyChordEditDraftHistorySnapshot (target);
    // Without a new baseline, the next commit would compare with the state before this step and
    // record the undo or redo as an edit.
    editor.chordEditHistoryBaseline = editor.captureChordEditDraftSnapshot();
    editor.chordEditHistoryBaselineTaken = true;
    return true;
}
} // namespace

// Returns false if the editor is locked, no draft is open or no step is left; the draft is
// unchanged then. Redo is the same step with the stacks exchanged.
bool VelmoranEditor::undoChordEditDraftEdit()
{
    if (isFollowerSharedEditingLocked() || !stepDraftHistory (*this, chordEditUndoStack, chordEditRedoStack))
        return false;

    setStatusText ("Status: Chord edit undone", juce::Colour (kStatusLightGreen));
    return true;
}

bool VelmoranEditor::redoChordEditDraftEdit()
{
    if (isFollowerSharedEditingLocked() || !stepDraftHistory (*this, chordEditRedoStack, chordEditUndoStack))
        return false;

    setStatusText ("Status: Chord edit redone", juce::Colour (kStatusLightGreen));
    return true;
}

//==============================================================================
// Ending the draft

void VelmoranEditor::clearChordEditPreview (bool restoreViews)
{
    // Kept because the flag is cleared next, and the restore below is needed only if a draft was
    // on show.
    const auto wasActive = chordEditDraftActive;

    chordEditDraftChanged = false;
    // Dropped before the views are refreshed, since refreshProgressionStrip shows the draft for as
    // long as this is set.
    chordEditDraftActive = false;
    chordEditTokenOpen = false;
    chordEditDraftTokens.clear();
    chordEditPreviewChords.clear();
    chordEditPreviewLayerNotes.clear();
    chordEditIndex = -1;
    chordEditUndoStack.clear();
    chordEditRedoStack.clear();
    chordEditHistoryBaseline = {};
    chordEditHistoryBaselineTaken = false;
    chordEditDraftSection.stop();
    // The roll shows the draft's chords, or none: the next refresh takes the compiled ones.
    pianoRollShowsSnapshot = false;

    setSelectedIndex (pianoRoll, -1);
    syncPianoRollOutputLayerDisplayMode();

    // Callers passing false either store a new progression and refresh from it or have found
    // nothing changed.
    if (!restoreViews)
        return;

    chordEditInsertBefore = false;
    chordEditInsertIndex = -1;
    if (!wasActive)
        return;

    refreshProgressionStrip (readDocument (&State::progression));
    auto chords = processor.getChords();
    // Equal chords are not enough to skip this: leftover draft notes have to leave the roll too.
    if (chords != pianoRoll.chords || !pianoRoll.draftLayerNotes.empty())
    {
        pianoRoll.chords = std::move (chords);
        pianoRoll.draftLayerNotes.clear();
        pianoRoll.recalculateSize();
        pianoRoll.repaint();
    }
    pianoRoll.recalculateSize();
    pianoRoll.repaint();
    setChordTimelineHoverIndex (-1);
}

// Closes the text panel and the popover and discards the draft without storing it; the roll goes
// back to the processor's chords.
void VelmoranEditor::closeChordProgressionEditorForAcceptedState()
{
    cancelTimelineHold();
    processor.publishPreviewCommand ({}, 0, true);
    progressionTextPanel.setVisible (false);
    chordEditPopover.setVisible (false);
    modalScrim.setVisible (false);
    clearChordEditPreview (true);
    setSelectedIndex (pianoRoll, -1);
    setChordTimelineHoverIndex (-1);
}

// Runs the action at once if no editor is open. Otherwise it waits for the confirmation.
void VelmoranEditor::confirmAbandonChordProgressionEditorThen (std::function<void()> action)
{
    if (!progressionTextPanel.isVisible() && !chordEditPopover.isVisible() && !chordEditDraftActive)
    {
        if (action)
            action();
        return;
    }

    confirmationDialog.ask ("Abandon Chord Edit", "Opening this dialog will abandon your current chord editor changes.",
                            "Abandon",
                            [editor = juce::Component::SafePointer<VelmoranEditor> (this), action = std::move (action)]
                            {
                                if (editor == nullptr)
                                    return;
                                // The draft is gone before the action starts, so the action meets
                                // the stored progression and not an open edit.
                                editor->closeChordProgressionEditorForAcceptedState();
                                if (action)
                                    action();
                            });
    layoutChildren();
}

//==============================================================================
// The popover's callbacks

bool VelmoranEditor::applyDraftToItsOwnSection()
{
    // Auto-Advance (or anything else) may have moved the editor to another section while the
    // draft was open: the draft goes back into the section it was taken from, never into the
    // one shown now, wherever that section has moved and whatever it is called now.
    if (!chordEditDraftSection.isFollowing())
        return false;

    auto chain = processor.getSectionChain();
    const auto origin = chordEditDraftSection.follow (chain);
    // False leaves the work to the caller, whose normal path writes to the section shown. True
    // means that the draft has been dealt with here, even if its section no longer exists.
    if (origin == processor.getSelectedSectionViewIndex())
        return false;

    // Taken before the draft is cleared, which empties the tokens.
    const auto text = serializeProgressionTokens (chordEditDraftTokens);
    clearChordEditPreview (true);

    if (origin < 0)
    {
        setStatusText ("Status: Chord edit abandoned: its section is gone", juce::Colour (kStatusOrange));
        return true;
    }

    auto& section = chain.sections[static_cast<size_t> (origin)];
    // The section's text goes through the same parse and serialise, so a mere difference in
    // spelling writes nothing.
    if (serializeProgressionTokens (parseProgressionTokens (section.progression)) != text)
    {
        section.progression = text;
        processor.setSectionChain (chain);
        sectionRow.sections = chain.sections;
        sectionRow.repaint();
        commitProgressionHistoryIfChanged();
    }
    setStatusText ("Status: Chord updated in section " + SectionRowComponent::fullDisplayName (section.name, origin),
                   juce::Colour (kStatusLightGreen));
    return true;
}

void VelmoranEditor::applyChordEditFromPopover()
{
    if (!isFollowerSharedEditingLocked() && chordEditDraftActive)
    {
        materializeCurrentChordEditDraft();

        // Unchanged music writes nothing: no recompile, no history step, no status.
        const auto unchanged = serializeProgressionTokens (chordEditDraftTokens) ==
                               serializeProgressionTokens (parseProgressionTokens (readDocument (&State::progression)));

        // unchanged was measured against the section shown now, so it counts only if this returns
        // false; for another section the call makes its own comparison.
        if (!applyDraftToItsOwnSection())
        {
            if (chordEditDraftChanged && !unchanged)
                setProgressionFromTokens (chordEditDraftTokens, "Status: Chord updated");
            else
                clearChordEditPreview (false);
        }
    }

    // Runs in every case, so the popover also closes when the editor is locked or no draft is
    // open.
    chordEditPopover.setVisible (false);
    modalScrim.setVisible (false);
    syncPianoRollOutputLayerDisplayMode();
    setSelectedIndex (pianoRoll, -1);
    setChordTimelineHoverIndex (-1);
    layoutChildren();
}

void VelmoranEditor::insertChordFromPopover (int index, const juce::String& token, bool before)
{
    if (isFollowerSharedEditingLocked())
        return;

    // An open chord goes into the draft first, so the index counts the chords as the roll shows
    // them.
    if (chordEditDraftActive)
        materializeCurrentChordEditDraft();

    auto tokens =
        chordEditDraftActive ? chordEditDraftTokens : parseProgressionTokens (readDocument (&State::progression));
    // With four chords, after 3 gives 4 and appends. Indexes outside the list are drawn to the
    // nearest end, so an insert before -1 lands at 0.
    const auto position = juce::jlimit (0, static_cast<int> (tokens.size()), before ? index : index + 1);
    tokens.insert (tokens.begin() + position, parseProgressionToken (token));

    // Without a draft the chord goes straight into the stored progression; inside one it becomes a
    // step of the draft that can be undone.
    if (!chordEditDraftActive)
    {
        setProgressionFromTokens (std::move (tokens), "Status: Chord inserted");
        setChordTimelineHoverIndex (position);
        layoutChildren();
        return;
    }

    chordEditDraftTokens = std::move (tokens);
    chordEditDraftChanged = true;
    renderChordEditPreview();
    commitChordEditDraftHistoryIfChanged();
    clearChordEditSelection();
    // Set after clearChordEditSelection, which removes the hover, so that the new chord ends up
    // highlighted.
    setChordTimelineHoverIndex (position);
    setStatusText ("Status: Chord inserted into draft", juce::Colour (kSuccess));
    layoutChildren();
}

// The draft was never written to the document, so dropping it and restoring the views is all a
// cancel needs.
void VelmoranEditor::cancelChordEdit()
{
    clearChordEditPreview (true);
    modalScrim.setVisible (false);
    setStatusText ("Status: Chord edit cancelled", juce::Colour (kBusy));
    layoutChildren();
}

// chordEditIndex counts in the list on show, so a chord that is still a pending insert is played
// as well.
void VelmoranEditor::previewEditedChord()
{
    if (!isFollowerSharedEditingLocked() && chordEditIndex >= 0)
        selectChordTimelineIndex (chordEditIndex);
}
