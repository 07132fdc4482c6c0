/*
 * Paints back to front: the body, the header band, the title if there is one, and the border last
 * so that it covers the edges of both fills.
 */
#include "editor/widgets/PanelComponent.h"

#include "editor/widgets/EditorPalette.h"
#include "editor/widgets/WidgetPainting.h"

namespace
{
constexpr float kTitleFontHeight = 24.0f;
constexpr int kTitleMargin = 25;
constexpr float kBorderThickness = 2.0f;
} // namespace

PanelComponent::~PanelComponent() = default;

void PanelComponent::paint (juce::Graphics& g)
{
    using namespace EditorPalette;
    constexpr auto radius = WidgetPainting::kCornerRadius;

    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    g.setColour (juce::Colour (kDeepBackground));
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, radius);

    // The band is rounded at the top only: its lower corners are filled square again.
    g.setColour (juce::Colour (kBackground));
    g.fillRoundedRectangle (0.0f, 0.0f, width, static_cast<float> (kHeaderHeight), radius);
    // Starts one radius down, so the upper corners stay round: with a radius of 6 it covers y = 6
    // to 55.
    g.fillRect (0.0f, radius, width, static_cast<float> (kHeaderHeight) - radius);

    if (title.isNotEmpty())
    {
        g.setColour (juce::Colour (kText));
        g.setFont (juce::Font (kTitleFontHeight, juce::Font::bold));
        g.drawText (title, kTitleMargin, 0, getWidth() - 2 * kTitleMargin, kHeaderHeight,
                    juce::Justification::centredLeft, true);
    }

    // A stroke 2 pixels thick, centred 1 pixel inside the edge, just fits the component. The jmax
    // calls keep the size from going negative on a tiny panel.
    g.setColour (juce::Colour (kMutedOutline));
    g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (width - 2.0f, 0.0f), juce::jmax (height - 2.0f, 0.0f), radius,
                            kBorderThickness);
}
