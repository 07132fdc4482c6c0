// The compile thread's work: a full bank compile of 32 sections of 16 chords, with typical
// settings and in the worst case (Guitarist body and shimmer, seven-note chords, every
// shimmer and body option on), and the recompile after an edit of one section.

#include "arrangement/BankCompiler.h"

#include <benchmark/benchmark.h>

namespace
{
// With 32 sections over lists of 16 chords, sections 0 and 16 get the same text, as do 1 and 17,
// and so on.
constexpr int kSections = 32;
constexpr int kChordsPerSection = 16;

const juce::StringArray kTypicalChords { "C", "Am7", "Fmaj7", "G7", "Dm9", "E7", "C/E", "Bdim",
                                         "F#m7b5", "Bb", "Ebmaj7", "Abadd9", "Gsus4", "Cm", "D7", "A" };
const juce::StringArray kSevenNoteChords { "Cmaj13#11", "Dm13#11", "G13#11", "Am13add11", "Fmaj13#11", "Bb13#11",
                                           "Ebm13#11", "Abmaj13#11", "Em13add11", "A13#11", "Dmaj13#11", "Gm13#11",
                                           "C13#11", "Fm13add11", "Bbmaj13#11", "E13#11" };

// Rotates the list by the section number, wrapping at its end. Each list has 16 names, so a
// section plays every chord once and only the starting chord differs: section 3 starts at the
// fourth name.
juce::String progressionFor (const juce::StringArray& chords, int section)
{
    juce::StringArray tokens;

    for (int i = 0; i < kChordsPerSection; ++i)
        tokens.add (chords[(i + section) % chords.size()]);

    return tokens.joinIntoString (" ");
}

BankCompileInput makeDocument (bool worstCase)
{
    BankCompileInput document;
    // The tokens carry no ":" length of their own, so the duration has to come from here.
    document.defaultDuration = "1";

    for (int s = 0; s < kSections; ++s)
    {
        SectionMode::SectionData section;
        section.name = juce::String (s + 1);
        section.rootKey = "C";
        section.progression = progressionFor (worstCase ? kSevenNoteChords : kTypicalChords, s);
        section.arrangeShimmerTopNoteEnabled = true;

        if (worstCase)
        {
            section.bodyVoicing = section.voicing = "Guitarist";
            section.shimmerVoicing = "Guitarist";
            section.bassMotion = "Moving";
            section.arrangeShimmerColorNotesEnabled = true;
            section.arrangeBodyWithShimmer = true;
            section.arrangeBassAddFifth = true;
            section.arrangeBassAddOctave = true;
        }

        document.sections.push_back (section);
    }

    // The edited section repeats the first one's content under a name outside the "1" to "32"
    // given above.
    document.editedSection = document.sections.front();
    document.editedSection.name = "33";
    return document;
}

// Passing a null previous bank leaves nothing to reuse, so every iteration pays for the whole
// document. The generation rises with each compile, starting at 1.
void fullCompile (benchmark::State& state)
{
    const auto worstCase = state.range (0) != 0;
    const auto document = makeDocument (worstCase);
    juce::uint64 generation = 0;

    for (auto _ : state)
        benchmark::DoNotOptimize (BankCompiler::compileBank (document, ++generation, nullptr));

    state.SetLabel (worstCase ? "worst case" : "typical");
}

void recompileAfterOneEdit (benchmark::State& state)
{
    const auto worstCase = state.range (0) != 0;
    auto document = makeDocument (worstCase);
    // Compiled once, before the edit and outside the measured loop, so it holds the document's old
    // state. Taking it after the edit would leave no difference to recompile.
    const auto previous =
        std::make_shared<const CompiledSectionBank> (BankCompiler::compileBank (document, 1, nullptr));
    // Section 17 started at chord 17 % 16 = 1 and now starts at chord 3, so its text really
    // changes while the other 31 stay as they were. The loop passes the same previous bank each
    // time, so every iteration faces this one edit.
    document.sections[17].progression = progressionFor (worstCase ? kSevenNoteChords : kTypicalChords, 3);

    for (auto _ : state)
        benchmark::DoNotOptimize (BankCompiler::compileBank (document, 2, previous));

    state.SetLabel (worstCase ? "worst case" : "typical");
}

// Compiles the first section directly, without the bank around it, which gives a per-section
// figure to set beside the full compile.
void oneSection (benchmark::State& state)
{
    const auto worstCase = state.range (0) != 0;
    const auto document = makeDocument (worstCase);

    for (auto _ : state)
        benchmark::DoNotOptimize (SectionCompiler::compileSnapshot (document.sections.front(), "1", 1, nullptr));

    state.SetLabel (worstCase ? "worst case" : "typical");
}
} // namespace

// Argument 0 selects the typical document and 1 the worst case, here and in the two below.
BENCHMARK (fullCompile)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (recompileAfterOneEdit)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (oneSection)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
