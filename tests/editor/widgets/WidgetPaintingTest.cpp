// The editor's look-and-feels and panels painted into images (no display): the colours,
// alphas and geometry of each state, probed pixel by pixel.

#include "editor/widgets/AutoAdvanceButton.h"
#include "editor/widgets/ConfirmationDialog.h"
#include "editor/widgets/CustomLookAndFeel.h"
#include "editor/widgets/EditorColourIds.h"
#include "editor/widgets/ModalScrimComponent.h"
#include "editor/widgets/OutputPillLookAndFeel.h"
#include "editor/widgets/RoleTabLookAndFeel.h"
#include "editor/widgets/SectionRenameDialog.h"
#include "editor/widgets/SvgResources.h"
#include "tests/editor/widgets/WidgetTestSupport.h"

#include <cmath>

using namespace velmoran::test;
using namespace EditorPalette;

namespace
{
// The size is shared by prepare, which lays the button out, paintButton, which makes the image,
// and expectButton, which works out its probes from it. With 100 x 30 the fill is read at (50, 15)
// and the bottom right corner at (99, 29).
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 30;
constexpr juce::uint32 kOnColour = 0xFF3A5A7A;
// Deliberately not the kBodyLayer that prepare sets as the plain accent: voice tabs must show this
// one and output pills the other, so a painter reading the wrong colour id fails.
constexpr juce::uint32 kRoleAccent = kBassLayer;

juce::Colour colour (juce::uint32 argb)
{
    return juce::Colour (argb);
}

// One row of input for a painter. The on and enabled flags are set on the button itself, while
// over and down are passed to the drawing call, so no mouse is needed. In the table a pressed
// button is also hovered, as under a real pointer, and the name labels failures.
struct ButtonState
{
    const char* name;
    bool on, over, down, enabled;
};

// clang-format off
constexpr ButtonState kButtonStates[] = {
    { "off",           false, false, false, true },
    { "off, over",     false, true,  false, true },
    { "off, down",     false, true,  true,  true },
    { "on",            true,  false, false, true },
    { "on, over",      true,  true,  false, true },
    { "on, down",      true,  true,  true,  true },
    { "off, disabled", false, false, false, false },
    { "on, disabled",  true,  false, false, false },
};
// clang-format on

void prepare (juce::TextButton& button, const ButtonState& state)
{
    // Sets every colour the painters below are expected to read from the button, so the expected
    // values do not lean on a look-and-feel's defaults.
    button.setBounds (0, 0, kButtonWidth, kButtonHeight);
    button.setColour (juce::TextButton::buttonColourId, colour (kSurface));
    button.setColour (juce::TextButton::buttonOnColourId, colour (kOnColour));
    button.setColour (EditorColourIds::roleAccentColourId, colour (kRoleAccent));
    button.setColour (EditorColourIds::accentColourId, colour (kBodyLayer));
    button.setToggleState (state.on, juce::dontSendNotification);
    button.setEnabled (state.enabled);
}

juce::Image paintButton (juce::LookAndFeel& lookAndFeel, juce::TextButton& button, const ButtonState& state)
{
    return paintOnBackground (kButtonWidth, kButtonHeight, [&] (juce::Graphics& g) {
        // The background argument stays kSurface even for a button that is on. An expected
        // kOnColour can therefore only come from the button's own buttonOnColourId.
        lookAndFeel.drawButtonBackground (g, button, colour (kSurface), state.over, state.down);
    });
}

// Probes shared by every button painter: the fill in the middle, the outline over the half
// pixel of fill at the top edge, and a rounded corner that leaves the background alone.
void expectButton (const juce::Image& image, juce::Colour fill, juce::Colour outline)
{
    // Layers are listed from the bottom up, each with its coverage, and the last number of a probe
    // is its tolerance. The top row mixes half a pixel of fill with a full outline, which fits a
    // shape starting at y 0.5 with a 1-pixel line centred on its edge, covering y 0 to 1.
    const PixelProbe probes[] = {
        { "fill", kButtonWidth / 2, kButtonHeight / 2, layered ({ { fill, 1.0f } }), 2 },
        { "outline", kButtonWidth / 2, 0, layered ({ { fill, 0.5f }, { outline, 1.0f } }), 3 },
        { "rounded corner", 0, 0, kCanvas, 1 },
        { "rounded corner, bottom right", kButtonWidth - 1, kButtonHeight - 1, kCanvas, 1 },
    };
    expectPixels (image, probes);
}

TEST (WidgetPainting, MainLookAndFeelColours)
{
    CustomLookAndFeel lookAndFeel;
    const std::pair<int, juce::uint32> colours[] = {
        { juce::Label::textColourId, kText },
        { juce::ComboBox::outlineColourId, kMutedOutline },
        { juce::ComboBox::focusedOutlineColourId, kFocusRing },
        { juce::TextEditor::focusedOutlineColourId, kFocusRing },
        { juce::ScrollBar::thumbColourId, kMutedOutline },
    };
    // The comparison is exact and includes the alpha. The id is printed in hex, the form in which
    // JUCE's headers define colour ids.
    for (const auto& [id, argb] : colours)
        EXPECT_EQ (lookAndFeel.findColour (id).getARGB(), argb) << std::hex << id;
}

TEST (WidgetPainting, MainButtonsInEveryState)
{
    CustomLookAndFeel lookAndFeel;

    for (const auto& state : kButtonStates)
    {
        SCOPED_TRACE (state.name);
        juce::TextButton button;
        prepare (button, state);

        // The order matters: hover brightens first, a press darkens the result, and the alpha
        // comes last. The "down" rows are also hovered, so they go through both changes, for
        // example kSurface.brighter (0.08f).darker (0.12f).
        auto fill = state.on ? colour (kOnColour) : colour (kSurface);
        if (state.over)
            fill = fill.brighter (0.08f);
        if (state.down)
            fill = fill.darker (0.12f);
        fill = fill.withMultipliedAlpha (state.enabled ? 1.0f : 0.48f);
        // An on button's outline starts from the plain on colour, untouched by hover or press. An
        // off button's outline starts from the finished fill, so when disabled it is dimmed twice:
        // 0.48 from the fill times 0.34 gives an alpha of about 0.16.
        const auto outline = (state.on ? colour (kOnColour) : fill.brighter (0.35f))
                                 .withMultipliedAlpha (state.enabled ? 0.7f : 0.34f);

        expectButton (paintButton (lookAndFeel, button, state), fill, outline);
    }
}

TEST (WidgetPainting, ConnectedEdgesSquareTheirCorners)
{
    CustomLookAndFeel custom;
    OutputPillLookAndFeel pill;
    const ButtonState off { "off", false, false, false, true };

    struct Case
    {
        int edges;
        bool topLeftSquare, topRightSquare, bottomLeftSquare, bottomRightSquare;
    };
    // A corner is square as soon as one of the two edges meeting there is connected.
    // ConnectedOnLeft squares both left corners, ConnectedOnTop both top ones, and left with right
    // together all four.
    const Case cases[] = {
        { juce::Button::ConnectedOnLeft, true, false, true, false },
        { juce::Button::ConnectedOnRight, false, true, false, true },
        { juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight, true, true, true, true },
        { juce::Button::ConnectedOnTop, true, true, false, false },
    };

    // The casts give both entries one pointer type; the braces could not form a list from two
    // different ones.
    for (auto* lookAndFeel : { static_cast<juce::LookAndFeel*> (&custom), static_cast<juce::LookAndFeel*> (&pill) })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE ("edges " + juce::String (c.edges));
            juce::TextButton button;
            // A new button for each case, so no connected edge carries over from the case before.
            prepare (button, off);
            button.setConnectedEdges (c.edges);
            const auto image = paintButton (*lookAndFeel, button, off);

            // Any paint on the corner pixel counts as square, even partial coverage, because the
            // pixel is compared exactly with the bare canvas.
            const auto corner = [&image] (int x, int y) { return image.getPixelAt (x, y).getARGB() != kCanvas; };
            EXPECT_EQ (corner (0, 0), c.topLeftSquare);
            EXPECT_EQ (corner (kButtonWidth - 1, 0), c.topRightSquare);
            EXPECT_EQ (corner (0, kButtonHeight - 1), c.bottomLeftSquare);
            EXPECT_EQ (corner (kButtonWidth - 1, kButtonHeight - 1), c.bottomRightSquare);
        }
    }
}

TEST (WidgetPainting, VoiceTabsInEveryState)
{
    RoleTabLookAndFeel lookAndFeel;

    // A press outranks hover here. An on tab ignores hover altogether and changes only when
    // pressed, to kSurfacePressed. An off tab takes the hover colour when hovered and a darker
    // version of it when pressed.
    for (const auto& state : kButtonStates)
    {
        SCOPED_TRACE (state.name);
        juce::TextButton button;
        prepare (button, state);

        juce::Colour fill;
        if (state.on)
            fill = state.down ? colour (kSurfacePressed) : colour (kOnColour);
        else if (state.down)
            fill = colour (kSurfaceHover).darker (0.08f);
        else
            fill = state.over ? colour (kSurfaceHover) : colour (kSurface);
        // Disabled tabs keep slightly more of their fill than the other buttons, 0.52 against
        // 0.48.
        fill = fill.withMultipliedAlpha (state.enabled ? 1.0f : 0.52f);
        // The outline has no enabled factor: it keeps its strength on a disabled tab while the
        // fill fades.
        const auto outline = state.on ? colour (kRoleAccent) : colour (kMutedOutline).withAlpha (0.76f);

        const auto image = paintButton (lookAndFeel, button, state);
        expectButton (image, fill, outline);

        // The accent bar inside the left edge, 4 pixels short of top and bottom.
        const auto bar = state.on ? layered ({ { fill, 1.0f }, { colour (kRoleAccent), 1.0f } })
                                  : layered ({ { fill, 1.0f } });
        // At 30 pixels high the bar runs from y 4 to y 26, so the probes at 6 and 23 sit just
        // inside its ends, and the one at x 5 shows that it has ended by then. For an off tab the
        // same points must show plain fill, which proves that no bar is drawn. A disabled tab that
        // is on still has the bar at full strength over its faded fill.
        const PixelProbe barProbes[] = {
            { "bar", 2, kButtonHeight / 2, bar, 2 },
            { "bar, upper end", 2, 6, bar, 2 },
            { "bar, lower end", 2, kButtonHeight - 7, bar, 2 },
            { "right of the bar", 5, kButtonHeight / 2, layered ({ { fill, 1.0f } }), 2 },
        };
        expectPixels (image, barProbes);
    }
}

TEST (WidgetPainting, OutputPillsInEveryState)
{
    OutputPillLookAndFeel lookAndFeel;

    for (const auto& state : kButtonStates)
    {
        SCOPED_TRACE (state.name);
        juce::TextButton button;
        prepare (button, state);

        // Hover changes only an off pill. An off pill that is pressed takes the hover colour and
        // then the darkening, while an on pill darkens its on colour directly.
        juce::Colour fill;
        if (state.on)
            fill = colour (kOnColour);
        else
            fill = (state.over || state.down) ? colour (kSurfaceHover) : colour (kSurface);
        if (state.down)
            fill = fill.darker (0.08f);
        fill = fill.withMultipliedAlpha (state.enabled ? 1.0f : 0.48f);
        // The accent here is the one prepare set under accentColourId, not the role accent of the
        // voice tabs. Neither outline fades when the pill is disabled.
        const auto outline = state.on ? colour (kBodyLayer) : colour (kMutedOutline).withAlpha (0.7f);

        expectButton (paintButton (lookAndFeel, button, state), fill, outline);
    }
}

TEST (WidgetPainting, AutoAdvanceButtonInEveryState)
{
    const auto accent = colour (kAccent);

    for (const auto& state : kButtonStates)
    {
        SCOPED_TRACE (state.name);
        // This button paints itself, so the test calls its paintButton directly with the hover and
        // press flags. It is given no colours, and the expected ones are all built from the editor
        // palette.
        AutoAdvanceButton button;
        button.setBounds (0, 0, 140, 28);
        button.setToggleState (state.on, juce::dontSendNotification);
        button.setEnabled (state.enabled);
        const auto image = paintOnBackground (140, 28, [&] (juce::Graphics& g) { button.paintButton (g, state.over, state.down); });

        juce::Colour fill, outline;
        if (state.on)
        {
            // An on button ignores hover: its fill is the surface moved 28 % towards the muted
            // outline, darkened only by a press.
            fill = colour (kSurface).interpolatedWith (colour (kMutedOutline), 0.28f);
            if (state.down)
                fill = fill.darker (0.08f);
            outline = accent.withAlpha (0.74f);
        }
        else
        {
            // A press wins over hover and uses a plain colour. The other two fills are tinted with
            // the accent, 10 % when hovered and 6 % when idle.
            fill = state.down   ? colour (kSurfacePressed)
                   : state.over ? colour (kSurfaceHover).interpolatedWith (accent, 0.1f)
                                : colour (kSurface).interpolatedWith (accent, 0.06f);
            outline = colour (kMutedOutline).withAlpha (0.7f);
        }
        // Only the fill fades here; the outline and the indicator are expected at the same
        // strength on a disabled button.
        fill = fill.withMultipliedAlpha (state.enabled ? 1.0f : 0.48f);

        // Indicator: an 8-pixel circle at x 10, centred vertically; filled when on, a ring when off.
        const auto indicatorCentre = state.on ? layered ({ { fill, 1.0f }, { accent, 1.0f } }) : layered ({ { fill, 1.0f } });
        // The circle spans x 10 to 18 and, in a height of 28, y 10 to 18, which puts its centre at
        // (14, 14). When off, that centre must show bare fill. The probe at x 8 catches an
        // indicator that starts too far left.
        const PixelProbe probes[] = {
            { "fill", 3, 14, layered ({ { fill, 1.0f } }), 2 },
            { "outline", 70, 0, layered ({ { fill, 0.5f }, { outline, 1.0f } }), 3 },
            { "indicator centre", 14, 14, indicatorCentre, 2 },
            { "left of the indicator", 8, 14, layered ({ { fill, 1.0f } }), 2 },
        };
        expectPixels (image, probes);
        if (! state.on)
        {
            // The point lies on the circle's left edge, where the thin line covers about half a
            // pixel. Its alpha of 0.6 then counts for about 0.3, and the wider tolerance of 12
            // allows for antialiasing.
            const auto ring = layered ({ { fill, 1.0f }, { colour (kSecondaryText).withAlpha (0.6f), 0.5f } });
            EXPECT_TRUE (colourNear (image, { 10.0f, 14.0f }, juce::Colour (ring), 12));
        }

        // On text is the accent moved 52 % towards the normal text colour, off text the secondary
        // colour moved 40 % towards the accent. Disabled text fades by its own factor, 0.45, not
        // the fill's 0.48.
        const auto text = (state.on ? accent.interpolatedWith (colour (kText), 0.52f)
                                    : colour (kSecondaryText).interpolatedWith (accent, 0.4f))
                              .withMultipliedAlpha (state.enabled ? 1.0f : 0.45f);
        // Only pixels fully covered by a glyph reach the text colour, as antialiased edges blend
        // with the fill. A handful is therefore enough, and the check does not depend on the exact
        // letter shapes.
        EXPECT_GT (countNear (image, { 22, 0, 110, 28 }, juce::Colour (layered ({ { fill, 1.0f }, { text, 1.0f } })), 6), 5)
            << "text in its colour, right of the indicator";
        // The strip covers x 19 to 21, after the circle's end at 18 and before the text area at
        // 22. It leaves out the top and bottom two rows, where the outline runs.
        EXPECT_EQ (countNear (image, { 19, 2, 3, 24 }, juce::Colour (layered ({ { fill, 1.0f }, { text, 1.0f } })), 6), 0)
            << "nothing between the indicator and the text";
    }
}

TEST (WidgetPainting, TextFieldsFilledAndOutlinedUnlessFocused)
{
    CustomLookAndFeel lookAndFeel;

    for (const auto enabled : { true, false })
    {
        SCOPED_TRACE (enabled ? "enabled" : "disabled");
        // The field is in no window and so cannot have the focus, which makes this the unfocused
        // outline. The two drawing calls follow in the order fill, outline, since the outline must
        // lie on top.
        juce::TextEditor field;
        field.setBounds (0, 0, 120, 28);
        field.setEnabled (enabled);
        field.setColour (juce::TextEditor::backgroundColourId, colour (kSurface));
        field.setColour (juce::TextEditor::outlineColourId, colour (kMutedOutline));

        const auto image = paintOnBackground (120, 28, [&] (juce::Graphics& g) {
            lookAndFeel.fillTextEditorBackground (g, 120, 28, field);
            lookAndFeel.drawTextEditorOutline (g, 120, 28, field);
        });

        // Fill and outline fade by different factors when disabled, 0.48 and 0.42.
        const auto fill = colour (kSurface).withMultipliedAlpha (enabled ? 1.0f : 0.48f);
        const auto outline = colour (kMutedOutline).withMultipliedAlpha (enabled ? 1.0f : 0.42f);
        // The bottom row, y 27, must show the outline and y 26 the plain fill, which together fix
        // the line's width at one pixel.
        const PixelProbe probes[] = {
            { "fill", 60, 14, layered ({ { fill, 1.0f } }), 2 },
            { "outline, 1 pixel", 60, 27, layered ({ { fill, 0.5f }, { outline, 1.0f } }), 3 },
            { "inside the outline", 60, 26, layered ({ { fill, 1.0f } }), 2 },
            { "rounded corner", 0, 0, kCanvas, 1 },
        };
        expectPixels (image, probes);
    }
}

TEST (WidgetPainting, ComboBoxFillOutlineAndArrow)
{
    CustomLookAndFeel lookAndFeel;
    constexpr int width = 120, height = 24;
    constexpr juce::uint32 arrowColour = 0xFFE0E0F0;

    struct Case
    {
        const char* name;
        bool down, enabled;
        juce::uint32 fill;
    };
    // The last row sets down on a disabled box: being disabled wins, and the fill comes from
    // kSurface instead of the pressed colour.
    const Case cases[] = {
        { "idle", false, true, kSurface },
        { "down", true, true, kSurfacePressed },
        { "disabled, down", true, false, kSurface },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::ComboBox box;
        box.setBounds (0, 0, width, height);
        box.setEnabled (c.enabled);
        box.setColour (juce::ComboBox::backgroundColourId, colour (kSurface));
        box.setColour (juce::ComboBox::outlineColourId, colour (kMutedOutline));
        box.setColour (juce::ComboBox::arrowColourId, colour (arrowColour));

        const auto image = paintOnBackground (width, height, [&] (juce::Graphics& g) {
            lookAndFeel.drawComboBox (g, width, height, c.down, 0, 0, width, height, box);
        });

        const auto fill = colour (c.fill).withMultipliedAlpha (c.enabled ? 1.0f : 0.48f);
        const auto outline = colour (kMutedOutline).withMultipliedAlpha (c.enabled ? 1.0f : 0.42f);
        // The arrow's alpha is replaced, not multiplied: 0.9 when enabled and 0.2 when disabled,
        // whatever alpha the arrow colour brings along.
        const auto arrow = colour (arrowColour).withAlpha (c.enabled ? 0.9f : 0.2f);
        const PixelProbe probes[] = {
            { "fill", 40, 12, layered ({ { fill, 1.0f } }), 2 },
            { "outline", 40, 0, layered ({ { fill, 0.5f }, { outline, 1.0f } }), 3 },
            // The chevron's centre is (110, 12) for a 20-pixel arrow column: its mouth is empty.
            { "inside the chevron", 110, 10, layered ({ { fill, 1.0f } }), 2 },
            { "left of the chevron", 102, 12, layered ({ { fill, 1.0f } }), 2 },
        };
        expectPixels (image, probes);

        const auto stroke = juce::Colour (layered ({ { fill, 1.0f }, { arrow, 1.0f } }));
        // One point on each arm, 2.5 pixels either side of the centre x, and one just above the
        // lowest point at y 16. Together they show a chevron that points down.
        for (const auto point : { juce::Point<float> (107.5f, 12.0f), juce::Point<float> (112.5f, 12.0f), juce::Point<float> (110.0f, 15.5f) })
            EXPECT_TRUE (colourNear (image, point, stroke, 12)) << "chevron stroke at " << point.toString();
    }
}

TEST (WidgetPainting, ComboArrowFollowsTheBoxSize)
{
    CustomLookAndFeel lookAndFeel;

    // Narrow and short boxes: the arrow column is min(width, 20) wide; the centre's y uses
    // integer quarters of the height.
    struct Case
    {
        int width, height;
        juce::Point<float> vertex; // the chevron's lowest point (centre x, centre y + 4)
    };
    // For 60 x 30 the column is 20 wide and starts at x 40, so the centre is at x 50, y 15 and the
    // lowest point at y 19. At width 16 the column is the whole box with its centre at 8; at 15
    // half of it is 7. At height 17 the centre's y is 8, so the point is at 12.
    const Case cases[] = {
        { 60, 30, { 50.0f, 19.0f } },
        { 16, 30, { 8.0f, 19.0f } },
        { 15, 30, { 7.0f, 19.0f } }, // odd: the half column rounds down
        { 80, 17, { 70.0f, 12.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        juce::ComboBox box;
        box.setBounds (0, 0, c.width, c.height);
        box.setColour (juce::ComboBox::backgroundColourId, colour (kSurface));
        box.setColour (juce::ComboBox::arrowColourId, juce::Colours::white);
        const auto image = paintOnBackground (c.width, c.height, [&] (juce::Graphics& g) {
            lookAndFeel.drawComboBox (g, c.width, c.height, false, 0, 0, c.width, c.height, box);
        });

        // Sampled half a pixel above the lowest point, so that the reading falls within the stroke
        // and not at its tip.
        EXPECT_TRUE (colourNear (image, c.vertex.translated (0.0f, -0.5f), juce::Colour (layered ({ { colour (kSurface), 1.0f }, { juce::Colours::white.withAlpha (0.9f), 1.0f } })), 12));
        // Six pixels above the lowest point is two above the centre, inside the open V: for the
        // first case (50, 13).
        EXPECT_TRUE (pixelMatches (image, static_cast<int> (c.vertex.x), static_cast<int> (c.vertex.y) - 6, colour (kSurface), 2))
            << "above the chevron's mouth";
    }
}

// A knob as the arrangement controls use it: 200 x 100, the dial right of the value column.
struct Knob
{
    explicit Knob (double minimum, double maximum, double interval, double value, int width = 200)
    {
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // The range has to come before the value, because a slider holds a new value to its
        // current range: -3 would not survive a range that starts at 0.
        slider.setRange (minimum, maximum, interval);
        slider.setValue (value, juce::dontSendNotification);
        slider.setBounds (0, 0, width, 100);
        slider.setColour (juce::Slider::thumbColourId, juce::Colour (kThumb));
        slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (kThumb));
        slider.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (kSurfacePressed));
    }

    // Calls the drawing method directly with the position and angles the slider would supply, so
    // any look-and-feel can be tried on the same knob. For a range of 0 to 4 and a value of 2 the
    // position is 0.5.
    juce::Image paint (juce::LookAndFeel& lookAndFeel)
    {
        const auto params = slider.getRotaryParameters();
        const auto position = static_cast<float> (slider.valueToProportionOfLength (slider.getValue()));
        return paintOnBackground (slider.getWidth(), 100, [&] (juce::Graphics& g) {
            lookAndFeel.drawRotarySlider (g, 0, 0, slider.getWidth(), 100, position, params.startAngleRadians,
                                          params.endAngleRadians, slider);
        });
    }

    // A point at a radius from the dial's centre, at tick j of the given steps.
    juce::Point<float> tickPoint (int j, int steps, float radius) const
    {
        const auto params = slider.getRotaryParameters();
        // Rotary angles run clockwise from straight up, hence the sine for x and the subtracted
        // cosine for y. With JUCE's default sweep from 1.2 pi to 2.8 pi, the middle tick lies at 2
        // pi, directly above the centre.
        const auto angle = params.startAngleRadians
                           + static_cast<float> (j) / static_cast<float> (steps) * (params.endAngleRadians - params.startAngleRadians);
        // The dial's area starts at x 65, after the 55-pixel value column and a gap of 10, and is
        // 125 wide, so its centre is (127.5, 50). This holds for the default width of 200 only.
        const juce::Point<float> centre (55.0f + 10.0f + 62.5f, 50.0f);
        return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
    }

    static constexpr juce::uint32 kThumb = kBodyLayer;
    juce::Slider slider;
};

// Dial radius 40, line width 8: ticks begin at 41.76; a selected tick reaches 48.26, the others
// 46.26. The thumb dot of the default dial reaches 44.
constexpr float kTickBody = 43.6f;
// Lies between the end of an unselected tick at 46.26 and that of the selected one at 48.26, so
// paint at this radius tells the two apart.
constexpr float kSelectedTickTip = 47.3f;

TEST (WidgetPainting, RotaryKnobTicksMarkTheSelectedStep)
{
    CustomLookAndFeel lookAndFeel;
    const auto tick = juce::Colour (0xB8A6ADC8);
    const auto thumb = juce::Colour (Knob::kThumb);

    struct Case
    {
        const char* name;
        double minimum, maximum, interval, value;
        int steps, selected;
    };
    // With an interval the steps are the range divided by it: -4 to 4 by 1 gives 8 steps, and -3
    // is one step from the start, so tick 1 is selected. Without an interval there are 4 steps and
    // the nearest tick is selected: 6 of 10 is 2.4 steps, which rounds to 2.
    const Case cases[] = {
        { "range 0 to 4, step 1, value 2", 0.0, 4.0, 1.0, 2.0, 4, 2 },
        { "octaves -4 to 4, value -3", -4.0, 4.0, 1.0, -3.0, 8, 1 },
        { "voicings 1 to 7, value 7", 1.0, 7.0, 1.0, 7.0, 6, 6 },
        { "no interval: five ticks", 0.0, 10.0, 0.0, 6.0, 4, 2 },
        { "no interval, at the end", 0.0, 1.0, 0.0, 1.0, 4, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Knob knob (c.minimum, c.maximum, c.interval, c.value);
        const auto image = knob.paint (lookAndFeel);

        // The tick calculation is also checked on its own, so a wrong count can be told from wrong
        // drawing.
        const auto ticks = CustomLookAndFeel::knobTicks (knob.slider, static_cast<float> (knob.slider.valueToProportionOfLength (c.value)));
        EXPECT_EQ (ticks.steps, c.steps);
        EXPECT_EQ (ticks.selected, c.selected);

        // Includes both ends of the sweep, so there is one tick more than there are steps.
        for (int j = 0; j <= c.steps; ++j)
        {
            SCOPED_TRACE ("tick " + juce::String (j));
            const auto selected = j == c.selected;
            // Ticks are thin slanted lines whose pixels are partly covered, hence the wide
            // tolerance of 40. Unselected ticks are translucent and so are compared after blending
            // with the canvas.
            EXPECT_TRUE (colourNear (image, knob.tickPoint (j, c.steps, kTickBody),
                                     juce::Colour (selected ? thumb.getARGB() : layered ({ { tick, 1.0f } })), 40));
            // The selected tick must still be painted at radius 47.3. The others must show bare
            // canvas at 48.0, a little further out to stay clear of their antialiased ends.
            // Subtracting 0.5 before rounding turns a point into the pixel whose centre is
            // nearest.
            if (selected)
                EXPECT_TRUE (colourNear (image, knob.tickPoint (j, c.steps, kSelectedTickTip), thumb, 40));
            else
                EXPECT_TRUE (pixelMatches (image, juce::roundToInt (knob.tickPoint (j, c.steps, kSelectedTickTip + 0.7f).x - 0.5f),
                                           juce::roundToInt (knob.tickPoint (j, c.steps, kSelectedTickTip + 0.7f).y - 0.5f),
                                           juce::Colour (kCanvas), 40))
                    << "an unselected tick is shorter";
        }

        // Halfway between the first two ticks there is no tick.
        const auto between = knob.tickPoint (1, 2 * c.steps, kTickBody);
        // Tick 1 of twice as many steps is half a step from the start: with 4 steps, an eighth of
        // the sweep.
        EXPECT_TRUE (pixelMatches (image, static_cast<int> (between.x), static_cast<int> (between.y), juce::Colour (kCanvas), 2));
    }
}

TEST (WidgetPainting, RotaryKnobValueTextAndNarrowKnobs)
{
    CustomLookAndFeel lookAndFeel;
    juce::LookAndFeel_V4 plain;
    const auto thumb = juce::Colour (Knob::kThumb);

    {
        SCOPED_TRACE ("value text in the left column, at 54 % of the height, dimmed when disabled");
        for (const auto enabled : { true, false })
        {
            Knob knob (-4.0, 4.0, 1.0, 3.0);
            knob.slider.setEnabled (enabled);
            const auto image = knob.paint (lookAndFeel);
            // The value is written in the thumb colour, and a disabled knob keeps 0.45 of its
            // alpha.
            const auto text = juce::Colour (layered ({ { thumb.withMultipliedAlpha (enabled ? 1.0f : 0.45f), 1.0f } }));
            EXPECT_GT (countNear (image, { 0, 54, 50, 20 }, text, 6), 3);
            EXPECT_EQ (countNear (image, { 0, 0, 55, 54 }, text, 6), 0) << "nothing above the value";
        }
    }
    {
        SCOPED_TRACE ("narrower than 56: the framework's dial over the whole area and nothing else");
        // 55 is the widest knob that still falls back to the framework's dial. The colours are set
        // on the slider itself, so the defaults of the two look-and-feels cannot make the images
        // differ.
        Knob narrow (0.0, 4.0, 1.0, 2.0, 55);
        const auto ours = narrow.paint (lookAndFeel);
        const auto framework = narrow.paint (plain);
        // An assertion is used because it stops at the first differing pixel, where an expectation
        // could report up to 5500 of them.
        for (int y = 0; y < ours.getHeight(); ++y)
            for (int x = 0; x < ours.getWidth(); ++x)
                ASSERT_EQ (ours.getPixelAt (x, y).getARGB(), framework.getPixelAt (x, y).getARGB()) << x << ", " << y;
    }
}

TEST (WidgetPainting, KnobTickCountsStayBounded)
{
    // A step too fine for a tick each counts as one step; nothing overflows.
    juce::Slider fine;
    // The range holds 10^12 intervals, far more than a 32-bit int can count.
    fine.setRange (0.0, 1.0e6, 1.0e-6);
    fine.setValue (5.0e5, juce::dontSendNotification);
    const auto ticks = CustomLookAndFeel::knobTicks (fine, 0.5f);
    EXPECT_EQ (ticks.steps, 1);
    // Half of a single step is expected to round up to tick 1, not down to 0.
    EXPECT_EQ (ticks.selected, 1);
}

TEST (WidgetPainting, PanelBodyHeaderTitleAndBorder)
{
    // The empty title is the counter-check: it shows that the text-coloured pixels counted below
    // come from the title and not from the panel's own drawing.
    for (const auto* title : { "Rename Section", "" })
    {
        SCOPED_TRACE (juce::String ("title \"") + title + "\"");
        PanelComponent panel;
        panel.title = title;
        panel.setSize (300, 170);
        const auto image = snapshotOf (panel);

        // The header's lower edge lies between y 53 and y 56, and its corner there is square
        // although the panel's own corners are rounded. The last probe expects full transparency,
        // not the canvas, because the panel is taken as a snapshot without a background behind it.
        const PixelProbe probes[] = {
            { "body", 150, 120, kDeepBackground, 1 },
            { "header band", 290 - 20, 30, kBackground, 1 },
            { "header band, square lower corner", 3, 53, kBackground, 1 },
            { "body just below the band", 3, 56, kDeepBackground, 1 },
            { "border, 2 pixels", 0, 100, kMutedOutline, 2 },
            { "border, second pixel", 1, 100, kMutedOutline, 2 },
            { "border, bottom", 150, 169, kMutedOutline, 2 },
            { "inside the border", 2, 100, kDeepBackground, 2 },
            { "rounded corner outside the panel", 0, 0, 0x00000000, 2 },
        };
        expectPixels (image, probes);

        const auto titlePixels = countNear (image, { 25, 0, 250, 55 }, juce::Colour (kText), 4);
        if (*title != 0)
            EXPECT_GT (titlePixels, 20);
        else
            EXPECT_EQ (titlePixels, 0);
    }
}

TEST (WidgetPainting, ScrimDimsOnlyWhenAskedTo)
{
    ModalScrimComponent scrim;
    scrim.setSize (60, 40);
    ASSERT_TRUE (scrim.dimmed);

    const auto dimmed = paintOnBackground (60, 40, [&] (juce::Graphics& g) { scrim.paint (g); });
    // The alpha 0xD9 is 217 of 255, so about 85 % scrim colour and 15 % of what lies behind it.
    const auto scrimmed = layered ({ { juce::Colour (0xD9181825), 1.0f } });
    EXPECT_EQ (juce::Colour (0xD9181825).getAlpha(), 0xD9);
    // Two opposite corners and the middle, so a scrim that stops short of its edges or has rounded
    // corners fails.
    for (const auto& point : { juce::Point<int> (0, 0), juce::Point<int> (30, 20), juce::Point<int> (59, 39) })
        EXPECT_TRUE (pixelMatches (dimmed, point.x, point.y, juce::Colour (scrimmed), 1));

    scrim.dimmed = false;
    const auto clear = paintOnBackground (60, 40, [&] (juce::Graphics& g) { scrim.paint (g); });
    // A tolerance of 0: an undimmed scrim must leave the pixel exactly as it was.
    EXPECT_TRUE (pixelMatches (clear, 30, 20, juce::Colour (kCanvas), 0));
}

TEST (WidgetPainting, DialogsTextAndButtonRows)
{
    ConfirmationDialog confirm;
    confirm.message = "Delete section Verse?";
    confirm.setSize (500, 170);
    const auto image = snapshotOf (confirm);
    EXPECT_GT (countNear (image, { 25, 64, 450, 56 }, juce::Colour (kSecondaryText), 4), 20) << "the message";

    SectionRenameDialog rename;
    rename.setSize (420, 170);
    // The caption has the 16 rows from y 62, above the name field at 82. The tolerance is wide and
    // the count low because small letters have few fully covered pixels.
    EXPECT_GT (countNear (snapshotOf (rename), { 25, 62, 370, 16 }, juce::Colour (kMutedText), 24), 5) << "the caption";
    EXPECT_EQ (rename.nameField.getBounds(), juce::Rectangle<int> (25, 82, 370, 28));

    // Cancel takes the right of the row (at most 88), then a gap of 10, then the main button.
    struct Case
    {
        int width;
        juce::Rectangle<int> cancel, confirm, renameButton;
    };
    // The row keeps 25 pixels free on both sides. At 500, Cancel ends at 475 and starts at 387,
    // and the main button ends at 377 with its full width, 120 or 100. At 200 the main button gets
    // what is left of 150: 150 - 88 - 10 = 52. At 130 Cancel shrinks to 80 and leaves it nothing.
    // At 40 the margins cross, and all widths are 0 instead of negative.
    const Case cases[] = {
        { 500, { 387, 124, 88, 28 }, { 257, 124, 120, 28 }, { 277, 124, 100, 28 } },
        { 200, { 87, 124, 88, 28 }, { 25, 124, 52, 28 }, { 25, 124, 52, 28 } },
        { 130, { 25, 124, 80, 28 }, { 25, 124, 0, 28 }, { 25, 124, 0, 28 } },
        { 40, { 15, 124, 0, 28 }, { 15, 124, 0, 28 }, { 15, 124, 0, 28 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("width " + juce::String (c.width));
        // The same dialogs are resized for each case, so every layout must come from the new width
        // alone and not from the bounds of the previous one.
        confirm.setSize (c.width, 170);
        rename.setSize (c.width, 170);
        EXPECT_EQ (confirm.cancelButton.getBounds(), c.cancel);
        EXPECT_EQ (confirm.confirmButton.getBounds(), c.confirm);
        EXPECT_EQ (rename.cancelButton.getBounds(), c.cancel);
        EXPECT_EQ (rename.renameButton.getBounds(), c.renameButton);
    }
}

TEST (WidgetPainting, DownloadIconSvg)
{
    struct Case
    {
        juce::uint32 colour;
        const char* fill;
    };
    const Case cases[] = {
        { 0xFFB4BEFE, "#B4BEFE" },
        { 0x00010A0F, "#010A0F" }, // leading zeros kept, alpha never written
        { 0x80FFFFFF, "#FFFFFF" },
        { 0xFF000000, "#000000" },
    };
    for (const auto& c : cases)
    {
        const auto svg = SvgResources::getDownloadIconColored (juce::Colour (c.colour));
        EXPECT_TRUE (svg.contains (juce::String ("fill=\"") + c.fill + "\"")) << svg;
        // The first and last match being the same means a single fill attribute. Both would also
        // be equal with no match at all, which the check above rules out.
        EXPECT_EQ (svg.indexOf ("fill="), svg.lastIndexOf ("fill="));
    }

    const auto svg = SvgResources::getDownloadIconColored (juce::Colour (kBassLayer));
    // The exact start and end fix the line breaks and indentation too, not only the markup.
    EXPECT_TRUE (svg.startsWith ("\n<svg viewBox=\"0 0 24 24\" xmlns=\"http://www.w3.org/2000/svg\">\n    <path "));
    EXPECT_TRUE (svg.endsWith ("\"/>\n</svg>\n"));

    // It renders: the arrow's stem at (12, 8) and the bar at (12, 21) in the colour, the
    // corner empty.
    auto xml = juce::parseXML (svg);
    // Both assertions stop the test before a null result would be dereferenced: first the parsed
    // XML, then the drawable.
    ASSERT_NE (xml, nullptr);
    auto drawable = juce::Drawable::createFromSVG (*xml);
    ASSERT_NE (drawable, nullptr);
    // Created cleared, so any alpha in a pixel comes from the icon. It has the size of the
    // viewBox, 24 x 24, so SVG coordinates can be used as pixel positions.
    juce::Image image (juce::Image::ARGB, 24, 24, true);
    {
        // The inner block ends the Graphics object before the pixels are read, so no drawing
        // context is still open on the image.
        juce::Graphics g (image);
        drawable->draw (g, 1.0f);
    }
    EXPECT_TRUE (pixelMatches (image, 11, 8, juce::Colour (kBassLayer), 3));
    EXPECT_TRUE (pixelMatches (image, 12, 20, juce::Colour (kBassLayer), 3));
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
}
} // namespace
