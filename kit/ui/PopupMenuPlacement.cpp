#include "kit/ui/PopupMenuPlacement.h"

namespace tarvik::PopupMenuPlacement
{
namespace
{
// Keeps a menu off the editor's very edge.
constexpr int kEdgeInset = 4;

// A band this low or lower cannot hold a useful menu; the whole editor is offered instead.
constexpr int kMinimumBandHeight = 47;

Host* findHost (juce::Component* start)
{
    for (auto* component = start; component != nullptr; component = component->getParentComponent())
        for (auto* child : component->getChildren())
            if (auto* host = dynamic_cast<Host*> (child))
                return host;

    return nullptr;
}
} // namespace

Host::Host()
{
    setInterceptsMouseClicks (false, true);
    setAlwaysOnTop (true);
    setVisible (true);
}

Host::~Host() = default;

juce::PopupMenu::Options placeWithinEditor (juce::PopupMenu::Options options)
{
    auto* host = findHost (options.getTargetComponent());

    if (host == nullptr)
        return options;

    auto& editor = *host->getParentComponent();
    const auto bounds = editor.getLocalBounds();
    const auto left = bounds.getX() + kEdgeInset;
    const auto top = bounds.getY() + kEdgeInset;
    const auto areaWidth = juce::jmax (0, bounds.getWidth() - 2 * kEdgeInset);
    const auto areaHeight = juce::jmax (0, bounds.getHeight() - 2 * kEdgeInset);

    const auto target = editor.getLocalArea (nullptr, options.getTargetScreenArea());
    const auto x = juce::jlimit (left, left + juce::jmax (0, areaWidth - target.getWidth()), target.getX());
    const auto y = juce::jlimit (top, top + juce::jmax (0, areaHeight - target.getHeight()), target.getY());
    const auto width = juce::jmin (target.getWidth(), areaWidth);
    const auto height = juce::jmin (target.getHeight(), areaHeight);

    const auto opensDownwards = y + height / 2 <= top + areaHeight / 2;
    const juce::Rectangle<int> wholeArea (left, top, areaWidth, areaHeight);
    int anchorY = 0;

    if (opensDownwards)
    {
        const auto targetBottom = y + height;
        const auto bandHeight = top + areaHeight - targetBottom;
        host->setBounds (bandHeight > kMinimumBandHeight
                             ? juce::Rectangle<int> (left, targetBottom, areaWidth, bandHeight)
                             : wholeArea);
        anchorY = targetBottom;
    }
    else
    {
        const auto bandHeight = y - top;
        host->setBounds (bandHeight > kMinimumBandHeight ? juce::Rectangle<int> (left, top, areaWidth, bandHeight)
                                                         : wholeArea);
        anchorY = y - 1;
    }

    // The framework clips the target line to the host less the menu's border; a line on the
    // host's very edge would vanish and the menu would open in the host's corner, far from the
    // control. Keep the line just inside.
    const auto border = options.getTargetComponent()->getLookAndFeel().getPopupMenuBorderSizeWithOptions (options);
    const auto hostBounds = host->getBounds();
    anchorY = juce::jlimit (hostBounds.getY() + border,
                            juce::jmax (hostBounds.getY() + border, hostBounds.getBottom() - border - 1), anchorY);

    host->toFront (false);

    const juce::Rectangle<int> anchor (x, anchorY, juce::jmax (1, width), 1);
    using Direction = juce::PopupMenu::Options::PopupDirection;

    return options.withParentComponent (host)
        .withTargetScreenArea (editor.localAreaToGlobal (anchor))
        .withPreferredPopupDirection (opensDownwards ? Direction::downwards : Direction::upwards);
}

template class LookAndFeel<juce::LookAndFeel_V4>;
} // namespace tarvik::PopupMenuPlacement
