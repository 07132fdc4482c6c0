// The file clipboard without an X11 display: wl-copy started with an argument list, its exit
// codes and a hang, with a stand-in program on PATH that records what it was given.

#include "kit/export/FileClipboard.h"
#include "tests/editor/support/MessageLoop.h"
#include "tests/kit/export/FilePrinting.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>

namespace
{
using tarvik::FileClipboard;

// Each test calls FileClipboard::copyFile with the environment set so that this script is what
// runs as wl-copy. The script writes its process id and its arguments to the files named in the
// environment, then succeeds, fails with 3 or hangs, as the mode variable says. The fixture sets
// all of this before the test body, and copy() turns the asynchronous callback into a plain return
// value. ScopedEnvironment puts the process's variables back afterwards.
const char* const kStandIn = R"(#!/bin/sh
echo $$ > "$VELMORAN_WL_COPY_PID"
printf '%s\0' "$@" > "$VELMORAN_WL_COPY_RECORD"
case "$VELMORAN_WL_COPY_MODE" in
    hang) exec sleep 30 ;;
    fail) exit 3 ;;
esac
exit 0
)";

class ScopedEnvironment
{
public:
    void set (const char* name, const juce::String& value)
    {
        // Only the first set of a name saves its value. Tests change the mode twice, and a second
        // save would overwrite the original with a test value. The "\x01" marker stands for a
        // variable that was not set, which differs from one set to an empty string.
        if (!saved.containsKey (name))
            saved.set (name, std::getenv (name) != nullptr ? juce::String (std::getenv (name)) : juce::String ("\x01"));

        ::setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedEnvironment()
    {
        for (const auto& name : saved.getAllKeys())
        {
            const auto value = saved[name];

            if (value == "\x01")
                ::unsetenv (name.toRawUTF8());
            else
                ::setenv (name.toRawUTF8(), value.toRawUTF8(), 1);
        }
    }

private:
    juce::StringPairArray saved;
};

struct WaylandFixture : testing::Test
{
    WaylandFixture()
    {
        const auto standIn = bin.getChildFile ("wl-copy");
        standIn.replaceWithText (kStandIn, false, false, "\n");
        standIn.setExecutePermission (true);

        environment.set ("PATH", bin.getFullPathName() + ":" + juce::String (std::getenv ("PATH")));
        environment.set ("DISPLAY", "");
        environment.set ("WAYLAND_DISPLAY", "wayland-velmoran");
        environment.set ("VELMORAN_WL_COPY_RECORD", record.getFullPathName());
        environment.set ("VELMORAN_WL_COPY_PID", pidFile.getFullPathName());
        environment.set ("VELMORAN_WL_COPY_MODE", "ok");
    }

    // Waits for the callback and returns its result, or a failed one with stage "none" if it never
    // comes. The 8 seconds must stay longer than the time copyFile grants wl-copy, or the hang
    // test would see "no result" instead of the timeout.
    FileClipboard::Result copy (const juce::File& file)
    {
        std::optional<FileClipboard::Result> outcome;
        FileClipboard::copyFile (file, nullptr, [&outcome] (FileClipboard::Result result) { outcome = result; });
        EXPECT_TRUE (velmoran::test::waitUntil ([&] { return outcome.has_value(); }, 8000));
        return outcome.value_or (FileClipboard::Result{false, "none", "no result"});
    }

    // The script ends each argument with a zero byte, so line breaks inside an argument survive.
    // The bytes "ab\0c\0" give "ab" from 0 to 2, then "c" from 3 to 4.
    juce::StringArray recordedArguments() const
    {
        juce::MemoryBlock bytes;
        record.loadFileAsData (bytes);
        juce::StringArray arguments;
        const auto* data = static_cast<const char*> (bytes.getData());

        for (size_t start = 0, i = 0; i < bytes.getSize(); ++i)
        {
            if (data[i] == 0)
            {
                arguments.add (juce::String::fromUTF8 (data + start, static_cast<int> (i - start)));
                start = i + 1;
            }
        }

        return arguments;
    }

    juce::File folder = velmoran::test::makeScratchFolder ("wayland");
    juce::File bin = folder.getChildFile ("bin");
    juce::File record = folder.getChildFile ("arguments");
    juce::File pidFile = folder.getChildFile ("pid");
    ScopedEnvironment environment;
    // Member initialisers run before the constructor body, so the bin folder made here exists by
    // the time the script is written into it.
    juce::File clip = [this]
    {
        bin.createDirectory();
        // Blanks, quotes and shell syntax in the name must reach wl-copy untouched.
        auto file = folder.getChildFile ("Verse 'x'; touch pwned $(id) - Bass.mid");
        file.replaceWithText ("MThd");
        return file;
    }();
};

TEST_F (WaylandFixture, WlCopyGetsTheUriAsOneArgumentAndItsExitCodeDecides)
{
    const auto published = copy (clip);
    EXPECT_TRUE (published.ok) << published.detail;
    EXPECT_EQ (published.stage, "Wayland wl-copy");
    EXPECT_EQ (recordedArguments(),
               (juce::StringArray{"--type", "text/uri-list", "--", FileClipboard::fileUri (clip) + "\r\n"}));
    // If a shell had read the file name, its touch command would have left this file, in the
    // clip's folder or the working directory.
    EXPECT_FALSE (folder.getChildFile ("pwned").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());

    environment.set ("VELMORAN_WL_COPY_MODE", "fail");
    const auto failed = copy (clip);
    EXPECT_FALSE (failed.ok);
    EXPECT_EQ (failed.stage, "Wayland wl-copy");
    EXPECT_EQ (failed.detail, "wl-copy failed (exit 3); check wl-clipboard and the Wayland session.");

    // An X display that does not answer falls back to wl-copy too.
    environment.set ("VELMORAN_WL_COPY_MODE", "ok");
    environment.set ("DISPLAY", ":4242");
    // Removing the earlier record makes its return proof that this copy ran wl-copy.
    ASSERT_TRUE (record.deleteFile());
    EXPECT_TRUE (copy (clip).ok);
    EXPECT_TRUE (record.existsAsFile());
}

TEST_F (WaylandFixture, AHangingWlCopyIsKilledAfterItsTimeout)
{
    environment.set ("VELMORAN_WL_COPY_MODE", "hang");
    const auto result = copy (clip);

    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.stage, "Wayland wl-copy");
    EXPECT_EQ (result.detail, "wl-copy timed out.");

    const auto pid = pidFile.loadFileAsString().trim().getIntValue();
    ASSERT_GT (pid, 0);
    // Signal 0 sends nothing and only asks whether the process exists. A killed child that was not
    // waited for would still exist. The script's exec keeps the recorded id for sleep, so this
    // checks the hanging process itself.
    EXPECT_NE (::kill (pid, 0), 0) << "the hanging process is gone (killed and reaped)";
}

TEST_F (WaylandFixture, NoDisplayOrNoWlCopyFailsWithItsReason)
{
    environment.set ("WAYLAND_DISPLAY", "");
    const auto noDisplay = copy (clip);
    EXPECT_FALSE (noDisplay.ok);
    EXPECT_EQ (noDisplay.stage, "Linux");
    EXPECT_EQ (noDisplay.message ("Bass"),
               "Could not copy Bass MIDI file. Cannot connect to the X11 clipboard (DISPLAY). Use Save to Disk.");

    // Without wl-copy on PATH the launcher reports a start failure or a failing exit.
    environment.set ("WAYLAND_DISPLAY", "wayland-velmoran");
    // Replaces the whole PATH with a folder that was never created, so an installed wl-copy cannot
    // be found either.
    environment.set ("PATH", folder.getChildFile ("empty").getFullPathName());
    const auto missing = copy (clip);
    EXPECT_FALSE (missing.ok);
    EXPECT_EQ (missing.stage, "Wayland wl-copy");
    EXPECT_TRUE (missing.detail.startsWith ("Could not start wl-copy") ||
                 missing.detail.startsWith ("wl-copy failed (exit "))
        << missing.detail;
}
} // namespace
