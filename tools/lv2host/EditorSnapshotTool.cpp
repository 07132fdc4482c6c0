// velmoran-editor-snapshot <png file>: the editor with the demo document, painted in process at
// 100 % into a PNG file. Needs no display, so the demo can show the editor on any machine.

#include "DemoDocument.h"

#include "editor/VelmoranEditor.h"

#include <cstdio>
#include <cstdlib>

namespace
{
constexpr int kCompileWaitMs = 10000;

bool loadDemoDocument (VelmoranProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    auto root = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int)state.getSize());
    if (root == nullptr || !velmoran::lv2host::applyDemoDocument (*root))
        return false;

    juce::MemoryBlock demo;
    juce::AudioProcessor::copyXmlToBinary (*root, demo);
    processor.setStateInformation (demo.getData(), (int)demo.getSize());

    for (int waited = 0; processor.isCompilePending() && waited < kCompileWaitMs; waited += 10)
        juce::Thread::sleep (10);

    return !processor.isCompilePending();
}

int render (const juce::File& target)
{
    juce::ScopedJuceInitialiser_GUI framework;
    VelmoranProcessor processor;
    if (!loadDemoDocument (processor))
    {
        std::fprintf (stderr, "cannot load the demo document\n");
        return 1;
    }

    juce::Image image;
    {
        VelmoranEditor editor (processor);
        // The editor itself, as it looks once the first-run welcome has been answered.
        editor.welcomeDialog->setVisible (false);
        editor.layoutChildren();
        editor.timerCallback (VelmoranEditor::kRefreshTimerId);
        image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    }

    target.getParentDirectory().createDirectory();
    target.deleteFile();
    juce::FileOutputStream out (target);
    if (!out.openedOk() || !juce::PNGImageFormat().writeImageToStream (image, out))
    {
        std::fprintf (stderr, "cannot write %s\n", target.getFullPathName().toRawUTF8());
        return 1;
    }

    std::printf ("The editor with the demo document: %s\n", target.getFullPathName().toRawUTF8());
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <png file>\n", argv[0]);
        return 2;
    }

    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1]));

    // A home of its own: the picture shows a fresh install at 100 %, and the user's settings
    // and the AI-client bridge folder stay untouched.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("velmoran-snapshot-home", {}, false);
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    const auto result = render (target);
    home.deleteRecursively();
    return result;
}
