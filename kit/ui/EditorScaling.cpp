/*
 * A button that holds the editor's scale and turns it into a window size. The constructor reads
 * the saved factor, start() opens the gate, and from then on each change, whether at start-up or
 * from the preset menu, goes through applyScale(), which sets the constrainer's limits, resizes
 * the editor and marks the scale as unsaved. A repeating timer writes it once changes have paused,
 * and the destructor writes what is still pending.
 */
#include "kit/ui/EditorScaling.h"

#include "kit/ui/PopupMenuPlacement.h"

#include <cmath>

namespace tarvik
{
namespace
{
const juce::Identifier kSection{"ui"};
const juce::Identifier kScaleKey{"scale"};

constexpr int kMenuItemHeight = 24;

// Window sizes round halves to even, so that the preset sizes are the ones users know.
int roundHalfEven (double value)
{
    // std::nearbyint follows the current rounding mode, by default half to even: 2.5 gives 2 where
    // std::round would give 3.
    return static_cast<int> (std::nearbyint (value));
}

int atLeastOne (double value)
{
    return juce::jmax (1, roundHalfEven (value));
}
} // namespace

EditorScaling::EditorScaling (juce::Component& editorToScale, juce::ComponentBoundsConstrainer& editorConstrainer,
                              const juce::String& storeName, EditorScalingConfig scalingConfig)
    : editor (editorToScale), constrainer (editorConstrainer), settings (storeName), config (scalingConfig),
      logicalWidth (scalingConfig.baseWidth), logicalHeight (scalingConfig.baseHeight)
{
    // The stored number is taken as it is; applyScale() checks it when start() runs.
    currentScale = settings.getDoubleProperty (kSection, kScaleKey, config.defaultScale);

    setName ("UI scaling");
    setTooltip ("Choose UI size. Drag the bottom-right corner to resize; double-click it to reset.");
    setWantsKeyboardFocus (true);
    // Tab can reach the button, but a click leaves the keyboard focus where it was.
    setMouseClickGrabsKeyboardFocus (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    onClick = [this] { showMenu(); };
}

EditorScaling::~EditorScaling()
{
    stopTimer();

    // An open menu draws with menuLookAndFeel, a member of this object, so it has to go first.
    if (menuOpen)
        juce::PopupMenu::dismissAllActiveMenus();

    // Catches a change younger than the save interval.
    flushSettings();
}

void EditorScaling::start()
{
    // Must come before applyScale(), which returns at once while this is false.
    ready = true;
    // A ratio of 0 turns the constrainer's fixed proportions off.
    constrainer.setFixedAspectRatio (
        config.useLogicalSize ? 0.0 : juce::jmax (0.0, (double)config.baseWidth / (double)config.baseHeight));
    applyScale (currentScale);
    startTimer (kSaveIntervalMs);
}

void EditorScaling::applyScale (double scale)
{
    if (!ready)
        return;

    // setSize() calls the editor back synchronously. Restoring the earlier value instead of
    // writing false keeps the flag set for an outer call when calls nest.
    const auto wasApplying = applying;
    applying = true;

    // Above the maximum is treated as damage, not as a wish for the largest size.
    if (!std::isfinite (scale) || scale <= 0.0 || scale > config.maxScale)
        scale = config.defaultScale;

    // With the default limits 0.3 is raised to 0.5, while 2.5 has already become the default
    // above.
    currentScale = juce::jlimit (config.minScale, config.maxScale, scale);

    const auto minWidth = atLeastOne (config.baseWidth * config.minScale);
    const auto minHeight = atLeastOne (config.baseHeight * config.minScale);
    const auto maxWidth = juce::jmax (minWidth, atLeastOne (config.baseWidth * config.maxScale));
    const auto maxHeight = juce::jmax (minHeight, atLeastOne (config.baseHeight * config.maxScale));
    constrainer.setSizeLimits (minWidth, minHeight, maxWidth, maxHeight);

    editor.setSize (atLeastOne (logicalWidth * currentScale), atLeastOne (logicalHeight * currentScale));

    // The scale is taken back from the whole-pixel width: 0.751 of 600 is 450.6, so the editor
    // gets 451 and the scale becomes about 0.7517.
    currentScale = (double)editor.getWidth() / (double)config.baseWidth;
    setButtonText ("UI " + juce::String (roundHalfEven (currentScale * 100.0)) + "%");

    // Each call restarts the quiet period, so a run of quick changes is written once, after the
    // last.
    dirty = true;
    lastChangeMs = juce::Time::getMillisecondCounter();
    applying = wasApplying;
}

juce::PopupMenu EditorScaling::createPresetMenu() const
{
    // Within half a logical pixel of the canvas width counts as the preset.
    const auto tolerance = 0.5 / (double)config.baseWidth + 1.0e-9;
    juce::PopupMenu menu;

    for (const auto percent : EditorScalingPolicy::presets)
    {
        const auto scale = percent / 100.0;
        // The id carries the percentage: 75 becomes 1075. Presets outside the configured range
        // stay visible but disabled.
        menu.addItem (kFirstPresetItemId + percent, juce::String (percent) + "%",
                      config.minScale <= scale && scale <= config.maxScale,
                      std::abs (currentScale - scale) <= tolerance);
    }

    return menu;
}

void EditorScaling::showMenu()
{
    auto menu = createPresetMenu();

    // Copied at each opening, so the menu follows the look the button has now.
    auto& current = getLookAndFeel();
    for (const auto colourId :
         {juce::PopupMenu::backgroundColourId, juce::PopupMenu::textColourId, juce::PopupMenu::headerTextColourId,
          juce::PopupMenu::highlightedBackgroundColourId, juce::PopupMenu::highlightedTextColourId})
        menuLookAndFeel.setColour (colourId, current.findColour (colourId));

    menuLookAndFeel.font = current.getPopupMenuFont();
    menu.setLookAndFeel (&menuLookAndFeel);
    menuOpen = true;

    const auto options = PopupMenuPlacement::placeWithinEditor (
        juce::PopupMenu::Options().withTargetComponent (this).withMaximumNumColumns (1).withStandardItemHeight (
            kMenuItemHeight));

    // The result arrives later, perhaps after the button is gone; the weak reference then yields
    // null.
    menu.showMenuAsync (options,
                        [safeThis = juce::WeakReference<EditorScaling> (this)] (int itemId)
                        {
                            if (auto* scaling = safeThis.get())
                                scaling->handleMenuResult (itemId);
                        });
}

void EditorScaling::handleMenuResult (int itemId)
{
    // Closing the menu without a choice also ends here, with id 0, which the range check below
    // rejects.
    menuOpen = false;

    const auto first = kFirstPresetItemId + EditorScalingPolicy::presets.front();
    const auto last = kFirstPresetItemId + EditorScalingPolicy::presets.back();

    if (itemId < first || itemId > last)
        return;

    const auto scale = (itemId - kFirstPresetItemId) / 100.0;

    // Checked here because applyScale() would answer a scale above the maximum with the default.
    if (config.minScale <= scale && scale <= config.maxScale)
        applyScale (scale);
}

void EditorScaling::flushSettings()
{
    // When the save fails, dirty stays set and a later timer tick tries again.
    if (ready && dirty && settings.setProperty (kSection, kScaleKey, currentScale))
        dirty = false;
}

void EditorScaling::timerCallback()
{
    // Unsigned subtraction survives the counter's wrap: from 4294967200 to 54 is 150 ms.
    if (juce::Time::getMillisecondCounter() - lastChangeMs >= (juce::uint32)kSaveIntervalMs)
        flushSettings();
}

void EditorScaling::mouseDown (const juce::MouseEvent& event)
{
    // The click does not take focus away, so without this and the repaint an existing focus frame
    // would stay.
    keyboardFocus = false;
    repaint();
    juce::TextButton::mouseDown (event);
}

void EditorScaling::focusGained (FocusChangeType cause)
{
    // Other causes leave the flag as it was.
    if (cause == focusChangedByTabKey)
        keyboardFocus = true;
    else if (cause == focusChangedByMouseClick)
        keyboardFocus = false;

    juce::TextButton::focusGained (cause);
}

void EditorScaling::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (textOnly)
        getLookAndFeel().drawButtonText (g, *this, highlighted, down);
    else
        juce::TextButton::paintButton (g, highlighted, down);

    if (keyboardFocus && hasKeyboardFocus (false))
    {
        g.setColour (findColour (juce::TextButton::textColourOffId));
        g.drawRect (1, 1, juce::jmax (0, getWidth() - 2), juce::jmax (0, getHeight() - 2), 2);
    }
}
} // namespace tarvik
