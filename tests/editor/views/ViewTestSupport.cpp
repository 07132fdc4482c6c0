/*
 * Builds chords for view tests, applies a section to a processor and polls until its compiled bank
 * is current, and compares two images byte by byte. The three helpers share no state, so a test
 * can call them in any order.
 */
#include "tests/editor/views/ViewTestSupport.h"

#include "tests/support/TestTime.h"

#include <cstring>

namespace velmoran::test
{
ChordData makeChord (const juce::String& symbol, double startBars, double bars, bool recognised, int surprise)
{
    ChordData chord;
    chord.symbol = symbol;
    // A bar is 512 ticks here, so startBars 1.5 gives tick 768.
    chord.startTick = startBars * 512.0;
    chord.durationTicks = bars * 512.0;
    chord.recognised = recognised;
    chord.surprise = surprise;
    return chord;
}

bool compileEditedSection (VelmoranProcessor& processor, const SectionMode::SectionData& section)
{
    processor.applySection (section);

    // A bound for a hung compile thread, not a performance figure.
    for (auto waited = 0; waited < waitLimitMs (5000); waited += 5)
    {
        const auto bank = processor.getCompiledBank();

        // A bank from an earlier compile can still be there, so its generation must have caught
        // up.
        if (bank != nullptr && bank->generation >= processor.getCompileGeneration() && ! processor.isCompilePending())
            return true;

        juce::Thread::sleep (5);
    }

    return false;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;

    const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second (b, juce::Image::BitmapData::readOnly);
    // Rows are compared one at a time because a line's stride may include padding after its
    // pixels.
    const auto rowBytes = static_cast<size_t> (first.width * first.pixelStride);

    for (auto y = 0; y < first.height; ++y)
        if (std::memcmp (first.getLinePointer (y), second.getLinePointer (y), rowBytes) != 0)
            return false;

    return true;
}
} // namespace velmoran::test
