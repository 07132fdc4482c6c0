/*
 * Produces pictures for tests and writes them as PNG files. Pixels come from two sources: painting
 * a component straight into an image, which needs no X server, or reading the root window back
 * over the kit's X connection, which yields what the display really holds. Either result can go to
 * savePng() or into a gallery, which measures its tiles before it paints them. Failures travel as
 * null images and null files, so callers test the result.
 */
#include "tests/editor/support/Snapshots.h"

#include "tests/editor/support/XConnection.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace velmoran::test
{
namespace
{
constexpr int kGalleryMargin = 12;
constexpr int kCaptionHeight = 18;
constexpr juce::uint32 kGalleryBackground = 0xFF101018;
constexpr juce::uint32 kCaptionColour = 0xFFE0E0E0;
constexpr float kCaptionFontHeight = 13.0f;

// A column takes the wider of image and caption, plus 4 spare pixels for the text. Both passes of
// render() use it, so measured and painted widths agree.
int tileWidth (const juce::String& caption, const juce::Image& image)
{
    const juce::Font font (kCaptionFontHeight);
    return juce::jmax (image.getWidth(), font.getStringWidth (caption) + 4);
}

// The bit shift that brings a channel mask's lowest set bit to bit 0.
int shiftOf (unsigned long mask)
{
    int shift = 0;
    // Counts 8 steps for a mask of 0xFF00. A zero mask has no bit to find and would loop for ever
    // without the first test.
    while (mask != 0 && (mask & 1) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Scales a channel of any depth to 0..255. With the mask 0xF800 the shift is 11 and the maximum
// 31, so a raw 16 becomes 16 * 255 / 31 = 131. A zero mask gives 0 instead of a division by zero.
juce::uint8 channel (unsigned long pixel, unsigned long mask)
{
    const auto value = (pixel & mask) >> shiftOf (mask);
    const auto maximum = mask >> shiftOf (mask);
    return static_cast<juce::uint8> (maximum == 0 ? 0 : value * 255 / maximum);
}
} // namespace

juce::File artefactFolder()
{
    static const juce::File folder = []
    {
        juce::File result (VELMORAN_ARTIFACT_DIR);
        result.createDirectory();
        return result;
    }();

    return folder;
}

juce::Image snapshotOf (juce::Component& component, float scale)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

juce::Image captureScreen (juce::Rectangle<int> physicalArea)
{
    auto* display = kitDisplay();
    if (display == nullptr)
        return {};

    XSync (display, False);
    const auto screen = DefaultScreen (display);
    // XGetImage fails for an area that reaches past the root window, so the area is clipped first.
    // On a screen 1280 pixels wide, a 40 x 40 area at x = 1270 yields an image of 10 x 40.
    const auto area = physicalArea.getIntersection ({ DisplayWidth (display, screen), DisplayHeight (display, screen) });
    if (area.isEmpty())
        return {};

    auto* xImage = XGetImage (display, RootWindow (display, screen), area.getX(), area.getY(),
                              static_cast<unsigned int> (area.getWidth()), static_cast<unsigned int> (area.getHeight()),
                              AllPlanes, ZPixmap);
    if (xImage == nullptr)
        return {};

    // Left uncleared because the loops write every pixel, each one opaque.
    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), false);
    for (int y = 0; y < area.getHeight(); ++y)
    {
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto pixel = XGetPixel (xImage, x, y);
            image.setPixelAt (x, y,
                              juce::Colour (channel (pixel, xImage->red_mask), channel (pixel, xImage->green_mask),
                                            channel (pixel, xImage->blue_mask)));
        }
    }

    XDestroyImage (xImage);
    return image;
}

juce::Image captureOnScreen (juce::Component& component)
{
    const auto logical = component.getScreenBounds();
    return captureScreen (juce::Desktop::getInstance().getDisplays().logicalToPhysical (logical));
}

juce::File savePng (const juce::Image& image, const juce::String& name)
{
    if (! image.isValid())
        return {};

    const auto file = artefactFolder().getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    // The output stream appends to an existing file, so an older picture must go first or the new
    // data would land behind it.
    file.deleteFile();

    juce::FileOutputStream stream (file);
    juce::PNGImageFormat format;
    if (! stream.openedOk() || ! format.writeImageToStream (image, stream))
        return {};

    return file;
}

void ImageGallery::add (const juce::String& caption, const juce::Image& image)
{
    // The list starts with one row and never shrinks, so back() is valid even before the first
    // newRow().
    rows.back().push_back ({ caption, image });
}

void ImageGallery::newRow()
{
    if (! rows.back().empty())
        rows.emplace_back();
}

juce::Image ImageGallery::render() const
{
    // First pass: find the size. One 100 x 50 tile with a short caption gives a width of 12 + 100
    // + 12 = 124 and a height of 12 + 18 + 50 + 12 = 92.
    int width = kGalleryMargin, height = kGalleryMargin;

    for (const auto& row : rows)
    {
        int rowWidth = kGalleryMargin, rowHeight = 0;
        for (const auto& tile : row)
        {
            rowWidth += tileWidth (tile.caption, tile.image) + kGalleryMargin;
            rowHeight = juce::jmax (rowHeight, tile.image.getHeight());
        }

        width = juce::jmax (width, rowWidth);
        // A newRow() with nothing added after it leaves an empty row, which must take no height in
        // either pass.
        if (! row.empty())
            height += kCaptionHeight + rowHeight + kGalleryMargin;
    }

    juce::Image picture (juce::Image::ARGB, width, height, true);
    juce::Graphics g (picture);
    g.fillAll (juce::Colour (kGalleryBackground));
    g.setFont (juce::Font (kCaptionFontHeight));

    int y = kGalleryMargin;
    for (const auto& row : rows)
    {
        int x = kGalleryMargin, rowHeight = 0;
        for (const auto& tile : row)
        {
            g.setColour (juce::Colour (kCaptionColour));
            const auto columnWidth = tileWidth (tile.caption, tile.image);
            g.drawText (tile.caption, x, y, columnWidth, kCaptionHeight, juce::Justification::centredLeft, false);
            g.drawImageAt (tile.image, x, y + kCaptionHeight);
            x += columnWidth + kGalleryMargin;
            rowHeight = juce::jmax (rowHeight, tile.image.getHeight());
        }

        if (! row.empty())
            y += kCaptionHeight + rowHeight + kGalleryMargin;
    }

    return picture;
}

juce::File ImageGallery::save (const juce::String& name) const
{
    return savePng (render(), name);
}
} // namespace velmoran::test
