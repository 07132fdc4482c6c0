// Sections and their undo history, Auto-Advance, the global scale, and the instance-sync
// controls with the follower lock.

#include "editor/VelmoranEditor.h"

#include "editor/widgets/EditorPalette.h"
#include "engine/ProgressionTokens.h"
#include "engine/ScaleLens.h"

namespace
{
using namespace EditorPalette;

// Edits the section list and keeps two things in step: the stored chain and the live edited state,
// which stands for the selected section. A gesture typically refuses a follower, changes a copy of
// the chain, writes it back, sets the selection, loads that section with applySection and
// refreshes the row and widgets; syncToActiveSection goes the other way and stores the live state.
// The undo history keeps whole lists, and bulkEditInProgress stops a sync from clearing it and a
// commit from recording half a change. The sync mode decides whether the shared controls accept
// input.
constexpr int kStatusHoldMs = 2000;
constexpr const char* kLeaderActiveText = "Another Velmoran leader is already active somewhere";

// Newest last; the oldest entry goes once the stack would exceed its bound.
void pushBounded (std::vector<ProgressionUndoRedoSnapshot>& stack, ProgressionUndoRedoSnapshot snapshot)
{
    stack.push_back (std::move (snapshot));
    while ((int)stack.size() > ProgressionUndoRedoHistory::kMaxUndoSnapshots)
        stack.erase (stack.begin());
}

bool snapshotsDiffer (const ProgressionUndoRedoSnapshot& a, const ProgressionUndoRedoSnapshot& b)
{
    // The selected index counts as well as the content, so a change of selection alone is enough
    // to make two snapshots differ.
    return a.selectedSectionViewIndex != b.selectedSectionViewIndex ||
           !ProgressionUndoRedoHistory::snapshotsMatch (a, b);
}

void enableWithCursor (juce::Component& component, bool editable)
{
    component.setEnabled (editable);
    component.setMouseCursor (editable ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}
} // namespace

//==============================================================================
// Follower test and lock

bool VelmoranEditor::isFollowerSharedEditingLocked() const
{
    // A follower shows what its leader publishes, so the methods that change shared content ask
    // this first and return.
    return processor.getSyncMode() == InstanceSync::Mode::follower;
}

// Sets the shared controls for the current mode in both directions, so it can be called at any
// time. For a follower it also closes open panels, through which edits could still be made. The
// layout runs once at the end and only if something closed, because each full sync comes through
// here.
void VelmoranEditor::updateSharedEditingControlsForSyncMode()
{
    const auto editable = processor.getSyncMode() != InstanceSync::Mode::follower;
    auto closedAnything = false;

    if (!editable)
    {
        // Returns true only for a panel that was open, so the follow-up steps below run when it
        // closes and not at each later call.
        const auto hide = [&closedAnything] (juce::Component* panel)
        {
            if (panel == nullptr || !panel->isVisible())
                return false;
            panel->setVisible (false);
            closedAnything = true;
            return true;
        };

        // Closing the chord editing also ends a chord auditioned from the popover; the status
        // keeps the sync message.
        if (progressionTextPanel.isVisible() || chordEditPopover.isVisible() || chordEditDraftActive)
        {
            closeChordProgressionEditorForAcceptedState();
            closedAnything = true;
        }
        // A chord held in the timeline stops now: the locked roll ignores its release.
        if (timelinePressActive)
            cancelTimelineHold();
        // The processor is told too, since syncFromProcessor takes the panel's visibility from the
        // document.
        if (hide (&moodGenerator))
            processor.setMoodGeneratorVisible (false);
        // The refresh was stopped when the overlay opened; without this restart the editor would
        // no longer follow the processor.
        if (hide (chordJsonOverlay.get()))
            startTimer (kRefreshTimerId, kRefreshIntervalMs);
        hide (&projectLibrary);
        hide (&sectionRenameDialog);
        // The take-over question stays, as a follower may well be the one asking to lead. Other
        // questions, such as deleting a section, concern shared edits and are closed.
        if (!takeOverConfirmationPending)
            hide (&confirmationDialog);
    }

    // A locked document makes just the progression text read-only; the other controls go by the
    // sync mode.
    const auto readOnly = !editable || readDocument (&VelmoranProcessor::PersistentState::locked);
    progressionTextEditor.setReadOnly (readOnly);
    progressionTextEditor.setEnabled (!readOnly);
    enableWithCursor (progressionPanelCloseButton, editable);

    if (pianoRoll.interactive != editable)
    {
        pianoRoll.interactive = editable;
        pianoRoll.repaint();
    }
    if (!editable)
    {
        if (pianoRoll.addChordColumnHovered)
        {
            pianoRoll.addChordColumnHovered = false;
            // Setting the flag directly tells nobody, so the listener is called here to withdraw
            // what it shows for the hover.
            if (pianoRoll.onAddColumnHoverChanged)
                pianoRoll.onAddColumnHoverChanged (false);
            pianoRoll.repaint();
        }
        if (pianoRoll.hoveredIndex != -1)
        {
            pianoRoll.hoveredIndex = -1;
            pianoRoll.repaint();
        }
        if (pianoRoll.selectedIndex != -1)
        {
            pianoRoll.selectedIndex = -1;
            pianoRoll.repaint();
        }
    }

    for (auto* label : {&keyLabel, &scaleLabel, &bpmLabel, &bpmValueLabel})
        label->setEnabled (editable);
    enableWithCursor (keyCombo, editable);
    enableWithCursor (scaleCombo, editable);

    // Enabled in each mode, because these buttons are the follower's way back to editing.
    for (auto* button : {&syncOffButton, &syncLeaderButton, &syncFollowerButton})
        enableWithCursor (*button, true);
    if (processor.getSyncMode() != InstanceSync::Mode::leader && processor.hasActiveExternalLeader())
    {
        syncLeaderButton.setTooltip ("Another Velmoran leader is already active. Click to take over.");
    }
    else
    {
        syncLeaderButton.setTooltip ("Publish progression, key, scale, BPM, and sections to followers.");
        // Clears the hover help only if it still shows the leader message, so a hint from another
        // control is left alone.
        if (hoverHelpLabel.getText() == kLeaderActiveText)
            hoverHelpLabel.setText ({}, juce::dontSendNotification);
    }

    for (auto* label : {&bodyVoicingLabel, &shimmerVoicingLabel, &bassSectionLabel, &bassOctaveLabel, &bodySectionLabel,
                        &bodyOctaveLabel, &shimmerSectionLabel, &shimmerOctaveLabel})
        label->setEnabled (editable);
    for (auto* control : std::initializer_list<juce::Component*>{
             &bodyVoicingCombo,      &bodyVoicingKnob,      &shimmerVoicingCombo,   &shimmerVoicingKnob,
             &bassAddOctaveButton,   &bassAddFifthButton,   &bassOctaveCombo,       &bassOctaveKnob,
             &bodyAddRootButton,     &bodyAddFifthButton,   &bodyWithShimmerButton, &bodyOctaveCombo,
             &bodyOctaveKnob,        &shimmerLaneOffButton, &shimmerLaneTopButton,  &shimmerLaneColorButton,
             &shimmerLaneHaloButton, &shimmerOctaveCombo,   &shimmerOctaveKnob,     &legatoButton,
             &moodGeneratorButton,   &chordJsonButton,      &projectsButton})
        enableWithCursor (*control, editable);

    for (auto* icon : {allLayersExportIcon.get(), bassExportIcon.get(), bodyExportIcon.get(), shimmerExportIcon.get()})
    {
        if (icon == nullptr)
            continue;
        icon->setEnabled (editable);
        icon->setMouseCursor (editable ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
    }

    sectionsLabel.setEnabled (editable);
    sectionRow.setEnabled (editable);
    // The two arguments cover the row and its children: when locked, clicks on either go to
    // whatever lies behind.
    sectionRow.setInterceptsMouseClicks (editable, editable);
    sectionRow.setAlpha (editable ? 1.0f : 0.55f);

    if (closedAnything)
        layoutChildren();
}

//==============================================================================
// Sync buttons

void VelmoranEditor::updateSyncModeButtons (InstanceSync::Mode mode)
{
    const std::array<std::pair<juce::TextButton*, juce::uint32>, 3> buttons{
        {{&syncOffButton, kSecondaryText}, {&syncLeaderButton, kAccent}, {&syncFollowerButton, kSuccess}}};
    for (const auto& [button, accent] : buttons)
    {
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (kSurface));
        // The background of a chosen button is the surface colour moved 18 percent of the way to
        // the button's own accent.
        button->setColour (juce::TextButton::buttonOnColourId,
                           juce::Colour (kSurface).interpolatedWith (juce::Colour (accent), 0.18f));
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (kSecondaryText));
        button->setColour (juce::TextButton::textColourOnId, juce::Colour (kText));
    }

    // The three states are set together from one mode, so a refused request also puts the clicked
    // button back.
    syncOffButton.setToggleState (mode == InstanceSync::Mode::off, juce::dontSendNotification);
    syncLeaderButton.setToggleState (mode == InstanceSync::Mode::leader, juce::dontSendNotification);
    syncFollowerButton.setToggleState (mode == InstanceSync::Mode::follower, juce::dontSendNotification);
}

// Taking over from another leader needs two calls: the first, without force, asks and returns with
// nothing changed; the confirm button makes the second with force set. After an attempt the
// buttons and the status go by the mode the processor reports, not by the one requested.
void VelmoranEditor::applySyncModeFromUi (InstanceSync::Mode mode, bool force)
{
    if (mode == InstanceSync::Mode::leader && !force && processor.hasActiveExternalLeader())
    {
        // Set before the question opens, so that updateSharedEditingControlsForSyncMode does not
        // close it on a follower.
        takeOverConfirmationPending = true;
        confirmationDialog.ask ("Take Over Leader",
                                "Another Velmoran leader is already active. Kick it off and make this instance the "
                                "leader?",
                                "Kick Off",
                                [safeThis = juce::Component::SafePointer<VelmoranEditor> (this)]
                                {
                                    // The editor may be gone by the time the answer comes; the
                                    // SafePointer is null then and the answer is dropped.
                                    if (safeThis != nullptr)
                                        safeThis->applySyncModeFromUi (InstanceSync::Mode::leader, true);
                                });
        hoverHelpLabel.setText (kLeaderActiveText, juce::dontSendNotification);
        layoutChildren();
        return;
    }

    // The forced take-over steps a follower down first and takes the leader file even from
    // an unexpired leader; the processor owns those steps.
    const auto ok = force ? processor.takeOverSyncLeadership() : processor.setSyncMode (mode);
    const auto failedLeaderRequest = mode == InstanceSync::Mode::leader && !ok;

    const auto current = processor.getSyncMode();
    updateSyncModeButtons (current);

    if (failedLeaderRequest)
    {
        showStatus (juce::String ("Status: ") + kLeaderActiveText, juce::Colour (kStatusOrange), kStatusHoldMs);
        hoverHelpLabel.setText (kLeaderActiveText, juce::dontSendNotification);
    }
    else
    {
        const auto name = current == InstanceSync::Mode::leader     ? "Leader"
                          : current == InstanceSync::Mode::follower ? "Follower"
                                                                    : "Off";
        showStatus (juce::String ("Status: Sync ") + name,
                    juce::Colour (current == InstanceSync::Mode::off ? kStatusGrey : kStatusLightGreen), kStatusHoldMs);
    }

    // Applies or lifts the lock straight away and refills the refresh cache, so the next tick does
    // not treat the new mode as a change.
    syncFromProcessor (true);
}

//==============================================================================
// The selected section

void VelmoranEditor::ensureSelectedSection (bool applySelection)
{
    // Leaves the list with at least one section and the row with a valid selection. With
    // applySelection the selected section is also loaded over the live state, so a caller that
    // still has live edits to keep passes false.
    auto chain = processor.getSectionChain();
    int stored = -1;
    int count = 0;
    {
        // Index and count are read under one lock, as the index only makes sense against the count
        // of the same moment.
        const juce::ScopedLock lock (processor.stateLock);
        stored = processor.persistentState.selectedSectionViewIndex;
        count = (int)processor.persistentState.sectionChain.sections.size();
    }

    // An index past the end falls back to the last section: 4 with three sections gives 2.
    // Anything below 0 stays negative here and becomes section 0 further down.
    auto index = stored >= -1 ? juce::jmin (stored, count - 1) : -1;

    if (chain.sections.empty())
    {
        startSectionList (sectionAFromEditedState (false));
        chain = processor.getSectionChain();
        index = 0;
    }
    else if (stored < -1 || index < 0 || index >= (int)chain.sections.size())
    {
        processor.setSelectedSectionViewIndex (0);
        index = 0;
    }

    updateSectionRow (chain.sections, index);
    updateSectionNameLabel();

    if (applySelection && index >= 0 && index < (int)chain.sections.size())
        processor.applySection (chain.sections[(size_t)index]);
}

// Section A takes over the live settings, such as voicings and octaves. The progression stays when
// a document without sections is adopted, and is left out when an empty list is filled or the sole
// section is deleted.
SectionMode::SectionData VelmoranEditor::sectionAFromEditedState (bool keepProgression) const
{
    auto section = processor.captureCurrentState();
    section.name = "A";
    if (!keepProgression)
        section.progression = {};
    return section;
}

// Replaces the whole list and then selects index 0, in that order so that the index refers to the
// new list. The live state is not loaded from it; that is up to the caller.
void VelmoranEditor::startSectionList (const SectionMode::SectionData& first)
{
    SectionMode::SectionChain chain;
    chain.sections.push_back (first);
    processor.setSectionChain (chain);
    processor.setSelectedSectionViewIndex (0);
}

void VelmoranEditor::adoptProgressionWithoutSections()
{
    // A document from an older session may hold a progression without sections: the editor
    // keeps it as section A (on opening and when such a document is restored), where the
    // selection check would start an empty one.
    if (processor.getSectionChain().sections.empty())
        startSectionList (sectionAFromEditedState (true));
}

// Changes the display only: the processor must already hold the same list and selection.
void VelmoranEditor::updateSectionRow (const std::vector<SectionMode::SectionData>& sections, int selectedIndex)
{
    sectionRow.sections = sections;
    sectionRow.repaint();
    if (sectionRow.selectedIndex != selectedIndex)
    {
        sectionRow.selectedIndex = selectedIndex;
        sectionRow.repaint();
    }
}

// Stores the live edited state in the selected section, the reverse of applySection. It has to run
// before a step that copies, deletes or loads sections from the chain, or the latest edits would
// be missing there.
void VelmoranEditor::syncToActiveSection()
{
    // Passes false because loading the section now would overwrite the very edits about to be
    // stored.
    ensureSelectedSection (false);
    const auto index = sectionRow.selectedIndex;
    auto chain = processor.getSectionChain();
    if (index < 0 || index >= (int)chain.sections.size())
        return;

    auto& section = chain.sections[(size_t)index];
    // The captured state replaces the whole section, so the name is set aside and put back.
    const auto name = section.name;
    section = processor.captureCurrentState();
    section.name = name;
    processor.setSectionChain (chain);
    sectionRow.sections = chain.sections;
    sectionRow.repaint();
    updateSectionNameLabel();
}

// Reads the row and not the processor, so the row has to be updated first. A hovered chip is
// either a section index or one of the two special values for the add and overflow chips; anything
// else clears the hover text.
void VelmoranEditor::updateSectionNameLabel()
{
    const auto& sections = sectionRow.sections;
    const auto hovered = sectionRow.hoveredChip;
    juce::String hoverText;

    if (hovered >= 0 && hovered < (int)sections.size())
        hoverText = SectionRowComponent::fullDisplayName (sections[(size_t)hovered].name, hovered);
    else if (hovered == SectionRowComponent::kAddChip)
        hoverText = "Add empty section";
    else if (hovered == SectionRowComponent::kOverflowChip)
        hoverText = "More sections";
    sectionHoverLabel.setText (hoverText, juce::dontSendNotification);

    const auto selected = sectionRow.selectedIndex;
    sectionNameLabel.setText (selected >= 0 && selected < (int)sections.size()
                                  ? SectionRowComponent::fullDisplayName (sections[(size_t)selected].name, selected)
                                  : juce::String(),
                              juce::dontSendNotification);
}

//==============================================================================
// The section history

ProgressionUndoRedoSnapshot VelmoranEditor::captureProgressionHistorySnapshot() const
{
    ProgressionUndoRedoSnapshot snapshot;
    snapshot.sections = processor.getSectionChain().sections;

    int stored = -1;
    int count = 0;
    {
        // As in ensureSelectedSection, both values must come from the same moment.
        const juce::ScopedLock lock (processor.stateLock);
        stored = processor.persistentState.selectedSectionViewIndex;
        count = (int)processor.persistentState.sectionChain.sections.size();
    }

    // An index below -1 is recorded as no selection, and the sections are kept just as stored.
    if (stored < -1)
    {
        snapshot.selectedSectionViewIndex = -1;
        return snapshot;
    }

    const auto index = juce::jmin (stored, count - 1);
    snapshot.selectedSectionViewIndex = index;

    // The live edited state stands in for the selected section, its text in normal form.
    if (index >= 0 && index < (int)snapshot.sections.size())
    {
        // Using the live state means an edit not yet written to the chain is part of the snapshot.
        // The normal form makes texts with the same tokens compare equal, so a different layout of
        // the same progression adds no undo step. The name comes from the stored section.
        auto live = processor.captureCurrentState();
        live.name = snapshot.sections[(size_t)index].name;
        live.progression = serializeProgressionTokens (progressionTokensOf (live.progression));
        snapshot.sections[(size_t)index] = std::move (live);
    }

    return snapshot;
}

// Makes the present document the base of the history: no undo reaches back beyond it.
void VelmoranEditor::resetProgressionHistory()
{
    auto snapshot = captureProgressionHistorySnapshot();
    progressionHistory.undoSnapshots.clear();
    progressionHistory.redoSnapshots.clear();
    progressionHistory.lastSnapshot = std::move (snapshot);
    progressionHistory.hasLastSnapshot = true;
}

// Compares the document with the last recorded state and, if it moved, stores that earlier state
// as the undo step. If the list was A and is now A, B, then A goes on the undo stack and A, B
// becomes the state to compare with next. Called before a large change it closes off pending
// edits; called after, it records the change.
void VelmoranEditor::commitProgressionHistoryIfChanged()
{
    if (bulkEditInProgress)
        return;

    auto current = captureProgressionHistorySnapshot();
    auto& history = progressionHistory;

    // The first call has nothing to compare with, so it just sets the base and adds no step.
    if (!history.hasLastSnapshot)
    {
        history.lastSnapshot = std::move (current);
        history.hasLastSnapshot = true;
        return;
    }

    if (!snapshotsDiffer (history.lastSnapshot, current))
        return;

    pushBounded (history.undoSnapshots, history.lastSnapshot);
    // A new edit leaves the line that the redo steps belonged to, so they can no longer be
    // applied.
    history.redoSnapshots.clear();
    history.lastSnapshot = std::move (current);
}

// Writes a recorded list back to the processor and the widgets. The bulk flag is up throughout,
// because the sync would otherwise clear the history being stepped through; its earlier value is
// restored so that calls can nest.
void VelmoranEditor::applyProgressionHistorySnapshot (const ProgressionUndoRedoSnapshot& snapshot)
{
    const auto wasBulk = bulkEditInProgress;
    bulkEditInProgress = true;
    // Text still waiting for the typing timer belongs to the list being replaced; submitted later,
    // it would overwrite the restored progression.
    stopTimer (kTypingTimerId);

    const auto count = (int)snapshot.sections.size();
    // An empty list has no selection. Otherwise the index is brought into range: with two
    // sections, a recorded -1 selects 0 and a 5 selects 1.
    const auto index = count == 0 ? -1 : juce::jlimit (0, count - 1, snapshot.selectedSectionViewIndex);

    SectionMode::SectionChain chain;
    chain.sections = snapshot.sections;
    processor.setSectionChain (chain);
    processor.setSelectedSectionViewIndex (index);
    if (index >= 0)
        processor.applySection (chain.sections[(size_t)index]);

    updateSectionRow (chain.sections, index);
    // For an empty list the sync goes on to create section A, through ensureSelectedSection.
    syncFromProcessor (index >= 0);
    syncPianoRollOutputLayerDisplayMode();

    bulkEditInProgress = wasBulk;
}

// Undo and redo are the same move with the stacks swapped: the newest entry of one is applied and
// the present state goes on the other.
void VelmoranEditor::stepProgressionHistory (bool redo)
{
    auto& history = progressionHistory;
    auto& from = redo ? history.redoSnapshots : history.undoSnapshots;
    auto& to = redo ? history.undoSnapshots : history.redoSnapshots;

    // Captured afresh instead of taken from lastSnapshot, so edits not yet committed can also be
    // reached again by the opposite step.
    const auto current = captureProgressionHistorySnapshot();
    if (from.empty())
        return;

    const auto target = from.back();
    from.pop_back();

    // A step to what the user already sees leaves nothing to come back to.
    if (snapshotsDiffer (target, current))
        pushBounded (to, current);

    applyProgressionHistorySnapshot (target);
    // The applied state becomes the base, so the next commit does not record the undo itself as a
    // new edit.
    history.lastSnapshot = target;
    history.hasLastSnapshot = true;
    setStatusText (redo ? "Status: Progression redone" : "Status: Progression undone", juce::Colour (kSuccess));
}

// Returning true uses the key up, returning false passes it on.
bool VelmoranEditor::keyPressed (const juce::KeyPress& key)
{
    // No editor shortcut works behind the first-run dialog.
    if (welcomeDialog != nullptr && welcomeDialog->isVisible())
        return true;

    if (key.getKeyCode() == juce::KeyPress::spaceKey)
    {
        // The host gets the space bar for its transport.
        giveAwayKeyboardFocus();
        return false;
    }

    const auto mods = key.getModifiers();
    const auto isZ = key.getKeyCode() == 'Z' || key.getKeyCode() == 'z';
    // In JUCE the command modifier is Cmd on macOS and Ctrl elsewhere. Shift turns undo into redo,
    // and a combination with Alt is left to others.
    if (!isZ || !mods.isCommandDown() || mods.isAltDown())
        return false;

    // Nothing is undone for a follower, but the key is still used up, so it is not passed on as an
    // undo for someone else.
    if (isFollowerSharedEditingLocked())
        return true;

    // An open chord draft has its own history, which comes first; the section history stays
    // untouched meanwhile.
    if (chordEditPopover.isVisible() && chordEditDraftActive)
    {
        if (mods.isShiftDown())
            redoChordEditDraftEdit();
        else
            undoChordEditDraftEdit();
        return true;
    }

    stepProgressionHistory (mods.isShiftDown());
    return true;
}

//==============================================================================
// The section row's gestures

void VelmoranEditor::selectSectionForEditing (int index)
{
    // Selects a section and loads it over the live state. The live state is not stored first, so
    // edits to the section being left must already be in the chain.
    if (isFollowerSharedEditingLocked())
        return;

    const auto chain = processor.getSectionChain();
    if (index < 0 || index >= (int)chain.sections.size())
        return;

    processor.setSelectedSectionViewIndex (index);
    processor.applySection (chain.sections[(size_t)index]);

    if (processor.isHostPlaying())
    {
        const auto name = chain.sections[(size_t)index].name;
        const auto steps = processor.getSectionParameterNumSteps();
        auto step = 0;
        // Turns the parameter's 0 to 1 value into a step. With four sections and five steps, 0.5
        // gives 4 x 0.5 = 2, a section, while 1.0 gives 4, which is Auto-Advance. One step always
        // gives 0, and none gives -1.
        if (processor.hasSectionParameter())
            step = steps <= 0   ? -1
                   : steps == 1 ? 0
                                : juce::jlimit (0, steps - 1,
                                                juce::roundToInt ((steps - 1) * processor.getSectionParameterValue()));
        const auto onAutoAdvance = processor.hasSectionParameter() && step >= (int)chain.sections.size();
        // Set on the label directly, so the colour stays as it was and no hold starts; the next
        // status update may replace it.
        statusLabel.setText (onAutoAdvance ? "Editing Section: " + name + "; playback follows the DAW"
                                           : "Queued: " + name + " after the current section",
                             juce::dontSendNotification);
    }

    syncFromProcessor (true);
}

void VelmoranEditor::takeSectionOrderFromRow()
{
    if (isFollowerSharedEditingLocked())
        return;

    // The row has swapped the dragged chip with its neighbour and moved the selection with it,
    // so the edited state stays with the section it was loaded from.
    SectionMode::SectionChain chain;
    chain.sections = sectionRow.sections;
    processor.setSectionChain (chain);
    processor.setSelectedSectionViewIndex (sectionRow.selectedIndex);
    // The false matters: the live state may be newer than the stored section and must not be
    // reloaded from it.
    ensureSelectedSection (false);
}

// Appends a section with default settings and selects it. At the section limit it returns without
// a message.
void VelmoranEditor::addEmptySection()
{
    if (isFollowerSharedEditingLocked())
        return;

    // Turns an empty list into section A first, so the new section comes after it.
    ensureSelectedSection (false);
    auto chain = processor.getSectionChain();
    if ((int)chain.sections.size() >= VelmoranProcessor::kMaxSections)
        return;

    SectionMode::SectionData section;
    // Asked for before the push, while the chain holds just the existing sections.
    section.name = chain.nextAutoName();
    chain.sections.push_back (section);
    const auto last = (int)chain.sections.size() - 1;

    processor.setSectionChain (chain);
    processor.setSelectedSectionViewIndex (last);
    processor.applySection (chain.sections[(size_t)last]);
    updateSectionRow (chain.sections, last);
    syncFromProcessor (true);

    setStatusText ("Status: Empty section " + section.name + " added", juce::Colour (kSuccess));
}

// The menu and the questions it leads to answer later, after this method has returned. Each answer
// therefore checks the editor, the lock and the index again instead of relying on what held when
// the menu opened.
void VelmoranEditor::showSectionContextMenu (int index, juce::Component* target, juce::Point<int> screenPosition)
{
    if (isFollowerSharedEditingLocked())
        return;

    const auto chain = processor.getSectionChain();
    const auto count = (int)chain.sections.size();
    if (index < 0 || index >= count)
        return;

    juce::PopupMenu menu;
    menu.addItem (1, "Rename section...");
    menu.addItem (2, "Copy section", count < VelmoranProcessor::kMaxSections);
    menu.addItem (3, "Delete section...");

    // The target area is a single pixel at the given screen position, so the menu opens there and
    // not along the edge of the target component.
    auto options = juce::PopupMenu::Options()
                       .withTargetComponent (target != nullptr ? target : this)
                       .withTargetScreenArea (juce::Rectangle<int> (screenPosition.x, screenPosition.y, 1, 1));
    menu.showMenuAsync (tarvik::PopupMenuPlacement::placeWithinEditor (options),
                        [safeThis = juce::Component::SafePointer<VelmoranEditor> (this), index] (int result)
                        {
                            // A result of 0 means the menu was closed without a choice. The
                            // instance may also have become a follower while it was open.
                            if (safeThis == nullptr || result == 0 || safeThis->isFollowerSharedEditingLocked())
                                return;

                            auto& editor = *safeThis;
                            // Read again, because the list may have become shorter since the menu
                            // was opened.
                            const auto sections = editor.processor.getSectionChain().sections;
                            const auto inside = index >= 0 && index < (int)sections.size();

                            if (result == 1 && inside)
                            {
                                editor.sectionRenameDialog.open (index, sections[(size_t)index].name);
                                editor.layoutChildren();
                            }
                            else if (result == 2)
                            {
                                // Needs no range check here, since copySection tests the index and
                                // the section limit itself.
                                editor.copySection (index);
                            }
                            else if (result == 3 && inside)
                            {
                                // The last section cannot be removed, only reset, so the question
                                // says so.
                                const auto message =
                                    sections.size() == 1
                                        ? juce::String ("Delete the only section? It will reset to an empty A section.")
                                        : "Delete section \"" + sections[(size_t)index].name +
                                              "\"? Its chords and settings will be removed.";
                                editor.confirmationDialog.ask (
                                    "Delete Section", message, "Delete",
                                    [weak = juce::Component::SafePointer<VelmoranEditor> (&editor), index]
                                    {
                                        // deleteSection repeats the lock and range checks when the
                                        // answer arrives.
                                        if (weak != nullptr)
                                            weak->deleteSection (index);
                                    });
                                editor.layoutChildren();
                            }
                        });
}

// Stores the live edits first, so that a copy of the selected section includes them. The copy goes
// to the end of the list and not beside its source: copying index 0 of three sections gives index
// 3, which is then selected.
void VelmoranEditor::copySection (int index)
{
    syncToActiveSection();
    auto chain = processor.getSectionChain();
    if (index < 0 || index >= (int)chain.sections.size() ||
        (int)chain.sections.size() >= VelmoranProcessor::kMaxSections)
        return;

    // The standard library allows push_back with an element of the same vector, even if the vector
    // has to grow.
    chain.sections.push_back (chain.sections[(size_t)index]);
    const auto last = (int)chain.sections.size() - 1;
    processor.setSectionChain (chain);
    processor.setSelectedSectionViewIndex (last);
    processor.applySection (chain.sections[(size_t)last]);
    updateSectionRow (chain.sections, last);
    syncFromProcessor (true);

    setStatusText ("Status: Section copied to " + chain.sections[(size_t)last].name, juce::Colour (kStatusLightGreen));
    layoutChildren();
}

// Removes a section as one undo step. The list is never left empty: the sole section is replaced
// by an empty A with the current settings.
void VelmoranEditor::deleteSection (int index)
{
    if (isFollowerSharedEditingLocked())
        return;

    // Taken before the chain is touched, so the commit at the end records the list as it stood.
    // Edits not yet committed become part of this base and not a step of their own.
    progressionHistory.lastSnapshot = captureProgressionHistorySnapshot();
    progressionHistory.hasLastSnapshot = true;

    syncToActiveSection();
    auto chain = processor.getSectionChain();
    if (index < 0 || index >= (int)chain.sections.size())
        return;

    juce::String status;
    int selection = 0;

    if (chain.sections.size() == 1)
    {
        chain.sections = {sectionAFromEditedState (false)};
        status = "Status: Section reset to A";
    }
    else
    {
        chain.sections.erase (chain.sections.begin() + index);
        // Selects what moved into the gap, or the new last section: deleting index 2 of three
        // gives min (2, 1) = 1, deleting index 0 gives 0.
        selection = juce::jmin (index, (int)chain.sections.size() - 1);
        status = "Status: Section deleted";
    }

    processor.setSectionChain (chain);
    processor.setSelectedSectionViewIndex (selection);
    processor.applySection (chain.sections[(size_t)selection]);
    updateSectionRow (chain.sections, selection);

    // The sync must run with the flag up, or it would clear the history. The commit must run after
    // the flag is restored, because it does nothing while the flag is set.
    const auto wasBulk = bulkEditInProgress;
    bulkEditInProgress = true;
    syncFromProcessor (true);
    bulkEditInProgress = wasBulk;
    commitProgressionHistoryIfChanged();

    setStatusText (status, juce::Colour (kStatusLightGreen));
    layoutChildren();
}

// Sections are told apart by index, so two may have the same name. A name of nothing but spaces is
// refused and the old one stays.
void VelmoranEditor::renameSection (int index, const juce::String& name)
{
    if (isFollowerSharedEditingLocked())
        return;

    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
    {
        setStatusText ("Status: Section name required", juce::Colour (kStatusOrange));
        return;
    }

    auto chain = processor.getSectionChain();
    if (index < 0 || index >= (int)chain.sections.size())
        return;

    chain.sections[(size_t)index].name = trimmed;
    // Read before the chain is replaced and set again after, so that renaming any section leaves
    // the selection where it was.
    const auto selected = processor.getSelectedSectionViewIndex();
    processor.setSectionChain (chain);
    processor.setSelectedSectionViewIndex (selected);
    // Refreshes the row and the name label; false leaves the live edits in place.
    ensureSelectedSection (false);

    setStatusText ("Status: Section renamed", juce::Colour (kStatusLightGreen));
    layoutChildren();
}

//==============================================================================
// Auto-Advance and the global scale

void VelmoranEditor::toggleAutoAdvance()
{
    // The button must already show the wanted state, as it is read here and not flipped.
    setAutoAdvance (autoAdvanceButton.getToggleState());
}

// The choice is held in the document's playback mode, in the processor's advance request and in
// the Section parameter, which have to agree. mirrorAutoAdvance sets the button from the parameter
// at each tick, so without that write the button would jump back.
void VelmoranEditor::setAutoAdvance (bool on)
{
    writeDocument (&VelmoranProcessor::PersistentState::sectionPlaybackMode,
                   on ? SectionMode::SectionPlaybackMode::advanceSections
                      : SectionMode::SectionPlaybackMode::loopSection);
    processor.requestLoopAdvance (on);
    // On writes the step after the last section: 3 for three sections, whose own steps are 0 to 2.
    // Off writes the current section, or 0 if that index is negative.
    processor.setActiveSectionParameterFromProcessor (on ? (int)processor.getSectionChain().sections.size()
                                                         : juce::jmax (0, processor.getCurrentSectionIndex()));
    // Comes after the writes above, so that followers receive the new mode.
    processor.publishLeaderSnapshot();

    statusLabel.setText (on ? "Following the DAW playhead through Sections" : "This section will repeat",
                         juce::dontSendNotification);
}

// Key, scale and tempo apply to the whole document and not to one section, so they are written to
// the document and to each section in the chain.
void VelmoranEditor::applyGlobalScaleSettings (const juce::String& root, const juce::String& scale,
                                               const juce::String& bpmText)
{
    if (isFollowerSharedEditingLocked())
        return;

    // A root that is no known note becomes C, and the scale name is brought to its normal form
    // before anything is stored.
    const auto key = ScaleLens::pitchClassForNote (root) >= 0 ? root : juce::String ("C");
    const auto scaleName = ScaleLens::normaliseScaleName (scale);

    {
        // The three values and the rebuilt tree change under one lock, so code that takes this
        // lock does not meet a new key with an old scale.
        const juce::ScopedLock lock (processor.stateLock);
        processor.persistentState.currentScaleName = scaleName;
        processor.persistentState.currentRootKey = key;
        processor.persistentState.currentSuggestedBpm = bpmText;
        processor.rebuildStateTreeLocked();
    }
    processor.publishLeaderSnapshot();

    auto chain = processor.getSectionChain();
    // Each section carries its own copy of these values; one left unchanged would bring the old
    // key back when loaded.
    for (auto& section : chain.sections)
    {
        section.rootKey = key;
        section.scale = scaleName;
        section.suggestedBpm = bpmText;
    }
    processor.setSectionChain (chain);
    updateSectionRow (chain.sections, processor.getSelectedSectionViewIndex());

    // An open popover keeps its own key and scale. They have to be set first, as the suggestions
    // and highlights refreshed after them depend on both.
    if (chordEditPopover.isVisible())
    {
        chordEditPopover.keyName = key;
        chordEditPopover.scaleName = ScaleLens::normaliseScaleName (scaleName);
        chordEditPopover.refreshScaleChordSuggestions();
        chordEditPopover.refreshContextualSuggestions();
        chordEditPopover.refreshScaleFitHighlights();
    }

    // With a draft open its preview is refreshed instead, since the strip for the stored
    // progression would replace what the user is editing.
    if (!chordEditDraftActive)
        refreshProgressionStrip (processor.getProgression());
    else
        refreshChordEditPreviewForSettings();

    // Called directly so that the header shows the new key, scale and tempo now and not at the
    // next tick.
    updateTransportDisplay();
    showStatus ("Status: Global scale updated", juce::Colour (kStatusLightGreen), kStatusHoldMs);
    layoutChildren();
}
