// The editor's self-drawn views painted into an image, as the 33 ms refresh repaints them: the
// piano roll of a compiled 16-chord section at 100 % and 200 %, and the chip row holding 32
// sections. The roll reads its notes from the processor's published snapshot, as in the editor.

#include "editor/views/PianoRollComponent.h"
#include "editor/views/SectionRowComponent.h"
#include "processor/VelmoranProcessor.h"
#include "bench/ProcessorBench.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr auto kSixteenChords =
    "Cmaj7 Am7 Dm7 G7 D7{V/V} G7 Cmaj7:0.5 R:0.5 Fmaj7 Db7{TT} Cmaj7 Abmaj7{CM} Fm6 X7 G7sus4 C:2";

VelmoranProcessor* benchProcessor = nullptr;

void loadSixteenChords (VelmoranProcessor& processor)
{
    auto section = processor.captureCurrentState();
    section.progression = kSixteenChords;
    section.setShimmerMode (SectionMode::ShimmerMode::halo);
    processor.applySection (section);
}

// Paints over the previous frame, as a window's repaint does: the view covers its bounds.
void paintInto (juce::Image& image, juce::Component& component, float scale)
{
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
}

void pianoRollPaint (benchmark::State& state)
{
    const auto scale = static_cast<float> (state.range (0)) / 100.0f;

    PianoRollComponent roll (*benchProcessor);
    roll.chords = benchProcessor->getChords();
    roll.setSize (900, 10);
    roll.viewportHeight = 420;
    roll.selectedIndex = 4;
    roll.hoveredIndex = 9;
    roll.showAddChordColumn = true;
    roll.showPlayhead = true;
    roll.playheadBars = 5.25;
    roll.recalculateSize();

    if (roll.chords.size() != 16)
    {
        state.SkipWithError ("the section did not compile to 16 chords");
        return;
    }

    juce::Image image (juce::Image::ARGB, juce::roundToInt (900 * scale),
                       juce::roundToInt (static_cast<float> (roll.getHeight()) * scale), true);

    for (auto _ : state)
    {
        paintInto (image, roll, scale);
        benchmark::ClobberMemory();
    }
}

void sectionRowPaint (benchmark::State& state)
{
    SectionRowComponent row;
    row.setSize (600, 40);

    for (auto i = 0; i < 32; ++i)
    {
        SectionMode::SectionData section;
        section.name = SectionRowComponent::shortLabel ({}, i) + " - Part";
        row.sections.push_back (section);
    }

    row.selectedIndex = 20;
    row.playingIndex = 1;
    row.hoveredChip = 2;

    juce::Image image (juce::Image::ARGB, 600, 40, true);

    for (auto _ : state)
    {
        paintInto (image, row, 1.0f);
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (pianoRollPaint)->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);
BENCHMARK (sectionRowPaint)->Unit (benchmark::kMicrosecond);

// A main of our own: the processor needs the framework initialised and a scratch home, since it
// writes its bridge files into the user's configuration folder.
int main (int argc, char** argv)
{
    return velmoran::bench::runWithProcessor (argc, argv, benchProcessor,
                                              [] (VelmoranProcessor& processor)
                                              {
                                                  loadSixteenChords (processor);
                                                  return true;
                                              });
}
