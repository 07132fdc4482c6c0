// A second process for the instance-sync tests: the inter-process lock and the leader file
// only mean something between processes.
//
//   velmoran_sync_helper hold-lock <lock name> <milliseconds>
//       Holds the inter-process lock, prints "locked", waits, releases it and exits.
//
//   velmoran_sync_helper instance <configuration folder> <control folder>
//       Runs one VelmoranProcessor with XDG_CONFIG_HOME pointing at the configuration folder.
//       It carries out the commands that the test writes to <control>/command.json and reports
//       its document in <control>/status.json after each command and whenever it changes.
//       It exits on "quit", when its parent goes away, or after two minutes (longer in slower
//       builds).

#include "processor/VelmoranProcessor.h"
#include "tests/support/TestTime.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace
{
constexpr int kPollIntervalMs = 20;
const auto kLifetimeMs = static_cast<juce::uint32> (velmoran::test::waitLimitMs (30000)); // a helper the test forgot ends by itself

void writeWhole (const juce::File& file, const juce::String& text)
{
    const juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    if (temporary.getFile().replaceWithText (text, false, false, nullptr))
        temporary.overwriteTargetFileWithTemporary();
}

class InstanceRunner : private juce::Timer
{
public:
    explicit InstanceRunner (juce::File controlFolder)
        : control (std::move (controlFolder)),
          startedAt (juce::Time::getMillisecondCounter())
    {
        writeStatus (true);
        startTimer (kPollIntervalMs);
    }

    ~InstanceRunner() override { stopTimer(); }

private:
    void timerCallback() override
    {
        const auto orphaned = ::getppid() == 1;
        const auto expired = juce::Time::getMillisecondCounter() - startedAt > kLifetimeMs;

        if (orphaned || expired)
        {
            quit();
            return;
        }

        const auto command = juce::JSON::parse (control.getChildFile ("command.json").loadFileAsString());
        const auto sequence = static_cast<int> (command["sequence"]);

        if (sequence > lastSequence)
        {
            lastSequence = sequence;
            const auto result = execute (command);

            if (processor != nullptr)
                writeStatus (result);
            return;
        }

        if (processor != nullptr && juce::JSON::toString (describe()) != lastDescription)
            writeStatus (lastResult);
    }

    bool execute (const juce::var& command)
    {
        const auto action = command["action"].toString();

        if (action == "apply")
            return processor->applyPortableProject (command["project"]).wasOk();

        if (action == "mode")
            return processor->setSyncMode (static_cast<InstanceSync::Mode> (static_cast<int> (command["mode"])));

        if (action == "takeOver")
            return processor->takeOverSyncLeadership();

        if (action == "select")
        {
            processor->setSelectedSectionViewIndex (static_cast<int> (command["index"]));
            return true;
        }

        if (action == "quit")
        {
            quit();
            return true;
        }

        return false;
    }

    void quit()
    {
        stopTimer();
        processor.reset(); // a leader deletes its file here, when it still names it
        writeWhole (control.getChildFile ("exited"), "1");
        juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    juce::var describe() const
    {
        const auto state = processor->copyPersistentState();
        auto* object = new juce::DynamicObject();
        const juce::var json (object);
        object->setProperty ("syncMode", static_cast<int> (processor->getSyncMode()));
        object->setProperty ("syncInstanceId", state.syncInstanceId);
        object->setProperty ("progression", state.progression);
        object->setProperty ("project", processor->exportPortableProject());
        return json;
    }

    void writeStatus (bool result)
    {
        const auto status = describe();
        lastResult = result;
        lastDescription = juce::JSON::toString (status);
        status.getDynamicObject()->setProperty ("sequence", lastSequence);
        status.getDynamicObject()->setProperty ("result", result);
        writeWhole (control.getChildFile ("status.json"), juce::JSON::toString (status));
    }

    juce::File control;
    std::unique_ptr<VelmoranProcessor> processor = std::make_unique<VelmoranProcessor>();
    juce::uint32 startedAt;
    int lastSequence = 0;
    bool lastResult = true;
    juce::String lastDescription;
};

int holdLock (const juce::String& lockName, int milliseconds)
{
    juce::InterProcessLock lock (lockName);

    if (! lock.enter (5000))
        return 2;

    std::printf ("locked\n");
    std::fflush (stdout);
    juce::Thread::sleep (milliseconds);
    lock.exit();
    return 0;
}

int runInstance (const juce::File& configuration, const juce::File& control)
{
    ::setenv ("XDG_CONFIG_HOME", configuration.getFullPathName().toRawUTF8(), 1);

    const juce::ScopedJuceInitialiser_GUI framework;
    {
        InstanceRunner runner (control);
        juce::MessageManager::getInstance()->runDispatchLoop();
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::String command = argc > 1 ? argv[1] : "";

    if (command == "hold-lock" && argc == 4)
        return holdLock (argv[2], juce::String (argv[3]).getIntValue());

    if (command == "instance" && argc == 4)
        return runInstance (juce::File (argv[2]), juce::File (argv[3]));

    std::fprintf (stderr, "usage: velmoran_sync_helper hold-lock <name> <ms> | instance <config> <control>\n");
    return 1;
}
