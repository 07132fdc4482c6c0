// Damaged session states restored in process: each restore returns promptly and keeps what can
// be read, and a good document restored afterwards compiles its notes.

#include "tests/processor/ProcessorTestSupport.h"
#include "tests/support/DamagedStateBlobs.h"

#include <gtest/gtest.h>

using namespace velmoran::test;

namespace
{
constexpr double kPromptMs = 3000.0;       // a bound for a hang or a quadratic parse, with sanitizers on
constexpr int kCompileWaitLimitMs = 20000; // a bound for a hung compile thread

const juce::String kGoodProgression = "Am7:2 D9/F# G C";

double restoreTimedMs (VelmoranProcessor& processor, const juce::MemoryBlock& blob)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    return juce::Time::getMillisecondCounterHiRes() - start;
}

juce::MemoryBlock goodBlob()
{
    VelmoranProcessor source;
    {
        const juce::ScopedLock lock (source.stateLock);
        source.persistentState.progression = kGoodProgression;
        source.persistentState.sectionChain = makeChain ({"Intro", "Verse"});
        source.rebuildStateTreeLocked();
    }
    return saveState (source);
}

// True once the compile thread has published the document's progression with sounding notes.
bool compilesItsNotes (VelmoranProcessor& processor, const juce::String& progression)
{
    for (int waited = 0; waited < kCompileWaitLimitMs; waited += 5)
    {
        const auto bank = processor.getCompiledBank();
        if (bank != nullptr && !processor.isCompilePending() && bank->editedSnapshot != nullptr &&
            bank->editedSnapshot->section.progression == progression)
        {
            const auto& chords = bank->editedSnapshot->chords;
            return !chords.empty() &&
                   std::all_of (chords.begin(), chords.end(), [] (const auto& c) { return !c.allNotes.empty(); });
        }

        juce::Thread::sleep (5);
    }

    return false;
}

VelmoranProcessor::PersistentState restored (const std::string& xml)
{
    VelmoranProcessor processor;
    const auto blob = blobAroundBytes (xml);
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    return processor.copyPersistentState();
}

const std::string kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
} // namespace

TEST (DamagedState, EveryDamagedBlobReturnsPromptlyAndAGoodDocumentPlaysAfterIt)
{
    const auto good = goodBlob();
    VelmoranProcessor processor;

    for (const auto& row : makeDamagedBlobs (good))
    {
        SCOPED_TRACE (row.name);
        EXPECT_LT (restoreTimedMs (processor, row.blob), kPromptMs);

        const auto state = processor.copyPersistentState();
        EXPECT_GE (state.baseOctave, 0);
        EXPECT_LE (state.baseOctave, 8);

        restoreTimedMs (processor, good);
        EXPECT_TRUE (compilesItsNotes (processor, kGoodProgression));
    }
}

TEST (DamagedState, TextThatIsNotUtf8IsADamagedBlob)
{
    const auto state = restored (kHeader + "<VelmoranState><PersistentState progression=\"C\xa0"
                                           "F G\"/></VelmoranState>");
    EXPECT_TRUE (sameDocumentApartFromSyncId (state, VelmoranProcessor::PersistentState()));
}

TEST (DamagedState, ReferencesRestoreWholeInTimeProportionalToTheirLength)
{
    constexpr int kReferences = 500000; // 3.5 MB: a parse that is quadratic in this takes minutes

    juce::MemoryOutputStream expected;
    std::string references;
    for (int i = 0; i < kReferences; ++i)
    {
        expected << juce::String::charToString (0x2603);
        references += "&#9731;";
    }

    VelmoranProcessor processor;
    const auto blob =
        blobAroundBytes (kHeader + "<VelmoranState><PersistentState progression=\"C F\" currentScaleName=\"" +
                         references + "\"/></VelmoranState>");
    EXPECT_LT (restoreTimedMs (processor, blob), kPromptMs);

    const auto state = processor.copyPersistentState();
    EXPECT_EQ (state.progression, "C F");
    EXPECT_TRUE (state.currentScaleName == expected.toUTF8());
}

TEST (DamagedState, NumbersBeyondAnIntAreClampedAsSectionValuesAre)
{
    const auto current = restored (
        kHeader +
        "<VelmoranState><PersistentState baseOctave=\"2147483648\" bassOctave=\"-2147483649\"/></VelmoranState>");
    EXPECT_EQ (current.baseOctave, 8);
    EXPECT_EQ (current.bassOctave, -5);

    const auto low =
        restored (kHeader + "<VelmoranState><PersistentState baseOctave=\"-2147483649\"/></VelmoranState>");
    EXPECT_EQ (low.baseOctave, 0);

    const auto legacy = restored (kHeader + "<Velmoran progression=\"C\" baseOctave=\"2147483648\"/>");
    EXPECT_EQ (legacy.progression, "C");
    EXPECT_EQ (legacy.baseOctave, 8);
}

TEST (DamagedState, TooDeepALegacyPayloadKeepsTheDocumentsAttributes)
{
    std::string payload (60000, '[');
    const auto state = restored (kHeader + "<Velmoran progression=\"C F G\" moodId=\"5\"><SectionChain jsonPayload=\"" +
                                 payload + "\"/></Velmoran>");
    EXPECT_EQ (state.progression, "C F G");
    EXPECT_EQ (state.moodId, 5);
    EXPECT_TRUE (state.sectionChain.sections.empty());
}
