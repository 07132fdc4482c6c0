// Damaged session states restored in process: each restore returns promptly and keeps what can
// be read, and a good document restored afterwards compiles its notes.

#include "tests/processor/ProcessorTestSupport.h"
#include "tests/support/DamagedStateBlobs.h"
#include "tests/support/Growth.h"
#include "tests/support/TestTime.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace velmoran::test;

namespace
{
// A restore of a damaged blob takes at most this many times as long as the restore of a good
// document as large as the largest blob, timed in the same run: a hang or a quadratic read takes
// hundreds of times as long, while a busy machine or a sanitizer build slows both alike.
constexpr double kRestoreBoundFactor = 30.0;

const juce::String kGoodProgression = "Am7:2 D9/F# G C";

void restore (VelmoranProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
}

// The good document; `padding` bytes of plain text in its scale name make it that much longer.
juce::MemoryBlock goodBlob (int padding = 0)
{
    VelmoranProcessor source;
    {
        const juce::ScopedLock lock (source.stateLock);
        source.persistentState.progression = kGoodProgression;
        source.persistentState.sectionChain = makeChain ({"Intro", "Verse"});
        source.persistentState.currentScaleName = juce::String::repeatedString ("x", padding);
        source.rebuildStateTreeLocked();
    }
    return saveState (source);
}

// True once the compile thread has published the document's progression with sounding notes.
bool compilesItsNotes (VelmoranProcessor& processor, const juce::String& progression)
{
    for (int waited = 0; waited < waitLimitMs (5000); waited += 5)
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
    restore (processor, blobAroundBytes (xml));
    return processor.copyPersistentState();
}

const std::string kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
} // namespace

TEST (DamagedState, EveryDamagedBlobReturnsPromptlyAndAGoodDocumentPlaysAfterIt)
{
    const auto good = goodBlob();
    const auto rows = makeDamagedBlobs (good);
    VelmoranProcessor processor;

    size_t largest = 0;
    for (const auto& row : rows)
        largest = std::max (largest, row.blob.getSize());

    const auto large = goodBlob (static_cast<int> (largest));
    const auto boundMs = kRestoreBoundFactor * bestTimeMs (3, [&] { restore (processor, large); });

    std::pair<double, std::string> slowest;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto elapsedMs = timeMs ([&] { restore (processor, row.blob); });
        EXPECT_LT (elapsedMs, boundMs);
        slowest = std::max (slowest, {elapsedMs, row.name});

        const auto state = processor.copyPersistentState();
        EXPECT_GE (state.baseOctave, 0);
        EXPECT_LE (state.baseOctave, 8);

        restore (processor, good);
        EXPECT_TRUE (compilesItsNotes (processor, kGoodProgression));
    }

    RecordProperty ("restoreBoundMs", juce::String (boundMs, 1).toStdString());
    RecordProperty ("slowestRestore", juce::String (slowest.first, 1).toStdString() + " ms, " + slowest.second);
}

TEST (DamagedState, TextThatIsNotUtf8IsADamagedBlob)
{
    const auto state = restored (kHeader + "<VelmoranState><PersistentState progression=\"C\xa0"
                                           "F G\"/></VelmoranState>");
    EXPECT_TRUE (sameDocumentApartFromSyncId (state, VelmoranProcessor::PersistentState()));
}

TEST (DamagedState, ReferencesRestoreWholeInTimeProportionalToTheirLength)
{
    struct Case
    {
        const char* reference;
        juce::juce_wchar character;
    };

    for (const auto& c : {Case{"&#9731;", 0x2603}, Case{"&amp;", '&'}})
    {
        SCOPED_TRACE (c.reference);
        VelmoranProcessor processor;
        int count = 0;

        // The restore of that many bytes of references, ready to time.
        const auto restoreOf = [&] (int bytes)
        {
            count = bytes / static_cast<int> (std::strlen (c.reference));
            std::string references;
            for (int i = 0; i < count; ++i)
                references += c.reference;

            const auto xml = kHeader + "<VelmoranState><PersistentState progression=\"C F\" currentScaleName=\"" +
                             references + "\"/></VelmoranState>";
            return [&processor, blob = blobAroundBytes (xml)] { restore (processor, blob); };
        };

        // Up to 10 MB: a parse that is quadratic in this never ends.
        const auto growth = tenfoldGrowth ({100'000, 1'000'000, 10'000'000}, 3, restoreOf);
        ::testing::Test::RecordProperty (std::string ("growth ") + c.reference, growth.steps.toStdString());
        EXPECT_TRUE (growth.withinBound) << growth.steps;

        const auto state = processor.copyPersistentState();
        EXPECT_EQ (state.progression, "C F");
        EXPECT_TRUE (state.currentScaleName ==
                     juce::String::repeatedString (juce::String::charToString (c.character), count));
    }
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
