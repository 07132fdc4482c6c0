// The drag controller's rules with a scripted drag mechanism: one attempt per gesture, one
// native drag per process, the file check, the drag's end, and the opt-in trace.

#include "kit/export/FileClipboard.h"
#include "kit/export/FileDragController.h"
#include "tests/kit/export/FilePrinting.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace
{
using tarvik::FileDragController;

// Stands in for the framework's external drag: records each start and keeps the drag-end
// callbacks so the test decides when a drag ends.
struct ScriptedDragMechanism
{
    // What the mechanism answers to a start. A refused start is recorded as well, so tests can
    // tell a refusal from a start that never got this far.
    bool accepts = true;
    std::vector<juce::StringArray> startedFiles;
    std::vector<bool> canMove;
    std::vector<std::function<void()>> dragEnds;

    // The returned function points back at this object, so the mechanism has to outlive the
    // controllers that use it.
    FileDragController::Performer performer()
    {
        return [this] (const juce::StringArray& files, bool move, juce::Component*, std::function<void()> onDragEnd)
        {
            startedFiles.push_back (files);
            canMove.push_back (move);
            // Moved, not copied, so that release() drops the only hold this mechanism has on the
            // callback.
            dragEnds.push_back (std::move (onDragEnd));
            return accepts;
        };
    }

    // The mechanism lets go of the callback without calling it, as after an aborted drag.
    void release() { dragEnds.clear(); }
};

struct DragFixture : testing::Test
{
    // Runs before the members are destroyed. Some of these callbacks were already called by the
    // test, which is fine because a second call has no effect.
    ~DragFixture() override
    {
        // No drag may outlive its test: the one-drag rule is process-wide.
        for (auto& end : mechanism.dragEnds)
            if (end)
                end();
    }

    // Returns a factory that writes a new file on each call, under a name not yet taken. The
    // counter shows whether an attempt got as far as making a file, and empty contents give a file
    // that the controller has to reject.
    std::function<juce::File()> factoryWriting (juce::String contents)
    {
        return [this, contents]
        {
            ++factoryCalls;
            auto file = folder.getNonexistentChildFile ("clip", ".mid");
            file.replaceWithText (contents);
            return file;
        };
    }

    juce::File folder = velmoran::test::makeScratchFolder ("drag");
    ScriptedDragMechanism mechanism;
    // Built from the mechanism, which therefore has to be declared above it.
    FileDragController controller{mechanism.performer()};
    juce::Component source;
    int factoryCalls = 0;
    int completions = 0;
    std::function<void()> countCompletion = [this] { ++completions; };
};

TEST_F (DragFixture, OneAttemptPerGestureAndNoneBeforeTheFirstPress)
{
    // No press has been announced yet, so the attempt is dropped before the factory is asked for a
    // file.
    EXPECT_EQ (controller.start (source, factoryWriting ("MThd"), "Velmoran 1.3.4 Bass", {}),
               FileDragController::ignored);
    EXPECT_EQ (factoryCalls, 0);

    controller.beginGesture();
    EXPECT_EQ (controller.start (source, factoryWriting ("MThd"), "Velmoran 1.3.4 Bass", countCompletion),
               FileDragController::started);

    // Further mouse movement in the same press must not write another file or start another drag.
    for (int drag = 0; drag < 2; ++drag)
        EXPECT_EQ (controller.start (source, factoryWriting ("MThd"), "Velmoran 1.3.4 Bass", countCompletion),
                   FileDragController::ignored);

    EXPECT_EQ (factoryCalls, 1);
    ASSERT_EQ (mechanism.startedFiles.size(), 1u);
    EXPECT_TRUE (mechanism.canMove[0]);

    // One entry: the file's escaped URI, so the mechanism adds no scheme of its own.
    ASSERT_EQ (mechanism.startedFiles[0].size(), 1);
    EXPECT_TRUE (mechanism.startedFiles[0][0].startsWith ("file:///"));
    // Reading the entry back as a URL proves that the escaping can be undone and that the file is
    // the one from the factory's folder.
    EXPECT_EQ (juce::URL (mechanism.startedFiles[0][0]).getLocalFile().getParentDirectory(), folder);

    // The drag's end completes it once, however often the mechanism reports it.
    mechanism.dragEnds[0]();
    mechanism.dragEnds[0]();
    EXPECT_EQ (completions, 1);
}

TEST_F (DragFixture, OneNativeDragAtATimeInTheProcess)
{
    // A second controller with its own mechanism plays another editor in the same process. They
    // share no object here, so the rule under test must be kept process-wide.
    ScriptedDragMechanism otherMechanism;
    FileDragController otherEditor{otherMechanism.performer()};

    controller.beginGesture();
    ASSERT_EQ (controller.start (source, factoryWriting ("MThd"), "first", {}), FileDragController::started);

    // The other editor's gesture is used up by the ignored attempt: nothing written.
    otherEditor.beginGesture();
    EXPECT_EQ (otherEditor.start (source, factoryWriting ("MThd"), "second", {}), FileDragController::ignored);
    mechanism.dragEnds[0]();
    // The first drag is over by now, so only the spent gesture can explain this result; a new
    // press is needed.
    EXPECT_EQ (otherEditor.start (source, factoryWriting ("MThd"), "second", {}), FileDragController::ignored);
    EXPECT_EQ (factoryCalls, 1);

    // A mechanism that releases its callback without calling it also ends the drag.
    otherEditor.beginGesture();
    ASSERT_EQ (otherEditor.start (source, factoryWriting ("MThd"), "second", {}), FileDragController::started);
    // Destroys the stored callback uncalled. The start below succeeds only if that alone has ended
    // the drag.
    otherMechanism.release();
    controller.beginGesture();
    EXPECT_EQ (controller.start (source, factoryWriting ("MThd"), "first", {}), FileDragController::started);
}

TEST_F (DragFixture, FailuresLeaveTheProcessFreeToDrag)
{
    struct
    {
        const char* name;
        std::function<juce::File()> factory;
        bool accepts;
        FileDragController::Result expected;
    } const cases[] = {
        {"empty file", factoryWriting (""), true, FileDragController::unreadable},
        {"no file", [] { return juce::File(); }, true, FileDragController::unreadable},
        {"no factory", nullptr, true, FileDragController::unreadable},
        {"refused by the mechanism", factoryWriting ("MThd"), false, FileDragController::startFailed},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto startsBefore = mechanism.startedFiles.size();
        mechanism.accepts = c.accepts;
        controller.beginGesture();
        EXPECT_EQ (controller.start (source, c.factory, "Velmoran 1.3.4 Body", countCompletion), c.expected);
        // Counts the starts added by this case alone: 1 when the mechanism was asked and refused,
        // 0 when the file was rejected first.
        EXPECT_EQ (mechanism.startedFiles.size() - startsBefore,
                   c.expected == FileDragController::startFailed ? 1u : 0u);

        // Nothing runs: the next gesture starts a drag.
        mechanism.accepts = true;
        controller.beginGesture();
        ASSERT_EQ (controller.start (source, factoryWriting ("MThd"), "next", {}), FileDragController::started);
        // Ends the drag that just started, or the next case would be ignored because a drag is
        // still running.
        mechanism.dragEnds.back()();
    }

    // The counting callback was given only to the failing starts, so a failed start must not
    // complete.
    EXPECT_EQ (completions, 0);
}

TEST_F (DragFixture, ANewPressOrAGoneSourceDropsTheCompletion)
{
    controller.beginGesture();
    ASSERT_EQ (controller.start (source, factoryWriting ("MThd"), "Velmoran 1.3.4 All", countCompletion),
               FileDragController::started);
    // A new press while the drag runs cuts the link to its completion, so the end reported below
    // counts nothing. This gesture is not spent by that and serves the next start.
    controller.beginGesture();
    mechanism.dragEnds.back()();

    auto doomed = std::make_unique<juce::Component>();
    ASSERT_EQ (controller.start (*doomed, factoryWriting ("MThd"), "Velmoran 1.3.4 All", countCompletion),
               FileDragController::started);
    // The source goes away in mid-drag. The completion belongs to it, so the drag's end must free
    // the process without calling it.
    doomed.reset();
    mechanism.dragEnds.back()();

    // A controller destroyed during its drag: the end is still harmless and frees the process.
    auto shortLived = std::make_unique<FileDragController> (mechanism.performer());
    shortLived->beginGesture();
    ASSERT_EQ (shortLived->start (source, factoryWriting ("MThd"), "gone", countCompletion),
               FileDragController::started);
    // The mechanism still holds the callback after the controller is gone, so calling it below
    // must not touch the destroyed object.
    shortLived.reset();
    mechanism.dragEnds.back()();

    EXPECT_EQ (completions, 0);
    // Starting once more proves that none of the three dropped completions left the process marked
    // as dragging.
    controller.beginGesture();
    EXPECT_EQ (controller.start (source, factoryWriting ("MThd"), "again", {}), FileDragController::started);
}

TEST (FileDragControllerText, MessagesAndFileArguments)
{
    EXPECT_EQ (FileDragController::message (FileDragController::ignored, "Bass"), "");
    EXPECT_EQ (FileDragController::message (FileDragController::started, "Bass"), "Bass MIDI drag started");
    EXPECT_EQ (FileDragController::message (FileDragController::unreadable, "Body"),
               "Could not create a readable Body MIDI file.");
    EXPECT_EQ (FileDragController::message (FileDragController::startFailed, "All"),
               "Could not start All MIDI drag. Try again or use Save to Disk.");
    // A value without a text of its own gives an empty string, the same as ignored.
    EXPECT_EQ (FileDragController::message (static_cast<FileDragController::Result> (7), "All"), "");

    const juce::File file ("/tmp/Tarvik MIDI Exports/Verse - Bass.mid");
    // The flag picks the form: the plain path keeps its blanks, the URI escapes them as %20.
    EXPECT_EQ (FileDragController::fileArgument (file, false), "/tmp/Tarvik MIDI Exports/Verse - Bass.mid");
    EXPECT_EQ (FileDragController::fileArgument (file, true),
               "file:///tmp/Tarvik%20MIDI%20Exports/Verse%20-%20Bass.mid");
}

// Standard error of this process, captured into a file while the object lives.
class CapturedStandardError
{
public:
    // Flushes first, so text buffered earlier still goes to the real standard error. A duplicate
    // of that descriptor is kept for restore(), then descriptor 2 is pointed at the file, which
    // catches output from any code in the process.
    CapturedStandardError()
    {
        std::fflush (stderr);
        saved = ::dup (STDERR_FILENO);
        const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2 (fd, STDERR_FILENO);
        ::close (fd);
    }

    ~CapturedStandardError() { restore(); }

    // Ends the capture before reading, so buffered text has reached the file. Anything written
    // after the first call goes to the real standard error.
    juce::String text()
    {
        restore();
        return file.loadFileAsString();
    }

private:
    // Works once: saved becomes -1, so the destructor does nothing after text() has already
    // restored the stream.
    void restore()
    {
        if (saved < 0)
            return;

        // Must come before the descriptor is switched back, or buffered text would land in the
        // real standard error and be missing from the file.
        std::fflush (stderr);
        ::dup2 (saved, STDERR_FILENO);
        ::close (saved);
        saved = -1;
    }

    juce::File file = velmoran::test::makeScratchFolder ("stderr").getChildFile ("stderr.txt");
    int saved = -1;
};

TEST_F (DragFixture, TracesOnlyWhenAskedWithExactlyOne)
{
    // None of these is exactly "1"; the last one has a trailing blank, which must not be trimmed
    // away.
    for (const auto* setting : {"true", "yes", "0", "1 "})
    {
        ::setenv ("TARVIK_MIDI_DRAG_TRACE", setting, 1);
        CapturedStandardError captured;
        controller.beginGesture();
        ASSERT_EQ (controller.start (source, factoryWriting ("MThd"), "Velmoran 1.3.4 Bass", {}),
                   FileDragController::started);
        // Ended inside the capture, so a trace line for the drag's end would be caught too.
        mechanism.dragEnds.back()();
        EXPECT_EQ (captured.text(), "") << setting;
    }

    ::setenv ("TARVIK_MIDI_DRAG_TRACE", "1", 1);
    ::setenv ("XDG_SESSION_TYPE", "x11", 1);
    CapturedStandardError captured;
    controller.beginGesture();
    ASSERT_EQ (controller.start (source, factoryWriting ("MThd"), "Velmoran 1.3.4 Bass", {}),
               FileDragController::started);
    mechanism.dragEnds.back()();
    controller.beginGesture();
    // An empty file is rejected before the mechanism is asked, which gives the short trace of a
    // failed attempt.
    controller.start (source, factoryWriting (""), "Velmoran 1.3.4 Bass", {});
    // trimEnd drops the last line break, which would otherwise add an empty entry and upset the
    // count of 7.
    const auto lines = juce::StringArray::fromLines (captured.text().trimEnd());
    ::unsetenv ("TARVIK_MIDI_DRAG_TRACE");
    ::unsetenv ("XDG_SESSION_TYPE");

    // The rejected file never reached the mechanism, so the last recorded start is still the
    // traced drag.
    const auto clip = juce::URL (mechanism.startedFiles.back()[0]).getLocalFile();
    // The four silent drags used gestures 1 to 4, so the traced ones are 5 and 6: the number
    // counts presses even while tracing is off.
    const juce::String first ("[Tarvik MIDI drag] Velmoran 1.3.4 Bass gesture=5: ");
    const juce::String second ("[Tarvik MIDI drag] Velmoran 1.3.4 Bass gesture=6: ");
    // Five lines for the drag that started and ended, two for the rejected file.
    ASSERT_EQ (lines.size(), 7) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines[0].startsWith (first + "build=plugin:")) << lines[0];
    // The source component is in no window, hence the missing peer, and "MThd" is 4 bytes long.
    EXPECT_TRUE (lines[0].endsWith (" peer=missing file=" + clip.getFullPathName() + " bytes=4")) << lines[0];
    EXPECT_EQ (lines[1], first + "argument=" + tarvik::FileClipboard::fileUri (clip));
    EXPECT_EQ (lines[2], first + "JUCE_USE_XINPUT=0 encoded_uri=1 allow_move=1 session_hint=x11 "
                                 "(session hint does not identify the process backend)");
    EXPECT_EQ (lines[3], first + "native start=true");
    EXPECT_EQ (lines[4], first + "native operation ended (import outcome unknown)");
    EXPECT_TRUE (lines[5].startsWith (second + "build=plugin:")) << lines[5];
    EXPECT_TRUE (lines[5].endsWith (" bytes=0")) << lines[5];
    EXPECT_EQ (lines[6], second + "invalid or unreadable file");
}
} // namespace
