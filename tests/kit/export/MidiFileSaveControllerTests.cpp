// The save flow against a scripted dialog: proposals, overwrite questions, safe writing,
// recovery after failures, and answers that arrive too late.

#include "kit/export/MidiExportHistory.h"
#include "kit/export/MidiFileSaveController.h"
#include "tests/kit/export/ScriptedSaveDialog.h"
#include "tests/kit/export/FilePrinting.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

namespace
{
using tarvik::MidiFileSaveController;
using Result = MidiFileSaveController::Result;
using velmoran::test::makeScratchFolder;
using velmoran::test::ScriptedSaveDialog;

// The bytes depend only on size and seed, so a test can call it again to get the expected
// contents. Byte i is (i * 7 + seed) masked to seven bits: seed 1 gives 1, 8, 15 and so on,
// reaches 127 at index 18 and wraps to 6 at index 19.
juce::MemoryBlock clipBytes (size_t size = 96, int seed = 1)
{
    juce::MemoryBlock bytes (size);

    for (size_t i = 0; i < size; ++i)
        static_cast<char*> (bytes.getData())[i] = static_cast<char> ((i * 7 + static_cast<size_t> (seed)) & 0x7f);

    return bytes;
}

// A file that is missing or cannot be read gives an empty block, so comparing it with non-empty
// bytes fails the test instead of stopping it.
juce::MemoryBlock contentsOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// Lists files and subfolders of this one level, hidden ones included, so a leftover temporary file
// shows up as an extra name.
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());

    // Directory iteration has no fixed order; the case-sensitive sort makes the list comparable.
    names.sort (false);
    return names;
}

// Fixture that runs the real controller against the scripted dialog. A test calls save(), answers
// through the dialog and then reads the results, the call log and the folder.
class SaveFlowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The backend looks this function up each time it is asked for a folder, so a test may
        // replace it even after the controller exists.
        dialog.initialDirectory = [this] { return folder; };
    }

    // The controller is built on first use because backend() reads offersBrowse and offersRecover
    // at that moment. A test has to set these flags before its first save, or reset the controller
    // after changing them.
    MidiFileSaveController& flow()
    {
        if (controller == nullptr)
            controller = std::make_unique<MidiFileSaveController> (dialog.backend());

        return *controller;
    }

    // Starts a request with "Bass" as the subject. It returns with the dialog still open unless
    // the flow ends the request at once, as it does for empty bytes.
    void save (juce::MemoryBlock bytes = clipBytes(), const juce::String& suggestedName = "Verse - Bass.mid",
               MidiFileSaveController::Presentation presentation = {})
    {
        flow().save (*owner, std::move (bytes), suggestedName, "Bass", std::move (presentation),
                     [this] (Result result)
                     {
                         // Completion goes into the same log as the dialog calls, so a test can
                         // check its order against "record" and "dismiss".
                         dialog.calls.push_back ("complete");
                         results.push_back (result);
                     });
    }

    juce::File folder = makeScratchFolder ("save");
    ScriptedSaveDialog dialog;
    // Held by pointer so that a test can delete the owner while a request is open.
    std::unique_ptr<juce::Component> owner = std::make_unique<juce::Component>();
    std::vector<Result> results;
    // Declared last and therefore destroyed first: the backend's callbacks point into dialog,
    // which has to outlive the controller.
    std::unique_ptr<MidiFileSaveController> controller;
};

using Calls = std::vector<std::string>;

TEST_F (SaveFlowTest, ProposesALegalMidiNameInTheInitialFolder)
{
    // An extension other than .mid is replaced, not extended, and characters not allowed in file
    // names are dropped: "a/b:c?" becomes "abc" and then "abc.mid". When nothing is left, as with
    // "///", the name falls back to "Export".
    const struct
    {
        const char* suggested;
        const char* proposed;
    } cases[] = {
        {"Verse - Bass.mid", "Verse - Bass.mid"},
        {"Take 1", "Take 1.mid"},
        {"Take.wav", "Take.mid"},
        {"a/b:c?", "abc.mid"},
        {"///", "Export.mid"},
        {"", "Export.mid"},
        // The framework would read a leading "~" as a home folder.
        {"~root", "~root.mid"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.suggested);
        save (clipBytes(), c.suggested);
        EXPECT_EQ (dialog.initialFile.getParentDirectory(), folder);
        EXPECT_EQ (dialog.initialFile.getFileName(), c.proposed);
    }

    // An empty description shows the subject; a given one is kept.
    EXPECT_EQ (dialog.presentation.description, "Bass");
    MidiFileSaveController::Presentation themed;
    themed.description = "Velmoran / Bass";
    themed.accentColour = juce::Colour (0xffcba6f7);
    save (clipBytes(), "x", themed);
    EXPECT_EQ (dialog.presentation.description, "Velmoran / Bass");
    EXPECT_EQ (dialog.presentation.accentColour, juce::Colour (0xffcba6f7));
    // None of these requests was answered. Each later save replaced the one before it, and a
    // replaced request does not report a result.
    EXPECT_TRUE (results.empty());
}

TEST_F (SaveFlowTest, StartsInTheHomeFolderWhenTheInitialFolderIsGoneAndTitlesAPlainChooser)
{
    const velmoran::test::ScopedTestHome home;
    // Has to be set before save() creates the controller; the backend then offers chooseFile in
    // place of browse.
    dialog.offersBrowse = false;
    // This subfolder is never created, so the flow gets a path that does not exist and has to fall
    // back.
    dialog.initialDirectory = [this] { return folder.getChildFile ("deleted"); };

    save();
    // A save dismisses before it opens, even when no earlier dialog is there.
    EXPECT_EQ (dialog.calls, (Calls{"dismiss", "choose"}));
    EXPECT_EQ (dialog.chooserTitle, "Save Bass MIDI");
    EXPECT_EQ (dialog.initialFile, home.home().getChildFile ("Verse - Bass.mid"));
}

TEST_F (SaveFlowTest, WritesANewFileAndClosesTheDialogBeforeReporting)
{
    const auto bytes = clipBytes (300);
    save (bytes);
    // Drops the calls made while opening, so the list checked below holds only what the choice
    // caused.
    dialog.calls.clear();

    // A name without extension is saved with ".mid".
    dialog.choose (folder.getChildFile ("Chorus"));

    const auto written = folder.getChildFile ("Chorus.mid");
    EXPECT_EQ (contentsOf (written), bytes);
    EXPECT_EQ (namesIn (folder), juce::StringArray{"Chorus.mid"});
    // The folder is recorded and the dialog closed before the caller hears of the result. The
    // exact list also shows that a new file raises no overwrite question.
    EXPECT_EQ (dialog.calls, (Calls{"record", "dismiss", "complete"}));
    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0].kind, Result::saved);
    EXPECT_EQ (results[0].file, written);
    EXPECT_EQ (results[0].message ("Bass"), "Bass MIDI saved to " + written.getFullPathName());

    // The request is over: further answers do nothing.
    dialog.choose (folder.getChildFile ("Again"));
    // choose() went through the same callback that had already completed the request, so this
    // covers a dialog that answers twice.
    EXPECT_FALSE (folder.getChildFile ("Again.mid").exists());
    EXPECT_EQ (results.size(), 1u);
}

TEST_F (SaveFlowTest, AsksBeforeReplacingAndADeclineKeepsTheFile)
{
    for (const bool offersRecover : {true, false})
    {
        SCOPED_TRACE (offersRecover ? "dialog that recovers" : "dialog without recover");
        // This clears the log, the kept callbacks and the initial folder from the previous pass,
        // which is why the folder function is set again below.
        dialog = {};
        dialog.offersRecover = offersRecover;
        dialog.initialDirectory = [this] { return folder; };
        // The old controller still holds a backend made with the previous offersRecover value; the
        // next save() builds a new one.
        controller.reset();
        results.clear();

        const auto existing = folder.getChildFile ("Take.mid");
        ASSERT_TRUE (existing.replaceWithText ("old take"));

        save();
        // The extension is corrected before the check for an existing file: Take.txt does not
        // exist, but it becomes Take.mid, which does, so the question names Take.mid.
        dialog.choose (folder.getChildFile ("Take.txt"));
        EXPECT_EQ (dialog.questionedFile, existing);

        dialog.answer (false);
        dialog.answer (true); // a second answer to one question is ignored
        EXPECT_EQ (existing.loadFileAsString(), "old take");

        // With no way to return to the dialog, declining ends the whole request as cancelled, and
        // a cancelled result has an empty message.
        if (!offersRecover)
        {
            ASSERT_EQ (results.size(), 1u);
            EXPECT_EQ (results[0].kind, Result::cancelled);
            EXPECT_EQ (results[0].message ("Bass"), "");
            continue;
        }

        // The dialog stays open; asked again and accepted, the file is replaced.
        ASSERT_EQ (dialog.recovered.size(), 1u);
        EXPECT_EQ (dialog.recovered[0].kind, Result::cancelled);
        EXPECT_TRUE (results.empty());

        // This goes through the callback handed out with recover, which is now the newest one.
        dialog.choose (existing);
        dialog.answer (true);
        EXPECT_EQ (contentsOf (existing), clipBytes());
        ASSERT_EQ (results.size(), 1u);
        EXPECT_EQ (results[0].kind, Result::saved);
        EXPECT_EQ (namesIn (folder), juce::StringArray{"Take.mid"});
    }
}

// Both the path as chosen and the path with its extension matter. "Drafts" is itself a folder and
// is reported without ".mid", while "Song" does not exist and is refused only once it has become
// Song.mid.
TEST_F (SaveFlowTest, AFolderIsNeverWrittenOver)
{
    ASSERT_TRUE (folder.getChildFile ("Drafts").createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("Song.mid").createDirectory().wasOk());
    save();

    dialog.choose (folder.getChildFile ("Drafts"));
    // The first refusal reopened the dialog with a new callback, and this choice uses it.
    dialog.choose (folder.getChildFile ("Song"));

    ASSERT_EQ (dialog.recovered.size(), 2u);
    EXPECT_EQ (dialog.recovered[0].file, folder.getChildFile ("Drafts"));
    EXPECT_EQ (dialog.recovered[1].file, folder.getChildFile ("Song.mid"));

    for (const auto& recovered : dialog.recovered)
    {
        EXPECT_EQ (recovered.kind, Result::failed);
        EXPECT_EQ (recovered.detail, "The destination is a directory.");
    }

    EXPECT_TRUE (folder.getChildFile ("Drafts").isDirectory());
    EXPECT_TRUE (folder.getChildFile ("Song.mid").isDirectory());
    EXPECT_TRUE (results.empty());
}

TEST_F (SaveFlowTest, AFailedWriteShowsInTheDialogAndTheNextChoiceSaves)
{
    // Running as root, permissions never fail; a regular file in the path always does.
    const auto plain = folder.getChildFile ("plain");
    ASSERT_TRUE (plain.replaceWithText ("a file, not a folder"));
    const auto unreachable = plain.getChildFile ("clip.mid");

    save();
    // Nothing exists at this path, so no overwrite question comes up and the failure arises from
    // the write itself.
    dialog.choose (unreachable);

    ASSERT_EQ (dialog.recovered.size(), 1u);
    const auto failure = dialog.recovered[0];
    EXPECT_EQ (failure.kind, Result::failed);
    EXPECT_EQ (failure.file, unreachable);
    // The detail is the system's own text for the error: a component of the path is not a
    // directory.
    EXPECT_EQ (failure.detail, juce::String (std::strerror (ENOTDIR)));
    EXPECT_EQ (failure.message ("Bass"),
               "Could not save Bass MIDI to " + unreachable.getFullPathName() + ". " + failure.detail);
    EXPECT_EQ (plain.loadFileAsString(), "a file, not a folder");
    EXPECT_TRUE (results.empty());

    dialog.choose (folder.getChildFile ("clip.mid"));
    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0].kind, Result::saved);
    // Two choices were made but one save succeeded; a failed destination must not enter the folder
    // history.
    EXPECT_EQ (std::count (dialog.calls.begin(), dialog.calls.end(), "record"), 1);

    // Without a recover callback the failure is the outcome.
    dialog.offersRecover = false;
    // Changing offersRecover has no effect on a controller that already exists, so it has to be
    // rebuilt.
    controller.reset();
    results.clear();
    save();
    dialog.choose (unreachable);
    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0].kind, Result::failed);
    EXPECT_EQ (results[0].detail, failure.detail);
}

// Limits the size of files this process may write while it lives (root is not exempt).
class ScopedFileSizeLimit
{
public:
    // Lowers only the soft limit. The hard limit stays as it was, so the destructor can raise the
    // soft one again without privileges.
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &previous);
        auto limited = previous;
        limited.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &limited);
        // By default SIGXFSZ ends the process when a write passes the limit. Once it is ignored,
        // the write fails with EFBIG and the code under test can handle it.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    }

    ~ScopedFileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    rlimit previous{};
    void (*previousHandler) (int) = nullptr;
};

TEST_F (SaveFlowTest, AFailedWriteLeavesNoPartialFileAndKeepsTheExistingOne)
{
    // With limit 0 not one byte fits, so the write fails with EFBIG. With limit 1000 the system
    // accepts the first 1000 of 5000 bytes and returns a short count with no error, so the detail
    // is a fixed text instead of a system message.
    const struct
    {
        rlim_t limit;
        size_t size;
        juce::String detail;
    } cases[] = {
        {0, 5000, std::strerror (EFBIG)},
        // A short write inside the stream's final flush is reported by nothing but the size.
        {1000, 5000, "Incomplete file write."},
        {1000, 40000, "Incomplete file write."},
    };

    const auto existing = folder.getChildFile ("Take.mid");
    // Size and seed both differ from what the cases try to write, so a partly replaced file cannot
    // pass for the original.
    const auto original = clipBytes (3000, 9);
    ASSERT_TRUE (existing.replaceWithData (original.getData(), original.getSize()));

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("limit " + juce::String (static_cast<int> (c.limit)) + ", " + juce::String (c.size) + " bytes");
        // Earlier cases leave their failure in this list, and the check below expects exactly one
        // per case.
        dialog.recovered.clear();
        save (clipBytes (c.size, 3));
        dialog.choose (existing);

        {
            // The limit covers the whole process, including a test log written to a file, so it
            // lasts only for the answer that triggers the write and ends before the checks.
            const ScopedFileSizeLimit limit (c.limit);
            dialog.answer (true);
        }

        ASSERT_EQ (dialog.recovered.size(), 1u);
        EXPECT_EQ (dialog.recovered[0].kind, Result::failed);
        EXPECT_EQ (dialog.recovered[0].detail, c.detail);
        EXPECT_EQ (contentsOf (existing), original);
        EXPECT_EQ (namesIn (folder), juce::StringArray{"Take.mid"}) << "no temporary file stays behind";
    }

    EXPECT_TRUE (results.empty());
}

TEST_F (SaveFlowTest, SupersededCancelledOrOrphanedRequestsReportNothing)
{
    // A newer save closes the first dialog; the first one's answers are inert.
    save();
    // Copied now because choose() reaches only the newest callback, and the next save adds
    // another.
    auto firstDialog = dialog.selections.back();
    save (clipBytes(), "Second");
    EXPECT_EQ (dialog.calls, (Calls{"dismiss", "browse", "dismiss", "browse"}));
    firstDialog (folder.getChildFile ("first"));
    // An empty file is how a dialog reports that it was cancelled; from a replaced dialog this
    // must not complete anything either.
    firstDialog ({});
    EXPECT_FALSE (folder.getChildFile ("first.mid").exists());
    EXPECT_TRUE (results.empty());

    // cancel() dismisses and drops the completion.
    dialog.calls.clear();
    flow().cancel();
    dialog.choose (folder.getChildFile ("after-cancel"));
    // The single entry shows that the late choice led to no record, no question and no completion.
    EXPECT_EQ (dialog.calls, (Calls{"dismiss"}));
    EXPECT_FALSE (folder.getChildFile ("after-cancel.mid").exists());

    // The owner's deletion closes the dialog, also while the overwrite question is open.
    ASSERT_TRUE (folder.getChildFile ("Kept.mid").replaceWithText ("kept"));
    save();
    dialog.choose (folder.getChildFile ("Kept"));
    // Cleared after the question has opened, so the one "dismiss" below can only come from
    // deleting the owner.
    dialog.calls.clear();
    owner.reset();
    EXPECT_EQ (dialog.calls, (Calls{"dismiss"}));
    // The question's callback outlives the owner. Even a late yes must leave the file alone.
    dialog.answer (true);
    EXPECT_EQ (folder.getChildFile ("Kept.mid").loadFileAsString(), "kept");

    // Destroying the controller leaves its callbacks harmless.
    owner = std::make_unique<juce::Component>();
    save();
    // The dialog keeps its callbacks in its own list, so they are still called below after the
    // controller is gone.
    controller.reset();
    dialog.choose (folder.getChildFile ("orphan"));
    dialog.choose ({});
    EXPECT_FALSE (folder.getChildFile ("orphan.mid").exists());
    EXPECT_TRUE (results.empty());
}

TEST_F (SaveFlowTest, AfterAFailureOnlyTheNewestDialogChoosesButAnyCanCancel)
{
    save();
    // A copy, since the failure below appends another callback and may move the stored ones.
    auto firstCallback = dialog.selections.front();
    // Choosing the folder itself is refused as a directory, which is a quick way to make the flow
    // recover and hand out a second callback.
    dialog.choose (folder);
    ASSERT_EQ (dialog.recovered.size(), 1u);

    firstCallback (folder.getChildFile ("stale"));
    EXPECT_FALSE (folder.getChildFile ("stale.mid").exists());
    EXPECT_TRUE (results.empty());

    // The same outdated callback may still cancel: closing the window through it has to end the
    // request, or the caller would never get a result.
    firstCallback ({});
    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0].kind, Result::cancelled);
}

TEST_F (SaveFlowTest, EmptyBytesFailAtOnceWithoutADialog)
{
    save (juce::MemoryBlock());

    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0].kind, Result::failed);
    // No destination was ever chosen, so the file stays empty and the message leaves out the "to"
    // part with the path.
    EXPECT_EQ (results[0].file, juce::File());
    EXPECT_EQ (results[0].message ("Bass"), "Could not save Bass MIDI. The prepared MIDI file is empty.");
    EXPECT_EQ (std::count (dialog.calls.begin(), dialog.calls.end(), "browse"), 0);
}

TEST_F (SaveFlowTest, TheNextDialogStartsInTheFolderSavedIntoLastTime)
{
    // Set up before the history, so that the store and the fallback folders belong to a temporary
    // home.
    const velmoran::test::ScopedTestHome home;
    const tarvik::MidiExportHistory history{tarvik::SettingsStore ("Tarvik/MidiExport")};
    // Replaces the fixture's fixed folder with the real history. The lambda holds its own copy,
    // and both copies work on the same stored settings.
    dialog.initialDirectory = [history] { return history.initialDirectory(); };
    dialog.recordSave = [history] (const juce::File& file) { history.recordSave (file); };

    const auto chosen = folder.getChildFile ("sessions");
    ASSERT_TRUE (chosen.createDirectory().wasOk());

    save();
    // The history is empty and the test home has no documents folder, so the home folder itself is
    // proposed.
    EXPECT_EQ (dialog.initialFile.getParentDirectory(), home.home());
    dialog.choose (chosen.getChildFile ("Verse"));
    ASSERT_EQ (results.size(), 1u);

    save();
    // Saving recorded the parent of the written file, so the next proposal joins that folder with
    // the newly suggested name, not with "Verse".
    EXPECT_EQ (dialog.initialFile, chosen.getChildFile ("Verse - Bass.mid"));
}
} // namespace
