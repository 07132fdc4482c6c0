#include "processor/VelmoranProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelmoranProcessor();
}
