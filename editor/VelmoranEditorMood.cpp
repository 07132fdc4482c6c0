// The mood panel's result: "Generate 5" replaces the section list.

#include "editor/VelmoranEditor.h"

#include "editor/widgets/EditorPalette.h"

namespace
{
constexpr int kStatusHoldMs = 2000;
constexpr size_t kMaxSections = 32;
} // namespace

void VelmoranEditor::applyGeneratedSections (const std::vector<SectionMode::SectionData>& generated)
{
    // A follower mirrors its leader's sections.
    if (isFollowerSharedEditingLocked())
        return;

    SectionMode::SectionChain chain;
    for (const auto& section : generated)
    {
        if (chain.sections.size() >= kMaxSections)
            break;

        auto named = section;
        named.name = chain.nextAutoName();
        chain.sections.push_back (named);
    }

    if (chain.sections.empty())
        return;

    // An open chord edit belongs to the old list; the list as it stands becomes the pending
    // history snapshot, so one undo takes the whole replacement back.
    closeChordProgressionEditorForAcceptedState();
    commitProgressionHistoryIfChanged();

    processor.setSectionChain (chain);
    processor.setSelectedSectionViewIndex (0);
    processor.applySection (chain.sections.front());
    ensureSelectedSection (false);

    syncFromProcessorAsOneEdit (true);
    commitProgressionHistoryIfChanged();

    showStatus ("Status: " + juce::String ((int)chain.sections.size()) + " mood sections generated",
                juce::Colour (EditorPalette::kSuccess), kStatusHoldMs);
}
