/*
 * Runs the chord builder panel, where clicks, menus and typed lengths edit a draft that goes out
 * as token text. Four hidden combo boxes hold the root, character, color and slash; with the rest
 * button, lengthText, markerText and explicitDuration they make up the draft that currentDraft()
 * gathers. A change writes its part without notification, refreshes the controls and then calls
 * notifyDraftChanged(), which records history and tells the owner. Drafts are reported while
 * editing is set, from open() until clearChordSelection().
 */
#include "editor/chord/ChordEditPopover.h"

#include "editor/chord/ChordEditorColours.h"
#include "editor/chord/ChordEditorLayout.h"
#include "editor/chord/ChordEditorMenus.h"
#include "editor/chord/ChordLength.h"
#include "editor/chord/ChordScaleFit.h"
#include "kit/ui/PopupMenuPlacement.h"

using namespace ChordEditorColours;

namespace
{
// Left inset of the main column. Text that spans the panel takes it off both sides: at a width of
// 600 the title gets 600 - 2 * 25 = 550 pixels.
constexpr int kMargin = 25;

// refreshPadStates() replaces the off text color on the root, character and color pads, so the one
// passed in here lasts on those pads just until the first refresh of an open chord.
void colourButton (juce::Button& button, juce::Colour onFill, juce::Colour offText)
{
    button.setColour (juce::TextButton::buttonColourId, kControl);
    button.setColour (juce::TextButton::buttonOnColourId, onFill);
    button.setColour (juce::TextButton::textColourOffId, offText);
    button.setColour (juce::TextButton::textColourOnId, kText);
}

void stylePad (juce::Button& button)
{
    colourButton (button, kControlOn, kText);
}

void styleModeTab (juce::Button& button)
{
    colourButton (button, kControl.interpolatedWith (kSubText, 0.18f), kSubText);
}

void styleRest (juce::Button& button)
{
    colourButton (button, kControlOn, kSubText);
}

void stylePlain (juce::Button& button, juce::Colour text)
{
    button.setColour (juce::TextButton::buttonColourId, kControl);
    button.setColour (juce::TextButton::textColourOffId, text);
}

void styleBox (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, kControl);
    box.setColour (juce::ComboBox::outlineColourId, kOutline);
    box.setColour (juce::ComboBox::textColourId, kText);
    box.setColour (juce::ComboBox::arrowColourId, kArrow);
}

// Squeezes text that is too wide onto one line, so a long chord name stays readable; drawLabel()
// cuts it with an ellipsis instead.
void drawFitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                 juce::Colour colour)
{
    g.setFont (font);
    g.setColour (colour);
    g.drawFittedText (text, area, juce::Justification::centredLeft, 1);
}

void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                juce::Colour colour)
{
    g.setFont (font);
    g.setColour (colour);
    g.drawText (text, area, juce::Justification::centredLeft, true);
}

juce::Font bold (float height)
{
    return juce::Font (height, juce::Font::bold);
}
juce::Font plain (float height)
{
    return juce::Font (height);
}

// The list keeps the box's order, so position i here is item index i in the box.
// showSlashChordMenu() depends on this when it turns a menu result back into a selection.
juce::StringArray itemTexts (const juce::ComboBox& box)
{
    juce::StringArray texts;

    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i));

    return texts;
}

// Item ids start at 1 because a popup menu reports 0 when it closes without a choice. The first
// entry returns 1, and the handlers subtract 1 to get back to the list index.
juce::PopupMenu menuOf (const std::vector<ChordMenuItem>& items)
{
    juce::PopupMenu menu;

    for (size_t i = 0; i < items.size(); ++i)
        menu.addItem ((int)i + 1, items[i].text, true, items[i].ticked);

    return menu;
}

// Buttons leave keyboard focus with the panel, so Return and Ctrl+Z reach it after a click.
template <typename Buttons> void keepFocusOnPanel (Buttons& buttons)
{
    for (auto& button : buttons)
        button.setWantsKeyboardFocus (false);
}
} // namespace

//==============================================================================
ChordEditPopover::ChordEditPopover()
{
    title = "Chord Progression Editor";
    // The panel takes focus itself, since keyPressed() handles Return and Ctrl+Z for the whole
    // builder.
    setWantsKeyboardFocus (true);

    // Added without being shown: these boxes store the draft's parts, and the pads, slash buttons
    // and menus write into them. updateModeVisibility() keeps them hidden in both modes.
    for (auto* box : {&rootBox, &characterBox, &colorBox, &slashBox})
        addChildComponent (*box);

    for (juce::Component* control : std::initializer_list<juce::Component*>{
             &previousSlashButton, &slashButton, &nextSlashButton, &shorterButton, &lengthEditor, &longerButton,
             &restButton, &applyButton, &insertBeforeButton, &insertAfterButton, &cancelButton, &easyButton,
             &expertButton, &quickChordsButton, &holdToPreviewButton})
        addAndMakeVisible (control);

    for (auto& button : suggestionButtons)
        addAndMakeVisible (button);
    for (auto& button : scaleChordButtons)
        addAndMakeVisible (button);
    for (auto& pad : rootPads)
        addAndMakeVisible (pad);
    for (auto& pad : characterPads)
        addAndMakeVisible (pad);
    for (auto& pad : colorPads)
        addAndMakeVisible (pad);

    // Fills the four lists before anything reads them. The refreshes at the end of the constructor
    // go through currentDraft(), which takes its parts from these boxes.
    rebuildScaleFitComboItems ("C", "major", "None");
    characterBox.setEditableText (true);

    // Id 1 is the first item of each list, which is "None" in the slash box.
    for (auto* box : {&rootBox, &characterBox, &colorBox, &slashBox})
        box->setSelectedId (1, juce::dontSendNotification);

    // Slash and length rows: clicks step, right-clicks open the shortcut menus.
    previousSlashButton.setButtonText (juce::String::charToString (0x2039));
    previousSlashButton.setTooltip ("Previous slash chord; right-click for shortcuts");
    previousSlashButton.onClick = [this] { stepSlash (-1); };
    previousSlashButton.onRightClick = [this] { showSlashChordMenu (&previousSlashButton); };

    slashButton.setButtonText ("C");
    slashButton.setTooltip ("Current slash chord; click or right-click for shortcuts");
    slashButton.onClick = [this] { showSlashChordMenu (&slashButton); };
    slashButton.onRightClick = [this] { showSlashChordMenu (&slashButton); };

    nextSlashButton.setButtonText (juce::String::charToString (0x203a));
    nextSlashButton.setTooltip ("Next slash chord; right-click for shortcuts");
    nextSlashButton.onClick = [this] { stepSlash (1); };
    nextSlashButton.onRightClick = [this] { showSlashChordMenu (&nextSlashButton); };

    shorterButton.setButtonText (juce::String::charToString (0x2212));
    shorterButton.setTooltip ("Shorter chord; right-click for shortcuts");
    shorterButton.onClick = [this] { stepLength (false); };
    shorterButton.onRightClick = [this] { showDurationMenu (&shorterButton); };

    longerButton.setButtonText ("+");
    longerButton.setTooltip ("Longer chord; right-click for shortcuts");
    longerButton.onClick = [this] { stepLength (true); };
    longerButton.onRightClick = [this] { showDurationMenu (&longerButton); };

    // The resting text is a display form whose letters lie outside the filter below; the filter
    // applies to typed input and not to setText(). The focus handlers swap between this form and
    // the bare length.
    lengthEditor.setText ("1 bar", false);
    lengthEditor.setInputRestrictions (8, "0123456789.Tt");
    lengthEditor.setJustification (juce::Justification::centred);
    lengthEditor.setSelectAllWhenFocused (true);
    lengthEditor.setTooltip ("Type any positive bar length; right-click for shortcuts");
    lengthEditor.onRightClick = [this] { showDurationMenu (&lengthEditor); };
    // Takes each valid length while it is being typed, so the owner hears of it before the field
    // loses focus. When the first word is not a valid length, lengthText keeps the last valid one.
    lengthEditor.onTextChange = [this]
    {
        if (const auto word = ChordLength::firstWord (lengthEditor.getText()); ChordLength::isValid (word))
        {
            lengthText = word;
            notifyDraftChanged();
        }
    };
    // Typing starts from the bare value instead of "1 bar", fully selected so that the first key
    // replaces it. Passing false to setText() keeps onTextChange from running, so merely entering
    // the field reports no draft.
    lengthEditor.onFocusGained = [this]
    {
        lengthEditor.setText (currentDurationValue(), false);
        lengthEditor.selectAll();
    };
    lengthEditor.onFocusLost = [this] { takeTypedLength(); };
    // A focused field consumes Return, so the panel's keyPressed() does not see it. The typed
    // length is settled first, because applyCurrentToken() builds the token from lengthText and
    // the field's text.
    lengthEditor.onReturnKey = [this]
    {
        takeTypedLength();
        applyCurrentToken();
    };

    restButton.setButtonText ("REST");
    // The button flips its own state before the listener runs, so buttonClicked() finds the new
    // state in place and does not set it.
    restButton.setClickingTogglesState (true);
    applyButton.setButtonText ("Apply & Close");
    insertBeforeButton.setButtonText ("+ Before");
    insertAfterButton.setButtonText ("+ After");
    cancelButton.setButtonText ("Cancel");

    easyButton.setButtonText ("Easy");
    // A click flips a tab, so clicking the active one would turn it off. updateModeVisibility()
    // sets both tabs from expertMode after each click, which leaves exactly one lit.
    easyButton.setClickingTogglesState (true);
    easyButton.setTooltip ("Guided chord suggestions");
    expertButton.setButtonText ("Expert");
    expertButton.setClickingTogglesState (true);
    expertButton.setTooltip ("Detailed chord controls");
    styleModeTab (easyButton);
    styleModeTab (expertButton);
    easyButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    expertButton.setConnectedEdges (juce::Button::ConnectedOnLeft);

    quickChordsButton.setButtonText ("Quick chords in C Major");
    quickChordsButton.setTooltip ("Choose a chord from the current key");
    holdToPreviewButton.setButtonText ("Hold to preview");
    holdToPreviewButton.setTooltip ("Hold to preview the current chord; release to stop");
    // The callback is looked up at the moment of the press, so it may be assigned after
    // construction. An unset one is skipped because calling an empty std::function throws.
    holdToPreviewButton.onPress = [this]
    {
        if (onPreviewStart)
            onPreviewStart();
    };
    holdToPreviewButton.onRelease = [this]
    {
        if (onPreviewStop)
            onPreviewStop();
    };

    for (auto* box : {&rootBox, &characterBox, &colorBox, &slashBox})
        styleBox (*box);

    lengthEditor.setColour (juce::TextEditor::backgroundColourId, kControl);
    lengthEditor.setColour (juce::TextEditor::textColourId, kText);
    lengthEditor.setColour (juce::TextEditor::outlineColourId, kOutline);
    lengthEditor.setColour (juce::TextEditor::focusedOutlineColourId, kAccent);

    styleRest (restButton);
    stylePlain (applyButton, kAccent);
    stylePlain (insertBeforeButton, kText);
    stylePlain (insertAfterButton, kText);
    stylePlain (cancelButton, kText);

    for (auto& button : scaleChordButtons)
        stylePad (button);
    for (auto& button : suggestionButtons)
        stylePad (button);
    for (auto& pad : rootPads)
        stylePad (pad);
    for (auto& pad : characterPads)
        stylePad (pad);
    for (auto& pad : colorPads)
        stylePad (pad);

    for (auto* button : {&previousSlashButton, &slashButton, &nextSlashButton, &shorterButton, &longerButton})
        stylePad (*button);

    previousSlashButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    slashButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    nextSlashButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    shorterButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    longerButton.setConnectedEdges (juce::Button::ConnectedOnLeft);

    stylePad (quickChordsButton);
    // Has to follow stylePad(), which sets the same text color.
    quickChordsButton.setColour (juce::TextButton::textColourOffId, kQuickChordsText);

    for (int i = 0; i < 12; ++i)
        rootPads[(size_t)i].setButtonText (rootChoices()[i]);

    for (size_t i = 0; i < characterPads.size(); ++i)
        characterPads[i].setButtonText (qualityPadChoices()[i].label);

    // Six pads carry the common colors; the seventh, index 6, opens the menu of the remaining
    // ones. buttonClicked() tests for the same index, so the two places must change together.
    for (int i = 0; i < 6; ++i)
        colorPads[(size_t)i].setButtonText (commonExtensionChoices()[i]);

    colorPads[6].setButtonText ("More");

    for (auto& button : suggestionButtons)
        button.addListener (this);
    for (auto& button : scaleChordButtons)
        button.addListener (this);
    for (auto& pad : rootPads)
        pad.addListener (this);
    for (auto& pad : characterPads)
        pad.addListener (this);
    for (auto& pad : colorPads)
        pad.addListener (this);

    // The slash and length buttons are not registered: they act through their onClick handlers,
    // and buttonClicked() has no branch for them.
    for (auto* button : {&restButton, &applyButton, &insertBeforeButton, &insertAfterButton, &cancelButton, &easyButton,
                         &expertButton, &quickChordsButton})
        button->addListener (this);

    keepFocusOnPanel (suggestionButtons);
    keepFocusOnPanel (scaleChordButtons);
    keepFocusOnPanel (rootPads);
    keepFocusOnPanel (characterPads);
    keepFocusOnPanel (colorPads);

    // The length field stays out of this list, since it has to take focus to be typed into.
    for (juce::Button* button : std::initializer_list<juce::Button*>{
             &previousSlashButton, &slashButton, &nextSlashButton, &shorterButton, &longerButton, &restButton,
             &applyButton, &insertBeforeButton, &insertAfterButton, &cancelButton, &easyButton, &expertButton,
             &quickChordsButton, &holdToPreviewButton})
        button->setWantsKeyboardFocus (false);

    // Stable identities for the editor's tests and accessibility tools.
    previousSlashButton.setComponentID ("previousSlash");
    slashButton.setComponentID ("slash");
    nextSlashButton.setComponentID ("nextSlash");
    shorterButton.setComponentID ("shorter");
    lengthEditor.setComponentID ("length");
    longerButton.setComponentID ("longer");
    restButton.setComponentID ("rest");
    easyButton.setComponentID ("easy");
    expertButton.setComponentID ("expert");
    quickChordsButton.setComponentID ("quickChords");
    holdToPreviewButton.setComponentID ("holdToPreview");
    applyButton.setComponentID ("apply");
    insertBeforeButton.setComponentID ("insertBefore");
    insertAfterButton.setComponentID ("insertAfter");
    cancelButton.setComponentID ("cancel");

    // The numbers count from 0, so the first suggestion is "suggestion0" and the "More" pad is
    // "color6".
    for (size_t i = 0; i < suggestionButtons.size(); ++i)
        suggestionButtons[i].setComponentID ("suggestion" + juce::String (i));
    for (size_t i = 0; i < rootPads.size(); ++i)
        rootPads[i].setComponentID ("root" + juce::String (i));
    for (size_t i = 0; i < characterPads.size(); ++i)
        characterPads[i].setComponentID ("character" + juce::String (i));
    for (size_t i = 0; i < colorPads.size(); ++i)
        colorPads[i].setComponentID ("color" + juce::String (i));

    refreshScaleChordSuggestions();
    refreshPadStates();
    updateModeVisibility();
}

ChordEditPopover::~ChordEditPopover() = default;

//==============================================================================
ChordDraft ChordEditPopover::currentDraft() const
{
    // Token, display text, quality and length all go through this one reading of the controls, so
    // a new part of the chord has to be copied here to reach them. Nothing is cached: the field's
    // text goes in as it stands, even half typed, beside the last valid length.
    ChordDraft draft;
    draft.root = rootBox.getText().trim();
    draft.character = characterBox.getText().trim();
    draft.color = colorBox.getText().trim();
    draft.slash = slashBox.getText().trim();
    draft.rest = restButton.getToggleState();
    draft.lengthField = lengthEditor.getText();
    draft.lengthText = lengthText;
    draft.markerText = markerText;
    draft.explicitDuration = explicitDuration;
    return draft;
}

ChordSlot ChordEditPopover::currentSlot() const
{
    return {contextTokens, contextIndex, hasContext};
}

juce::String ChordEditPopover::buildToken() const
{
    return currentDraft().buildToken();
}
juce::String ChordEditPopover::currentChordDisplayText() const
{
    return currentDraft().displayText();
}
juce::String ChordEditPopover::selectedChordQuality() const
{
    return currentDraft().quality();
}
juce::String ChordEditPopover::currentDurationValue() const
{
    return currentDraft().durationValue();
}
juce::String ChordEditPopover::durationDisplayText (const juce::String& length)
{
    return ChordLength::displayText (length);
}

void ChordEditPopover::setComboText (juce::ComboBox& box, const juce::String& text)
{
    // Selects the first item of that text, or holds the text itself; never notifies.
    box.setText (text, juce::dontSendNotification);
}

// Fills the color list for the character now in characterBox, so that box must be set first. The
// choice falls back to "None", also for a character outside the tables, whose list is empty. The
// scoped flag returns to its earlier value, so this can run inside rebuildScaleFitComboItems().
void ChordEditPopover::refillColorBox()
{
    const juce::ScopedValueSetter<bool> rebuilding (updatingComboItems, true);
    colorBox.clear (juce::dontSendNotification);
    const auto colors = ChordChoiceTables::colorsOfCharacter (characterBox.getText().trim());

    for (int i = 0; i < colors.size(); ++i)
        colorBox.addItem (colors[i], i + 1);

    setComboText (colorBox, "None");
}

// Splits a quality and writes the halves in a fixed order: the character, then the color list that
// depends on it, then the color. A color set before refillColorBox() would be lost, because the
// refill resets the box to "None".
void ChordEditPopover::setQualityControls (const juce::String& quality)
{
    ChordDraft parts;
    parts.setQuality (quality);
    setComboText (characterBox, parts.character);
    refillColorBox();
    setComboText (colorBox, parts.color);
}

//==============================================================================
void ChordEditPopover::open (int index, const EditableProgressionToken& token, bool /*insert*/)
{
    // The flag comes first because updateControlState(), refreshPadStates() and
    // refreshScaleFitHighlights() return at once without it. Notifications stay off until the end,
    // so loading a token is not reported as a change.
    editing = true;
    suppressDraftNotifications = true;
    editIndex = index;
    explicitDuration = token.hasExplicitDuration;
    markerText = token.marker;
    restButton.setToggleState (token.isRest, juce::dontSendNotification);

    title = "Chord Progression Editor";
    applyButton.setButtonText ("Apply & Close");
    applyButton.setVisible (true);
    insertBeforeButton.setVisible (false);
    insertAfterButton.setVisible (false);
    // expertMode is left alone, so the panel opens in the mode last used. The boxes still hold the
    // previous chord at this point; the refreshes after loading bring the highlights up to date.
    updateModeVisibility();
    updateContextualSuggestionButtons();

    // An empty root is written as it is and becomes "C" when refreshScaleFitHighlights() rebuilds
    // the lists. An empty slash becomes "None" and an empty duration one bar.
    setComboText (rootBox, token.root);
    setQualityControls (token.quality);
    setComboText (slashBox, token.slashBass.isEmpty() ? juce::String ("None") : token.slashBass);
    lengthText = token.duration.isEmpty() ? juce::String ("1") : token.duration;
    lengthEditor.setText (durationDisplayText (lengthText), false);

    updateControlState();
    refreshScaleChordSuggestions();
    // Done on opening and not in the draft handlers, so the suggestions stay in place while the
    // user tries them.
    refreshContextualSuggestions();
    refreshScaleFitHighlights();

    // A component has to be showing before it can grab the focus, so visibility comes first.
    setVisible (true);
    toFront (true);
    grabKeyboardFocus();

    // The history starts from the token as the loaded controls spell it, not from the incoming
    // text. Normalising an alias while loading is therefore no undo step, and the first change is
    // compared with the same spelling.
    history.restart (buildToken());
    suppressDraftNotifications = false;
}

void ChordEditPopover::clearChordSelection()
{
    // Leaves the panel visible with Cancel and Apply but no chord behind it. With editing cleared,
    // applyCurrentToken() sends an empty text along with the index -1, and notifyDraftChanged()
    // stays silent.
    editIndex = -1;
    explicitDuration = false;
    suppressDraftNotifications = true;
    editing = false;
    markerText.clear();
    title = "Chord Progression Editor";
    applyButton.setButtonText ("Apply & Close");
    applyButton.setVisible (true);

    for (juce::Component* control : std::initializer_list<juce::Component*>{
             &insertBeforeButton, &insertAfterButton, &rootBox, &characterBox, &colorBox, &slashBox,
             &previousSlashButton, &slashButton, &nextSlashButton, &shorterButton, &lengthEditor, &longerButton,
             &restButton, &easyButton, &expertButton, &quickChordsButton, &holdToPreviewButton})
        control->setVisible (false);

    for (auto& button : suggestionButtons)
        button.setVisible (false);
    for (auto& button : scaleChordButtons)
        button.setVisible (false);
    for (auto& pad : rootPads)
        pad.setVisible (false);
    for (auto& pad : characterPads)
        pad.setVisible (false);
    for (auto& pad : colorPads)
        pad.setVisible (false);

    // Runs after editing is cleared, so the suggestion buttons come out hidden even when old
    // suggestions remain in the list.
    updateContextualSuggestionButtons();
    setVisible (true);
    toFront (true);

    // Unlike restart(), this leaves the history unprimed: a record() call would then take its
    // token as the starting point without adding an undo step.
    history.draftUndoStack.clear();
    history.draftRedoStack.clear();
    history.lastDraftToken.clear();
    history.draftHistoryPrimed = false;
    suppressDraftNotifications = false;
    resized();
    repaint();
}

//==============================================================================
void ChordEditPopover::notifyDraftChanged()
{
    // Stays silent while a token is loaded, while an undo step is restored and when no chord is
    // open. Callers that refresh the lists do so before calling this, since a rebuild can change
    // the parts from which the token is built.
    if (suppressDraftNotifications || restoringDraft || !editing)
        return;

    const auto token = buildToken();
    // record() skips a repeated text, but the owner is still called, so onDraftChanged can arrive
    // twice in a row with the same token.
    history.record (token);

    if (onDraftChanged)
        onDraftChanged (editIndex, token);
}

void ChordEditPopover::endHeldPreview()
{
    holdToPreviewButton.endHold();
}

void ChordEditPopover::applyCurrentToken()
{
    // A held preview stops before the owner acts on the token, since onApply may close the panel
    // and with it the button whose release would end the preview.
    endHeldPreview();

    if (onApply)
        onApply (editIndex, editing ? buildToken() : juce::String());
}

// Undo and redo are one step with the stacks swapped. After "C", "Cm" and "Cm7" the undo stack
// holds "C" and "Cm"; undo takes "Cm" and puts "Cm7" on the redo stack, and redo takes "Cm7" and
// puts "Cm" back. Returns false when no chord is open or the stack is empty.
bool ChordEditPopover::popDraftHistory (std::vector<juce::String>& from, std::vector<juce::String>& to)
{
    if (!editing)
        return false;

    const auto target = ChordDraftHistory::step (from, to, buildToken());

    if (!target.has_value())
        return false;

    {
        // Keeps a half-restored chord out of the history should a notification be raised while the
        // controls are being written.
        const juce::ScopedValueSetter<bool> restoring (restoringDraft, true);
        const auto token = parseProgressionToken (*target);
        explicitDuration = token.hasExplicitDuration;
        markerText = token.marker;
        restButton.setToggleState (token.isRest, juce::dontSendNotification);
        setComboText (rootBox, token.root);
        setQualityControls (token.quality);
        setComboText (slashBox, token.slashBass.isEmpty() ? juce::String ("None") : token.slashBass);
        lengthText = token.duration.isEmpty() ? juce::String ("1") : token.duration;
        lengthEditor.setText (durationDisplayText (lengthText), false);
    }

    // The same refreshes as after loading, but without making new suggestions, which depend on the
    // slot and not on the draft.
    updateControlState();
    refreshScaleChordSuggestions();
    refreshScaleFitHighlights();

    // Called directly and not through notifyDraftChanged(), whose record() would see a text that
    // differs from lastDraftToken and empty the redo stack.
    if (onDraftChanged)
        onDraftChanged (editIndex, buildToken());

    // Moves the baseline to the restored draft, so the next change pushes this text and not the
    // one just undone. It is built from the controls again because their spelling may differ from
    // the stored text.
    history.lastDraftToken = buildToken();
    history.draftHistoryPrimed = true;
    return true;
}

bool ChordEditPopover::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Shift turns undo into redo, and Alt is excluded because AltGr can arrive as Ctrl with Alt.
    // When onUndoRedo is set it takes over and the draft's own stacks are not stepped. The key
    // counts as handled even with nothing to undo, so it does not travel on to a parent.
    if ((key.getKeyCode() == 'Z' || key.getKeyCode() == 'z') && mods.isCtrlDown() && !mods.isAltDown())
    {
        const auto redo = mods.isShiftDown();

        if (onUndoRedo)
            onUndoRedo (redo);
        else if (redo)
            popDraftHistory (history.draftRedoStack, history.draftUndoStack);
        else
            popDraftHistory (history.draftUndoStack, history.draftRedoStack);

        return true;
    }

    // Return with a modifier is passed on instead of applying the chord.
    if (key.getKeyCode() == juce::KeyPress::returnKey && !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown())
    {
        applyCurrentToken();
        return true;
    }

    return false;
}

//==============================================================================
void ChordEditPopover::updateModeVisibility()
{
    // Visibility follows from editing and expertMode, so callers set those first. The slash and
    // length rows, the rest and the preview show in both modes, the pads and quick chords in
    // Expert, the suggestions in Easy.
    easyButton.setToggleState (!expertMode, juce::dontSendNotification);
    expertButton.setToggleState (expertMode, juce::dontSendNotification);

    for (auto* box : {&rootBox, &characterBox, &colorBox, &slashBox})
        box->setVisible (false);

    for (juce::Component* control :
         std::initializer_list<juce::Component*>{&previousSlashButton, &slashButton, &nextSlashButton, &shorterButton,
                                                 &lengthEditor, &longerButton, &restButton, &easyButton, &expertButton})
        control->setVisible (editing);

    quickChordsButton.setVisible (editing && expertMode);
    holdToPreviewButton.setVisible (editing);

    for (auto& button : suggestionButtons)
        button.setVisible (editing && !expertMode);
    for (auto& button : scaleChordButtons)
        button.setVisible (false);

    const auto padsShown = editing && expertMode;

    for (auto& pad : rootPads)
        pad.setVisible (padsShown);
    for (auto& pad : characterPads)
        pad.setVisible (padsShown);
    for (auto& pad : colorPads)
        pad.setVisible (padsShown);

    updateContextualSuggestionButtons();
    refreshScaleChordSuggestions();
}

void ChordEditPopover::updateControlState()
{
    if (!editing)
        return;

    // A rest has no root, quality or slash, so their controls and the preview are disabled. The
    // length controls are left out because a rest still has a length: two bars of it make the
    // token "R:2".
    const auto enabled = !restButton.getToggleState();

    for (juce::Component* control :
         std::initializer_list<juce::Component*>{&rootBox, &characterBox, &colorBox, &slashBox, &previousSlashButton,
                                                 &slashButton, &nextSlashButton, &holdToPreviewButton})
        control->setEnabled (enabled);

    refreshPadStates();
}

void ChordEditPopover::refreshPerformanceControls()
{
    const auto slash = slashBox.getText().trim();
    slashButton.setButtonText (slash.isEmpty() ? juce::String ("None") : slash);

    const auto length = currentDurationValue();

    // A focused field holds what the user is typing, which a refresh must not replace; code that
    // does mean to change it uses showLength().
    if (!lengthEditor.hasKeyboardFocus (true))
        lengthEditor.setText (durationDisplayText (length), false);

    shorterButton.setEnabled (ChordLength::canStepShorter (length));
    longerButton.setEnabled (ChordLength::canStepLonger (length));
}

// Writes a length picked by button or menu: the bare value while the field has focus, matching
// onFocusGained, and the display form otherwise. It overwrites a focused field because the pick is
// newer than the typed text.
void ChordEditPopover::showLength (const juce::String& length)
{
    lengthEditor.setText (lengthEditor.hasKeyboardFocus (true) ? length : durationDisplayText (length), false);
}

// Ends typing: a valid first word becomes the length, and other text gives way to the kept one. It
// sends no notification, as onTextChange has already reported the valid words while they were
// typed.
void ChordEditPopover::takeTypedLength()
{
    if (const auto word = ChordLength::firstWord (lengthEditor.getText()); ChordLength::isValid (word))
        lengthText = word;

    // The field shows the kept length even while it still has focus (Return).
    lengthEditor.setText (durationDisplayText (currentDurationValue()), false);
    refreshPerformanceControls();
}

void ChordEditPopover::stepLength (bool longer)
{
    // The result goes into lengthText before it is shown, since the refresh and the token both
    // read it back through currentDraft().
    lengthText = ChordLength::stepped (currentDurationValue(), longer);
    showLength (lengthText);
    refreshPerformanceControls();
    notifyDraftChanged();
}

void ChordEditPopover::stepSlash (int direction)
{
    const auto count = slashBox.getNumItems();

    if (count == 0)
        return;

    // A slash that matches no list item has index -1 and counts as "None" at index 0. Adding count
    // keeps the remainder from going negative: with 13 items, one step back from 0 is (0 - 1 + 13)
    // % 13 = 12, the last item.
    const auto selected = std::max (0, slashBox.getSelectedItemIndex());
    slashBox.setSelectedItemIndex ((selected + direction + count) % count, juce::dontSendNotification);
    refreshScaleFitHighlights();
    refreshPerformanceControls();
    repaint();
    notifyDraftChanged();
}

//==============================================================================
void ChordEditPopover::refreshScaleChordSuggestions()
{
    // The buttons get the labels of this list but stay hidden; the quick chords menu is built from
    // the same list, and its button is disabled when the list is empty.
    scaleChordSuggestions = ScaleLens::makeChordSuggestions (keyName, scaleName, 7);

    for (size_t i = 0; i < scaleChordButtons.size(); ++i)
    {
        scaleChordButtons[i].setVisible (false);
        scaleChordButtons[i].setButtonText (i < scaleChordSuggestions.size() ? scaleChordSuggestions[i].label
                                                                             : juce::String());
    }

    quickChordsButton.setButtonText (ChordScaleFit::quickChordsButtonText (keyName, scaleName));
    quickChordsButton.setTooltip (ChordScaleFit::quickChordsTooltip (keyName, scaleName));
    quickChordsButton.setEnabled (!scaleChordSuggestions.empty());

    if (editing)
    {
        const auto root = rootBox.getText().trim();
        const auto quality = selectedChordQuality();

        for (size_t i = 0; i < scaleChordButtons.size(); ++i)
            scaleChordButtons[i].setToggleState (i < scaleChordSuggestions.size() &&
                                                     scaleChordSuggestions[i].root == root &&
                                                     scaleChordSuggestions[i].quality == quality,
                                                 juce::dontSendNotification);
    }

    // Without a width, as during construction, there is nothing to lay out yet.
    if (getWidth() > 0)
        resized();

    repaint();
}

// Refills the lists in the order of the current key. The root comes before the characters because
// their order depends on it, and the quality comes last because it picks a character and then
// refills the colors. The parts arrive as arguments, since clearing a box can wipe the text that
// held them.
void ChordEditPopover::rebuildScaleFitComboItems (const juce::String& root, const juce::String& quality,
                                                  const juce::String& slash)
{
    const juce::ScopedValueSetter<bool> rebuilding (updatingComboItems, true);

    const auto roots = ChordScaleFit::rootsInScaleOrder (keyName, scaleName);
    rootBox.clear (juce::dontSendNotification);
    rootBox.addItemList (roots, 1);
    setComboText (rootBox, root.trim().isEmpty() ? juce::String ("C") : root.trim());

    slashBox.clear (juce::dontSendNotification);
    slashBox.addItem ("None", 1);
    slashBox.addItemList (roots, 2);
    setComboText (slashBox, slash.trim().isEmpty() ? juce::String ("None") : slash.trim());

    characterBox.clear (juce::dontSendNotification);
    characterBox.addItemList (ChordScaleFit::charactersInScaleOrder (keyName, scaleName, rootBox.getText().trim()), 1);
    // The chord arrives as one quality symbol, so a color that its character lacks does not
    // survive: quality() ignores it, and the color box ends at "None".
    setQualityControls (quality);
}

void ChordEditPopover::colourComboItemsForScaleFit (juce::ComboBox& box,
                                                    const std::function<bool (const juce::String&)>& fits)
{
    // Submenus are walked too. Id 0 belongs to entries that cannot be chosen, such as separators,
    // and "None" is nothing to judge. The default Colour() hands the text color back to the look
    // and feel, so a mark from an earlier key does not linger.
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu(), true); it.next();)
    {
        auto& item = it.getItem();
        const auto marked = item.itemID != 0 && item.text != "None" && !fits (item.text);
        item.colour = marked ? kOffKey : juce::Colour();
    }
}

// Rebuilds the lists and then colors them, in that order because refilled items start unmarked.
// The suggestion highlights, the pads and, through them, the slash button and length field are
// refreshed on the way, so a change handler can call this once it has written its part.
void ChordEditPopover::refreshScaleFitHighlights()
{
    if (!editing)
        return;

    // The current parts are read before the call and handed back in, so the chord outlives the
    // clearing of the lists. While the flag is set a rebuild is already under way, and another
    // would clear lists that are being filled.
    if (!updatingComboItems)
        rebuildScaleFitComboItems (rootBox.getText().trim(), selectedChordQuality(), slashBox.getText().trim());

    // Read after the rebuild, which may have turned an empty root into "C" or respelled the
    // quality.
    const auto root = rootBox.getText().trim();
    const auto character = characterBox.getText().trim();
    const auto noteFits = [this] (const juce::String& note)
    { return ChordScaleFit::noteFits (keyName, scaleName, note); };

    colourComboItemsForScaleFit (rootBox, noteFits);
    colourComboItemsForScaleFit (slashBox, noteFits);
    colourComboItemsForScaleFit (characterBox, [&] (const juce::String& quality)
                                 { return ChordScaleFit::characterFits (keyName, scaleName, root, quality); });
    colourComboItemsForScaleFit (colorBox, [&] (const juce::String& color)
                                 { return ChordScaleFit::colorFits (keyName, scaleName, root, character, color); });

    for (auto* box : {&rootBox, &slashBox, &characterBox, &colorBox})
    {
        box->setColour (juce::ComboBox::textColourId, kText);
        box->repaint();
    }

    const auto quality = selectedChordQuality();

    for (size_t i = 0; i < scaleChordButtons.size(); ++i)
        scaleChordButtons[i].setToggleState (i < scaleChordSuggestions.size() &&
                                                 scaleChordSuggestions[i].root == root &&
                                                 scaleChordSuggestions[i].quality == quality,
                                             juce::dontSendNotification);

    updateContextualSuggestionButtons();
    refreshPadStates();
}

void ChordEditPopover::refreshPadStates()
{
    if (!editing)
        return;

    // One computation decides the enabled state, toggle, tooltip and fit of every pad from the
    // same draft. The results are matched by position, so states and pads must keep the same
    // order.
    const auto states = ChordScaleFit::padStatesFor (currentDraft(), keyName, scaleName);

    const auto apply = [] (juce::TextButton& pad, const ChordScaleFit::PadState& state)
    {
        pad.setEnabled (state.enabled);
        pad.setToggleState (state.toggled, juce::dontSendNotification);
        pad.setTooltip (state.tooltip);
        pad.setColour (juce::TextButton::textColourOffId, state.fits ? kText : kOffKey);
    };

    for (size_t i = 0; i < rootPads.size(); ++i)
        apply (rootPads[i], states.roots[i]);
    for (size_t i = 0; i < characterPads.size(); ++i)
        apply (characterPads[i], states.characters[i]);
    for (size_t i = 0; i < colorPads.size(); ++i)
        apply (colorPads[i], states.colors[i]);

    colorPads[6].setButtonText ("More");
    refreshPerformanceControls();
    repaint();
}

//==============================================================================
int ChordEditPopover::scaleDegreeForToken (const EditableProgressionToken& token) const
{
    return ContextualSuggestions::scaleDegreeForToken (keyName, scaleName, token);
}

juce::String ChordEditPopover::contextualSuggestionReason (std::size_t position) const
{
    return ContextualSuggestions::contextualSuggestionReason (currentSlot(), position);
}

void ChordEditPopover::refreshContextualSuggestions()
{
    // The draft is not among the inputs, so a changed draft needs just the button update below and
    // no new list.
    contextualSuggestions =
        ContextualSuggestions::makeSuggestions (moodGenerator, currentSlot(), moodName, keyName, scaleName);
    updateContextualSuggestionButtons();
}

// Entry i belongs to button i, and buttons beyond the list are blanked and hidden. A button lights
// when root and quality both equal the draft's as text, so an alias spelling in a suggestion would
// not match; slash and length do not count.
void ChordEditPopover::updateContextualSuggestionButtons()
{
    const auto show = editing && !expertMode;
    const auto root = rootBox.getText().trim();
    const auto quality = selectedChordQuality();
    const auto rest = restButton.getToggleState();

    for (size_t i = 0; i < suggestionButtons.size(); ++i)
    {
        auto& button = suggestionButtons[i];
        const auto* entry = i < contextualSuggestions.size() ? &contextualSuggestions[i] : nullptr;
        button.setVisible (entry != nullptr && show);
        button.setButtonText (entry != nullptr ? entry->label : juce::String());
        button.setTooltip (entry != nullptr ? entry->reason : juce::String());
        button.label = entry != nullptr ? entry->label : juce::String();
        button.reason = entry != nullptr ? entry->reason : juce::String();
        button.primary = entry != nullptr && i == 0;
        button.setToggleState (entry != nullptr && entry->root == root && entry->quality == quality && !rest,
                               juce::dontSendNotification);
        button.repaint();
    }

    repaint();
}

//==============================================================================
void ChordEditPopover::chooseRootAndQuality (const juce::String& root, const juce::String& quality)
{
    // The arguments may refer into a suggestion list, so they are used up before
    // notifyDraftChanged() hands control to the owner, who could have the list made anew. Choosing
    // a chord also ends a rest, and does so before updateControlState(), so the controls come back
    // enabled.
    setComboText (rootBox, root);
    setQualityControls (quality);
    restButton.setToggleState (false, juce::dontSendNotification);

    if (editing)
        updateControlState();

    refreshScaleFitHighlights();
    notifyDraftChanged();
}

// Shared ending of the root, character and color pads, run once the pad has written its box. The
// other boxes are kept, so a new root keeps the quality and the slash.
void ChordEditPopover::finishPadChoice()
{
    restButton.setToggleState (false, juce::dontSendNotification);

    if (editing)
        updateControlState();

    refreshScaleFitHighlights();
    repaint();
    notifyDraftChanged();
}

void ChordEditPopover::buttonClicked (juce::Button* button)
{
    if (button == &easyButton || button == &expertButton)
    {
        // The mode is no part of the chord, so no draft is reported; the owner is told once the
        // new layout is in place.
        expertMode = button == &expertButton;
        updateModeVisibility();
        resized();
        repaint();

        if (onModeChanged)
            onModeChanged();

        return;
    }

    if (button == &quickChordsButton)
    {
        showQuickChordsMenu();
        return;
    }

    for (size_t i = 0; i < suggestionButtons.size(); ++i)
    {
        if (button == &suggestionButtons[i])
        {
            if (i < contextualSuggestions.size())
                chooseRootAndQuality (contextualSuggestions[i].root, contextualSuggestions[i].quality);

            return;
        }
    }

    for (size_t i = 0; i < scaleChordButtons.size(); ++i)
    {
        if (button == &scaleChordButtons[i])
        {
            if (editing && i < scaleChordSuggestions.size())
                chooseRootAndQuality (scaleChordSuggestions[i].root, scaleChordSuggestions[i].quality);

            return;
        }
    }

    for (size_t i = 0; i < rootPads.size(); ++i)
    {
        if (button == &rootPads[i])
        {
            setComboText (rootBox, rootChoices()[(int)i]);
            finishPadChoice();
            return;
        }
    }

    for (size_t i = 0; i < characterPads.size(); ++i)
    {
        if (button == &characterPads[i])
        {
            // The color list belongs to the character, so a new character starts at "None" and an
            // extension chosen earlier is dropped.
            setComboText (characterBox, qualityPadChoices()[i].quality);
            refillColorBox();
            finishPadChoice();
            return;
        }
    }

    for (size_t i = 0; i < colorPads.size(); ++i)
    {
        if (button == &colorPads[i])
        {
            // The menu handler finishes the change itself when a choice arrives, so
            // finishPadChoice() is not run here.
            if (i == 6)
            {
                showExtensionMenu();
                return;
            }

            setComboText (colorBox, commonExtensionChoices()[(int)i]);
            finishPadChoice();
            return;
        }
    }

    // Root, quality and slash stay in the hidden boxes during a rest, so switching it off brings
    // the same chord back.
    if (button == &restButton)
    {
        if (editing)
            updateControlState();

        // A rest is none of the suggested chords.
        updateContextualSuggestionButtons();
        repaint();
        notifyDraftChanged();
        return;
    }

    if (button == &cancelButton)
    {
        // Ends a held preview as applying does, and hides the panel before the owner hears of it.
        // Drafts already sent through onDraftChanged are not taken back here.
        endHeldPreview();
        setVisible (false);

        if (onCancel)
            onCancel();

        return;
    }

    if (button == &applyButton)
    {
        applyCurrentToken();
        return;
    }

    // The last argument is true for inserting before the chord and false for after it.
    if ((button == &insertBeforeButton || button == &insertAfterButton) && editing && onInsert)
        onInsert (editIndex, buildToken(), button == &insertBeforeButton);
}

//==============================================================================
void ChordEditPopover::showMenu (juce::PopupMenu menu, juce::Component* anchor,
                                 std::function<void (ChordEditPopover&, int)> onChosen)
{
    // Returns at once; the choice arrives later through onChosen, which is copied into the
    // callback to outlive this call. Handlers get the panel as an argument instead of capturing
    // it, so they reach it only through the checked pointer.
    const auto options =
        tarvik::PopupMenuPlacement::placeWithinEditor (juce::PopupMenu::Options().withTargetComponent (anchor));

    menu.showMenuAsync (options,
                        [safe = juce::Component::SafePointer<ChordEditPopover> (this), onChosen] (int result)
                        {
                            // The panel may be gone or have moved on by the time a menu closes.
                            if (safe != nullptr && result != 0)
                                onChosen (*safe, result);
                        });
}

void ChordEditPopover::showQuickChordsMenu()
{
    if (scaleChordSuggestions.empty())
        return;

    showMenu (menuOf (ChordEditorMenus::quickChordItems (scaleChordSuggestions, currentDraft())), &quickChordsButton,
              [] (ChordEditPopover& panel, int result)
              {
                  // The list is indexed at the time of the choice, so its size is tested again: a
                  // change of key while the menu was open may have replaced it.
                  if (!panel.editing || result < 1 || result > (int)panel.scaleChordSuggestions.size())
                      return;

                  const auto chord = panel.scaleChordSuggestions[(size_t)result - 1];
                  setComboText (panel.rootBox, chord.root);
                  panel.setQualityControls (chord.quality);
                  panel.restButton.setToggleState (false, juce::dontSendNotification);
                  panel.updateControlState();
                  panel.refreshScaleFitHighlights();
                  panel.notifyDraftChanged();
              });
}

void ChordEditPopover::showSlashChordMenu (juce::Component* anchor)
{
    // A rest has no slash bass to choose, so no menu opens.
    if (restButton.getToggleState())
        return;

    showMenu (menuOf (ChordEditorMenus::slashItems (itemTexts (slashBox), slashBox.getSelectedItemIndex())), anchor,
              [] (ChordEditPopover& panel, int result)
              {
                  if (result < 1 || result > panel.slashBox.getNumItems())
                      return;

                  // Menu id 1 is "None" at box index 0, and id 2 is the first root at index 1.
                  panel.slashBox.setSelectedItemIndex (result - 1, juce::dontSendNotification);
                  panel.refreshScaleFitHighlights();
                  panel.refreshPerformanceControls();
                  panel.repaint();
                  panel.notifyDraftChanged();
              });
}

void ChordEditPopover::showDurationMenu (juce::Component* anchor)
{
    showMenu (menuOf (ChordEditorMenus::durationItems (currentDurationValue())), anchor,
              [] (ChordEditPopover& panel, int result)
              {
                  // The result is used as a position in this table, which needs durationItems() to
                  // list the shortcuts in table order: 1 picks the first, a quarter bar.
                  const auto& shortcuts = durationShortcuts();

                  if (result < 1 || result > (int)shortcuts.size())
                      return;

                  panel.lengthText = shortcuts[(size_t)result - 1].value;
                  panel.showLength (panel.lengthText);
                  panel.refreshPerformanceControls();
                  panel.notifyDraftChanged();
              });
}

void ChordEditPopover::showExtensionMenu()
{
    const auto colors = ChordChoiceTables::moreColorsOfCharacter (characterBox.getText().trim());

    // The handler keeps its own copy of the colors, because the result counts positions in the
    // menu as it was opened and the character may have changed since. For an open chord, a color
    // that the present character lacks is dropped when the lists are rebuilt.
    showMenu (menuOf (ChordEditorMenus::extensionItems (colors, colorBox.getText().trim())), &colorPads[6],
              [colors] (ChordEditPopover& panel, int result)
              {
                  if (result < 1 || result > colors.size())
                      return;

                  setComboText (panel.colorBox, colors[result - 1]);
                  panel.restButton.setToggleState (false, juce::dontSendNotification);

                  if (panel.editing)
                      panel.updateControlState();

                  panel.refreshScaleFitHighlights();
                  panel.repaint();
                  panel.notifyDraftChanged();
              });
}

//==============================================================================
void ChordEditPopover::resized()
{
    // The bounds follow from the width, editing and the mode, so code that changes one of the two
    // flags has to bring this about itself; no resize event comes for it.
    const auto layout = ChordEditorLayout::compute (getWidth(), editing, expertMode);

    cancelButton.setBounds (layout.cancel);
    applyButton.setBounds (layout.apply);
    easyButton.setBounds (layout.easy);
    expertButton.setBounds (layout.expert);
    insertBeforeButton.setBounds ({});
    insertAfterButton.setBounds ({});

    previousSlashButton.setBounds (layout.previousSlash);
    slashButton.setBounds (layout.slash);
    nextSlashButton.setBounds (layout.nextSlash);
    shorterButton.setBounds (layout.shorter);
    lengthEditor.setBounds (layout.length);
    longerButton.setBounds (layout.longer);
    restButton.setBounds (layout.rest);
    holdToPreviewButton.setBounds (layout.holdToPreview);
    quickChordsButton.setBounds (layout.quickChords);

    for (auto& button : scaleChordButtons)
        button.setBounds ({});
    for (size_t i = 0; i < suggestionButtons.size(); ++i)
        suggestionButtons[i].setBounds (layout.suggestions[i]);
    for (size_t i = 0; i < rootPads.size(); ++i)
        rootPads[i].setBounds (layout.rootPads[i]);
    for (size_t i = 0; i < characterPads.size(); ++i)
        characterPads[i].setBounds (layout.characterPads[i]);
    for (size_t i = 0; i < colorPads.size(); ++i)
        colorPads[i].setBounds (layout.colorPads[i]);
}

void ChordEditPopover::paint (juce::Graphics& g)
{
    // The labels are painted at fixed heights above controls whose bounds come from
    // ChordEditorLayout, so moving a row means changing both places.
    const auto width = getWidth();
    const auto height = getHeight();

    g.fillAll (kPanel);
    g.setColour (kHeader);
    g.fillRect (0, 0, width, 45);

    g.setFont (bold (22.0f));
    g.setColour (kText);
    g.drawText ("Chord Builder", kMargin, 0, width - 2 * kMargin, 45, juce::Justification::centredLeft, true);

    g.setColour (kPanelOutline);
    // The outline sits one pixel inside the panel; the clamps to 0 keep its size from going
    // negative in a panel under 2 pixels.
    g.drawRoundedRectangle (1.0f, 1.0f, (float)std::max (0, width - 2), (float)std::max (0, height - 2), 6.0f, 1.0f);

    if (!editing)
    {
        g.setFont (bold (15.0f));
        g.setColour (kSubText);
        g.drawText ("No chord selected", kMargin, 73, width - 2 * kMargin, 20, juce::Justification::centred, true);
        g.setFont (plain (12.0f));
        g.setColour (kSecondaryText);
        g.drawText ("Choose a chord or add one from the timeline.", kMargin, 98, width - 2 * kMargin, 18,
                    juce::Justification::centred, true);
        return;
    }

    const auto layout = ChordEditorLayout::measure (width);
    drawLabel (g, "HARMONY", {kMargin, 52, layout.mainWidth, 18}, bold (12.0f), kText);
    drawLabel (g, "PERFORMANCE", {layout.sideX, 52, layout.sideWidth, 18}, bold (12.0f), kAccent);

    // The divider runs from y 51 to 9 pixels above the bottom: at a height of 300 it is 300 - 60 =
    // 240 tall and ends at 291. The test skips it when nothing of it would be left.
    if (height - 9 > 51)
    {
        g.setColour (kDivider);
        g.fillRect (layout.sideX - 9, 51, 1, height - 60);
    }

    drawLabel (g, "CURRENT CHORD", {kMargin, 76, 100, 12}, plain (9.5f), kCurrentChordLabel);
    drawLabel (g, "SLASH CHORD", {layout.sideX, 82, layout.sideWidth, 12}, plain (9.5f), kFieldLabel);
    drawLabel (g, "LENGTH", {layout.sideX, 147, layout.sideWidth, 12}, plain (9.5f), kFieldLabel);
    drawLabel (g, "REST", {layout.sideX, 205, layout.sideWidth, 12}, plain (9.5f), kFieldLabel);

    if (expertMode)
        paintExpertSummary (g);
    else
        paintEasyContext (g);
}

void ChordEditPopover::paintExpertSummary (juce::Graphics& g)
{
    const auto mainWidth = ChordEditorLayout::measure (getWidth()).mainWidth;
    // The chord name gets 55 percent of the column but at most 176 pixels: a column of 300 gives
    // 165, and from 320 on the cap holds.
    const auto summaryWidth = std::min ({mainWidth, 176, mainWidth * 55 / 100});
    const auto draft = currentDraft();

    drawFitted (g, currentChordDisplayText(), {kMargin, 89, summaryWidth, 43}, bold (34.0f), kText);

    g.setColour (kSeparator);
    g.fillRect (summaryWidth + 27, 86, 1, 46);

    // The gap shrinks in a narrow column so that the recipe's width cannot fall below zero. With a
    // column of 300 the recipe starts at 25 + 165 + 12 = 202 and is 25 + 300 - 202 = 123 wide;
    // with 20 the name takes 11, the gap 9 and the recipe 0.
    const auto recipeX = kMargin + summaryWidth + std::min (12, mainWidth - summaryWidth);
    const auto recipeWidth = kMargin + mainWidth - recipeX;
    juce::String recipe ("Silence");

    if (!draft.rest)
    {
        juce::StringArray parts;
        parts.add (draft.root);

        // A character that no pad carries is shown by its own text, since setQuality() passes an
        // unknown quality through as the character.
        auto characterLabel = draft.character;

        for (const auto& pad : qualityPadChoices())
            if (pad.quality == draft.character)
                characterLabel = pad.label;

        parts.add (characterLabel);

        if (draft.color.isNotEmpty() && draft.color != "None")
            parts.add (draft.color);

        recipe = parts.joinIntoString (" + ");
    }

    drawFitted (g, recipe, {recipeX, 89, recipeWidth, 22}, bold (13.0f), kRecipe);

    const auto fits = ChordScaleFit::draftFits (draft, keyName, scaleName);
    drawFitted (g, (fits ? "Fits " : "Outside ") + keyName + " " + scaleName, {recipeX, 111, recipeWidth, 21},
                plain (10.0f), fits ? kAccent : kOutsideKey);

    drawLabel (g, "ROOT", {kMargin, 137, 50, 12}, plain (9.5f), kFieldLabel);
    // The legend is placed from the right: its label starts at mainWidth - 42 and is 67 wide, so
    // it ends at mainWidth + 25, the right edge of the main column.
    g.setColour (kLegendDot);
    g.fillEllipse ((float)(mainWidth - 51), 140.0f, 5.0f, 5.0f);
    drawLabel (g, "Outside key", {mainWidth - 42, 136, 67, 13}, plain (9.0f), kLegendDot);

    drawLabel (g, "CHARACTER", {kMargin, 204, mainWidth, 12}, plain (9.5f), kFieldLabel);
    drawLabel (g, "COLOR", {kMargin, 249, mainWidth, 12}, plain (9.5f), kFieldLabel);
}

void ChordEditPopover::paintEasyContext (juce::Graphics& g)
{
    const auto mainWidth = ChordEditorLayout::measure (getWidth()).mainWidth;
    drawFitted (g, currentChordDisplayText(), {kMargin, 89, mainWidth, 38}, bold (32.0f), kText);

    struct ContextNode
    {
        juce::String label;
        juce::String chordText;
        bool current = false;
    };

    // A missing neighbour gives an empty text, and the code below then leaves its node out.
    const auto textOf = [] (const EditableProgressionToken* token) {
        return token == nullptr ? juce::String()
                                : (token->isRest ? juce::String ("Rest") : chordSymbolForToken (*token));
    };

    const auto slot = currentSlot();
    std::vector<ContextNode> nodes;

    if (const auto previous = textOf (slot.previousToken()); previous.isNotEmpty())
        nodes.push_back ({"PREVIOUS", previous});

    // Shows the live draft and not the slot's stored token, so it follows each change. It is added
    // in every case, so there is at least one node.
    nodes.push_back ({hasContext ? "REPLACE" : "NEW", currentChordDisplayText(), true});

    if (const auto next = textOf (slot.nextToken()); next.isNotEmpty())
        nodes.push_back ({"NEXT", next});

    const auto count = (int)nodes.size();
    // Shares out the width left after the 18-pixel gaps. With a column of 336, three nodes get
    // (336 - 2 * 18) / 3 = 100 each and a lone node gets all 336.
    const auto nodeWidth = (mainWidth - std::max (0, count - 1) * 18) / std::max (count, 1);
    const auto cells = ChordEditorLayout::row (kMargin, 135, mainWidth, 39, count, nodeWidth, 18);

    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const auto& node = nodes[i];
        const auto cell = cells[i];
        const auto x = (float)cell.getX();
        const auto w = cell.getWidth();

        g.setColour (node.current ? kCurrentNodeFill : kControl);
        g.fillRoundedRectangle (x, 135.0f, (float)w, 39.0f, 5.0f);
        g.setColour (node.current ? kCurrentNodeOutline : kNodeOutline);
        // The half-pixel inset lays a one-pixel line on whole pixels instead of across two.
        g.drawRoundedRectangle (x + 0.5f, 135.5f, (float)std::max (0, w - 1), 38.0f, 5.0f, node.current ? 1.4f : 1.0f);

        drawLabel (g, node.label, {cell.getX() + 10, 137, std::max (0, w - 20), 11}, plain (8.5f), kSecondaryText);
        drawFitted (g, node.chordText, {cell.getX() + 10, 147, std::max (0, w - 20), 25}, bold (13.0f), kText);

        // The last node has no connector. The line stops 3 pixels short of the nodes on both
        // sides, near the middle of their height, which spans 135 to 174.
        if (i + 1 < nodes.size())
        {
            g.setColour (kConnector);
            g.drawLine ((float)cell.getRight() + 3.0f, 154.0f, (float)cells[i + 1].getX() - 3.0f, 154.0f, 1.2f);
        }
    }

    drawLabel (g, "SUGGESTIONS", {kMargin, 181, mainWidth, 12}, plain (9.5f), kFieldLabel);
}
