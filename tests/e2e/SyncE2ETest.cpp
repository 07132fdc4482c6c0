// Instance sync in a real LV2 host: two instances of the bundle, one switched to Leader and
// one to Follower through the host's syncMode parameter, a leader whose document the host
// replaces through the LV2 state interface (on the host's thread) while the follower polls,
// and both fed one timeline playing the same notes.

#include "Lv2TestHost.h"
#include "PluginStateText.h"
#include "tests/support/TestTime.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

using namespace velmoran::lv2host;

namespace
{
constexpr const char* kUri = "urn:tarvik:velmoran";
const int kWaitRounds = velmoran::test::waitLimitMs (2000) / 10; // 10 ms each
constexpr double kSampleRate = 48000.0;
constexpr int kBlock = 512;
constexpr double kBpm = 120.0;
constexpr double kBlockBeats = kBlock * kBpm / (60.0 * kSampleRate);

// The same state text with the document's sections and selection replaced.
std::string withSections (const std::string& stateText,
                          const std::vector<std::pair<const char*, const char*>>& sections,
                          int selected)
{
    auto root = stateRootOf (stateText);
    auto* document = root->getChildByName ("PersistentState");
    document->setAttribute ("selectedSectionViewIndex", selected);

    auto* chain = document->getChildByName ("Sections")->getChildByName ("SectionChain");
    chain->deleteAllChildElements();
    for (const auto& [name, progression] : sections)
    {
        auto* section = chain->createNewChildElement ("Section");
        section->setAttribute ("name", name);
        section->setAttribute ("progression", progression);
    }

    return withStateRoot (stateText, *root);
}

struct Instance
{
    Instance()
    {
        std::string error;
        ready = host.load (kUri, error) && host.instantiate (48000.0, 512, error);
        if (ready)
            host.run (512);
    }

    void setSyncMode (float mode)
    {
        host.queuePatchSet (std::string (kUri) + ":syncMode", mode);
        host.run (512);
    }

    /** Waits (running blocks) until the saved document satisfies the condition. */
    bool documentSatisfies (const std::function<bool (const juce::XmlElement&)>& condition)
    {
        for (int round = 0; round < kWaitRounds; ++round)
        {
            if (const auto root = stateRootOf (host.saveState()))
                if (const auto* document = root->getChildByName ("PersistentState"); document != nullptr && condition (*document))
                    return true;

            host.run (512);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        return false;
    }

    TestHost host { VELMORAN_BUNDLE_DIR };
    bool ready = false;
};

juce::String sectionText (const juce::XmlElement& document, int index, const char* attribute)
{
    const auto* chain = document.getChildByName ("Sections")->getChildByName ("SectionChain");
    const auto* section = chain != nullptr ? chain->getChildElement (index) : nullptr;
    return section != nullptr ? section->getStringAttribute (attribute) : juce::String();
}

int sectionCount (const juce::XmlElement& document)
{
    return document.getChildByName ("Sections")->getChildByName ("SectionChain")->getNumChildElements();
}

TransportPosition positionAt (double beat, bool playing = true)
{
    return positionAtBeat (beat, kBpm, kSampleRate, playing);
}

std::vector<std::string> notesOf (const BlockOutput& output)
{
    std::vector<std::string> notes;
    for (const auto& event : output.midi)
        notes.push_back (describeMidi (event));

    return notes;
}

/** Plays both instances from beat 0 on one timeline; the note events of every block, or an
    empty list when a block differed or nothing sounded. */
std::vector<std::string> playTogether (Instance& a, Instance& b, double beats)
{
    std::vector<std::string> all;
    for (double beat = 0.0; beat < beats; beat += kBlockBeats)
    {
        a.host.queuePosition (positionAt (beat));
        b.host.queuePosition (positionAt (beat));
        const auto notesA = notesOf (a.host.run (kBlock));
        const auto notesB = notesOf (b.host.run (kBlock));

        if (notesA != notesB)
            return {};

        all.insert (all.end(), notesA.begin(), notesA.end());
    }

    for (auto* instance : { &a, &b })
    {
        instance->host.queuePosition (positionAt (beats, false));
        instance->host.run (kBlock);
    }

    return all;
}
} // namespace

TEST (SyncE2E, FollowerMirrorsALeaderWhoseStateTheHostRestores)
{
    Instance leader;
    Instance follower;
    ASSERT_TRUE (leader.ready && follower.ready);

    std::string error;
    ASSERT_TRUE (leader.host.restoreState (withSections (leader.host.saveState(), { { "Intro", "C F G C" }, { "Verse", "Am F C G" } }, 0),
                                           error)) << error;

    leader.setSyncMode (1.0f);
    ASSERT_TRUE (leader.documentSatisfies ([] (const juce::XmlElement& d) { return d.getIntAttribute ("syncMode") == 1; }));

    follower.setSyncMode (2.0f);
    ASSERT_TRUE (follower.documentSatisfies ([] (const juce::XmlElement& d) {
        return d.getIntAttribute ("syncMode") == 2 && sectionCount (d) == 2 && sectionText (d, 1, "name") == "Verse";
    }));

    // The host replaces the leader's document on its own thread; the leader keeps its mode and
    // republishes, and the follower takes the new selection and sections.
    ASSERT_TRUE (leader.host.restoreState (withSections (leader.host.saveState(),
                                                         { { "Intro", "C F G C" }, { "Verse", "Dm G C C" }, { "Outro", "F C" } },
                                                         1),
                                           error)) << error;
    EXPECT_TRUE (leader.documentSatisfies ([] (const juce::XmlElement& d) { return d.getIntAttribute ("syncMode") == 1; }));

    EXPECT_TRUE (follower.documentSatisfies ([] (const juce::XmlElement& d) {
        return sectionCount (d) == 3 && d.getIntAttribute ("selectedSectionViewIndex") == 1
               && d.getStringAttribute ("progression") == "Dm G C C" && sectionText (d, 2, "name") == "Outro";
    }));

    // Both compile in the background; once they have, one timeline plays the same notes on both
    // (the leader's selected Verse, with its own chords).
    std::vector<std::string> played;
    for (int attempt = 0; attempt < velmoran::test::waitLimitMs (1000) / 20 && played.empty(); ++attempt)
    {
        played = playTogether (leader, follower, 8.0);
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    ASSERT_FALSE (played.empty()) << "leader and follower never played the same notes";
    const auto played2 = playTogether (leader, follower, 16.0);
    EXPECT_FALSE (played2.empty());

    // Switching the follower off gives it back its own (empty) document.
    follower.setSyncMode (0.0f);
    EXPECT_TRUE (follower.documentSatisfies ([] (const juce::XmlElement& d) {
        return d.getIntAttribute ("syncMode") == 0 && sectionCount (d) == 0;
    }));
}
