/*
 * Lays out and paints a card around a JSON text field and passes what is typed or pasted there to
 * the owner. Applying runs the field's text through ChordPresetText::read and on to one of two
 * callbacks; pasting runs the clipboard through the same reader before it replaces the field's
 * text. Both report failure through showError, whose outline a one-shot timer puts back. paint and
 * resized compute the card and strip geometry separately, so a change in one must be repeated in
 * the other.
 */
#include "editor/projects/ChordJsonOverlay.h"

#include "editor/widgets/EditorPalette.h"
#include "kit/services/SafeOpener.h"

namespace
{
// The cast picks the overload that takes alpha as 0 to 255 instead of a float fraction. 0xf0 is
// 240, about 94% opaque, so what lies beneath still shows faintly.
const juce::Colour kScrimColour =
    juce::Colour (EditorPalette::kDeepBackground).withAlpha (static_cast<juce::uint8> (0xf0));
const juce::Colour kCardColour { EditorPalette::kDeepBackground };
const juce::Colour kHeaderColour { EditorPalette::kBackground };
const juce::Colour kStripColour { EditorPalette::kSurface };
const juce::Colour kBorderColour { EditorPalette::kMutedOutline };
const juce::Colour kTitleColour { EditorPalette::kText };
const juce::Colour kAccentColour { EditorPalette::kAccent };
const juce::Colour kOutlineColour { EditorPalette::kSurfacePressed };
const juce::Colour kFocusedOutlineColour { EditorPalette::kFocusRing };
const juce::Colour kErrorColour { EditorPalette::kError };

constexpr int kErrorOutlineMs = 500;

// A light rounded square carrying a knot of three interlaced loops.
constexpr const char* kChatGptIcon =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="24" height="24">
  <rect x="1" y="1" width="22" height="22" rx="5" fill="#ececf1"/>
  <g fill="none" stroke="#202123" stroke-width="1.6">
    <ellipse cx="12" cy="12" rx="7" ry="3.2"/>
    <ellipse cx="12" cy="12" rx="7" ry="3.2" transform="rotate(60 12 12)"/>
    <ellipse cx="12" cy="12" rx="7" ry="3.2" transform="rotate(120 12 12)"/>
  </g>
</svg>)svg";

constexpr const char* kGeminiIcon =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="24" height="24">
  <path fill="#4285f4" d="M12 1.5C12.6 7 17 11.4 22.5 12C17 12.6 12.6 17 12 22.5C11.4 17 7 12.6 1.5 12C7 11.4 11.4 7 12 1.5Z"/>
</svg>)svg";

constexpr const char* kPasteIcon =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="24" height="24">
  <g fill="none" stroke="#cfd6ff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">
    <rect x="5" y="4" width="14" height="17" rx="2"/>
    <rect x="9" y="2" width="6" height="4" rx="1"/>
    <line x1="9" y1="11" x2="15" y2="11"/>
    <line x1="9" y1="15" x2="15" y2="15"/>
  </g>
</svg>)svg";
} // namespace

ChordJsonOverlay::ChordJsonOverlay()
{
    jsonEditor.setMultiLine (true, true);
    jsonEditor.setReturnKeyStartsNewLine (true);
    jsonEditor.setScrollbarsShown (true);
    jsonEditor.setCaretVisible (true);
    jsonEditor.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), "Regular", 13.0f));
    jsonEditor.setColour (juce::TextEditor::backgroundColourId, kCardColour);
    jsonEditor.setColour (juce::TextEditor::textColourId, kAccentColour);
    setOutlineColour (kOutlineColour, kFocusedOutlineColour);
    // Escape closes without applying, and the typed text stays in the field.
    jsonEditor.onEscapeKey = [this] { close(); };
    addAndMakeVisible (jsonEditor);

    setupAssistantButton (chatGptButton, kChatGptIcon, "Get chord ideas from ChatGPT");
    setupAssistantButton (geminiButton, kGeminiIcon, "Get chord ideas from Gemini");
    setupAssistantButton (pasteButton, kPasteIcon, "Paste recognized Velmoran JSON from clipboard");

    // The address is read at the click, not captured here, so the owner can fill in assistantPages
    // after construction.
    chatGptButton.onClick = [this] { tarvik::SafeOpener::openWebAddress (assistantPages.chatGpt); };
    geminiButton.onClick = [this] { tarvik::SafeOpener::openWebAddress (assistantPages.gemini); };
    pasteButton.onClick = [this] { pasteFromClipboard(); };
    // Any state but normal, so hovering as well as pressing, shows the hint. errorLabel becomes a
    // child later than pasteHint and overlaps it, so the hint has to be raised to be drawn on top;
    // passing false leaves the keyboard focus where it is.
    pasteButton.onStateChange = [this]
    {
        const bool pointerOnPaste = pasteButton.getState() != juce::Button::buttonNormal;
        pasteHint.setVisible (pointerOnPaste);

        if (pointerOnPaste)
            pasteHint.toFront (false);
    };

    applyButton.setColour (juce::TextButton::buttonColourId, kStripColour);
    applyButton.setColour (juce::TextButton::textColourOnId, kAccentColour);
    applyButton.setColour (juce::TextButton::textColourOffId, kAccentColour);
    applyButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    applyButton.onClick = [this] { applyJson(); };
    addAndMakeVisible (applyButton);

    closeButton.setColour (juce::TextButton::buttonColourId, kStripColour);
    closeButton.setColour (juce::TextButton::textColourOnId, kTitleColour);
    closeButton.setColour (juce::TextButton::textColourOffId, kTitleColour);
    closeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    closeButton.onClick = [this] { close(); };
    addAndMakeVisible (closeButton);

    pasteHint.setJustificationType (juce::Justification::centred);
    pasteHint.setFont (juce::Font (12.0f));
    pasteHint.setColour (juce::Label::backgroundColourId, kStripColour);
    pasteHint.setColour (juce::Label::outlineColourId, kBorderColour);
    pasteHint.setColour (juce::Label::textColourId, kTitleColour);
    addChildComponent (pasteHint);

    // Has to be set before the timer first starts, because timerCallback calls it without
    // checking. Only the outline is reset; the message stays in the error line.
    outlineReset.onExpiry = [this]
    {
        setOutlineColour (kOutlineColour, kFocusedOutlineColour);
        repaint();
    };

    errorLabel.setColour (juce::Label::textColourId, kErrorColour);
    errorLabel.setFont (juce::Font (14.0f, juce::Font::bold));
    addAndMakeVisible (errorLabel);

    setVisible (false);
}

ChordJsonOverlay::~ChordJsonOverlay() = default;

//==============================================================================
bool ChordJsonOverlay::parsePreset (const juce::var& json, ChordPreset& preset, juce::String& error)
{
    return ChordPreset::fromJson (json, preset, error);
}

void ChordJsonOverlay::applyJson()
{
    const auto parsed = ChordPresetText::read (jsonEditor.getText());

    if (parsed.kind == ChordPresetText::Kind::invalid)
    {
        showError (parsed.error);
        return;
    }

    // A palette goes over as a whole list, a single preset as one object. The front() call needs a
    // non-empty list, so that branch relies on read delivering at least one preset. The owner's
    // callback runs before close, which makes onClosed the last call.
    if (parsed.kind == ChordPresetText::Kind::palette)
    {
        if (onApplyPresets)
            onApplyPresets (parsed.presets);
    }
    else if (onApplyPreset)
    {
        onApplyPreset (parsed.presets.front());
    }

    close();
}

void ChordJsonOverlay::showError (const juce::String& message)
{
    errorLabel.setText (message, juce::dontSendNotification);
    // Both colours turn red so that the error shows whether or not the field has focus. Starting a
    // timer that is already running restarts it, so a second error gets its full 500 ms.
    setOutlineColour (kErrorColour, kErrorColour);
    outlineReset.startTimer (kErrorOutlineMs);
}

//==============================================================================
void ChordJsonOverlay::paint (juce::Graphics& g)
{
    // Worked through for an 800 by 600 overlay: the card is 740 by 540 at (30, 30), content is 700
    // wide from x 50, remaining is 540 - 55 - 28 = 457, and the strip starts at 44 + 55 + 457 - 32
    // = 524. It ends at 556, 14 above the card's bottom edge. The jmin and jmax calls keep sizes
    // from going negative in a tiny window.
    const auto card = getLocalBounds().reduced (30);
    const auto contentWidth = juce::jmax (0, getWidth() - 100);
    const auto header = juce::jmin (55, card.getHeight());
    const auto remaining = juce::jmax (0, card.getHeight() - header - 28);
    const auto stripHeight = juce::jmin (32, remaining);
    const auto stripY = 44 + header + remaining - stripHeight;

    g.fillAll (kScrimColour);

    g.setColour (kCardColour);
    g.fillRoundedRectangle (card.toFloat(), 6.0f);

    // Rounded at the top only: a rounded band with a square one over its lower part.
    g.setColour (kHeaderColour);
    g.fillRoundedRectangle (card.withHeight (55).toFloat(), 6.0f);
    // Starts 6 below the band's top and ends level with its bottom, squaring off the lower corners
    // only.
    g.fillRect (card.getX(), card.getY() + 6, card.getWidth(), 49);

    const juce::Rectangle<float> strip (50.0f, static_cast<float> (stripY), static_cast<float> (contentWidth),
                                        static_cast<float> (stripHeight));
    g.setColour (kStripColour);
    g.fillRoundedRectangle (strip, 6.0f);
    g.setColour (kBorderColour);
    g.drawRoundedRectangle (strip.reduced (0.5f), 6.0f, 1.0f);

    g.setColour (kTitleColour);
    g.setFont (juce::Font (24.0f, juce::Font::bold));
    g.drawText ("JSON Chord Preset", 50, 30, contentWidth, 55, juce::Justification::centredLeft, true);

    // Drawn last so that the header band does not cover it. Insetting by half the line's thickness
    // keeps the stroke inside the card.
    g.setColour (kBorderColour);
    g.drawRoundedRectangle (card.toFloat().reduced (1.0f), 6.0f, 2.0f);
}

void ChordJsonOverlay::resized()
{
    const auto card = getLocalBounds().reduced (30);
    const auto contentWidth = juce::jmax (0, getWidth() - 100);
    const auto header = juce::jmin (55, card.getHeight());

    // Controls are cut off from the right, gaps included. At a width of 800, Close spans 680 to
    // 750, APPLY 580 to 670, Gemini 540 to 568 and ChatGPT 504 to 532. When space runs out, the
    // last one cut shrinks first.
    juce::Rectangle<int> headerRow (50, 44, contentWidth, juce::jmax (0, header - 28));
    closeButton.setBounds (headerRow.removeFromRight (70));
    headerRow.removeFromRight (10);
    applyButton.setBounds (headerRow.removeFromRight (90));
    headerRow.removeFromRight (12);
    geminiButton.setBounds (headerRow.removeFromRight (28));
    headerRow.removeFromRight (8);
    chatGptButton.setBounds (headerRow.removeFromRight (28));

    const auto remaining = juce::jmax (0, card.getHeight() - header - 28);
    const auto stripHeight = juce::jmin (32, remaining);
    const auto stripY = 44 + header + remaining - stripHeight;

    jsonEditor.setBounds (50, 44 + header, contentWidth, juce::jmax (0, remaining - stripHeight - 8));

    const auto pasteSlot = juce::jmin (28, contentWidth);
    const juce::Rectangle<int> pasteArea (50 + contentWidth - pasteSlot, stripY, pasteSlot, stripHeight);
    pasteButton.setBounds (pasteArea.withSizeKeepingCentre (22, 22));
    // Ends 16 short of the paste slot: at a width of 800 it spans 58 to 706 and the slot begins at
    // 722.
    errorLabel.setBounds (58, stripY, juce::jmax (0, contentWidth - pasteSlot - 8 - 16), stripHeight);
    pasteHint.setBounds (pasteButton.getX() - 6 - 112, pasteButton.getBounds().getCentreY() - 11, 112, 22);
}

//==============================================================================
void ChordJsonOverlay::setupAssistantButton (juce::DrawableButton& button, const char* svgText,
                                             const juce::String& tooltip)
{
    button.setTooltip (tooltip);
    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    button.setEdgeIndent (2);

    // Text that fails to parse leaves the button without an image but still usable. The button
    // keeps its own copies, so the drawable may go at the end of the statement.
    if (auto svg = juce::XmlDocument::parse (svgText))
        if (auto image = juce::Drawable::createFromSVG (*svg))
            button.setImages (image.get());

    addAndMakeVisible (button);
}

void ChordJsonOverlay::pasteFromClipboard()
{
    // The clipboard is read once, so the text checked is exactly the text inserted. A palette
    // without presets counts as unrecognised, and a refusal leaves the field's current text
    // untouched.
    const auto clipboardText = juce::SystemClipboard::getTextFromClipboard();
    const auto parsed = ChordPresetText::read (clipboardText);
    const bool recognised = parsed.kind == ChordPresetText::Kind::preset
                            || (parsed.kind == ChordPresetText::Kind::palette && ! parsed.presets.empty());

    if (! recognised)
    {
        showError ("Clipboard JSON is not recognized by Velmoran.");
        jsonEditor.grabKeyboardFocus();
        return;
    }

    errorLabel.setText ({}, juce::dontSendNotification);
    // Clears an earlier error at once; a timer still running merely sets the same colours again.
    setOutlineColour (kOutlineColour, kFocusedOutlineColour);
    jsonEditor.setText (clipboardText, false);
    jsonEditor.grabKeyboardFocus();
    resized();
    repaint();
}

// Shared by Escape, Close and a successful apply. The overlay is already hidden when onClosed
// runs.
void ChordJsonOverlay::close()
{
    setVisible (false);

    if (onClosed)
        onClosed();
}

void ChordJsonOverlay::setOutlineColour (juce::Colour outline, juce::Colour focusedOutline)
{
    jsonEditor.setColour (juce::TextEditor::outlineColourId, outline);
    jsonEditor.setColour (juce::TextEditor::focusedOutlineColourId, focusedOutline);
    jsonEditor.repaint();
}
