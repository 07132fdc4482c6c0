/*
 * Creates the plug-in's processor and offers it to the capture active on this thread.
 */
#include "plugin/ProcessorCapture.h"
#include "processor/VelmoranProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new VelmoranProcessor();
    velmoran::lv2client::ProcessorCapture::record (processor);
    return processor;
}
