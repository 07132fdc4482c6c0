/*
 * Puts the demo sections into a saved plug-in state. The text form parses the state, lets the XML
 * form edit the tree in place and writes that tree back into the original text; a state without a
 * section chain gives an empty string.
 */
#include "DemoDocument.h"

#include "PluginStateText.h"

namespace velmoran::lv2host
{
std::string withDemoDocument (const std::string& savedState)
{
    auto root = stateRootOf (savedState);
    if (root == nullptr || ! applyDemoDocument (*root))
        return {};

    return withStateRoot (savedState, *root);
}

bool applyDemoDocument (juce::XmlElement& stateRoot)
{
    auto* document = stateRoot.getChildByName ("PersistentState");
    auto* sections = document != nullptr ? document->getChildByName ("Sections") : nullptr;
    auto* chain = sections != nullptr ? sections->getChildByName ("SectionChain") : nullptr;
    if (chain == nullptr)
        return false;

    // Nothing has been changed before this point, so a false return leaves the caller's tree as it
    // was.
    document->setAttribute ("sectionPlaybackMode", "advanceSections");
    document->setAttribute ("selectedSectionViewIndex", 0);
    // The old sections go first; the new ones are then appended in table order, so view index 0 is
    // the first demo section.
    chain->deleteAllChildElements();
    for (const auto& demo : kDemoSections)
    {
        auto* section = chain->createNewChildElement ("Section");
        section->setAttribute ("name", demo.name);
        section->setAttribute ("progression", demo.progression);
        section->setAttribute ("bodyVoicing", "Pianist");
        section->setAttribute ("voicing", "Pianist");
        section->setAttribute ("bassVoicing", "Smooth");
        section->setAttribute ("shimmerVoicing", "Smooth");
        section->setAttribute ("bassMotion", "Balanced");
        section->setAttribute ("baseOctave", 3);
        section->setAttribute ("bassOctave", -1);
        section->setAttribute ("arrangeShimmerTopNoteEnabled", true);
        section->setAttribute ("arrangeBassAddFifth", true);
        section->setAttribute ("scale", "Major");
        section->setAttribute ("rootKey", "C");
        section->setAttribute ("suggestedBpm", "120 BPM");
    }

    return true;
}
} // namespace velmoran::lv2host
