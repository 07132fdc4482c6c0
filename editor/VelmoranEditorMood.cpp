// The mood panel's settings shown from the document, and its result: "Generate 5" replaces the
// section list.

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

VelmoranEditor::MoodPanelSettings VelmoranEditor::readMoodPanelSettings() const
{
    const juce::ScopedLock lock (processor.stateLock);
    const auto& document = processor.persistentState;
    return {.moodId = document.moodId,
            .keyId = document.moodKeyId,
            .bars = document.moodBars,
            .fifthOfFifth = document.moodFifthOfFifth,
            .tritone = document.moodTritone,
            .chromaticMediant = document.moodChromaticMediant,
            .slashChords = document.moodSlashChords};
}

void VelmoranEditor::showMoodSettingsFromDocument()
{
    // The whole set, every time: a replaced document (host restore, preset, project, leader) must
    // not leave a control that the next settings change would write back over it.
    const auto settings = readMoodPanelSettings();
    moodGenerator.moodBox.setSelectedId (settings.moodId, juce::dontSendNotification);
    moodGenerator.updateDescription();
    moodGenerator.keyBox.setSelectedId (settings.keyId, juce::dontSendNotification);
    moodGenerator.fifthOfFifthButton.setToggleState (settings.fifthOfFifth, juce::dontSendNotification);
    moodGenerator.tritoneSubButton.setToggleState (settings.tritone, juce::dontSendNotification);
    moodGenerator.chromaticMediantButton.setToggleState (settings.chromaticMediant, juce::dontSendNotification);
    moodGenerator.slashChordsButton.setToggleState (settings.slashChords, juce::dontSendNotification);

    // No stored count (0) keeps the mood's own suggestion.
    if (settings.bars > 0)
        moodGenerator.setSelectedBars (settings.bars);

    moodGenerator.repaint();
    shownMoodSettings = settings;
}
