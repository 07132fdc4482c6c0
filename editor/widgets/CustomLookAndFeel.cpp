/*
 * Paints widgets from their state at paint time (enabled, hovered, pressed, focused, toggled) and
 * keeps no state of its own between calls. Colours come partly from the widget through
 * findColour(), for which the constructor sets some defaults, and partly straight from the
 * palette. Text editors and combo boxes share fieldBounds(), so that fill and outline coincide. A
 * wide enough rotary knob is the base class's dial moved right, with the ticks from knobTicks()
 * around it and the value text beside it.
 */
#include "editor/widgets/CustomLookAndFeel.h"

#include "editor/widgets/EditorPalette.h"
#include "editor/widgets/WidgetPainting.h"

#include <cmath>

namespace
{
using namespace EditorPalette;
using WidgetPainting::enabledAlpha;

constexpr float kHoverBrighten = 0.08f;
constexpr float kDownDarken = 0.12f;
constexpr float kOutlineBrighten = 0.35f;
constexpr float kDisabledFill = 0.48f;
constexpr float kDisabledOutline = 0.42f;

constexpr int kUnsteppedKnobSteps = 4;
// One below the largest int, so the tick loop's counter can pass the last tick without
// overflowing.
constexpr double kMostKnobSteps = 2147483646.0;
constexpr int kTickInset = 10;
constexpr float kMaxTickLineWidth = 8.0f;
constexpr juce::uint32 kTickColour = 0xB8A6ADC8;
constexpr float kValueFontHeight = 14.0f;

// The half-pixel inset puts a 1 px stroke on whole pixels inside the component: 100 by 30 gives
// 0.5 to 99.5 across and 0.5 to 29.5 down. An empty component gets size 0, not a negative one.
juce::Rectangle<float> fieldBounds (int width, int height)
{
    return { 0.5f, 0.5f, juce::jmax (0.0f, static_cast<float> (width) - 1.0f),
             juce::jmax (0.0f, static_cast<float> (height) - 1.0f) };
}

class ComboBoxTextBox : public juce::Label
{
public:
    void mouseEnter (const juce::MouseEvent& event) override
    {
        juce::Label::mouseEnter (event);
        repaintBox();
    }

    void mouseExit (const juce::MouseEvent& event) override
    {
        juce::Label::mouseExit (event);
        repaintBox();
    }

private:
    void repaintBox()
    {
        // Looked up at each event, since the label has no parent yet when createComboBoxTextBox()
        // returns it.
        if (auto* box = getParentComponent())
            box->repaint();
    }
};

// A point at an angle measured clockwise from 12 o'clock.
juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    // Screen y grows downwards, hence the minus: angle 0 gives the top and a quarter turn the
    // right-hand side.
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}
} // namespace

CustomLookAndFeel::CustomLookAndFeel()
{
    setColour (juce::Label::textColourId, juce::Colour (kText));
    setColour (juce::ComboBox::outlineColourId, juce::Colour (kMutedOutline));
    setColour (juce::ComboBox::focusedOutlineColourId, juce::Colour (kFocusRing));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (kFocusRing));
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (kMutedOutline));
}

CustomLookAndFeel::~CustomLookAndFeel() = default;

void CustomLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                              bool over, bool down)
{
    const auto on = button.getToggleState();
    const auto onColour = button.findColour (juce::TextButton::buttonOnColourId);

    auto fill = on ? onColour : background;
    // Hover and press combine: a pressed button under the mouse is brightened first, then
    // darkened.
    if (over)
        fill = fill.brighter (kHoverBrighten);
    if (down)
        fill = fill.darker (kDownDarken);
    fill = fill.withMultipliedAlpha (enabledAlpha (button, kDisabledFill));

    const auto shape = WidgetPainting::buttonShape (button, WidgetPainting::insetBounds (button));
    g.setColour (fill);
    g.fillPath (shape);

    // The fill already carries its enabled or disabled alpha here, and brighter() keeps it, so an
    // off button's outline multiplies both alphas; an on button's outline starts from the unfaded
    // colour.
    const auto outline = (on ? onColour : fill.brighter (kOutlineBrighten))
                             .withMultipliedAlpha (button.isEnabled() ? 0.7f : 0.34f);
    g.setColour (outline);
    g.strokePath (shape, juce::PathStrokeType (on ? 1.4f : 1.0f));

    WidgetPainting::drawFocusRing (g, button, shape);
}

void CustomLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId)
                     .withMultipliedAlpha (enabledAlpha (editor, kDisabledFill)));
    g.fillRoundedRectangle (fieldBounds (width, height), WidgetPainting::kCornerRadius);
}

void CustomLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    const auto focused = editor.hasKeyboardFocus (true);
    const auto colour = focused ? juce::Colour (kFocusRing) : editor.findColour (juce::TextEditor::outlineColourId);

    g.setColour (colour.withMultipliedAlpha (enabledAlpha (editor, kDisabledOutline)));
    g.drawRoundedRectangle (fieldBounds (width, height), WidgetPainting::kCornerRadius, focused ? 1.5f : 1.0f);
}

void CustomLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool down, int, int, int, int,
                                      juce::ComboBox& box)
{
    const auto enabled = box.isEnabled();
    const auto bounds = fieldBounds (width, height);

    auto fill = box.findColour (juce::ComboBox::backgroundColourId);
    // Pressed comes before hover, so the box keeps the pressed fill while its list is open. A
    // disabled box shows neither.
    if (enabled && (down || box.isPopupActive()))
        fill = juce::Colour (kSurfacePressed);
    else if (enabled && box.isMouseOver (true))
        fill = juce::Colour (kSurfaceHover);

    g.setColour (fill.withMultipliedAlpha (enabled ? 1.0f : kDisabledFill));
    g.fillRoundedRectangle (bounds, WidgetPainting::kCornerRadius);

    // Passing true also counts focus held by a child, such as the box's label while its text is
    // edited.
    const auto focused = enabled && box.hasKeyboardFocus (true);
    const auto outline = focused ? juce::Colour (kFocusRing) : box.findColour (juce::ComboBox::outlineColourId);
    g.setColour (outline.withMultipliedAlpha (enabled ? 1.0f : kDisabledOutline));
    g.drawRoundedRectangle (bounds, WidgetPainting::kCornerRadius, focused ? 2.0f : 1.0f);

    // The arrow is placed from the box's size alone, not from the button rectangle passed in. At
    // 120 by 30 its column is the last 20 px, so centreX is 110; quarter is 7, so centreY is 7 +
    // 16 / 2 = 15.
    const auto arrowWidth = juce::jmin (width, 20);
    const auto centreX = static_cast<float> (width - arrowWidth + arrowWidth / 2);
    const auto quarter = height / 4;
    const auto centreY = static_cast<float> (quarter + juce::jmax (0, height - 2 * quarter) / 2);

    juce::Path arrow;
    arrow.startNewSubPath (centreX - 4.0f, centreY - 2.0f);
    arrow.lineTo (centreX, centreY + 4.0f);
    arrow.lineTo (centreX + 4.0f, centreY - 2.0f);

    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (enabled ? 0.9f : 0.2f));
    g.strokePath (arrow, juce::PathStrokeType (2.0f));
}

juce::Label* CustomLookAndFeel::createComboBoxTextBox (juce::ComboBox&)
{
    // The combo box takes ownership of the label.
    return new ComboBoxTextBox();
}

CustomLookAndFeel::KnobTicks CustomLookAndFeel::knobTicks (const juce::Slider& slider, float position)
{
    const auto interval = slider.getInterval();
    const auto minimum = slider.getMinimum();
    const auto maximum = slider.getMaximum();

    // The negated test sends a NaN interval here too. A knob without steps shows five ticks, and
    // position, a proportion from 0 to 1, picks the nearest: 0.6 gives 2.4, so tick 2.
    if (! (interval > 0.0))
    {
        const auto selected = juce::roundToInt (position * kUnsteppedKnobSteps);
        return { kUnsteppedKnobSteps, juce::jlimit (0, kUnsteppedKnobSteps, selected) };
    }

    // Checked as a double first: a tiny interval must not overflow the tick count.
    const auto exactSteps = maximum > minimum ? std::round ((maximum - minimum) / interval) : 0.0;
    // A range of 0 to 10 by 2.5 gives 4 steps. An empty range, one shorter than half an interval
    // or a count too large for the limit gives 1, never 0, because drawRotarySlider() divides by
    // the steps.
    const auto steps = (exactSteps >= 1.0 && exactSteps <= kMostKnobSteps) ? static_cast<int> (exactSteps) : 1;

    // Clamped as a double so that the cast to int stays in range; a value that is not finite
    // selects the first tick.
    const auto exactSelected = std::round ((slider.getValue() - minimum) / interval);
    const auto selected = std::isfinite (exactSelected) ? juce::jlimit (0.0, static_cast<double> (steps), exactSelected)
                                                        : 0.0;
    return { steps, static_cast<int> (selected) };
}

void CustomLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                          float startAngle, float endAngle, juce::Slider& slider)
{
    // At 55 px or less no width is left for a dial beside the value column, so the base class
    // draws the knob alone, without ticks or text.
    if (width < kKnobValueColumn + 1 || height < 1)
    {
        LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, position, startAngle, endAngle, slider);
        return;
    }

    const auto dialX = x + kKnobValueColumn;
    const auto dialWidth = width - kKnobValueColumn;
    LookAndFeel_V4::drawRotarySlider (g, dialX, y, dialWidth, height, position, startAngle, endAngle, slider);

    const auto [steps, selected] = knobTicks (slider, position);

    const juce::Rectangle<float> tickArea (
        static_cast<float> (dialX + kTickInset), static_cast<float> (y + kTickInset),
        static_cast<float> (juce::jmax (0, dialWidth - 2 * kTickInset)),
        static_cast<float> (juce::jmax (0, height - 2 * kTickInset)));
    // The ticks start just outside the dial's arc. A tick area of 60 by 60 gives radius 30,
    // lineWidth 8 and arcRadius 26, so ticks start at 31.76 and the selected one ends at 38.26,
    // within the 10 px that kTickInset leaves around the area.
    const auto radius = juce::jmin (tickArea.getWidth(), tickArea.getHeight()) / 2.0f;
    const auto lineWidth = juce::jmin (radius / 2.0f, kMaxTickLineWidth);
    const auto arcRadius = radius - lineWidth / 2.0f;
    const auto innerRadius = lineWidth * 0.72f + arcRadius;
    const auto centre = tickArea.getCentre();
    const auto thumb = slider.findColour (juce::Slider::thumbColourId);

    for (int tick = 0; tick <= steps; ++tick)
    {
        // Both ends of the arc get a tick: tick 0 lies at startAngle and the last at endAngle.
        const auto angle = startAngle + static_cast<float> (tick) / static_cast<float> (steps) * (endAngle - startAngle);
        const auto isSelected = tick == selected;
        const auto length = isSelected ? 6.5f : 4.5f;

        g.setColour (isSelected ? thumb : juce::Colour (kTickColour));
        g.drawLine ({ onCircle (centre, innerRadius, angle), onCircle (centre, innerRadius + length, angle) },
                    isSelected ? 2.0f : 1.25f);
    }

    g.setColour (thumb.withMultipliedAlpha (slider.isEnabled() ? 1.0f : 0.45f));
    g.setFont (juce::Font (kValueFontHeight));
    // The text ends 5 px before the dial's column and starts just below mid-height: a height of 80
    // puts it 43 px down.
    g.drawFittedText (slider.getTextFromValue (slider.getValue()),
                      { x, y + juce::roundToInt (height * 0.54), 50, 20 }, juce::Justification::centredRight, 1);
}
