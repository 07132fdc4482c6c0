/*
 * Takes bridges from construction to destruction and judges them by the files they leave, their
 * error text and their snapshot. The tests run the timer step by hand and move clock.ms
 * themselves, so the intervals are exact and cost no waiting. The fixture's owner supplies the
 * callbacks: a test changes its document, description or failure flags, ticks, and then reads
 * presence.json or a response. Where a test builds its own bridge, it stops the timer before going
 * on, so that no tick comes in between.
 */
#include "McpTestSupport.h"

#include <atomic>
#include <sys/stat.h>
#include <thread>

namespace velmoran::test
{
namespace
{
int modeOf (const juce::File& file)
{
    // Starts zeroed, so a path that cannot be read gives mode 0 and fails the comparisons. lstat
    // reports on a link itself, so a link to a private folder does not pass for one.
    struct stat info
    {
    };
    ::lstat (file.getFullPathName().toRawUTF8(), &info);
    return (int)(info.st_mode & 0777);
}

// A missing or broken file gives a void value whose members read as void too, so a comparison
// fails instead of crashing.
juce::var readPresence (const juce::File& instanceFolder)
{
    return juce::JSON::parse (instanceFolder.getChildFile ("presence.json"));
}

using BridgeLifecycle = BridgeFixture;

TEST_F (BridgeLifecycle, ConstructionOnTheMessageThreadPublishesTheInstanceAtOnce)
{
    makeBridge();

    const auto id = bridge->getInstanceId();
    // 32 hexadecimal digits and four dashes, in lower case.
    EXPECT_EQ (id.length(), 36);
    EXPECT_TRUE (id.containsOnly ("0123456789abcdef-"));
    EXPECT_EQ (bridge->getLastError(), "");

    const auto instances = home->home().getChildFile (".config/TARVIK/MCP/bridge/v1/instances");
    EXPECT_EQ (Bridge::getDefaultInstancesDirectory(), instances);
    EXPECT_EQ (instanceFolder().getParentDirectory(), instances);

    // Only the user may enter the folders or read the presence, since they carry requests and
    // project data.
    for (auto& folder : {instances, instanceFolder(), requestsFolder(), responsesFolder()})
    {
        EXPECT_TRUE (folder.isDirectory()) << folder.getFullPathName();
        EXPECT_EQ (modeOf (folder), 0700) << folder.getFullPathName();
    }

    const auto presenceFile = instanceFolder().getChildFile ("presence.json");
    EXPECT_EQ (modeOf (presenceFile), 0600);

    const auto text = presenceFile.loadFileAsString();
    // Once the CRLF pairs are gone no line feed may be left, so a bare one anywhere in the file
    // fails.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1);

    const auto presence = juce::JSON::parse (text);
    const std::pair<const char*, juce::var> expected[]{
        {"format", "tarvik-mcp-instance"},
        {"version", 1},
        {"instanceId", id},
        {"product", "Velmoran"},
        {"pluginVersion", "1.3.4"},
        {"displayName", "Velmoran - " + id.substring (0, 8)},
        {"instanceName", ""},
        {"roleId", ""},
        {"instrumentId", ""},
        {"activeSectionName", ""},
        {"sectionCount", 0},
        {"writable", true},
        {"readOnlyReason", ""},
        {"revision", 1},
        {"contentRevision", Access::current (*bridge).contentRevision},
        {"updatedAtMs", clock.ms},
        {"leaseUntilMs", clock.ms + 15000},
    };

    auto& properties = presence.getDynamicObject()->getProperties();
    // Stops here on a different count, since the loop below indexes the expected list by the
    // position in the file.
    ASSERT_EQ (properties.size(), (int)std::size (expected));

    // Comparing by position fixes the order of the members as well as their values. The values are
    // compared as text, so it does not matter which integer type the parser chose.
    for (int i = 0; i < properties.size(); ++i)
    {
        EXPECT_EQ (properties.getName (i).toString(), expected[i].first);
        EXPECT_EQ (properties.getValueAt (i).toString(), expected[i].second.toString()) << expected[i].first;
    }

    EXPECT_EQ (presence["contentRevision"].toString().length(), 64);
}

TEST_F (BridgeLifecycle, ConstructionOnAnotherThreadWaitsForTheFirstTick)
{
    std::unique_ptr<Bridge> made;
    // Joined at once, so the constructor has finished, and what it did away from the message
    // thread can be checked before a tick runs.
    std::thread ([&] { made = std::make_unique<Bridge> (owner.makeConfig(), clock.function()); }).join();
    Access::stopTimer (*made);

    const auto folder = Bridge::getDefaultInstancesDirectory().getChildFile (made->getInstanceId());
    EXPECT_FALSE (folder.exists());

    // The first tick makes up for the whole start, down to the same revision 1 that construction
    // on the message thread publishes.
    Access::tick (*made);
    EXPECT_TRUE (folder.getChildFile ("presence.json").existsAsFile());
    EXPECT_EQ (readPresence (folder)["revision"], juce::var (1));
}

TEST_F (BridgeLifecycle, ClosingAwayFromABusyMessageThreadWaitsForATickUnderWay)
{
    // The tick runs on the message thread and is still going when the host destroys the bridge
    // from its own thread: the message thread cannot be had, but the bridge must outlive its tick.
    std::atomic<bool> armed{false};
    std::thread closer;
    // Both times start at 0 and are set on different threads, hence the atomics.
    std::atomic<juce::uint32> closedAt{0}, tickEndedAt{0};
    auto config = owner.makeConfig();
    // Copied out before the member is replaced; the new callback would otherwise call itself.
    const auto describe = config.describe;
    config.describe = [&, describe]
    {
        // The exchange lets this branch run once. Construction describes the instance too, but the
        // flag is still false then.
        if (armed.exchange (false))
        {
            closer = std::thread ([&] { bridge.reset(); closedAt = juce::Time::getMillisecondCounter(); });
            // Long enough for a destructor that does not wait to finish well before the second
            // time is taken: closedAt would then be about 1500 ms too small.
            juce::Thread::sleep (1500);
            tickEndedAt = juce::Time::getMillisecondCounter();
        }
        return describe();
    };
    bridge = std::make_unique<Bridge> (config, clock.function());
    Access::stopTimer (*bridge);

    // The other thread empties the unique_ptr while the tick runs, so the tick has to go through a
    // plain pointer taken beforehand.
    auto* ticking = bridge.get();
    clock.ms += 60000; // presence is due, so the tick describes the instance
    armed = true;
    Access::tick (*ticking);
    // The closing thread writes to locals of this test and to the fixture's pointer, so it must be
    // done before they are read or go away.
    closer.join();

    EXPECT_FALSE (armed) << "the tick described the instance";
    EXPECT_EQ (bridge, nullptr);
    EXPECT_GE (closedAt.load(), tickEndedAt.load()) << "the bridge was destroyed while its tick ran";
}

TEST_F (BridgeLifecycle, AStopEndsATickAtItsNextRequestAndNoTickStartsAfterIt)
{
    // The owner closes while the first of three requests is being answered.
    std::atomic<bool> armed{false};
    auto config = owner.makeConfig();
    const auto exportJson = config.exportJson;
    config.exportJson = [&, exportJson]
    {
        // Stops the bridge from inside its own tick, during the export for the first request;
        // later exports pass straight through.
        if (armed.exchange (false))
            bridge->signalStop();
        return exportJson();
    };
    bridge = std::make_unique<Bridge> (config, clock.function());
    Access::stopTimer (*bridge);

    for (auto* id : {"a", "b", "c"})
        writeRequestFile (juce::String (id) + ".json", makeRequest (id, "get_json"));

    armed = true;
    // Request a was already being answered and gets its response, while b and c stay in the
    // folder.
    tick();
    EXPECT_TRUE (readResponse ("a").isObject()) << "the request under way is answered";
    EXPECT_FALSE (readResponse ("b").isObject());

    // Far beyond the five seconds between rewrites, so an unchanged time in the file shows that
    // the stop held the tick back, not the interval.
    clock.ms += 60000; // presence is due as well
    const auto presenceBefore = readPresence (instanceFolder());
    tick();
    EXPECT_FALSE (readResponse ("b").isObject());
    EXPECT_FALSE (readResponse ("c").isObject());
    EXPECT_EQ (readPresence (instanceFolder())["updatedAtMs"], presenceBefore["updatedAtMs"]);
}

TEST_F (BridgeLifecycle, EveryBridgeYieldsWhileAnOwnerWaitsForTheMessageThreadToClose)
{
    makeBridge();
    writeRequestFile ("a.json", makeRequest ("a", "get_json"));

    {
        // The object counts as a waiting owner for as long as it lives. The tick inside the block
        // leaves the request where it is, and the one after the block answers it without the clock
        // having moved.
        const Bridge::MessageThreadWait anotherInstanceClosing;
        tick();
        EXPECT_FALSE (readResponse ("a").isObject());
    }

    tick();
    EXPECT_TRUE (readResponse ("a").isObject());
}

TEST_F (BridgeLifecycle, MissingCallbacksAreReportedAndRetriedEverySecond)
{
    // The second case removes two callbacks and expects the name of validateJson, which fixes the
    // order in which they are checked.
    const std::pair<std::function<void (Bridge::Config&)>, const char*> cases[]{
        {[] (Bridge::Config& c) { c.exportJson = nullptr; }, "Missing MCP exportJson callback"},
        {[] (Bridge::Config& c)
         {
             c.validateJson = nullptr;
             c.applyJson = nullptr;
         },
         "Missing MCP validateJson callback"},
        {[] (Bridge::Config& c) { c.applyJson = nullptr; }, "Missing MCP applyJson callback"},
        {[] (Bridge::Config& c) { c.describe = nullptr; }, "Missing MCP describe callback"},
    };

    for (auto& [strip, message] : cases)
    {
        auto config = owner.makeConfig();
        strip (config);
        Bridge incomplete (config, clock.function());
        Access::stopTimer (incomplete);

        EXPECT_EQ (incomplete.getLastError(), message);
        // The callbacks are checked before anything is written, so an incomplete bridge leaves no
        // folder behind.
        EXPECT_FALSE (Bridge::getDefaultInstancesDirectory().getChildFile (incomplete.getInstanceId()).exists());
        EXPECT_FALSE (Access::isInitialised (incomplete));
    }
}

TEST_F (BridgeLifecycle, AnUnwritableConfigurationFolderIsRetriedUntilItWorks)
{
    // A plain file where the TARVIK folder belongs.
    const auto obstacle = home->home().getChildFile (".config/TARVIK");
    ASSERT_TRUE (obstacle.replaceWithText ("in the way"));

    makeBridge();
    const auto error = bridge->getLastError();
    // The text in the parentheses comes from the system, so only the part before it is compared.
    EXPECT_TRUE (error.startsWith (
        "Could not create MCP bridge folder: " + Bridge::getDefaultInstancesDirectory().getFullPathName() + " ("))
        << error;

    ASSERT_TRUE (obstacle.deleteFile());
    // 999 ms after the failure is still too early; the single millisecond added below completes
    // the second.
    clock.ms += 999;
    tick();
    EXPECT_FALSE (Access::isInitialised (*bridge)) << "not before a second has passed";

    clock.ms += 1;
    tick();
    EXPECT_TRUE (Access::isInitialised (*bridge));
    EXPECT_EQ (bridge->getLastError(), "");
    EXPECT_TRUE (instanceFolder().getChildFile ("presence.json").existsAsFile());
}

TEST_F (BridgeLifecycle, ALinkInPlaceOfTheRequestsFolderStopsInitialisation)
{
    // A failing export stops the start after the folders have been made, which leaves a requests
    // folder to replace before the next attempt.
    owner.failExport = true;
    makeBridge();
    EXPECT_EQ (bridge->getLastError(), "exportJson must return a JSON object");
    ASSERT_TRUE (requestsFolder().isDirectory());

    const auto elsewhere = home->home().getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());
    ASSERT_TRUE (requestsFolder().deleteRecursively());
    // The link leads to a real directory, so a check that follows links would accept it and
    // requests would be read from somewhere else.
    ASSERT_TRUE (elsewhere.createSymbolicLink (requestsFolder(), true));

    owner.failExport = false;
    // A full second, so that the next tick tries the start again.
    clock.ms += 1000;
    tick();
    EXPECT_EQ (bridge->getLastError(),
               "MCP bridge path is not a real directory: " + requestsFolder().getFullPathName());
    EXPECT_FALSE (Access::isInitialised (*bridge));
}

TEST_F (BridgeLifecycle, PresenceIsRewrittenEveryFiveSecondsAndWhileExportFailsNotAtAll)
{
    makeBridge();
    const auto start = clock.ms;

    // One millisecond short of the interval, so the file must still carry the time of
    // construction.
    clock.ms = start + 4999;
    tick();
    EXPECT_EQ ((juce::int64)readPresence (instanceFolder())["updatedAtMs"], start);

    clock.ms = start + 5000;
    tick();
    auto presence = readPresence (instanceFolder());
    EXPECT_EQ ((juce::int64)presence["updatedAtMs"], start + 5000);
    // The lease runs 15 seconds from the rewrite: 5000 + 15000 = 20000. Two rewrites may be missed
    // before it ends.
    EXPECT_EQ ((juce::int64)presence["leaseUntilMs"], start + 20000);

    // A changed project shows as the next revision at the next rewrite.
    owner.document = FakeOwner::makeProject ({"Verse"});
    owner.failExport = true;
    clock.ms = start + 10000;
    tick();
    EXPECT_EQ (bridge->getLastError(), "exportJson must return a JSON object");
    // The rewrite was due, but with no valid export the earlier file stays as it was, so its lease
    // runs out if the failure lasts.
    EXPECT_EQ ((juce::int64)readPresence (instanceFolder())["updatedAtMs"], start + 5000);

    owner.failExport = false;
    // A failed rewrite does not start a new interval: 100 ms later the presence is still due and
    // gets written. The document changed once, so the revision goes from 1 to 2 despite the
    // failure in between.
    clock.ms += 100;
    tick();
    presence = readPresence (instanceFolder());
    EXPECT_EQ ((juce::int64)presence["updatedAtMs"], clock.ms);
    EXPECT_EQ (presence["revision"], juce::var (2));
    EXPECT_EQ (bridge->getLastError(), "");
}

TEST_F (BridgeLifecycle, DescriptionIsNormalised)
{
    struct Case
    {
        juce::String product, displayName, section;
        int sectionCount;
        bool writable;
        juce::String reason;
        juce::String expectedDisplayName;
        int expectedCount;
        juce::String expectedReason;
    };

    makeBridge();
    const auto shortId = bridge->getInstanceId().substring (0, 8);

    // An empty or blank display name is built from the trimmed product, the section if it is not
    // blank, and the short id, with "Plugin" for an empty product. A name that was given stays as
    // it is, spaces included. A count of -3 becomes 0, a writable instance loses its reason, and a
    // read-only one without a reason gets the general code.
    const Case cases[]{
        {"Velmoran", "", "Verse", 2, true, "", "Velmoran - Verse - " + shortId, 2, ""},
        {" Velmoran ", " ", "  ", 1, true, "", "Velmoran - " + shortId, 1, ""},
        {"", "", "", 0, true, "", "Plugin - " + shortId, 0, ""},
        {"Velmoran", " Mine ", "Verse", -3, true, "ignored", " Mine ", 0, ""},
        {"Velmoran", "x", "", 1, false, "", "x", 1, "INSTANCE_READ_ONLY"},
        {"Velmoran", "x", "", 1, false, "INSTANCE_READ_ONLY_SYNC_FOLLOWER", "x", 1, "INSTANCE_READ_ONLY_SYNC_FOLLOWER"},
    };

    for (auto& c : cases)
    {
        owner.description.product = c.product;
        owner.description.displayName = c.displayName;
        owner.description.activeSectionName = c.section;
        owner.description.sectionCount = c.sectionCount;
        owner.description.writable = c.writable;
        owner.description.readOnlyReason = c.reason;

        // Writes without regard to the interval, so the clock can stand still for all cases.
        bridge->writePresenceNow();
        const auto presence = readPresence (instanceFolder());
        EXPECT_EQ (presence["displayName"].toString(), c.expectedDisplayName);
        EXPECT_EQ ((int)presence["sectionCount"], c.expectedCount);
        EXPECT_EQ ((bool)presence["writable"], c.writable);
        EXPECT_EQ (presence["readOnlyReason"].toString(), c.expectedReason);

        juce::String reason;
        // Must agree with the presence file, so that a refused change names the same reason a
        // client has read there.
        EXPECT_EQ (bridge->ensureWritable (reason), c.writable);
        EXPECT_EQ (reason, c.writable ? juce::String() : c.expectedReason);
    }
}

TEST_F (BridgeLifecycle, DestructionRemovesOnlyItsOwnFolder)
{
    makeBridge();
    // A second bridge under the same instances folder, so that removing too much would show.
    FakeOwner otherOwner;
    Bridge other (otherOwner.makeConfig(), clock.function());
    Access::stopTimer (other);
    const auto otherFolder = Bridge::getDefaultInstancesDirectory().getChildFile (other.getInstanceId());

    // A pending request, and a link that leads out of the folder: removal must not follow it.
    writeRawRequest ("pending.json", "{}");
    const auto outside = home->home().getChildFile ("outside");
    ASSERT_TRUE (outside.getChildFile ("keep.txt").create().wasOk());
    ASSERT_TRUE (outside.createSymbolicLink (responsesFolder().getChildFile ("escape"), true));

    // Taken while the bridge still exists, to be looked up after it is gone.
    const auto folder = instanceFolder();
    bridge.reset();

    EXPECT_FALSE (folder.exists());
    EXPECT_TRUE (otherFolder.getChildFile ("presence.json").existsAsFile());
    EXPECT_TRUE (outside.getChildFile ("keep.txt").existsAsFile());
}

TEST_F (BridgeLifecycle, AFolderDeletedFromOutsideComesBackWithTheNextPresence)
{
    makeBridge();
    ASSERT_TRUE (instanceFolder().deleteRecursively());

    // The presence is due again, and writing it brings back the instance folder with its private
    // mode.
    clock.ms += 5000;
    tick();

    EXPECT_TRUE (instanceFolder().getChildFile ("presence.json").existsAsFile());
    EXPECT_EQ (modeOf (instanceFolder()), 0700);
    // The subfolders are not part of that step and stay away.
    EXPECT_FALSE (requestsFolder().exists());
    EXPECT_EQ (bridge->getLastError(), "");
}

TEST_F (BridgeLifecycle, RevisionsCountObservedContentChanges)
{
    makeBridge();
    const auto first = Access::current (*bridge).contentRevision;
    EXPECT_EQ (revision(), 1);

    // Reading the same content again is no change, so the number stays at 1.
    ASSERT_TRUE (Access::refresh (*bridge).wasOk());
    EXPECT_EQ (revision(), 1);

    const auto original = owner.document;
    owner.document = FakeOwner::makeProject ({"X"});
    ASSERT_TRUE (Access::refresh (*bridge).wasOk());
    EXPECT_EQ (revision(), 2);

    // Going back to the first content counts as another change. The revision tells that something
    // happened, 1 to 2 to 3, while the content revision depends on the content alone and returns
    // to its first value.
    owner.document = original;
    ASSERT_TRUE (Access::refresh (*bridge).wasOk());
    EXPECT_EQ (revision(), 3);
    EXPECT_EQ (Access::current (*bridge).contentRevision, first);

    // At the largest number a further change is refused instead of wrapping to a negative
    // revision, and the snapshot keeps the content it had.
    Access::setCurrentRevision (*bridge, std::numeric_limits<juce::int64>::max());
    owner.document = FakeOwner::makeProject ({"Y"});
    EXPECT_EQ (Access::refresh (*bridge).getErrorMessage(), "MCP project revision is exhausted");
    EXPECT_EQ (Access::current (*bridge).contentRevision, first);
}

TEST_F (BridgeLifecycle, ReadingTheProjectKeepsTheCallersRevision)
{
    makeBridge();

    Bridge::Snapshot snapshot;
    // Any number other than the bridge's own would do; it must come back untouched, while the
    // other fields are filled from the project.
    snapshot.revision = 7;
    ASSERT_TRUE (Access::readSnapshot (*bridge, snapshot).wasOk());

    const auto& current = Access::current (*bridge);
    ASSERT_EQ (current.revision, 1);
    EXPECT_EQ (snapshot.revision, 7);
    EXPECT_EQ (snapshot.contentRevision, current.contentRevision);
    EXPECT_EQ (snapshot.text, current.text);
    EXPECT_EQ (juce::JSON::toString (snapshot.json), juce::JSON::toString (current.json));
}

TEST_F (BridgeLifecycle, ExportsAreCheckedAndLimitedTo4190208Bytes)
{
    makeBridge();

    // An array is refused like text or nothing at all, and infinity because JSON has no way to
    // write it.
    const std::pair<juce::var, const char*> refused[]{
        {juce::var (juce::Array<juce::var>{1}), "exportJson must return a JSON object"},
        {juce::var ("text"), "exportJson must return a JSON object"},
        {juce::var(), "exportJson must return a JSON object"},
        {withMembers (FakeOwner::makeProject ({"A"}), {{"bad", std::numeric_limits<double>::infinity()}}),
         "Project contains a non-finite number"},
    };

    for (auto& [exported, message] : refused)
    {
        owner.exportOverride = exported;
        EXPECT_EQ (Access::refresh (*bridge).getErrorMessage(), message);
    }

    // Pad one member so that the canonical text is exactly at the limit, then one byte over.
    auto padded = [] (int padding) {
        return withMembers (juce::var (new juce::DynamicObject()),
                            {{"pad", juce::String::repeatedString ("x", padding)}});
    };
    // The size of the same object with an empty member, written with the formatting of the
    // canonical text. An x takes one byte in UTF-8, so limit minus overhead gives the padding that
    // hits the limit exactly.
    const auto overhead = (int)juce::JSON::toString (padded (0), false, 15).getNumBytesAsUTF8();

    owner.exportOverride = padded (4190208 - overhead);
    EXPECT_TRUE (Access::refresh (*bridge).wasOk());
    // Confirms that the padding was worked out correctly; otherwise the refusal one byte further
    // on would prove nothing about the boundary.
    EXPECT_EQ (Access::current (*bridge).text.getNumBytesAsUTF8(), (size_t)4190208);

    owner.exportOverride = padded (4190208 - overhead + 1);
    EXPECT_EQ (Access::refresh (*bridge).getErrorMessage(), "Exported project exceeds the 4 MB limit");
}
} // namespace
} // namespace velmoran::test
