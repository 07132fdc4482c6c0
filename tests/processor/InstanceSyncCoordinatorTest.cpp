// The leader-file lease coordinator on its own: the file it writes, leases and their expiry,
// take-over, the follower's reading, and deleting the file on leaving.

#include "processor/InstanceSyncCoordinator.h"
#include "tests/processor/InstanceSyncTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace velmoran::test;
using InstanceSync::InstanceSyncCoordinator;
using InstanceSync::Mode;

namespace
{
/** One coordinator with recording callbacks. */
struct Instance
{
    // The callbacks hold this, so an Instance must stay at its address; the fixture therefore
    // hands it out in a unique_ptr. Of the fixed numbers, 10000 is the lease length in
    // milliseconds that the lease test checks.
    Instance (const juce::File& leaderFile, const juce::String& lockName, const juce::String& leaderId, int leaderIntervalMs = 2000)
        : coordinator ({ leaderFile, lockName, leaderId, leaderIntervalMs, 100, 10000, 80 })
    {
        // Reads the fields at the moment of the call. A test changes progression and the next
        // publication carries it, with no further setup.
        coordinator.captureSnapshot = [this] {
            ++captures;
            return InstanceSync::SharedSnapshot { selected, makeObject ({ { "progression", progression } }) };
        };
        coordinator.applySnapshot = [this] (const InstanceSync::SharedSnapshot& snapshot) { applied.push_back (snapshot); };
        coordinator.onModeChanged = [this] (Mode mode) { modeChanges.push_back (mode); };
    }

    int selected = 1;
    juce::String progression { "C F G" };
    int captures = 0;
    std::vector<InstanceSync::SharedSnapshot> applied;
    std::vector<Mode> modeChanges;
    InstanceSyncCoordinator coordinator; // last: its destructor still reports the step to Off
};

// Each test gets its own leader file and lock name, so tests do not meet each other's leases.
// Within one test all instances from make share both, and so compete for the same leadership.
class InstanceSyncCoordinatorTest : public ::testing::Test
{
protected:
    // Deletes recursively because one test puts a folder where the lock file belongs.
    ~InstanceSyncCoordinatorTest() override { lockFileFor (lockName).deleteRecursively(); }

    // Only the leader id and the renewal interval vary. The id is what tells an instance's own
    // record from someone else's.
    std::unique_ptr<Instance> make (const juce::String& leaderId, int leaderIntervalMs = 2000)
    {
        return std::make_unique<Instance> (leaderFile, lockName, leaderId, leaderIntervalMs);
    }

    static juce::int64 now() { return juce::Time::currentTimeMillis(); }

    juce::File leaderFile = makeScratchFolder ("sync").getChildFile ("TARVIK/Velmoran/leader-sync.json");
    juce::String lockName = uniqueLockName();
};
} // namespace

// The default file lies under XDG_CONFIG_HOME, but only when that holds an absolute path. A
// relative value is treated like an unset one and leads to ~/.config.
TEST_F (InstanceSyncCoordinatorTest, ConfigurationFolderFollowsXdgConfigHome)
{
    ScopedConfigurationFolder config;
    EXPECT_EQ (InstanceSync::defaultLeaderFile(), config.leaderFile());

    ::setenv ("XDG_CONFIG_HOME", "relative/path", 1);
    EXPECT_EQ (InstanceSync::defaultLeaderFile(), juce::File ("~/.config/TARVIK/Velmoran/leader-sync.json"));

    ::unsetenv ("XDG_CONFIG_HOME");
    EXPECT_EQ (InstanceSync::defaultLeaderFile(), juce::File ("~/.config/TARVIK/Velmoran/leader-sync.json"));
}

// Follows the first publication down to the text in the file, then checks that two quick renewals
// still move the time on and that no temporary file stays behind.
TEST_F (InstanceSyncCoordinatorTest, LeaderWritesSchemaOneWithALeaseAndStrictlyIncreasingTimes)
{
    auto leader = make ("doc-a:lead-a");
    // Taken before leading, as the lower bound for the time in the first record.
    const auto before = now();
    ASSERT_TRUE (leader->coordinator.setMode (Mode::leader));
    EXPECT_EQ (leader->modeChanges, std::vector<Mode> { Mode::leader });

    const auto text = leaderFile.loadFileAsString();
    // Lines end in CR LF. The next check catches text whose line ends were converted twice, which
    // would give a doubled CR.
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_FALSE (text.contains ("\r\r\n"));

    const auto json = juce::JSON::parse (text);
    EXPECT_EQ (static_cast<int> (json["schemaVersion"]), 1);
    EXPECT_EQ (json["leaderId"].toString(), juce::String ("doc-a:lead-a"));
    EXPECT_EQ (static_cast<int> (json["activeSectionIndex"]), 1);
    EXPECT_EQ (json["payload"]["progression"].toString(), juce::String ("C F G"));

    const auto first = leader->coordinator.readLeaderFile();
    EXPECT_TRUE (first.valid);
    EXPECT_GE (first.updatedAtMs, before);
    // The lease runs for the configured 10000 ms from the time in the record itself, not from a
    // second look at the clock.
    EXPECT_EQ (first.leaseUntilMs, first.updatedAtMs + 10000);

    // Writes within one millisecond still move the time on.
    leader->progression = "Am F";
    // Each write goes at least 1 ms past the record before it, even if the clock has not moved:
    // from T, two writes give at least T + 2. Followers can then tell a new record from one they
    // have already applied.
    ASSERT_TRUE (leader->coordinator.publishLeaderSnapshot());
    ASSERT_TRUE (leader->coordinator.publishLeaderSnapshot());
    const auto third = leader->coordinator.readLeaderFile();
    EXPECT_GE (third.updatedAtMs, first.updatedAtMs + 2);
    EXPECT_EQ (third.payload["progression"].toString(), juce::String ("Am F"));

    // Nothing but the leader file is left in its folder.
    EXPECT_EQ (leaderFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    // Hidden names are counted separately, because the check before this one leaves them out.
    EXPECT_EQ (leaderFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*"), 0);
}

// Leadership belongs to whoever the file names. A second instance is refused while the lease runs,
// but may force its way in; the first one learns of this only when it next tries to publish.
TEST_F (InstanceSyncCoordinatorTest, SecondLeaderIsRefusedUntilItForcesAndThenTheFirstStepsDown)
{
    auto first = make ("doc-a:lead-a");
    auto second = make ("doc-b:lead-b");
    ASSERT_TRUE (first->coordinator.setMode (Mode::leader));

    // The same file counts as an external leader for the second instance but not for the first,
    // whose id it carries.
    EXPECT_TRUE (second->coordinator.hasActiveExternalLeader());
    EXPECT_FALSE (first->coordinator.hasActiveExternalLeader());
    EXPECT_FALSE (second->coordinator.setMode (Mode::leader));
    EXPECT_EQ (second->coordinator.getMode(), Mode::off);
    EXPECT_TRUE (second->modeChanges.empty()); // it never left Off

    // Unlike setMode, this ignores the running lease and writes its own record over it.
    ASSERT_TRUE (second->coordinator.takeOverLeadership());
    EXPECT_EQ (second->coordinator.getMode(), Mode::leader);
    EXPECT_EQ (second->coordinator.readLeaderFile().leaderId, juce::String ("doc-b:lead-b"));

    // The first leader's next renewal finds the file taken.
    EXPECT_FALSE (first->coordinator.publishLeaderSnapshot());
    // Until that failed renewal both instances are in leader mode; the renewal is what brings the
    // first one to Off.
    EXPECT_EQ (first->coordinator.getMode(), Mode::off);
    EXPECT_EQ (first->modeChanges, (std::vector<Mode> { Mode::leader, Mode::off }));
    // Stepping down must leave the file alone, since it now belongs to the second leader.
    EXPECT_EQ (first->coordinator.readLeaderFile().leaderId, juce::String ("doc-b:lead-b"));
}

// Writes records by hand with chosen times, so that expiry can be tested without waiting. After
// the id, the arguments are the update time, the end of the lease and the section index.
TEST_F (InstanceSyncCoordinatorTest, LeaseExpiryWithHandWrittenFiles)
{
    const auto payload = makeObject ({ { "progression", "Dm G" } });
    const auto start = now();
    auto follower = make ("doc-f:lead-f");

    // An expired lease: followers ignore it and a new leader takes the file without force.
    writeLeaderFile (leaderFile, "frozen:1", start - 12000, start - 2000, 0, payload);
    EXPECT_FALSE (follower->coordinator.hasActiveExternalLeader());
    // Following is allowed without a live leader. The instance enters the mode and applies
    // nothing.
    ASSERT_TRUE (follower->coordinator.setMode (Mode::follower));
    EXPECT_TRUE (follower->applied.empty());

    auto leader = make ("doc-l:lead-l");
    EXPECT_TRUE (leader->coordinator.setMode (Mode::leader));
    EXPECT_EQ (leader->coordinator.readLeaderFile().leaderId, juce::String ("doc-l:lead-l"));
    // Destroying this leader ends its lease and deletes its file, so it takes no part in the steps
    // that follow.
    leader.reset();

    // An unexpired lease: the follower applies it and nobody leads without force.
    writeLeaderFile (leaderFile, "frozen:1", start - 9000, now() + 5000, 2, payload);
    auto other = make ("doc-o:lead-o");
    EXPECT_TRUE (other->coordinator.hasActiveExternalLeader());
    EXPECT_FALSE (other->coordinator.becomeLeader (false));
    // The record is 9 seconds old, but its lease has about 5 seconds left. Only the end of the
    // lease decides whether it is usable, not its age.
    follower->coordinator.pollFollower();
    ASSERT_EQ (follower->applied.size(), 1u);
    EXPECT_EQ (follower->applied[0].activeSectionIndex, 2);
    EXPECT_EQ (follower->applied[0].payload["progression"].toString(), juce::String ("Dm G"));

    // Once the lease has run out, the same leader's later record is ignored...
    writeLeaderFile (leaderFile, "frozen:1", start - 8000, now() - 1, 2, payload);
    // The update time is 1 second later than that of the applied record, so the expired lease is
    // the only reason to skip it.
    follower->coordinator.pollFollower();
    EXPECT_EQ (follower->applied.size(), 1u);
    // ...and another instance may lead without force.
    EXPECT_TRUE (other->coordinator.becomeLeader (false));
}

// A file that cannot be read as a valid record must never block anyone from leading. It counts the
// same as no file.
TEST_F (InstanceSyncCoordinatorTest, UnusableLeaderFilesCountAsNoLeader)
{
    // The records with fields have a lease that ends far in the future, so they cannot be turned
    // down for expiry and only the named defect is left. The nested one makes sure that deep input
    // is refused instead of exhausting the stack.
    const std::vector<std::pair<const char*, juce::String>> files {
        { "not JSON", "{ schemaVersion: 1" },
        { "an array", "[1]" },
        { "schema 2", R"({"schemaVersion":2,"leaderId":"x:1","updatedAtMs":1,"leaseUntilMs":9999999999999,"payload":{}})" },
        { "no leader id", R"({"schemaVersion":1,"updatedAtMs":1,"leaseUntilMs":9999999999999,"payload":{}})" },
        { "payload not an object", R"({"schemaVersion":1,"leaderId":"x:1","updatedAtMs":1,"leaseUntilMs":9999999999999,"payload":[]})" },
        { "100,000 nested levels",
          R"({"schemaVersion":1,"leaderId":"x:1","updatedAtMs":1,"leaseUntilMs":9999999999999,"payload":{"a":)"
              + juce::String::repeatedString ("[", 100000) },
    };

    auto instance = make ("doc-a:lead-a");

    for (const auto& [description, text] : files)
    {
        // The folder has to exist before text can be written straight into the file; later rounds
        // find it already there.
        leaderFile.getParentDirectory().createDirectory();
        leaderFile.replaceWithText (text);
        EXPECT_FALSE (instance->coordinator.readLeaderFile().valid) << description;
        EXPECT_FALSE (instance->coordinator.hasActiveExternalLeader()) << description;
        instance->coordinator.pollFollower();
        EXPECT_TRUE (instance->applied.empty()) << description;
    }

    // Text that is not UTF-8, as raw bytes.
    const std::string notUtf8 = "{\"schemaVersion\":1,\"leaderId\":\"x\xe2:1\",\"updatedAtMs\":1,\"leaseUntilMs\":9999999999999,\"payload\":{}}";
    // Written as raw bytes, because a juce::String is meant to hold valid text. The byte 0xe2
    // opens a three-byte UTF-8 sequence, and the colon after it cannot continue one.
    leaderFile.replaceWithData (notUtf8.data(), notUtf8.size());
    EXPECT_FALSE (instance->coordinator.readLeaderFile().valid);

    // The schema version and the times are read with the framework's conversions.
    leaderFile.replaceWithText (R"({"schemaVersion":"1","leaderId":"x:1","updatedAtMs":"5","leaseUntilMs":9999999999999,"payload":{}})");
    const auto record = instance->coordinator.readLeaderFile();
    EXPECT_TRUE (record.valid);
    // The time was written as the string "5" and the version as "1"; both are converted, not
    // refused.
    EXPECT_EQ (record.updatedAtMs, 5);
    // A record without a section index is still valid and reports -1.
    EXPECT_EQ (record.activeSectionIndex, -1);

    // A leader overwrites an unusable file.
    leaderFile.replaceWithText ("garbage");
    // No force is needed, as garbage holds no lease.
    EXPECT_TRUE (instance->coordinator.setMode (Mode::leader));
    EXPECT_TRUE (instance->coordinator.readLeaderFile().valid);
}

// A follower remembers the leader and time of the last record it applied. The steps go through a
// repeat, a change of leader, its own id and a restart, and count how often a snapshot arrives.
TEST_F (InstanceSyncCoordinatorTest, FollowerAppliesEachRecordOnce)
{
    const auto payload = makeObject ({ { "progression", "C" } });
    auto follower = make ("doc-f:lead-f");
    // There is no file yet, so nothing is applied and the count starts from 0.
    ASSERT_TRUE (follower->coordinator.setMode (Mode::follower));

    writeLeaderFile (leaderFile, "doc-a:lead-a", now(), now() + 10000, 0, payload);
    follower->coordinator.pollFollower();
    follower->coordinator.pollFollower(); // the same record again
    EXPECT_EQ (follower->applied.size(), 1u);

    writeLeaderFile (leaderFile, "doc-b:lead-b", now() - 5000, now() + 10000, 1, payload); // older time, new leader
    // The time is 5 seconds back, yet the record is applied: times are compared only between
    // records of the same leader.
    follower->coordinator.pollFollower();
    ASSERT_EQ (follower->applied.size(), 2u);
    EXPECT_EQ (follower->applied[1].activeSectionIndex, 1);

    writeLeaderFile (leaderFile, "doc-f:lead-f", now() + 1000, now() + 10000, 0, payload); // names the follower itself
    // This record is newer and its lease is running, but it carries the follower's own id, so it
    // must not be applied.
    follower->coordinator.pollFollower();
    EXPECT_EQ (follower->applied.size(), 2u);

    // A mode change forgets the last record: following again applies the current file.
    writeLeaderFile (leaderFile, "doc-b:lead-b", now() - 5000, now() + 10000, 1, payload);
    follower->coordinator.setMode (Mode::off);
    // No poll is called after this; entering follower mode reads the file at once.
    follower->coordinator.setMode (Mode::follower);
    EXPECT_EQ (follower->applied.size(), 3u);
}

// The only test that leaves the work to the timers. The leader renews every 40 ms, so several
// renewals fit into the 3 seconds allowed.
TEST_F (InstanceSyncCoordinatorTest, TimersRenewTheLeaseAndDeliverItToFollowers)
{
    auto leader = make ("doc-a:lead-a", 40);
    auto follower = make ("doc-f:lead-f");
    ASSERT_TRUE (leader->coordinator.setMode (Mode::leader));
    ASSERT_TRUE (follower->coordinator.setMode (Mode::follower));
    // The first record comes from entering follower mode. A second one can only come through the
    // timers.
    ASSERT_EQ (follower->applied.size(), 1u);

    const auto firstWrite = leader->coordinator.readLeaderFile().updatedAtMs;
    // Nothing is published by hand; the next renewal has to pick up the new text.
    leader->progression = "Em C";
    ASSERT_TRUE (waitUntil ([&] { return follower->applied.size() >= 2; }, 3000));
    EXPECT_GT (leader->coordinator.readLeaderFile().updatedAtMs, firstWrite);
    EXPECT_EQ (follower->applied.back().payload["progression"].toString(), juce::String ("Em C"));
}

// Four ways of leaving: destruction, setMode to Off, leaveLeader and shutDown. In each case the id
// in the file decides whether it is deleted.
TEST_F (InstanceSyncCoordinatorTest, LeavingDeletesTheFileOnlyWhileItNamesThisInstance)
{
    {
        // The inner scope ends this leader, so the check after it sees the effect of the
        // destructor.
        auto leader = make ("doc-a:lead-a");
        ASSERT_TRUE (leader->coordinator.setMode (Mode::leader));
        EXPECT_TRUE (leaderFile.existsAsFile());
    }
    EXPECT_FALSE (leaderFile.existsAsFile()) << "destroying a leader deletes its file";

    auto leader = make ("doc-a:lead-a");
    ASSERT_TRUE (leader->coordinator.setMode (Mode::leader));
    ASSERT_TRUE (leader->coordinator.setMode (Mode::off));
    EXPECT_FALSE (leaderFile.existsAsFile()) << "stepping down deletes it";

    // Its own expired record is still its own.
    writeLeaderFile (leaderFile, "doc-a:lead-a", now() - 20000, now() - 10000, 0, makeObject ({}));
    // The instance is already Off and the record has run out, but the id matches, so the file is
    // deleted all the same.
    leader->coordinator.leaveLeader();
    EXPECT_FALSE (leaderFile.existsAsFile());

    ASSERT_TRUE (leader->coordinator.setMode (Mode::leader));
    // Replaces the record behind the leader's back, as a forced take-over would.
    writeLeaderFile (leaderFile, "doc-b:lead-b", now(), now() + 10000, 0, makeObject ({}));
    leader->coordinator.shutDown();
    EXPECT_TRUE (leaderFile.existsAsFile()) << "another leader's file stays";
    EXPECT_EQ (leader->coordinator.readLeaderFile().leaderId, juce::String ("doc-b:lead-b"));
    // The instance leaves leader mode even though it had no file of its own to delete.
    EXPECT_EQ (leader->coordinator.getMode(), Mode::off);
}

// A folder with the name of the lock file keeps the lock from being opened. Without the lock there
// must be no write, so leading fails, the mode stays Off and no leader file appears.
TEST_F (InstanceSyncCoordinatorTest, AnUnusableLockFileCountsAsALockNotObtained)
{
    // The framework would report success without locking; the coordinator skips the write.
    ASSERT_TRUE (lockFileFor (lockName).createDirectory().wasOk());

    auto leader = make ("doc-a:lead-a");
    EXPECT_FALSE (leader->coordinator.setMode (Mode::leader));
    EXPECT_EQ (leader->coordinator.getMode(), Mode::off);
    EXPECT_FALSE (leaderFile.existsAsFile());
}

// Publishing needs two things: an id to put into the record and a callback that supplies the
// content. Each coordinator lacks one of them.
TEST_F (InstanceSyncCoordinatorTest, NothingIsWrittenWithoutALeaderIdOrASnapshot)
{
    InstanceSyncCoordinator anonymous ({ leaderFile, lockName, {}, 2000, 100, 10000, 80 });
    anonymous.captureSnapshot = [] { return InstanceSync::SharedSnapshot { 0, makeObject ({}) }; };
    // Force overrides another leader's lease, but not a missing id.
    EXPECT_FALSE (anonymous.becomeLeader (true));

    // This one has an id, but captureSnapshot is never set.
    InstanceSyncCoordinator silent ({ leaderFile, lockName, "doc:lead", 2000, 100, 10000, 80 });
    EXPECT_FALSE (silent.setMode (Mode::leader));
    EXPECT_FALSE (leaderFile.existsAsFile());
}
