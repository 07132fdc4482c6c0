/*
 * A small shell script in a scratch folder takes the place of the real opener for as long as the
 * object lives, because that folder is put first on the PATH of the whole process. Callers poll
 * the script's log, since it runs as a separate process.
 */
#include "tests/kit/services/StandInOpener.h"

#include "tests/support/TestFolders.h"
#include "tests/support/TestTime.h"

#include <cstdlib>
#include <thread>

namespace velmoran::test
{
StandInOpener::StandInOpener() : folder (makeScratchFolder ("opener")), log (folder.getChildFile ("calls.log"))
{
    const auto script = folder.getChildFile ("xdg-open");
    // The braces send a call's output through one redirection, and printf writes each argument
    // without interpreting it.
    script.replaceWithText ("#!/bin/sh\n{ echo \"call $#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } >> '"
                                + log.getFullPathName() + "'\n",
                            false,
                            false,
                            "\n");
    script.setExecutePermission (true);

    previousPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    ::setenv ("PATH", (folder.getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
}

StandInOpener::~StandInOpener()
{
    ::setenv ("PATH", previousPath.toRawUTF8(), 1);
}

juce::StringArray StandInOpener::waitForLines (int lines) const
{
    for (int i = 0; i < waitLimitMs (2500) / 10 && readLines().size() < lines; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    return readLines();
}

juce::StringArray StandInOpener::readLines() const
{
    juce::StringArray lines;
    log.readLines (lines);
    // Passing false keeps lines made only of spaces, so a blank argument still shows, while an
    // empty one leaves no line.
    lines.removeEmptyStrings (false);
    return lines;
}
} // namespace velmoran::test
