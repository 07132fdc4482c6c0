/*
 * Keeps a per-thread chain of captures, linked through previous, so captures must end in reverse
 * order of creation.
 */
#include "plugin/ProcessorCapture.h"

namespace velmoran::lv2client
{
namespace
{
thread_local ProcessorCapture* activeCapture = nullptr;
}

ProcessorCapture::ProcessorCapture() noexcept : previous (activeCapture)
{
    activeCapture = this;
}

ProcessorCapture::~ProcessorCapture()
{
    activeCapture = previous;
}

void ProcessorCapture::record (juce::AudioProcessor* processor) noexcept
{
    // The innermost capture keeps its first processor; without one, nothing happens.
    if (activeCapture != nullptr && activeCapture->captured == nullptr)
        activeCapture->captured = processor;
}
} // namespace velmoran::lv2client
