/*
 * Draws and runs a consent overlay: a translucent scrim with a centred box that holds a
 * description, a consent toggle, a disclosure text, a link and Continue. getDialogBounds measures
 * the two texts to size the box, resized cuts that box into areas, and paint draws into them, so
 * all three must agree on insets, font height and wrapping. showIfNeeded loads the toggle from the
 * telemetry client before the dialog appears; complete writes the choice back, hides the dialog
 * and calls onContinue last.
 */
#include "kit/dialogs/WelcomeDialog.h"

#include "kit/services/SafeOpener.h"

namespace tarvik
{
namespace
{
// The first byte is alpha: 0xd8 is 216 of 255, so about 15 percent of what lies behind the overlay
// shows through.
const juce::Colour kScrimColour { 0xd8070911 };
const juce::Colour kDialogColour { 0xff181926 };
const juce::Colour kHeaderColour { 0xff1e2030 };
const juce::Colour kFooterColour { 0xff24273a };
const juce::Colour kRaisedColour { 0xff2b3042 };
const juce::Colour kHoverColour { 0xff30364a };
const juce::Colour kBorderColour { 0xff5b6078 };
const juce::Colour kTextColour { 0xffcad3f5 };
const juce::Colour kAccentColour { 0xff8bd5ca };
const juce::Colour kAccentHoverColour { 0xff39c5cf };

constexpr float kTextHeight = 13.5f;
constexpr float kCornerRadius = 6.0f;

// Fixed parts of the box: header 45, body insets 10 + 10, gap 6, heading 18, toggle 22, footer 40.
constexpr int kHeaderHeight = 45;
constexpr int kFooterHeight = 40;
// 45 + 20 + 6 + 18 + 22 + 40 = 151, everything in the box except the two wrapped texts. A change
// to a fixed part, here or as a literal in resized, has to change this sum too, or the disclosure
// loses height or leaves a gap.
constexpr int kFixedHeight = 151;
constexpr int kMaximumBoxWidth = 540;
constexpr int kSideInset = 18;
constexpr int kMinimumDescriptionHeight = 18;
constexpr int kContinueWidth = 88;
constexpr int kMaximumLinkWidth = 144;

// Measuring and drawing both build their text here, so line breaks and spacing come out the same.
// The colour has no effect on the size.
juce::AttributedString makeWrappedText (const juce::String& text, float fontHeight, juce::Colour colour)
{
    juce::AttributedString attributed;
    attributed.append (text, juce::Font (fontHeight), colour);
    attributed.setLineSpacing (2.0f);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.setJustification (juce::Justification::topLeft);
    return attributed;
}

int getWrappedTextHeight (const juce::String& text, int width, float fontHeight)
{
    juce::TextLayout layout;
    layout.createLayout (makeWrappedText (text, fontHeight, kTextColour), static_cast<float> (juce::jmax (1, width)));
    // Rounds up so that the last line is not cut: 40.2 becomes 41, while 40.0 stays 40.
    return juce::jmax (1, static_cast<int> (layout.getHeight() + 0.999f));
}

void drawWrappedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, float fontHeight,
                      juce::Colour colour)
{
    juce::TextLayout layout;
    layout.createLayout (makeWrappedText (text, fontHeight, colour),
                         static_cast<float> (area.getWidth()),
                         static_cast<float> (area.getHeight()));
    layout.draw (g, area.toFloat());
}

// Puts the edges on pixel centres so that a one-pixel line covers whole pixels: a box at x 10 and
// 540 wide runs from 10.5 to 549.5. An empty box gives a size of 0, not a negative one.
juce::Rectangle<float> outlineOf (juce::Rectangle<int> box)
{
    return { box.getX() + 0.5f,
             box.getY() + 0.5f,
             juce::jmax (0.0f, box.getWidth() - 1.0f),
             juce::jmax (0.0f, box.getHeight() - 1.0f) };
}
} // namespace

//==============================================================================
void WelcomeDialog::DialogButtonLookAndFeel::drawButtonBackground (juce::Graphics& g,
                                                                   juce::Button& button,
                                                                   const juce::Colour& backgroundColour,
                                                                   bool shouldDrawButtonAsHighlighted,
                                                                   bool shouldDrawButtonAsDown)
{
    const auto r = button.getLocalBounds().toFloat().reduced (0.5f);
    auto fill = backgroundColour;

    if (button.isEnabled())
    {
        // The blends add up when a button is both highlighted and down: 14 percent, then 24
        // percent of the rest, about 35 percent toward the accent colour. A disabled button keeps
        // its plain background.
        if (shouldDrawButtonAsHighlighted)
            fill = fill.interpolatedWith (kAccentColour, 0.14f);

        if (shouldDrawButtonAsDown)
            fill = fill.interpolatedWith (kAccentColour, 0.24f);
    }

    g.setColour (fill);
    g.fillRoundedRectangle (r, kCornerRadius);

    // The button's owner sets this property; a button without it gets the neutral border.
    const auto isPrimary = static_cast<bool> (button.getProperties().getWithDefault ("isPrimary", false));
    g.setColour (isPrimary ? kAccentColour : kBorderColour);
    g.drawRoundedRectangle (r, kCornerRadius, 1.0f);

    if (button.hasKeyboardFocus (true))
    {
        g.setColour (kTextColour.withAlpha (0.82f));
        g.drawRoundedRectangle (r.reduced (2.0f), 4.0f, 1.0f);
    }
}

void WelcomeDialog::DialogButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId));
    g.setFont (juce::Font (kTextHeight, juce::Font::bold));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (6, 0), juce::Justification::centred, 1);
}

void WelcomeDialog::ToggleLookAndFeel::drawToggleButton (juce::Graphics& g,
                                                         juce::ToggleButton& toggle,
                                                         bool shouldDrawButtonAsHighlighted,
                                                         bool shouldDrawButtonAsDown)
{
    const auto bounds = toggle.getLocalBounds();
    // The box gets a column of up to 20 pixels and the caption starts 4 pixels after it. In a very
    // narrow toggle the caption width stops at 0.
    const auto columnWidth = juce::jmin (bounds.getWidth(), 20);
    const juce::Rectangle<int> caption (bounds.getX() + columnWidth + 4,
                                        bounds.getY(),
                                        juce::jmax (0, bounds.getWidth() - columnWidth - 4),
                                        bounds.getHeight());

    // Centres a 16-pixel square in the column; the half-pixel shift and the side of 15 make the
    // one-pixel outline cover exactly 16 pixels. In a toggle 22 high and at least 20 wide the
    // offsets are 2.5 and 3.5.
    const juce::Rectangle<float> box (static_cast<float> (bounds.getX() + (columnWidth - 16) / 2) + 0.5f,
                                      static_cast<float> (bounds.getY() + (bounds.getHeight() - 16) / 2) + 0.5f,
                                      15.0f,
                                      15.0f);

    auto fill = shouldDrawButtonAsHighlighted ? kHoverColour : kRaisedColour;
    if (shouldDrawButtonAsDown)
        fill = fill.interpolatedWith (kAccentColour, 0.14f);

    g.setColour (fill);
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (kBorderColour);
    g.drawRoundedRectangle (box, 4.0f, 1.0f);

    if (toggle.getToggleState())
    {
        // The points are offsets from the box's corner, so the tick moves with the box but does
        // not scale.
        juce::Path tick;
        tick.startNewSubPath (box.getX() + 3.0f, box.getY() + 7.5f);
        tick.lineTo (box.getX() + 6.5f, box.getY() + 11.8f);
        tick.lineTo (box.getX() + 12.4f, box.getY() + 3.2f);
        g.setColour (kTextColour);
        g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setColour (toggle.findColour (juce::ToggleButton::textColourId));
    g.setFont (juce::Font (kTextHeight, juce::Font::bold));
    g.drawFittedText (toggle.getButtonText(), caption, juce::Justification::centredLeft, 1);

    if (toggle.hasKeyboardFocus (true))
    {
        g.setColour (kAccentColour.withAlpha (0.72f));
        g.drawRoundedRectangle (bounds.toFloat().reduced (0.5f), 4.0f, 1.0f);
    }
}

// The base class is built before the address member, so the URL is made while the string still has
// its text; only then is it moved.
WelcomeDialog::LinkButton::LinkButton (const juce::String& caption, juce::String addressToOpen)
    : juce::HyperlinkButton (caption, juce::URL (addressToOpen)), address (std::move (addressToOpen))
{
}

void WelcomeDialog::LinkButton::clicked()
{
    // The framework's link would hand the address to a shell.
    SafeOpener::openWebAddress (address);
}

void WelcomeDialog::LinkButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                                             bool shouldDrawButtonAsDown)
{
    auto colour = findColour (juce::HyperlinkButton::textColourId);
    if (shouldDrawButtonAsHighlighted)
        colour = kAccentHoverColour.withAlpha (shouldDrawButtonAsDown ? 0.95f : 0.88f);

    g.setColour (colour);
    g.setFont (juce::Font (kTextHeight, juce::Font::bold));
    g.drawText (getButtonText(), getLocalBounds().reduced (1, 0), juce::Justification::centredLeft, true);
}

//==============================================================================
WelcomeDialog::WelcomeDialog (TelemetryClient& telemetryToUse, Config config)
    : telemetry (telemetryToUse),
      productName (telemetryToUse.getProductName().trim()),
      description (config.description.trim()),
      termsLink ("Terms & Privacy", config.termsUrl)
{
    // Must run before the component name and the toggle caption are built from it. The name was
    // trimmed, so one made only of spaces also gets the fallback.
    if (productName.isEmpty())
        productName = "Product";

    setName ("Welcome to " + productName);
    // The overlay takes clicks on the scrim itself, so they do not reach components behind it,
    // while its own children still get theirs.
    setInterceptsMouseClicks (true, true);

    consentToggle.setComponentID ("consentToggle");
    consentToggle.setLookAndFeel (&toggleLookAndFeel);
    consentToggle.setButtonText ("Help improve " + productName);
    consentToggle.setToggleState (false, juce::dontSendNotification);
    consentToggle.setColour (juce::ToggleButton::textColourId, kTextColour);
    consentToggle.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    consentToggle.setTooltip (TelemetryClient::getSummaryDisclosureText());
    addAndMakeVisible (consentToggle);

    termsLink.setComponentID ("termsLink");
    termsLink.setColour (juce::HyperlinkButton::textColourId, kAccentColour);
    termsLink.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (termsLink);

    continueButton.setComponentID ("continueButton");
    continueButton.setLookAndFeel (&buttonLookAndFeel);
    continueButton.getProperties().set ("isPrimary", true);
    continueButton.setColour (juce::TextButton::buttonColourId, kAccentColour);
    // drawButtonText picks the text colour by toggle state, so both states get the dark colour
    // that reads well on the accent face.
    continueButton.setColour (juce::TextButton::textColourOffId, kDialogColour);
    continueButton.setColour (juce::TextButton::textColourOnId, kDialogColour);
    continueButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    continueButton.onClick = [this] { complete(); };
    addAndMakeVisible (continueButton);
}

WelcomeDialog::~WelcomeDialog()
{
    // The controls only point at the look-and-feel members. Clearing the pointers before any
    // member is destroyed keeps this independent of the order of the fields in the class.
    consentToggle.setLookAndFeel (nullptr);
    continueButton.setLookAndFeel (nullptr);
}

bool WelcomeDialog::showIfNeeded()
{
    if (! telemetry.shouldShowWelcome())
        return false;

    // The heartbeat is opt-in: the toggle shows what the user chose for this consent text.
    consentToggle.setToggleState (telemetry.isTelemetryEnabled(), juce::dontSendNotification);
    setVisible (true);
    return true;
}

// Both stores come before hiding and before the callback, so onContinue runs with the choice
// already recorded. The toggle is read once, so the callback gets the same value that was stored.
void WelcomeDialog::complete()
{
    const auto consent = consentToggle.getToggleState();
    telemetry.setTelemetryEnabled (consent);
    telemetry.acknowledgeWelcome();
    setVisible (false);

    if (onContinue != nullptr)
        onContinue (consent);
}

juce::Rectangle<int> WelcomeDialog::getDialogBounds (juce::Rectangle<int> area) const
{
    // Leaves 12 pixels on both sides: an area 800 wide gives 540, one 400 wide gives 376, and one
    // under 24 gives 0.
    const auto boxWidth = juce::jmax (0, juce::jmin (area.getWidth() - 24, kMaximumBoxWidth));
    const auto textWidth = juce::jmax (1, boxWidth - 2 * kSideInset);
    const auto descriptionHeight = getWrappedTextHeight (description, textWidth, kTextHeight);
    const auto disclosureHeight =
        getWrappedTextHeight (TelemetryClient::getSummaryDisclosureText(), textWidth, kTextHeight);
    // With a description 40 high and a disclosure 60 high the box needs 40 + 60 + 151 = 251. An
    // area only 200 high caps it at 192.
    const auto boxHeight = juce::jmax (0,
                                       juce::jmin (area.getHeight() - 8,
                                                   juce::jmax (kMinimumDescriptionHeight, descriptionHeight)
                                                       + disclosureHeight + kFixedHeight));

    const auto inner = area.reduced (12, 4);
    return { inner.getX() + (inner.getWidth() - boxWidth) / 2,
             inner.getY() + (inner.getHeight() - boxHeight) / 2,
             boxWidth,
             boxHeight };
}

void WelcomeDialog::resized()
{
    auto box = getDialogBounds (getLocalBounds());
    box.removeFromTop (kHeaderHeight);

    // The row is 40 - 12 = 28 pixels high. Continue takes its 88 first and the link gets at most
    // 144 of the rest, so in a row 200 wide the link shrinks to 112.
    auto footerRow = box.removeFromBottom (kFooterHeight).reduced (kSideInset, 6);
    const auto rowWidth = footerRow.getWidth();
    continueButton.setBounds (footerRow.removeFromRight (kContinueWidth));
    termsLink.setBounds (footerRow.removeFromLeft (juce::jmin (rowWidth - kContinueWidth, kMaximumLinkWidth)));

    auto body = box.reduced (kSideInset, 10);
    // Equals the text width in getDialogBounds, box width less two side insets, so the texts wrap
    // here as they were measured there.
    const auto textWidth = body.getWidth();
    const auto descriptionHeight = getWrappedTextHeight (description, textWidth, kTextHeight);
    const auto disclosureHeight =
        getWrappedTextHeight (TelemetryClient::getSummaryDisclosureText(), textWidth, kTextHeight);

    // At full height the pieces from here on use description + 6 + 18 + 22 + disclosure, exactly
    // the body's height. In a capped box removeFromTop hands out only what is left, so the
    // disclosure is the first to shrink.
    descriptionArea = body.removeFromTop (juce::jmax (kMinimumDescriptionHeight, descriptionHeight));
    body.removeFromTop (6);
    headingArea = body.removeFromTop (18);
    consentToggle.setBounds (body.removeFromTop (22));
    disclosureArea = body.removeFromTop (disclosureHeight);
}

void WelcomeDialog::paint (juce::Graphics& g)
{
    g.fillAll (kScrimColour);

    // Worked out from the same size as in resized, so the box fits the text areas stored there.
    const auto box = getDialogBounds (getLocalBounds());
    const auto outline = outlineOf (box);

    g.setColour (kDialogColour);
    g.fillRoundedRectangle (outline, kCornerRadius);

    auto rest = box;
    const auto header = rest.removeFromTop (kHeaderHeight);
    const auto footer = rest.removeFromBottom (kFooterHeight);

    juce::Path headerBand;
    headerBand.addRoundedRectangle (header.toFloat().getX(),
                                    header.toFloat().getY(),
                                    header.toFloat().getWidth(),
                                    header.toFloat().getHeight(),
                                    kCornerRadius,
                                    kCornerRadius,
                                    true,
                                    true,
                                    false,
                                    false);
    g.setColour (kHeaderColour);
    g.fillPath (headerBand);

    g.setColour (kTextColour);
    g.setFont (juce::Font (22.0f, juce::Font::bold));
    g.drawFittedText ("Welcome to " + productName, header.reduced (kSideInset, 0), juce::Justification::centredLeft, 1);

    g.setColour (kFooterColour.withAlpha (0.72f));
    g.fillRect (footer);
    g.setColour (kBorderColour.withAlpha (0.38f));
    g.fillRect (box.getX() + 1, footer.getY(), juce::jmax (0, box.getWidth() - 2), 1);

    drawWrappedText (g, description, descriptionArea, kTextHeight, kTextColour);

    g.setColour (kAccentColour);
    g.setFont (juce::Font (16.0f, juce::Font::bold));
    g.drawFittedText ("Privacy", headingArea, juce::Justification::centredLeft, 1);

    drawWrappedText (g, TelemetryClient::getSummaryDisclosureText(), disclosureArea, kTextHeight,
                     kTextColour.withAlpha (0.90f));

    // Drawn last so that the border lies over the edges of the header band and of the footer,
    // whose corners are square.
    g.setColour (kBorderColour);
    g.drawRoundedRectangle (outline, kCornerRadius, 2.0f);
}
} // namespace tarvik
