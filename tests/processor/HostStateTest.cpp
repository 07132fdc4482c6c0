// The host's session state: the blob layout, restoring it, the legacy layout and damaged data.

#include "tests/processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace velmoran::test;
using State = VelmoranProcessor::PersistentState;

namespace
{
// Moves a spread of fields away from their defaults, so a restore that drops one of them shows up
// when whole documents are compared. The fields are written directly under the state lock, which
// is why the tree has to be rebuilt by hand at the end.
void editDocument (VelmoranProcessor& processor)
{
    const juce::ScopedLock lock (processor.stateLock);
    auto& state = processor.persistentState;
    state.progression = "Am7:2 D9/F#";
    state.bassVoicing = 5;
    // Voicing 6 is the value that the restore test later expects to read as "Jazz" on the host
    // parameter.
    state.bodyVoicing = state.inversionType = 6;
    state.shimmerOctave = -2;
    state.bodyLegato = false;
    state.moodBars = 12;
    state.currentRootKey = "A";
    state.sectionChain = makeChain ({ "Intro", "Verse", "Chorus" });
    state.sectionChain.sections[1].bassVoicing = "Bassist";
    // The chain has three sections, so 2 is the last valid index.
    state.selectedSectionViewIndex = 2;
    // Must run while the lock is still held: until then the tree shows the old values although the
    // fields have changed.
    processor.rebuildStateTreeLocked();
}

// Gives a processor everything that counts as an established sync identity here: leader mode, its
// instance id and a stored backup document. Tests use it to tell a kept identity from a replaced
// one.
void establishSyncIdentityWithBackup (VelmoranProcessor& processor)
{
    // Runs before the lock is taken, so the mode change is not made with the state lock held.
    processor.setSyncMode (InstanceSync::Mode::leader);

    const juce::ScopedLock lock (processor.stateLock);
    State backup;
    // This word marks the backup; a test looks it up again after a failed restore.
    backup.progression = "backup";
    processor.persistentState.preFollowerState = VelmoranProcessor::makePersistentValueTree (backup);
    processor.rebuildStateTreeLocked();
}

// Builds the text of an old-style session: values as attributes of the root element, and the
// sections as JSON text inside one attribute of a child element. The result still needs makeBlob
// around it before it can be restored.
juce::String legacyRoot (const juce::String& tag,
                         std::initializer_list<std::pair<const char*, const char*>> attributes,
                         const juce::String& payload = {})
{
    juce::XmlElement root (tag);
    for (const auto& [name, value] : attributes)
        root.setAttribute (name, value);

    // Without a payload there is no SectionChain child at all, rather than one with an empty
    // attribute.
    if (payload.isNotEmpty())
        root.createNewChildElement ("SectionChain")->setAttribute ("jsonPayload", payload);

    return root.toString (juce::XmlElement::TextFormat().singleLine());
}

// Makes a JSON object whose "sections" array has validCount elements named S0, S1 and so on.
// notObjectAt swaps one of them for the number 42 without changing the length, so (40, 5) still
// gives 40 elements, 39 of them objects. The default of -1 matches no index.
juce::String sectionsPayload (int validCount, int notObjectAt = -1)
{
    juce::Array<juce::var> sections;
    for (int i = 0; i < validCount; ++i)
        sections.add (i == notObjectAt ? juce::var (42) : makeSection ("S" + juce::String (i)).toJson());

    auto root = std::make_unique<juce::DynamicObject>();
    root->setProperty ("sections", sections);
    // The var takes over the reference-counted object, so the unique_ptr has to let go of it;
    // otherwise both would delete it.
    return juce::JSON::toString (juce::var (root.release()), true);
}

// Passes the bytes in the way a host does, as pointer and int size. An empty block therefore
// arrives as a null pointer with size 0.
void restore (VelmoranProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
}
} // namespace

// Pins the bytes of a saved session: four marker bytes, a four-byte little-endian length, the XML
// as UTF-8 text and one closing zero. That makes 9 bytes around the text.
TEST (HostState, BlobHasTheBinaryXmlLayout)
{
    VelmoranProcessor processor;
    editDocument (processor);
    const auto blob = saveState (processor);

    // Has to stop the test on failure, because the size is unsigned and subtracting 9 from a
    // smaller one would wrap to a huge number.
    ASSERT_GT (blob.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    // The length counts the text alone: a blob of 500 bytes must say 491.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    // Skips the 8 header bytes and leaves out the closing zero.
    const auto text =
        juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), static_cast<int> (blob.getSize() - 9));
    EXPECT_FALSE (text.containsChar ('\n'));
    // A space, not a line break, follows the XML declaration because the document is written on a
    // single line.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VelmoranState"));

    const auto xml = blobXml (blob);
    ASSERT_NE (xml, nullptr);
    EXPECT_NE (xml->getChildByName ("PersistentState"), nullptr);
    // The parameter entries sit beside the PersistentState mirror and are found by their id
    // attribute.
    EXPECT_NE (xml->getChildByAttribute ("id", "bodyVoicing"), nullptr);
}

TEST (HostState, RestoringASavedBlobGivesBackTheDocument)
{
    VelmoranProcessor source;
    editDocument (source);
    const auto blob = saveState (source);
    // Taken before the document is changed below, so it stays the reference for both restores.
    const auto expected = source.copyPersistentState();

    // Into the same instance after it changed, and into a new one.
    {
        // The lock is confined to this block, so the restore that follows runs without it.
        const juce::ScopedLock lock (source.stateLock);
        source.persistentState.sectionChain.sections.clear();
        source.rebuildStateTreeLocked();
    }
    restore (source, blob);
    EXPECT_TRUE (sameDocument (source.copyPersistentState(), expected));

    VelmoranProcessor target;
    // Read just before the restore: the load must raise the generation, which shows that the new
    // document was noticed for compiling.
    const auto generationBefore = target.getCompileGeneration();
    restore (target, blob);
    EXPECT_TRUE (sameDocument (target.copyPersistentState(), expected));
    EXPECT_EQ (target.getSectionChain().sections.size(), 3u);
    EXPECT_GT (target.getCompileGeneration(), generationBefore);

    // The host parameters follow the restored document, not the values in the blob.
    EXPECT_EQ (findParameter (target, "bodyVoicing")->getCurrentValueAsText(), "Jazz");
    // A switch parameter reports a number from 0 to 1, so it is compared with one half.
    EXPECT_FALSE (findParameter (target, "bodyLegato")->getValue() >= 0.5f);
    // Parameter values are normalised to the range 0 to 1; section index 2 shows up as 2/3.
    EXPECT_FLOAT_EQ (findParameter (target, "activeSection")->getValue(), 2.0f / 3.0f);
}

// Each damaged blob must leave a default document with a new sync id, not the document that was
// there before. That holds for a processor without an established sync identity; the next test
// covers the other case.
TEST (HostState, DamagedBlobsResetTheDocument)
{
    // An intact header and well-formed XML, from which the header variants are cut. Each of them
    // then has just the one defect that it is named after.
    const auto xmlBlob = makeBlob ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VelmoranState/>");

    // Only the header remains, with no text after it.
    juce::MemoryBlock eightBytes (xmlBlob.getData(), 8);
    auto wrongMagic = xmlBlob;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    auto zeroLength = xmlBlob;
    // Bytes 4 to 7 hold the length.
    std::fill_n (static_cast<char*> (zeroLength.getData()) + 4, 4, '\0');
    auto negativeLength = xmlBlob;
    // Four bytes of 0xff read as -1 in a signed 32-bit number.
    std::fill_n (static_cast<char*> (negativeLength.getData()) + 4, 4, '\xff');
    const auto notXml = makeBlob ("this is not xml at all");

    const std::vector<std::pair<const char*, juce::MemoryBlock>> blobs {
        { "8 bytes", eightBytes },          { "wrong magic", wrongMagic }, { "length 0", zeroLength },
        { "negative length", negativeLength }, { "not XML", notXml },     { "empty", juce::MemoryBlock() },
    };

    for (const auto& [description, blob] : blobs)
    {
        SCOPED_TRACE (description);

        // A fresh, edited processor for each case, so the reset of one blob cannot make the next
        // one pass.
        VelmoranProcessor processor;
        editDocument (processor);
        const auto oldId = processor.copyPersistentState().syncInstanceId;
        const auto generationBefore = processor.getCompileGeneration();

        restore (processor, blob);

        const auto restored = processor.copyPersistentState();
        // The sync id is left out of this comparison and checked by itself on the next line.
        EXPECT_TRUE (sameDocumentApartFromSyncId (restored, State()));
        EXPECT_NE (restored.syncInstanceId, oldId);
        EXPECT_GT (processor.getCompileGeneration(), generationBefore);
    }
}

// The document is reset here too, but mode, id and backup survive, because the processor was
// already a leader when the bad blob arrived.
TEST (HostState, DamagedBlobKeepsAnEstablishedSyncIdentity)
{
    VelmoranProcessor processor;
    editDocument (processor);
    establishSyncIdentityWithBackup (processor);
    const auto before = processor.copyPersistentState();

    restore (processor, makeBlob ("not xml"));

    const auto after = processor.copyPersistentState();
    // 1 is the stored form of leader mode.
    EXPECT_EQ (after.syncMode, 1);
    EXPECT_EQ (after.syncInstanceId, before.syncInstanceId);
    ASSERT_TRUE (after.preFollowerState.isValid());
    EXPECT_EQ (after.preFollowerState["progression"].toString(), "backup");
    // Shows that the reset really took place and that the kept identity is not just the old
    // document left alone.
    EXPECT_TRUE (after.sectionChain.sections.empty());
}

// The blob supplies the musical content, the target keeps who it is. The source never entered a
// sync mode, so a mode of 1 afterwards can only be the target's own.
TEST (HostState, RestoreKeepsAnEstablishedSyncIdentityOverTheLoadedOne)
{
    VelmoranProcessor source;
    editDocument (source);
    const auto blob = saveState (source);

    VelmoranProcessor target;
    establishSyncIdentityWithBackup (target);
    const auto own = target.copyPersistentState();

    restore (target, blob);

    const auto restored = target.copyPersistentState();
    EXPECT_EQ (restored.syncInstanceId, own.syncInstanceId);
    EXPECT_EQ (restored.syncMode, 1);
    EXPECT_TRUE (restored.preFollowerState.isValid());
    EXPECT_EQ (restored.progression, "Am7:2 D9/F#");
}

// The claimed length must not decide how far the text is read. With a saved blob of 500 bytes, the
// cut leaves 499, the header claims 1499, and the 491 bytes of XML still load completely.
TEST (HostState, LengthBeyondTheDataReadsWhatIsThere)
{
    VelmoranProcessor source;
    editDocument (source);
    auto blob = saveState (source);

    // Drop the terminating zero and claim more bytes than there are.
    blob.setSize (blob.getSize() - 1);
    // The second 32-bit word of the header is the length; it is stored in little-endian order on
    // all machines.
    auto* length = static_cast<juce::uint32*> (blob.getData()) + 1;
    *length = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (blob.getSize() + 1000));

    VelmoranProcessor target;
    restore (target, blob);
    EXPECT_TRUE (sameDocument (target.copyPersistentState(), source.copyPersistentState()));
}

// Checks how old attributes are mapped to today's fields: one value may feed several fields, flags
// may be inverted, and a number out of range may be reset or kept, depending on the field.
TEST (HostState, LegacyLayoutIsMigrated)
{
    VelmoranProcessor processor;
    restore (processor,
             makeBlob (legacyRoot ("VELMORAN",
                                   { { "progression", "Dm G" },
                                     { "inversionType", "5" },
                                     { "bassMotionMode", "0" },
                                     { "bassMotion", "moving" },
                                     { "outputLayerMode", "9" },
                                     { "bassOctave", "9" },
                                     { "arrangeBodyNoRootFifth", "1" },
                                     { "moodSlashChords", "0" },
                                     { "selectedSectionViewIndex", "7" },
                                     { "currentScaleName", "Dorian" } },
                                   sectionsPayload (2))));

    const auto state = processor.copyPersistentState();
    EXPECT_EQ (state.progression, "Dm G");
    // The single legacy inversionType of 5 spreads to the bass, body and shimmer voicings and also
    // stays in its own field.
    EXPECT_EQ (state.bassVoicing, 5);
    EXPECT_EQ (state.bodyVoicing, 5);
    EXPECT_EQ (state.shimmerVoicing, 5);
    EXPECT_EQ (state.inversionType, 5);
    // The old session gives the bass motion twice, as the number 0 and as the word "moving"; the
    // number does not win.
    EXPECT_EQ (state.bassMotion, 2);
    // The same input of 9 ends as 0 here but stays 9 for the bass octave on the next line.
    EXPECT_EQ (state.outputLayerMode, 0);
    EXPECT_EQ (state.bassOctave, 9);
    // One negative flag, "no root and fifth", becomes two positive ones, both off.
    EXPECT_FALSE (state.arrangeBodyAddRoot);
    EXPECT_FALSE (state.arrangeBodyAddFifth);
    EXPECT_FALSE (state.moodSlashChords);
    EXPECT_EQ (state.currentScaleName, "Dorian");
    // The document keeps the stored 7, while the processor's getter limits it to the last of the
    // two sections, index 1. The two values may therefore differ.
    EXPECT_EQ (state.selectedSectionViewIndex, 7);
    EXPECT_EQ (processor.getSelectedSectionViewIndex(), 1);
    ASSERT_EQ (state.sectionChain.sections.size(), 2u);
    EXPECT_EQ (state.sectionChain.sections[1].name, "S1");

    // Fields the legacy layout does not carry keep their defaults.
    EXPECT_TRUE (state.bodyLegato);
    EXPECT_EQ (state.selectedArrangementVoiceTab, 1);
    EXPECT_EQ (state.syncMode, 0);
}

// At most 32 sections are read, and they are taken as a whole: one bad element among those 32
// empties the list, while anything after them is never judged.
TEST (HostState, LegacySectionPayloadRules)
{
    struct Case
    {
        const char* description;
        juce::String payload;
        size_t expectedSections;
    };

    const std::vector<Case> cases {
        { "40 valid sections give 32", sectionsPayload (40), 32 },
        { "a non-object among the first 32 gives none", sectionsPayload (40, 5), 0 },
        { "a non-object after the 32nd is ignored", sectionsPayload (40, 35), 32 },
        { "an empty array gives none", sectionsPayload (0), 0 },
        { "a payload that is not JSON gives none", "{ not json", 0 },
        { "sections that are not an array give none", "{\"sections\": 3}", 0 },
        { "an unknown voicing gives none", "{\"sections\": [{\"name\": \"A\", \"body_voicing\": \"Rock\"}]}", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        VelmoranProcessor processor;
        // The root tag is spelled "Velmoran" here and "VELMORAN" in the migration test; both are
        // accepted as the legacy layout.
        restore (processor, makeBlob (legacyRoot ("Velmoran", { { "progression", "C" } }, c.payload)));

        const auto state = processor.copyPersistentState();
        EXPECT_EQ (state.sectionChain.sections.size(), c.expectedSections);
        // A refused section payload does not take the other attributes down with it.
        EXPECT_EQ (state.progression, "C");
    }
}

// Separates two ways of replacing the document: a host restore gives no parameter notice, whereas
// resetToPersistentState gives one when the sections differ and none when they do not.
TEST (HostState, OnlyAWholeDocumentReplacementTellsTheHostAboutNewSections)
{
    VelmoranProcessor source;
    editDocument (source);
    const auto blob = saveState (source);

    VelmoranProcessor processor;
    ParameterInfoNotices notices (processor);

    const auto generation = processor.getCompileGeneration();
    restore (processor, blob);
    // Three sections arrive without a notice, yet the generation checked next shows that the
    // document was loaded.
    EXPECT_EQ (notices.count(), 0);
    EXPECT_GT (processor.getCompileGeneration(), generation);

    auto document = processor.copyPersistentState();
    // Goes from three sections to two, so the first reset below brings a real change.
    document.sectionChain.sections.pop_back();
    processor.resetToPersistentState (document, false);
    EXPECT_EQ (notices.count(), 1);

    // The same document again: the sections are equal, so the count must stay at 1.
    processor.resetToPersistentState (document, false);
    EXPECT_EQ (notices.count(), 1);
}

// The second argument decides: true keeps the processor's own mode, id and backup, false takes all
// three from the incoming document.
TEST (HostState, ResetChoosesWhoseSyncIdentityStays)
{
    VelmoranProcessor processor;
    establishSyncIdentityWithBackup (processor);
    const auto own = processor.copyPersistentState();

    State incoming;
    // Mode 2 is follower, as the last check of this test confirms; it differs from the processor's
    // own leader mode, so the two sources can be told apart.
    incoming.syncMode = 2;
    incoming.progression = "E A";

    processor.resetToPersistentState (incoming, true);
    auto state = processor.copyPersistentState();
    EXPECT_EQ (state.progression, "E A");
    EXPECT_EQ (state.syncMode, own.syncMode);
    EXPECT_EQ (state.syncInstanceId, own.syncInstanceId);
    EXPECT_TRUE (state.preFollowerState.isValid());

    processor.resetToPersistentState (incoming, false);
    state = processor.copyPersistentState();
    EXPECT_EQ (state.syncMode, 2);
    EXPECT_EQ (state.syncInstanceId, incoming.syncInstanceId);
    // The incoming document has no backup, so the processor's old one must be gone and not be left
    // over.
    EXPECT_FALSE (state.preFollowerState.isValid());
    EXPECT_EQ (processor.getSyncMode(), InstanceSync::Mode::follower);
}

// One thread replaces the chain without pause while this one saves. Each blob must hold exactly
// one PersistentState mirror with a complete chain, never none, two or a half-built one.
TEST (HostState, SavingWhileTheDocumentChangesAlwaysGivesOneWholeMirror)
{
    VelmoranProcessor processor;
    // Done before the thread starts, so even the first save finds two sections.
    processor.setSectionChain (makeChain ({ "A", "B" }));
    std::atomic<bool> stop { false };

    // The second name alternates between B and C to make successive documents differ, but each has
    // two sections. Any other count in a saved blob would come from a state caught halfway.
    std::thread editor ([&] {
        for (int i = 0; ! stop.load(); ++i)
            processor.setSectionChain (makeChain ({ "A", i % 2 == 0 ? "B" : "C" }));
    });

    for (int i = 0; i < 300; ++i)
    {
        const auto xml = blobXml (saveState (processor));
        ASSERT_NE (xml, nullptr);

        int mirrors = 0;
        for (auto* mirror : xml->getChildWithTagNameIterator ("PersistentState"))
        {
            ++mirrors;
            EXPECT_EQ (mirror->getChildByName ("Sections")->getChildByName ("SectionChain")->getNumChildElements(), 2);
        }
        EXPECT_EQ (mirrors, 1);
    }

    // The flag must be set before the join, or the join would wait for a loop that never ends. The
    // join in turn must come before the processor goes out of scope, since the thread uses it by
    // reference.
    stop.store (true);
    editor.join();
}
