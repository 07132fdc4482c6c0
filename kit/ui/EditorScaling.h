#pragma once

#include "kit/ui/SettingsStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace tarvik
{
/** What an editor tells its scaling: its canvas size at scale 1.0 and the allowed scales. */
struct EditorScalingConfig
{
    int baseWidth = 600;
    int baseHeight = 860;
    double minScale = 0.5;
    double maxScale = 2.0;
    double defaultScale = 1.0; // no saved scale, an invalid one, and the reset
    bool useLogicalSize = false;
};

namespace EditorScalingPolicy
{
/** The preset menu's scales in percent, in menu order. */
inline constexpr std::array<int, 8> presets{75, 90, 100, 115, 125, 150, 175, 200};
} // namespace EditorScalingPolicy

/**
    The editor's "UI 100%" header button. It owns the editor's UI scale: it sizes the editor
    window for a scale (keeping the canvas's aspect ratio), gives the editor's constrainer the
    limits for the host and the resize corner, offers the preset menu, and remembers the scale
    in the section "ui" of a settings store so that the next editor opens at the same size.

    Nothing is applied until the editor calls start(); the scale is written about 250 ms after
    the last change and once more at destruction. Message thread only.
*/
class EditorScaling : public juce::TextButton, private juce::Timer
{
public:
    class MenuLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        juce::Font getPopupMenuFont() override { return font; }

        juce::Font font{14.0f};
    };

    static constexpr int kSaveIntervalMs = 250;
    static constexpr int kFirstPresetItemId = 1000;

    EditorScaling (juce::Component& editorToScale, juce::ComponentBoundsConstrainer& editorConstrainer,
                   const juce::String& storeName, EditorScalingConfig config);
    ~EditorScaling() override;

    /** The editor's start-up step, after the button is in place: from here on scales are
        applied (the saved one first) and saved. */
    void start();

    /** Resizes the editor for the scale; invalid or too large scales give the default. */
    void applyScale (double scale);

    /** Opens the preset menu inside the editor. */
    void showMenu();

    /** The preset menu as showMenu() opens it. */
    juce::PopupMenu createPresetMenu() const;

    /** Writes the current scale when it has not been saved yet. */
    void flushSettings();

    bool isReady() const noexcept { return ready; }
    bool isApplying() const noexcept { return applying; }
    const EditorScalingConfig& getConfig() const noexcept { return config; }
    double getCurrentScale() const noexcept { return currentScale; }

    /** Set by the editor's header: paint the text only, without the button background. */
    bool textOnly = false;

    void mouseDown (const juce::MouseEvent& event) override;
    void focusGained (FocusChangeType cause) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    void timerCallback() override;
    void handleMenuResult (int itemId);

    MenuLookAndFeel menuLookAndFeel;
    bool menuOpen = false;
    bool keyboardFocus = false;
    juce::Component& editor;
    juce::ComponentBoundsConstrainer& constrainer;
    SettingsStore settings;
    const EditorScalingConfig config;
    int logicalWidth = 0;
    int logicalHeight = 0;
    double currentScale = 1.0;
    bool ready = false;
    bool applying = false;
    bool dirty = false;
    juce::uint32 lastChangeMs = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (EditorScaling)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorScaling)
};
} // namespace tarvik
