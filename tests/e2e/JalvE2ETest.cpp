// Velmoran in jalv, an LV2 host nobody here wrote, on a JACK server of the test's own. A JACK
// client of ours is the timebase master (bars, beats and ticks, as sequencers send them) and
// plays a note into jalv; another records what jalv's instance of the plug-in plays. The
// demo document, loaded the way jalv loads a saved state, must play the same notes on every
// channel as the test host plays for the same transport, within one JACK period: through a
// relocation while rolling, Auto-Advance into the second section, a tempo change and a stop.

#include "DemoDocument.h"
#include "Lv2TestHost.h"
#include "RealHostSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace velmoran::e2e;

namespace
{
constexpr const char* kUri = "urn:tarvik:velmoran";

jack_nframes_t seconds (double s)
{
    return static_cast<jack_nframes_t> (s * kSampleRate);
}

bool isGeneratedNoteOn (const MidiEvent& event)
{
    return (event.bytes[0] & 0xf0) == 0x90 && (event.bytes[0] & 0x0f) < 4 && event.bytes[2] > 0;
}
} // namespace

TEST (Jalv, PlaysTheDemoDocumentAsTheTestHostDoes)
{
    ASSERT_TRUE (std::filesystem::exists (VELMORAN_JALV))
        << "jalv is missing: scripts/install-packages.sh --tests installs it";
    const auto folder = std::filesystem::temp_directory_path() / "jalv-e2e";
    std::filesystem::create_directories (folder);

    // The demo document, saved as jalv saves a session's state.
    std::string error;
    velmoran::lv2host::TestHost saver (VELMORAN_BUNDLE_DIR);
    ASSERT_TRUE (saver.load (kUri, error) && saver.instantiate (kSampleRate, kPeriod, error)) << error;
    const auto demoState = velmoran::lv2host::withDemoDocument (saver.saveState());
    ASSERT_FALSE (demoState.empty());
    ASSERT_TRUE (saver.restoreState (demoState, error)) << error;
    ASSERT_TRUE (saver.saveStateToFolder ((folder / "state").string(), error)) << error;
    saver.destroy();

    JackServer server;
    ASSERT_TRUE (server.start (folder.string(), error)) << error;

    // 120 bpm, and 150 from the middle of the second section (transport 9 s, beat 18) on.
    const TempoMap tempo{120.0, seconds (9.0), 150.0};
    JackRig rig;
    ASSERT_TRUE (rig.open (server.name(), tempo, error)) << error;

    auto environment = server.clientEnvironment();
    environment["LV2_PATH"] = std::filesystem::path (VELMORAN_BUNDLE_DIR).parent_path().string();
    HostProcess jalv;
    ASSERT_TRUE (jalv.start ({VELMORAN_JALV, "-x", "-n", "velmoran-jalv", "-l", (folder / "state").string(), kUri},
                             environment, (folder / "jalv.log").string(), error))
        << error;
    ASSERT_TRUE (rig.connect ("velmoran-clock:out", "velmoran-jalv:in", error)) << error << "\n" << jalv.output();
    ASSERT_TRUE (rig.connect ("velmoran-jalv:out", "velmoran-recorder:in", error)) << error << "\n" << jalv.output();

    // Ready once jalv's plug-in plays the document: a short roll until the first chord sounds.
    rig.locate (0);
    rig.start();
    const auto heardAChord = [&]
    {
        const auto events = rig.recorded();
        return std::any_of (events.begin(), events.end(), isGeneratedNoteOn);
    };
    ASSERT_TRUE (rig.waitFor (heardAChord)) << "jalv never played the document\n" << jalv.output();
    rig.stop();
    ASSERT_TRUE (rig.waitFor ([&] { return !rig.isRolling(); }));
    rig.locate (0);
    ASSERT_TRUE (rig.waitCycles (10));
    rig.startRecording();

    // The session: a note played in through jalv, a relocation back while rolling, the second
    // section by Auto-Advance, the tempo change, a stop.
    rig.start();
    ASSERT_TRUE (rig.waitFor ([&] { return rig.isRolling() && rig.transportFrame() >= seconds (0.5); }));
    rig.send ({0x9f, 72, 90});
    ASSERT_TRUE (rig.waitFor ([&] { return rig.transportFrame() >= seconds (1.5); }));
    rig.send ({0x8f, 72, 0});
    ASSERT_TRUE (rig.waitFor ([&] { return rig.transportFrame() >= seconds (3.0); }));
    rig.locate (seconds (6.0));
    ASSERT_TRUE (
        rig.waitFor ([&] { return rig.transportFrame() >= seconds (6.0) && rig.transportFrame() < seconds (7.0); }));
    ASSERT_TRUE (rig.waitFor ([&] { return rig.transportFrame() >= seconds (10.5); }));
    rig.stop();
    ASSERT_TRUE (rig.waitFor ([&] { return !rig.isRolling(); }));
    ASSERT_TRUE (rig.waitCycles (40));

    const auto cycles = rig.cycles();
    const auto recorded = rig.recorded();
    const auto played = rig.played();
    jalv.stop();
    ASSERT_FALSE (cycles.empty());

    const auto expected = playThroughTestHost (demoState, cycles, played, tempo, error);
    ASSERT_TRUE (error.empty()) << error;
    const auto heard = heardFrom (recorded, cycles.front().cycle);

    // The session did what it claims: both sections, the relocation, the new tempo, the stop.
    const auto rolledPast = [&] (jack_nframes_t frame)
    {
        return std::any_of (cycles.begin(), cycles.end(),
                            [&] (const auto& c) { return c.rolling && c.transportFrame >= frame; });
    };
    EXPECT_TRUE (rolledPast (seconds (8.0)) && rolledPast (seconds (9.5)));
    EXPECT_FALSE (cycles.back().rolling);
    // After the relocation to beat 12 the Verse plays only its G; F is the Chorus's first chord.
    EXPECT_TRUE (std::any_of (expected.begin(), expected.end(),
                              [] (const auto& m) { return m.bytes[0] == 0x91 && (m.bytes[1] % 12) == 5; }))
        << "Auto-Advance never reached the Chorus";
    EXPECT_GT (expected.size(), 100u);

    // Channels 1 to 4 as the test host plays them, channel 16 passed through unchanged.
    EXPECT_EQ (compareByChannel (heard, expected, kPeriod), "");
    EXPECT_EQ (std::count_if (heard.begin(), heard.end(), [] (const auto& m) { return (m.bytes[0] & 0x0f) == 15; }), 2);

    // Nothing sounds after the stop, and nothing starts.
    EXPECT_EQ (soundingAtEnd (heard), "");
    const auto lastRolling = std::find_if (cycles.rbegin(), cycles.rend(), [] (const auto& c) { return c.rolling; });
    ASSERT_NE (lastRolling, cycles.rend());
    const auto stoppedFrom = static_cast<int64_t> (lastRolling->cycle - cycles.front().cycle) + 2 * kPeriod;
    EXPECT_TRUE (std::none_of (heard.begin(), heard.end(),
                               [&] (const auto& m) { return m.frame >= stoppedFrom && (m.bytes[0] & 0xf0) == 0x90; }));
}
