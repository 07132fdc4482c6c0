// The mood generator on the message thread: one section, and the "Generate 5" loop of the
// mood panel (up to twenty sections until five have different progressions).

#include "mood/AmbientGenerator.h"

#include <benchmark/benchmark.h>

namespace
{
const juce::StringArray kMoods { "Space", "Tribal", "Velvet", "Glass" };
constexpr HarmonicSurpriseSettings kAllOptions { true, true, true, true };

void generateSection (benchmark::State& state)
{
    // The fixed seed makes each run start from the same random state. The generator is built
    // outside the loop, so its construction is not measured.
    AmbientGenerator generator { MoodRandomEngine { 1u } };
    const auto& mood = kMoods[(int) state.range (0)];
    const auto bars = (int) state.range (1);

    for (auto _ : state)
        benchmark::DoNotOptimize (generator.generateSection (mood, "C", bars, kAllOptions));

    state.SetLabel (mood.toStdString());
}

void generateFive (benchmark::State& state)
{
    AmbientGenerator generator { MoodRandomEngine { 1u } };
    const auto& mood = kMoods[(int) state.range (0)];
    const auto bars = (int) state.range (1);

    for (auto _ : state)
    {
        std::vector<SectionMode::SectionData> kept;
        juce::StringArray texts;

        // Ends at five kept sections or after 20 attempts, whichever comes first, so repeated
        // progressions cost extra attempts and the result can hold fewer than five.
        for (int attempt = 0; attempt < 20 && kept.size() < 5; ++attempt)
        {
            auto section = generator.generateSection (mood, "C", bars, kAllOptions);
            // Copied out before the section is moved into the kept list. Trimming makes texts that
            // differ only in outer whitespace count as duplicates.
            const auto text = section.progression.trim();

            if (! texts.contains (text))
            {
                texts.add (text);
                kept.push_back (std::move (section));
            }
        }

        benchmark::DoNotOptimize (kept);
    }

    state.SetLabel (mood.toStdString());
}
} // namespace

// The first list indexes kMoods and the second is the bar count, giving 16 combinations here and
// 12 below, where 128 bars is left out.
BENCHMARK (generateSection)->ArgsProduct ({ { 0, 1, 2, 3 }, { 4, 16, 64, 128 } });
BENCHMARK (generateFive)->ArgsProduct ({ { 0, 1, 2, 3 }, { 4, 16, 64 } });
