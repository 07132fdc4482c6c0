// The editor's self-drawn views painted into an image, as the 33 ms refresh repaints them: the
// piano roll of a compiled section of 16, 2,000 and 20,000 chords (the 16-chord mix repeated)
// at 100 % and 200 %, its first paint after new notes, the same roll in a viewport as the
// editor shows it, and the chip row holding 32 sections. The roll reads its notes from the
// processor's published snapshot, as in the editor. A paint should take the same few
// milliseconds at every length.

#include "editor/views/PianoRollComponent.h"
#include "editor/views/SectionRowComponent.h"
#include "processor/VelmoranProcessor.h"
#include "bench/ProcessorBench.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr auto kSixteenChords =
    "Cmaj7 Am7 Dm7 G7 D7{V/V} G7 Cmaj7:0.5 R:0.5 Fmaj7 Db7{TT} Cmaj7 Abmaj7{CM} Fm6 X7 G7sus4 C:2";
constexpr int kMixLength = 16;

VelmoranProcessor* benchProcessor = nullptr;

juce::String repeatedMix (int chords)
{
    juce::StringArray tokens;
    tokens.addTokens (kSixteenChords, " ", {});
    juce::StringArray all;

    for (auto i = 0; i < chords; ++i)
        all.add (tokens[i % kMixLength]);

    return all.joinIntoString (" ");
}

// Makes a section of that many chords the edited one and waits for its compile.
bool loadChords (VelmoranProcessor& processor, int chords)
{
    auto section = processor.captureCurrentState();
    section.progression = repeatedMix (chords);
    section.setShimmerMode (SectionMode::ShimmerMode::halo);
    processor.applySection (section);
    return velmoran::bench::waitForCompile (processor) && static_cast<int> (processor.getChords().size()) == chords;
}

// Paints over the previous frame, as a window's repaint does: the view covers its bounds.
void paintInto (juce::Image& image, juce::Component& component, float scale)
{
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
}

// The roll with the add column, a selected and a hovered chord, the playhead, and its height
// from a 420 px view.
void setUpRoll (PianoRollComponent& roll)
{
    roll.chords = benchProcessor->getChords();
    roll.setSize (900, 10);
    roll.viewportHeight = 420;
    roll.selectedIndex = 4;
    roll.hoveredIndex = 9;
    roll.showAddChordColumn = true;
    roll.showPlayhead = true;
    roll.playheadBars = 5.25;
    roll.recalculateSize();
}

void pianoRollPaint (benchmark::State& state)
{
    const auto chords = static_cast<int> (state.range (0));
    const auto scale = static_cast<float> (state.range (1)) / 100.0f;

    if (!loadChords (*benchProcessor, chords))
    {
        state.SkipWithError ("the section did not compile to its chords");
        return;
    }

    PianoRollComponent roll (*benchProcessor);
    setUpRoll (roll);
    juce::Image image (juce::Image::ARGB, juce::roundToInt (900 * scale),
                       juce::roundToInt (static_cast<float> (roll.getHeight()) * scale), true);

    for (auto _ : state)
    {
        paintInto (image, roll, scale);
        benchmark::ClobberMemory();
    }
}

// The editor shows the roll in a 420 px viewport scrolled to the bottom of the pitch range.
void pianoRollPaintInViewport (benchmark::State& state)
{
    const auto chords = static_cast<int> (state.range (0));

    if (!loadChords (*benchProcessor, chords))
    {
        state.SkipWithError ("the section did not compile to its chords");
        return;
    }

    juce::Viewport viewport;
    viewport.setSize (580, 420);
    PianoRollComponent roll (*benchProcessor);
    viewport.setViewedComponent (&roll, false);
    setUpRoll (roll);
    roll.setSize (viewport.getMaximumVisibleWidth(), roll.getHeight());
    viewport.setViewPosition (0, roll.getHeight());
    juce::Image image (juce::Image::ARGB, 580, 420, true);

    for (auto _ : state)
    {
        paintInto (image, viewport, 1.0f);
        benchmark::ClobberMemory();
    }
}

// The first paint after new notes arrive, as after a compile: the roll measures the notes
// again and builds what it reads of them anew.
void pianoRollPaintAfterNewNotes (benchmark::State& state)
{
    const auto chords = static_cast<int> (state.range (0));

    if (!loadChords (*benchProcessor, chords))
    {
        state.SkipWithError ("the section did not compile to its chords");
        return;
    }

    PianoRollComponent roll (*benchProcessor);
    setUpRoll (roll);
    juce::Image image (juce::Image::ARGB, 900, roll.getHeight(), true);

    for (auto _ : state)
    {
        roll.recalculateSize();
        paintInto (image, roll, 1.0f);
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

BENCHMARK (pianoRollPaint)->ArgsProduct ({{16, 2000, 20000}, {100, 200}})->Unit (benchmark::kMicrosecond);
BENCHMARK (pianoRollPaintAfterNewNotes)->Arg (16)->Arg (2000)->Arg (20000)->Unit (benchmark::kMicrosecond);
BENCHMARK (pianoRollPaintInViewport)->Arg (16)->Arg (2000)->Arg (20000)->Unit (benchmark::kMicrosecond);
BENCHMARK (sectionRowPaint)->Unit (benchmark::kMicrosecond);

// A main of our own: the processor needs the framework initialised and a scratch home, since it
// writes its bridge files into the user's configuration folder.
int main (int argc, char** argv)
{
    return velmoran::bench::runWithProcessor (
        argc, argv, benchProcessor, [] (VelmoranProcessor& processor) { return loadChords (processor, kMixLength); });
}
