#include "engine/FrettedVoicingSearch.h"
#include "engine/Voicings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace
{
using Notes = std::vector<int>;
using VoicingSearch::kUnsetScore;
using VoicingSearch::StringChoice;

struct FrettedCase
{
    const char* name;
    Notes chordTones;
    int rootPitchClass;
    std::optional<Notes> previous;
    Notes expected;
};

TEST (GuitarVoicing, ChoosesTheLowestScoringFingering)
{
    const FrettedCase cases[] {
        // Open G and B strings over E on the D string: no stretch, root in the bass.
        { "E minor", { 52, 55, 59 }, 4, std::nullopt, { 52, 55, 59 } },
        { "C major", { 60, 64, 67 }, 0, std::nullopt, { 48, 52, 55 } },
        { "C5 power chord", { 60, 67 }, 0, std::nullopt, { 48, 55 } },
        { "G7", { 55, 59, 62, 65 }, 7, std::nullopt, { 43, 47, 53, 55, 62 } },
        { "C major after G", { 60, 64, 67 }, 0, Notes { 55, 59, 62, 67 }, { 55, 60, 64 } },
        { "Dm13, seven pitch classes", { 62, 65, 69, 72, 76, 79, 83 }, 2, std::nullopt, { 50, 55, 60, 65 } },
        { "no chord", {}, 0, std::nullopt, {} },
    };

    for (const auto& c : cases)
    {
        const auto* previous = c.previous.has_value() ? &*c.previous : nullptr;
        EXPECT_EQ (Voicings::choosePlayableGuitarVoicing (c.chordTones, c.rootPitchClass, previous), c.expected) << c.name;
    }
}

TEST (GuitarVoicing, StringsOfferMutedThenChordTonesUpTheNeck)
{
    const VoicingSearch::Guitar eMinor ({ 52, 55, 59 }, 4, nullptr);

    EXPECT_EQ (eMinor.getChoices (1), (std::vector<StringChoice> { {}, { 2, 47 }, { 7, 52 }, { 10, 55 } }));
    EXPECT_EQ (eMinor.getChoices (2), (std::vector<StringChoice> { {}, { 2, 52 }, { 5, 55 }, { 9, 59 } }));
    EXPECT_EQ (eMinor.getChoices (0).at (1), (StringChoice { 0, 40 }));
    EXPECT_EQ (eMinor.getMinNotes(), 3u);

    EXPECT_EQ (VoicingSearch::Guitar ({ 60, 67 }, 0, nullptr).getMinNotes(), 2u);
}

TEST (GuitarVoicing, ScoresTheHandAndTheChord)
{
    const VoicingSearch::Guitar eMinor ({ 52, 55, 59 }, 4, nullptr);

    // E2 E3 G3 B3 E4, the A string muted inside the shape: hand 2 x 2, inner mute 14,
    // tripled root 4, root in the bass -14, root on a low string -8, open position -4,
    // register |54 - 55| = 1.
    EXPECT_EQ (eMinor.score ({ 0, -1, 2, 0, 0, 0 }), -3);
    // The full open chord: six notes cost 22, the doubled fifth 5, register 2.
    EXPECT_EQ (eMinor.score ({ 0, 2, 2, 0, 0, 0 }), 11);
    // D at fret 5 and the open G string are one MIDI note.
    EXPECT_EQ (eMinor.score ({ -1, -1, 5, 0, 0, -1 }), kUnsetScore);
    EXPECT_EQ (eMinor.score ({ -1, -1, -1, -1, -1, -1 }), kUnsetScore);
    EXPECT_EQ (eMinor.score ({ 0, -1, -1, -1, -1, 0 }), kUnsetScore); // two notes of a triad

    // F major with frets 1 and 6: a full five-fret stretch costs 12 x 5 + 24 + 2 x 1 = 86,
    // two inner mutes 28, missing fifth 8, doubled root 2, bass root -14, low-string root -8.
    const VoicingSearch::Guitar fMajor ({ 65, 69, 72 }, 5, nullptr);
    EXPECT_EQ (fMajor.score ({ 1, -1, -1, 2, 6, -1 }), 102);
    EXPECT_EQ (fMajor.score ({ 1, -1, -1, 2, 7, -1 }), kUnsetScore); // six frets

    // A power chord may stand with two notes and pays nothing for it.
    const VoicingSearch::Guitar c5 ({ 60, 67 }, 0, nullptr);
    EXPECT_EQ (c5.score ({ -1, 3, 5, -1, -1, -1 }), 2 * 12 + 2 * 3 - 14 - 8 + 3);
}

//==============================================================================
TEST (BassVoicing, ChoosesTheLowestScoringFingering)
{
    const FrettedCase cases[] {
        { "C major: root and fifth", { 60, 64, 67 }, 0, std::nullopt, { 36, 43 } },
        { "C major after G", { 60, 64, 67 }, 0, Notes { 43 }, { 36, 43 } },
        { "G7", { 55, 59, 62, 65 }, 7, std::nullopt, { 43, 53 } },
        { "A minor", { 57, 60, 64 }, 9, std::nullopt, { 33, 48 } },
        { "C7", { 60, 64, 67, 70 }, 0, std::nullopt, { 36, 46 } },
        { "no chord", {}, 0, std::nullopt, {} },
    };

    for (const auto& c : cases)
    {
        const auto* previous = c.previous.has_value() ? &*c.previous : nullptr;
        EXPECT_EQ (Voicings::choosePlayableBassVoicing (c.chordTones, c.rootPitchClass, previous), c.expected) << c.name;
    }
}

TEST (BassVoicing, ScoresRegisterMotionAndLimits)
{
    const Notes chord { 60, 64, 67 };
    const VoicingSearch::BassGuitar alone (chord, 0, nullptr);

    // C on the A string alone: single note 10, root -22, bass root -24, low string -18,
    // missing fifth 10, missing third 20, register |36 - 43| = 7.
    EXPECT_EQ (alone.score ({ -1, 3, -1, -1 }), -17);

    // The same note 20 semitones from the previous bass: 2 x 20 for the nearest note and
    // 2 x 20 + 4 x 8 = 72 for the bottom line, instead of the register term.
    const Notes previous { 56 };
    const VoicingSearch::BassGuitar moving (chord, 0, &previous);
    EXPECT_EQ (moving.score ({ -1, 3, -1, -1 }), -17 - 7 + 40 + 72);

    // C2 E2: a third close above the bottom note is mud (45) and heavy (18).
    EXPECT_EQ (alone.score ({ 8, 7, -1, -1 }), 10 + 45 - 22 - 24 - 18 - 12 + 18 + 5);

    EXPECT_EQ (alone.score ({ 8, 7, 5, 5 }), kUnsetScore);   // four notes
    EXPECT_EQ (alone.score ({ 8, 3, -1, -1 }), kUnsetScore);  // C2 twice
    EXPECT_LT (alone.score ({ 0, -1, 10, -1 }), kUnsetScore); // open strings don't stretch the hand
    EXPECT_EQ (alone.score ({ 3, -1, 10, -1 }), kUnsetScore); // seven-fret stretch
    EXPECT_EQ (alone.score ({ -1, -1, -1, -1 }), kUnsetScore);
}

//==============================================================================
/** The searches cut partial fingerings that can't win; visiting every combination of the
    strings' choices in order must crown the same fingering. */
template <typename SearchType>
Notes exhaustiveWinner (const SearchType& search)
{
    constexpr auto numStrings = static_cast<std::size_t> (SearchType::kNumStrings);
    std::array<std::size_t, numStrings> choice {};
    int bestScore = kUnsetScore;
    Notes bestNotes;

    for (;;)
    {
        typename SearchType::Frets frets {};
        Notes notes;

        for (std::size_t s = 0; s < numStrings; ++s)
        {
            const auto& option = search.getChoices (static_cast<int> (s))[choice[s]];
            frets[s] = option.fret;

            if (option.sounds())
                notes.push_back (option.note);
        }

        if (const auto score = search.score (frets); score < bestScore)
        {
            bestScore = score;
            std::sort (notes.begin(), notes.end());
            bestNotes = notes;
        }

        auto s = numStrings;

        while (s > 0 && ++choice[s - 1] == search.getChoices (static_cast<int> (s - 1)).size())
            choice[--s] = 0;

        if (s == 0)
            return bestNotes;
    }
}

TEST (FrettedVoicingSearches, CuttingHopelessFingeringsKeepsTheWinner)
{
    const struct
    {
        Notes chordTones;
        int rootPitchClass;
        std::optional<Notes> previous;
    } cases[] {
        { { 52, 55, 59 }, 4, std::nullopt },
        { { 60, 67 }, 0, Notes { 40, 47 } },
        { { 58, 62, 65, 69, 72, 79 }, 10, std::nullopt },             // Bb13
        { { 61, 65, 68, 72, 75, 67, 82 }, 1, Notes { 48, 55, 60, 64 } }, // Dbmaj13(#11)
        { { 63, 66, 70, 73, 77, 80, 84 }, 3, Notes { 71, 40 } },      // Ebm13add11, previous unsorted
        { { 57, 61, 67, 70, 65 }, 9, Notes {} },                      // A7alt
        { { 64, 67, 70, 73 }, 4, Notes { 30 } },                       // Edim7
    };

    for (const auto& c : cases)
    {
        const auto* previous = c.previous.has_value() ? &*c.previous : nullptr;
        auto tones = c.chordTones;
        std::sort (tones.begin(), tones.end());

        const VoicingSearch::Guitar guitar (tones, c.rootPitchClass, previous);
        EXPECT_EQ (VoicingSearch::Guitar (tones, c.rootPitchClass, previous).findBest(), exhaustiveWinner (guitar));

        const VoicingSearch::BassGuitar bass (tones, c.rootPitchClass, previous);
        EXPECT_EQ (VoicingSearch::BassGuitar (tones, c.rootPitchClass, previous).findBest(), exhaustiveWinner (bass));
    }
}
} // namespace
