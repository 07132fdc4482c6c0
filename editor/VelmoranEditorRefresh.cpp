// The periodic refresh from the processor, the full sync, the header's transport display, the
// update notice and the header buttons.

#include "editor/VelmoranEditor.h"

#include "editor/BpmText.h"
#include "editor/widgets/EditorColourIds.h"
#include "editor/widgets/EditorPalette.h"
#include "engine/ScaleLens.h"
#include "engine/VoicingNames.h"

namespace
{
using namespace EditorPalette;

// Keeps the editor's widgets in step with the processor. Each refresh tick reads a few values into
// a RefreshValues, compares them with the last* copies and updates the widgets whose value moved;
// another selected section, a replaced document or an outside change leads to the full
// syncFromProcessor instead. Both paths store what they showed, so the next tick compares against
// it. Compiled chords and compile feedback are cached in the same spirit, keyed by snapshot and by
// bank plus section. Ticks and one-off messages share the status line through statusHoldUntilMs,
// which makes the tick wait until a held message has run out.
constexpr int kStatusHoldMs = 2000;

// Selects the item with exactly this text, else shows the text itself.
void setComboText (juce::ComboBox& combo, const juce::String& text)
{
    // The first item with equal text wins and is selected through its own id, since ids need not
    // match positions. No notification is sent, so showing the document's value does not come back
    // as a choice made by the user.
    for (int i = 0; i < combo.getNumItems(); ++i)
    {
        if (combo.getItemText (i) == text)
        {
            combo.setSelectedId (combo.getItemId (i), juce::dontSendNotification);
            return;
        }
    }

    // An unlisted text leaves the combo without a selected item, so getSelectedId gives 0
    // afterwards.
    combo.setText (text, juce::dontSendNotification);
}

// Silent on purpose: mirroring the processor must not run the combo's change handler, which would
// treat the shown value as an edit.
void selectIfDifferent (juce::ComboBox& combo, int id)
{
    if (combo.getSelectedId() != id)
        combo.setSelectedId (id, juce::dontSendNotification);
}

void toggleIfDifferent (juce::Button& button, bool state)
{
    if (button.getToggleState() != state)
        button.setToggleState (state, juce::dontSendNotification);
}
} // namespace

//==============================================================================
void VelmoranEditor::timerCallback (int timerId)
{
    // One callback serves three timers, told apart by id; an unknown id is ignored.
    switch (timerId)
    {
    case kRefreshTimerId:
        refreshFromProcessor();
        break;
    case kTypingTimerId:
        // JUCE timers repeat until stopped, so this makes the typing timer fire once per start.
        // Stopping before the submit also means that a restart made during submitProgression would
        // survive.
        stopTimer (kTypingTimerId);
        submitProgression();
        break;
    case kHoldPreviewTimerId:
        holdToPreviewStep();
        break;
    default:
        break;
    }
}

// One tick. The steps build on each other: the section being played may move the selection, the
// values are read after that, the widgets follow the values, and the transport, chords and
// playhead are refreshed last, whether or not a value changed.
void VelmoranEditor::refreshFromProcessor()
{
    // The first tick passes false, which loads the selected section into the edited state. The
    // sync also fills the cache, so the comparison further down already has something to compare
    // with.
    if (initialSyncPending)
    {
        syncFromProcessor (false);
        initialSyncPending = false;
    }

    // Must come before the read: if it moves the selection, values.selectedSection differs from
    // the cached index and the full sync runs in this same tick instead of the next.
    mirrorAutoAdvance();

    auto values = readRefreshValues();

    // Two leaders cannot stand side by side, so this instance steps down when it sees another. The
    // mode is read back instead of assumed, so the buttons show what the processor holds.
    if (values.syncMode == static_cast<int> (InstanceSync::Mode::leader) && values.externalLeaderActive)
    {
        processor.setSyncMode (InstanceSync::Mode::off);
        values.syncMode = static_cast<int> (processor.getSyncMode());
        showStatus ("Status: Sync leadership was taken over", juce::Colour (kBusy), kStatusHoldMs);
    }

    // A count and not a flag: several changes between two ticks end in a single sync.
    const auto changes = processor.getExternalChangeCount();
    const auto externalChange = changes != lastSeenExternalChange;

    // A document replaced by a host state restore or a leader's update may keep the selection
    // and still change everything else; an AI-client change is synced just below.
    const auto replaced = processor.getDocumentReplacementCount() != lastSeenDocumentReplacement;

    // An older session restored while the editor is open keeps its progression, as on opening.
    if (replaced)
        adoptProgressionWithoutSections();

    // Without a valid cache each group of widgets is set. A replacement that arrives together with
    // an outside change is left to the block below, so that it does not cause a second sync here;
    // a moved selection is synced in either case.
    if (!refreshCacheValid)
        applyRefreshValues (values, true);
    else if (values.selectedSection != lastSelectedSectionIndex || (replaced && !externalChange))
        syncFromProcessor (true);
    else
        applyRefreshValues (values, false);

    if (externalChange)
    {
        // Takes the count read earlier in the tick, not a fresh one. A change that arrives during
        // the sync then still differs at the next tick and is picked up there.
        lastSeenExternalChange = changes;
        syncFromProcessor (true);
        showStatus ("Status: Updated by Tarvik MCP", juce::Colour (kAccent), kStatusHoldMs);
    }

    updateTransportDisplay();

    // Seen at every refresh, a draft's section is followed one change at a time.
    if (chordEditDraftSection.isFollowing())
        chordEditDraftSection.follow (processor.getSectionChain());

    // While a draft is open the roll shows the draft, which the compiled chords would otherwise
    // overwrite.
    if (!chordEditDraftActive)
        showCompiledChords();

    // A stopped host counts as section -1, so the row's playing mark goes out even if the
    // processor still reports an active section.
    const auto playing = processor.isHostPlaying();
    const auto playingSection = playing ? processor.getActiveSectionIndex() : -1;
    pianoRoll.playheadBars = processor.getSectionPositionBars();
    pianoRoll.hostPlaying = playing;
    // The roll draws the selected section, so a playhead from another section would point at the
    // wrong chords.
    pianoRoll.showPlayhead = playing && playingSection == sectionRow.selectedIndex;
    pianoRoll.repaint();
    updateShimmerControlsEnabledState();

    // The text is set again at every tick, so it stays right when the chords change under a mouse
    // that does not move.
    if (isFollowerSharedEditingLocked() || pianoRoll.hoveredIndex < 0)
    {
        pianoRollInfoLabel.setText ({}, juce::dontSendNotification);
    }
    else
    {
        pianoRollInfoLabel.setText (chordHoverText (pianoRoll.hoveredIndex), juce::dontSendNotification);
        hoverHelpLabel.setText (kChordHoverHint, juce::dontSendNotification);
    }

    if (playingSection != sectionRow.playingIndex)
    {
        // Limited to the chips in the row: three sections allow -1 to 2, where -1 marks no chip.
        // An empty row leaves -1 as the sole value.
        sectionRow.playingIndex = juce::jlimit (-1, (int)sectionRow.sections.size() - 1, playingSection);
        sectionRow.repaint();
    }
}

void VelmoranEditor::showCompiledChords()
{
    // A published snapshot never changes: while the roll shows the one still active, there is
    // nothing to compare or measure, however many chords it holds.
    auto snapshot = processor.getActivePlaybackSnapshot();
    // The flag keeps two cases apart that both hold a null snapshot: a roll already showing
    // "nothing compiled", and a roll that still has to be filled from the processor.
    if (pianoRollShowsSnapshot && snapshot == pianoRollSnapshot)
        return;

    static const std::vector<ChordData> none;
    // Bound by reference, so the chords are not copied just to be compared. The static empty list
    // gives the reference something lasting to refer to when there is no snapshot.
    const auto& chords = snapshot != nullptr ? snapshot->parsedChords : none;
    // Leftover draft notes count as a difference too: a draft closed without changing the chords
    // must still lose its notes.
    if (chords != pianoRoll.chords || !pianoRoll.draftLayerNotes.empty())
    {
        pianoRoll.chords = chords;
        pianoRoll.draftLayerNotes.clear();
        // New chords from whatever source: their texts come from the same progression.
        refreshProgressionStrip (readDocument (&VelmoranProcessor::PersistentState::progression));
    }

    // The same chords may come with other notes, so the roll measures them again.
    pianoRollSnapshot = std::move (snapshot);
    pianoRollShowsSnapshot = true;
    pianoRoll.recalculateSize();
    pianoRoll.repaint();
}

// Used by the tick and by refillRefreshCache alike, so the cached values and the ones compared
// with them are read in the same way.
VelmoranEditor::RefreshValues VelmoranEditor::readRefreshValues() const
{
    using State = VelmoranProcessor::PersistentState;
    RefreshValues values;
    values.syncMode = static_cast<int> (processor.getSyncMode());
    values.externalLeaderActive = processor.hasActiveExternalLeader();
    values.outputLayerMode = static_cast<int> (outputModeForDisplay());
    values.bassLegato = readDocument (&State::bassLegato);
    values.bodyLegato = readDocument (&State::bodyLegato);
    values.shimmerLegato = readDocument (&State::shimmerLegato);
    // A stored index outside the list plays as Smooth, so it shows as Smooth.
    const auto shown = [] (int voicing)
    { return voicing >= 0 && voicing < kNumInversionTypes ? voicing : kSmoothVoicingIndex; };
    values.bodyVoicing = shown (readDocument (&State::bodyVoicing));
    values.shimmerVoicing = shown (readDocument (&State::shimmerVoicing));
    values.selectedSection = processor.getSelectedSectionViewIndex();
    return values;
}

// Updates each group of widgets whose values differ from the cached ones, or each group when all
// is true. A run with all true only displays: it writes nothing into the selected section and
// leaves a chord draft alone.
void VelmoranEditor::applyRefreshValues (const RefreshValues& values, bool all)
{
    if (all || values.syncMode != lastSyncMode || values.externalLeaderActive != lastExternalLeaderActive)
    {
        updateSyncModeButtons (static_cast<InstanceSync::Mode> (values.syncMode));
        updateSharedEditingControlsForSyncMode();
    }

    if (all || values.outputLayerMode != lastOutputLayerMode)
    {
        syncOutputLayerButtons (static_cast<VelmoranProcessor::OutputLayerMode> (values.outputLayerMode), false);
        syncPianoRollOutputLayerDisplayMode();
        refreshMidiExportTooltips();
    }

    const auto legatoChanged = values.bassLegato != lastBassLegato || values.bodyLegato != lastBodyLegato ||
                               values.shimmerLegato != lastShimmerLegato;
    if (all || legatoChanged)
        syncLegatoButtonFromState (processor.captureCurrentState());

    const auto bodyVoicingChanged = values.bodyVoicing != lastBodyVoicingIndex;
    if (all || bodyVoicingChanged)
    {
        // Combo ids are one above the index because JUCE keeps id 0 for "nothing selected":
        // voicing 0 is item 1.
        selectIfDifferent (bodyVoicingCombo, values.bodyVoicing + 1);
        syncArrangementKnobsFromComboBoxes();
    }

    const auto shimmerVoicingChanged = values.shimmerVoicing != lastShimmerVoicingIndex;
    if (all || shimmerVoicingChanged)
    {
        selectIfDifferent (shimmerVoicingCombo, values.shimmerVoicing + 1);
        syncArrangementKnobsFromComboBoxes();
    }

    // From here on the cached copies equal the new values, which is why the changed flags above
    // are taken into locals first.
    storeRefreshValues (values);

    // The selected section follows the host's automation of these parameters.
    if (!all && (legatoChanged || bodyVoicingChanged || shimmerVoicingChanged))
        syncToActiveSection();

    // A pending draft shows what will play, so it follows automated voicings too.
    if (!all && (bodyVoicingChanged || shimmerVoicingChanged))
        refreshChordEditPreviewForSettings();
}

// The hovered index can outlast the chords it was taken from, since a compile may replace them
// with a shorter list; an index outside the list gives an empty text.
juce::String VelmoranEditor::chordHoverText (int index) const
{
    const auto& chords = pianoRoll.chords;
    if (index < 0 || index >= (int)chords.size())
        return {};

    const auto& chord = chords[(size_t)index];
    // A rest is an R in either case that was not recognised as a chord.
    if (!chord.recognised && chord.symbol.equalsIgnoreCase ("R"))
        return "Rest";

    const auto info = pianoRoll.getChordInfoForIndex (index, chord);
    // The parts are joined with bars and empty ones are left out: symbol Dm, marker ii and a
    // scaleFit of 2 give "Dm | ii | Outside selected scale".
    auto text = info.symbol.isNotEmpty() ? info.symbol : chord.symbol;
    if (info.marker.isNotEmpty())
        text << " | " << info.marker;
    if (info.scaleFit == 2)
        text << " | Outside selected scale";

    return text;
}

// Moves the selection to the playing section while Auto-Advance is on and the host runs.
// followedSectionIndex holds the section followed last, so the selection moves once per change: a
// section the user picks meanwhile stays selected until playback reaches another one. Each way out
// of following sets it to -1, so the next start follows afresh.
void VelmoranEditor::mirrorAutoAdvance()
{
    if (!processor.hasSectionParameter())
    {
        followedSectionIndex = -1;
        return;
    }

    // The Section parameter's last step is Auto-Advance.
    const auto chain = processor.getSectionChain();
    // With three sections, steps 0 to 2 each name a section and step 3 means Auto-Advance.
    const auto autoAdvance = processor.getSectionParameterStep() >= (int)chain.sections.size();
    autoAdvanceButton.setToggleState (autoAdvance, juce::dontSendNotification);

    if (!autoAdvance || !processor.isHostPlaying())
    {
        followedSectionIndex = -1;
        return;
    }

    const auto playing = processor.getActiveSectionIndex();
    if (playing < 0)
    {
        followedSectionIndex = -1;
        return;
    }

    if (playing == followedSectionIndex)
        return;

    // The editor follows the section the host is playing.
    followedSectionIndex = playing;
    // The playing index and the chain are read separately, so the index is checked before use. The
    // widgets are left to refreshFromProcessor, which sees the moved selection.
    if (playing < (int)chain.sections.size() && playing != processor.getSelectedSectionViewIndex())
    {
        processor.setSelectedSectionViewIndex (playing);
        processor.applySection (chain.sections[(size_t)playing]);
    }
}

// Brings the widgets to the processor's state. With keepEditedState the live edited state stands;
// without it the selected section is loaded over it, and the widgets show the active section if
// there is one. An empty chain or a selection outside it forces the load either way.
void VelmoranEditor::syncFromProcessor (bool keepEditedState)
{
    auto chain = processor.getSectionChain();
    const auto selected = processor.getSelectedSectionViewIndex();
    const auto selectionValid = selected >= 0 && selected < (int)chain.sections.size();
    ensureSelectedSection (chain.sections.empty() || !selectionValid ? true : keepEditedState);

    // Read again because ensureSelectedSection may have created section A or loaded another
    // section, which makes the first copy stale.
    chain = processor.getSectionChain();
    auto state = processor.captureCurrentState();
    if (const auto active = processor.getActiveSectionIndex();
        !keepEditedState && active >= 0 && active < (int)chain.sections.size())
        state = chain.sections[(size_t)active];

    // The false keeps the editor from announcing a text change: this text comes from the document
    // and is not typing.
    if (progressionTextEditor.getText() != state.progression)
        progressionTextEditor.setText (state.progression, false);
    refreshProgressionStrip (state.progression);

    // Sections store a voicing by name, so the name is turned into its index and then into the
    // combo's id.
    selectIfDifferent (bodyVoicingCombo, static_cast<int> (inversionTypeForName (state.bodyVoicing)) + 1);
    selectIfDifferent (shimmerVoicingCombo, static_cast<int> (inversionTypeForName (state.shimmerVoicing)) + 1);

    syncOutputLayerButtons (outputModeForDisplay(), false);
    syncPianoRollOutputLayerDisplayMode();
    updateSyncModeButtons (processor.getSyncMode());

    toggleIfDifferent (bassAddOctaveButton, state.arrangeBassAddOctave);

    using State = VelmoranProcessor::PersistentState;
    if (const auto moodVisible = readDocument (&State::moodVisible); moodVisible != moodGenerator.isVisible())
    {
        moodGenerator.setVisible (moodVisible);
        layoutChildren();
    }
    // The settings are compared as one set with those last shown, so the panel is refilled only
    // after the document's settings have moved.
    if (readMoodPanelSettings() != shownMoodSettings)
        showMoodSettingsFromDocument();

    toggleIfDifferent (bassAddFifthButton, state.arrangeBassAddFifth);
    toggleIfDifferent (bodyAddRootButton, state.arrangeBodyAddRoot);
    toggleIfDifferent (bodyAddFifthButton, state.arrangeBodyAddFifth);
    // Taken from the live document and not from state, so it does not change when state was
    // swapped for the active section.
    bodyWithShimmerButton.setToggleState (readDocument (&State::arrangeBodyWithShimmer), juce::dontSendNotification);

    // Octaves -4 to 4 have the ids 1 to 9: octave 0 is id 5, and a stored 7 is shown as 4 with id
    // 9. The limit applies to the display; the stored value stays.
    selectIfDifferent (bassOctaveCombo, juce::jlimit (-4, 4, state.bassOctave) + 5);
    selectIfDifferent (bodyOctaveCombo, juce::jlimit (-4, 4, state.bodyOctave) + 5);
    selectIfDifferent (shimmerOctaveCombo, juce::jlimit (-4, 4, state.shimmerOctave) + 5);
    syncArrangementKnobsFromComboBoxes();
    updateShimmerControlsEnabledState();
    syncLegatoButtonFromState (state);

    sectionRow.sections = chain.sections;
    sectionRow.repaint();
    // Fetched again, since ensureSelectedSection may have moved the selection after it was first
    // read.
    if (const auto index = processor.getSelectedSectionViewIndex(); index != sectionRow.selectedIndex)
    {
        sectionRow.selectedIndex = index;
        sectionRow.repaint();
    }
    updateSectionNameLabel();
    updateSharedEditingControlsForSyncMode();

    // Without this the next tick would find the values just shown different from the cache and
    // sync once more.
    refillRefreshCache();

    // Outside a bulk edit a sync empties both history stacks and makes the present document the
    // new base. A caller whose change must stay undoable sets bulkEditInProgress around the call.
    if (!bulkEditInProgress)
        resetProgressionHistory();
}

// Also marks a replaced document as seen. The external change count is not touched, so a caller
// that made such a change itself has to take that count over.
void VelmoranEditor::refillRefreshCache()
{
    storeRefreshValues (readRefreshValues());
    lastSeenDocumentReplacement = processor.getDocumentReplacementCount();
}

void VelmoranEditor::storeRefreshValues (const RefreshValues& values)
{
    lastSyncMode = values.syncMode;
    lastExternalLeaderActive = values.externalLeaderActive;
    lastOutputLayerMode = values.outputLayerMode;
    lastBassLegato = values.bassLegato;
    lastBodyLegato = values.bodyLegato;
    lastShimmerLegato = values.shimmerLegato;
    lastBodyVoicingIndex = values.bodyVoicing;
    lastShimmerVoicingIndex = values.shimmerVoicing;
    lastSelectedSectionIndex = values.selectedSection;
    refreshCacheValid = true;
}

// Key, scale and tempo are shown at each call, the status only when no held message is running.
void VelmoranEditor::updateTransportDisplay()
{
    using State = VelmoranProcessor::PersistentState;

    auto root = readDocument (&State::currentRootKey).trim();
    auto scale = readDocument (&State::currentScaleName).trim();
    // A blank key or scale is shown as C or Major without being written to the document.
    setComboText (keyCombo, root.isEmpty() ? "C" : root);
    setComboText (scaleCombo, ScaleLens::normaliseScaleName (scale.isEmpty() ? "Major" : scale));

    const auto tempo = bpmTextForEditor (readDocument (&State::currentSuggestedBpm));
    bpmValueLabel.setText (tempo, juce::dontSendNotification);
    bpmLabel.setVisible (tempo.isNotEmpty());
    bpmValueLabel.setVisible (tempo.isNotEmpty());

    if (juce::Time::getMillisecondCounter() < statusHoldUntilMs)
        return;

    readCompileFeedback();

    // The first match wins: a running compile, then its warnings, then sounding notes, then an
    // update, then Ready. An update therefore shows only when nothing more pressing does.
    if (processor.isCompilePending())
        setStatusText ("Status: Compiling...", juce::Colour (kBusy));
    else if (feedbackStatusText.isNotEmpty())
        setStatusText (feedbackStatusText, juce::Colour (kBusy));
    else if (processor.arePlaybackNotesActive())
        setStatusText ("Status: Generating...", juce::Colour (kBusy));
    else if (processor.getUpdateChecker().isUpdateAvailable())
        applyUpdateStatus();
    else
    {
        setStatusText ("Status: Ready", juce::Colour (kSuccess));
        // The hand cursor and the download tooltip belong to the update notice and go away with
        // it.
        statusLabel.setMouseCursor (juce::MouseCursor::NormalCursor);
        statusLabel.setTooltip ({});
    }
}

void VelmoranEditor::readCompileFeedback()
{
    // A section has as many unrecognised tokens as chords: they are read and put into words
    // once per compile, and every tick after that shows the same text.
    auto bank = processor.getCompiledBank();
    const auto section = sectionRow.selectedIndex;
    // The section is part of the key because one bank holds feedback for each of them. A null bank
    // does not count as cached, so the feedback is read at each call until there is a bank.
    if (bank != nullptr && bank == feedbackBank && section == feedbackSection)
        return;

    const auto feedback = processor.getFeedbackForSectionIndex (section);
    const auto unrecognised = feedback.messages.joinIntoString (", ");

    // Kept results are reported even without tokens, a token warning only with them: messages Hx
    // and Q9 give "Status: Warning - Unrecognized: Hx, Q9". An empty text lets the status line
    // move on to its next candidate.
    if (feedback.status == VelmoranProcessor::CompileFeedback::kKeptPrevious)
        feedbackStatusText = "Status: Using last valid result" +
                             (unrecognised.isEmpty() ? juce::String() : " - Unrecognized: " + unrecognised);
    else if (feedback.status == VelmoranProcessor::CompileFeedback::kUnrecognisedTokens && unrecognised.isNotEmpty())
        feedbackStatusText = "Status: Warning - Unrecognized: " + unrecognised;
    else
        feedbackStatusText = {};

    feedbackBank = std::move (bank);
    feedbackSection = section;
}

void VelmoranEditor::refreshUpdateStatus()
{
    applyUpdateStatus();
}

// Sets either look of the help button in full, so it can be repeated and can switch both ways.
// While a message is held just the button changes; updateTransportDisplay calls here again once
// the line is free.
void VelmoranEditor::applyUpdateStatus()
{
    const auto& checker = processor.getUpdateChecker();
    tellHelpAboutUpdate();

    if (checker.isUpdateAvailable())
    {
        helpButton.setButtonText ("!");
        helpButton.setColour (juce::TextButton::buttonColourId, juce::Colour (kUpdateButtonBg));
        helpButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (kUpdateButtonHover));
        helpButton.setColour (juce::TextButton::textColourOffId, juce::Colour (kUpdateText));
        helpButton.setColour (juce::TextButton::textColourOnId, juce::Colour (kUpdateText));
        helpButton.setTooltip ("Update available - show details");

        if (juce::Time::getMillisecondCounter() >= statusHoldUntilMs)
        {
            setStatusText ("Update available: v" + checker.getLatestVersion(), juce::Colour (kUpdateAccent));
            statusLabel.setMouseCursor (juce::MouseCursor::PointingHandCursor);
            statusLabel.setTooltip ("Open Velmoran download page");
        }
        return;
    }

    helpButton.setButtonText ("?");
    helpButton.setColour (juce::TextButton::buttonColourId, juce::Colour (kSurface));
    helpButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (kSurfaceHover));
    helpButton.setColour (juce::TextButton::textColourOffId, juce::Colour (kText));
    helpButton.setColour (juce::TextButton::textColourOnId, juce::Colour (kText));
    helpButton.setTooltip ("Show help, privacy & tips");
    statusLabel.setMouseCursor (juce::MouseCursor::NormalCursor);
    statusLabel.setTooltip ({});
}

void VelmoranEditor::tellHelpAboutUpdate()
{
    const auto& checker = processor.getUpdateChecker();
    auto& content = helpComponent.content;
    const auto downloadUrl = checker.isUpdateAvailable() ? checker.getDownloadUrl() : juce::String();

    // An update without a download address is passed on as no update, so the help does not name a
    // version it cannot link to.
    content.latestVersion = downloadUrl.isNotEmpty() ? checker.getLatestVersion() : juce::String();
    content.updateLink.setAddress (downloadUrl);
    // Called by hand because JUCE calls resized by itself only when the size changes, and here
    // just the content did.
    helpComponent.resized();
}

void VelmoranEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &processor.getUpdateChecker())
        refreshUpdateStatus();
}

// Neither starts nor ends a hold: the next tick may replace the text at once, but text set during
// a running hold stays until that hold is over.
void VelmoranEditor::setStatusText (const juce::String& text, juce::Colour colour)
{
    statusLabel.setText (text, juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, colour);
}

void VelmoranEditor::showStatus (const juce::String& text, juce::Colour colour, int holdMs)
{
    setStatusText (text, colour);
    // An end time, not a duration: a message shown at 10000 ms with a hold of 2000 stays until
    // 12000. A later message replaces the end time, even with an earlier one.
    statusHoldUntilMs = juce::Time::getMillisecondCounter() + (juce::uint32)holdMs;
}

//==============================================================================
void VelmoranEditor::buttonClicked (juce::Button* button)
{
    if (button == &helpButton)
    {
        tellHelpAboutUpdate();
        helpComponent.setVisible (!helpComponent.isVisible());
        layoutChildren();
    }
    else if (button == &projectsButton)
    {
        // Passed on as a callback so that it runs once an open chord edit has been dealt with,
        // here and for the two buttons that follow.
        confirmAbandonChordProgressionEditorThen ([this] { openProjectLibrary(); });
    }
    else if (button == &chordJsonButton)
    {
        confirmAbandonChordProgressionEditorThen ([this] { openChordJsonOverlay(); });
    }
    else if (button == &moodGeneratorButton)
    {
        confirmAbandonChordProgressionEditorThen ([this] { toggleMoodGenerator(); });
    }
    else if (button == &progressionPanelCloseButton)
    {
        // Closing the panel submits its text at once; a follower just closes it.
        if (!isFollowerSharedEditingLocked())
            submitProgression();
        progressionTextPanel.setVisible (false);
        layoutChildren();
    }
    else
    {
        handleArrangementButton (button);
    }
}

void VelmoranEditor::toggleMoodGenerator()
{
    if (processor.getSyncMode() == InstanceSync::Mode::follower)
        return;

    const auto visible = !moodGenerator.isVisible();
    moodGenerator.setVisible (visible);
    // The document must agree with the panel, or the next syncFromProcessor would set the
    // visibility back.
    writeDocument (&VelmoranProcessor::PersistentState::moodVisible, visible);
    layoutChildren();
}

void VelmoranEditor::closeMoodGenerator()
{
    moodGenerator.setVisible (false);
    writeDocument (&VelmoranProcessor::PersistentState::moodVisible, false);
    layoutChildren();
}

void VelmoranEditor::storeMoodGeneratorSettings()
{
    using State = VelmoranProcessor::PersistentState;
    writeDocument (&State::moodId, moodGenerator.moodBox.getSelectedId());
    writeDocument (&State::moodKeyId, moodGenerator.keyBox.getSelectedId());
    writeDocument (&State::moodFifthOfFifth, moodGenerator.fifthOfFifthButton.getToggleState());
    writeDocument (&State::moodTritone, moodGenerator.tritoneSubButton.getToggleState());
    writeDocument (&State::moodChromaticMediant, moodGenerator.chromaticMediantButton.getToggleState());
    writeDocument (&State::moodSlashChords, moodGenerator.slashChordsButton.getToggleState());
    writeDocument (&State::moodBars, moodGenerator.readBars());
    // Read back from the document, the form syncFromProcessor compares with, so this edit does not
    // make the next sync refill the panel.
    shownMoodSettings = readMoodPanelSettings();
}

void VelmoranEditor::setTelemetryEnabledFromHelp (bool enabled)
{
    auto& telemetry = processor.getTelemetryClient();
    telemetry.setTelemetryEnabled (enabled);
    // Shows what the client reports after the call, not what was asked for, so the toggle cannot
    // claim a setting that was not taken up.
    helpComponent.content.telemetryToggle.setToggleState (telemetry.isTelemetryEnabled(), juce::dontSendNotification);

    if (enabled)
        telemetry.sendDailyHeartbeatIfAllowed();
}

void VelmoranEditor::openSupportDialog()
{
    helpComponent.setVisible (false);

    if (supportDialog != nullptr)
    {
        supportDialog->setBounds (0, 0, kCanvasWidth, kCanvasHeight);
        supportDialog->open ({});
        layoutChildren();
    }
}
