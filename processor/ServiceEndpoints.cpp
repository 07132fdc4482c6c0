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

#ifndef VELMORAN_GUIDE_URL
 #define VELMORAN_GUIDE_URL ""
#endif

#ifndef VELMORAN_TERMS_URL
 #define VELMORAN_TERMS_URL ""
#endif

#ifndef VELMORAN_SITE_URL
 #define VELMORAN_SITE_URL ""
#endif

#ifndef VELMORAN_CONTACT_URL
 #define VELMORAN_CONTACT_URL ""
#endif

#ifndef VELMORAN_MCP_SETUP_URL
 #define VELMORAN_MCP_SETUP_URL ""
#endif

#ifndef VELMORAN_NOTICES_URL
 #define VELMORAN_NOTICES_URL ""
#endif

#ifndef VELMORAN_COMMUNITY_URL
 #define VELMORAN_COMMUNITY_URL ""
#endif

#ifndef VELMORAN_CHATGPT_ASSISTANT_URL
 #define VELMORAN_CHATGPT_ASSISTANT_URL ""
#endif

#ifndef VELMORAN_GEMINI_ASSISTANT_URL
 #define VELMORAN_GEMINI_ASSISTANT_URL ""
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
    endpoints.guideUrl = VELMORAN_GUIDE_URL;
    endpoints.termsUrl = VELMORAN_TERMS_URL;
    endpoints.siteUrl = VELMORAN_SITE_URL;
    endpoints.contactUrl = VELMORAN_CONTACT_URL;
    endpoints.mcpSetupUrl = VELMORAN_MCP_SETUP_URL;
    endpoints.noticesUrl = VELMORAN_NOTICES_URL;
    endpoints.communityUrl = VELMORAN_COMMUNITY_URL;
    endpoints.chatGptAssistantUrl = VELMORAN_CHATGPT_ASSISTANT_URL;
    endpoints.geminiAssistantUrl = VELMORAN_GEMINI_ASSISTANT_URL;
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
