#include "kit/dialogs/HelpDialog.h"

#include "kit/dialogs/DialogPalette.h"
#include "kit/services/SafeOpener.h"
#include "kit/services/TelemetryClient.h"

#include <cmath>

namespace tarvik
{
using namespace DialogPalette;

namespace
{
const juce::Colour kBackdropColour{ 0xb2000000 };
const juce::Colour kBoxColour{ 0xff11111b };
const juce::Colour kBandColour{ 0xff181926 };
const juce::Colour kSeparatorColour{ 0x805b6078 };
const juce::Colour kCardColour{ 0xff24273a };
const juce::Colour kUpdateColour{ 0xfff5bde6 };
const juce::Colour kQuietOutlineColour{ 0x995b6078 };

constexpr int kHeaderHeight = 55;
constexpr int kFooterHeight = 38;
constexpr float kCornerRadius = 6.0f;
constexpr int kCopiedHoldMs = 1200;

constexpr auto kWebsiteIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#cad3f5" stroke-width="1.8">)"
    R"(<circle cx="12" cy="12" r="8.5"/><path d="M3.5 12h17"/>)"
    R"(<path d="M12 3.5c2.4 2.3 3.6 5.2 3.6 8.5s-1.2 6.2-3.6 8.5c-2.4-2.3-3.6-5.2-3.6-8.5s1.2-6.2 3.6-8.5z"/></svg>)";

constexpr auto kDiscordIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#cad3f5" stroke-width="1.8">)"
    R"(<path d="M7 6.8c3.3-1.5 6.7-1.5 10 0 1.7 2.6 2.6 5.4 2.6 8.5-1.5 1.3-3.1 2.2-4.9 2.7l-1-1.7c-1.8.3-3.6.3-5.4 0)"
    R"(l-1 1.7c-1.8-.5-3.4-1.4-4.9-2.7 0-3.1.9-5.9 2.6-8.5z"/>)"
    R"(<circle cx="9.5" cy="12" r="1" fill="#cad3f5" stroke="none"/>)"
    R"(<circle cx="14.5" cy="12" r="1" fill="#cad3f5" stroke="none"/></svg>)";

constexpr auto kEmailIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#cad3f5" stroke-width="1.8">)"
    R"(<rect x="4" y="6" width="16" height="12" rx="2"/><path d="M5 8l7 5 7-5"/></svg>)";

constexpr auto kGuideIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#cad3f5" stroke-width="1.8")"
    R"( stroke-linejoin="round"><path d="M12 6.5C10.3 5.3 8 4.8 4 5v13c4-.2 6.3.3 8 1.5 1.7-1.2 4-1.7 8-1.5V5)"
    R"(c-4-.2-6.3.3-8 1.5z"/><path d="M12 6.5v13"/></svg>)";

void styleLink (SafeLinkButton& link, juce::Colour colour)
{
    link.setFont (juce::Font (14.0f, juce::Font::bold), false, juce::Justification::centredLeft);
    link.setColour (juce::HyperlinkButton::textColourId, colour);
    link.setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

juce::Rectangle<float> insetByHalf (juce::Rectangle<int> area)
{
    return { area.getX() + 0.5f,
             area.getY() + 0.5f,
             juce::jmax (0.0f, area.getWidth() - 1.0f),
             juce::jmax (0.0f, area.getHeight() - 1.0f) };
}
} // namespace

//==============================================================================
HelpDialog::LookAndFeel::LookAndFeel()
{
    setColour (juce::TextButton::buttonColourId, kCardColour);
    setColour (juce::TextButton::textColourOffId, kTextColour);
    setColour (juce::TextButton::textColourOnId, kTextColour);
    setColour (juce::ToggleButton::textColourId, kTextColour);
    setColour (juce::ToggleButton::tickColourId, kAccentColour);
    setColour (juce::TooltipWindow::backgroundColourId, kCardColour);
    setColour (juce::TooltipWindow::textColourId, kTextColour);
    setColour (juce::TooltipWindow::outlineColourId, kBorderColour);
}

void HelpDialog::LookAndFeel::drawButtonBackground (juce::Graphics& g,
                                                    juce::Button& button,
                                                    const juce::Colour&,
                                                    bool shouldDrawButtonAsHighlighted,
                                                    bool shouldDrawButtonAsDown)
{
    const auto r = insetByHalf (button.getLocalBounds());

    auto fill = kCardColour;
    if (shouldDrawButtonAsDown)
        fill = fill.brighter (0.15f);
    else if (shouldDrawButtonAsHighlighted)
        fill = fill.brighter (0.07f);

    g.setColour (fill);
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (button.hasKeyboardFocus (true) ? kAccentColour : kQuietOutlineColour);
    g.drawRoundedRectangle (r, 4.0f, 1.0f);
}

juce::Font HelpDialog::LookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return juce::Font (13.0f);
}

//==============================================================================
HelpDialog::Content::Content (HelpDialog& ownerDialog)
    : updateLink ("Download update", {}), owner (ownerDialog),
      mcpLink ("Set up Tarvik MCP", owner.config.makerLinks.mcpSetupUrl),
      termsLink ("Terms & Privacy", owner.config.makerLinks.termsUrl),
      noticesLink ("Third-party notices", owner.config.makerLinks.noticesUrl),
      extraLink (owner.config.extraLinkText, owner.config.extraLinkUrl)
{
    for (auto* link : { &updateLink, &mcpLink, &termsLink, &noticesLink, &extraLink })
    {
        styleLink (*link, kAccentColour);
        addAndMakeVisible (link);
    }

    styleLink (updateLink, kUpdateColour);

    telemetryToggle.setButtonText ("Help improve " + owner.config.productName);
    telemetryToggle.setTooltip (TelemetryClient::getSummaryDisclosureText());
    telemetryToggle.setClickingTogglesState (true);
    telemetryToggle.onClick = [this]
    {
        if (owner.onTelemetryToggled != nullptr)
            owner.onTelemetryToggled (telemetryToggle.getToggleState());
    };
    addAndMakeVisible (telemetryToggle);

    copyIdButton.setTooltip ("Copy this " + owner.config.productName + " MCP instance ID");
    copyIdButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    copyIdButton.onClick = [this] { copyInstanceId(); };
    addAndMakeVisible (copyIdButton);

    instanceIdLabel.setFont (juce::Font (13.0f));
    instanceIdLabel.setColour (juce::Label::textColourId, kTextColour);
    instanceIdLabel.setBorderSize ({});
    instanceIdLabel.setTitle ("Current instance ID");
    addAndMakeVisible (instanceIdLabel);
}

void HelpDialog::Content::copyInstanceId()
{
    if (instanceId.isEmpty())
        return;

    juce::SystemClipboard::copyTextToClipboard (instanceId);
    copyIdButton.setButtonText ("Copied");

    juce::Timer::callAfterDelay (kCopiedHoldMs,
                                 [safeThis = juce::Component::SafePointer<Content> (this)]
                                 {
                                     if (safeThis != nullptr)
                                         safeThis->copyIdButton.setButtonText ("Copy ID");
                                 });
}

int HelpDialog::Content::addText (
    const juce::String& text, int x, int y, int width, float fontHeight, juce::Colour colour, bool bold)
{
    juce::AttributedString attributed;
    attributed.append (text, juce::Font (fontHeight, bold ? juce::Font::bold : juce::Font::plain), colour);
    attributed.setLineSpacing (1.0f);
    attributed.setJustification (juce::Justification::topLeft);
    attributed.setWordWrap (juce::AttributedString::byWord);

    const auto wrapWidth = static_cast<float> (juce::jmax (1, width));
    auto textLayout = std::make_unique<juce::TextLayout>();
    textLayout->createLayout (attributed, wrapWidth);

    const auto height = static_cast<int> (std::ceil (textLayout->getHeight()));
    blocks.push_back ({ text,
                        std::move (textLayout),
                        { static_cast<float> (x), static_cast<float> (y), wrapWidth, static_cast<float> (height) } });
    return height;
}

void HelpDialog::Content::layout (int width)
{
    const auto& config = owner.config;
    const auto inner = juce::jmax (1, width - 40);
    const auto heading = [&] (const juce::String& text, int y)
    { return addText (text, 20, y, inner, 18.0f, kAccentColour, true); };
    const auto paragraph = [&] (const juce::String& text, int x, int y, int textWidth)
    { return addText (text, x, y, textWidth, 14.0f, kTextColour, false); };

    blocks.clear();
    updateLink.setVisible (latestVersion.isNotEmpty());
    updateCard = {};
    auto y = 20;

    if (latestVersion.isNotEmpty())
    {
        const auto wide = width > 519;
        updateCard = { 20, 20, inner, wide ? 64 : 90 };
        const auto textWidth = wide ? inner - 168 : inner - 24;
        updateLink.setBounds (wide ? juce::Rectangle<int> (inner - 130, 40, 138, 24)
                                   : juce::Rectangle<int> (32, 78, 138, 24));

        const auto titleHeight =
            addText ("Update available: v" + latestVersion, 32, 30, textWidth, 15.0f, kTextColour, true);
        addText ("Download the latest " + config.productName + " version.",
                 32,
                 titleHeight + 34,
                 textWidth,
                 13.0f,
                 kMutedTextColour,
                 false);
        y = updateCard.getHeight() + 44;
    }

    const auto keyColumn = juce::jmin (2 * inner / 5, 220);

    for (const auto& section : config.sections)
    {
        if (section.title.isNotEmpty())
            y += heading (section.title, y) + 8;

        if (section.body.isNotEmpty())
            y += paragraph (section.body, 20, y, inner) + 12;

        for (const auto& [key, value] : section.rows)
        {
            const auto keyHeight = paragraph (key, 20, y, keyColumn - 12);
            const auto valueHeight = paragraph (value, keyColumn + 20, y, inner - keyColumn);
            y += juce::jmax (22, keyHeight, valueHeight) + 2;
        }

        y += 12;
    }

    const auto hasMcpBlock = config.mcpDescription.isNotEmpty();
    for (auto* part : std::initializer_list<juce::Component*>{ &mcpLink, &copyIdButton, &instanceIdLabel })
        part->setVisible (hasMcpBlock);

    mcpCard = {};

    if (hasMcpBlock)
    {
        y += heading ("Tarvik MCP", y) + 8;
        y += paragraph (config.mcpDescription, 20, y, inner) + 12;

        const auto wide = width >= 460;
        const auto cardHeight = wide ? 58 : 88;
        mcpCard = { 20, y, inner, cardHeight };
        addText ("Current instance ID", 32, y + 8, inner - 24, 12.0f, kMutedTextColour, true);

        if (wide)
        {
            instanceIdLabel.setBounds (32, y + 28, inner - 112, 18);
            copyIdButton.setBounds (inner - 68, y + 17, 76, 24);
        }
        else
        {
            instanceIdLabel.setBounds (32, y + 28, inner - 24, 18);
            copyIdButton.setBounds (inner - 68, y + 56, 76, 24);
        }

        mcpLink.setBounds (20, y + cardHeight + 8, 190, 24);
        y += cardHeight + 56;
    }

    y += heading ("Privacy", y) + 8;
    telemetryToggle.setBounds (20, y, inner, 24);
    y += 32;

    if (const auto disclosure = TelemetryClient::getSummaryDisclosureText(); disclosure.isNotEmpty())
        y += paragraph (disclosure, 20, y, inner) + 12;

    termsLink.setBounds (20, y, 160, 24);
    y += 48;

    y += heading ("Third-party notices", y) + 8;
    const auto credits =
        config.creditsText.isEmpty() ? juce::String ("Built with JUCE.") : "Built with JUCE. " + config.creditsText;
    y += paragraph (credits, 20, y, inner) + 12;

    extraLink.setVisible (config.extraLinkUrl.isNotEmpty());
    if (extraLink.isVisible())
    {
        extraLink.setBounds (20, y, inner, 24);
        y += 32;
    }

    noticesLink.setBounds (20, y, 180, 24);

    setSize (width, y + 44);
    repaint();
}

void HelpDialog::Content::paint (juce::Graphics& g)
{
    const std::pair<juce::Rectangle<int>, juce::Colour> cards[]{ { updateCard, kUpdateColour },
                                                                 { mcpCard, kBorderColour } };

    for (const auto& [card, outline] : cards)
    {
        if (card.getWidth() <= 0 || card.getHeight() <= 0)
            continue;

        g.setColour (kCardColour);
        g.fillRoundedRectangle (card.toFloat(), kCornerRadius);
        g.setColour (outline);
        g.drawRoundedRectangle (insetByHalf (card), kCornerRadius, 1.0f);
    }

    for (const auto& block : blocks)
        block.textLayout->draw (g, block.area);
}

//==============================================================================
HelpDialog::HelpDialog (HelpDialogConfig dialogConfig) : config (std::move (dialogConfig))
{
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false, true, false);
    viewport.setSingleStepSizes (16, 48);
    viewport.setScrollBarThickness (6);
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, kAccentColour);
    addAndMakeVisible (viewport);

    closeButton.setComponentID ("closeButton");
    closeButton.onClick = [this] { close(); };
    closeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (closeButton);

    tooltipWindow.setLookAndFeel (&lookAndFeel);
    addChildComponent (tooltipWindow);

    setLookAndFeel (&lookAndFeel);
    setWantsKeyboardFocus (true);
    setTitle ("Help & Privacy");

    const auto& links = config.makerLinks;
    setupIcon (websiteButton, kWebsiteIcon, "Open Tarvik website", links.siteUrl);
    setupIcon (discordButton, kDiscordIcon, "Join Tarvik on Discord", links.communityUrl);
    setupIcon (emailButton, kEmailIcon, "Contact TARVIK support", {});
    setupIcon (guideButton, kGuideIcon, "Open " + config.productName + " user guide", config.guideUrl);

    emailButton.onClick = [this, contactPage = links.contactUrl]
    {
        if (onContactSupport != nullptr)
            onContactSupport();
        else
            SafeOpener::openWebAddress (contactPage);
    };

    guideButton.setVisible (config.guideUrl.isNotEmpty());
}

HelpDialog::~HelpDialog()
{
    viewport.setViewedComponent (nullptr, false);
    tooltipWindow.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

void HelpDialog::setupIcon (juce::DrawableButton& button,
                            const char* svgText,
                            const juce::String& tooltip,
                            const juce::String& address)
{
    auto normal = juce::Drawable::createFromSVG (*juce::parseXML (svgText));
    auto highlighted = normal->createCopy();
    highlighted->replaceColour (kTextColour, juce::Colours::white);

    button.setImages (normal.get(), highlighted.get(), highlighted.get());
    button.setTooltip (tooltip);
    button.setEdgeIndent (2);
    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    if (address.isNotEmpty())
        button.onClick = [address] { SafeOpener::openWebAddress (address); };

    addAndMakeVisible (button);
}

juce::Rectangle<int> HelpDialog::boxBounds (int width, int height)
{
    const auto margin = juce::jmin (juce::jmin (width, height) / 12, 40);
    const auto availableWidth = juce::jmax (0, width - 2 * margin);
    const auto availableHeight = juce::jmax (0, height - 2 * margin);
    const auto boxWidth = juce::jmin (availableWidth, 880);
    const auto boxHeight = juce::jmin (availableHeight, 680);
    return {
        margin + (availableWidth - boxWidth) / 2, margin + (availableHeight - boxHeight) / 2, boxWidth, boxHeight
    };
}

void HelpDialog::paint (juce::Graphics& g)
{
    g.fillAll (kBackdropColour);

    const auto box = boxBounds (getWidth(), getHeight());
    const auto bx = box.getX();
    const auto by = box.getY();
    const auto bw = box.getWidth();
    const auto bh = box.getHeight();

    g.setColour (kBoxColour);
    g.fillRoundedRectangle (box.toFloat(), kCornerRadius);

    g.setColour (kBandColour);
    g.fillRoundedRectangle (juce::Rectangle<int> (bx, by, bw, kHeaderHeight).toFloat(), kCornerRadius);
    g.fillRect (bx, by + 6, bw, kHeaderHeight - 6);

    g.setColour (kTextColour);
    g.setFont (juce::Font (22.0f, juce::Font::bold));
    g.drawFittedText ("Help & Privacy",
                      { bx + 25, by, juce::jmax (1, bw - 265), kHeaderHeight },
                      juce::Justification::centredLeft,
                      1,
                      0.75f);

    g.setColour (kBandColour);
    g.fillRect (bx, by + bh - kFooterHeight, bw, kFooterHeight);
    g.setColour (kSeparatorColour);
    g.fillRect (bx, by + bh - kFooterHeight, bw, 1);

    const auto versionWidth = juce::jmin (juce::jmax (0, bw - 50), 90);
    g.setColour (kMutedTextColour);
    g.setFont (juce::Font (12.0f));
    g.drawText (
        "v" + config.version,
        juce::Rectangle<int>{
            bx + 25 + juce::jmax (0, bw - 50) - versionWidth, by + bh - kFooterHeight, versionWidth, kFooterHeight },
        juce::Justification::centredRight,
        true);

    g.setColour (kBorderColour);
    g.drawRoundedRectangle (insetByHalf (box), kCornerRadius, 1.0f);
}

bool HelpDialog::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! modifiers.isShiftDown() && ! modifiers.isCtrlDown() &&
        ! modifiers.isAltDown())
    {
        close();
        return true;
    }

    return viewport.keyPressed (key);
}

void HelpDialog::resized()
{
    const auto box = boxBounds (getWidth(), getHeight());
    const auto closeX = box.getX() + juce::jmax (0, box.getWidth() - 50) - 43;
    const auto topY = box.getY() + 15;
    closeButton.setBounds (closeX, topY, 68, 24);

    const auto hasGuide = config.guideUrl.isNotEmpty();
    auto iconX = closeX - (hasGuide ? 132 : 102);
    for (auto* icon : { &websiteButton, &discordButton, &emailButton, &guideButton })
    {
        if (icon == &guideButton && ! hasGuide)
            continue;

        icon->setBounds (iconX, topY, 24, 24);
        iconX += 30;
    }

    const auto margin = juce::jmin (juce::jmin (getWidth(), getHeight()) / 12, 40);
    const auto header = juce::jmin (kHeaderHeight, juce::jmax (0, getHeight() - 2 * margin));
    const auto footer = juce::jmin (kFooterHeight, box.getHeight() - header);
    viewport.setBounds (box.getX() + 10,
                        box.getY() + header + 10,
                        juce::jmax (0, box.getWidth() - 20),
                        juce::jmax (0, box.getHeight() - header - footer - 20));

    content.layout (juce::jmax (1, viewport.getWidth() - 12));
    repaint();
}

void HelpDialog::close()
{
    setVisible (false);

    if (onClose != nullptr)
        onClose();
}
} // namespace tarvik
