// One tick of the editor's 33 ms refresh on a document of 32 sections of 16 chords, with the
// transport stopped and while the host plays through the sections under Auto-Advance; and on
// one section of 2,000 and 20,000 chords, stopped and playing, which must cost no more. The
// tick runs about thirty times a second for as long as the editor is open.

#include "editor/VelmoranEditor.h"
#include "processor/VelmoranProcessor.h"
#include "bench/ProcessorBench.h"

#include <benchmark/benchmark.h>

namespace
{
VelmoranProcessor* benchProcessor = nullptr;

constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;

/** A play head the benchmark moves by hand. */
class BenchPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    void play (double ppq)
    {
        position = PositionInfo{};
        position.setIsPlaying (true);
        position.setPpqPosition (ppq);
        position.setBpm (120.0);
    }

    void stop()
    {
        position = PositionInfo{};
        position.setIsPlaying (false);
    }

private:
    PositionInfo position;
};

void runBlock (VelmoranProcessor& processor)
{
    juce::AudioBuffer<float> audio (0, kBlockSize);
    juce::MidiBuffer midi;
    processor.processBlock (audio, midi);
}

juce::StringArray thirtyTwoSections()
{
    static const char* bars[] = {"Cmaj7 Am7 Dm7 G7", "F G Em Am", "Dm7 G7{V/V} Cmaj7 A7", "Bb/D Eb F Gm"};
    juce::StringArray progressions;
    for (int i = 0; i < 32; ++i)
        progressions.add (
            juce::StringArray{bars[i % 4], bars[(i + 1) % 4], bars[(i + 2) % 4], bars[(i + 3) % 4]}.joinIntoString (
                " "));
    return progressions;
}

std::unique_ptr<VelmoranEditor> openEditor()
{
    auto editor = std::make_unique<VelmoranEditor> (*benchProcessor);
    editor->stopTimer (VelmoranEditor::kRefreshTimerId);
    editor->timerCallback (VelmoranEditor::kRefreshTimerId); // the first tick's full sync
    return editor;
}

void refreshTickIdle (benchmark::State& state)
{
    BenchPlayHead head;
    head.stop();
    benchProcessor->setPlayHead (&head);
    runBlock (*benchProcessor);
    auto editor = openEditor();

    for (auto _ : state)
        editor->timerCallback (VelmoranEditor::kRefreshTimerId);

    benchProcessor->setPlayHead (nullptr);
}

void refreshTickPlaying (benchmark::State& state)
{
    BenchPlayHead head;
    benchProcessor->setPlayHead (&head);
    auto editor = openEditor();

    // Auto-Advance, the Section parameter's last step: the editor follows the playing section.
    juce::AudioProcessorParameter* section = nullptr;
    for (auto* parameter : benchProcessor->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged->paramID == "activeSection")
            section = parameter;
    if (section == nullptr)
    {
        state.SkipWithError ("no Section parameter");
        return;
    }
    section->setValueNotifyingHost (1.0f);

    double ppq = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        ppq += 0.033 * 2.0; // one tick at 120 BPM
        head.play (ppq);
        runBlock (*benchProcessor);
        state.ResumeTiming();

        editor->timerCallback (VelmoranEditor::kRefreshTimerId);
    }

    section->setValueNotifyingHost (0.0f);
    head.stop();
    runBlock (*benchProcessor);
    benchProcessor->setPlayHead (nullptr);
}

// A rest and an unrecognised token among sixteen chords, so that the status line reports.
constexpr auto kSixteenChords =
    "Cmaj7 Am7 Dm7 G7 D7{V/V} G7 Cmaj7:0.5 R:0.5 Fmaj7 Db7{TT} Cmaj7 Abmaj7{CM} Fm6 X7 G7sus4 C:2";

void refreshTickOnALongSection (benchmark::State& state)
{
    const auto chords = static_cast<int> (state.range (0));
    const auto playing = state.range (1) != 0;

    juce::StringArray mix, tokens;
    mix.addTokens (kSixteenChords, " ", {});
    for (int i = 0; i < chords; ++i)
        tokens.add (mix[i % mix.size()]);
    velmoran::bench::loadSections (*benchProcessor, {tokens.joinIntoString (" ")}, "90-120 BPM");

    if (velmoran::bench::waitForCompile (*benchProcessor) && (int)benchProcessor->getChords().size() == chords)
    {
        BenchPlayHead head;
        head.stop();
        benchProcessor->setPlayHead (&head);
        runBlock (*benchProcessor);
        auto editor = openEditor();

        double ppq = 0.0;
        for (auto _ : state)
        {
            if (playing)
            {
                state.PauseTiming();
                ppq += 0.033 * 2.0;
                head.play (ppq);
                runBlock (*benchProcessor);
                state.ResumeTiming();
            }

            editor->timerCallback (VelmoranEditor::kRefreshTimerId);
        }

        editor.reset();
        head.stop();
        runBlock (*benchProcessor);
        benchProcessor->setPlayHead (nullptr);
    }
    else
    {
        state.SkipWithError ("the long section did not compile");
    }

    velmoran::bench::loadSections (*benchProcessor, thirtyTwoSections(), "90-120 BPM");
    velmoran::bench::waitForCompile (*benchProcessor);
}
} // namespace

BENCHMARK (refreshTickIdle)->Unit (benchmark::kMicrosecond);
BENCHMARK (refreshTickPlaying)->Unit (benchmark::kMicrosecond);
BENCHMARK (refreshTickOnALongSection)->ArgsProduct ({{2000, 20000}, {0, 1}})->Unit (benchmark::kMicrosecond);

// A main of our own: the processor needs the framework and a scratch home folder.
int main (int argc, char** argv)
{
    return velmoran::bench::runWithProcessor (argc, argv, benchProcessor,
                                              [] (VelmoranProcessor& processor)
                                              {
                                                  velmoran::bench::loadSections (processor, thirtyTwoSections(),
                                                                                 "90-120 BPM");
                                                  processor.prepareToPlay (kSampleRate, kBlockSize);
                                                  return true;
                                              });
}
