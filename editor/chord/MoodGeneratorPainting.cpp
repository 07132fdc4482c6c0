// The mood panel's look: subtitle, legend (which leaves the hit zones behind), the option
// toggles and the combo box colours. The frame, header and title are the shared panel's.

#include "editor/chord/MoodGeneratorComponent.h"

#include "editor/chord/MoodPanelTables.h"
#include "editor/widgets/EditorPalette.h"
#include "editor/widgets/WidgetPainting.h"

namespace
{
using namespace EditorPalette;

constexpr auto kSubtitle = "Each mood uses a unique scale with matched voicing. Generates 5 section ideas.";

constexpr int kMargin = 25;
// The subtitle is 14 high and so ends at 204, two pixels above the legend's first divider.
constexpr int kSubtitleY = 190;
constexpr int kLegendTop = 206;
// Rows advance by 20 while their text takes 16, leaving air between the lines.
constexpr int kRowHeight = 20;
constexpr int kCellHeight = 16;

// One vertical strip of the legend. The header and the cells under it take their position from the
// same entry, so they stay aligned.
struct Column
{
    const char* header;
    int x;
    int width;
};

// clang-format off
constexpr Column kMoodColumn  { "MOOD",      25,  80 };
// The columns touch: each x is the previous x plus its width (25 + 80 = 105, 105 + 125 = 230).
// Widening one means shifting those after it. The keys column's width limits only its header, as
// the chips are laid out by their own text widths.
constexpr Column kScaleColumn { "SCALE",     105, 125 };
constexpr Column kTempoColumn { "BPM",       230, 70 };
constexpr Column kBarsColumn  { "BARS",      300, 35 };
constexpr Column kKeysColumn  { "MOOD KEYS", 335, 140 };
// clang-format on
constexpr Column kColumns[] { kMoodColumn, kScaleColumn, kTempoColumn, kBarsColumn, kKeysColumn };

// Legend cell colours, by what the column shows.
constexpr auto kMoodNameColour = kAccent;
constexpr auto kScaleColour = kText;
constexpr auto kTempoColour = kBusy;
constexpr auto kBarsColour = kBassLayer;
constexpr auto kKeyColour = kSuccess;

// The cast picks the overload that takes alpha as a byte; a plain int would be ambiguous with the
// float one. 0x8a is about 54% and 0x6b about 42%, so the selected row stands out more than the
// hovered one.
const auto kSelectedRowBand = juce::Colour (kSurfaceHover).withAlpha ((juce::uint8) 0x8a);
const auto kHoveredRowBand = juce::Colour (kSurfaceHover).withAlpha ((juce::uint8) 0x6b);
const auto kSelectedKeyColour = juce::Colour (kText).withAlpha ((juce::uint8) 0xeb);

// How strongly a row's text shows, by its state: the colours stay the same and only the alphas
// drop from selected to hovered to other rows.
struct RowAlphas
{
    float mood;
    float scale;
    float others; // tempo, bars and keys
};

constexpr RowAlphas kSelectedRow { 1.0f, 0.85f, 1.0f };
constexpr RowAlphas kHoveredRow { 0.95f, 0.8f, 0.95f };
constexpr RowAlphas kOtherRow { 0.85f, 0.65f, 0.8f };

// Scales the alpha the colour already has, instead of replacing it.
juce::Colour withAlpha (juce::uint32 colour, float alpha)
{
    return juce::Colour (colour).withMultipliedAlpha (alpha);
}

// Draws in whatever font the context currently has, so the caller sets it first. Text too long for
// the column ends in an ellipsis.
void drawCell (juce::Graphics& g, const juce::String& text, const Column& column, int y, juce::Colour colour)
{
    g.setColour (colour);
    g.drawText (text, column.x, y, column.width, kCellHeight, juce::Justification::centredLeft, true);
}

void drawDivider (juce::Graphics& g, int y, int width)
{
    g.setColour (juce::Colour (kSurfacePressed));
    g.drawLine ((float) kMargin, (float) y, (float) (width - kMargin), (float) y, 1.0f);
}

// Option toggles.
constexpr float kDisabledFillAlpha = 0.48f;
constexpr float kDisabledTextAlpha = 0.45f;
constexpr float kMarkerSize = 8.0f;
constexpr float kMarkerX = 10.0f;
} // namespace

//==============================================================================
void MoodGeneratorComponent::paint (juce::Graphics& g)
{
    // The shared panel is painted first, so that the subtitle and legend end up on top of it.
    PanelComponent::paint (g);

    const auto width = getWidth();
    g.setColour (juce::Colour (kMutedText));
    g.setFont (juce::Font (11.0f));
    g.drawText (kSubtitle, kMargin, kSubtitleY, width - 2 * kMargin, 14, juce::Justification::centredLeft, true);

    drawDivider (g, kLegendTop, width);
    paintLegend (g);
}

void MoodGeneratorComponent::paintLegend (juce::Graphics& g)
{
    // The zones are rebuilt by each paint, in step with the rows drawn. Without clearing, old ones
    // would pile up and keep catching clicks.
    moodRowZones.clear();
    keyZones.clear();

    const auto width = getWidth();
    const auto selectedMood = moodBox.getText();
    const auto selectedKey = keyBox.getText();
    const juce::Font titleFont (14.0f, juce::Font::bold);
    const juce::Font headerFont (10.0f);
    const juce::Font rowFont (13.0f);
    const auto separatorWidth = rowFont.getStringWidthFloat (", ");

    // Traced for a first group of three rows: title at 214, headers at 231, rows at 244, 264 and
    // 284, y then 304. The next group has its divider at 308 and its title at 316.
    int y = kLegendTop;
    bool firstGroup = true;

    for (const auto& group : MoodPanelTables::legendGroups())
    {
        // The first group's divider has already been drawn by paint, at the legend's top.
        if (!firstGroup)
        {
            y += 4;
            drawDivider (g, y, width);
        }
        firstGroup = false;

        y += 8;
        g.setColour (juce::Colour (kAccent));
        g.setFont (titleFont);
        g.drawText (group.title, kMargin, y, width - 2 * kMargin, 18, juce::Justification::centredLeft, true);

        y += 17;
        g.setColour (juce::Colour (kMutedText));
        g.setFont (headerFont);
        for (const auto& column : kColumns)
            g.drawText (column.header, column.x, y, column.width, 12, juce::Justification::centredLeft, true);

        y += 13;
        // Set once for all rows of the group: the cells and key chips rely on it, so nothing in
        // the row loop may change the font.
        g.setFont (rowFont);

        for (const auto& row : group.rows)
        {
            const juce::String mood (row.mood);
            const auto selected = mood == selectedMood;
            const auto hovered = mood == hoveredMood;
            // Selected wins over hovered, so pointing at the selected row does not dim it.
            const auto& alphas = selected ? kSelectedRow : hovered ? kHoveredRow : kOtherRow;

            // Starts one pixel above the text and is as high as the row step, so neighbouring
            // bands meet without gap or overlap: 243 to 263, then 263 to 283. At the sides it
            // reaches 4 pixels beyond the margin.
            const juce::Rectangle<int> band (21, y - 1, width - 42, kRowHeight);
            if (selected || hovered)
            {
                g.setColour (selected ? kSelectedRowBand : kHoveredRowBand);
                g.fillRect (band);
            }
            // Kept for every row, whether or not its band was filled, since each row can be
            // clicked.
            moodRowZones.push_back ({ band, mood });

            drawCell (g, mood, kMoodColumn, y, withAlpha (kMoodNameColour, alphas.mood));
            drawCell (g, row.scale, kScaleColumn, y, withAlpha (kScaleColour, alphas.scale));
            drawCell (g, row.tempo, kTempoColumn, y, withAlpha (kTempoColour, alphas.others));
            // Asked of the generator, so the legend shows the same count that choosing the mood
            // selects.
            drawCell (g, juce::String (generator.getSuggestedBars (mood)), kBarsColumn, y,
                      withAlpha (kBarsColour, alphas.others));

            const auto keys = MoodPanelTables::legendKeys (row);
            const auto keyColour = withAlpha (kKeyColour, alphas.others);
            // Kept as a float so that fractional text widths add up exactly; only the hit zones
            // are rounded.
            auto x = (float) kKeysColumn.x;

            for (int i = 0; i < keys.size(); ++i)
            {
                const auto& key = keys[i];
                const auto keyWidth = rowFont.getStringWidthFloat (key);
                // The zone reaches 2 pixels past the text on both sides: a key at x 335 and 9.6
                // wide gets 333 to 347.
                keyZones.push_back (
                    { { juce::roundToInt (x - 2.0f), y - 1, juce::roundToInt (keyWidth + 4.0f), kRowHeight },
                      mood,
                      key });

                // The row is tested along with the key, because the same key name can stand in
                // several rows. A hovered chip takes precedence over the selected one.
                if (hovered && key == hoveredKey)
                    g.setColour (juce::Colour (kText));
                else if (selected && key == selectedKey)
                    g.setColour (kSelectedKeyColour);
                else
                    g.setColour (keyColour);

                // The extra pixel of width keeps rounding from cutting the text, but x moves on by
                // the measured width alone.
                g.drawText (key, juce::Rectangle<float> (x, (float) y, keyWidth + 1.0f, (float) kCellHeight),
                            juce::Justification::centredLeft, false);
                x += keyWidth;

                if (i < keys.size() - 1)
                {
                    // Set again because a highlighted key may have changed the colour, and the
                    // comma should not share the highlight.
                    g.setColour (keyColour);
                    g.drawText (", ", juce::Rectangle<float> (x, (float) y, separatorWidth + 1.0f, (float) kCellHeight),
                                juce::Justification::centredLeft, false);
                    x += separatorWidth;
                }
            }

            y += kRowHeight;
        }
    }
}

//==============================================================================
void MoodGeneratorComponent::HarmonicOptionButtonLookAndFeel::drawButtonBackground (juce::Graphics& g,
                                                                                    juce::Button& button,
                                                                                    const juce::Colour&, bool over,
                                                                                    bool down)
{
    // Inset by half a pixel for a crisp outline; jmax keeps a button without size from giving
    // negative dimensions.
    const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax (0.0f, (float) button.getWidth() - 1.0f),
                                    juce::jmax (0.0f, (float) button.getHeight() - 1.0f));
    // The background colour passed in is ignored; the button's accent is mixed in instead.
    const auto accent = button.findColour (optionAccentColourId);
    const auto on = button.getToggleState();

    juce::Colour fill;
    // On comes first, then pressed, then hovered, so hovering over a button that is on changes
    // nothing.
    if (on)
    {
        fill = juce::Colour (kSurface).interpolatedWith (juce::Colour (kMutedOutline), 0.28f);
        if (down)
            fill = fill.darker (0.08f);
    }
    else if (down)
    {
        fill = juce::Colour (kSurfacePressed);
    }
    else if (over)
    {
        fill = juce::Colour (kSurfaceHover).interpolatedWith (accent, 0.10f);
    }
    else
    {
        fill = juce::Colour (kSurface).interpolatedWith (accent, 0.06f);
    }

    constexpr auto radius = WidgetPainting::kCornerRadius;
    // The disabled alpha applies to the fill here and to the text in drawButtonText; the outline
    // and marker have fixed alphas.
    g.setColour (fill.withMultipliedAlpha (WidgetPainting::enabledAlpha (button, kDisabledFillAlpha)));
    g.fillRoundedRectangle (r, radius);

    // On a button 28 high the marker covers 10 to 18 both across and down.
    const juce::Rectangle<float> marker (kMarkerX, r.getCentreY() - kMarkerSize / 2.0f, kMarkerSize, kMarkerSize);

    if (on)
    {
        g.setColour (accent.withAlpha (0.74f));
        g.drawRoundedRectangle (r, radius, 1.1f);
        g.setColour (accent);
        g.fillEllipse (marker);
    }
    else
    {
        g.setColour (juce::Colour (kMutedOutline).withAlpha (0.70f));
        g.drawRoundedRectangle (r, radius, 1.0f);
        g.setColour (juce::Colour (kSecondaryText).withAlpha (0.60f));
        g.drawEllipse (marker, 1.0f);
    }
}

void MoodGeneratorComponent::HarmonicOptionButtonLookAndFeel::drawButtonText (juce::Graphics& g,
                                                                              juce::TextButton& button, bool, bool)
{
    const auto height = button.getHeight();
    // The font grows with the button up to 14: a height of 20 gives 11.6, while 28 would give
    // 16.24 and is capped.
    g.setFont (juce::Font (juce::jmin ((float) height * 0.58f, 14.0f), juce::Font::bold));

    const auto colourId =
        button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    g.setColour (
        button.findColour (colourId).withMultipliedAlpha (WidgetPainting::enabledAlpha (button, kDisabledTextAlpha)));

    // The text keeps clear of the marker on the left.
    const auto available = juce::jmax (0, button.getWidth() - 16);
    // At width 127, available is 111 and the text runs from x 22 for 97 pixels, 4 clear of the
    // marker's end at 18. On a very narrow button the marker space takes all that is available,
    // and the text width falls to 0, not below.
    const auto markerSpace = juce::jmin (14, available);
    g.drawFittedText (button.getButtonText(), 8 + markerSpace, 0, available - markerSpace, height,
                      juce::Justification::centred, 1);
}

//==============================================================================
void styleMoodComboBox (juce::ComboBox& box)
{
    // Colours set on the box itself take precedence over those of its look and feel.
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (kBackground));
    box.setColour (juce::ComboBox::outlineColourId, juce::Colour (kMutedOutline));
    box.setColour (juce::ComboBox::textColourId, juce::Colour (kText));
    box.setColour (juce::ComboBox::arrowColourId, juce::Colour (kAccent));
}
