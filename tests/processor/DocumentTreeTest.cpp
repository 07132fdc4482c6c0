// The document's state-tree form: writing, reading back, clamping and the migration of older keys.

#include "tests/processor/ProcessorTestSupport.h"

#include "engine/VoicingTypes.h"
#include "processor/DocumentNames.h"

#include <gtest/gtest.h>

#include <functional>

using velmoran::test::makeSection;
using velmoran::test::sameDocument;
using State = VelmoranProcessor::PersistentState;

namespace
{
// Builds a document tree holding just the listed properties. A key left out is truly absent rather
// than set to a default, and that is what the migration cases depend on: the reader treats a
// missing key differently from one that is present with the value false.
juce::ValueTree node (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    juce::ValueTree tree ("PersistentState");
    for (const auto& [key, value] : properties)
        tree.setProperty (key, value, nullptr);

    return tree;
}

// Nests the sections two levels down, as Sections > SectionChain > Section, which is the shape the
// writer produces. A ValueTree is a handle to a shared node, so the children are added to the
// caller's own tree and the returned handle refers to that same node.
juce::ValueTree withSections (juce::ValueTree tree, std::initializer_list<juce::ValueTree> sections)
{
    juce::ValueTree list ("Sections");
    juce::ValueTree chain ("SectionChain");
    for (const auto& section : sections)
        chain.appendChild (section, nullptr);

    list.appendChild (chain, nullptr);
    tree.appendChild (list, nullptr);
    return tree;
}

juce::ValueTree sectionNode (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    juce::ValueTree section ("Section");
    for (const auto& [key, value] : properties)
        section.setProperty (key, value, nullptr);

    return section;
}

// A document with values the reader must return unchanged. Each one has to stay inside the
// reader's limits, for example 0..8 for baseOctave and -5..5 for bassOctave; a value outside them
// would be altered on reading and the round trip would fail for the wrong reason.
State edited()
{
    State state;
    state.progression = "Am7:2 D9/F#{V/V} R:0.5";
    state.bassVoicing = 5;
    // Body and general voicing are set to the same index because the reader makes inversionType
    // follow bodyVoicing. Two different values here could not survive a round trip.
    state.bodyVoicing = state.inversionType = 6;
    state.shimmerVoicing = 4;
    state.bassMotion = 2;
    state.baseOctave = 4;
    state.defaultDuration = "2";
    state.locked = true;
    state.arrangeBassAddOctave = true;
    state.arrangeShimmerColorNotesEnabled = true;
    state.bassOctave = -2;
    state.shimmerOctave = 3;
    state.outputLayerMode = 5;
    state.selectedArrangementVoiceTab = 2;
    state.bassLegato = true;
    state.moodVisible = true;
    state.moodId = 7;
    state.moodBars = 16;
    state.currentScaleName = "Dorian";
    state.currentRootKey = "D";
    state.currentSuggestedBpm = "96 BPM";
    state.sectionPlaybackMode = SectionMode::SectionPlaybackMode::advanceSections;
    state.syncMode = 2;

    auto verse = makeSection ("Verse", "Dm7 G7");
    verse.bassVoicing = "Bassist";
    verse.arrangeBassLegato = true;
    verse.shimmerOctave = -3;
    verse.scale = "Minor";
    verse.rootKey = "A";
    verse.suggestedBpm = "120 BPM";
    state.sectionChain.sections = { makeSection ("Intro"), verse };
    // Has to be an index into the two sections above, since the reader clamps the selection to the
    // last section.
    state.selectedSectionViewIndex = 1;

    // The backup is kept as a tree in the same document form, so it comes from the same writer as
    // the document that contains it.
    State backup;
    backup.progression = "C G";
    state.preFollowerState = VelmoranProcessor::makePersistentValueTree (backup);
    return state;
}
} // namespace

TEST (DocumentTree, WritingAndReadingBackKeepsEveryField)
{
    // The default document covers the empty section list and the missing backup; the edited one
    // covers two sections and a backup.
    for (const auto& original : { State(), edited() })
    {
        const auto tree = VelmoranProcessor::makePersistentValueTree (original);
        const auto read = VelmoranProcessor::persistentStateFromValueTree (tree);

        // A new State starts with its own generated id, so equality here shows that the id was
        // taken from the tree and not left over from the State the reader began with.
        EXPECT_EQ (read.syncInstanceId, original.syncInstanceId);
        EXPECT_TRUE (sameDocument (read, original)) << tree.toXmlString();
    }
}

TEST (DocumentTree, WritesTheDocumentLayout)
{
    const auto tree = VelmoranProcessor::makePersistentValueTree (edited());

    EXPECT_EQ (tree.getType().toString(), "PersistentState");
    // Properties are listed in the order they were first set, so the first and last names pin the
    // writer's order. A property added after syncInstanceId fails the next check.
    EXPECT_EQ (tree.getPropertyName (0).toString(), "progression");
    EXPECT_EQ (tree.getPropertyName (tree.getNumProperties() - 1).toString(), "syncInstanceId");
    // The playback mode is stored as text while voicings at document level are stored as numbers.
    // Changing either form would change how saved documents read.
    EXPECT_EQ (tree["sectionPlaybackMode"].toString(), "advanceSections");
    EXPECT_EQ (static_cast<int> (tree["inversionType"]), 6);

    ASSERT_EQ (tree.getNumChildren(), 2);
    const auto chain = tree.getChild (0).getChild (0);
    EXPECT_EQ (chain.getType().toString(), "SectionChain");
    ASSERT_EQ (chain.getNumChildren(), 2);
    // Inside a section voicings are stored by name, not by index. The bass name differs from the
    // general one, which shows that each layer is written separately.
    EXPECT_EQ (chain.getChild (1)["voicing"].toString(), "Smooth");
    EXPECT_EQ (chain.getChild (1)["bassVoicing"].toString(), "Bassist");
    EXPECT_EQ (tree.getChild (1).getType().toString(), "PreFollowerState");

    // An empty list still writes both list nodes, and no backup writes no backup node.
    const auto empty = VelmoranProcessor::makePersistentValueTree (State());
    ASSERT_EQ (empty.getNumChildren(), 1);
    EXPECT_EQ (empty.getChild (0).getChild (0).getType().toString(), "SectionChain");
}

// One row of the reader table: the tree is read, then the check looks at the result. The check
// returns void, as the ASSERT macros require, and a failed ASSERT leaves only that check, so the
// remaining rows still run.
struct ReadCase
{
    const char* description;
    juce::ValueTree tree;
    std::function<void (const State&)> check;
};

TEST (DocumentTree, ReaderClampsAndMigratesOlderKeys)
{
    juce::ValueTree many ("Sections");
    {
        juce::ValueTree chain ("SectionChain");
        for (int i = 0; i < 40; ++i)
            chain.appendChild (sectionNode ({ { "name", juce::String (i) } }), nullptr);
        many.appendChild (chain, nullptr);
    }
    // The selection of 40 is past the end of the 40 sections as well as the limit of 32. The
    // expected 31 shows that clamping uses the list after it was cut; against the full list the
    // result would be 39.
    auto fortySections = node ({ { "selectedSectionViewIndex", 40 } });
    fortySections.appendChild (many, nullptr);

    // The outer node keeps its usual type and only the inner one is renamed, so the case isolates
    // the chain node.
    auto otherListType = node ({});
    {
        juce::ValueTree list ("Sections");
        juce::ValueTree other ("SomethingElse");
        other.appendChild (sectionNode ({ { "name", "X" } }), nullptr);
        list.appendChild (other, nullptr);
        otherListType.appendChild (list, nullptr);
    }

    const std::vector<ReadCase> cases {
        { "only inversionType sets all three layers",
          node ({ { "inversionType", 4 } }),
          [] (const State& s) {
              // inversionType is the fallback for each layer whose own key is absent, so the
              // single 4 reaches all three.
              EXPECT_EQ (s.bassVoicing, 4);
              EXPECT_EQ (s.bodyVoicing, 4);
              EXPECT_EQ (s.shimmerVoicing, 4);
              EXPECT_EQ (s.inversionType, 4);
          } },
        { "the general voicing follows the body voicing",
          node ({ { "bodyVoicing", 5 }, { "inversionType", 1 } }),
          [] (const State& s) {
              // The bass falls back to the stored inversionType of 1, while inversionType itself
              // ends up as the body's 5. The fallback must therefore use the stored number, not
              // the one that has already followed the body. Writing the state again stores 5, so
              // the older 1 does not come back on the next read.
              EXPECT_EQ (s.inversionType, 5);
              EXPECT_EQ (s.bassVoicing, 1);
              EXPECT_EQ (static_cast<int> (VelmoranProcessor::makePersistentValueTree (s)["inversionType"]), 5);
          } },
        { "subOctaveBass stands in for the add-octave flag",
          node ({ { "subOctaveBass", true } }),
          [] (const State& s) { EXPECT_TRUE (s.arrangeBassAddOctave); } },
        { "the newer add-octave key wins",
          node ({ { "subOctaveBass", true }, { "arrangeBassAddOctave", false } }),
          [] (const State& s) { EXPECT_FALSE (s.arrangeBassAddOctave); } },
        { "arrangeBassNoFifth inverts into add-fifth",
          node ({ { "arrangeBassNoFifth", false } }),
          [] (const State& s) { EXPECT_TRUE (s.arrangeBassAddFifth); } },
        { "arrangeBodyNoRootFifth fills only the absent body flag",
          node ({ { "arrangeBodyNoRootFifth", true }, { "arrangeBodyAddRoot", true } }),
          [] (const State& s) {
              // The older key being true means neither root nor fifth, but each flag is decided on
              // its own: the root has its own key and stays true, and the fifth has none and
              // becomes false.
              EXPECT_TRUE (s.arrangeBodyAddRoot);
              EXPECT_FALSE (s.arrangeBodyAddFifth);
          } },
        { "colour shimmer without extensions-only means top note",
          node ({ { "arrangeShimmerColorEnabled", true } }),
          [] (const State& s) {
              // The older pair of keys selects between two newer flags. The extensions-only key is
              // absent here and counts as false, which selects the top note; the next case sets it
              // and gets the colour notes instead.
              EXPECT_TRUE (s.arrangeShimmerTopNoteEnabled);
              EXPECT_FALSE (s.arrangeShimmerColorNotesEnabled);
          } },
        { "colour shimmer with extensions-only means colour notes",
          node ({ { "arrangeShimmerColorEnabled", true }, { "arrangeShimmerColorExtensionsOnly", true } }),
          [] (const State& s) {
              EXPECT_FALSE (s.arrangeShimmerTopNoteEnabled);
              EXPECT_TRUE (s.arrangeShimmerColorNotesEnabled);
          } },
        { "older shimmer keys are ignored when a newer one is present",
          node ({ { "arrangeShimmerColorEnabled", true }, { "arrangeShimmerColorNotesEnabled", false } }),
          [] (const State& s) { EXPECT_FALSE (s.arrangeShimmerTopNoteEnabled); } },
        { "out-of-range values are replaced or clamped",
          node ({ { "outputLayerMode", 7 },
                  { "selectedArrangementVoiceTab", -1 },
                  { "syncMode", 3 },
                  { "bassOctave", 9 },
                  { "shimmerOctave", -12 },
                  { "baseOctave", 12 } }),
          [] (const State& s) {
              // Modes and tabs are choices with no nearest valid value, so a bad one is replaced
              // by a fixed default: 7 becomes 0, not 6. Octaves are quantities and move to the
              // closest limit, so 9 becomes 5 and -12 becomes -5.
              EXPECT_EQ (s.outputLayerMode, 0);
              EXPECT_EQ (s.selectedArrangementVoiceTab, 1);
              EXPECT_EQ (s.syncMode, 0);
              EXPECT_EQ (s.bassOctave, 5);
              EXPECT_EQ (s.shimmerOctave, -5);
              EXPECT_EQ (s.baseOctave, 8);
          } },
        { "a section's base octave is clamped to 0..8",
          withSections (node ({}), { sectionNode ({ { "baseOctave", 12 }, { "bassOctave", -9 } }) }),
          [] (const State& s) {
              ASSERT_EQ (s.sectionChain.sections.size(), 1u);
              EXPECT_EQ (s.sectionChain.sections[0].baseOctave, 8);
              EXPECT_EQ (s.sectionChain.sections[0].bassOctave, -5);
          } },
        { "section layer voicings default to the section's general voicing",
          withSections (node ({}),
                        { sectionNode ({ { "voicing", "Jazz" }, { "bodyVoicing", "Pianist" }, { "subOctave", true } }) }),
          [] (const State& s) {
              const auto& section = s.sectionChain.sections.at (0);
              // The section's "Jazz" fills the two layers without a key of their own. The body has
              // "Pianist", and the section's general voicing then follows it, the same rule as for
              // the document's inversionType.
              EXPECT_EQ (section.bassVoicing, "Jazz");
              EXPECT_EQ (section.shimmerVoicing, "Jazz");
              EXPECT_EQ (section.voicing, "Pianist");
              EXPECT_TRUE (section.arrangeBassAddOctave);
          } },
        { "the playback mode text is compared exactly",
          node ({ { "sectionPlaybackMode", "AdvanceSections" } }),
          [] (const State& s) { EXPECT_EQ (s.sectionPlaybackMode, SectionMode::SectionPlaybackMode::loopSection); } },
        { "at most 32 sections, and the selection is clamped to them",
          fortySections,
          [] (const State& s) {
              EXPECT_EQ (s.sectionChain.sections.size(), 32u);
              EXPECT_EQ (s.selectedSectionViewIndex, 31);
          } },
        { "no sections clamp the selection to -1",
          node ({ { "selectedSectionViewIndex", 2 } }),
          [] (const State& s) { EXPECT_EQ (s.selectedSectionViewIndex, -1); } },
        { "the list node's type is not checked",
          otherListType,
          [] (const State& s) {
              ASSERT_EQ (s.sectionChain.sections.size(), 1u);
              EXPECT_EQ (s.sectionChain.sections[0].name, "X");
          } },
        { "a backup node without a child leaves no backup",
          [] {
              auto tree = node ({});
              tree.appendChild (juce::ValueTree ("PreFollowerState"), nullptr);
              return tree;
          }(),
          [] (const State& s) { EXPECT_FALSE (s.preFollowerState.isValid()); } },
        { "an absent sync id keeps the fresh one",
          node ({}),
          [] (const State& s) {
              // The generated form of the id is 32 lowercase hex digits.
              EXPECT_EQ (s.syncInstanceId.length(), 32);
              EXPECT_TRUE (s.syncInstanceId.containsOnly ("0123456789abcdef"));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        c.check (VelmoranProcessor::persistentStateFromValueTree (c.tree));
    }
}

// Copies of a ValueTree share one node, so `saved` still refers to the node inside the tree after
// it was appended. If the reader kept a handle instead of a copy, the later edit would show up in
// the backup it returned.
TEST (DocumentTree, BackupIsADeepCopy)
{
    auto tree = node ({});
    juce::ValueTree backupNode ("PreFollowerState");
    auto saved = VelmoranProcessor::makePersistentValueTree (State());
    backupNode.appendChild (saved, nullptr);
    tree.appendChild (backupNode, nullptr);

    const auto read = VelmoranProcessor::persistentStateFromValueTree (tree);
    saved.setProperty ("progression", "changed later", nullptr);

    ASSERT_TRUE (read.preFollowerState.isValid());
    EXPECT_EQ (read.preFollowerState["progression"].toString(), "");
}

TEST (DocumentTree, InvalidTreeGivesTheDefaultDocument)
{
    const auto read = VelmoranProcessor::persistentStateFromValueTree (juce::ValueTree());
    // The sync id is left out of the comparison because the two states are created separately and
    // each has an id of its own.
    EXPECT_TRUE (velmoran::test::sameDocumentApartFromSyncId (read, State()));
}

// Applying a section turns its names into the indexes the edited fields use. Case is ignored, so
// "jazz" gives 6 and "PIANIST" gives 4, while the unknown "Rock" gives 2, the index of Smooth.
// Octaves are clamped as in the reader: -3 becomes 0 and 9 becomes 5.
TEST (DocumentTree, ApplyingASectionMapsNamesAndClamps)
{
    State state;
    state.outputLayerMode = 3;
    state.sectionChain = velmoran::test::makeChain ({ "A" });
    state.selectedSectionViewIndex = 0;

    auto section = makeSection ("Verse", "Em C");
    section.bassVoicing = "Rock";
    section.bodyVoicing = "jazz";
    section.shimmerVoicing = "PIANIST";
    section.bassMotion = "moving";
    section.baseOctave = -3;
    section.bodyOctave = 9;
    section.arrangeShimmerLegato = false;
    section.scale = "Blues";

    VelmoranProcessor::applySectionToState (state, section);

    EXPECT_EQ (state.progression, "Em C");
    EXPECT_EQ (state.bassVoicing, 2);
    EXPECT_EQ (state.bodyVoicing, 6);
    EXPECT_EQ (state.inversionType, 6);
    EXPECT_EQ (state.shimmerVoicing, 4);
    EXPECT_EQ (state.bassMotion, 2);
    EXPECT_EQ (state.baseOctave, 0);
    EXPECT_EQ (state.bodyOctave, 5);
    EXPECT_FALSE (state.shimmerLegato);
    EXPECT_EQ (state.currentScaleName, "Blues");

    // Only the edited-section fields change.
    EXPECT_EQ (state.outputLayerMode, 3);
    EXPECT_EQ (state.selectedSectionViewIndex, 0);
    EXPECT_EQ (state.sectionChain.sections.size(), 1u);

    // The first call left bassMotion at 2, so a result of 1 shows that an unknown name sets the
    // default and does not keep the previous value.
    section.bassMotion = "Sideways";
    VelmoranProcessor::applySectionToState (state, section);
    EXPECT_EQ (state.bassMotion, 1);
}

// The opposite direction, from indexes to names. Indexes on either side of the table, 9 and -1,
// give the default names instead of reading outside it. The base octave is copied as it is: 12
// stays 12 here, and the limit of 8 is applied when a section is read or applied.
TEST (DocumentTree, SectionFromTheEditedFields)
{
    State state;
    state.bassVoicing = 9;
    state.bodyVoicing = 6;
    state.shimmerVoicing = -1;
    state.bassMotion = -1;
    state.baseOctave = 12;
    state.bassOctave = 4;
    state.sectionChain = velmoran::test::makeChain ({ "A", "B - Verse" });
    state.selectedSectionViewIndex = 1;

    const auto section = VelmoranProcessor::makeSectionDataFromState (state);

    // With two sections in the chain the new one is named "C"; the selected section's name is not
    // reused.
    EXPECT_EQ (section.name, "C");
    EXPECT_EQ (section.bassVoicing, "Smooth");
    EXPECT_EQ (section.bodyVoicing, "Jazz");
    EXPECT_EQ (section.voicing, "Jazz");
    EXPECT_EQ (section.shimmerVoicing, "Smooth");
    EXPECT_EQ (section.bassMotion, "Balanced");
    EXPECT_EQ (section.baseOctave, 12);
    EXPECT_EQ (section.bassOctave, 4);
}

TEST (DocumentTree, RebuildingKeepsExactlyOneMirror)
{
    VelmoranProcessor processor;

    for (int i = 0; i < 2; ++i)
    {
        // The lock is held while the state is edited and the tree rebuilt, and it is released at
        // the end of each pass, before the state is saved below. Two passes are needed: a rebuild
        // that appended a mirror without removing the old one would look right after the first.
        const juce::ScopedLock lock (processor.stateLock);
        processor.persistentState.progression = "rebuild " + juce::String (i);
        processor.rebuildStateTreeLocked();
    }

    const auto xml = velmoran::test::blobXml (velmoran::test::saveState (processor));
    ASSERT_NE (xml, nullptr);

    int mirrors = 0;
    for (auto* child : xml->getChildWithTagNameIterator ("PersistentState"))
    {
        ++mirrors;
        EXPECT_EQ (child->getStringAttribute ("progression"), "rebuild 1");
        // The mirror must also be the last child, so a rebuild may not leave it in front of other
        // nodes.
        EXPECT_EQ (child, xml->getChildElement (xml->getNumChildElements() - 1));
    }

    EXPECT_EQ (mirrors, 1);
}

// Documents store voicings and bass motion as indexes into these tables, and the enum values are
// used as the same indexes. Reordering a table or inserting a name in the middle would change the
// meaning of documents already saved.
TEST (DocumentTree, NameTablesKeepTheirIndexes)
{
    EXPECT_STREQ (kVoicingNames[static_cast<size_t> (InversionType::jazz)], "Jazz");
    EXPECT_STREQ (kVoicingNames[static_cast<size_t> (InversionType::firstInversion)], "First Inversion");
    EXPECT_STREQ (kBassMotionNames[static_cast<size_t> (BassMotionMode::moving)], "Moving");
    // The lookup ignores case and returns a zero-based index, or -1 for a name that is not in the
    // table, so callers must handle -1 before using the result as an index.
    EXPECT_EQ (indexOfNameIgnoringCase (kPortableScaleNames, "hungarian min."), 19);
    EXPECT_EQ (indexOfNameIgnoringCase (kVoicingNames, "Rock"), -1);
}
