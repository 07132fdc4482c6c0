// The processor in a real LV2 host (lilv): its parameters as the bundle describes them, host
// patch:Set messages reaching the document, the session state saved and restored through the
// LV2 state interface, and instances loaded and unloaded while their timers run or a long
// progression compiles.

#include "Lv2TestHost.h"
#include "PluginStateText.h"
#include "tests/support/LongProgression.h"
#include "tests/support/TestTime.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>

#include <chrono>
#include <map>
#include <cmath>
#include <thread>

using namespace velmoran::lv2host;

namespace
{
constexpr const char* kUri = "urn:tarvik:velmoran";

// Builds the key that both the bundle's parameter list and patch:Set messages use, so
// "bodyVoicing" becomes "urn:tarvik:velmoran:bodyVoicing". The colon belongs to the identifier;
// the lookups compare whole strings.
std::string parameterUri (const char* id)
{
    return std::string (kUri) + ":" + id;
}

// Every test starts with one instance that has already run a block. Tests change it through queued
// patch messages or a restored state, then judge the result from a fresh save, because the saved
// text is the view of the document they have.
class ProcessorE2ETest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        // A fatal failure here makes gtest skip the test body, so no test runs against a bundle
        // that did not load.
        ASSERT_TRUE (host.load (kUri, error)) << error;
        instantiate();
    }

    // Runs one block straight away, which uses up the parameter report the plug-in sends at the
    // start. A test that wants to see that report has to call host.instantiate itself.
    void instantiate()
    {
        std::string error;
        ASSERT_TRUE (host.instantiate (48000.0, 512, error)) << error;
        host.run (512);
    }

    std::string save() { return host.saveState(); }

    void restore (const std::string& stateText)
    {
        std::string error;
        ASSERT_TRUE (host.restoreState (stateText, error)) << error;
    }

    // The document as the plug-in last saved it ("PersistentState"); host parameter changes
    // reach it on the plug-in's message thread, so this waits for a condition to hold.
    std::unique_ptr<juce::XmlElement> documentWhen (const std::function<bool (const juce::XmlElement&)>& condition)
    {
        std::unique_ptr<juce::XmlElement> root;
        // Each attempt sleeps 10 ms, so dividing the limit by 10 gives the number of attempts: a
        // limit of 5000 ms means 500 tries. Saving and running blocks add to that, so the real
        // wait can last longer.
        for (int attempt = 0; attempt < velmoran::test::waitLimitMs (5000) / 10; ++attempt)
        {
            root = stateRootOf (save());
            // A save without a readable root or without the document child counts as not ready yet
            // and is tried again instead of failing.
            auto* document = root != nullptr ? root->getChildByName ("PersistentState") : nullptr;
            // The document element belongs to root, which is freed on return, so the caller gets a
            // deep copy of its own.
            if (document != nullptr && condition (*document))
                return std::make_unique<juce::XmlElement> (*document);

            // Blocks keep running during the wait, so queued messages and audio-side work move on
            // while the sleep leaves time to the message thread.
            host.run (512);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        // A null result means the condition never held within the limit; callers check for it
        // before they read any field.
        return nullptr;
    }

    // Accepts the first document that can be read, so it does not wait for pending parameter
    // changes. Use documentWhen with a condition after a patch:Set.
    std::unique_ptr<juce::XmlElement> document()
    {
        return documentWhen ([] (const juce::XmlElement&) { return true; });
    }

    TestHost host { VELMORAN_BUNDLE_DIR };
};

// A document with sections, edited fields, a selection and a sync id of its own, written into
// a blob the way the plug-in writes its state.
juce::MemoryBlock craftedDocumentBlob (const std::string& savedState)
{
    // Starts from a real save so that the attributes not set below keep values the plug-in wrote
    // itself. The save has to hold a PersistentState with an empty section chain, or the later
    // count of three sections would not hold.
    auto root = stateRootOf (savedState);
    auto* document = root->getChildByName ("PersistentState");

    // Mixes several token forms in one string; the round-trip test expects it back character for
    // character.
    document->setAttribute ("progression", "Am7:2 D9/F#{V/V} R:0.5 Gmaj7:T256");
    // Has the same value as bodyVoicing below, since the two fields move together when the host
    // sets the voicing.
    document->setAttribute ("inversionType", 6);
    document->setAttribute ("bassVoicing", 5);
    document->setAttribute ("bodyVoicing", 6);
    document->setAttribute ("shimmerOctave", -2);
    document->setAttribute ("moodBars", 12);
    document->setAttribute ("currentRootKey", "A");
    document->setAttribute ("currentScaleName", "Dorian");
    // Counts from zero, so 1 selects "Verse". A document reset to its defaults has -1 here.
    document->setAttribute ("selectedSectionViewIndex", 1);
    document->setAttribute ("sectionPlaybackMode", "advanceSections");
    document->setAttribute ("syncInstanceId", "0123456789abcdef0123456789abcdef");

    auto* chain = document->getChildByName ("Sections")->getChildByName ("SectionChain");
    // The sections differ on purpose: only Verse has "Bassist" and only Chorus has octave 3, so a
    // lost field or a swapped order shows up in the checks by position.
    for (const auto* name : { "Intro", "Verse", "Chorus" })
    {
        auto* section = chain->createNewChildElement ("Section");
        section->setAttribute ("name", name);
        section->setAttribute ("progression", juce::String (name) == "Verse" ? "Dm7 G7 Cmaj7" : "C F G");
        section->setAttribute ("bassVoicing", juce::String (name) == "Verse" ? "Bassist" : "Smooth");
        section->setAttribute ("shimmerOctave", juce::String (name) == "Chorus" ? 3 : 1);
    }

    return blobAroundXmlText (root->toString (juce::XmlElement::TextFormat().singleLine()));
}
} // namespace

// Compares the list by position, so a reordered parameter fails as surely as a renamed one. All
// minimums are 0, so a maximum of 6 stands for the seven steps 0 to 6.
TEST_F (ProcessorE2ETest, BundleListsTheEightParametersInOrder)
{
    struct Expected
    {
        const char* id;
        const char* label;
        const char* range; // toggles and choices as hosts show them: a switch, integer steps
        float defaultValue;
        float maximum;
    };

    const Expected expected[] {
        { "syncMode", "Sync Mode", "Int", 0.0f, 2.0f },
        { "outputLayerMode", "Output Layer", "Int", 0.0f, 6.0f },
        { "bassLegato", "Bass Legato", "Bool", 0.0f, 1.0f },
        { "bodyLegato", "Body Legato", "Bool", 1.0f, 1.0f },
        { "shimmerLegato", "Shimmer Legato", "Bool", 1.0f, 1.0f },
        { "bodyVoicing", "Body Voicing", "Int", 2.0f, 6.0f },
        { "shimmerVoicing", "Shimmer Voicing", "Int", 2.0f, 6.0f },
        { "activeSection", "Section", "Float", 0.0f, 1.0f },
    };

    const auto& parameters = host.info().parameters;
    // Has to be fatal: the loop below indexes the expected table with the size of the host's list.
    ASSERT_EQ (parameters.size(), std::size (expected));

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        SCOPED_TRACE (expected[i].id);
        EXPECT_EQ (parameters[i].uri, parameterUri (expected[i].id));
        EXPECT_EQ (parameters[i].label, expected[i].label);
        // The table holds only the last part of the type; "Int" is compared as the full atom URI
        // ending in "#Int".
        EXPECT_EQ (parameters[i].range, std::string ("http://lv2plug.in/ns/ext/atom#") + expected[i].range);
        EXPECT_FLOAT_EQ (parameters[i].defaultValue, expected[i].defaultValue);
        EXPECT_FLOAT_EQ (parameters[i].minimum, 0.0f);
        EXPECT_FLOAT_EQ (parameters[i].maximum, expected[i].maximum);
    }
}

// Checks each value in two places: the document field and the host parameter entry in the same
// saved state. Seven parameters in two value types give 14 runs, each on a new instance.
// activeSection is left out because it is a continuous value from 0 to 1, not a choice index.
TEST_F (ProcessorE2ETest, PatchSetOfEveryValueSelectsIt)
{
    // Each of these parameters mirrors one document field with the choice index (or 0 and 1
    // for a toggle) as its value.
    const std::pair<const char*, const char*> parameters[] {
        { "syncMode", "syncMode" },           { "outputLayerMode", "outputLayerMode" },
        { "bassLegato", "bassLegato" },       { "bodyLegato", "bodyLegato" },
        { "shimmerLegato", "shimmerLegato" }, { "bodyVoicing", "bodyVoicing" },
        { "shimmerVoicing", "shimmerVoicing" },
    };

    // Hosts send the value typed as the parameter's range (Ardour, jalv's controls) or as a
    // float (jalv's console).
    for (const auto type : { ValueType::declaredRange, ValueType::atomFloat })
    {
        for (const auto& [id, field] : parameters)
        {
            SCOPED_TRACE (testing::Message() << id << (type == ValueType::atomFloat ? " as float" : " as declared"));
            // A new instance puts the document back to its defaults, so values left by the
            // previous parameter cannot satisfy a check.
            instantiate();

            const auto& info = host.info().parameters;
            const auto found =
                std::find_if (info.begin(), info.end(), [&] (const auto& p) { return p.uri == parameterUri (id); });
            ASSERT_NE (found, info.end());

            // The values a host offers: a choice's labelled steps, or off and on.
            std::vector<float> values;
            for (const auto& point : found->scalePoints)
                values.push_back (point.value);
            // A toggle is given its two values directly, whatever scale points the bundle lists
            // for it.
            if (found->range == LV2_ATOM__Bool)
                values = { 0.0f, 1.0f };
            // With fewer than two values the walk would prove nothing, and an empty list would
            // pass without a single check.
            ASSERT_GE (values.size(), 2u);

            // Walk the values from the last one back so that every step is a change.
            for (int index = static_cast<int> (values.size()) - 1; index >= 0; --index)
            {
                SCOPED_TRACE (index);
                // Sends the scale point's value but expects its index in the document, so the
                // points have to be numbered from 0 in list order.
                host.queuePatchSet (found->uri, values[static_cast<size_t> (index)], 0, type);
                host.run (512);

                const auto doc = documentWhen ([&, fieldName = field] (const juce::XmlElement& d) {
                    // The fallback of -1 keeps a missing attribute from passing as value 0.
                    return d.getIntAttribute (fieldName, -1) == index;
                });
                ASSERT_NE (doc, nullptr) << "the document never took value " << index;

                const auto root = stateRootOf (save());
                // Host parameters are stored as children of the root with an id and a value,
                // beside the PersistentState element. The value is a floating-point number, hence
                // the rounding before the comparison.
                const auto* entry = root->getChildByAttribute ("id", id);
                ASSERT_NE (entry, nullptr);
                EXPECT_EQ (std::lround (entry->getDoubleAttribute ("value")), index);
            }
        }
    }
}

// Takes the messages from single blocks, so each step has to run exactly the block whose output it
// inspects.
TEST_F (ProcessorE2ETest, HostLearnsEveryParameterAtTheStartAfterARestoreAndWhenItAsks)
{
    // Every parameter once, in the type of its range, with the value the document holds.
    const auto expectReport = [this] (const BlockOutput& output, const std::map<std::string, float>& values) {
        std::map<std::string, float> reported;
        for (const auto& set : output.patchSets)
        {
            SCOPED_TRACE (set.property);
            // The report belongs at the very start of the block, before any later frame.
            EXPECT_EQ (set.frame, 0);
            const auto& info = host.info().parameters;
            const auto parameter = std::find_if (info.begin(), info.end(), [&] (const auto& p) { return p.uri == set.property; });
            ASSERT_NE (parameter, info.end());
            EXPECT_EQ (set.valueType, parameter->range);
            reported.emplace (set.property, set.value);
        }
        // Comparing whole maps catches a missing parameter and a wrong value in one step.
        EXPECT_EQ (reported, values);
    };

    // These eight entries repeat the defaults that the bundle test expects, so a changed default
    // has to be updated in both places.
    std::map<std::string, float> defaults;
    for (const auto* id : { "syncMode", "outputLayerMode", "bassLegato", "activeSection" })
        defaults[parameterUri (id)] = 0.0f;
    for (const auto* id : { "bodyLegato", "shimmerLegato" })
        defaults[parameterUri (id)] = 1.0f;
    for (const auto* id : { "bodyVoicing", "shimmerVoicing" })
        defaults[parameterUri (id)] = 2.0f;

    // A fresh instance: the fixture has run one block already.
    host.destroy();
    std::string error;
    // Goes to the host directly instead of through the fixture's instantiate(), which would run
    // the first block and drop its output.
    ASSERT_TRUE (host.instantiate (48000.0, 512, error)) << error;
    {
        SCOPED_TRACE ("first block");
        expectReport (host.run (512), defaults);
    }
    // The full report is sent once; a second block with nothing changed stays silent.
    EXPECT_TRUE (host.run (512).patchSets.empty());

    auto root = stateRootOf (save());
    auto* document = root->getChildByName ("PersistentState");
    document->setAttribute ("outputLayerMode", 5);
    // JUCE stores a bool attribute as an integer, so this writes 1 and the line below writes 0.
    document->setAttribute ("bassLegato", true);
    document->setAttribute ("shimmerLegato", false);
    document->setAttribute ("bodyVoicing", 6);
    document->setAttribute ("inversionType", 6);
    document->setAttribute ("shimmerVoicing", 3);
    restore (withStateRoot (save(), *root));

    // Only the five edited parameters differ from the defaults; syncMode, bodyLegato and
    // activeSection must be reported with their old values.
    auto stored = defaults;
    stored[parameterUri ("outputLayerMode")] = 5.0f;
    stored[parameterUri ("bassLegato")] = 1.0f;
    stored[parameterUri ("shimmerLegato")] = 0.0f;
    stored[parameterUri ("bodyVoicing")] = 6.0f;
    stored[parameterUri ("shimmerVoicing")] = 3.0f;
    {
        SCOPED_TRACE ("after the restore");
        const auto output = host.run (512);
        // The framework reports the parameters that changed as well; the full report comes first.
        ASSERT_GE (output.patchSets.size(), 8u);
        expectReport ({ {}, { output.patchSets.begin(), output.patchSets.begin() + 8 } }, stored);
    }

    // Gives leftover change reports a block of their own, so the next block shows the answer to
    // the request.
    host.run (512);
    host.queuePatchGet();
    {
        SCOPED_TRACE ("patch:Get");
        expectReport (host.run (512), stored);
    }
}

// Setting the body voicing to 6 from the host must carry inversionType along to 6 and leave
// shimmerVoicing at its default of 2.
TEST_F (ProcessorE2ETest, HostVoicingChangeFollowsTheBodyVoicingRules)
{
    host.queuePatchSet (parameterUri ("bodyVoicing"), 6.0f);
    host.run (512);

    const auto doc = documentWhen ([] (const juce::XmlElement& d) { return d.getIntAttribute ("bodyVoicing") == 6; });
    ASSERT_NE (doc, nullptr);
    EXPECT_EQ (doc->getIntAttribute ("inversionType"), 6);
    EXPECT_EQ (doc->getIntAttribute ("shimmerVoicing"), 2);
}

// Works in two stages: a crafted document goes into the first instance and is saved by the
// plug-in, then that save goes into a second instance, whose own save must match.
TEST_F (ProcessorE2ETest, StateSavedByTheHostRestoresTheWholeDocumentInANewInstance)
{
    const auto crafted = withStateBlob (save(), craftedDocumentBlob (save()));
    restore (crafted);

    const auto savedText = save();
    const auto saved = stateRootOf (savedText);
    ASSERT_NE (saved, nullptr);
    const auto* savedDocument = saved->getChildByName ("PersistentState");
    ASSERT_NE (savedDocument, nullptr);

    EXPECT_EQ (savedDocument->getStringAttribute ("progression"), "Am7:2 D9/F#{V/V} R:0.5 Gmaj7:T256");
    EXPECT_EQ (savedDocument->getIntAttribute ("bodyVoicing"), 6);
    EXPECT_EQ (savedDocument->getIntAttribute ("shimmerOctave"), -2);
    EXPECT_EQ (savedDocument->getIntAttribute ("selectedSectionViewIndex"), 1);
    EXPECT_EQ (savedDocument->getStringAttribute ("sectionPlaybackMode"), "advanceSections");
    EXPECT_EQ (savedDocument->getStringAttribute ("syncInstanceId"), "0123456789abcdef0123456789abcdef");

    const auto* chain = savedDocument->getChildByName ("Sections")->getChildByName ("SectionChain");
    ASSERT_EQ (chain->getNumChildElements(), 3);
    EXPECT_EQ (chain->getChildElement (1)->getStringAttribute ("name"), "Verse");
    EXPECT_EQ (chain->getChildElement (1)->getStringAttribute ("bassVoicing"), "Bassist");
    EXPECT_EQ (chain->getChildElement (2)->getIntAttribute ("shimmerOctave"), 3);

    // The host's own parameter follows the restored document.
    const auto* voicing = saved->getChildByAttribute ("id", "bodyVoicing");
    ASSERT_NE (voicing, nullptr);
    EXPECT_EQ (voicing->getDoubleAttribute ("value"), 6.0);

    // Destroying the first instance ensures the second gets its content from the saved text alone.
    host.destroy();
    instantiate();
    restore (savedText);

    const auto again = stateRootOf (save());
    ASSERT_NE (again, nullptr);
    // The comparison covers child elements and, with false, attribute order too. It includes
    // syncInstanceId, so the new instance has to adopt the saved id.
    EXPECT_TRUE (again->getChildByName ("PersistentState")->isEquivalentTo (savedDocument, false))
        << again->getChildByName ("PersistentState")->toString() << "\n" << savedDocument->toString();
}

// Swaps different blobs into one valid host state, so only the plug-in's own data varies. Older
// documents are converted; unreadable ones leave a default document.
TEST_F (ProcessorE2ETest, LegacyAndDamagedStateRestoreAsDocumented)
{
    const auto savedTemplate = save();
    const auto crafted = withStateBlob (savedTemplate, craftedDocumentBlob (savedTemplate));

    // The old layout keeps its fields directly on a "Velmoran" root and its sections as JSON.
    // Expected results: inversionType 4 also gives shimmerVoicing 4, the text "strict" becomes 0,
    // and outputLayerMode 9, above the maximum of 6, falls back to 0 instead of being clamped.
    juce::XmlElement legacy ("Velmoran");
    legacy.setAttribute ("progression", "Dm G C");
    legacy.setAttribute ("inversionType", 4);
    legacy.setAttribute ("bassMotion", "strict");
    legacy.setAttribute ("outputLayerMode", 9);
    legacy.createNewChildElement ("SectionChain")
        ->setAttribute ("jsonPayload",
                        R"({"sections": [{"name": "Old", "progression": "Am F", "body_voicing": "Jazz"}]})");

    restore (withStateBlob (savedTemplate, blobAroundXmlText (legacy.toString (juce::XmlElement::TextFormat().singleLine()))));
    auto doc = document();
    ASSERT_NE (doc, nullptr);
    EXPECT_EQ (doc->getStringAttribute ("progression"), "Dm G C");
    EXPECT_EQ (doc->getIntAttribute ("shimmerVoicing"), 4);
    EXPECT_EQ (doc->getIntAttribute ("bassMotion"), 0);
    EXPECT_EQ (doc->getIntAttribute ("outputLayerMode"), 0);
    const auto* oldSection = doc->getChildByName ("Sections")->getChildByName ("SectionChain")->getChildElement (0);
    ASSERT_NE (oldSection, nullptr);
    EXPECT_EQ (oldSection->getStringAttribute ("name"), "Old");
    // The JSON key body_voicing has to arrive as the attribute bodyVoicing.
    EXPECT_EQ (oldSection->getStringAttribute ("bodyVoicing"), "Jazz");

    const auto xmlText = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VelmoranState/>");
    auto wrongMagic = blobAroundXmlText (xmlText);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    auto zeroLength = blobAroundXmlText (xmlText);
    // The blob starts with four magic bytes, then four length bytes, then the text. This clears
    // bytes 4 to 7 and leaves the rest intact.
    std::fill_n (static_cast<char*> (zeroLength.getData()) + 4, 4, '\0');

    const std::pair<const char*, juce::MemoryBlock> damaged[] {
        { "8 bytes", juce::MemoryBlock (blobAroundXmlText (xmlText).getData(), 8) },
        { "wrong magic", wrongMagic },
        { "length 0", zeroLength },
        { "not XML", blobAroundXmlText ("no markup here") },
    };

    for (const auto& [description, blob] : damaged)
    {
        SCOPED_TRACE (description);
        // Loads a full document first, so the defaults checked below can only come from the
        // damaged restore resetting it, not from an instance that was empty anyway.
        restore (crafted);
        restore (withStateBlob (savedTemplate, blob));

        doc = document();
        ASSERT_NE (doc, nullptr);
        EXPECT_EQ (doc->getStringAttribute ("progression"), "");
        EXPECT_EQ (doc->getIntAttribute ("bodyVoicing"), 2);
        EXPECT_EQ (doc->getIntAttribute ("selectedSectionViewIndex"), -1);
        EXPECT_EQ (doc->getChildByName ("Sections")->getChildByName ("SectionChain")->getNumChildElements(), 0);

        // The reset document must get a new 32-character id instead of keeping the one from the
        // crafted document.
        const auto id = doc->getStringAttribute ("syncInstanceId");
        EXPECT_EQ (id.length(), 32);
        EXPECT_NE (id, "0123456789abcdef0123456789abcdef");
    }
}

// Varies how far each instance gets before it is freed. Of the 20 rounds, 12 neither sleep nor
// wait and are destroyed right after one block, when updates may still be pending.
TEST_F (ProcessorE2ETest, LoadsAndUnloadsRepeatedlyWhileItsTimersRun)
{
    TransportPosition playing;
    playing.playing = true;

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (round);
        instantiate();

        // Playback arms the telemetry timer; host changes leave updates due on the message thread.
        host.queuePosition (playing);
        // The remainder keeps the value in the range 0 to 6, so round 9 sends 2.
        host.queuePatchSet (parameterUri ("bodyVoicing"), static_cast<float> (round % 7));
        host.queuePatchSet (parameterUri ("bassLegato"), static_cast<float> (round % 2));
        host.run (512);

        // Rounds 0 and 12 sleep 120 ms and rounds 4, 8 and 16 sleep 5 ms, so teardown meets the
        // timers at different moments.
        if (round % 4 == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (round % 3 == 0 ? 120 : 5));

        // Rounds 0, 5, 10 and 15 wait until the change arrives, expecting voicings 0, 5, 3 and 1.
        // This shows that the instances really work and are not merely created and freed.
        if (round % 5 == 0)
        {
            const auto doc = documentWhen ([round] (const juce::XmlElement& d) {
                return d.getIntAttribute ("bodyVoicing") == round % 7;
            });
            EXPECT_NE (doc, nullptr);
        }

        host.destroy();
        ASSERT_FALSE (host.isInstantiated());
    }
}

// Starts a slow compile twice and interrupts it in two ways, first with a newer document and then
// by destroying the instance. Both are judged by elapsed time.
TEST_F (ProcessorE2ETest, ALongProgressionGivesWayToANewerDocumentAndToFreeingTheInstance)
{
    const auto saved = save();
    const auto withProgression = [&saved] (const juce::String& progression)
    {
        // Parses the original save anew on each call, so every state holds exactly one added
        // section and nothing from an earlier call.
        auto root = stateRootOf (saved);
        auto* chain = root->getChildByName ("PersistentState")->getChildByName ("Sections")->getChildByName ("SectionChain");
        auto* section = chain->createNewChildElement ("Section");
        section->setAttribute ("name", "A");
        section->setAttribute ("progression", progression);
        section->setAttribute ("voicing", "Guitarist"); // a voicing search per chord
        section->setAttribute ("bodyVoicing", "Guitarist");
        section->setAttribute ("shimmerVoicing", "Bassist");
        return withStateRoot (saved, *root);
    };
    const auto longProgression = velmoran::test::makeLongProgression();
    const auto longState = withProgression (longProgression);
    const auto millisecondsSince = [] (std::chrono::steady_clock::time_point start)
    { return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count(); };

    restore (longState);
    const auto restored = document();
    ASSERT_NE (restored, nullptr);
    const auto* section = restored->getChildByName ("Sections")->getChildByName ("SectionChain")->getChildByName ("Section");
    ASSERT_NE (section, nullptr);
    EXPECT_EQ (section->getStringAttribute ("progression"), longProgression); // nothing cut off
    // Leaves time for the compile to get under way, so the next restore has running work to
    // replace.
    std::this_thread::sleep_for (std::chrono::milliseconds (200));

    // The long compile alone takes tens of seconds; the newer document must not wait for it.
    auto start = std::chrono::steady_clock::now();
    // The clock starts before this call, so a restore that blocked on the old compile would count
    // against the limit as well.
    restore (withProgression ("F# B E"));
    EXPECT_TRUE (waitUntilDocumentPlays (host, 48000.0, 512));
    EXPECT_LT (millisecondsSince (start), velmoran::test::scaledBoundMs (5000.0));

    // Brings the long document back so that a compile is in progress again when the instance is
    // destroyed.
    restore (longState);
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    start = std::chrono::steady_clock::now();
    host.destroy();
    // Destroying has to stop the compile instead of waiting for it to end, which would take far
    // longer than this bound.
    EXPECT_LT (millisecondsSince (start), velmoran::test::scaledBoundMs (1000.0));
    EXPECT_FALSE (host.isInstantiated());
}
