/*
 * Works out the host and format names that the heartbeat reports. A provider from makeProvider
 * tries its sources in order on each call: the format itself for a standalone program, the name
 * kept in the context for VST3, then the host's program file. That file goes through an ordered
 * rule table, then a look at its folder.
 */
#include "kit/services/TelemetryHostName.h"

namespace tarvik
{
namespace
{
// How a pattern is held against the program's file name, without its folders.
enum class Match
{
    containsIgnoringCase,
    startsWithIgnoringCase,
    startsWithExactCase
};

// The order of the rules matters: "Waveform13" must meet the Waveform rule first, while "Tracktion
// Waveform" does not start with that pattern and falls to the plain Tracktion rule.
struct HostRule
{
    Match match;
    const char* pattern;
    const char* name;
};

// Tried in order; the first match names the host.
constexpr HostRule kHostRules[] {
    { Match::containsIgnoringCase, "Ardour", "Ardour" },
    { Match::startsWithIgnoringCase, "Waveform", "Tracktion Waveform" },
    { Match::containsIgnoringCase, "Tracktion", "Tracktion" },
    { Match::startsWithExactCase, "Bitwig", "Bitwig Studio" },
    { Match::containsIgnoringCase, "pluginval", "pluginval" },
    { Match::containsIgnoringCase, "AudioPluginHost", "JUCE AudioPluginHost" },
    { Match::containsIgnoringCase, "reaper", "Reaper" },
    { Match::containsIgnoringCase, "Renoise", "Renoise" },
};

bool matches (const HostRule& rule, const juce::String& fileName)
{
    switch (rule.match)
    {
        case Match::containsIgnoringCase:
            return fileName.containsIgnoreCase (rule.pattern);
        case Match::startsWithIgnoringCase:
            return fileName.startsWithIgnoreCase (rule.pattern);
        case Match::startsWithExactCase:
            return fileName.startsWith (rule.pattern);
    }

    // Reached only by a value outside the enumeration.
    return false;
}
} // namespace

juce::String TelemetryHostName::formatName (juce::AudioProcessor::WrapperType wrapperType)
{
    switch (wrapperType)
    {
        case juce::AudioProcessor::wrapperType_VST:
            return "vst";
        case juce::AudioProcessor::wrapperType_VST3:
            return "vst3";
        case juce::AudioProcessor::wrapperType_AudioUnit:
            return "au";
        case juce::AudioProcessor::wrapperType_AudioUnitv3:
            return "auv3";
        case juce::AudioProcessor::wrapperType_AAX:
            return "aax";
        case juce::AudioProcessor::wrapperType_Standalone:
            return "standalone";
        case juce::AudioProcessor::wrapperType_Unity:
            return "unity";
        case juce::AudioProcessor::wrapperType_LV2:
            return "lv2";
        case juce::AudioProcessor::wrapperType_Undefined:
            break;
    }

    return "unknown";
}

juce::String TelemetryHostName::fromHostProgram (const juce::File& hostProgram)
{
    const auto fileName = hostProgram.getFileName();

    for (const auto& rule : kHostRules)
        if (matches (rule, fileName))
            return rule.name;

    // The file name told nothing, so look two levels up: for /opt/x/bin/helper this tests for a
    // file /opt/x/renoise. A folder of that name does not count.
    if (hostProgram.getParentDirectory().getParentDirectory().getChildFile ("renoise").existsAsFile())
        return "Renoise";

    return "Unknown";
}

std::function<juce::String()> TelemetryHostName::makeProvider (juce::AudioProcessor::WrapperType wrapperType,
                                                               const TelemetryHostContext& context)
{
    // The context is captured by reference and read on each call, so a host name that arrives
    // after the provider was made is still found. A VST3 host that gave no name falls through to
    // its program file.
    return [wrapperType, &context]() -> juce::String {
        if (wrapperType == juce::AudioProcessor::wrapperType_Standalone)
            return "Standalone";

        if (wrapperType == juce::AudioProcessor::wrapperType_VST3)
            if (const auto name = context.getHostName(); name.isNotEmpty())
                return name;

        return fromHostProgram (juce::File::getSpecialLocation (juce::File::hostApplicationPath));
    };
}
} // namespace tarvik
