#include "tests/editor/views/ViewTestSupport.h"

#include <cstdlib>
#include <cstring>

namespace velmoran::test
{
juce::Image paintToImage (juce::Component& component, float scale)
{
    juce::Image image (juce::Image::ARGB,
                       juce::roundToInt (static_cast<float> (component.getWidth()) * scale),
                       juce::roundToInt (static_cast<float> (component.getHeight()) * scale),
                       true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
    return image;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;

    const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second (b, juce::Image::BitmapData::readOnly);
    const auto rowBytes = static_cast<size_t> (first.width * first.pixelStride);

    for (auto y = 0; y < first.height; ++y)
        if (std::memcmp (first.getLinePointer (y), second.getLinePointer (y), rowBytes) != 0)
            return false;

    return true;
}

testing::AssertionResult coloursClose (juce::Colour actual, juce::Colour expected, int tolerance)
{
    const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs (int (a) - int (b)) <= tolerance; };

    if (near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen())
        && near (actual.getBlue(), expected.getBlue()) && near (actual.getAlpha(), expected.getAlpha()))
        return testing::AssertionSuccess();

    return testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << ", expected "
                                       << expected.toDisplayString (true);
}

ChordData makeChord (const juce::String& symbol, double startBars, double bars, bool recognised, int surprise)
{
    ChordData chord;
    chord.symbol = symbol;
    chord.startTick = startBars * 512.0;
    chord.durationTicks = bars * 512.0;
    chord.recognised = recognised;
    chord.surprise = surprise;
    return chord;
}

bool compileEditedSection (VelmoranProcessor& processor, const SectionMode::SectionData& section)
{
    processor.applySection (section);

    constexpr int kWaitLimitMs = 20000; // a bound for a hung compile thread, not a performance figure

    for (auto waited = 0; waited < kWaitLimitMs; waited += 5)
    {
        const auto bank = processor.getCompiledBank();

        if (bank != nullptr && bank->generation >= processor.getCompileGeneration() && ! processor.isCompilePending())
            return true;

        juce::Thread::sleep (5);
    }

    return false;
}

juce::File saveArtefact (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File (VELMORAN_VIEWS_ARTIFACT_DIR).getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    EXPECT_TRUE (stream.openedOk() && png.writeImageToStream (image, stream)) << file.getFullPathName();
    return file;
}
} // namespace velmoran::test
