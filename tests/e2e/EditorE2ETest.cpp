// The plug-in's editor as a host shows it: opened through the LV2 UI by the test host in a
// real X11 server, with the demo document, and closed while the host plays.

#include "DemoDocument.h"
#include "EditorE2ESupport.h"
#include "Lv2TestHost.h"
#include "PluginStateText.h"
#include "tests/editor/support/XInput.h"
#include "tests/support/TestTime.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

using namespace velmoran::lv2host;
using velmoran::e2e::acknowledgeWelcome;
using velmoran::e2e::readPpm;

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr uint32_t kBlock = 512;

constexpr uint32_t kBackground = 0x1E1E2E;
constexpr uint32_t kCard = 0x313244;
constexpr uint32_t kOutline = 0x585B70;

// Where the editor's layout puts its background, cards and outlines at 100 %, whatever the
// document holds.
struct Probe
{
    const char* what;
    int x;
    int y;
    uint32_t rgb;
};

constexpr Probe kLayoutProbes[] = {
    {"background between title and header buttons", 200, 30, kBackground},
    {"header divider", 300, 55, kOutline},
    {"sections card outline", 200, 104, kOutline},
    {"sections card, under the section name", 100, 189, kCard},
    {"output card", 372, 120, kCard},
    {"arrangement card outline", 300, 198, kOutline},
    {"arrangement card, under the knobs", 300, 282, kCard},
    {"piano roll border", 300, 294, kOutline},
    {"status card outline", 300, 814, kOutline},
    {"status card, between hover text and scale button", 496, 828, kCard},
    {"background under the status card", 300, 850, kBackground},
};

bool hasDisplay()
{
    return std::getenv ("DISPLAY") != nullptr;
}

// A host with the plug-in playing the demo document (not yet started).
void startWithDemoDocument (TestHost& host)
{
    std::string error;
    ASSERT_TRUE (host.load ("urn:tarvik:velmoran", error)) << error;
    ASSERT_TRUE (host.instantiate (kSampleRate, kBlock, error)) << error;
    const auto demo = withDemoDocument (host.saveState());
    ASSERT_FALSE (demo.empty());
    ASSERT_TRUE (host.restoreState (demo, error)) << error;
    host.activate();
}

bool near (juce::Colour actual, uint32_t rgb)
{
    const auto expected = juce::Colour (0xFF000000 | rgb);
    const auto close = [] (int a, int b) { return std::abs (a - b) <= 3; };
    return close (actual.getRed(), expected.getRed()) && close (actual.getGreen(), expected.getGreen()) &&
           close (actual.getBlue(), expected.getBlue());
}

int countNotes (const BlockOutput& output)
{
    int notes = 0;
    for (const auto& event : output.midi)
        if (event.bytes.size() == 3 && (event.bytes[0] & 0xF0) == 0x90 && event.bytes[2] > 0)
            ++notes;
    return notes;
}
} // namespace

TEST (Editor, OpensThroughTheLv2UiWithItsLayoutAtOneHundredPercent)
{
    if (!hasDisplay())
        GTEST_SKIP() << "no X11 display (the test command starts Xvfb)";

    acknowledgeWelcome();
    TestHost host (VELMORAN_BUNDLE_DIR);
    startWithDemoDocument (host);
    ASSERT_TRUE (waitUntilDocumentPlays (host, kSampleRate, kBlock)); // the chords for the piano roll
    std::string error;
    ASSERT_TRUE (host.openEditor (error)) << error;
    host.idleEditor (60); // several refreshes of 33 ms

    int width = 0, height = 0;
    ASSERT_TRUE (host.editorSize (width, height));
    EXPECT_EQ (width, 600);
    EXPECT_EQ (height, 860);

    std::filesystem::create_directories (VELMORAN_ARTIFACT_DIR);
    const auto ppm = std::filesystem::path (VELMORAN_ARTIFACT_DIR) / "editor.ppm";
    ASSERT_TRUE (host.screenshotEditor (ppm.string(), error)) << error;
    const auto image = readPpm (ppm);
    ASSERT_TRUE (image.isValid());
    ASSERT_EQ (image.getWidth(), 600);

    {
        const juce::File png (juce::String ((std::filesystem::path (VELMORAN_ARTIFACT_DIR) / "editor.png").string()));
        png.deleteFile();
        juce::FileOutputStream out (png);
        ASSERT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out));
    }

    for (const auto& probe : kLayoutProbes)
        EXPECT_TRUE (near (image.getPixelAt (probe.x, probe.y), probe.rgb))
            << probe.what << " at (" << probe.x << ", " << probe.y << ") is "
            << image.getPixelAt (probe.x, probe.y).toDisplayString (false);

    // The demo's chords reached the piano roll: its grid holds more than its own background.
    juce::Colour gridBackground = image.getPixelAt (20, 780);
    int notePixels = 0;
    for (int y = 380; y < 800; y += 2)
        if (image.getPixelAt (300, y) != gridBackground)
            ++notePixels;
    EXPECT_GT (notePixels, 3) << "no chord notes in the piano roll";

    host.closeEditor();
    host.destroy();
}

TEST (Editor, TheFirstOpeningShowsTheWelcomeOverTheEditor)
{
    if (!hasDisplay())
        GTEST_SKIP() << "no X11 display (the test command starts Xvfb)";

    std::filesystem::remove_all (std::filesystem::path (std::getenv ("HOME")) / ".config" / "TARVIK");
    TestHost host (VELMORAN_BUNDLE_DIR);
    startWithDemoDocument (host);
    std::string error;
    ASSERT_TRUE (host.openEditor (error)) << error;
    host.idleEditor (30);

    // The welcome's scrim (0xd8070911) lies over the whole editor, header included.
    const auto header = host.editorPixel (200, 30);
    ASSERT_TRUE (header.has_value());
    EXPECT_TRUE (near (juce::Colour (0xFF000000 | *header), 0x0A0C15)) << std::hex << *header;

    host.closeEditor();
    host.destroy();
}

TEST (Editor, ClosesWhileTheHostPlaysAndPlaybackGoesOn)
{
    if (!hasDisplay())
        GTEST_SKIP() << "no X11 display (the test command starts Xvfb)";

    acknowledgeWelcome();
    TestHost host (VELMORAN_BUNDLE_DIR);
    startWithDemoDocument (host);
    ASSERT_TRUE (waitUntilDocumentPlays (host, kSampleRate, kBlock));
    std::string error;
    ASSERT_TRUE (host.openEditor (error)) << error;

    host.queuePosition (positionAtBeat (0.0, 120.0, kSampleRate));
    int notesWhileOpen = 0;
    for (int i = 0; i < 100; ++i) // about a second, the editor refreshing in between
    {
        notesWhileOpen += countNotes (host.run (kBlock));
        host.idleEditor (1);
    }
    EXPECT_GT (notesWhileOpen, 0);

    host.closeEditor();

    int notesAfterClosing = 0;
    for (int i = 0; i < 200; ++i)
        notesAfterClosing += countNotes (host.run (kBlock));
    EXPECT_GT (notesAfterClosing, 0) << "the host keeps playing the arrangement without the editor";

    host.queuePosition (positionAtBeat (6.0, 120.0, kSampleRate, false));
    host.run (kBlock);
    host.destroy();
}

namespace
{
// Where the editor's controls sit at 100 %, in the host's window at the screen's origin.
constexpr juce::Point<int> kAllPill{404, 142}, kBassPill{453, 142}, kBodyPill{503, 142};
constexpr juce::Point<int> kBodyOctaveKnob{185, 240}, kBodyVoicingKnob{310, 240}, kBodyRootButton{385, 226};

// The notes of the first chord, from a fresh start at beat 0 after a stop.
SoundingNotes firstChord (TestHost& host)
{
    host.queuePosition (positionAtBeat (0.0, 120.0, kSampleRate, false));
    host.run (kBlock);
    SoundingNotes sounding;
    host.queuePosition (positionAtBeat (0.0, 120.0, kSampleRate));
    for (const auto& event : host.run (kBlock).midi)
        sounding.apply (event.bytes);
    return sounding;
}

// Plays the first chord again and again until it sounds as expected (the editor's change
// reaches playback through the plug-in's message and compile threads).
bool playsUntil (TestHost& host, const std::function<bool (const SoundingNotes&)>& expected)
{
    // Each idle call pauses 10 ms.
    for (int attempt = 0; attempt < velmoran::test::waitLimitMs (750) / 10; ++attempt)
    {
        if (expected (firstChord (host)))
            return true;
        host.idleEditor (1);
    }
    return false;
}

std::vector<int> unionOf (const SoundingNotes& sounding, std::initializer_list<int> channels)
{
    std::set<int> all;
    for (const auto channel : channels)
        for (const auto note : sounding.on (channel))
            all.insert (note);
    return {all.begin(), all.end()};
}

struct SavedValues
{
    int document = -1;  // the document's field
    int parameter = -1; // the host parameter of the same name, when there is one
};

SavedValues saved (TestHost& host, const char* field)
{
    SavedValues values;
    const auto root = stateRootOf (host.saveState());
    if (root == nullptr)
        return values;
    if (const auto* document = root->getChildByName ("PersistentState"))
        values.document = document->getIntAttribute (field, -1);
    if (const auto* parameter = root->getChildByAttribute ("id", field))
        values.parameter = (int)std::lround (parameter->getDoubleAttribute ("value"));
    return values;
}
} // namespace

TEST (Editor, ArrangementAndOutputClicksReachTheDocumentTheHostParameterAndThePlayedNotes)
{
    if (!hasDisplay() || !velmoran::test::hasXTest())
        GTEST_SKIP() << "no X11 display with XTest (the test command starts Xvfb)";

    acknowledgeWelcome();
    TestHost host (VELMORAN_BUNDLE_DIR);
    startWithDemoDocument (host);
    ASSERT_TRUE (waitUntilDocumentPlays (host, kSampleRate, kBlock));
    std::string error;
    ASSERT_TRUE (host.openEditor (error)) << error;
    host.idleEditor (30);

    const auto channelOneIs = [] (std::initializer_list<int> layers)
    { return [layers] (const SoundingNotes& s) { return !s.on (2).empty() && s.on (1) == unionOf (s, layers); }; };
    ASSERT_TRUE (playsUntil (host, channelOneIs ({2, 3, 4}))) << "All plays every layer on channel 1";

    // The pills: Bass alone, then Bass and Body, then All again.
    struct PillStep
    {
        juce::Point<int> pill;
        int mode;
        std::initializer_list<int> layers;
    };
    for (const auto& step :
         {PillStep{kBassPill, 1, {2}}, PillStep{kBodyPill, 4, {2, 3}}, PillStep{kAllPill, 0, {2, 3, 4}}})
    {
        SCOPED_TRACE (step.mode);
        velmoran::test::clickAtScreen (step.pill);
        EXPECT_TRUE (playsUntil (host, channelOneIs (step.layers))) << firstChord (host).describe();
        const auto values = saved (host, "outputLayerMode");
        EXPECT_EQ (values.document, step.mode);
        EXPECT_EQ (values.parameter, step.mode);
    }

    // Body octave up: channel 3 moves up by whole octaves, the other layers stay.
    const auto before = firstChord (host);
    velmoran::test::dragOnScreen (kBodyOctaveKnob, kBodyOctaveKnob - juce::Point<int> (0, 40), 10);
    const auto octave = [&] { return saved (host, "bodyOctave").document; };
    ASSERT_TRUE (playsUntil (host, [&] (const SoundingNotes& s) { return s.on (3) != before.on (3); }));
    const auto raised = firstChord (host);
    EXPECT_GT (octave(), 0);
    ASSERT_EQ (raised.on (3).size(), before.on (3).size());
    for (size_t i = 0; i < raised.on (3).size(); ++i)
        EXPECT_EQ (raised.on (3)[i], before.on (3)[i] + 12 * octave());
    EXPECT_EQ (raised.on (2), before.on (2));

    // Body without its root: a layer toggle changes channel 3 only.
    velmoran::test::clickAtScreen (kBodyRootButton);
    ASSERT_TRUE (playsUntil (host, [&] (const SoundingNotes& s) { return s.on (3) != raised.on (3); }));
    EXPECT_EQ (saved (host, "arrangeBodyAddRoot").document, 0);
    EXPECT_EQ (firstChord (host).on (2), before.on (2));

    // Another Body voicing: the document and its host parameter follow, and so does channel 3.
    const auto voiced = firstChord (host);
    const auto voicing = saved (host, "bodyVoicing");
    velmoran::test::dragOnScreen (kBodyVoicingKnob, kBodyVoicingKnob + juce::Point<int> (0, 60), 10);
    ASSERT_TRUE (playsUntil (host, [&] (const SoundingNotes& s) { return s.on (3) != voiced.on (3); }))
        << firstChord (host).describe();
    const auto changed = saved (host, "bodyVoicing");
    EXPECT_NE (changed.document, voicing.document);
    EXPECT_EQ (changed.parameter, changed.document);

    host.idleEditor (5);
    std::filesystem::create_directories (VELMORAN_ARTIFACT_DIR);
    const auto ppm = std::filesystem::path (VELMORAN_ARTIFACT_DIR) / "editor-after-controls.ppm";
    EXPECT_TRUE (host.screenshotEditor (ppm.string(), error)) << error;

    host.queuePosition (positionAtBeat (0.0, 120.0, kSampleRate, false));
    host.run (kBlock);
    host.closeEditor();
    host.destroy();
}

TEST (Editor, AChordHeldInThePianoRollSoundsItsPreviewUntilTheRelease)
{
    if (!hasDisplay() || !velmoran::test::hasXTest())
        GTEST_SKIP() << "no X11 display with XTest (the test command starts Xvfb)";

    acknowledgeWelcome();
    TestHost host (VELMORAN_BUNDLE_DIR);
    startWithDemoDocument (host);
    ASSERT_TRUE (waitUntilDocumentPlays (host, kSampleRate, kBlock)); // the first compile
    std::string error;
    ASSERT_TRUE (host.openEditor (error)) << error;
    for (int i = 0; i < 30; ++i) // the editor's first refreshes
    {
        host.run (kBlock);
        host.idleEditor (1);
    }

    // The host's window lies at the screen's origin; at 100 % the piano roll's grid starts at
    // (10, 294) and the verse's second chord (Am) spans about x 145 to 280.
    const juce::Point<int> secondChord{220, 400};
    SoundingNotes sounding;
    std::vector<std::vector<uint8_t>> noteOns;
    const auto play = [&] (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            host.idleEditor (1);
            for (const auto& event : host.run (kBlock).midi)
            {
                sounding.apply (event.bytes);
                if (event.bytes.size() == 3 && (event.bytes[0] & 0xF0) == 0x90 && event.bytes[2] > 0)
                    noteOns.push_back (event.bytes);
            }
        }
    };

    velmoran::test::pressAtScreen (secondChord);
    play (2);
    EXPECT_TRUE (noteOns.empty()) << "nothing sounds before the hold";
    play (40); // well past the 250 ms hold
    for (int i = 0; i < velmoran::test::waitLimitMs (100) / 10 && noteOns.empty(); ++i)
        play (1); // a busy machine may take longer to run the hold's timer
    ASSERT_FALSE (noteOns.empty()) << "the held chord sounds";

    for (const auto& bytes : noteOns)
    {
        EXPECT_EQ (bytes[2], 100) << "preview velocity";
        EXPECT_LE ((bytes[0] & 0x0F) + 1, 4) << "channels 1 to 4 only";
    }
    // All layers on channel 1, and the bass and body on channels 2 and 3: the notes of the
    // verse's second chord, A minor.
    const auto channelOne = sounding.on (1);
    EXPECT_FALSE (sounding.on (2).empty()) << sounding.describe();
    EXPECT_FALSE (sounding.on (3).empty()) << sounding.describe();
    for (auto channel : {2, 3, 4})
        for (auto note : sounding.on (channel))
            EXPECT_NE (std::find (channelOne.begin(), channelOne.end(), note), channelOne.end())
                << "channel " << channel << " note " << note << " is missing on channel 1";
    std::set<int> pitchClasses;
    for (auto note : channelOne)
        pitchClasses.insert (note % 12);
    EXPECT_EQ (pitchClasses, (std::set<int>{0, 4, 9})) << sounding.describe();

    velmoran::test::releaseAtScreen();
    play (5);
    EXPECT_EQ (sounding.describe(), "") << "the release ends the audition";

    host.closeEditor();
    host.destroy();
}
