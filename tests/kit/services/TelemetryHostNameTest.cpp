// How the telemetry client names the host program and the plug-in format.

#include "kit/services/TelemetryHostName.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

using tarvik::TelemetryHostName;

TEST (TelemetryHostName, RecognisesHostPrograms)
{
    const auto folder = velmoran::test::makeScratchFolder ("hosts");

    // "my-tracktion-build" shows that a name may be found in the middle and in another case, but
    // "bitwig-studio" is not accepted for the spelling with a space. "Ardour-Waveform" contains
    // two known names and Ardour wins, so the order in which names are tried matters.
    const std::pair<const char*, const char*> cases[] {
        { "ardour8", "Ardour" },
        { "Waveform13", "Tracktion Waveform" },
        { "my-tracktion-build", "Tracktion" },
        { "Bitwig Studio", "Bitwig Studio" },
        { "bitwig-studio", "Unknown" },
        { "pluginval", "pluginval" },
        { "AudioPluginHost", "JUCE AudioPluginHost" },
        { "REAPER", "Reaper" },
        { "renoise-3.4", "Renoise" },
        { "Ardour-Waveform", "Ardour" },
        { "jalv.gtk3", "Unknown" },
    };

    for (const auto& [program, expected] : cases)
        EXPECT_EQ (TelemetryHostName::fromHostProgram (folder.getChildFile (program)), expected) << program;
}

TEST (TelemetryHostName, RecognisesRenoiseByItsInstallFolder)
{
    const auto install = velmoran::test::makeScratchFolder ("install");
    install.getChildFile ("renoise").create();
    // The program name gives nothing away; the only hint is the file called renoise one level
    // above its bin folder.
    const auto program = install.getChildFile ("bin").getChildFile ("host-binary");

    EXPECT_EQ (TelemetryHostName::fromHostProgram (program), "Renoise");
}

TEST (TelemetryHostName, FormatNamesAndProvider)
{
    EXPECT_EQ (TelemetryHostName::formatName (juce::AudioProcessor::wrapperType_LV2), "lv2");
    EXPECT_EQ (TelemetryHostName::formatName (juce::AudioProcessor::wrapperType_AudioUnitv3), "auv3");
    EXPECT_EQ (TelemetryHostName::formatName (juce::AudioProcessor::wrapperType_Undefined), "unknown");

    tarvik::TelemetryHostContext context;
    context.setHostName ("Cubase");

    // The trailing parentheses call the provider that was just made. Standalone ignores the
    // context's "Cubase", while VST3 reports it.
    EXPECT_EQ (TelemetryHostName::makeProvider (juce::AudioProcessor::wrapperType_Standalone, context)(), "Standalone");
    EXPECT_EQ (TelemetryHostName::makeProvider (juce::AudioProcessor::wrapperType_VST3, context)(), "Cubase");

    // Under LV2 the context is never consulted; the test program is no known host.
    EXPECT_EQ (TelemetryHostName::makeProvider (juce::AudioProcessor::wrapperType_LV2, context)(), "Unknown");
}
