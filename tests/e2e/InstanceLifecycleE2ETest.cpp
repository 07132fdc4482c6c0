// Instances of the real bundle created and freed in the lilv test host while an outside client
// keeps their bridges busy: freeing one leaves nothing of it running on the message thread,
// instances created and freed on several host threads at once each get a live message loop,
// freeing one never waits for the message thread (a host's UI thread may be waiting for the
// freeing thread), and freeing one whose bridge works on a long progression waits for at most
// the request under way.

#include "EditorE2ESupport.h"
#include "Lv2TestHost.h"
#include "PluginStateText.h"
#include "tests/support/LongProgression.h"
#include "tests/support/TestTime.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace
{
using namespace velmoran::lv2host;
using SteadyClock = std::chrono::steady_clock;

constexpr const char* kUri = "urn:tarvik:velmoran";

juce::File instancesFolder()
{
    return juce::File ("~/.config/TARVIK/MCP/bridge/v1/instances");
}

double secondsSince (SteadyClock::time_point start)
{
    return std::chrono::duration<double> (SteadyClock::now() - start).count();
}

// Polls until the condition holds; timeoutMs is the limit on a quiet machine, stretched by
// waitLimit() for the build and machine.
template <typename Condition> bool waitFor (Condition condition, int timeoutMs)
{
    for (const auto deadline = SteadyClock::now() + velmoran::test::waitLimit (std::chrono::milliseconds (timeoutMs));
         SteadyClock::now() < deadline;)
    {
        if (condition())
            return true;

        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    return condition();
}

juce::var object (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto result = juce::DynamicObject::Ptr (new juce::DynamicObject());

    for (auto& [name, value] : members)
        result->setProperty (name, value);

    return juce::var (result.get());
}

/** One instance's bridge folder, used the way an outside client uses it. Request ids carry a
    prefix of the caller's and a counter, so that they sort in the order they were sent. */
class BridgeFolder
{
public:
    BridgeFolder (juce::File folderToUse, juce::String idPrefix) : folder (folderToUse), prefix (idPrefix) {}

    juce::var presence() const { return juce::JSON::parse (folder.getChildFile ("presence.json")); }
    bool exists() const { return folder.isDirectory(); }

    /** Drops a request in (complete before it gets its ".json" name); its id, or empty when the
        folder is gone. */
    juce::String send (const juce::String& operation,
                       std::initializer_list<std::pair<const char*, juce::var>> members = {})
    {
        const auto now = juce::Time::currentTimeMillis();
        const auto id = prefix + juce::String (++counter).paddedLeft ('0', 8);
        auto request = object ({{"format", "tarvik-mcp-request"},
                                {"version", 1},
                                {"requestId", id},
                                {"instanceId", folder.getFileName()},
                                {"operation", operation},
                                {"createdAtMs", now},
                                {"expiresAtMs", now + 120000}});

        for (auto& [name, value] : members)
            request.getDynamicObject()->setProperty (name, value);

        // Written plainly: the folder may go with its instance at any moment.
        const auto requests = folder.getChildFile ("requests");
        const auto staging = requests.getChildFile (id + ".part");
        const auto written = [&]
        {
            std::ofstream out (staging.getFullPathName().toStdString(), std::ios::binary);
            out << juce::JSON::toString (request);
            return out.good();
        }();

        if (!written || !staging.moveFileTo (requests.getChildFile (id + ".json")))
        {
            staging.deleteFile();
            return {};
        }

        return id;
    }

    juce::File responseFile (const juce::String& id) const
    {
        return folder.getChildFile ("responses").getChildFile (id + ".json");
    }

    /** The response, read and removed; void while there is none. */
    juce::var take (const juce::String& id) const
    {
        const auto file = responseFile (id);
        if (!file.existsAsFile())
            return {};

        const auto response = juce::JSON::parse (file);
        file.deleteFile();
        return response;
    }

    /** Waits for the response; void when none comes in time or the instance goes first. */
    juce::var await (const juce::String& id, int timeoutMs) const
    {
        juce::var response;
        waitFor ([&] { return (response = take (id)).isObject() || !exists(); }, timeoutMs);
        return response;
    }

    juce::File folder;

private:
    juce::String prefix;
    int counter = 0;
};

/** The first instance folder with a presence file that is not one of the known ones. */
std::optional<juce::File> awaitNewInstance (const juce::StringArray& known, int timeoutMs)
{
    std::optional<juce::File> found;
    waitFor (
        [&]
        {
            for (auto& candidate : instancesFolder().findChildFiles (juce::File::findDirectories, false))
            {
                if (!known.contains (candidate.getFileName()) &&
                    juce::JSON::parse (candidate.getChildFile ("presence.json"))["format"] ==
                        juce::var ("tarvik-mcp-instance"))
                {
                    found = candidate;
                    return true;
                }
            }

            return false;
        },
        timeoutMs);
    return found;
}

juce::StringArray instanceNames()
{
    juce::StringArray names;
    for (auto& folder : instancesFolder().findChildFiles (juce::File::findDirectories, false))
        names.add (folder.getFileName());
    return names;
}

/** A saved state whose document holds one section with this name and progression, selected. */
std::string stateWithSection (const std::string& savedState, const juce::String& name, const juce::String& progression)
{
    auto root = stateRootOf (savedState);
    auto* document = root->getChildByName ("PersistentState");
    document->setAttribute ("selectedSectionViewIndex", 0);

    auto* section =
        document->getChildByName ("Sections")->getChildByName ("SectionChain")->createNewChildElement ("Section");
    section->setAttribute ("name", name);
    section->setAttribute ("progression", progression);
    return withStateRoot (savedState, *root);
}

/** A host with the plug-in loaded and instantiated; empty text, or what failed. */
std::string start (TestHost& host)
{
    std::string error;
    if (!host.load (kUri, error) || !host.instantiate (48000.0, 512, error))
        return error.empty() ? "instantiation failed" : error;

    host.activate();
    host.run (512);
    return {};
}

/** A test host made on one of several threads. lilv keeps global state while it loads a world,
    so worlds are made and freed one at a time; the instances in them are created and freed at
    once. */
class SharedHost
{
public:
    SharedHost()
    {
        const std::lock_guard<std::mutex> lock (worlds());
        host = std::make_unique<TestHost> (VELMORAN_BUNDLE_DIR);
    }

    ~SharedHost()
    {
        host->destroy();
        const std::lock_guard<std::mutex> lock (worlds());
        host.reset();
    }

    TestHost& operator*() { return *host; }
    TestHost* operator->() { return host.get(); }

private:
    static std::mutex& worlds()
    {
        static std::mutex lock;
        return lock;
    }

    std::unique_ptr<TestHost> host;
};

std::string savedStateOfANewInstance()
{
    TestHost host (VELMORAN_BUNDLE_DIR);
    return start (host).empty() ? host.saveState() : std::string();
}

//==============================================================================
// A complete section as a client must send it; the two differ in every arrangement setting
// that a host parameter shows.
juce::var floodSection (const char* name, bool alternative)
{
    auto section = juce::JSON::parse (R"({ "progression": "C:1 G:1 Am:1 F:1", "scale": "C Major", "bpm": 120,
        "bass_voicing": "Smooth", "shimmer_voicing": "Smooth",
        "arrangement": { "bass_add_octave": false, "bass_add_fifth": true, "body_add_root": false,
                         "body_add_fifth": false, "body_with_shimmer": false,
                         "bass_octave": 0, "body_octave": 0, "shimmer_mode": "Top", "shimmer_octave": 1 } })");
    section.getDynamicObject()->setProperty ("name", name);
    section.getDynamicObject()->setProperty ("body_voicing", alternative ? "Jazz" : "Pianist");

    auto* arrangement = section["arrangement"].getDynamicObject();
    arrangement->setProperty ("bass_legato", alternative);
    arrangement->setProperty ("body_legato", !alternative);
    arrangement->setProperty ("shimmer_legato", alternative);
    return section;
}

// Two sections; switching the active one changes the Section parameter and the legato and
// voicing parameters, so each applied project notifies the processor's parameter listeners.
juce::var floodProject (int activeSection)
{
    return object ({{"activeSectionIndex", activeSection},
                    {"sectionPlaybackMode", "loopSection"},
                    {"sections", juce::Array<juce::var>{floodSection ("A", false), floodSection ("B", true)}}});
}

/** Sends set_json requests in batches, each request expecting the revision its predecessor
    makes, until the instance is gone or stop is set; counts the changes applied. */
void floodWithProjectChanges (BridgeFolder bridge, std::atomic<bool>& stop, std::atomic<int>& applied)
{
    const juce::var projects[]{floodProject (0), floodProject (1)};
    auto revision = static_cast<juce::int64> (bridge.presence()["revision"]);
    auto next = 0;

    while (!stop.load())
    {
        juce::StringArray ids;
        for (int k = 0; k < 8; ++k)
        {
            ids.add (bridge.send ("set_json", {{"project", projects[next]},
                                               {"expectedRevision", revision + k},
                                               {"changeId", "flood-" + juce::Uuid().toDashedString()}}));
            next ^= 1;
        }

        const auto last = bridge.await (ids[ids.size() - 1], 2500);
        if (!last.isObject())
            return;

        for (auto& id : ids)
        {
            const auto response = id == ids[ids.size() - 1] ? last : bridge.take (id);
            if ((bool)response["ok"] && (bool)response["contentChanged"])
                ++applied;
        }

        revision = static_cast<juce::int64> (last["revision"]);
    }
}

TEST (InstanceLifecycle, FreeingDuringAFloodOfProjectChangesLeavesNothingOfTheInstanceRunning)
{
    // Under ThreadSanitizer (the framework instrumented too) a listener called on the message
    // thread while the host thread frees the instance is reported; here every cycle must also
    // have applied changes, answered, and removed its folder.
    constexpr int kCycles = 50;
    juce::Random random (38);

    for (int cycle = 0; cycle < kCycles; ++cycle)
    {
        SCOPED_TRACE (cycle);
        const auto known = instanceNames();
        TestHost host (VELMORAN_BUNDLE_DIR);
        ASSERT_EQ (start (host), "");

        const auto folder = awaitNewInstance (known, 5000);
        ASSERT_TRUE (folder.has_value()) << "no presence file appeared";

        std::atomic<bool> stop{false};
        std::atomic<int> applied{0};
        std::thread client (floodWithProjectChanges, BridgeFolder (*folder, "c"), std::ref (stop), std::ref (applied));

        const auto wanted = 2 + random.nextInt (12);
        waitFor ([&] { return applied.load() >= wanted; }, 5000);
        std::this_thread::sleep_for (std::chrono::milliseconds (random.nextInt (60)));
        host.deactivate();
        host.destroy();

        stop = true;
        client.join();

        EXPECT_GE (applied.load(), 2) << "the client changed the project";
        EXPECT_FALSE (folder->exists()) << "the freed instance removed its bridge folder";
    }
}

//==============================================================================
/** Finds the instance whose document holds a section with this name: every instance folder
    not yet asked is asked for its project, and the one that shows the section is the one. */
std::optional<BridgeFolder> findInstanceHolding (const juce::String& sectionName, int timeoutMs)
{
    std::map<juce::String, std::pair<BridgeFolder, juce::String>> asked;
    std::optional<BridgeFolder> found;

    const auto holds = [&sectionName] (const juce::var& response)
    {
        if (auto* sections = response["project"]["sections"].getArray())
            for (auto& section : *sections)
                if (section["name"].toString() == sectionName)
                    return true;

        return false;
    };

    waitFor (
        [&]
        {
            for (auto& candidate : instancesFolder().findChildFiles (juce::File::findDirectories, false))
            {
                if (asked.count (candidate.getFileName()) == 0 &&
                    candidate.getChildFile ("presence.json").existsAsFile())
                {
                    BridgeFolder bridge (candidate, sectionName + "-");
                    auto id = bridge.send ("get_json");
                    asked.emplace (candidate.getFileName(), std::make_pair (bridge, id));
                }
            }

            for (auto& [name, probe] : asked)
            {
                if (holds (probe.first.take (probe.second)))
                {
                    found = probe.first;
                    return true;
                }
            }

            return false;
        },
        timeoutMs);

    return found;
}

/** A host's UI thread: it opens and closes the editors the round threads ask for, and while
    one is open it runs the message loop from the idle calls. Now and then it also adds and
    frees an instance itself, as hosts do from their UI thread. */
class UiThread
{
public:
    UiThread()
    {
        velmoran::e2e::acknowledgeWelcome();
        thread = std::thread ([this] { run(); });
    }

    ~UiThread()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        changed.notify_all();
        thread.join();
    }

    /** Opens the editor of this host's instance and keeps it running; empty text, or what failed. */
    std::string open (TestHost& host) { return ask (&host); }
    void close() { ask (nullptr); }

private:
    std::string ask (TestHost* host)
    {
        std::unique_lock<std::mutex> lock (mutex);
        request = host;
        asked = true;
        changed.notify_all();
        changed.wait (lock, [this] { return !asked; });
        return answer;
    }

    void run()
    {
        juce::Random random (39);
        TestHost* open = nullptr;

        for (;;)
        {
            {
                std::unique_lock<std::mutex> lock (mutex);
                changed.wait_for (lock, std::chrono::milliseconds (10), [this] { return asked || done; });

                if (done)
                    break;

                if (asked)
                {
                    if (open != nullptr)
                        open->closeEditor();

                    answer.clear();
                    open = request;
                    if (open != nullptr && !open->openEditor (answer))
                        open = nullptr;

                    asked = false;
                    changed.notify_all();
                }
            }

            if (open != nullptr)
                open->idleEditor (1);

            if (random.nextInt (100) == 0)
            {
                SharedHost another;
                start (*another);
            }
        }

        if (open != nullptr)
            open->closeEditor();
    }

    std::mutex mutex;
    std::condition_variable changed;
    TestHost* request = nullptr;
    bool asked = false, done = false;
    std::string answer;
    std::thread thread;
};

/** Rounds taken in turn by the threads: a round's instance is created while the previous
    round's, until then the only one, is being freed on another thread. */
class Relay
{
public:
    void awaitTurn (int round)
    {
        std::unique_lock<std::mutex> lock (mutex);
        changed.wait (lock, [&] { return answered >= round; });
        started = std::max (started, round);
        changed.notify_all();
    }

    void roundAnswered (int round)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        answered = std::max (answered, round + 1);
        changed.notify_all();
    }

    void awaitNextRound (int round)
    {
        std::unique_lock<std::mutex> lock (mutex);
        changed.wait (lock, [&] { return started > round; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    int answered = 0, started = 0;
};

class EightHostThreads : public ::testing::TestWithParam<bool>
{
};

TEST_P (EightHostThreads, CreateAndFreeInstancesAtOnceAndEveryNewInstanceAnswersItsClient)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;

    const auto saved = savedStateOfANewInstance();
    ASSERT_FALSE (saved.empty());

    // With an editor, each round's instance shows its editor on the UI thread until it has
    // answered, so the message loop moves to the host's UI thread and back every round.
    std::optional<UiThread> ui;
    if (GetParam())
        ui.emplace();

    Relay relay;
    std::mutex failuresLock;
    std::vector<std::string> failures;
    std::atomic<int> answered{0};

    const auto work = [&] (int index)
    {
        juce::Random random (100 + index);
        const auto report = [&] (const juce::String& text)
        {
            const std::lock_guard<std::mutex> lock (failuresLock);
            failures.push_back (text.toStdString());
        };

        for (int round = index; round < kRounds; round += kThreads)
        {
            relay.awaitTurn (round);
            std::this_thread::sleep_for (std::chrono::milliseconds (random.nextInt (40)));

            const auto tag = "t" + juce::String (index) + "r" + juce::String (round);
            SharedHost host;
            std::string error;

            if (auto problem = start (*host); !problem.empty())
                report (tag + ": " + problem);
            else if (!host->restoreState (stateWithSection (saved, tag, "C F G"), error))
                report (tag + ": " + error);
            else if (auto failed = ui ? ui->open (*host) : std::string(); !failed.empty())
                report (tag + ": " + failed);
            else if (!findInstanceHolding (tag, 5000).has_value())
                report (tag + ": the new instance's bridge never answered");
            else
                ++answered;

            if (ui)
                ui->close();

            relay.roundAnswered (round);

            if (round + 1 < kRounds)
                relay.awaitNextRound (round);

            std::this_thread::sleep_for (std::chrono::milliseconds (random.nextInt (40)));
            host->destroy();
        }
    };

    std::vector<std::thread> threads;
    for (int index = 0; index < kThreads; ++index)
        threads.emplace_back (work, index);

    for (auto& thread : threads)
        thread.join();

    for (auto& failure : failures)
        ADD_FAILURE() << failure;

    EXPECT_EQ (answered.load(), kRounds);
}

INSTANTIATE_TEST_SUITE_P (InstanceLifecycle, EightHostThreads, ::testing::Values (false, true),
                          [] (const auto& test) { return test.param ? "WithAnEditorOpen" : "WithoutAnEditor"; });

//==============================================================================
/** The UI thread of a host that takes instantiate and cleanup of every instance under one host
    lock: it runs an open editor's idle calls, so it is the framework's message thread, and when
    asked it waits for the host lock as such a host's UI thread does before it adds or frees an
    instance of its own. It notes how long each wait lasted. */
class UiThreadWaitingForTheHostLock
{
public:
    UiThreadWaitingForTheHostLock (TestHost& shownToUse, std::mutex& hostLockToUse)
        : shown (shownToUse), hostLock (hostLockToUse)
    {
        velmoran::e2e::acknowledgeWelcome();
        thread = std::thread ([this] { run(); });
    }

    ~UiThreadWaitingForTheHostLock()
    {
        done = true;
        thread.join();
    }

    /** Empty text once the editor is open, or what failed. */
    std::string awaitEditor()
    {
        waitFor ([this] { return opened.load() != 0; }, 15000);
        const std::lock_guard<std::mutex> lock (mutex);
        return opened.load() > 0 ? std::string() : editorError.empty() ? "the editor never opened" : editorError;
    }

    /** Asks for the next wait and returns once the UI thread is about to take the lock. */
    bool startWaiting()
    {
        const auto wait = ++asked;
        return waitFor ([&] { return started.load() >= wait; }, 5000);
    }

    bool awaitLockTaken()
    {
        return waitFor ([this] { return taken.load() >= asked.load(); }, 5000);
    }

    std::vector<double> waits() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return waitSeconds;
    }

private:
    void run()
    {
        {
            std::string error;
            const auto open = shown.openEditor (error);
            const std::lock_guard<std::mutex> lock (mutex);
            editorError = error;
            opened = open ? 1 : -1;
        }

        while (!done.load())
        {
            shown.idleEditor (1);

            if (const auto wait = asked.load(); wait > started.load())
            {
                started = wait;
                const auto since = SteadyClock::now();
                const std::lock_guard<std::mutex> host (hostLock);
                const std::lock_guard<std::mutex> lock (mutex);
                waitSeconds.push_back (secondsSince (since));
                taken = wait;
            }
        }

        shown.closeEditor();
    }

    TestHost& shown;
    std::mutex& hostLock;
    mutable std::mutex mutex;
    std::string editorError;
    std::vector<double> waitSeconds;
    std::atomic<int> opened{0}, asked{0}, started{0}, taken{0};
    std::atomic<bool> done{false};
    std::thread thread;
};

TEST (InstanceLifecycle, FreeingDuringTheUiThreadsWaitForTheHostLockTakesUnderASecond)
{
    // The host frees each instance on another thread that holds the host lock, while the UI
    // thread, the message thread of the open editor, waits for that lock: nothing of the free
    // may wait for the message thread. Each instance has had a host parameter changed and has
    // its bridge running when it goes.
    constexpr int kFrees = 6;
    std::mutex hostLock;
    SharedHost shown;
    {
        const std::lock_guard<std::mutex> lock (hostLock);
        ASSERT_EQ (start (*shown), "");
    }

    std::vector<double> frees;
    {
        UiThreadWaitingForTheHostLock ui (*shown, hostLock);
        ASSERT_EQ (ui.awaitEditor(), "");
        juce::Random random (44);

        for (int i = 0; i < kFrees; ++i)
        {
            SCOPED_TRACE (i);
            SharedHost host;
            {
                const std::lock_guard<std::mutex> lock (hostLock);
                ASSERT_EQ (start (*host), "");
            }

            host->queuePatchSet (std::string (kUri) + ":bodyVoicing", 4.0f);
            host->run (512);
            std::this_thread::sleep_for (std::chrono::milliseconds (random.nextInt (300)));

            {
                const std::lock_guard<std::mutex> lock (hostLock);
                ASSERT_TRUE (ui.startWaiting()) << "the UI thread never came to wait for the lock";
                std::this_thread::sleep_for (std::chrono::milliseconds (100));

                const auto since = SteadyClock::now();
                host->destroy();
                frees.push_back (secondsSince (since));
            }

            ASSERT_TRUE (ui.awaitLockTaken()) << "the UI thread never got the lock";
        }

        const auto waits = ui.waits();
        ASSERT_EQ (waits.size(), (size_t)kFrees);

        for (size_t i = 0; i < frees.size(); ++i)
        {
            std::cout << "free " << i << " took " << frees[i] << " s; the UI thread waited " << waits[i] << " s\n";
            EXPECT_LT (frees[i], 1.0) << i;
            EXPECT_LT (waits[i], 1.5) << i;
        }
    }

    const std::lock_guard<std::mutex> lock (hostLock);
    shown->destroy();
}

//==============================================================================
/** An outside client keeping one bridge busy: five get_json requests every 50 ms. Answers are
    noted when they appear and removed unread. */
class BusyClient
{
public:
    explicit BusyClient (const juce::File& folder) : bridge (folder, "busy")
    {
        thread = std::thread ([this] { run(); });
    }

    ~BusyClient() { stop(); }

    void stop()
    {
        done = true;
        if (thread.joinable())
            thread.join();
    }

    int answers() const { return answerCount.load(); }

    /** The gaps between answers given one after another, in seconds: what a request costs. */
    std::vector<double> gapsBetweenAnswers() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        std::vector<double> gaps;
        for (size_t i = 1; i < answerTimes.size(); ++i)
            gaps.push_back (std::chrono::duration<double> (answerTimes[i] - answerTimes[i - 1]).count());
        return gaps;
    }

private:
    void run()
    {
        std::set<juce::String> pending;
        auto nextBatch = SteadyClock::now();

        while (!done.load() && bridge.exists())
        {
            if (SteadyClock::now() >= nextBatch)
            {
                for (int i = 0; i < 5; ++i)
                    pending.insert (bridge.send ("get_json"));

                nextBatch += std::chrono::milliseconds (50);
            }

            for (auto& file : bridge.folder.getChildFile ("responses").findChildFiles (juce::File::findFiles, false))
            {
                if (pending.erase (file.getFileNameWithoutExtension()) > 0)
                {
                    const std::lock_guard<std::mutex> lock (mutex);
                    answerTimes.push_back (SteadyClock::now());
                    file.deleteFile();
                    ++answerCount;
                }
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    BridgeFolder bridge;
    std::atomic<bool> done{false};
    std::atomic<int> answerCount{0};
    mutable std::mutex mutex;
    std::vector<SteadyClock::time_point> answerTimes;
    std::thread thread;
};

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

/** An instance whose document holds 301,450 rich chords, with a busy client of its own. */
struct BusyInstance
{
    std::string begin (const std::string& longState)
    {
        const auto known = instanceNames();
        if (auto problem = start (host); !problem.empty())
            return problem;

        std::string error;
        if (!host.restoreState (longState, error))
            return error;

        folder = awaitNewInstance (known, 7500);
        return folder.has_value() ? "" : "no presence file appeared";
    }

    void startClient() { client = std::make_unique<BusyClient> (*folder); }

    TestHost host{VELMORAN_BUNDLE_DIR};
    std::optional<juce::File> folder;
    std::unique_ptr<BusyClient> client;
};

std::string longProgressionState()
{
    return stateWithSection (savedStateOfANewInstance(), "Long", velmoran::test::makeLongProgression (2600 * 1000));
}

TEST (InstanceLifecycle, FreeingAnInstanceWhoseBridgeIsBusyWaitsForTheRequestUnderWayOnly)
{
    // The outside client asks faster than a request on this document is answered, so a tick
    // of the bridge is always under way: freeing must wait for the request it is answering,
    // not for the rest of its tick nor for the message thread's full patience (three seconds).
    BusyInstance busy;
    ASSERT_EQ (busy.begin (longProgressionState()), "");
    busy.startClient();
    ASSERT_TRUE (waitFor ([&] { return busy.client->answers() >= 5; }, 30000)) << "the bridge never answered";
    std::this_thread::sleep_for (std::chrono::milliseconds (1000));

    const auto start = SteadyClock::now();
    busy.host.deactivate();
    busy.host.destroy();
    const auto freeing = secondsSince (start);
    busy.client->stop();

    std::cout << "freeing took " << freeing << " s; a request took " << median (busy.client->gapsBetweenAnswers())
              << " s\n";
    EXPECT_LT (freeing, 2.0);
}

TEST (InstanceLifecycle, ClosingEightInstancesWithBusyBridgesOneAfterAnother)
{
    // Each instance's free waits for the one request under way on the shared message thread,
    // whichever bridge's it is, not for another instance's whole tick.
    const auto longState = longProgressionState();
    std::vector<std::unique_ptr<BusyInstance>> instances;

    for (int i = 0; i < 8; ++i)
    {
        instances.push_back (std::make_unique<BusyInstance>());
        ASSERT_EQ (instances.back()->begin (longState), "") << i;
    }

    for (auto& instance : instances)
        instance->startClient();

    for (auto& instance : instances)
        ASSERT_TRUE (waitFor ([&] { return instance->client->answers() >= 2; }, 30000)) << "a bridge never answered";

    std::this_thread::sleep_for (std::chrono::milliseconds (1000));

    std::vector<double> gaps;
    auto longest = 0.0;
    const auto start = SteadyClock::now();

    for (auto& instance : instances)
    {
        const auto one = SteadyClock::now();
        instance->host.deactivate();
        instance->host.destroy();
        longest = std::max (longest, secondsSince (one));

        instance->client->stop();
        const auto its = instance->client->gapsBetweenAnswers();
        gaps.insert (gaps.end(), its.begin(), its.end());
    }

    const auto closing = secondsSince (start);
    std::cout << "closing eight took " << closing << " s (the longest " << longest << " s); a request took "
              << median (gaps) << " s\n";
    EXPECT_LT (closing, 12.0);
}
} // namespace
