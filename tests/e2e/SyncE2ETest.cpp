// Instance sync in a real LV2 host: two instances of the bundle, one switched to Leader and
// one to Follower through the host's syncMode parameter, and a leader whose document the host
// replaces through the LV2 state interface (on the host's thread) while the follower polls.

#include "Lv2TestHost.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <regex>
#include <thread>

using namespace velmoran::lv2host;

namespace
{
constexpr const char* kUri = "urn:tarvik:velmoran";
constexpr int kWaitRounds = 800; // 10 ms each

const std::regex kStateString { R"((<urn:tarvik:velmoran:StateString>\s+")([^"]*)("))" };

std::unique_ptr<juce::XmlElement> stateRoot (const std::string& stateText)
{
    std::smatch match;
    juce::MemoryBlock blob;
    if (! std::regex_search (stateText, match, kStateString) || ! blob.fromBase64Encoding (match[2].str()) || blob.getSize() <= 9)
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8,
                                                   static_cast<int> (blob.getSize() - 9)));
}

// The same state text with the document's sections and selection replaced.
std::string withSections (const std::string& stateText,
                          const std::vector<std::pair<const char*, const char*>>& sections,
                          int selected)
{
    auto root = stateRoot (stateText);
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

    const auto xml = root->toString (juce::XmlElement::TextFormat().singleLine());
    juce::MemoryBlock blob;
    {
        juce::MemoryOutputStream out (blob, false);
        out.writeInt (0x21324356);
        out.writeInt (static_cast<int> (xml.getNumBytesAsUTF8()));
        out << xml;
        out.writeByte (0);
    }

    std::smatch match;
    std::regex_search (stateText, match, kStateString);
    const auto start = static_cast<size_t> (match.position (2));
    return stateText.substr (0, start) + blob.toBase64Encoding().toStdString()
           + stateText.substr (start + static_cast<size_t> (match.length (2)));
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
            if (const auto root = stateRoot (host.saveState()))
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

    // Switching the follower off gives it back its own (empty) document.
    follower.setSyncMode (0.0f);
    EXPECT_TRUE (follower.documentSatisfies ([] (const juce::XmlElement& d) {
        return d.getIntAttribute ("syncMode") == 0 && sectionCount (d) == 0;
    }));
}
