/*
 * Collects a reply email, a description and optionally a project snapshot, and sends them through
 * a support client. open() resets the form; sendRequest() validates it, locks the inputs and
 * starts the request; finishRequest() either unlocks them for another try or leaves them locked as
 * sent. The inputs' enabled state follows from whether a request is being sent and from the sent
 * flag, so sent must be up to date before setSending() is called. resized() stores the label, note
 * and status areas that paint() draws into.
 */
#include "kit/dialogs/SupportDialog.h"

#include "kit/dialogs/DialogPalette.h"

namespace tarvik
{
using namespace DialogPalette;

namespace
{
constexpr float kCornerRadius = 6.0f;
constexpr int kMaximumBoxWidth = 520;
// At full height the body has 314 - 40 - 42 = 232 pixels, or 216 after its 8 pixel insets. The
// rows and gaps in resized() add up to 208, so a taller row soon needs a larger maximum here.
constexpr int kMaximumBoxHeight = 314;
constexpr int kHeaderHeight = 40;
constexpr int kFooterHeight = 42;
// The message in sendRequest() spells this number out, so change both together.
constexpr int kMinimumDescriptionLength = 10;

// This tells the user what sendRequest() puts into the request, so a field added there has to be
// mentioned here.
constexpr auto kNoteText = "Product, version, operating system, and plugin format are included. Project JSON is sent "
                           "only when selected.";

// A 1 pixel line is drawn half to each side of its path, so the half pixel inset makes it fill
// whole pixels instead of blurring over two. An area of 76 by 30 at the origin becomes 75 by 29 at
// (0.5, 0.5). Areas smaller than a pixel get size 0.
juce::Rectangle<float> insetByHalf (juce::Rectangle<int> area)
{
    return { area.getX() + 0.5f,
             area.getY() + 0.5f,
             juce::jmax (0.0f, area.getWidth() - 1.0f),
             juce::jmax (0.0f, area.getHeight() - 1.0f) };
}

// Applied while the field is still empty, since a TextEditor uses its text colour and font for
// text inserted afterwards and does not restyle what it already holds.
void styleTextEditor (juce::TextEditor& editor)
{
    editor.setColour (juce::TextEditor::backgroundColourId, kHeaderColour);
    editor.setColour (juce::TextEditor::textColourId, kTextColour);
    editor.setColour (juce::TextEditor::outlineColourId, kBorderColour.withAlpha (0.72f));
    editor.setColour (juce::TextEditor::focusedOutlineColourId, kAccentColour.withAlpha (0.84f));
    editor.setColour (juce::TextEditor::highlightColourId, kAccentColour.withAlpha (0.24f));
    editor.setColour (juce::TextEditor::highlightedTextColourId, kTextColour);
    editor.setColour (juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    editor.setFont (juce::Font (13.0f));

    // Escape in either field closes the dialog, as it does anywhere else in it.
    editor.setEscapeAndReturnKeysConsumed (false);
}

// Draws with whatever colour and font the caller has set on g, so set both before calling.
void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
{
    g.drawFittedText (text, area, juce::Justification::centredLeft, 1);
}
} // namespace

//==============================================================================
void SupportDialog::DialogButtonLookAndFeel::drawButtonBackground (juce::Graphics& g,
                                                                   juce::Button& button,
                                                                   const juce::Colour& backgroundColour,
                                                                   bool shouldDrawButtonAsHighlighted,
                                                                   bool shouldDrawButtonAsDown)
{
    const auto r = insetByHalf (button.getLocalBounds());

    // The two blends stack. A button both highlighted and down keeps 0.28 x 0.10, about 3 percent,
    // of its own colour, so even the accent coloured Send button ends close to the hover colour.
    auto fill = backgroundColour;
    if (shouldDrawButtonAsHighlighted)
        fill = fill.interpolatedWith (kHoverColour, 0.72f);
    if (shouldDrawButtonAsDown)
        fill = fill.interpolatedWith (kHoverColour, 0.90f);

    g.setColour (fill.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.45f));
    g.fillRoundedRectangle (r, kCornerRadius);
    g.setColour (kBorderColour.withAlpha (shouldDrawButtonAsHighlighted ? 0.70f : 0.42f));
    g.drawRoundedRectangle (r, kCornerRadius, 1.0f);

    if (button.hasKeyboardFocus (true))
    {
        // The ring sits 1.5 pixels inside the border, so the two lines stay apart and the focus
        // shows on either button colour.
        g.setColour (kAccentColour.withAlpha (0.82f));
        g.drawRoundedRectangle (r.reduced (1.5f), 5.0f, 1.0f);
    }
}

void SupportDialog::DialogButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The colour is read from the button, which lets Send use dark text on the accent while Cancel
    // uses light text on a dark face.
    const auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                   : juce::TextButton::textColourOffId);
    g.setColour (colour.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.48f));
    g.setFont (juce::Font (12.5f, juce::Font::bold));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (8, 0), juce::Justification::centred, 1);
}

void SupportDialog::RoundedInputLookAndFeel::fillTextEditorBackground (juce::Graphics& g,
                                                                       int width,
                                                                       int height,
                                                                       juce::TextEditor& editor)
{
    // Filled with the same rounded shape that drawTextEditorOutline() strokes; a plain rectangle
    // would show its corners outside the outline.
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (insetByHalf ({ 0, 0, width, height }), kCornerRadius);
}

void SupportDialog::RoundedInputLookAndFeel::drawTextEditorOutline (juce::Graphics& g,
                                                                    int width,
                                                                    int height,
                                                                    juce::TextEditor& editor)
{
    // Focus changes both the colour and the thickness of the outline, from 1 to 2 pixels.
    const auto focused = editor.hasKeyboardFocus (true);
    g.setColour (
        editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle (insetByHalf ({ 0, 0, width, height }), kCornerRadius, focused ? 2.0f : 1.0f);
}

//==============================================================================
SupportDialog::SupportDialog (Config configToUse)
    : config (std::move (configToUse)), client ({ config.endpointUrl, kRequestTimeoutMs })
{
    setName ("Contact TARVIK support");
    // The dialog takes clicks over its whole area, scrim included, so they do not reach the
    // components behind it.
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);

    // Remembers the field that last lost the focus, so that focusGained() can return to it.
    for (auto* field : { &emailEditor, &descriptionEditor })
        field->onFocusLostNow = [this, field] { lastFocusedField = field; };

    const auto placeholderColour = kMutedTextColour.withAlpha (0.72f);

    emailEditor.setName ("Reply email");
    emailEditor.setComponentID ("replyEmail");
    emailEditor.setMultiLine (false);
    emailEditor.setInputRestrictions (254);
    emailEditor.setTextToShowWhenEmpty ("name@example.com", placeholderColour);
    // The component keeps only a pointer to the look and feel, which the destructor has to clear
    // again.
    emailEditor.setLookAndFeel (&inputLookAndFeel);
    styleTextEditor (emailEditor);
    addAndMakeVisible (emailEditor);

    descriptionEditor.setName ("Problem description");
    descriptionEditor.setComponentID ("description");
    descriptionEditor.setMultiLine (true, true);
    descriptionEditor.setReturnKeyStartsNewLine (true);
    descriptionEditor.setScrollbarsShown (true);
    descriptionEditor.setInputRestrictions (4000);
    descriptionEditor.setTextToShowWhenEmpty ("Describe what happened and what you expected.", placeholderColour);
    descriptionEditor.setLookAndFeel (&inputLookAndFeel);
    styleTextEditor (descriptionEditor);
    addAndMakeVisible (descriptionEditor);

    includeProjectToggle.setComponentID ("includeProject");
    includeProjectToggle.setLookAndFeel (&toggleLookAndFeel);
    includeProjectToggle.setButtonText (config.projectToggleLabel);
    includeProjectToggle.setClickingTogglesState (true);
    // Off by default here and in open(), so the project is attached only when the user asks for it
    // each time.
    includeProjectToggle.setToggleState (false, juce::dontSendNotification);
    includeProjectToggle.setColour (juce::ToggleButton::textColourId, kTextColour);
    includeProjectToggle.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    includeProjectToggle.setTooltip ("Optional. Includes a restorable JSON snapshot of the current plugin project.");
    addAndMakeVisible (includeProjectToggle);

    cancelButton.setComponentID ("cancelButton");
    cancelButton.setLookAndFeel (&buttonLookAndFeel);
    cancelButton.setColour (juce::TextButton::buttonColourId, kRaisedColour);
    cancelButton.setColour (juce::TextButton::textColourOffId, kTextColour);
    cancelButton.setColour (juce::TextButton::textColourOnId, kTextColour);
    cancelButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    cancelButton.onClick = [this] { dismiss(); };
    addAndMakeVisible (cancelButton);

    sendButton.setComponentID ("sendButton");
    sendButton.setLookAndFeel (&buttonLookAndFeel);
    sendButton.setColour (juce::TextButton::buttonColourId, kAccentColour);
    sendButton.setColour (juce::TextButton::textColourOffId, kDialogColour);
    sendButton.setColour (juce::TextButton::textColourOnId, kDialogColour);
    sendButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    sendButton.onClick = [this] { sendRequest(); };
    addAndMakeVisible (sendButton);
}

SupportDialog::~SupportDialog()
{
    // Cancel first, then detach the look and feels: the children hold plain pointers to them and
    // must not keep those once the look and feel objects are destroyed.
    client.cancel();

    for (auto* child : std::initializer_list<juce::Component*>{
             &emailEditor, &descriptionEditor, &includeProjectToggle, &cancelButton, &sendButton })
        child->setLookAndFeel (nullptr);
}

// Starts a fresh form on each showing, so the text, the project choice and the result of an
// earlier request do not carry over. The reply email is only prefilled and stays editable.
void SupportDialog::open (const juce::String& replyEmail)
{
    client.cancel();

    emailEditor.setText (replyEmail.trim(), false);
    descriptionEditor.clear();
    includeProjectToggle.setToggleState (false, juce::dontSendNotification);
    statusText.clear();
    statusIsError = false;
    // Cleared before setSending(false) below, which would otherwise leave the inputs disabled
    // after an earlier successful send.
    sent = false;

    cancelButton.setButtonText ("Cancel");
    sendButton.setButtonText ("Send to TARVIK");
    setSending (false);

    // The focus is requested last because a hidden or disabled field cannot take it.
    setVisible (true);
    toFront (true);
    emailEditor.grabKeyboardFocus();
    repaint();
}

// Shared by the Cancel button and Escape. The request is cancelled and the dialog hidden before
// the owner hears of it, so onDismiss finds it already closed.
void SupportDialog::dismiss()
{
    client.cancel();
    setVisible (false);

    if (onDismiss != nullptr)
        onDismiss();
}

void SupportDialog::sendRequest()
{
    // Stops a second send while one is running, and also after a success until open() resets the
    // form.
    if (client.isRequestInFlight() || sent)
        return;

    // Both texts are trimmed before the checks, so blanks do not count towards the minimum: ten
    // spaces have length 0, and "  broken  " has 6. The first failing check shows its message,
    // focuses its field and ends the attempt.
    const auto email = emailEditor.getText().trim();
    const auto description = descriptionEditor.getText().trim();

    if (! juce::URL::isProbablyAnEmailAddress (email))
    {
        showStatus ("Enter a valid reply email.", true);
        emailEditor.grabKeyboardFocus();
        return;
    }

    if (description.length() < kMinimumDescriptionLength)
    {
        showStatus ("Describe the issue in at least 10 characters.", true);
        descriptionEditor.grabKeyboardFocus();
        return;
    }

    // Once the user has asked for the project, a missing provider or a blank result stops the
    // send. Going on would deliver a request that silently lacks what was chosen. With the toggle
    // off, projectJson stays empty and the provider is not called.
    juce::String projectJson;
    if (includeProjectToggle.getToggleState())
    {
        if (projectJsonProvider != nullptr)
            projectJson = projectJsonProvider().trim();

        if (projectJson.isEmpty())
        {
            showStatus ("The current project could not be captured.", true);
            return;
        }
    }

    SupportRequest request;
    request.replyEmail = email;
    request.message = description;
    request.product = config.productId;
    request.productName = config.productName;
    request.version = config.version;
    request.platform = SupportRequestClient::getPlatformName();
    request.format = config.format;
    request.projectJson = projectJson;

    // The inputs are locked and the status set before send(), so that for an accepted request
    // nothing here overwrites what finishRequest() shows.
    setSending (true);
    showStatus ("Sending securely...", false);

    // The SafePointer turns null when the dialog is deleted, so a response arriving after that is
    // dropped instead of reaching a destroyed object.
    const auto accepted =
        client.send (std::move (request),
                     [safeThis = juce::Component::SafePointer<SupportDialog> (this)] (const SupportResponse& response)
                     {
                         if (safeThis != nullptr)
                             safeThis->finishRequest (response);
                     });

    // A refused request brings no result to wait for, so the inputs have to be unlocked here.
    if (! accepted)
    {
        setSending (false);
        showStatus ("A support request is already being sent.", true);
    }
}

void SupportDialog::finishRequest (const SupportResponse& response)
{
    // This call runs while sent is still false and so enables the inputs. After a failure they
    // stay that way with their text intact, ready for another try.
    setSending (false);
    sent = response.ok;

    if (! response.ok)
    {
        showStatus (response.message, true);
        return;
    }

    cancelButton.setButtonText ("Close");
    sendButton.setButtonText ("Sent");
    // Called again now that sent is true, which locks the inputs; Cancel, now labelled Close,
    // remains usable.
    setSending (false);

    auto text = juce::String ("Message sent.");
    // The reference is added only when the response carries one: an ID of A17 gives "Message sent.
    // Reference: A17".
    if (response.requestId.isNotEmpty())
        text << " Reference: " << response.requestId;

    showStatus (text, false);
}

// Enables the inputs only when nothing is being sent and nothing has been sent. The argument is
// not stored, so call this again after changing sent. The Cancel button is left out on purpose of
// the list, as it must work during a request.
void SupportDialog::setSending (bool sending)
{
    const auto editable = ! sending && ! sent;

    for (auto* input : std::initializer_list<juce::Component*>{
             &emailEditor, &descriptionEditor, &includeProjectToggle, &sendButton })
        input->setEnabled (editable);
}

void SupportDialog::showStatus (const juce::String& text, bool isError)
{
    statusText = text;
    statusIsError = isError;
    // Only the status strip is redrawn; its position comes from the last resized().
    repaint (statusArea);
}

// Centres the box inside an 8 pixel margin and shrinks it when space is short. For 600 by 400 the
// area is 584 by 384, so the box is 520 by 314 at (40, 43). Both resized() and paint() use it,
// which keeps the fields on the painted box.
juce::Rectangle<int> SupportDialog::getDialogBounds() const
{
    const auto area = getLocalBounds().reduced (8);
    const auto width = juce::jmin (area.getWidth(), kMaximumBoxWidth);
    const auto height = juce::jmin (area.getHeight(), kMaximumBoxHeight);
    return {
        area.getX() + (area.getWidth() - width) / 2, area.getY() + (area.getHeight() - height) / 2, width, height
    };
}

void SupportDialog::resized()
{
    auto box = getDialogBounds();
    box.removeFromTop (kHeaderHeight);

    // The footer is cut off before the body, so in a low dialog the buttons keep their space and
    // the body gives way. The row is filled from the right: Send, an 8 pixel gap, then Cancel.
    auto footerRow = box.removeFromBottom (kFooterHeight).reduced (16, 6);
    sendButton.setBounds (footerRow.removeFromRight (116));
    footerRow.removeFromRight (8);
    cancelButton.setBounds (footerRow.removeFromRight (76));

    // Each call takes its strip off the top of what is left, so the order of the calls is the
    // order on screen. When the height runs out, the later strips shrink to 0, the status line
    // first.
    auto body = box.reduced (16, 8);
    emailLabelArea = body.removeFromTop (15);
    emailEditor.setBounds (body.removeFromTop (25));
    body.removeFromTop (5);
    descriptionLabelArea = body.removeFromTop (15);
    descriptionEditor.setBounds (body.removeFromTop (68));
    body.removeFromTop (5);
    includeProjectToggle.setBounds (body.removeFromTop (22));
    body.removeFromTop (3);
    noteArea = body.removeFromTop (32);
    statusArea = body.removeFromTop (18);
}

void SupportDialog::paint (juce::Graphics& g)
{
    g.fillAll (kScrimColour);

    const auto box = getDialogBounds();
    const auto outline = insetByHalf (box);
    g.setColour (kDialogColour);
    g.fillRoundedRectangle (outline, kCornerRadius);

    auto rest = box;
    const auto header = rest.removeFromTop (kHeaderHeight);
    const auto footer = rest.removeFromBottom (kFooterHeight);

    // Only the top two corners are rounded, to follow the box's outline; the lower edge meets the
    // body in a straight line.
    juce::Path headerBand;
    headerBand.addRoundedRectangle (static_cast<float> (header.getX()),
                                    static_cast<float> (header.getY()),
                                    static_cast<float> (header.getWidth()),
                                    static_cast<float> (header.getHeight()),
                                    kCornerRadius,
                                    kCornerRadius,
                                    true,
                                    true,
                                    false,
                                    false);
    g.setColour (kHeaderColour);
    g.fillPath (headerBand);

    g.setColour (kTextColour);
    g.setFont (juce::Font (20.0f, juce::Font::bold));
    drawLabel (g, "Contact support", header.reduced (16, 0));

    g.setColour (kFooterColour.withAlpha (0.78f));
    g.fillRect (footer);
    g.setColour (kBorderColour.withAlpha (0.40f));
    g.fillRect (box.getX(), footer.getY(), box.getWidth(), 1);

    g.setColour (kMutedTextColour);
    g.setFont (juce::Font (12.5f, juce::Font::bold));
    drawLabel (g, "Reply email", emailLabelArea);
    drawLabel (g, "What happened?", descriptionLabelArea);

    juce::AttributedString note;
    note.append (kNoteText, juce::Font (11.5f), kMutedTextColour);
    note.setJustification (juce::Justification::topLeft);
    note.setWordWrap (juce::AttributedString::byWord);
    juce::TextLayout noteLayout;
    // The note is wrapped to the current width on each paint, and the width is kept at 1 or more
    // for a dialog too small to hold it.
    noteLayout.createLayout (note, static_cast<float> (juce::jmax (1, noteArea.getWidth())));
    noteLayout.draw (g, noteArea.toFloat());

    if (statusText.isNotEmpty())
    {
        g.setColour (statusIsError ? kDangerColour : kAccentColour);
        g.setFont (juce::Font (11.5f, juce::Font::bold));
        drawLabel (g, statusText, statusArea);
    }

    // The outline is stroked last, over the edges of the header and footer fills.
    g.setColour (kBorderColour);
    g.drawRoundedRectangle (outline, kCornerRadius, 2.0f);
}

void SupportDialog::focusGained (FocusChangeType)
{
    // When the dialog itself receives the focus, it passes it to the field used last. While the
    // fields are disabled, during a send or after a success, the dialog keeps the focus and so
    // still gets Escape.
    if (hasKeyboardFocus (false) && lastFocusedField->isEnabled() && lastFocusedField->isShowing())
        lastFocusedField->grabKeyboardFocus();
}

// Keys that a focused child leaves unused arrive here. Escape closes the dialog whatever modifiers
// are held; other keys return false and travel on to the parent.
bool SupportDialog::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;

    dismiss();
    return true;
}
} // namespace tarvik
