// The editor's construction and destruction: every child built, configured and wired up front.

#include "editor/VelmoranEditor.h"

#include "editor/BpmText.h"
#include "editor/widgets/EditorPalette.h"
#include "editor/widgets/SvgResources.h"
#include "engine/ScaleLens.h"
#include "engine/VoicingNames.h"
#include "processor/ProductInfo.h"

namespace
{
using namespace EditorPalette;

// JUCE reads the number as alpha, red, green, blue: an alpha of 0xD9 is 217 of 255, so the arrow
// is drawn about 85 % opaque.
constexpr juce::uint32 kArrowColour = 0xD9CBA6F7;
// The fill of a lit output pill is the surface colour moved this far towards the layer's colour: 0
// would leave the surface as it is, 1 would give the full layer colour.
constexpr float kPillFillProportion = 0.16f;

// The position in this list decides the combo item id in setupOctaveCombo(): "-4" at index 0 gets
// id 1 and "0" at index 4 gets id 5. Adding or removing an entry at the front therefore shifts the
// offset used there and the limits of the octave knobs.
const juce::StringArray& octaveTexts()
{
    static const juce::StringArray texts{"-4", "-3", "-2", "-1", "0", "+1", "+2", "+3", "+4"};
    return texts;
}

// Writes an octave as octaveTexts() does: 2 becomes "+2", 0 stays "0", and -3 already brings its
// own minus sign. The slider hands over a double, hence the rounding first.
juce::String signedOctaveText (double value)
{
    const auto octave = juce::roundToInt (value);
    return octave > 0 ? "+" + juce::String (octave) : juce::String (octave);
}

// Names a position of a voicing knob, which runs from 1 to 7. Position 3 has no case of its own
// and gets "Smooth" from the default, as any number outside the range would.
juce::String voicingShortName (double value)
{
    switch (juce::roundToInt (value))
    {
    case 1:
        return "None";
    case 2:
        return "1st Inv";
    case 4:
        return "Guitar";
    case 5:
        return "Piano";
    case 6:
        return "Bass";
    case 7:
        return "Jazz";
    default:
        return "Smooth";
    }
}

// Names a position of the output knob: 2 to 4 are single layers, 5 to 7 are pairs of layers, and 1
// reaches "All" through the default, together with any unknown number.
juce::String outputModeName (double value)
{
    switch (juce::roundToInt (value))
    {
    case 2:
        return "Bass";
    case 3:
        return "Body";
    case 4:
        return "Shimmer";
    case 5:
        return "Bass+Body";
    case 6:
        return "Bass+Shimmer";
    case 7:
        return "Body+Shimmer";
    default:
        return "All";
    }
}

// Sets text, font, colour and alignment but does not add the label to a parent, so callers do that
// themselves. The text is set without a notification, so label listeners do not take it for an
// edit.
void styleLabel (juce::Label& label, const juce::String& text, float height, bool bold, juce::uint32 colour,
                 juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
    label.setColour (juce::Label::textColourId, juce::Colour (colour));
    label.setJustificationType (justification);
}

// Gives the same text colour to both toggle states, so only the background tells them apart.
// startScaling() later copies these colours from projectsButton, so a change here also reaches the
// scaling control.
void styleHeaderButton (juce::TextButton& button)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (kSurface));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (kSurfaceHover));
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (kText));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (kText));
}
} // namespace

//==============================================================================
VelmoranEditor::VelmoranEditor (VelmoranProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p), fileDragController (tarvik::FileDragController::Performer{}),
      midiFileSaveController (tarvik::MidiFileSaveController::Backend{}), pianoRoll (p),
      helpComponent (p.getServiceEndpoints())
{
    // Neither component promises to fill its whole area, so JUCE paints what lies behind them
    // first.
    pianoRollViewport.setOpaque (false);
    pianoRoll.setOpaque (false);

    // The order of these steps matters twice. reparentChildrenIntoContentWrapper() turns the order
    // in which children were added into their stacking order, and later steps use what earlier
    // ones set: buildArrangementGroups(), for one, colours the Legato button by the tab that
    // buildVoiceTabs() selected.
    buildHeader();
    buildProgressionPanel();
    refreshProgressionStrip (processor.getProgression());
    buildPanelsAndDialogs();
    buildExportIcons();
    buildVoiceTabs();
    buildArrangementGroups();
    buildOutputRow();
    buildPianoRollCard();
    buildStatusLine();
    buildMusicRow();
    buildMoodPanel();
    buildHelpAndDialogs();
    buildProjectOverlays();
    buildSectionRow();

    adoptProgressionWithoutSections();
    ensureSelectedSection (true);
    updateSharedEditingControlsForSyncMode();

    helpButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // This icon is null until buildPianoRollCard() has created it, so these lines cannot move
    // above that step.
    allLayersExportIcon->setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    allLayersExportIcon->setEdgeIndent (2);
    updateSharedEditingControlsForSyncMode();

    // Moves the children added so far into the wrapper. A component added to the editor itself
    // after this point stays outside it, as the corner made in startScaling() does.
    reparentChildrenIntoContentWrapper();
    setResizable (true, false);
    startScaling();

    // JUCE delivers timer callbacks on the message thread, so with the editor built on that thread
    // the first tick cannot arrive before this constructor has returned.
    startTimer (kRefreshTimerId, kRefreshIntervalMs);
    // A change broadcaster reports only what happens after a listener joins. The current status is
    // therefore applied once by hand; otherwise a check that ended before the editor opened would
    // stay unseen.
    processor.getUpdateChecker().addChangeListener (this);
    applyUpdateStatus();
    // Shows the stored choice without a notification, so that opening the editor does not count as
    // the user changing it.
    helpComponent.content.telemetryToggle.setToggleState (processor.getTelemetryClient().isTelemetryEnabled(),
                                                          juce::dontSendNotification);

    // The bounds are in canvas units, the size the layout has at scale 1.0. They are set before
    // the dialog can appear, and the layout is run again only when it does.
    welcomeDialog->setBounds (0, 0, kCanvasWidth, kCanvasHeight);
    if (welcomeDialog->showIfNeeded())
        layoutChildren();

    // The callback captures this, so the object that will run it is held as a member of the editor
    // and does not outlive it.
    openingHeartbeat = std::make_unique<OpeningHeartbeat> (
        [this] { processor.getTelemetryClient().sendHeartbeatOnOpenIfAllowed(); }, kOpeningHeartbeatDelayMs);

    resetProgressionHistory();
}

// Undoes the wiring of the constructor while all members are still alive. JUCE destroys an editor
// before its processor, so whatever the editor has registered with the processor, or left sounding
// in it, has to be ended here.
VelmoranEditor::~VelmoranEditor()
{
    // A save dialog still open must not report to a dying editor.
    midiFileSaveController.cancel();
    // The listener is an object of its own held by a pointer, so it is taken off the editor while
    // it still exists.
    removeMouseListener (keyboardFocusListener.get());

    // The look-and-feel objects are members of the editor, and JUCE requires that no component
    // still refers to one when it is destroyed. Clearing the editor's own does not reach children
    // that were given one directly, so those follow. A button that is given one during the build
    // belongs in this list; allVoiceTab is absent because buildVoiceTabs() gives it none.
    setLookAndFeel (nullptr);
    for (auto* button : {&bassVoiceTab, &bodyVoiceTab, &shimmerVoiceTab, &bassAddOctaveButton, &bassAddFifthButton,
                         &bodyAddRootButton, &bodyAddFifthButton, &bodyWithShimmerButton, &shimmerLaneOffButton,
                         &shimmerLaneTopButton, &shimmerLaneColorButton, &shimmerLaneHaloButton, &legatoButton,
                         &allOutputPill, &bassOutputPill, &bodyOutputPill, &shimmerOutputPill})
        button->setLookAndFeel (nullptr);
    // setupArrangementKnob() sets the look and feel on each knob itself, so the knobs need
    // clearing one by one as well.
    for (auto* knob : arrangementKnobs())
        knob->setLookAndFeel (nullptr);

    // The timer base class would stop its timers only in its own destructor, which runs after the
    // editor's members are gone. Stopping an id that is not running does nothing, so the typing
    // and preview timers need no check.
    stopTimer (kRefreshTimerId);
    stopTimer (kTypingTimerId);
    stopTimer (kHoldPreviewTimerId);

    // A chord auditioned from the editor must not keep sounding once the editor is gone.
    processor.stopPreview();

    progressionTextEditor.removeListener (this);
    for (auto* button : listenedButtons())
        button->removeListener (this);
    // These are the combos that went through styleComboBox(), which registers the editor as their
    // listener.
    for (auto* combo : {&keyCombo, &scaleCombo, &bassOctaveCombo, &bodyOctaveCombo, &shimmerOctaveCombo,
                        &bodyVoicingCombo, &shimmerVoicingCombo})
        combo->removeListener (this);
    for (auto* knob : arrangementKnobs())
        knob->removeListener (this);
    for (auto* label : {&bpmValueLabel, &statusLabel, &hoverHelpLabel})
        label->removeMouseListener (this);

    // The update checker is reached through the processor and outlives the editor, so a listener
    // left in it would be called after the editor is gone.
    processor.getUpdateChecker().removeChangeListener (this);
}

// The knobs that setupArrangementKnob() prepares. The destructor clears their look and feel and
// their listener through this list, so a new knob has to be added here as well as to the build.
std::array<VelmoranEditor::ArrangementKnob*, 6> VelmoranEditor::arrangementKnobs() noexcept
{
    return {&bassOctaveKnob,  &bodyOctaveKnob,     &shimmerOctaveKnob,
            &bodyVoicingKnob, &shimmerVoicingKnob, &outputLayerKnob};
}

// The buttons whose clicks reach the editor as a Button::Listener, used by the destructor to
// unregister them. It must match the addListener (this) calls of the build steps.
// autoAdvanceButton is not in it because it works through onClick, and the export icons are not
// because the editor follows them through mouse events.
std::vector<juce::Button*> VelmoranEditor::listenedButtons()
{
    return {&allVoiceTab,           &bassVoiceTab,         &bodyVoiceTab,
            &shimmerVoiceTab,       &bassAddOctaveButton,  &bassAddFifthButton,
            &bodyAddRootButton,     &bodyAddFifthButton,   &bodyWithShimmerButton,
            &shimmerLaneOffButton,  &shimmerLaneTopButton, &shimmerLaneColorButton,
            &shimmerLaneHaloButton, &syncOffButton,        &syncLeaderButton,
            &syncFollowerButton,    &legatoButton,         &progressionPanelCloseButton,
            &moodGeneratorButton,   &helpButton,           &chordJsonButton,
            &projectsButton,        &allOutputPill,        &bassOutputPill,
            &bodyOutputPill,        &shimmerOutputPill};
}

//==============================================================================
// Set-up helpers

void VelmoranEditor::setupOptionButton (juce::TextButton& button, const juce::String& text, const juce::String& tooltip,
                                        bool togglesOnClick)
{
    addAndMakeVisible (button);
    button.setButtonText (text);
    // True suits independent switches such as "+Oct", which flip themselves. Buttons that are
    // alternatives, such as the tabs or the sync modes, pass false, and their lit state is set by
    // code like updateSyncModeButtons().
    button.setClickingTogglesState (togglesOnClick);
    button.setTooltip (tooltip);
    // Both states share one background here, so a lit button differs only by its text colour
    // unless a later call restyles it.
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (kSurface));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (kSurface));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (kSecondaryText));
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (kAccent));
    button.addListener (this);
    // This is separate from the click listener above: it brings the raw mouse events of the button
    // to the editor. The false leaves out components nested inside the button.
    button.addMouseListener (this, false);
    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

// Gives one pill its own lit fill, accent and text. setupOutputPill() writes neutral values to the
// same button colours, so this must run after it or they would be overwritten.
void VelmoranEditor::colourOutputPill (juce::TextButton& pill, juce::Colour onFill, juce::Colour accent,
                                       juce::Colour onText)
{
    pill.setColour (juce::TextButton::buttonColourId, juce::Colour (kSurface));
    pill.setColour (juce::TextButton::buttonOnColourId, onFill);
    pill.setColour (juce::TextButton::textColourOffId, juce::Colour (kSecondaryText));
    pill.setColour (juce::TextButton::textColourOnId, onText);
    pill.setColour (EditorColourIds::accentColourId, accent);
}

void VelmoranEditor::setupGroupLabel (juce::Label& label, const juce::String& text)
{
    addAndMakeVisible (label);
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (12.0f, juce::Font::plain));
    label.setColour (juce::Label::textColourId, juce::Colour (kSecondaryText));
}

// Right-aligned, so that the caption ends next to the field that follows it.
void VelmoranEditor::setupFieldLabel (juce::Label& label, const juce::String& text)
{
    addAndMakeVisible (label);
    styleLabel (label, text, 11.0f, true, kSecondaryText, juce::Justification::centredRight);
}

// Does more than colour the box: it also makes the editor its listener. A combo passed to this
// function therefore has to be in the destructor's list of combos too.
void VelmoranEditor::styleComboBox (juce::ComboBox& combo)
{
    combo.setColour (juce::ComboBox::backgroundColourId, juce::Colour (kSurface));
    combo.setColour (juce::ComboBox::outlineColourId, juce::Colour (kMutedOutline));
    combo.setColour (juce::ComboBox::textColourId, juce::Colour (kText));
    combo.setColour (juce::ComboBox::arrowColourId, juce::Colour (kArrowColour));
    combo.addListener (this);
}

// Fills the box from octaveTexts() and shows the given octave. The octave is expected within -4 to
// 4; buildArrangementGroups() limits the stored value before it calls this.
void VelmoranEditor::setupOctaveCombo (juce::Label& label, juce::ComboBox& combo, const juce::String& text, int octave)
{
    addAndMakeVisible (label);
    styleLabel (label, text, 12.0f, false, kSecondaryText, juce::Justification::centredLeft);

    addAndMakeVisible (combo);
    for (int i = 0; i < octaveTexts().size(); ++i)
        combo.addItem (octaveTexts()[i], i + 1);
    // JUCE keeps id 0 for "nothing selected", so the ids start at 1 and the octave is shifted by
    // 5: -4 selects id 1, 0 selects id 5 and +4 selects id 9.
    combo.setSelectedId (octave + 5, juce::dontSendNotification);
    styleComboBox (combo);
}

void VelmoranEditor::setupVoicingCombo (juce::Label& label, juce::ComboBox& combo, const juce::String& text,
                                        int voicing)
{
    addAndMakeVisible (label);
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (12.0f));
    label.setColour (juce::Label::textColourId, juce::Colour (kSecondaryText));

    addAndMakeVisible (combo);
    for (size_t i = 0; i < kVoicingNames.size(); ++i)
        combo.addItem (kVoicingNames[i], static_cast<int> (i) + 1);
    // The voicing is stored as an index from 0 while ids start at 1, so a stored 0 selects the
    // first name through id 1.
    combo.setSelectedId (voicing + 1, juce::dontSendNotification);
    styleComboBox (combo);
}

// Prepares a rotary knob without a text box; its value is put into words by the function passed
// in. The knob gets a range here but no value, so the caller has to set one afterwards.
void VelmoranEditor::setupArrangementKnob (ArrangementKnob& knob, const juce::String& tooltip, double minimum,
                                           double maximum, std::function<juce::String (double)> valueToText)
{
    addAndMakeVisible (knob);
    knob.setLookAndFeel (&customLookAndFeel);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The step of 1 keeps the knob on whole numbers, each of which stands for one octave, voicing
    // or output mode.
    knob.setRange (minimum, maximum, 1.0);
    knob.textFromValueFunction = std::move (valueToText);
    // The tooltip promises a menu, so whoever sets up a knob must also assign its onRightClick, as
    // buildArrangementGroups() and buildOutputRow() do.
    knob.setTooltip (tooltip + "; right-click for quick choices");
    // The accent colour is a default that buildArrangementGroups() replaces with the layer's
    // colour for the octave and voicing knobs.
    knob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (kAccent));
    knob.setColour (juce::Slider::thumbColourId, juce::Colour (kAccent));
    knob.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (kSurfacePressed));
    knob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (kText));
    knob.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    knob.addListener (this);
    knob.addMouseListener (this, false);
    knob.setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void VelmoranEditor::setupOutputPill (juce::TextButton& pill, const juce::String& text)
{
    addAndMakeVisible (pill);
    pill.setButtonText (text);
    pill.setTooltip ("Choose which arrangement layers this instance sends on MIDI channel 1");
    pill.setColour (juce::TextButton::buttonColourId, juce::Colour (kSurface));
    pill.setColour (juce::TextButton::buttonOnColourId, juce::Colour (kSurface));
    pill.setColour (juce::TextButton::textColourOffId, juce::Colour (kSecondaryText));
    pill.setColour (juce::TextButton::textColourOnId, juce::Colour (kAccent));
    pill.setLookAndFeel (&outputPillLookAndFeel);
    // A click is only reported to the editor and does not flip the pill, because what is lit has
    // to follow the output mode, not the last click.
    pill.setClickingTogglesState (false);
    pill.addListener (this);
    pill.addMouseListener (this, false);
    pill.setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

// Creates an icon, adds it to the editor and hands its ownership to the caller; the parent
// component keeps only a reference, so the result must be stored.
std::unique_ptr<juce::DrawableButton> VelmoranEditor::makeExportIcon (const juce::String& name, juce::Colour colour)
{
    auto icon = std::make_unique<juce::DrawableButton> (name, juce::DrawableButton::ImageFitted);

    // When the SVG cannot be parsed, the button simply has no picture. It is still added and
    // returned, so callers can use the result without a null check.
    if (auto svg = juce::XmlDocument::parse (SvgResources::getDownloadIconColored (colour)))
        if (auto drawable = juce::Drawable::createFromSVG (*svg))
            icon->setImages (drawable.get());

    addAndMakeVisible (*icon);
    // No click listener is set: the editor follows the icon through mouse events. The true
    // includes components nested in the button, so events that land on them arrive as well.
    icon->addMouseListener (this, true);
    icon->setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    icon->setEdgeIndent (2);
    return icon;
}

//==============================================================================
// Construction steps, in the order the children are added

void VelmoranEditor::buildHeader()
{
    // Children without a look and feel of their own take it from their parents, so setting it on
    // the editor also serves the controls after they have moved into the wrapper.
    setLookAndFeel (&customLookAndFeel);
    // Popup menus are not children that could be coloured one by one; they take these colours from
    // the look and feel.
    customLookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (kDeepBackground));
    customLookAndFeel.setColour (juce::PopupMenu::textColourId, juce::Colour (kText));
    customLookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (kSurfaceHover));
    customLookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (kText));

    setWantsKeyboardFocus (true);
    keyboardFocusListener = std::make_unique<KeyboardFocusMouseListener> (*this);
    // A component normally hears no clicks that land on its children. The true extends the
    // listener to nested children at every depth, so it still covers the controls once they sit
    // inside the wrapper.
    addMouseListener (keyboardFocusListener.get(), true);

    addAndMakeVisible (brandLabel);
    styleLabel (brandLabel, "TARVIK", 12.0f, true, kAccent, juce::Justification::centredLeft);
    addAndMakeVisible (titleLabel);
    styleLabel (titleLabel, "VELMORAN", 26.0f, true, kText, juce::Justification::centredLeft);
}

// The panel is added hidden, while its text field and Close button are added visible, so they
// appear together with it.
void VelmoranEditor::buildProgressionPanel()
{
    addChildComponent (progressionTextPanel);
    progressionTextPanel.title = "Chord Progression";
    progressionTextPanel.repaint();
    progressionTextPanel.addAndMakeVisible (progressionTextEditor);
    progressionTextPanel.addAndMakeVisible (progressionPanelCloseButton);

    progressionPanelCloseButton.setButtonText ("Close");
    progressionPanelCloseButton.addListener (this);
    progressionPanelCloseButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    progressionTextEditor.setMultiLine (false, true);
    // With this off, the Return key reaches the text editor's listener instead of starting a new
    // line.
    progressionTextEditor.setReturnKeyStartsNewLine (false);
    // The false suppresses the change message and the listener joins only afterwards, so filling
    // in the stored progression is not taken for typing.
    progressionTextEditor.setText (processor.getProgression(), false);
    progressionTextEditor.addListener (this);
}

// Adds the scrim, the chord popover and two dialogs, all hidden, and wires them to the editor.
// They report through callbacks and the editor carries out the work, so the rules for changing a
// progression or a section stay in the editor.
void VelmoranEditor::buildPanelsAndDialogs()
{
    addChildComponent (modalScrim);
    modalScrim.setVisible (false);

    addChildComponent (chordEditPopover);
    chordEditPopover.onCancel = [this] { cancelChordEdit(); };
    // The index and token are ignored, as applyChordEditFromPopover() works from what the editor
    // already holds. An insertion, in contrast, passes on its position, token and side.
    chordEditPopover.onApply = [this] (int, const juce::String&) { applyChordEditFromPopover(); };
    chordEditPopover.onInsert = [this] (int index, const juce::String& token, bool before)
    { insertChordFromPopover (index, token, before); };
    chordEditPopover.onDraftChanged = [this] (int index, const juce::String& token)
    { updateChordEditPreview (index, token); };
    chordEditPopover.onPreviewStart = [this] { previewEditedChord(); };
    // This goes straight to the processor, with the same call the destructor uses to silence an
    // auditioned chord.
    chordEditPopover.onPreviewStop = [this] { processor.stopPreview(); };
    chordEditPopover.onUndoRedo = [this] (bool redo)
    {
        if (redo)
            redoChordEditDraftEdit();
        else
            undoChordEditDraftEdit();
    };
    chordEditPopover.onModeChanged = [this] { layoutChildren(); };

    addChildComponent (confirmationDialog);
    confirmationDialog.onClosed = [this]
    {
        // Cleared whenever the dialog reports that it has closed, whatever the answer was, so a
        // declined take-over does not stay pending.
        takeOverConfirmationPending = false;
        layoutChildren();
    };

    addChildComponent (sectionRenameDialog);
    sectionRenameDialog.onRename = [this] (int sectionIndex, const juce::String& name)
    { renameSection (sectionIndex, name); };
    // Writes to the status label directly, without showStatus(), so this text comes with no hold
    // time.
    sectionRenameDialog.onStatus = [this] (const juce::String& text)
    {
        statusLabel.setText (text, juce::dontSendNotification);
        statusLabel.setColour (juce::Label::textColourId, juce::Colour (kBusy));
    };
    sectionRenameDialog.onClosed = [this] { layoutChildren(); };
}

// Makes the icons of the single layers. The one for all layers is made with the piano roll card,
// so refreshMidiExportTooltips() is called there, once all of them exist.
void VelmoranEditor::buildExportIcons()
{
    bassExportIcon = makeExportIcon ("Bass", juce::Colour (kBassLayer));
    bodyExportIcon = makeExportIcon ("Body", juce::Colour (kBodyLayer));
    shimmerExportIcon = makeExportIcon ("Shimmer", juce::Colour (kShimmerLayer));
}

// Builds the tabs and restores the one stored in the document. It must run before
// buildArrangementGroups(), which reads selectedVoiceTab.
void VelmoranEditor::buildVoiceTabs()
{
    setupOptionButton (allVoiceTab, "All", "Use the full Channel 1 output.", false);
    setupOptionButton (bassVoiceTab, "Bass", "Show Bass arrangement controls.", false);
    setupOptionButton (bodyVoiceTab, "Body", "Show Body arrangement controls.", false);
    setupOptionButton (shimmerVoiceTab, "Shimmer", "Show Shimmer arrangement controls.", false);

    for (auto* tab : {&bassVoiceTab, &bodyVoiceTab, &shimmerVoiceTab})
        tab->setLookAndFeel (&roleTabLookAndFeel);

    // A vertical stack, Shimmer uppermost.
    shimmerVoiceTab.setConnectedEdges (juce::Button::ConnectedOnBottom);
    bodyVoiceTab.setConnectedEdges (juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    bassVoiceTab.setConnectedEdges (juce::Button::ConnectedOnTop);

    const auto storedTab = readDocument (&VelmoranProcessor::PersistentState::selectedArrangementVoiceTab);
    // Only 0 and 2 are taken over as stored. A stored 1, and any number that is no tab at all,
    // such as 7, ends up as the body tab, so the cast never yields an invalid value.
    selectedVoiceTab =
        storedTab == 0 || storedTab == 2 ? static_cast<ArrangementVoiceTab> (storedTab) : ArrangementVoiceTab::body;
    updateArrangementVoiceTabButtons();
}

// Builds the controls of the three layers and loads them from the document. The combos receive the
// stored octaves and voicings first, and the knobs are then set from the combos at the end.
void VelmoranEditor::buildArrangementGroups()
{
    using State = VelmoranProcessor::PersistentState;

    setupGroupLabel (bassSectionLabel, "Bass");
    setupOptionButton (bassAddOctaveButton, "+Oct", "Bass: Add a lower octave for extra weight.", true);
    // Shows the stored value without a notification; with one, restoring the button would reach
    // the editor as if the user had clicked it.
    bassAddOctaveButton.setToggleState (readDocument (&State::arrangeBassAddOctave), juce::dontSendNotification);
    setupOptionButton (bassAddFifthButton, "+5th", "Bass: Add the fifth for power-chord or cinematic weight.", true);
    bassAddFifthButton.setToggleState (readDocument (&State::arrangeBassAddFifth), juce::dontSendNotification);
    // Runs after setupOptionButton(), which gives these buttons their neutral colours.
    for (auto* button : {&bassAddOctaveButton, &bassAddFifthButton})
        styleVoiceParameterButton (*button, juce::Colour (kBassLayer));

    setupGroupLabel (bodySectionLabel, "Body");
    setupOptionButton (bodyAddRootButton, "Root", "Body: Include the root in the chord layer.", true);
    bodyAddRootButton.setToggleState (readDocument (&State::arrangeBodyAddRoot), juce::dontSendNotification);
    setupOptionButton (bodyAddFifthButton, "5th", "Body: Include the fifth in the chord layer.", true);
    bodyAddFifthButton.setToggleState (readDocument (&State::arrangeBodyAddFifth), juce::dontSendNotification);
    setupOptionButton (bodyWithShimmerButton, "Shimmer", "Body: Include written Shimmer color tones.", true);
    for (auto* button : {&bodyAddRootButton, &bodyAddFifthButton, &bodyWithShimmerButton})
        styleVoiceParameterButton (*button, juce::Colour (kBodyLayer));
    // bodyWithShimmerButton gets no stored state of its own above, unlike its two neighbours; this
    // call comes once all three buttons exist.
    updateBodyLayerButtons();

    setupGroupLabel (shimmerSectionLabel, "Shimmer");
    // These four are alternatives for one setting, so they do not toggle themselves. The connected
    // edges below join them into one strip, from Off on the left to Halo on the right.
    setupOptionButton (shimmerLaneOffButton, "Off", "No separate Shimmer lane.", false);
    setupOptionButton (shimmerLaneTopButton, "Top", "One high note from the voicing.", false);
    setupOptionButton (shimmerLaneColorButton, "Color", "Written 7ths, 9ths, 11ths, 13ths, #11s, etc.", false);
    setupOptionButton (shimmerLaneHaloButton, "Halo", "Color notes plus an extra shimmer chord anchor.", false);
    shimmerLaneOffButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    shimmerLaneTopButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    shimmerLaneColorButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    shimmerLaneHaloButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    for (auto* button : {&shimmerLaneOffButton, &shimmerLaneTopButton, &shimmerLaneColorButton, &shimmerLaneHaloButton})
        styleVoiceParameterButton (*button, juce::Colour (kShimmerLayer));

    // Reads one octave field and limits it to what the combos and knobs offer: a stored 7 becomes
    // 4, which is the last item. Without the limit, the id computed in setupOctaveCombo() could
    // match no item.
    const auto octave = [this] (int State::*field) { return juce::jlimit (-4, 4, readDocument (field)); };
    setupOctaveCombo (bassOctaveLabel, bassOctaveCombo, "Bass Octave:", octave (&State::bassOctave));
    setupOctaveCombo (bodyOctaveLabel, bodyOctaveCombo, "Body Octave:", octave (&State::bodyOctave));
    setupOctaveCombo (shimmerOctaveLabel, shimmerOctaveCombo, "Shimmer Octave:", octave (&State::shimmerOctave));
    setupArrangementKnob (bassOctaveKnob, "Drag to set Bass octave", -4.0, 4.0, signedOctaveText);
    setupArrangementKnob (bodyOctaveKnob, "Drag to set Body octave", -4.0, 4.0, signedOctaveText);
    setupArrangementKnob (shimmerOctaveKnob, "Drag to set Shimmer octave", -4.0, 4.0, signedOctaveText);
    updateShimmerControlsEnabledState();

    addAndMakeVisible (legatoButton);
    legatoButton.setButtonText ("Legato");
    legatoButton.setTooltip ("Tie common notes for the selected voice");
    legatoButton.setClickingTogglesState (true);
    legatoButton.setColour (juce::TextButton::buttonColourId, juce::Colour (kSurface));
    legatoButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (kSurfaceHover));
    legatoButton.setColour (juce::TextButton::textColourOffId, juce::Colour (kSecondaryText));
    legatoButton.setColour (juce::TextButton::textColourOnId, juce::Colour (kAccent));
    legatoButton.setColour (EditorColourIds::accentColourId, juce::Colour (kAccent));
    legatoButton.setLookAndFeel (&outputPillLookAndFeel);
    // The one Legato button stands for whichever voice is selected, so it takes its colour from
    // the current tab.
    styleVoiceParameterButton (legatoButton, voiceColour (selectedVoiceTab));
    // The state is set before the editor joins as a listener, so restoring it cannot come back as
    // a click.
    syncLegatoButtonFromState (processor.captureCurrentState());
    legatoButton.addListener (this);
    legatoButton.addMouseListener (this, false);

    setupVoicingCombo (bodyVoicingLabel, bodyVoicingCombo, "Body:", readDocument (&State::bodyVoicing));
    setupVoicingCombo (shimmerVoicingLabel, shimmerVoicingCombo, "Shimmer:", readDocument (&State::shimmerVoicing));
    // The range starts at 1 like the combo ids, not at 0 like the stored voicing index.
    setupArrangementKnob (bodyVoicingKnob, "Drag to set Body voicing", 1.0, 7.0, voicingShortName);
    setupArrangementKnob (shimmerVoicingKnob, "Drag to set Shimmer voicing", 1.0, 7.0, voicingShortName);

    // Replaces the accent colour from setupArrangementKnob() with that of the knob's layer, so it
    // has to run after that call.
    const auto colourKnob = [] (juce::Slider& knob, juce::uint32 colour)
    {
        knob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (colour));
        knob.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (kSurfacePressed));
        knob.setColour (juce::Slider::thumbColourId, juce::Colour (colour));
    };
    colourKnob (bassOctaveKnob, kBassLayer);
    colourKnob (bodyVoicingKnob, kBodyLayer);
    colourKnob (bodyOctaveKnob, kBodyLayer);
    colourKnob (shimmerVoicingKnob, kShimmerLayer);
    colourKnob (shimmerOctaveKnob, kShimmerLayer);

    // Each knob is paired with the combo that holds the same setting. A wrong pairing would
    // compile, as all combos have the same type.
    bassOctaveKnob.onRightClick = [this] { showArrangementKnobMenu (bassOctaveKnob, bassOctaveCombo); };
    bodyOctaveKnob.onRightClick = [this] { showArrangementKnobMenu (bodyOctaveKnob, bodyOctaveCombo); };
    shimmerOctaveKnob.onRightClick = [this] { showArrangementKnobMenu (shimmerOctaveKnob, shimmerOctaveCombo); };
    bodyVoicingKnob.onRightClick = [this] { showArrangementKnobMenu (bodyVoicingKnob, bodyVoicingCombo); };
    shimmerVoicingKnob.onRightClick = [this] { showArrangementKnobMenu (shimmerVoicingKnob, shimmerVoicingCombo); };
    // Until here the knobs have a range but not the stored values; they take them from the combos,
    // all of which are filled by now.
    syncArrangementKnobsFromComboBoxes();
}

// Builds the row that chooses what this instance sends on channel 1: one pill for each layer, one
// for all, and a knob that also reaches the pairs of layers.
void VelmoranEditor::buildOutputRow()
{
    addAndMakeVisible (channelOneLabel);
    styleLabel (channelOneLabel, "Ch 1", 12.0f, true, kSecondaryText, juce::Justification::centredLeft);
    addAndMakeVisible (outputsLabel);
    styleLabel (outputsLabel, "Outputs", 12.0f, true, kSecondaryText, juce::Justification::centredLeft);
    addAndMakeVisible (outputLayerInfoLabel);
    styleLabel (outputLayerInfoLabel, {}, 10.5f, true, kSecondaryText, juce::Justification::centredRight);

    const std::array<std::pair<juce::TextButton*, juce::uint32>, 4> pills{{{&allOutputPill, kAllLayers},
                                                                           {&bassOutputPill, kBassLayer},
                                                                           {&bodyOutputPill, kBodyLayer},
                                                                           {&shimmerOutputPill, kShimmerLayer}}};
    // Matched to the pills above by index, so the two lists must be changed together.
    const juce::StringArray texts{"All", "Bass", "Body", "Shimmer"};
    for (size_t i = 0; i < pills.size(); ++i)
    {
        auto& [pill, accent] = pills[i];
        setupOutputPill (*pill, texts[(int)i]);
        colourOutputPill (*pill, juce::Colour (kSurface).interpolatedWith (juce::Colour (accent), kPillFillProportion),
                          juce::Colour (accent), juce::Colour (kText));
    }
    allOutputPill.setConnectedEdges (juce::Button::ConnectedOnRight);
    bassOutputPill.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    bodyOutputPill.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    shimmerOutputPill.setConnectedEdges (juce::Button::ConnectedOnLeft);

    // The limits are the modes outputModeName() knows, from 1 for All to 7 for Body+Shimmer.
    setupArrangementKnob (outputLayerKnob, "Drag to set Channel 1 output", 1.0, 7.0, outputModeName);
    outputLayerKnob.onRightClick = [this] { showOutputLayerKnobMenu(); };
    addAndMakeVisible (outputLayerKnobLabel);
    styleLabel (outputLayerKnobLabel, {}, 12.0f, true, kText, juce::Justification::centred);
    // The call comes last because the pills, the knob and the labels left empty above must be in
    // place before the current mode is shown.
    syncOutputLayerButtons (outputModeForDisplay(), false);
}

// Places the roll in its viewport and connects its mouse callbacks to the editor, which decides
// whether a gesture is a click, a drag or a request for a menu.
void VelmoranEditor::buildPianoRollCard()
{
    addAndMakeVisible (pianoRollLabel);
    styleLabel (pianoRollLabel, "Piano Roll", 12.0f, true, kSecondaryText, juce::Justification::centredLeft);
    addAndMakeVisible (pianoRollInfoLabel);
    styleLabel (pianoRollInfoLabel, {}, 10.5f, true, kSecondaryText, juce::Justification::centredRight);
    // Lets JUCE squeeze a long text to 72 % of its width before it is cut short: a text of 100 px
    // still fits into 72 px.
    pianoRollInfoLabel.setMinimumHorizontalScale (0.72f);

    allLayersExportIcon = makeExportIcon ("DragMIDI", juce::Colour (kAllLayers));
    // Waits for the line above because this is the last of the four export icons to be created.
    refreshMidiExportTooltips();

    pianoRoll.onChordMouseDown = [this] (int index, juce::Component* roll, juce::Point<int> position)
    { handleChordMouseDown (index, roll, position); };
    pianoRoll.onChordDrag = [this] (int index, juce::Component* roll, juce::Point<int> position)
    { handleChordDrag (index, roll, position); };
    pianoRoll.onChordMouseUp = [this] (int index, juce::Component* roll, juce::Point<int> position)
    { handleChordMouseUp (index, roll, position); };
    pianoRoll.onHoverChanged = [this] (int index) { setChordTimelineHoverIndex (index); };
    pianoRoll.onRightClick = [this] (int index, juce::Component* roll, juce::Point<int> screenPosition)
    { showChordTimelineContextMenu (index, roll, screenPosition); };
    // A click on empty space and one on the add column lead to the same place: the chord editor,
    // set to append.
    pianoRoll.onEmptyClick = [this] { openChordEditorForAppend(); };
    pianoRoll.onAddChordColumnClick = [this] { openChordEditorForAppend(); };
    pianoRoll.onAddColumnHoverChanged = [this] (bool hovered) { handleAddColumnHoverChanged (hovered); };

    addAndMakeVisible (pianoRollViewport);
    // The false keeps the viewport from deleting the roll, which is a member of the editor.
    pianoRollViewport.setViewedComponent (&pianoRoll, false);
    // The last two values also rule out scrolling by mouse wheel while no bars are shown, so the
    // wheel does not move the view.
    pianoRollViewport.setScrollBarsShown (false, false, false, false);
    pianoRollViewport.setScrollBarThickness (10);
    syncPianoRollOutputLayerDisplayMode();
    // Assigned last, so that size changes during the steps above do not reach the handler.
    pianoRoll.onSizeChanged = [this] { handlePianoRollSizeChanged(); };
}

void VelmoranEditor::buildStatusLine()
{
    addAndMakeVisible (statusLabel);
    statusLabel.setText ("Status: Idle", juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, juce::Colour (kMutedText));
    // The editor listens to the mouse over this label, the hover help and the BPM value; the
    // destructor removes it from all three.
    statusLabel.addMouseListener (this, false);

    addAndMakeVisible (headerInfoLabel);
    headerInfoLabel.setColour (juce::Label::textColourId, juce::Colour (kSecondaryText));
    headerInfoLabel.setFont (juce::Font (12.0f));

    addAndMakeVisible (hoverHelpLabel);
    hoverHelpLabel.setMouseCursor (juce::MouseCursor::NormalCursor);
    hoverHelpLabel.addMouseListener (this, false);
}

// Fills the key and scale lists but selects nothing in them. Ids start at 1 again, so the entry at
// index 0 has id 1.
void VelmoranEditor::buildMusicRow()
{
    addAndMakeVisible (musicLabel);
    styleLabel (musicLabel, "Music", 12.0f, true, kSecondaryText, juce::Justification::centredLeft);
    setupFieldLabel (keyLabel, "Key:");
    setupFieldLabel (scaleLabel, "Scale:");
    setupFieldLabel (bpmLabel, "BPM:");
    setupFieldLabel (syncLabel, "Sync:");

    for (auto* combo : {&keyCombo, &scaleCombo})
    {
        addAndMakeVisible (*combo);
        combo->setTooltip ("Set global root, scale, and recommended BPM");
        combo->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        styleComboBox (*combo);
    }
    keyCombo.addItemList (ScaleLens::noteNames(), 1);
    for (size_t i = 0; i < ScaleLens::definitions().size(); ++i)
        scaleCombo.addItem (ScaleLens::definitions()[i].name, static_cast<int> (i) + 1);

    addAndMakeVisible (bpmValueLabel);
    // An empty tempo text gives an empty result, so the label starts blank.
    styleLabel (bpmValueLabel, bpmTextForEditor ({}), 15.0f, true, kText, juce::Justification::centredLeft);
    bpmValueLabel.setTooltip ("Recommended range only; DAW tempo is unchanged");
    bpmValueLabel.setMinimumHorizontalScale (0.72f);
    bpmValueLabel.setMouseCursor (juce::MouseCursor::NormalCursor);
    bpmValueLabel.addMouseListener (this, false);

    setupOptionButton (syncOffButton, "Off", "Keep this Velmoran instance independent.", false);
    setupOptionButton (syncLeaderButton, "Leader", "Publish progression, key, scale, BPM, and sections to followers.",
                       false);
    setupOptionButton (syncFollowerButton, "Follower", "Follow the shared musical context from the active leader.",
                       false);
    syncOffButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    syncLeaderButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    syncFollowerButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    // Shows the processor's mode once all three buttons exist, as they do not toggle themselves.
    updateSyncModeButtons (processor.getSyncMode());

    addAndMakeVisible (moodGeneratorButton);
    moodGeneratorButton.setButtonText ("Mood Generator");
    moodGeneratorButton.setTooltip ("Open mood-based chord generator");
    moodGeneratorButton.addListener (this);
    moodGeneratorButton.addMouseListener (this, false);
    moodGeneratorButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    styleHeaderButton (moodGeneratorButton);
}

// Restores the mood generator's visibility and settings from the document, then connects its
// callbacks.
void VelmoranEditor::buildMoodPanel()
{
    using State = VelmoranProcessor::PersistentState;

    addChildComponent (moodGenerator);
    // Takes the present count as the starting point, so that changes made before the editor opened
    // are not mistaken for new ones.
    lastSeenExternalChange = processor.getExternalChangeCount();

    if (readDocument (&State::moodVisible))
        moodGenerator.setVisible (true);
    // Runs before onSettingsChanged is assigned below, so loading the settings cannot cause them
    // to be stored again.
    showMoodSettingsFromDocument();

    moodGenerator.onClose = [this] { closeMoodGenerator(); };
    moodGenerator.onSettingsChanged = [this] { storeMoodGeneratorSettings(); };
    moodGenerator.onGenerated = [this] (const std::vector<SectionMode::SectionData>& sections)
    { applyGeneratedSections (sections); };
}

// Builds the help, support and welcome dialogs. Help leads to support through onContactSupport,
// and dismissing support brings help back, so the two callbacks belong together.
void VelmoranEditor::buildHelpAndDialogs()
{
    addAndMakeVisible (helpButton);
    helpButton.setButtonText ("?");
    helpButton.setTooltip ("Show help, privacy & tips");
    styleHeaderButton (helpButton);
    helpButton.addListener (this);
    helpButton.addMouseListener (this, false);

    addChildComponent (helpComponent);
    // The bridge can be null. The instance ID is then empty, and the button that copies it is
    // disabled.
    const auto* bridge = processor.getMcpBridge();
    const auto instanceId = bridge != nullptr ? bridge->getInstanceId() : juce::String();
    helpComponent.content.instanceId = instanceId;
    helpComponent.content.instanceIdLabel.setText (instanceId, juce::dontSendNotification);
    helpComponent.content.copyIdButton.setEnabled (instanceId.isNotEmpty());
    helpComponent.onClose = [this]
    {
        helpComponent.setVisible (false);
        layoutChildren();
    };
    helpComponent.onTelemetryToggled = [this] (bool enabled) { setTelemetryEnabledFromHelp (enabled); };
    helpComponent.onContactSupport = [this] { openSupportDialog(); };

    supportDialog = std::make_unique<tarvik::SupportDialog> (DialogConfigurations::makeSupportConfig (
        processor.getTelemetryClient().getConfig(), processor.getServiceEndpoints()));
    // A function instead of a finished text, so the JSON can describe the project at the moment
    // the dialog asks for it, not as it was when the editor opened.
    supportDialog->projectJsonProvider = [this] { return makeSupportProjectJson(); };
    supportDialog->onDismiss = [this]
    {
        helpComponent.setVisible (true);
        // The true also gives the help dialog the keyboard focus.
        helpComponent.toFront (true);
        layoutChildren();
    };
    addChildComponent (*supportDialog);

    welcomeDialog = std::make_unique<tarvik::WelcomeDialog> (
        processor.getTelemetryClient(), DialogConfigurations::makeWelcomeConfig (processor.getServiceEndpoints()));
    welcomeDialog->onContinue = [this] (bool consent)
    {
        auto& telemetry = processor.getTelemetryClient();
        // Read back from the telemetry client, not taken from the consent argument, so the switch
        // in the help dialog shows the state that is really in force.
        helpComponent.content.telemetryToggle.setToggleState (telemetry.isTelemetryEnabled(),
                                                              juce::dontSendNotification);
        if (consent)
            telemetry.sendDailyHeartbeatIfAllowed();
    };
    addChildComponent (*welcomeDialog);
}

// Connects the JSON overlay and the project library. Neither changes the music itself: both report
// to the editor, which applies presets and starts saving, loading or deleting.
void VelmoranEditor::buildProjectOverlays()
{
    chordJsonOverlay = std::make_unique<ChordJsonOverlay>();
    chordJsonOverlay->assistantPages = { processor.getServiceEndpoints().chatGptAssistantUrl,
                                         processor.getServiceEndpoints().geminiAssistantUrl };
    addChildComponent (*chordJsonOverlay);
    chordJsonOverlay->onApplyPreset = [this] (const ChordPreset& preset) { applyChordPreset (preset); };
    chordJsonOverlay->onApplyPresets = [this] (const std::vector<ChordPreset>& presets)
    { applyChordPresets (presets); };
    // Makes sure the refresh runs again once the overlay is closed. Starting a timer that is
    // already running only restarts its interval.
    chordJsonOverlay->onClosed = [this] { startTimer (kRefreshTimerId, kRefreshIntervalMs); };

    projectLibraryController.isFollowerLocked = [this] { return isFollowerSharedEditingLocked(); };
    projectLibraryController.showStatus = [this] (const juce::String& text, juce::Colour colour, int holdMs)
    { showStatus (text, colour, holdMs); };
    // These two callbacks form a pair around the applying of a project, so a change to what one
    // prepares usually needs its counterpart in the other.
    projectLibraryController.beforeProjectApplied = [this] { beginProjectLoad(); };
    projectLibraryController.afterProjectApplied = [this] { finishProjectLoad(); };

    addChildComponent (projectLibrary);
    projectLibrary.onSave = [this] (const juce::String& name, const juce::String& description)
    { saveProject (name, description); };
    projectLibrary.onLoad = [this] (const juce::File& file) { loadProjectFile (file); };
    projectLibrary.onDelete = [this] (const juce::File& file) { deleteProjectFile (file); };
    projectLibrary.onOpenFolder = [this] { openProjectsFolder(); };

    addAndMakeVisible (chordJsonButton);
    chordJsonButton.setButtonText ("{}");
    chordJsonButton.setTooltip ("Import/export chord preset as JSON");
    addAndMakeVisible (projectsButton);
    projectsButton.setButtonText ("Projects");
    projectsButton.setTooltip ("Save, load, or delete local projects");
    for (auto* button : {&chordJsonButton, &projectsButton})
    {
        button->addListener (this);
        button->addMouseListener (this, false);
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        styleHeaderButton (*button);
    }
}

// Builds the section chips, their labels and the Auto-Advance button. The row reports selection,
// menus, additions and reordering, and the editor acts on them.
void VelmoranEditor::buildSectionRow()
{
    addAndMakeVisible (sectionRow);
    addAndMakeVisible (autoAdvanceButton);
    autoAdvanceButton.setTooltip ("Auto-Advance section playback");
    autoAdvanceButton.addMouseListener (this, false);
    autoAdvanceButton.onClick = [this] { toggleAutoAdvance(); };

    sectionRow.onSectionSelected = [this] (int index) { selectSectionForEditing (index); };
    sectionRow.onHoverChanged = [this] { updateSectionNameLabel(); };
    sectionRow.onSectionContextMenu = [this] (int index, juce::Component* row, juce::Point<int> screenPosition)
    { showSectionContextMenu (index, row, screenPosition); };
    sectionRow.onAddSection = [this] { addEmptySection(); };
    // Carries no indices: after a drag the editor takes the whole order from the row.
    sectionRow.onSectionsReordered = [this] { takeSectionOrderFromRow(); };

    addAndMakeVisible (sectionsLabel);
    styleLabel (sectionsLabel, "Sections", 12.0f, true, kSecondaryText, juce::Justification::centredLeft);
    addAndMakeVisible (sectionHoverLabel);
    styleLabel (sectionHoverLabel, {}, 10.5f, true, kSecondaryText, juce::Justification::centredRight);
    sectionHoverLabel.setMinimumHorizontalScale (0.72f);
    addAndMakeVisible (sectionNameLabel);
    styleLabel (sectionNameLabel, {}, 14.0f, true, kSecondaryText, juce::Justification::centred);
    sectionNameLabel.setMinimumHorizontalScale (0.72f);
    // Lets clicks pass through the label to whatever lies behind it.
    sectionNameLabel.setInterceptsMouseClicks (false, false);
}

// Moves each child of the editor into contentWrapper, so that one component holds the whole
// canvas. With A added before B, B is moved first and A is then placed in front of it.
void VelmoranEditor::reparentChildrenIntoContentWrapper()
{
    contentWrapper.setEditor (this);
    addAndMakeVisible (contentWrapper);

    // From the last-added child to the first: inside the wrapper the first-added children
    // (header, panels, dialogs) end up in front of the controls added after them.
    for (int i = getNumChildComponents() - 1; i >= 0; --i)
    {
        // Adding a child to the wrapper removes it from the editor and shifts the indices above
        // it. Counting downwards leaves the indices still to be visited unchanged.
        auto* child = getChildComponent (i);
        if (child == &contentWrapper)
            continue;

        // Each child keeps its own visibility, so panels and dialogs that were added hidden stay
        // hidden after the move.
        const auto visible = child->isVisible();
        contentWrapper.addChildComponent (child);
        child->setVisible (visible);
    }

    // Added after the loop, so it lies in front of the children moved above; the scaling control
    // joins later, in front of it.
    contentWrapper.addAndMakeVisible (popupHost);
}

// Sets up resizing around the canvas size. It needs the finished wrapper and a styled
// projectsButton, so it runs after the build steps and the move.
void VelmoranEditor::startScaling()
{
    tarvik::EditorScalingConfig config;
    config.baseWidth = kCanvasWidth;
    config.baseHeight = kCanvasHeight;
    // With these limits each side of the window can go from half to twice the canvas, which is a
    // quarter to four times its area.
    config.minScale = 0.5;
    config.maxScale = 2.0;
    config.defaultScale = 1.0;
    config.useLogicalSize = false;

    // The constrainer is dereferenced without a check. JUCE gives each plug-in editor a default
    // one, so it is null only if someone sets it to null.
    editorScaling =
        std::make_unique<tarvik::EditorScaling> (*this, *getConstrainer(), ProductInfo::kSettingsFolder, config);
    // Copies the four colours that styleHeaderButton() gave to projectsButton, so that the scaling
    // control matches the header buttons.
    for (const auto colourId : {juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId,
                                juce::TextButton::textColourOffId, juce::TextButton::textColourOnId})
        editorScaling->setColour (colourId, projectsButton.findColour (colourId));
    contentWrapper.addAndMakeVisible (*editorScaling);

    scaleResetCorner = std::make_unique<ScaleResetCorner> (*this, getConstrainer());
    // Added to the editor itself, not to the wrapper, unlike the scaling control above.
    addAndMakeVisible (*scaleResetCorner);

    // Started only when both the control and the corner have been added to their parents.
    editorScaling->start();
}
