/*
 * Checks which snapshots a bank compile makes anew, takes over from the previous bank or shares
 * with the edited section, and what it does with unreadable text or when it is abandoned. The
 * tests build a small document, compile it under a chosen generation and usually pass the
 * resulting bank to the next compile. Reuse is proved by comparing snapshot pointers, and new work
 * by counting the snapshots that carry the new generation. The last test compares the piano roll
 * data with a direct compile of the same section.
 */
#include "arrangement/BankCompiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace
{
using SectionMode::SectionData;

SectionData makeSection (const juce::String& name, const juce::String& progression)
{
    SectionData section;
    section.name = name;
    section.progression = progression;
    section.rootKey = "C";
    return section;
}

BankCompileInput makeDocument (std::initializer_list<SectionData> sections)
{
    BankCompileInput document;
    // None of the tests' plain sections has this progression, so a section shares the edited
    // snapshot only where a test copies the edited section on purpose.
    document.editedSection = makeSection ("Z", "Dm7 G7 Cmaj7");
    document.sections = sections;
    document.defaultDuration = "1";
    return document;
}

CompiledSectionBankPtr compileShared (const BankCompileInput& document, juce::uint64 generation,
                                      const CompiledSectionBankPtr& previous = nullptr)
{
    return std::make_shared<const CompiledSectionBank> (BankCompiler::compileBank (document, generation, previous));
}

// Snapshots made by this compile carry its generation; taken-over ones keep their own.
int snapshotsCompiledFor (const CompiledSectionBank& bank, juce::uint64 generation)
{
    // A set of pointers, so a snapshot used by several sections, or by a section and the edited
    // section, counts once.
    std::set<const CompiledSnapshot*> made;

    for (const auto& snapshot : bank.sectionSnapshots)
        if (snapshot->generation == generation)
            made.insert (snapshot.get());

    if (bank.editedSnapshot->generation == generation)
        made.insert (bank.editedSnapshot.get());

    return static_cast<int> (made.size());
}

//==============================================================================
TEST (SectionCompileInputs, EveryFieldButTheNameCounts)
{
    const auto base = makeSection ("A", "C G");

    using Change = void (*) (SectionData&);
    // Each case changes one thing in a section and says whether it still matches the unchanged
    // one. Text is compared exactly: a second space, another case or a trailing space is enough to
    // differ.
    const struct
    {
        const char* field;
        Change change;
        bool match;
    } cases[] {
        { "name", [] (SectionData& s) { s.name = "B"; }, true },
        { "progression", [] (SectionData& s) { s.progression = "C  G"; }, false },
        { "progression case", [] (SectionData& s) { s.progression = "c G"; }, false },
        { "voicing", [] (SectionData& s) { s.voicing = "Jazz"; }, false },
        { "bassVoicing", [] (SectionData& s) { s.bassVoicing = "Jazz"; }, false },
        { "bodyVoicing case", [] (SectionData& s) { s.bodyVoicing = "smooth"; }, false },
        { "shimmerVoicing", [] (SectionData& s) { s.shimmerVoicing = "None"; }, false },
        { "bassMotion", [] (SectionData& s) { s.bassMotion = "Moving"; }, false },
        { "baseOctave", [] (SectionData& s) { s.baseOctave = 4; }, false },
        { "bass legato", [] (SectionData& s) { s.arrangeBassLegato = true; }, false },
        { "body with shimmer", [] (SectionData& s) { s.arrangeBodyWithShimmer = true; }, false },
        { "shimmer colour", [] (SectionData& s) { s.arrangeShimmerColorNotesEnabled = true; }, false },
        { "shimmerOctave", [] (SectionData& s) { s.shimmerOctave = 0; }, false },
        { "scale", [] (SectionData& s) { s.scale = "Dorian"; }, false },
        { "rootKey with space", [] (SectionData& s) { s.rootKey = "C "; }, false },
        { "suggestedBpm", [] (SectionData& s) { s.suggestedBpm = "90 BPM"; }, false },
    };

    for (const auto& c : cases)
    {
        // A fresh copy for each case, so that changes do not add up.
        auto changed = base;
        c.change (changed);
        EXPECT_EQ (BankCompiler::sectionCompileInputsMatch (base, changed), c.match) << c.field;
        // The comparison must give the same answer with its arguments swapped.
        EXPECT_EQ (BankCompiler::sectionCompileInputsMatch (changed, base), c.match) << c.field;
    }
}

TEST (BankCompile, DocumentWithoutSections)
{
    const auto bank = BankCompiler::compileBank (makeDocument ({}), 4, nullptr);
    ASSERT_NE (bank.editedSnapshot, nullptr);
    EXPECT_EQ (bank.editedSnapshot->chords.size(), 3u);
    // Feedback equal to a default-made one means the compile had nothing to report.
    EXPECT_EQ (bank.editedFeedback, CompileFeedback {});
    EXPECT_TRUE (bank.sectionSnapshots.empty());
    EXPECT_TRUE (bank.sectionFeedback.empty());
    EXPECT_EQ (bank.generation, 4u);
}

TEST (BankCompile, AnEditRecompilesOnlyThatSection)
{
    auto document = makeDocument ({ makeSection ("A", "C G"), makeSection ("B", "Am F"), makeSection ("C", "Em7 A7"),
                                    makeSection ("D", "Bb Eb") });
    const auto first = compileShared (document, 1);
    // Four sections and the edited section, all different, make five snapshots.
    EXPECT_EQ (snapshotsCompiledFor (*first, 1), 5);
    EXPECT_EQ (first->sectionNames, juce::StringArray ({ "A", "B", "C", "D" }));

    document.sections[2].progression = "Em7 A7 Dm";
    const auto second = compileShared (document, 2, first);
    // Only the changed section carries generation 2. The pointer checks that follow show that the
    // others are the same objects, not equal copies.
    EXPECT_EQ (snapshotsCompiledFor (*second, 2), 1);
    EXPECT_EQ (second->editedSnapshot, first->editedSnapshot);

    for (size_t j : { 0u, 1u, 3u })
        EXPECT_EQ (second->sectionSnapshots[j], first->sectionSnapshots[j]) << j;

    // A snapshot holds the section it was compiled from, here with the edited text.
    EXPECT_EQ (second->sectionSnapshots[2]->section.progression, "Em7 A7 Dm");

    // Nothing changed: nothing is compiled, not even the edited section.
    EXPECT_EQ (snapshotsCompiledFor (*compileShared (document, 3, second), 3), 0);
}

TEST (BankCompile, SectionsEqualToTheEditedSectionShareItsSnapshot)
{
    auto document = makeDocument ({ makeSection ("A", "C G") });
    // The copy differs from the edited section in its name alone, which does not count as compile
    // input.
    auto twin = document.editedSection;
    twin.name = "B";
    document.sections.push_back (twin);

    // There is no previous bank, so the sharing has to happen within this one compile.
    const auto bank = BankCompiler::compileBank (document, 1, nullptr);
    EXPECT_EQ (bank.sectionSnapshots[1], bank.editedSnapshot);
    EXPECT_NE (bank.sectionSnapshots[0], bank.editedSnapshot);
}

TEST (BankCompile, RenamingDefaultDurationAndAutoNameForceNewSnapshots)
{
    auto document = makeDocument ({ makeSection ("A", "C G"), makeSection ("B", "Am F") });
    const auto first = compileShared (document, 1);

    // A renamed section is not taken over, even though its music is unchanged.
    auto renamed = document;
    // Only the name changes, which sectionCompileInputsMatch would ignore; taking over from the
    // previous bank asks for the same name as well.
    renamed.sections[1].name = "Q";
    const auto afterRename = compileShared (renamed, 2, first);
    EXPECT_NE (afterRename->sectionSnapshots[1], first->sectionSnapshots[1]);
    EXPECT_EQ (afterRename->sectionSnapshots[0], first->sectionSnapshots[0]);

    // ... unless it now equals the edited section, whose snapshot it shares.
    auto renamedTwin = document;
    renamedTwin.sections[1] = document.editedSection;
    renamedTwin.sections[1].name = "B";
    const auto twinBank = compileShared (renamedTwin, 2, first);
    EXPECT_EQ (twinBank->sectionSnapshots[1], twinBank->editedSnapshot);

    // The default duration is part of every section's input.
    auto longer = document;
    longer.defaultDuration = "2";
    // Two sections and the edited section make three, so nothing from the first bank is reused.
    EXPECT_EQ (snapshotsCompiledFor (*compileShared (longer, 3, first), 3), 3);

    // A new automatic name for the edited section compiles it again.
    auto nextName = document;
    nextName.editedSection.name = "C";
    const auto afterName = compileShared (nextName, 4, first);
    EXPECT_NE (afterName->editedSnapshot, first->editedSnapshot);
    // Compares the snapshot pointers one by one, so both sections must still use the very same
    // objects.
    EXPECT_EQ (afterName->sectionSnapshots, first->sectionSnapshots);
}

TEST (BankCompile, UnreadableTextKeepsThatSectionsEarlierSnapshot)
{
    auto document = makeDocument ({ makeSection ("A", "C G"), makeSection ("B", "Am F") });
    const auto first = compileShared (document, 1);

    document.sections[1].progression = "Xyz";
    const auto second = compileShared (document, 2, first);
    // The section keeps its playable music from the first bank, while its feedback reports the
    // kept state and names the token that could not be read.
    EXPECT_EQ (second->sectionSnapshots[1], first->sectionSnapshots[1]);
    EXPECT_EQ (second->sectionFeedback[1].status, CompileFeedback::kKeptPrevious);
    EXPECT_EQ (second->sectionFeedback[1].messages, juce::StringArray ("Xyz"));

    // Every later compile tries again (the kept snapshot holds the old text) and keeps it again.
    const auto third = compileShared (document, 3, second);
    // Compared with the first bank although the second was passed in: the kept snapshot is handed
    // on from bank to bank.
    EXPECT_EQ (third->sectionSnapshots[1], first->sectionSnapshots[1]);
    EXPECT_EQ (third->sectionFeedback[1].status, CompileFeedback::kKeptPrevious);

    // Readable again: a new snapshot.
    document.sections[1].progression = "Am F C";
    const auto fourth = compileShared (document, 4, third);
    // Once the text is readable the feedback returns to its default, with no trace of the two
    // failed compiles.
    EXPECT_EQ (fourth->sectionFeedback[1], CompileFeedback {});
    EXPECT_EQ (fourth->sectionSnapshots[1]->section.progression, "Am F C");

    // A section appended with only that token has nothing to keep.
    document.sections.push_back (makeSection ("C", "Xyz"));
    const auto fifth = compileShared (document, 5, fourth);
    // The fourth bank has no section named C, so the unreadable text is compiled as it stands: one
    // token gives one chord, marked as not recognised.
    EXPECT_EQ (fifth->sectionFeedback[2].status, CompileFeedback::kUnrecognisedTokens);
    ASSERT_EQ (fifth->sectionSnapshots[2]->chords.size(), 1u);
    EXPECT_FALSE (fifth->sectionSnapshots[2]->chords[0].chord.recognised);
}

TEST (BankCompile, UnreadableTextNeverKeepsAnotherSectionsMusic)
{
    const auto a = makeSection ("A", "C G");
    const auto b = makeSection ("B", "Am F");
    const auto c = makeSection ("C", "Em7 A7");
    // Takes its section by value, so a, b and c stay readable for the cases further down.
    const auto unreadable = [] (SectionData s) { s.progression = "Xyz"; return s; };
    const auto first = compileShared (makeDocument ({ a, b, c }), 1);

    // A fresh snapshot holds the unreadable text itself; a kept one would still hold the earlier
    // progression.
    const auto expectFresh = [] (const CompiledSectionBankPtr& bank, size_t j)
    {
        EXPECT_EQ (bank->sectionFeedback[j].status, CompileFeedback::kUnrecognisedTokens) << j;
        EXPECT_EQ (bank->sectionSnapshots[j]->section.progression, "Xyz") << j;
    };

    // The pointer passed as own is the section's earlier snapshot, which can sit at another index
    // than j.
    const auto expectKept = [] (const CompiledSectionBankPtr& bank, size_t j, const CompiledSnapshotPtr& own)
    {
        EXPECT_EQ (bank->sectionFeedback[j].status, CompileFeedback::kKeptPrevious) << j;
        EXPECT_EQ (bank->sectionSnapshots[j], own) << j;
    };

    // Inserted at the front: index 0 belonged to A.
    expectFresh (compileShared (makeDocument ({ unreadable (makeSection ("N", "")), a, b, c }), 2, first), 0);

    // Moved to the front while becoming unreadable: it keeps its own music, not A's.
    expectKept (compileShared (makeDocument ({ unreadable (c), a, b }), 2, first), 0, first->sectionSnapshots[2]);

    // A section before it deleted: it keeps its own music, not C's.
    expectKept (compileShared (makeDocument ({ unreadable (b), c }), 2, first), 0, first->sectionSnapshots[1]);

    // Renamed while becoming unreadable: it cannot be told apart from a new section.
    auto renamed = unreadable (b);
    renamed.name = "Q";
    // It stands at index 1, where B stood before, yet position alone does not give it B's music.
    expectFresh (compileShared (makeDocument ({ a, renamed, c }), 2, first), 1);

    // Repeated names are told apart only by an unchanged order.
    const auto twins = compileShared (makeDocument ({ a, makeSection ("A", "Bb Eb") }), 3);
    // The names are A, A in both banks, so the second A is matched with the second one and keeps
    // its own snapshot.
    expectKept (compileShared (makeDocument ({ a, unreadable (a) }), 4, twins), 1, twins->sectionSnapshots[1]);
    // The names are now A, A, B instead of A, A. With the order changed, the first A cannot be
    // matched for certain, so it is compiled fresh although index 0 held an A before.
    expectFresh (compileShared (makeDocument ({ unreadable (a), a, b }), 4, twins), 0);
}

TEST (BankCompile, AbandonedCompileStopsAtOnceEvenInsideASection)
{
    auto document = makeDocument ({});

    // Eight sections leave plenty undone when the compile stops. Sections 0, 3 and 6 end in G7,
    // the others in G.
    for (int i = 0; i < 8; ++i)
        document.sections.push_back (makeSection (juce::String (i), "C Am F G" + juce::String (i % 3 == 0 ? "7" : "")));

    // Asked before every chord of every pass, the check turns true in the middle of a section.
    for (const auto trueFrom : { 4, 40 })
    {
        auto checks = 0;
        // The check counts its own calls and stays true from the given one on, so the same counter
        // shows where the compile was stopped and how often it asked afterwards.
        const auto bank = BankCompiler::compileBank (document, 1, nullptr, [&] { return ++checks >= trueFrom; });
        EXPECT_LT (bank.sectionSnapshots.size(), document.sections.size());
        // Snapshots and feedback stay parallel in a shortened bank: an index valid for one is
        // valid for the other.
        EXPECT_EQ (bank.sectionSnapshots.size(), bank.sectionFeedback.size());
        // The section cut off in the middle must not leave an empty pointer behind.
        EXPECT_TRUE (std::none_of (bank.sectionSnapshots.begin(), bank.sectionSnapshots.end(),
                                   [] (const auto& s) { return s == nullptr; }));

        // Once true it is asked only while the compile unwinds, never again per chord.
        EXPECT_LE (checks, trueFrom + 2) << trueFrom;
    }

    auto checks = 0;
    // The first three checks let the compile go on; the fourth abandons it.
    const auto bank = BankCompiler::compileBank (document, 1, nullptr, [&] { return ++checks > 3; });

    // An abandoned bank lends nothing to the next compile.
    const auto partial = std::make_shared<const CompiledSectionBank> (bank);
    document.sections[0].progression = "Xyz";
    // No check is passed this time, so the compile runs to its end, with the abandoned bank as the
    // previous one.
    const auto next = BankCompiler::compileBank (document, 2, partial);
    // With a usable previous bank an unreadable section of the same name could be reported as
    // kept; here it has to be compiled fresh.
    EXPECT_EQ (next.sectionFeedback[0].status, CompileFeedback::kUnrecognisedTokens);
    EXPECT_EQ (next.sectionSnapshots.size(), document.sections.size());
}

TEST (PianoRollCompile, CompilesTheEditedSectionWithOtherText)
{
    const auto document = makeDocument ({});

    // The text passed in replaces the section's own progression, so empty text gives no chords
    // instead of the three of Dm7 G7 Cmaj7.
    const auto empty = BankCompiler::makePianoRollRenderData (document.editedSection, "", "1", 9);
    EXPECT_TRUE (empty.chords.empty());
    EXPECT_TRUE (empty.layerNotes.empty());

    // The unreadable token in the middle keeps its place: the three tokens give three sets of
    // layer notes.
    const auto data = BankCompiler::makePianoRollRenderData (document.editedSection, "C Xyz G", "1", 9);
    auto expectedSection = document.editedSection;
    expectedSection.progression = "C Xyz G";
    // The expected data comes straight from the section compiler, with the same text, duration and
    // generation.
    const auto expected = SectionCompiler::compileSnapshot (expectedSection, "1", 9, nullptr).first;

    EXPECT_EQ (data.chords, expected->parsedChords);
    // Stops the test on a wrong size, since the loop below reads indices 0 to 2.
    ASSERT_EQ (data.layerNotes.size(), 3u);

    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ (data.layerNotes[i], expected->chords[i].layerNotes);

    // Nothing recognised still gives the new chords: there is no earlier snapshot to keep.
    EXPECT_EQ (BankCompiler::makePianoRollRenderData (document.editedSection, "Xyz", "1", 9).chords.size(), 1u);
}
} // namespace
