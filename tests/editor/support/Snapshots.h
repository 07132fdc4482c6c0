#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace velmoran::test
{
/** The build's folder for test artefacts (PNG files); created on first use. */
juce::File artefactFolder();

/** The component painted into an image, at any scale and whether it is on screen or not
    (no display needed; the screen size plays no part). */
juce::Image snapshotOf (juce::Component& component, float scale = 1.0f);

/** What the X server shows in this area of the screen (physical pixels, clipped to the
    screen); a null image without a display. */
juce::Image captureScreen (juce::Rectangle<int> physicalArea);

/** What the screen shows where the component is; the component must be showing. */
juce::Image captureOnScreen (juce::Component& component);

/** Writes the image as a PNG file under the artefact folder; the name may hold sub-folders
    ("widgets/knob") and gets ".png" added. Returns the file, or a null file on failure. */
juce::File savePng (const juce::Image& image, const juce::String& name);

/**
    Several labelled images side by side in one picture, a row per call to newRow(): the
    gallery of a widget's states that a reviewer opens.
*/
class ImageGallery
{
public:
    void add (const juce::String& caption, const juce::Image& image);
    void newRow();

    juce::Image render() const;
    juce::File save (const juce::String& name) const;

private:
    struct Tile
    {
        juce::String caption;
        juce::Image image;
    };

    std::vector<std::vector<Tile>> rows { std::vector<Tile>() };
};
} // namespace velmoran::test
