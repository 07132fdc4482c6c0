#pragma once

// The second process of the instance-sync tests: a VelmoranProcessor run by the sync helper
// program in a configuration folder of the test's choosing, driven through a control folder.

#include "processor/InstanceSyncMode.h"
#include "tests/processor/InstanceSyncTestSupport.h"
#include "tests/support/TestTime.h"

#include <functional>

namespace velmoran::test
{
constexpr int kStepTimeoutMs = 8000;

inline void writeWhole (const juce::File& file, const juce::String& text)
{
    const juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    temporary.getFile().replaceWithText (text, false, false, nullptr);
    temporary.overwriteTargetFileWithTemporary();
}

/** A VelmoranProcessor in a process of its own, driven through its control folder. */
class HelperInstance
{
public:
    explicit HelperInstance (const juce::File& configurationFolder)
    {
        started = process.start (juce::StringArray { VELMORAN_SYNC_HELPER, "instance",
                                                      configurationFolder.getFullPathName(),
                                                      control.getFullPathName() },
                                 0)
                  && waitUntil ([this] { return status().isObject(); }, kStepTimeoutMs);
    }

    ~HelperInstance()
    {
        if (process.isRunning())
            quit();

        if (! process.waitForProcessToFinish (5000))
            process.kill();
    }

    bool isReady() const { return started; }

    juce::var status() const { return juce::JSON::parse (control.getChildFile ("status.json").loadFileAsString()); }

    /** Sends one command and waits (running this process's own timers) for its result. */
    bool send (const juce::var& command)
    {
        post (command);
        const auto answered = waitUntil ([this] { return static_cast<int> (status()["sequence"]) == sequence; }, kStepTimeoutMs);
        return answered && static_cast<bool> (status()["result"]);
    }

    bool setMode (InstanceSync::Mode mode)
    {
        return send (makeObject ({ { "action", "mode" }, { "mode", static_cast<int> (mode) } }));
    }

    /** Quits and waits until the processor is gone (a leader has then left its file). */
    bool quit()
    {
        post (makeObject ({ { "action", "quit" } }));
        return waitUntil ([this] { return control.getChildFile ("exited").existsAsFile(); }, kStepTimeoutMs)
               && process.waitForProcessToFinish (waitLimitMs (1250));
    }

    /** Waits until the helper's reported state satisfies the condition. */
    bool waitForStatus (const std::function<bool (const juce::var&)>& condition)
    {
        return waitUntil ([&] { return condition (status()); }, kStepTimeoutMs);
    }

private:
    void post (juce::var command)
    {
        command.getDynamicObject()->setProperty ("sequence", ++sequence);
        writeWhole (control.getChildFile ("command.json"), juce::JSON::toString (command));
    }

    juce::File control = makeScratchFolder ("control");
    juce::ChildProcess process;
    bool started = false;
    int sequence = 0;
};
} // namespace velmoran::test
