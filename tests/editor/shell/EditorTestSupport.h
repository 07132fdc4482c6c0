#pragma once

// An editor on its processor in a fresh HOME, with documents of one or of 32 sections.

#include "editor/VelmoranEditor.h"
#include "tests/support/TestFolders.h"

#include <memory>

namespace velmoran::test
{
/** Sections named A, B, C ... with short progressions; the first one selected. */
SectionMode::SectionChain makeSectionChain (int count);

/** The processor's document with these sections and a tempo text, the first one applied. */
void loadDocument (VelmoranProcessor& processor, int sectionCount, const juce::String& suggestedBpm = "90-120 BPM");

/** Every rectangle of a component inside the editor, in canvas coordinates. */
juce::Rectangle<int> canvasBounds (VelmoranEditor& editor, juce::Component& child);

/** Runs the message loop past the editor's opening heartbeat delay: its timer frees itself only
    when it fires, so a test that ends sooner would leave it to the leak checker. */
void letOpeningHeartbeatPass();

/** A processor and an editor on it, in a HOME of their own; the welcome dialog is put away
    unless a test wants it, so that layout and pixels show the editor itself. */
class EditorFixture
{
public:
    explicit EditorFixture (int sectionCount = 0, bool keepWelcome = false);
    ~EditorFixture();

    void openEditor (bool keepWelcome = false);
    void closeEditor();

    ScopedTestHome home;
    std::unique_ptr<VelmoranProcessor> processor;
    std::unique_ptr<VelmoranEditor> editor;
};
} // namespace velmoran::test
