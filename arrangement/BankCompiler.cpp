/*
 * Builds a bank by looking for a finished snapshot to share before paying for a compile.
 * compileBank settles the edited section first, then walks the list, trying the previous bank's
 * entry at the same index, next the edited section's new snapshot, and only then SectionCompiler.
 * Snapshots and feedback are pushed in pairs, so both lists stay parallel. The names go in last,
 * after every early return, so an abandoned bank carries none.
 */
#include "arrangement/BankCompiler.h"

namespace
{
// The default duration is compared separately because it belongs to the document: changing it
// alters the compile input of every section while their own fields stay equal. The section's name
// plays no part here, so callers that care about it test it themselves.
bool snapshotMatches (const CompiledSnapshot& snapshot, const SectionMode::SectionData& section,
                      const juce::String& defaultDuration)
{
    return snapshot.defaultDuration == defaultDuration &&
           BankCompiler::sectionCompileInputsMatch (snapshot.section, section);
}

juce::StringArray namesOf (const std::vector<SectionMode::SectionData>& sections)
{
    juce::StringArray names;
    names.ensureStorageAllocated (static_cast<int> (sections.size()));

    for (const auto& section : sections)
        names.add (section.name);

    return names;
}

// The previous bank's snapshot of the section at index, or null when the previous bank cannot
// be shown to hold that very section (sections were added, removed or reordered around it).
CompiledSnapshotPtr previousSnapshotOfSameSection (const CompiledSectionBank& previous, const juce::StringArray& names,
                                                   int index)
{
    // With previous names A, B, C and new names B, C, index 0 looks up B and gets the old entry 1.
    // With A, A becoming A, A, B, neither test holds for an A, so it gets null and has nothing
    // older to fall back on.
    const auto& previousNames = previous.sectionNames;
    const auto& name = names[index];

    // The snapshot list of a published bank always matches its names; anything else is foreign.
    if (previousNames.size() != static_cast<int> (previous.sectionSnapshots.size()))
        return nullptr;

    // A name that occurs once in both lists follows its section wherever it moved.
    const auto occurrences = [] (const juce::StringArray& list, const juce::String& n)
    {
        auto count = 0;

        for (const auto& entry : list)
            count += entry == n ? 1 : 0;

        return count;
    };

    if (occurrences (names, name) == 1 && occurrences (previousNames, name) == 1)
        return previous.sectionSnapshots[static_cast<size_t> (previousNames.indexOf (name))];

    // Repeated names tell sections apart only while the order of the list is unchanged.
    if (previousNames == names)
        return previous.sectionSnapshots[static_cast<size_t> (index)];

    return nullptr;
}
} // namespace

//==============================================================================
bool BankCompiler::sectionCompileInputsMatch (const SectionMode::SectionData& a, const SectionMode::SectionData& b)
{
    // Copying b and giving it a's name takes the name out of the comparison, while the section's
    // own operator== decides about everything else.
    auto renamed = b;
    renamed.name = a.name;
    return a == renamed;
}

CompiledSectionBank BankCompiler::compileBank (const BankCompileInput& document,
                                               juce::uint64 generation,
                                               const CompiledSectionBankPtr& previous,
                                               const AbandonCheck& shouldAbandon)
{
    // An empty check is the default argument and means the compile is never abandoned; calling an
    // empty function would throw.
    const auto abandoned = [&] { return shouldAbandon != nullptr && shouldAbandon(); };
    const auto& key = document.defaultDuration;
    const auto& edited = document.editedSection;

    CompiledSectionBank bank;
    bank.generation = generation;

    const auto previousEdited = previous != nullptr ? previous->editedSnapshot : nullptr;

    // The name is tested as well because the snapshot stores the section it was compiled from;
    // reusing it after a rename would publish the old name.
    if (previousEdited != nullptr && previousEdited->section.name == edited.name &&
        snapshotMatches (*previousEdited, edited, key))
    {
        bank.editedSnapshot = previousEdited;
        bank.editedFeedback = previous->editedFeedback;
    }
    else
    {
        std::tie (bank.editedSnapshot, bank.editedFeedback) =
            SectionCompiler::compileSnapshot (edited, key, generation, previousEdited, shouldAbandon);
    }

    // The edited compile may have stopped part-way, and the loop below could otherwise share its
    // snapshot with list entries.
    if (abandoned())
        return bank;

    const auto& sections = document.sections;
    const auto names = namesOf (sections);

    bank.sectionSnapshots.reserve (sections.size());
    bank.sectionFeedback.reserve (sections.size());

    for (size_t j = 0; j < sections.size(); ++j)
    {
        if (abandoned())
            return bank;

        const auto& section = sections[j];
        const auto inPrevious = previous != nullptr && j < previous->sectionSnapshots.size();
        // Null when there is no previous bank or the list has grown past its end; the entry then
        // goes on to the next tests.
        const auto atSameIndex = inPrevious ? previous->sectionSnapshots[j] : nullptr;

        // Only the same index is tried. When A, B becomes X, A, B, index 1 compares A with the old
        // B, misses, and A is normally compiled again, with its old snapshot offered only as a
        // fallback.
        if (atSameIndex != nullptr && atSameIndex->section.name == section.name &&
            snapshotMatches (*atSameIndex, section, key))
        {
            bank.sectionSnapshots.push_back (atSameIndex);
            bank.sectionFeedback.push_back (j < previous->sectionFeedback.size() ? previous->sectionFeedback[j]
                                                                                 : CompileFeedback {});
            continue;
        }

        // Names may differ here, so the shared snapshot can carry the edited section's name. In
        // that case the same-index test fails in the next compile too, and the entry has to match
        // here again or be compiled.
        if (bank.editedSnapshot != nullptr && snapshotMatches (*bank.editedSnapshot, section, key))
        {
            bank.sectionSnapshots.push_back (bank.editedSnapshot);
            bank.sectionFeedback.push_back (bank.editedFeedback);
            continue;
        }

        // Only this very section's earlier music may stand in for unreadable text.
        const auto keepable =
            previous != nullptr ? previousSnapshotOfSameSection (*previous, names, static_cast<int> (j)) : nullptr;
        auto [snapshot, feedback] = SectionCompiler::compileSnapshot (section, key, generation, keepable, shouldAbandon);

        if (abandoned())
            return bank; // the section's compile may have given up half-way

        bank.sectionSnapshots.push_back (std::move (snapshot));
        bank.sectionFeedback.push_back (std::move (feedback));
    }

    // Set only for a full list: the size check in previousSnapshotOfSameSection relies on there
    // being one name per snapshot.
    bank.sectionNames = names;
    return bank;
}

// The section is taken by value so that the progression can be replaced without touching the
// caller's copy. Passing null as the previous snapshot keeps an unreadable progression from
// showing older chords.
PianoRollRenderData BankCompiler::makePianoRollRenderData (SectionMode::SectionData editedSection,
                                                           const juce::String& progression,
                                                           const juce::String& defaultDuration,
                                                           juce::uint64 generation)
{
    editedSection.progression = progression;
    const auto snapshot = SectionCompiler::compileSnapshot (editedSection, defaultDuration, generation, nullptr).first;

    PianoRollRenderData data;
    data.chords = snapshot->parsedChords;
    data.layerNotes.reserve (snapshot->chords.size());

    for (const auto& chord : snapshot->chords)
        data.layerNotes.push_back (chord.layerNotes);

    return data;
}
