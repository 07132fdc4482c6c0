// Instance sync between real processes: the leader file and the inter-process lock are shared
// by processes, and the lock excludes other processes only. A helper program runs the second
// VelmoranProcessor (or holds the lock) in a configuration folder of the test's own.

#include "processor/InstanceSyncCoordinator.h"
#include "tests/processor/InstanceSyncTestSupport.h"
#include "tests/processor/JsonTestSupport.h"
#include "tests/processor/sync/SyncHelperInstance.h"
#include "tests/support/TestTime.h"

#include <gtest/gtest.h>

using namespace velmoran::test;
using InstanceSync::Mode;

namespace
{
// The three sections differ in voicings, legato, octaves and shimmer mode, and some leave out
// "bpm" or "shimmer_octave", so a field that is lost or taken from the wrong section shows in the
// comparison.
constexpr const char* kProject = R"({
  "activeSectionIndex": 0,
  "sections": [
    { "name": "Intro", "progression": "C F", "scale": "C Major", "bpm": 90,
      "bass_voicing": "Smooth", "body_voicing": "Smooth", "shimmer_voicing": "Smooth",
      "arrangement": { "bass_legato": false, "body_legato": true, "shimmer_legato": true, "bass_add_octave": false,
                       "bass_add_fifth": false, "body_add_root": true, "body_add_fifth": true, "body_with_shimmer": false,
                       "bass_octave": 0, "body_octave": 0, "shimmer_mode": "Off" } },
    { "name": "Verse", "progression": "Am:2 G:2", "scale": "A Minor",
      "bass_voicing": "Bassist", "body_voicing": "Pianist", "shimmer_voicing": "Jazz",
      "arrangement": { "bass_legato": true, "body_legato": false, "shimmer_legato": true, "bass_add_octave": true,
                       "bass_add_fifth": false, "body_add_root": true, "body_add_fifth": false, "body_with_shimmer": false,
                       "bass_octave": -1, "body_octave": 1, "shimmer_mode": "Top", "shimmer_octave": 2 } },
    { "name": "Chorus", "progression": "F G C C", "scale": "C Major",
      "bass_voicing": "Smooth", "body_voicing": "Guitarist", "shimmer_voicing": "Smooth",
      "arrangement": { "bass_legato": false, "body_legato": true, "shimmer_legato": true, "bass_add_octave": false,
                       "bass_add_fifth": true, "body_add_root": true, "body_add_fifth": true, "body_with_shimmer": true,
                       "bass_octave": 0, "body_octave": 0, "shimmer_mode": "Halo", "shimmer_octave": 1 } }
  ]
})";

// Parses anew on each call. A var shares its object when copied, so a test that edits the result
// in place must not get the same one as another caller.
juce::var project()
{
    return juce::JSON::parse (kProject);
}

class InstanceSyncProcessTest : public ::testing::Test
{
protected:
    // Both processes must use this one folder, since the leader file in it is how they find each
    // other; each helper is given its path.
    ScopedConfigurationFolder configuration;
};
} // namespace

TEST_F (InstanceSyncProcessTest, FollowerInAnotherProcessMirrorsTheLeader)
{
    VelmoranProcessor leader;
    ASSERT_TRUE (leader.applyPortableProject (project()).wasOk());
    ASSERT_TRUE (leader.setSyncMode (Mode::leader));
    ASSERT_TRUE (configuration.leaderFile().existsAsFile());

    HelperInstance follower (configuration.path());
    ASSERT_TRUE (follower.isReady());
    // Noted before following starts, to show later that mirroring the leader's project doesn't
    // replace it.
    const auto ownId = follower.status()["syncInstanceId"].toString();
    ASSERT_TRUE (follower.setMode (Mode::follower));

    // Exports the leader's project anew on each call, so the same check still holds after the
    // leader has changed. The mode is compared too, because equal projects alone wouldn't show
    // that the helper is still following.
    const auto mirrors = [&leader] (const juce::var& status) {
        return static_cast<int> (status["syncMode"]) == static_cast<int> (Mode::follower)
               && sameJson (status["project"], leader.exportPortableProject());
    };
    EXPECT_TRUE (follower.waitForStatus (mirrors)) << juce::JSON::toString (follower.status());

    // A change of the selected section reaches the follower with that section's texts.
    leader.setSelectedSectionViewIndex (1);
    // "Am:2 G:2" is the progression of section 1, "Verse". The helper reports its progression
    // apart from the project, so this checks the selected section's own text as well.
    EXPECT_TRUE (follower.waitForStatus ([&] (const juce::var& status) {
        return mirrors (status) && status["progression"].toString() == "Am:2 G:2";
    })) << juce::JSON::toString (follower.status());

    // So does a change inside a section, and the playback mode.
    auto changed = project();
    // Edits the section in place: the var returned by the index refers to the same object that
    // "changed" holds.
    changed["sections"][2].getDynamicObject()->setProperty ("bass_voicing", "Jazz");
    changed.getDynamicObject()->setProperty ("sectionPlaybackMode", "advanceSections");
    ASSERT_TRUE (leader.applyPortableProject (changed).wasOk());
    EXPECT_TRUE (follower.waitForStatus (mirrors)) << juce::JSON::toString (follower.status());
    EXPECT_EQ (follower.status()["syncInstanceId"].toString(), ownId) << "a follower keeps its own identity";

    // Leaving Follower gives the follower its own (empty) document back.
    ASSERT_TRUE (follower.setMode (Mode::off));
    // This helper was never given a project of its own, so any section left here would be the
    // leader's.
    EXPECT_EQ (follower.status()["project"]["sections"].size(), 0);
    EXPECT_EQ (static_cast<int> (follower.status()["syncMode"]), static_cast<int> (Mode::off));
}

TEST_F (InstanceSyncProcessTest, LeadershipIsSharedAcrossProcessesAndTheFileLeavesWithItsLeader)
{
    HelperInstance first (configuration.path());
    ASSERT_TRUE (first.isReady());
    ASSERT_TRUE (first.setMode (Mode::leader));

    {
        // Another process cannot lead while the lease runs; a forced take-over can.
        VelmoranProcessor second;
        // This processor lives in a block of its own because its destruction at the closing brace
        // is what the file check after the block looks at.
        EXPECT_TRUE (second.hasActiveExternalLeader());
        EXPECT_FALSE (second.setSyncMode (Mode::leader));
        EXPECT_EQ (second.getSyncMode(), Mode::off);
        // The refusal must leave the document at Off too, not just the running mode, since the
        // document is what gets saved.
        EXPECT_EQ (second.copyPersistentState().syncMode, static_cast<int> (Mode::off));

        ASSERT_TRUE (second.takeOverSyncLeadership());
        EXPECT_EQ (second.getSyncMode(), Mode::leader);
        EXPECT_FALSE (second.hasActiveExternalLeader());

        const auto secondId = second.copyPersistentState().syncInstanceId;
        // Reads the file again on each call, so the later check sees what is there after the first
        // leader has quit.
        const auto leaderId = [this] { return juce::JSON::parse (configuration.leaderFile().loadFileAsString())["leaderId"].toString(); };
        // The ID in the file has more text after the instance ID and a colon, so only the
        // beginning is compared.
        EXPECT_TRUE (leaderId().startsWith (secondId + ":"));

        // The first leader finds the file taken at its next renewal and steps down...
        EXPECT_TRUE (first.waitForStatus ([] (const juce::var& status) { return static_cast<int> (status["syncMode"]) == 0; }));

        // ...and unloading it leaves the new leader's file alone.
        ASSERT_TRUE (first.quit());
        ASSERT_TRUE (configuration.leaderFile().existsAsFile());
        EXPECT_TRUE (leaderId().startsWith (secondId + ":"));
    }

    EXPECT_FALSE (configuration.leaderFile().existsAsFile()) << "unloading the leader deletes its own file";

    // A new leader needs no forced take-over now that the file is gone. This time the leader quits
    // in the other process, so its own shutdown has to delete the file.
    HelperInstance third (configuration.path());
    ASSERT_TRUE (third.isReady());
    ASSERT_TRUE (third.setMode (Mode::leader));
    ASSERT_TRUE (configuration.leaderFile().existsAsFile());
    ASSERT_TRUE (third.quit());
    EXPECT_FALSE (configuration.leaderFile().existsAsFile());
}

TEST_F (InstanceSyncProcessTest, WritersGiveUpAfterEightyMillisecondsWhileAnotherProcessHoldsTheLock)
{
    // A name of its own keeps this lock apart from those of other tests and running instances.
    const auto lockName = uniqueLockName();
    const auto leaderFile = configuration.leaderFile();
    // A destructor removes the lock file even when an assertion returns early. Declared before the
    // child process and the coordinator, it is destroyed after both.
    struct RemoveLockFile
    {
        juce::String name;
        ~RemoveLockFile() { lockFileFor (name).deleteFile(); }
    } const removeLockFile { lockName };

    // Held until well after this process has made its attempt, however busy the machine.
    const auto holdMs = juce::String (waitLimitMs (150));
    juce::ChildProcess holder;
    // The output has to be captured, because the helper's "locked" is the signal that the test
    // waits for.
    ASSERT_TRUE (holder.start (juce::StringArray { VELMORAN_SYNC_HELPER, "hold-lock", lockName, holdMs },
                               juce::ChildProcess::wantStdOut));
    char buffer[16] = {};
    // The read waits for the helper's output, which is printed and flushed only once the lock has
    // been entered. Six bytes are "locked" without its line end.
    ASSERT_GT (holder.readProcessOutput (buffer, 6), 0);
    ASSERT_EQ (juce::String (buffer, 6), juce::String ("locked"));

    InstanceSync::InstanceSyncCoordinator coordinator ({ leaderFile, lockName, "doc:lead", 2000, 100, 10000, 80 });
    // Set before the first attempt to lead. An empty project will do, as only the existence of the
    // leader file is checked here.
    coordinator.captureSnapshot = [] { return InstanceSync::SharedSnapshot { 0, makeObject ({}) }; };

    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (coordinator.becomeLeader (true));
    const auto waited = juce::Time::getMillisecondCounterHiRes() - started;
    // Just under the 80 ms limit, to allow for timer inaccuracy. An attempt that gave up at once
    // would fail here, and one that waited without limit would fail the next check.
    EXPECT_GE (waited, 75.0);
    EXPECT_LT (waited, scaledBoundMs (1000.0));
    // No leader file may be written without the lock.
    EXPECT_FALSE (leaderFile.existsAsFile());

    // The helper releases the lock before it exits, so after this wait the same coordinator can
    // lead: a failed attempt doesn't spoil it for later ones.
    EXPECT_TRUE (holder.waitForProcessToFinish (waitLimitMs (5000)));
    EXPECT_TRUE (coordinator.becomeLeader (false));
    EXPECT_TRUE (leaderFile.existsAsFile());
}
