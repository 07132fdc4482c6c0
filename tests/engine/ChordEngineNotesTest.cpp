/*
 * Checks the static lookups that chord parsing rests on: note names to pitch classes, the text of
 * the failure message, and the table from chord quality to semitone offsets. Note names ignore
 * case, while quality keys are matched exactly. An unknown name or key shows up as an empty
 * result, not an exception.
 */
#include "engine/ChordEngine.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Pairs a spelling with its pitch class, 0 for C up to 11 for B.
struct NoteCase
{
    const char* name;
    int pitchClass;
};

class NoteIndexAccepts : public ::testing::TestWithParam<NoteCase> {};

TEST_P (NoteIndexAccepts, MapsToPitchClass)
{
    const auto [name, pitchClass] = GetParam();
    const auto index = ChordEngine::getNoteIndex (name);
    // Has to be fatal, since the next line dereferences the optional.
    ASSERT_TRUE (index.has_value()) << name;
    EXPECT_EQ (*index, pitchClass) << name;
}

// Upper and lower case mix freely, so "DB" is D flat and "bb" is B flat. Accidentals may cross a
// natural: Fb is 4, E# is 5, and B# wraps round to 0.
INSTANTIATE_TEST_SUITE_P (Names, NoteIndexAccepts, ::testing::Values (
    NoteCase { "C", 0 }, NoteCase { "c", 0 }, NoteCase { "C#", 1 }, NoteCase { "c#", 1 },
    NoteCase { "B", 11 }, NoteCase { "A#", 10 }, NoteCase { "g#", 8 },
    NoteCase { "Db", 1 }, NoteCase { "DB", 1 }, NoteCase { "db", 1 }, NoteCase { "Bb", 10 },
    NoteCase { "bb", 10 }, NoteCase { "Gb", 6 }, NoteCase { "Ab", 8 }, NoteCase { "Eb", 3 },
    NoteCase { "Fb", 4 }, NoteCase { "E#", 5 }, NoteCase { "e#", 5 }, NoteCase { "B#", 0 }));

TEST (ChordEngineNotes, RejectsUnknownNamesWithoutThrowing)
{
    // Cb is refused in every case although Fb is accepted. Spaces aren't trimmed, and double
    // accidentals don't count as names.
    for (const auto* name : { "Cb", "cb", "CB", "", " C", "C ", "H", "C##", "Dbb", "Ex", "7", "\xc3\xa9" })
    {
        std::optional<int> index;
        EXPECT_NO_THROW (index = ChordEngine::getNoteIndex (juce::String::fromUTF8 (name))) << name;
        EXPECT_FALSE (index.has_value()) << name;
    }
}

TEST (ChordEngineNotes, FailureMessageKeepsTheNameAsPassed)
{
    EXPECT_EQ (ChordEngine::invalidNoteNameMessage ("cb"), "Invalid note name: cb");
    EXPECT_EQ (ChordEngine::invalidNoteNameMessage (""), "Invalid note name: ");
}

TEST (ChordEngineFormulas, TableShape)
{
    const auto& formulas = ChordEngine::CHORD_FORMULAS;
    EXPECT_EQ (formulas.size(), 137u);

    // Compares the lists element by element, so the same offsets in another order count as a
    // different list. With 137 keys and 75 lists, many keys are aliases.
    std::set<std::vector<int>> distinctLists;

    for (const auto& [key, offsets] : formulas)
    {
        EXPECT_TRUE (key.isNotEmpty());
        ASSERT_FALSE (offsets.empty()) << key;
        EXPECT_EQ (offsets.front(), 0) << key;
        distinctLists.insert (offsets);
    }

    EXPECT_EQ (distinctLists.size(), 75u);
}

TEST (ChordEngineFormulas, LookupsAreExactAndKeepStoredOrder)
{
    const auto& formulas = ChordEngine::CHORD_FORMULAS;
    // Returns an empty optional for a missing key, so absence can be compared like any other
    // value.
    const auto lookup = [&] (const char* key) -> std::optional<std::vector<int>>
    {
        const auto it = formulas.find (key);
        return it == formulas.end() ? std::nullopt : std::optional (it->second);
    };

    EXPECT_EQ (lookup ("maj7"), (std::vector<int> { 0, 4, 7, 11 }));
    // Two missing keys would also be equal; the line above rules that out by fixing the contents
    // of "maj7".
    EXPECT_EQ (lookup ("M7"), lookup ("maj7"));
    EXPECT_EQ (lookup ("m7"), (std::vector<int> { 0, 3, 7, 10 }));
    // The offsets aren't sorted: 8 comes after 13 here, and 6 after 14 in "13(#11)".
    EXPECT_EQ (lookup ("7alt"), (std::vector<int> { 0, 4, 10, 13, 8 }));
    EXPECT_EQ (lookup ("#11"), (std::vector<int> { 0, 4, 7, 10, 6 }));
    EXPECT_EQ (lookup ("13(#11)"), (std::vector<int> { 0, 4, 7, 10, 14, 6, 21 }));
    EXPECT_EQ (lookup ("maj"), (std::vector<int> { 0, 4, 7 }));

    for (const auto* absent : { "", "Maj7", "min(maj7)", "m7(b5)", "MAJ7" })
        EXPECT_FALSE (lookup (absent).has_value()) << absent;
}
} // namespace
