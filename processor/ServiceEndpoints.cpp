#include "processor/ServiceEndpoints.h"

#ifndef VELMORAN_UPDATE_MANIFEST_URL
 #define VELMORAN_UPDATE_MANIFEST_URL ""
#endif

#ifndef VELMORAN_TELEMETRY_URL
 #define VELMORAN_TELEMETRY_URL ""
#endif

#ifndef VELMORAN_SUPPORT_URL
 #define VELMORAN_SUPPORT_URL ""
#endif

juce::String ServiceEndpoints::updateManifestUrl()
{
    return VELMORAN_UPDATE_MANIFEST_URL;
}

juce::String ServiceEndpoints::telemetryUrl()
{
    return VELMORAN_TELEMETRY_URL;
}

juce::String ServiceEndpoints::supportUrl()
{
    return VELMORAN_SUPPORT_URL;
}
