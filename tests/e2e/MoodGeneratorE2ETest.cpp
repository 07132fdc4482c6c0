// "Generate 5" as a user reaches it: the editor opened through the LV2 UI by the test host,
// the header's "Mood Generator" and the panel's "Generate 5" clicked with real X input. The
// plug-in then plays the new sections (a second instance restored from the saved document
// plays the same), and on a follower nothing changes.

#include "DemoDocument.h"
#include "EditorE2ESupport.h"
#include "Lv2TestHost.h"
#include "PluginStateText.h"
#include "tests/editor/support/XInput.h"
#include "tests/support/TestTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>

using namespace velmoran::lv2host;

namespace
{
constexpr const char* kUri = "urn:tarvik:velmoran";
constexpr double kSampleRate = 48000.0;
constexpr uint32_t kBlock = 512;
constexpr double kBpm = 120.0;
constexpr double kBlockBeats = kBlock * kBpm / (60.0 * kSampleRate);
constexpr double kPlayedBeats = 16.0;

// Centres of the controls on the editor's 600 x 860 canvas, which the window shows at 100 %.
const juce::Point<int> kMoodGeneratorButton{309, 27};
const juce::Point<int> kGenerateButton{390, 122};

void startWithDemoDocument (TestHost& host)
{
    std::string error;
    ASSERT_TRUE (host.load (kUri, error)) << error;
    ASSERT_TRUE (host.instantiate (kSampleRate, kBlock, error)) << error;
    const auto demo = withDemoDocument (host.saveState());
    ASSERT_FALSE (demo.empty());
    ASSERT_TRUE (host.restoreState (demo, error)) << error;
    host.activate();
    ASSERT_TRUE (waitUntilDocumentPlays (host, kSampleRate, kBlock));
}

// The generated note-ons and note-offs of channels 1 to 4 over the first beats of the
// timeline, block by block; the transport stops afterwards.
std::vector<std::string> playFromStart (TestHost& host)
{
    std::vector<std::string> played;
    const auto blocks = (int)std::ceil (kPlayedBeats / kBlockBeats);
    for (int i = 0; i < blocks; ++i)
    {
        host.queuePosition (positionAtBeat (i * kBlockBeats, kBpm, kSampleRate));
        for (const auto& event : host.run (kBlock).midi)
        {
            const auto kind = event.bytes.empty() ? 0 : event.bytes[0] & 0xf0;
            if ((kind == 0x80 || kind == 0x90) && (event.bytes[0] & 0x0f) < 4)
                played.push_back ("block " + std::to_string (i) + ", " + describeMidi (event));
        }
    }
    host.queuePosition (positionAtBeat (blocks * kBlockBeats, kBpm, kSampleRate, false));
    host.run (kBlock);
    return played;
}

std::unique_ptr<juce::XmlElement> documentOf (TestHost& host)
{
    auto root = stateRootOf (host.saveState());
    if (root == nullptr || root->getChildByName ("PersistentState") == nullptr)
        return {};
    return std::make_unique<juce::XmlElement> (*root->getChildByName ("PersistentState"));
}

// "name: progression" of every section of the saved document.
juce::StringArray sectionsOf (const juce::XmlElement& document)
{
    juce::StringArray sections;
    if (const auto* chain = document.getChildByName ("Sections")->getChildByName ("SectionChain"))
        for (const auto* section : chain->getChildIterator())
            sections.add (section->getStringAttribute ("name") + ": " + section->getStringAttribute ("progression"));
    return sections;
}

// Idles the editor (and runs blocks) until the saved document satisfies the condition. Each
// idle call pauses 10 ms.
bool documentSatisfies (TestHost& host, const std::function<bool (const juce::XmlElement&)>& condition)
{
    for (int round = 0; round < velmoran::test::waitLimitMs (500) / 10; ++round)
    {
        if (const auto document = documentOf (host); document != nullptr && condition (*document))
            return true;
        host.run (kBlock);
        host.idleEditor (1);
    }
    return false;
}

// A click on the editor's canvas with real X input; the host's idle delivers it.
void clickEditor (TestHost& host, juce::Point<int> canvasPoint)
{
    int x = 0, y = 0;
    ASSERT_TRUE (host.editorScreenPosition (x, y));
    velmoran::test::clickAtScreen (canvasPoint + juce::Point<int> (x, y), [&host] { host.idleEditor (3); });
    host.idleEditor (5);
}

// The editor as the screen shows it, as a PNG among the test's artefacts.
void saveScreenshot (TestHost& host, const std::string& name)
{
    const auto folder = std::filesystem::path (VELMORAN_ARTIFACT_DIR);
    std::filesystem::create_directories (folder);
    const auto ppm = folder / (name + ".ppm");
    std::string error;
    ASSERT_TRUE (host.screenshotEditor (ppm.string(), error)) << error;
    const auto image = velmoran::e2e::readPpm (ppm);
    std::filesystem::remove (ppm);

    const juce::File png (juce::String ((folder / (name + ".png")).string()));
    png.deleteFile();
    juce::FileOutputStream out (png);
    EXPECT_TRUE (image.isValid() && out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out));
}

class MoodGeneratorE2E : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!velmoran::test::hasXTest())
            GTEST_SKIP() << "no X11 display with XTest (the test command starts Xvfb)";

        velmoran::e2e::acknowledgeWelcome();
        startWithDemoDocument (host);
        if (HasFatalFailure())
            return;

        before = playFromStart (host);
        ASSERT_FALSE (before.empty());

        std::string error;
        ASSERT_TRUE (host.openEditor (error)) << error;
        host.idleEditor (30);

        clickEditor (host, kMoodGeneratorButton);
        ASSERT_TRUE (documentSatisfies (host, [] (const auto& d) { return d.getBoolAttribute ("moodVisible"); }))
            << "the mood panel did not open";
    }

    void TearDown() override
    {
        host.closeEditor();
        host.destroy();
    }

    TestHost host{VELMORAN_BUNDLE_DIR};
    std::vector<std::string> before;
};
} // namespace

TEST_F (MoodGeneratorE2E, GenerateFiveReplacesTheSectionsAndThePlugInPlaysTheNewChords)
{
    saveScreenshot (host, "mood-panel");
    clickEditor (host, kGenerateButton);

    const auto document = documentOf (host);
    ASSERT_NE (document, nullptr);
    const auto sections = sectionsOf (*document);
    ASSERT_GE (sections.size(), 1);
    ASSERT_LE (sections.size(), 5);
    for (int i = 0; i < sections.size(); ++i)
        EXPECT_TRUE (sections[i].startsWith (juce::String::charToString ((juce::juce_wchar) ('A' + i)) + ": "))
            << sections[i];
    EXPECT_EQ (document->getIntAttribute ("selectedSectionViewIndex"), 0);
    EXPECT_EQ ("A: " + document->getStringAttribute ("progression"), sections[0]) << "the first is edited";
    EXPECT_FALSE (document->getBoolAttribute ("moodVisible")) << "the panel closes";

    // A second instance restored from the saved document plays what the new sections sound like.
    TestHost twin (VELMORAN_BUNDLE_DIR);
    std::string error;
    ASSERT_TRUE (twin.load (kUri, error) && twin.instantiate (kSampleRate, kBlock, error)) << error;
    ASSERT_TRUE (twin.restoreState (host.saveState(), error)) << error;
    twin.activate();
    ASSERT_TRUE (waitUntilDocumentPlays (twin, kSampleRate, kBlock));
    const auto expected = playFromStart (twin);
    twin.destroy();
    EXPECT_NE (expected, before) << "the generated chords sound different from the demo's";

    // The first instance plays them as soon as its compile thread has published them.
    auto after = playFromStart (host);
    for (int attempt = 0; attempt < velmoran::test::waitLimitMs (500) / 20 && after != expected; ++attempt)
    {
        host.idleEditor (2);
        after = playFromStart (host);
    }
    EXPECT_EQ (after, expected);

    host.idleEditor (10);
    saveScreenshot (host, "mood-generated");
}

// The panel was opened before the instance became a follower; whether it is still showing or
// the follower's document has closed it, pressing where "Generate 5" was changes nothing.
TEST_F (MoodGeneratorE2E, OnAFollowerGenerateFiveChangesNothing)
{
    host.queuePatchSet (std::string (kUri) + ":syncMode", 2.0f);
    ASSERT_TRUE (documentSatisfies (host, [] (const auto& d) { return d.getIntAttribute ("syncMode") == 2; }));
    host.idleEditor (10);

    const auto document = documentOf (host);
    ASSERT_NE (document, nullptr);
    const auto sectionsBefore = sectionsOf (*document);
    ASSERT_FALSE (sectionsBefore.isEmpty());
    EXPECT_TRUE (sectionsBefore[0].startsWith ("Verse: "));
    const auto playedBefore = playFromStart (host);

    clickEditor (host, kGenerateButton);
    host.idleEditor (20);

    EXPECT_EQ (sectionsOf (*documentOf (host)), sectionsBefore);
    EXPECT_EQ (playFromStart (host), playedBefore);
    saveScreenshot (host, "mood-follower");
}
