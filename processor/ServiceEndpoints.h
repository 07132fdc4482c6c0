#pragma once

#include <juce_core/juce_core.h>

/** Addresses of the maker's web services, fixed when the plug-in is built (CMake cache
    variables VELMORAN_UPDATE_MANIFEST_URL, VELMORAN_TELEMETRY_URL and VELMORAN_SUPPORT_URL).
    They are empty unless a build sets them, and an empty address makes no request.
*/
struct ServiceEndpoints
{
    static juce::String updateManifestUrl();
    static juce::String telemetryUrl();
    static juce::String supportUrl();
};
