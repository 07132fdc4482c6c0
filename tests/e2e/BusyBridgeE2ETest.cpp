// Two instances in one host, as tracks of one session: one holds a progression of 300,000 chords,
// the other shows its editor (LV2 UI under Xvfb), and an outside client keeps sending 5 requests
// every 50 ms to each instance's bridge. The bridges share the host's UI thread with the editor:
// opening the editor and every host idle call stay short, and every request is answered.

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
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace velmoran::lv2host;

namespace
{
constexpr const char* kUri = "urn:tarvik:velmoran";
constexpr int kChords = 300000;

// The goal is 50 ms per idle call; the bound leaves room for a loaded machine while staying far
// below the seconds that one tick took when every request exported the whole project. A slower
// build takes longer for both, so the bound scales with it.
const double kIdleBoundMs = velmoran::test::scaledBoundMs (500.0);
// Opening the editor (the host idles it 20 times, 10 ms apart) takes as long as it takes on this
// machine now, measured on a quiet host first; the busy client may add the request under way on
// each bridge, not the seconds of a whole tick.
const double kOpenExtraBoundMs = velmoran::test::scaledBoundMs (1000.0);
constexpr int kHostPauseMs = 10;        // the test host's own pause after each idle call

using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

juce::File instancesFolder()
{
    return juce::File ("~/.config/TARVIK/MCP/bridge/v1/instances");
}

// The folder of an instance whose presence file appeared and is not one of the known ones.
juce::File awaitNewInstance (const juce::StringArray& known)
{
    for (auto deadline = Clock::now() + velmoran::test::waitLimit (std::chrono::seconds (3)); Clock::now() < deadline;)
    {
        for (auto& folder : instancesFolder().findChildFiles (juce::File::findDirectories, false))
            if (folder.getChildFile ("presence.json").existsAsFile() && !known.contains (folder.getFileName()))
                return folder;

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    return {};
}

// One instance as the client sees it: requests in, responses read back and removed, each
// checked against the answer its request must get.
class Target
{
public:
    explicit Target (juce::File instanceFolder) : folder (std::move (instanceFolder)) {}

    juce::String instanceId() const { return folder.getFileName(); }
    bool exists() const { return folder.isDirectory(); }

    void drop (juce::var request, const juce::String& expectedCode)
    {
        const auto requestId = "busy-" + juce::String (++counter).paddedLeft ('0', 7);
        const auto now = juce::Time::currentTimeMillis();
        auto* object = request.getDynamicObject();
        object->setProperty ("format", "tarvik-mcp-request");
        object->setProperty ("version", 1);
        object->setProperty ("requestId", requestId);
        object->setProperty ("createdAtMs", now);
        object->setProperty ("expiresAtMs", now + 120000);

        if (!object->hasProperty ("instanceId"))
            object->setProperty ("instanceId", instanceId());

        {
            const std::lock_guard<std::mutex> lock (mutex);
            expected[requestId] = expectedCode;
        }

        // Named ".json" only once complete, as a client must.
        const auto requests = folder.getChildFile ("requests");
        const auto staging = requests.getChildFile (requestId + ".part");
        staging.replaceWithText (juce::JSON::toString (request));
        staging.moveFileTo (requests.getChildFile (requestId + ".json"));
    }

    // Reads the answers that arrived, each under its request's name (the bridge's staging files
    // lie beside them), and removes them. The error code closes each answer.
    void collect()
    {
        std::vector<juce::String> pending;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            for (auto& [id, code] : expected)
                if (answers.count (id) == 0)
                    pending.push_back (id);
        }

        for (auto& id : pending)
        {
            const auto file = folder.getChildFile ("responses").getChildFile (id + ".json");

            if (!file.existsAsFile())
                continue;

            const auto text = file.loadFileAsString();
            const auto code = text.fromLastOccurrenceOf ("\"errorCode\": \"", false, false)
                                  .upToFirstOccurrenceOf ("\"", false, false);
            file.deleteFile();

            const std::lock_guard<std::mutex> lock (mutex);
            answers[id] = code;
        }
    }

    struct Tally
    {
        int missing = 0;
        int wrong = 0;
        juce::String firstWrong;
    };

    // How many requests have no answer yet, and which got another answer than expected.
    Tally tally()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        Tally result;

        for (auto& [id, code] : expected)
        {
            const auto answer = answers.find (id);

            if (answer == answers.end())
            {
                ++result.missing;
            }
            else if (answer->second != code)
            {
                if (result.wrong++ == 0)
                    result.firstWrong = id + " answered \"" + answer->second + "\" instead of \"" + code + "\"";
            }
        }

        return result;
    }

    juce::var getJsonNow()
    {
        drop (object ({{"operation", "get_json"}}), {});
        const auto file = folder.getChildFile ("responses")
                              .getChildFile ("busy-" + juce::String (counter).paddedLeft ('0', 7) + ".json");

        for (auto deadline = Clock::now() + velmoran::test::waitLimit (std::chrono::seconds (8));
             Clock::now() < deadline;)
        {
            if (auto response = juce::JSON::parse (file); response.isObject())
                return response;

            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }

        return {};
    }

    static juce::var object (std::initializer_list<std::pair<const char*, juce::var>> members)
    {
        auto result = juce::DynamicObject::Ptr (new juce::DynamicObject());

        for (auto& [name, value] : members)
            result->setProperty (name, value);

        return juce::var (result.get());
    }

private:
    const juce::File folder;
    int counter = 0;
    std::mutex mutex;
    std::map<juce::String, juce::String> expected, answers;
};

// Five requests of the kinds a busy client sends: two reads, a check, a change against a
// revision long gone, and one meant for another instance.
void sendBurst (Target& target)
{
    const auto smallProject = juce::JSON::parse (R"({ "activeSectionIndex": 0, "sections": [ {
        "name": "A", "progression": "C:1 G:1 Am:1 F:1", "scale": "C Major", "bpm": 120,
        "bass_voicing": "Smooth", "body_voicing": "Pianist", "shimmer_voicing": "Smooth",
        "arrangement": { "bass_legato": false, "body_legato": false, "shimmer_legato": false,
                         "bass_add_octave": false, "bass_add_fifth": true, "body_add_root": false,
                         "body_add_fifth": false, "body_with_shimmer": false,
                         "bass_octave": 0, "body_octave": 0, "shimmer_mode": "Top", "shimmer_octave": 1 } } ] })");

    target.drop (Target::object ({{"operation", "get_json"}}), {});
    target.drop (Target::object ({{"operation", "get_transaction_status"}}), {});
    target.drop (Target::object ({{"operation", "validate_json"}, {"project", smallProject}}), {});
    target.drop (Target::object ({{"operation", "set_json"},
                                  {"project", smallProject},
                                  {"expectedRevision", 1000000},
                                  {"changeId", juce::Uuid().toDashedString()}}),
                 "REVISION_CONFLICT");
    target.drop (Target::object ({{"operation", "get_json"}, {"instanceId", "someone-else"}}), "WRONG_INSTANCE");
}

// Every 50 ms sends a burst to every target and reads what came back, until stopped or for at most
// the given time (a host that freezes while the client runs gets going again afterwards).
class BusyClient
{
public:
    BusyClient (std::vector<Target*> targetsToUse, std::chrono::seconds lifetime) : targets (std::move (targetsToUse))
    {
        thread = std::thread (
            [this, end = Clock::now() + lifetime]
            {
                for (auto next = Clock::now(); !stopping.load() && next < end; next += std::chrono::milliseconds (50))
                {
                    for (auto* target : targets)
                    {
                        sendBurst (*target);
                        target->collect();
                    }

                    std::this_thread::sleep_until (next + std::chrono::milliseconds (50));
                }
            });
    }

    ~BusyClient() { stop(); }

    void stop()
    {
        stopping.store (true);

        if (thread.joinable())
            thread.join();
    }

private:
    std::vector<Target*> targets;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

std::string stateWithSection (TestHost& host, const juce::String& progression)
{
    auto root = stateRootOf (host.saveState());
    auto* chain =
        root->getChildByName ("PersistentState")->getChildByName ("Sections")->getChildByName ("SectionChain");
    auto* section = chain->createNewChildElement ("Section");
    section->setAttribute ("name", "Long");
    section->setAttribute ("progression", progression);
    return withStateRoot (host.saveState(), *root);
}

void start (TestHost& host)
{
    std::string error;
    ASSERT_TRUE (host.load (kUri, error)) << error;
    ASSERT_TRUE (host.instantiate (48000.0, 512, error)) << error;
    host.activate();
    host.run (512);
}
} // namespace

TEST (BusyBridge, HostIdleCallsStayShortWhileAClientKeepsEveryInstanceBusy)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X11 display (the test command starts Xvfb)";

    velmoran::e2e::acknowledgeWelcome();

    TestHost longHost (VELMORAN_BUNDLE_DIR);
    start (longHost);
    Target longTarget (awaitNewInstance ({}));
    ASSERT_TRUE (longTarget.exists());

    const auto progression = velmoran::test::makeProgressionOfChords (kChords);
    std::string error;
    ASSERT_TRUE (longHost.restoreState (stateWithSection (longHost, progression), error)) << error;

    TestHost editorHost (VELMORAN_BUNDLE_DIR);
    start (editorHost);
    Target editorTarget (awaitNewInstance ({longTarget.instanceId()}));
    ASSERT_TRUE (editorTarget.exists());

    // The restored document is exported once, before the client gets busy.
    const auto read = longTarget.getJsonNow();
    ASSERT_EQ (read["project"]["sections"][0]["progression"].toString(), progression);

    const auto quietOpenStart = Clock::now();
    ASSERT_TRUE (editorHost.openEditor (error)) << error;
    const auto quietOpenMs = millisecondsSince (quietOpenStart);
    editorHost.closeEditor();

    // Opening the editor stops the framework's own message thread, waiting for what it does.
    double openMs = 0.0;
    {
        BusyClient client ({&longTarget, &editorTarget}, std::chrono::seconds (4));
        std::this_thread::sleep_for (std::chrono::milliseconds (300)); // requests pile up meanwhile

        const auto openStart = Clock::now();
        ASSERT_TRUE (editorHost.openEditor (error)) << error;
        openMs = millisecondsSince (openStart);
    }

    // From now on both bridges tick inside the host's idle calls.
    std::vector<double> idleMs;
    {
        BusyClient client ({&longTarget, &editorTarget}, std::chrono::seconds (5));

        for (const auto end = Clock::now() + std::chrono::seconds (3); Clock::now() < end;)
        {
            const auto idleStart = Clock::now();
            editorHost.idleEditor (1);
            idleMs.push_back (millisecondsSince (idleStart) - kHostPauseMs);
        }
    }

    std::sort (idleMs.begin(), idleMs.end());
    std::printf ("editor opened in %.1f ms (%.1f ms on a quiet host); %zu idle calls: median %.1f ms, longest %.1f ms\n",
                 openMs, quietOpenMs, idleMs.size(), idleMs[idleMs.size() / 2], idleMs.back());

    EXPECT_LT (openMs, quietOpenMs + kOpenExtraBoundMs);
    EXPECT_LT (idleMs.back(), kIdleBoundMs);

    // What a tick left over came in a later one: every request gets its own answer.
    const auto settled = [&]
    {
        longTarget.collect();
        editorTarget.collect();
        return longTarget.tally().missing + editorTarget.tally().missing == 0;
    };
    for (auto deadline = Clock::now() + velmoran::test::waitLimit (std::chrono::seconds (15));
         Clock::now() < deadline && !settled();)
        editorHost.idleEditor (1);

    for (auto* target : {&longTarget, &editorTarget})
    {
        const auto tally = target->tally();
        EXPECT_EQ (tally.missing, 0);
        EXPECT_EQ (tally.wrong, 0) << tally.firstWrong;
    }

    editorHost.destroy();
    longHost.destroy();
}
