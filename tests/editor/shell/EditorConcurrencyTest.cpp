// The editor open and refreshing while the host's audio thread plays, the compile thread
// publishes new banks and the host saves and restores the session on a thread of its own.
// Built once more under ThreadSanitizer by the test command: every read the editor makes of
// audio-thread values or of the document must be an atomic or a locked one.

#include "tests/arrangement/PlaybackTestSupport.h"
#include "tests/editor/shell/EditorTestSupport.h"
#include "tests/editor/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace velmoran::test;

TEST (EditorConcurrency, RefreshesWhileTheHostPlaysAndTheCompileThreadPublishes)
{
    EditorFixture fixture (8);
    auto& processor = *fixture.processor;
    auto& editor = *fixture.editor;

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    processor.prepareToPlay (sampleRate, blockSize);
    TestPlayHead head; // touched by the audio thread only, once it runs
    head.setPlaying (0.0);
    processor.setPlayHead (&head);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<int> notesOn{0};
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (0, blockSize);
            juce::MidiBuffer midi;
            for (double ppq = 0.0; !stop.load(); ppq += blockSize / sampleRate * 2.0)
            {
                head.setPlaying (ppq);
                midi.clear();
                processor.processBlock (buffer, midi);
                for (const auto metadata : midi)
                    if (metadata.getMessage().isNoteOn())
                        ++notesOn;
                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });

    // The host saves the session now and then, and restores it once in a while.
    std::atomic<int> saves{0};
    std::thread host (
        [&]
        {
            juce::MemoryBlock state;
            while (!stop.load())
            {
                state.reset();
                processor.getStateInformation (state);
                if (++saves % 8 == 0)
                    processor.setStateInformation (state.getData(), (int)state.getSize());
                std::this_thread::sleep_for (std::chrono::milliseconds (15));
            }
        });

    // The editor's own kind of edits, each asking the compile thread for a new bank, while the
    // refresh timer keeps pulling the processor's state into the widgets.
    const juce::StringArray progressions{"C Am F G", "Dm7 G7 Cmaj7 A7", "F G Em Am:0.5 E7:0.5"};
    auto chain = processor.getSectionChain();
    for (int round = 0; round < 24; ++round)
    {
        chain.sections[(size_t)(round % 3)].progression = progressions[round % progressions.size()];
        processor.setSectionChain (chain);
        processor.applySection (chain.sections[(size_t)(round % 3)]);
        processor.setSelectedSectionViewIndex (round % 3);
        editor.moodGenerator.onSettingsChanged(); // the editor's own document writes
        runMessagesFor (40);
    }

    ASSERT_TRUE (waitUntil ([&] { return !processor.isCompilePending(); }, 5000));

    // Until each thread has had its turns and the refresh has taken what they did: a slow build
    // or a busy machine gets through less in the same time.
    waitUntil (
        [&]
        {
            return blocks.load() > 50 && saves.load() > 8 && notesOn.load() > 0 && editor.pianoRoll.hostPlaying &&
                   !editor.pianoRoll.chords.empty() && editor.sectionRow.sections.size() == 8u;
        },
        2000);
    stop = true;
    audio.join();
    host.join();
    processor.setPlayHead (nullptr);
    processor.releaseResources();

    EXPECT_GT (blocks.load(), 50);
    EXPECT_GT (saves.load(), 8);
    EXPECT_GT (notesOn.load(), 0) << "the host's playback sounded";
    EXPECT_TRUE (editor.pianoRoll.hostPlaying) << "the refresh saw the transport";
    EXPECT_FALSE (editor.pianoRoll.chords.empty()) << "the refresh took the published chords";
    EXPECT_EQ (editor.sectionRow.sections.size(), 8u);
}
