/*
 * Builds the documents and editors the shell tests run on. A generated section chain is loaded
 * into the processor and its first section applied before the editor is created, so the editor
 * opens on a finished document. Teardown runs in reverse, because the editor works on a reference
 * to the processor.
 */
#include "tests/editor/shell/EditorTestSupport.h"

#include "tests/editor/support/MessageLoop.h"

namespace velmoran::test
{
SectionMode::SectionChain makeSectionChain (int count)
{
    static const char* progressions[] = {"C Am F G", "F G Em Am", "Dm7 G7 Cmaj7", "Am F C G:2"};
    SectionMode::SectionChain chain;

    for (int i = 0; i < count; ++i)
    {
        SectionMode::SectionData section;
        section.name = chain.nextAutoName();
        // The four texts repeat: section 5 has i = 4, and 4 % 4 = 0 gives it the first one again.
        section.progression = progressions[i % 4];
        section.suggestedBpm = "90-120 BPM";
        chain.sections.push_back (section);
    }

    return chain;
}

void loadDocument (VelmoranProcessor& processor, int sectionCount, const juce::String& suggestedBpm)
{
    if (sectionCount > 0)
    {
        auto chain = makeSectionChain (sectionCount);
        for (auto& section : chain.sections)
            section.suggestedBpm = suggestedBpm;
        processor.setSectionChain (chain);
        processor.setSelectedSectionViewIndex (0);
        processor.applySection (chain.sections.front());
    }

    // Held across both steps, so no other holder of the lock sees the new tempo text with the old
    // state tree. This part also runs for a document without sections.
    const juce::ScopedLock lock (processor.stateLock);
    processor.persistentState.currentSuggestedBpm = suggestedBpm;
    processor.rebuildStateTreeLocked();
}

juce::Rectangle<int> canvasBounds (VelmoranEditor& editor, juce::Component& child)
{
    return editor.contentWrapper.getLocalArea (&child, child.getLocalBounds());
}

EditorFixture::EditorFixture (int sectionCount, bool keepWelcome)
{
    processor = std::make_unique<VelmoranProcessor>();
    loadDocument (*processor, sectionCount);
    openEditor (keepWelcome);
}

EditorFixture::~EditorFixture()
{
    closeEditor();
    processor.reset();
    // Messages still queued are delivered now, while the home member, destroyed after this body,
    // still exists.
    pumpMessages();
}

void EditorFixture::openEditor (bool keepWelcome)
{
    editor = std::make_unique<VelmoranEditor> (*processor);

    if (!keepWelcome && editor->welcomeDialog->isVisible())
    {
        editor->welcomeDialog->setVisible (false);
        editor->layoutChildren();
    }
}

void EditorFixture::closeEditor()
{
    editor.reset();
}
} // namespace velmoran::test
