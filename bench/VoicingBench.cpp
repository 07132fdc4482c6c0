// The voicing searches on their own, each on the longest chords of the vocabulary (the
// seven-tone formulas on every root), each chord following the voicing of the one before as in
// a progression. Whole sections under every strategy are measured by the parser benchmark.

#include "engine/ChordEngine.h"
#include "engine/Voicings.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{
using Notes = std::vector<int>;
using Search = Notes (*) (const Notes&, int, const Notes*);

Notes chordTones (int rootPitchClass, const Notes& offsets)
{
    Notes tones;

    for (const auto offset : offsets)
        tones.push_back (rootPitchClass + 60 + offset);

    std::sort (tones.begin(), tones.end());
    return tones;
}

using Chords = std::vector<std::pair<Notes, int>>;

/** The longest formulas of the vocabulary (seven tones each) on every root. */
Chords sevenToneChords()
{
    std::vector<Notes> formulas;

    for (const auto& entry : ChordEngine::CHORD_FORMULAS)
        if (entry.second.size() == 7 && std::find (formulas.begin(), formulas.end(), entry.second) == formulas.end())
            formulas.push_back (entry.second);

    Chords chords;

    for (const auto& formula : formulas)
        for (int root = 0; root < 12; ++root)
            chords.emplace_back (chordTones (root, formula), root);

    return chords;
}

/** The eight chords of a typical section: Am7 D9 Gmaj7 Cmaj7 F#m7b5 B7alt Em9 A13sus4. */
Chords typicalChords()
{
    const std::pair<const char*, int> symbols[] { { "m7", 9 }, { "9", 2 }, { "maj7", 7 }, { "maj7", 0 },
                                                  { "m7b5", 6 }, { "7alt", 11 }, { "m9", 4 }, { "13sus4", 9 } };
    Chords chords;

    for (const auto& [quality, root] : symbols)
        chords.emplace_back (chordTones (root, ChordEngine::CHORD_FORMULAS.at (quality)), root);

    return chords;
}

/** One search over the chords, each chord following the voicing of the one before. */
void runSearch (benchmark::State& state, Search search, const Chords& chords)
{
    for (auto _ : state)
    {
        Notes previous;

        for (const auto& [tones, root] : chords)
        {
            auto voicing = search (tones, root, previous.empty() ? nullptr : &previous);
            benchmark::DoNotOptimize (voicing.data());
            previous = std::move (voicing);
        }
    }

    state.SetItemsProcessed (state.iterations() * static_cast<int64_t> (chords.size()));
    state.counters["chords"] = static_cast<double> (chords.size());
}

void BM_SevenToneChords (benchmark::State& state, Search search) { runSearch (state, search, sevenToneChords()); }
void BM_TypicalChords (benchmark::State& state, Search search) { runSearch (state, search, typicalChords()); }

BENCHMARK_CAPTURE (BM_SevenToneChords, guitar, &Voicings::choosePlayableGuitarVoicing)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_SevenToneChords, bass, &Voicings::choosePlayableBassVoicing)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_SevenToneChords, piano, &Voicings::choosePlayablePianoVoicing)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_SevenToneChords, jazz, &Voicings::chooseRootlessJazzVoicing)->Unit (benchmark::kMillisecond);

BENCHMARK_CAPTURE (BM_TypicalChords, guitar, &Voicings::choosePlayableGuitarVoicing)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_TypicalChords, bass, &Voicings::choosePlayableBassVoicing)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_TypicalChords, piano, &Voicings::choosePlayablePianoVoicing)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_TypicalChords, jazz, &Voicings::chooseRootlessJazzVoicing)->Unit (benchmark::kMicrosecond);
} // namespace
