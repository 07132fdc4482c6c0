#pragma once

#include "editor/chord/ChordChoiceTables.h"
#include "editor/chord/ChordDraft.h"
#include "editor/chord/ChordDraftHistory.h"
#include "editor/chord/ContextualChordSuggestionButton.h"
#include "editor/chord/ContextualSuggestions.h"
#include "editor/chord/HoldToPreviewButton.h"
#include "editor/chord/ShortcutTextButton.h"
#include "editor/chord/ShortcutTextEditor.h"
#include "editor/widgets/PanelComponent.h"
#include "engine/ProgressionTokens.h"
#include "engine/ScaleLens.h"
#include "mood/AmbientGenerator.h"

#include <array>
#include <functional>
#include <vector>

/**
    The chord builder: edits one token of the selected section's progression.

    The editor builds one, keeps it hidden, sets the key, scale, mood and the slot's context,
    then calls open() with the token. Every change of the draft is reported through
    onDraftChanged (live preview); Apply & Close or Return reports it through onApply, Cancel
    through onCancel. Easy mode offers the mood's suggestions for the slot, Expert mode pads
    for root, character and color. The draft's parts live in four hidden combo boxes that
    every control writes and buildToken() reads. Message thread only.
*/
class ChordEditPopover : public PanelComponent, public juce::Button::Listener
{
public:
    using ChordQualityChoice = ::ChordQualityChoice;
    using QualityPadChoice = ::QualityPadChoice;
    using DurationShortcut = ::DurationShortcut;
    using ContextualChordSuggestion = ::ContextualChordSuggestion;

    ChordEditPopover();
    ~ChordEditPopover() override;

    //==============================================================================
    std::function<void (int index, const juce::String& token)> onApply;
    std::function<void (int index, const juce::String& token, bool before)> onInsert;
    std::function<void()> onCancel; // the panel has hidden itself already
    std::function<void (int index, const juce::String& token)> onDraftChanged;
    std::function<void (bool redo)> onUndoRedo;
    std::function<void()> onModeChanged;
    std::function<void()> onPreviewStart;
    std::function<void()> onPreviewStop;

    //==============================================================================
    // Context the host writes before it refreshes or opens the panel.
    std::vector<EditableProgressionToken> contextTokens;
    juce::String moodName{"Space"};
    juce::String keyName{"C"};
    juce::String scaleName{"Major"}; // normalised by the host
    int contextIndex = 0;            // the slot's position in contextTokens; negative for none
    bool hasContext = false;         // the slot is an existing chord (editing), not a new one

    //==============================================================================
    /** Loads a token into the draft and shows the panel in front with keyboard focus.
        Reports nothing; the draft history starts from this token. */
    void open (int index, const EditableProgressionToken& token, bool insert);

    /** Puts the panel into its "No chord selected" state: only Apply & Close and Cancel stay,
        Apply then reports the empty text. The panel is shown in front. */
    void clearChordSelection();

    bool isEditing() const noexcept { return editing; }
    int getEditIndex() const noexcept { return editIndex; }
    bool isExpertMode() const noexcept { return expertMode; }

    /** The draft token text (meaningful while editing). */
    juce::String buildToken() const;
    juce::String currentChordDisplayText() const;
    juce::String selectedChordQuality() const;
    void setQualityControls (const juce::String& quality);
    juce::String currentDurationValue() const;
    static juce::String durationDisplayText (const juce::String& length);

    void notifyDraftChanged();
    void applyCurrentToken();
    bool popDraftHistory (std::vector<juce::String>& from, std::vector<juce::String>& to);

    //==============================================================================
    // Refreshes the host calls after setting a new key, scale, mood or context.
    void refreshScaleChordSuggestions();
    void refreshContextualSuggestions();
    void refreshScaleFitHighlights();

    void updateContextualSuggestionButtons();
    void updateModeVisibility();
    void updateControlState();
    void refreshPerformanceControls();
    void refreshPadStates();
    void rebuildScaleFitComboItems (const juce::String& root, const juce::String& quality, const juce::String& slash);

    int scaleDegreeForToken (const EditableProgressionToken& token) const;
    juce::String contextualSuggestionReason (std::size_t position) const;

    const std::vector<ContextualChordSuggestion>& getContextualSuggestions() const noexcept
    {
        return contextualSuggestions;
    }

    //==============================================================================
    void showQuickChordsMenu();
    void showSlashChordMenu (juce::Component* anchor);
    void showDurationMenu (juce::Component* anchor);
    void showExtensionMenu();

    //==============================================================================
    static void setComboText (juce::ComboBox& box, const juce::String& text);
    static void colourComboItemsForScaleFit (juce::ComboBox& box,
                                             const std::function<bool (const juce::String&)>& fits);

    static const std::vector<ChordQualityChoice>& chordQualityChoices()
    {
        return ChordChoiceTables::chordQualityChoices();
    }
    static const std::array<QualityPadChoice, 7>& qualityPadChoices() { return ChordChoiceTables::qualityPadChoices(); }
    static const juce::StringArray& baseQualityChoices() { return ChordChoiceTables::baseQualityChoices(); }
    static const juce::StringArray& commonExtensionChoices() { return ChordChoiceTables::commonExtensionChoices(); }
    static const juce::StringArray& rootChoices() { return ChordChoiceTables::rootChoices(); }
    static const std::array<DurationShortcut, 6>& durationShortcuts() { return ChordChoiceTables::durationShortcuts(); }

    //==============================================================================
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

private:
    ChordDraft currentDraft() const;
    ChordSlot currentSlot() const;
    void refillColorBox();
    void chooseRootAndQuality (const juce::String& root, const juce::String& quality);
    void finishPadChoice();
    void stepSlash (int direction);
    void stepLength (bool longer);
    void showLength (const juce::String& length);
    void takeTypedLength();
    void endHeldPreview();
    void showMenu (juce::PopupMenu menu, juce::Component* anchor,
                   std::function<void (ChordEditPopover&, int)> onChosen);
    void paintExpertSummary (juce::Graphics& g);
    void paintEasyContext (juce::Graphics& g);

    juce::ComboBox rootBox, characterBox, colorBox, slashBox;
    ShortcutTextButton previousSlashButton, slashButton, nextSlashButton;
    ShortcutTextButton shorterButton;
    ShortcutTextEditor lengthEditor;
    ShortcutTextButton longerButton;
    juce::TextButton restButton;
    std::array<ContextualChordSuggestionButton, 5> suggestionButtons;
    std::array<juce::TextButton, 7> scaleChordButtons;
    std::array<juce::TextButton, 12> rootPads;
    std::array<juce::TextButton, 7> characterPads;
    std::array<juce::TextButton, 7> colorPads;
    std::vector<ContextualChordSuggestion> contextualSuggestions;
    std::vector<ScaleLens::ChordSuggestion> scaleChordSuggestions;
    AmbientGenerator moodGenerator;
    juce::TextButton easyButton, expertButton;
    juce::TextButton quickChordsButton;
    HoldToPreviewButton holdToPreviewButton;
    juce::TextButton applyButton, insertBeforeButton, insertAfterButton, cancelButton;

    int editIndex = -1;
    bool expertMode = false;
    bool editing = true;
    bool explicitDuration = false;
    bool suppressDraftNotifications = false;
    juce::String lengthText{"1"};
    juce::String markerText;
    bool updatingComboItems = false;
    ChordDraftHistory history; // draftUndoStack, draftRedoStack, lastDraftToken, draftHistoryPrimed
    bool restoringDraft = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordEditPopover)
};
