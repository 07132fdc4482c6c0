#pragma once

#include "editor/HelpComponent.h"
#include "editor/chord/ChordEditPopover.h"
#include "editor/chord/MoodGeneratorComponent.h"
#include "editor/chord/SectionFollower.h"
#include "editor/projects/ChordJsonOverlay.h"
#include "editor/projects/ProjectLibraryController.h"
#include "editor/projects/ProjectLibraryOverlay.h"
#include "editor/views/PianoRollComponent.h"
#include "editor/views/SectionRowComponent.h"
#include "editor/widgets/ArrangementKnob.h"
#include "editor/widgets/AutoAdvanceButton.h"
#include "editor/widgets/ConfirmationDialog.h"
#include "editor/widgets/CustomLookAndFeel.h"
#include "editor/widgets/EditorColourIds.h"
#include "editor/widgets/OutputPillLookAndFeel.h"
#include "editor/widgets/RoleTabLookAndFeel.h"
#include "editor/widgets/KeyboardFocusMouseListener.h"
#include "editor/widgets/ModalScrimComponent.h"
#include "editor/widgets/PanelComponent.h"
#include "editor/widgets/SectionRenameDialog.h"
#include "engine/ProgressionUndoRedoHistory.h"
#include "kit/dialogs/SupportDialog.h"
#include "kit/dialogs/WelcomeDialog.h"
#include "kit/export/FileDragController.h"
#include "kit/export/MidiFileSaveController.h"
#include "kit/ui/EditorScaling.h"
#include "kit/ui/PopupMenuPlacement.h"
#include "processor/VelmoranProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

/**
    The plug-in's editor window. Every child is built in the constructor and only shown and
    hidden later; all of them but the resize corner live in one content wrapper drawn on a
    fixed 600 x 860 canvas and scaled to the window.

    The editor holds no music of its own: it reads the processor's document under stateLock
    (one field at a time) and the audio thread's values through the processor's atomic
    getters, and its 33 ms refresh pulls changes made elsewhere into the widgets.
*/
class VelmoranEditor : public juce::AudioProcessorEditor,
                       public juce::Button::Listener,
                       public juce::TextEditor::Listener,
                       public juce::ComboBox::Listener,
                       public juce::Slider::Listener,
                       public juce::DragAndDropContainer,
                       public juce::MultiTimer,
                       private juce::ChangeListener
{
public:
    using CustomLookAndFeel = ::CustomLookAndFeel;
    using RoleTabLookAndFeel = ::RoleTabLookAndFeel;
    using OutputPillLookAndFeel = ::OutputPillLookAndFeel;
    using ArrangementKnob = ::ArrangementKnob;
    using AutoAdvanceButton = ::AutoAdvanceButton;

    enum class ArrangementVoiceTab : int
    {
        bass = 0,
        body = 1,
        shimmer = 2
    };

    enum class ShimmerLaneMode : int
    {
        off = 0,
        top = 1,
        color = 2,
        halo = 3
    };

    /** The canvas every child lives on; scaled to the window by a transform. */
    class ContentWrapper : public juce::Component
    {
    public:
        void setEditor (VelmoranEditor* owner) noexcept { editor = owner; }

        void paint (juce::Graphics& g) override;
        void paintOverChildren (juce::Graphics& g) override;
        void resized() override;

    private:
        VelmoranEditor* editor = nullptr;
    };

    /** Scrolls the piano roll; repaints it whole on scrolling so its fixed header follows. */
    class PianoRollViewport : public juce::Viewport
    {
    public:
        void visibleAreaChanged (const juce::Rectangle<int>& area) override;
        void paintOverChildren (juce::Graphics& g) override;
    };

    /** The window's resize corner; a double-click returns to the default scale. */
    class ScaleResetCorner : public juce::ResizableCornerComponent
    {
    public:
        ScaleResetCorner (VelmoranEditor& owner, juce::ComponentBoundsConstrainer* editorConstrainer);

        void mouseDoubleClick (const juce::MouseEvent& event) override;

    private:
        VelmoranEditor& editor;
    };

    static constexpr int kCanvasWidth = 600;
    static constexpr int kCanvasHeight = 860;
    static constexpr int kRefreshTimerId = 1;
    static constexpr int kTypingTimerId = 2;
    static constexpr int kHoldPreviewTimerId = 3;
    static constexpr int kRefreshIntervalMs = 33;

    explicit VelmoranEditor (VelmoranProcessor& processor);
    ~VelmoranEditor() override;

    VelmoranProcessor& getProcessor() const noexcept { return processor; }

    //==============================================================================
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void textEditorTextChanged (juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void textEditorFocusLost (juce::TextEditor& editor) override;
    void comboBoxChanged (juce::ComboBox* comboBox) override;
    void timerCallback (int timerId) override;

    //==============================================================================
    // Layout and refresh

    /** Places, shows and hides every child for the current state; idempotent. */
    void layoutChildren();

    /** Pushes the whole processor state into the widgets: the active section's settings, or
        the edited state when keepEditedState is true. */
    void syncFromProcessor (bool keepEditedState);

    /** Key, scale and tempo in the header, and the status text. */
    void updateTransportDisplay();

    /** The update checker's state on the help button, the help dialog and the status line. */
    void refreshUpdateStatus();

    //==============================================================================
    // Sections, timeline and chord editing

    bool isFollowerSharedEditingLocked() const;
    void updateSharedEditingControlsForSyncMode();
    void ensureSelectedSection (bool applySelection);
    void resetProgressionHistory();
    void commitProgressionHistoryIfChanged();
    void updateSectionNameLabel();
    void refreshProgressionStrip (const juce::String& progression);
    void confirmAbandonChordProgressionEditorThen (std::function<void()> action);

    // Chord timeline, progression text and chord-edit hosting
    enum class ChordTimelineHoverSource : int
    {
        None = 0,
        PianoRoll = 1
    };

    /** One step of the chord-edit draft history; steps differ exactly when their texts do. */
    struct ChordEditDraftSnapshot
    {
        juce::String progressionText;
        int editIndex = -1;
        bool tokenOpen = false;
    };

    static constexpr std::size_t kChordEditHistoryLimit = 64;

    void selectChordTimelineIndex (int index);
    void openProgressionTextPanel();
    void setProgressionFromTokens (std::vector<EditableProgressionToken> tokens, const juce::String& statusText);
    void refreshPianoRollChordInfos (const std::vector<EditableProgressionToken>& tokens);
    void openChordEditorForIndex (int index);
    void openChordEditorForInsert (int index, bool before);
    EditableProgressionToken makeDefaultAddToken() const;
    void beginChordEditPreview (std::vector<EditableProgressionToken> tokens, int index, juce::String tokenText);
    void renderChordEditPreview();
    void refreshChordEditPreviewForSettings();
    void materializeCurrentChordEditDraft();
    void clearChordEditSelection();
    ChordEditDraftSnapshot captureChordEditDraftSnapshot() const;
    void commitChordEditDraftHistoryIfChanged();
    void applyChordEditDraftHistorySnapshot (const ChordEditDraftSnapshot& snapshot);
    void clearChordEditPreview (bool restoreViews);
    void closeChordProgressionEditorForAcceptedState();
    bool undoChordEditDraftEdit();
    bool redoChordEditDraftEdit();

    int chordEditInsertIndex = -1;
    bool chordEditInsertBefore = false;
    int timelinePressIndex = -1;
    juce::Component* timelinePressComponent = nullptr; // compared, never dereferenced
    juce::Point<int> timelinePressPosition;
    bool timelinePressActive = false;
    bool timelineHoldPreviewing = false;
    bool timelinePressDragged = false;
    ChordTimelineHoverSource chordTimelineHoverSource = ChordTimelineHoverSource::None;
    bool chordEditTokenOpen = false;
    bool chordEditDraftChanged = false;
    int chordEditIndex = -1;
    std::vector<EditableProgressionToken> chordEditDraftTokens;
    std::vector<ChordData> chordEditPreviewChords;
    std::vector<PianoRollComponent::LayerNotes> chordEditPreviewLayerNotes;
    std::vector<ChordEditDraftSnapshot> chordEditUndoStack, chordEditRedoStack;
    ChordEditDraftSnapshot chordEditHistoryBaseline;
    bool chordEditHistoryBaselineTaken = false;
    bool applyingChordEditHistory = false;
    // The section a draft was opened on, so that it never lands in another one.
    SectionFollower chordEditDraftSection;
    // What refreshProgressionStrip() last built the roll's chord texts from; none once a
    // draft's tokens built them.
    struct ChordInfoSource
    {
        juce::String progression, key, scale;
        bool operator== (const ChordInfoSource&) const = default;
    };
    std::optional<ChordInfoSource> pianoRollInfoSource;
    // The tokens of the progression parsed last: the chord texts and the section history both
    // read the edited progression, and a long one takes long to parse.
    const std::vector<EditableProgressionToken>& progressionTokensOf (const juce::String& progression) const;
    mutable std::optional<std::pair<juce::String, std::vector<EditableProgressionToken>>> parsedProgression;

    // Sections, their history and the sync controls
    void syncToActiveSection();
    ProgressionUndoRedoSnapshot captureProgressionHistorySnapshot() const;
    void applyProgressionHistorySnapshot (const ProgressionUndoRedoSnapshot& snapshot);
    void applyGlobalScaleSettings (const juce::String& root, const juce::String& scale, const juce::String& bpmText);
    void applySyncModeFromUi (InstanceSync::Mode mode, bool force);
    void copySection (int index);   // the section menu's Copy
    void deleteSection (int index); // the delete confirmation's action

    //==============================================================================
    // Arrangement and output controls

    void updateArrangementVoiceTabButtons();
    void styleVoiceParameterButton (juce::TextButton& button, juce::Colour colour);
    void syncLegatoButtonFromState (const SectionMode::SectionData& section);
    void updateBodyLayerButtons();
    void updateShimmerControlsEnabledState();
    void syncArrangementKnobsFromComboBoxes();
    void syncOutputLayerButtons (VelmoranProcessor::OutputLayerMode mode, bool store);
    void syncPianoRollOutputLayerDisplayMode();
    void updateSyncModeButtons (InstanceSync::Mode mode);
    bool currentProgressionHasShimmerOutput() const;

    // What the arrangement and output controls ask of the compiled chords at every refresh,
    // worked out once per published snapshot.
    struct CompiledChordFacts
    {
        std::shared_ptr<const VelmoranProcessor::CompiledSnapshot> snapshot;
        bool read = false;
        bool anyRecognised = false;
        bool hasShimmerOutput = false; // a recognised chord with shimmer notes
    };
    const CompiledChordFacts& readCompiledChordFacts() const;
    mutable CompiledChordFacts compiledChordFacts;

    // Arrangement and output-layer changes made in the editor
    void selectArrangementVoiceTab (ArrangementVoiceTab tab);
    void applyShimmerLaneMode (ShimmerLaneMode mode);
    void commitArrangementKnobValue (juce::Slider* slider);
    void setOutputLayerModeFromUi (VelmoranProcessor::OutputLayerMode mode);
    void toggleOutputLayerModeFromUi (VelmoranProcessor::OutputLayerMode layer);

    //==============================================================================
    // MIDI export

    void refreshMidiExportTooltips();
    void showMidiExportOptionsMenu (juce::Component* icon);
    void copyMidiExportToClipboard (const juce::File& clip, const juce::String& subjectWord);
    void saveMidiExportToDrive (const juce::File& clip, const juce::String& subjectWord);

    /** The export icon that is or holds the component, or null. */
    juce::DrawableButton* findExportIcon (const juce::Component* component) const;

    // MIDI export: what each icon writes and how its outcome is shown
    /** The icon's layer: 0 for all layers, 1 Bass, 2 Body, 3 Shimmer. */
    int midiExportLayer (const juce::Component& icon) const;
    /** "All", "Bass", "Body" or "Shimmer": the clip's name in status texts and the dialog. */
    juce::String midiExportSubject (const juce::Component& icon) const;
    /** Writes the icon's clip into a new export folder; the empty file when that fails. The
        all-layers clip sets the output layer to All first. */
    juce::File writeMidiExportClip (const juce::Component& icon);
    void showMidiExportStatus (const juce::String& textAfterStatus);

private:
    VelmoranProcessor& processor;
    tarvik::FileDragController fileDragController;
    tarvik::MidiFileSaveController midiFileSaveController;

public:
    // Editor state. The children below are public so that the parts of the editor and its
    // tests can name them as the layout does.
    bool initialSyncPending = true;
    juce::uint32 statusHoldUntilMs = 0;
    bool chordEditDraftActive = false;
    juce::Rectangle<int> chordEditorFocusRect, arrangementCardRect, sectionsCardRect, outputCardRect, headerDividerRect,
        statusCardRect, statusTextRect;
    ArrangementVoiceTab selectedVoiceTab = ArrangementVoiceTab::body;
    bool bulkEditInProgress = false;
    // Section undo and redo
    ProgressionUndoRedoHistory progressionHistory;

    std::unique_ptr<KeyboardFocusMouseListener> keyboardFocusListener;
    juce::Label brandLabel;
    juce::Label titleLabel;
    juce::TextEditor progressionTextEditor;
    juce::TextButton progressionPanelCloseButton;
    PanelComponent progressionTextPanel;
    ModalScrimComponent modalScrim;
    ChordEditPopover chordEditPopover;
    ConfirmationDialog confirmationDialog;
    SectionRenameDialog sectionRenameDialog;
    juce::TextButton allVoiceTab, bassVoiceTab, bodyVoiceTab, shimmerVoiceTab;
    std::unique_ptr<juce::DrawableButton> bassExportIcon, bodyExportIcon, shimmerExportIcon;
    juce::Label bassSectionLabel;
    juce::TextButton bassAddFifthButton;
    juce::Label bodySectionLabel;
    juce::TextButton bodyAddRootButton, bodyAddFifthButton, bodyWithShimmerButton;
    juce::Label shimmerSectionLabel;
    juce::TextButton shimmerLaneOffButton, shimmerLaneTopButton, shimmerLaneColorButton, shimmerLaneHaloButton;
    juce::Label bassOctaveLabel;
    juce::ComboBox bassOctaveCombo;
    ArrangementKnob bassOctaveKnob;
    juce::Label bodyOctaveLabel;
    juce::ComboBox bodyOctaveCombo;
    ArrangementKnob bodyOctaveKnob;
    juce::Label shimmerOctaveLabel;
    juce::ComboBox shimmerOctaveCombo;
    ArrangementKnob shimmerOctaveKnob;
    juce::TextButton legatoButton;
    juce::Label bodyVoicingLabel;
    juce::ComboBox bodyVoicingCombo;
    ArrangementKnob bodyVoicingKnob;
    juce::Label shimmerVoicingLabel;
    juce::ComboBox shimmerVoicingCombo;
    ArrangementKnob shimmerVoicingKnob;
    juce::Label channelOneLabel, outputsLabel, outputLayerInfoLabel;
    juce::TextButton allOutputPill, bassOutputPill, bodyOutputPill, shimmerOutputPill;
    ArrangementKnob outputLayerKnob;
    juce::Label outputLayerKnobLabel;
    juce::TextButton bassAddOctaveButton;
    juce::Label musicLabel, keyLabel;
    juce::ComboBox keyCombo;
    juce::Label scaleLabel;
    juce::ComboBox scaleCombo;
    juce::Label bpmLabel, bpmValueLabel, syncLabel;
    juce::TextButton syncOffButton, syncLeaderButton, syncFollowerButton;
    juce::Label pianoRollLabel, pianoRollInfoLabel;
    std::unique_ptr<juce::DrawableButton> allLayersExportIcon;
    PianoRollViewport pianoRollViewport;
    PianoRollComponent pianoRoll;
    juce::Label statusLabel;
    juce::Label headerInfoLabel;
    juce::Label hoverHelpLabel;
    juce::TextButton helpButton;
    HelpComponent helpComponent;
    std::unique_ptr<tarvik::SupportDialog> supportDialog;
    std::unique_ptr<tarvik::WelcomeDialog> welcomeDialog;
    juce::TextButton moodGeneratorButton;
    MoodGeneratorComponent moodGenerator;
    std::unique_ptr<ChordJsonOverlay> chordJsonOverlay;
    ProjectLibraryOverlay projectLibrary;
    ProjectLibraryController projectLibraryController{processor, projectLibrary};
    juce::TextButton chordJsonButton, projectsButton;
    SectionRowComponent sectionRow;
    juce::Label sectionsLabel, sectionHoverLabel, sectionNameLabel;
    AutoAdvanceButton autoAdvanceButton;
    CustomLookAndFeel customLookAndFeel;
    RoleTabLookAndFeel roleTabLookAndFeel;
    OutputPillLookAndFeel outputPillLookAndFeel;

    /** The mood panel's settings as the document holds them. */
    struct MoodPanelSettings
    {
        int moodId = 0, keyId = 0, bars = 0;
        bool fifthOfFifth = false, tritone = false, chromaticMediant = false, slashChords = false;
        bool operator== (const MoodPanelSettings&) const = default;
    };
    MoodPanelSettings readMoodPanelSettings() const;

    // What the refresh applied last.
    MoodPanelSettings shownMoodSettings;
    bool refreshCacheValid = false;
    int lastSyncMode = -1;
    bool lastExternalLeaderActive = false;
    int lastOutputLayerMode = -1;
    bool lastBassLegato = false, lastBodyLegato = false, lastShimmerLegato = false;
    int lastBodyVoicingIndex = -1, lastShimmerVoicingIndex = -1;
    int lastSelectedSectionIndex = -1;
    juce::uint64 lastSeenExternalChange = 0;
    int followedSectionIndex = -1;
    // Refresh: the processor's document replacements last seen.
    juce::uint64 lastSeenDocumentReplacement = 0;
    // Refresh: the compiled snapshot whose chords the piano roll shows; unset while the roll
    // shows anything else (a draft, or what a draft left behind).
    std::shared_ptr<const VelmoranProcessor::CompiledSnapshot> pianoRollSnapshot;
    bool pianoRollShowsSnapshot = false;
    // Refresh: the status line's words for the selected section's compile feedback (empty
    // when there is nothing to report), and the bank and section they were read from.
    std::shared_ptr<const VelmoranProcessor::CompiledSectionBank> feedbackBank;
    int feedbackSection = -1;
    juce::String feedbackStatusText;
    bool takeOverConfirmationPending = false;

    ContentWrapper contentWrapper;
    tarvik::PopupMenuPlacement::Host popupHost;
    std::unique_ptr<ScaleResetCorner> scaleResetCorner;
    std::unique_ptr<tarvik::EditorScaling> editorScaling;

private:
    static constexpr int kOpeningHeartbeatDelayMs = 250;

    // Refresh: the heartbeat sent once after opening, on a timer that ends with the editor (a
    // framework-owned delayed call would outlive it, and leak when the program ends first).
    class OpeningHeartbeat : private juce::Timer
    {
    public:
        OpeningHeartbeat (std::function<void()> sendHeartbeat, int delayMs) : send (std::move (sendHeartbeat))
        {
            startTimer (delayMs);
        }
        ~OpeningHeartbeat() override { stopTimer(); }

    private:
        void timerCallback() override
        {
            stopTimer();
            send();
        }

        std::function<void()> send;
    };
    std::unique_ptr<OpeningHeartbeat> openingHeartbeat;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** One document field, read alone under the state lock. */
    template <typename Field> Field readDocument (Field VelmoranProcessor::PersistentState::*field) const
    {
        const juce::ScopedLock lock (processor.stateLock);
        return processor.persistentState.*field;
    }

    /** One document field written the editor's way: under the lock, with the host's copy rebuilt. */
    template <typename Field> void writeDocument (Field VelmoranProcessor::PersistentState::*field, Field value)
    {
        const juce::ScopedLock lock (processor.stateLock);
        processor.persistentState.*field = std::move (value);
        processor.rebuildStateTreeLocked();
    }

    // Construction, in the order the children are added.
    void buildHeader();
    void buildProgressionPanel();
    void buildPanelsAndDialogs();
    void buildExportIcons();
    void buildVoiceTabs();
    void buildArrangementGroups();
    void buildOutputRow();
    void buildPianoRollCard();
    void buildStatusLine();
    void buildMusicRow();
    void buildMoodPanel();
    void buildHelpAndDialogs();
    void buildProjectOverlays();
    void buildSectionRow();
    void reparentChildrenIntoContentWrapper();
    void startScaling();

    void setupOptionButton (juce::TextButton& button, const juce::String& text, const juce::String& tooltip,
                            bool togglesOnClick);
    static void colourOutputPill (juce::TextButton& pill, juce::Colour onFill, juce::Colour accent,
                                  juce::Colour onText);
    void setupGroupLabel (juce::Label& label, const juce::String& text);
    void setupFieldLabel (juce::Label& label, const juce::String& text);
    void styleComboBox (juce::ComboBox& combo);
    void setupOctaveCombo (juce::Label& label, juce::ComboBox& combo, const juce::String& text, int octave);
    void setupVoicingCombo (juce::Label& label, juce::ComboBox& combo, const juce::String& text, int voicing);
    void setupArrangementKnob (ArrangementKnob& knob, const juce::String& tooltip, double minimum, double maximum,
                               std::function<juce::String (double)> valueToText);
    void setupOutputPill (juce::TextButton& pill, const juce::String& text);
    std::unique_ptr<juce::DrawableButton> makeExportIcon (const juce::String& name, juce::Colour colour);
    std::array<ArrangementKnob*, 6> arrangementKnobs() noexcept;
    std::vector<juce::Button*> listenedButtons();

    // Layout pieces.
    bool layoutHeader (int top, int& avail, int& y);
    void setVisibilityForMode (bool chordEditorMode, bool hasBpm);
    void hideAddChordColumn();
    void layoutNormalMode (int& avail, int& y);
    void layoutChordEditorMode (int& avail, int& y);
    int layoutPianoRollCard (int& avail, int& y, bool chordEditorMode);
    void layoutBottomLine (int viewportBottom);
    void layoutOverlays();

    // Refresh pieces.
    void refreshFromProcessor();
    void showCompiledChords();
    void readCompileFeedback();
    void mirrorAutoAdvance();
    void refillRefreshCache();
    void applyUpdateStatus();
    void setStatusText (const juce::String& text, juce::Colour colour);
    void showStatus (const juce::String& text, juce::Colour colour, int holdMs);
    static juce::Colour voiceColour (ArrangementVoiceTab tab);
    VelmoranProcessor::OutputLayerMode outputModeForDisplay() const;

    // Refresh: the values its cache compares, read once per tick; the hovered chord's text.
    struct RefreshValues
    {
        int syncMode = 0;
        bool externalLeaderActive = false;
        int outputLayerMode = 0;
        bool bassLegato = false, bodyLegato = false, shimmerLegato = false;
        int bodyVoicing = 0, shimmerVoicing = 0;
        int selectedSection = -1;
    };
    static constexpr const char* kChordHoverHint = "Click to edit; hold to preview";
    RefreshValues readRefreshValues() const;
    void applyRefreshValues (const RefreshValues& values, bool all);
    void storeRefreshValues (const RefreshValues& values);
    juce::String chordHoverText (int index) const;

    // Hover help: the texts of the controls that have one.
    const juce::TextButton* findOutputPill (const juce::Component* component) const;
    juce::String outputPillHelp (const juce::TextButton& pill) const;
    juce::String exportIconHelp (const juce::DrawableButton& icon) const;
    std::optional<juce::String> controlHoverHelp (const juce::Component* control) const;

    // Refresh: the help dialog told about the update state.
    void tellHelpAboutUpdate();

    // Actions behind the header buttons and the children's callbacks.
    void toggleMoodGenerator();
    void closeMoodGenerator();
    void storeMoodGeneratorSettings();
    void showMoodSettingsFromDocument();
    void setTelemetryEnabledFromHelp (bool enabled);
    void openSupportDialog();
    void handleArrangementButton (juce::Button* button);
    void showArrangementKnobMenu (juce::Slider& knob, juce::ComboBox& combo);
    void showOutputLayerKnobMenu();
    void submitProgression();
    void holdToPreviewStep();
    void applyChordEditFromPopover();
    void insertChordFromPopover (int index, const juce::String& token, bool before);
    void cancelChordEdit();
    void updateChordEditPreview (int index, const juce::String& token);
    void previewEditedChord();
    void handleChordMouseDown (int index, juce::Component* roll, juce::Point<int> position);
    void handleChordDrag (int index, juce::Component* roll, juce::Point<int> position);
    void handleChordMouseUp (int index, juce::Component* roll, juce::Point<int> position);
    void setChordTimelineHoverIndex (int index, ChordTimelineHoverSource source = ChordTimelineHoverSource::PianoRoll);
    void showChordTimelineContextMenu (int index, juce::Component* roll, juce::Point<int> screenPosition);
    void openChordEditorForAppend();
    void handleChordTimelineMenuResult (int result, int index);
    void prepareChordEditPopover (const std::vector<EditableProgressionToken>& tokens, int contextIndex, bool replaces);
    void leaveMoodPanelForChordEditing();
    void cancelTimelineHold();
    bool applyDraftToItsOwnSection();
    void handleAddColumnHoverChanged (bool hovered);
    void handlePianoRollSizeChanged();
    void renameSection (int sectionIndex, const juce::String& name);
    void applyGeneratedSections (const std::vector<SectionMode::SectionData>& sections);
    void toggleAutoAdvance();
    void selectSectionForEditing (int index);
    void takeSectionOrderFromRow();
    void addEmptySection();
    void showSectionContextMenu (int index, juce::Component* row, juce::Point<int> screenPosition);
    // Sections: the row update, the context menu's actions and the history keys
    /** The edited state as a section named "A", its progression kept or emptied. */
    SectionMode::SectionData sectionAFromEditedState (bool keepProgression) const;
    /** The list becomes this one section, selected. */
    void startSectionList (const SectionMode::SectionData& first);
    void adoptProgressionWithoutSections();
    void updateSectionRow (const std::vector<SectionMode::SectionData>& sections, int selectedIndex);
    void stepProgressionHistory (bool redo);
    void setAutoAdvance (bool on);
    void openProjectLibrary();
    void openChordJsonOverlay();
    void saveProject (const juce::String& name, const juce::String& description);
    void loadProjectFile (const juce::File& file);
    void deleteProjectFile (const juce::File& file);
    void openProjectsFolder();
    void applyChordPreset (const ChordPreset& preset);
    void applyChordPresets (const std::vector<ChordPreset>& presets);
    juce::String makeSupportProjectJson() const;

    // Projects and presets: the editor's side of a project load and of a preset import
    void beginProjectLoad();
    void finishProjectLoad();
    void applyPresetSections (const SectionMode::SectionChain& sections, bool palette);
    void syncFromProcessorAsOneEdit (bool keepEditedState);

    JUCE_DECLARE_WEAK_REFERENCEABLE (VelmoranEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoranEditor)
};
