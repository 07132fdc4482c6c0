#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velmoran::lv2client
{
/** Hands the LV2 layer the processor that the framework's instantiate creates.

    The framework builds the processor inside its own instance, out of reach. While a capture
    is alive on a thread, the plug-in's factory records the processor it makes on that thread;
    the framework creates it synchronously on the calling thread.
*/
class ProcessorCapture
{
public:
    ProcessorCapture() noexcept;
    ~ProcessorCapture();

    ProcessorCapture (const ProcessorCapture&) = delete;
    ProcessorCapture& operator= (const ProcessorCapture&) = delete;

    /** The processor made while this capture was alive on this thread, or null. */
    juce::AudioProcessor* processor() const noexcept { return captured; }

    /** Called by the plug-in's factory for every processor it makes. */
    static void record (juce::AudioProcessor* processor) noexcept;

private:
    juce::AudioProcessor* captured = nullptr;
    ProcessorCapture* previous = nullptr;
};
} // namespace velmoran::lv2client
