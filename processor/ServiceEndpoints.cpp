#include "processor/ServiceEndpoints.h"

#include <mutex>
#include <utility>

#ifndef VELMORAN_UPDATE_MANIFEST_URL
 #define VELMORAN_UPDATE_MANIFEST_URL ""
#endif

#ifndef VELMORAN_TELEMETRY_URL
 #define VELMORAN_TELEMETRY_URL ""
#endif

#ifndef VELMORAN_SUPPORT_URL
 #define VELMORAN_SUPPORT_URL ""
#endif

namespace
{
std::mutex overrideMutex;
std::optional<ServiceEndpoints> overridden;
} // namespace

ServiceEndpoints ServiceEndpoints::fromBuild()
{
    ServiceEndpoints endpoints;
    endpoints.updateManifestUrl = VELMORAN_UPDATE_MANIFEST_URL;
    endpoints.telemetryUrl = VELMORAN_TELEMETRY_URL;
    endpoints.supportUrl = VELMORAN_SUPPORT_URL;
    return endpoints;
}

ServiceEndpoints ServiceEndpoints::current()
{
    const std::lock_guard<std::mutex> lock (overrideMutex);
    return overridden.value_or (fromBuild());
}

ScopedServiceEndpoints::ScopedServiceEndpoints (ServiceEndpoints replacement)
{
    const std::lock_guard<std::mutex> lock (overrideMutex);
    previous = std::exchange (overridden, std::move (replacement));
}

ScopedServiceEndpoints::~ScopedServiceEndpoints()
{
    const std::lock_guard<std::mutex> lock (overrideMutex);
    overridden = std::move (previous);
}
