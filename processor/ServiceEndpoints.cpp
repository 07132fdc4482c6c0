/*
 * Builds the maker's web addresses from one host setting and hands out the set in force. The host
 * text is reduced to a checked origin, the fixed paths are appended to it, and the build's
 * complete addresses are added beside them. A refused host gives an empty origin, which leaves the
 * maker's addresses empty. A scoped replacement, shared through a mutex-guarded variable, takes
 * precedence over the build's set while it lives.
 */
#include "processor/ServiceEndpoints.h"

#include "kit/services/WebAddress.h"

#include <mutex>
#include <utility>

#ifndef VELMORAN_MAKER_HOST
 #define VELMORAN_MAKER_HOST ""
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
// Empty means that the build's addresses apply. Read and written under overrideMutex.
std::optional<ServiceEndpoints> overridden;

struct MakerPath
{
    juce::String ServiceEndpoints::*field;
    const char* path;
};

// Each path starts with the slash that makerOrigin() leaves off its result, so the two join
// without a doubled or missing one.
constexpr MakerPath kMakerPaths[] = {
    { &ServiceEndpoints::updateManifestUrl, "/api/updates/velmoran.json" },
    { &ServiceEndpoints::telemetryUrl, "/api/telemetry/heartbeat" },
    { &ServiceEndpoints::supportUrl, "/api/plugin-support" },
    { &ServiceEndpoints::guideUrl, "/velmoran/guide/" },
    { &ServiceEndpoints::termsUrl, "/terms/" },
    { &ServiceEndpoints::siteUrl, "/" },
    { &ServiceEndpoints::contactUrl, "/contact/" },
    { &ServiceEndpoints::mcpSetupUrl, "/mcp/" },
    { &ServiceEndpoints::noticesUrl, "/terms/#third-party-notices" },
};

bool isValidPort (const juce::String& port)
{
    // The length is checked before the conversion, so getIntValue() sees five digits at most and
    // cannot overflow: "65535" passes, "65536" and "0" do not.
    return port.isNotEmpty() && port.length() <= 5 && port.containsOnly ("0123456789") && port.getIntValue() >= 1
           && port.getIntValue() <= 65535;
}

/** "host" or "host:port", the host a name or a bracketed IPv6 literal; lower case. Empty
    when the text is anything else. */
juce::String checkedAuthority (const juce::String& authority)
{
    auto host = authority;
    juce::String port;

    if (authority.startsWithChar ('['))
    {
        const auto close = authority.indexOfChar (']');
        // An empty "[]" would pass containsOnly(), which accepts an empty text, hence the separate
        // test for close == 1.
        if (close < 0 || ! authority.substring (1, close).containsOnly ("0123456789abcdefABCDEF:.")
            || close == 1)
            return {};

        host = authority.substring (0, close + 1);
        const auto rest = authority.substring (close + 1);
        if (rest.isNotEmpty() && ! (rest.startsWithChar (':') && isValidPort (port = rest.substring (1))))
            return {};
    }
    else
    {
        if (const auto colon = authority.indexOfChar (':'); colon >= 0)
        {
            host = authority.substring (0, colon);
            port = authority.substring (colon + 1);
            if (! isValidPort (port))
                return {};
        }

        // The allowed characters leave out "/", "?", "#" and "@", which is how a path, a query or
        // user information is refused. A second colon has already failed as part of the port.
        if (host.isEmpty() || ! host.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-")
            || host.startsWithChar ('.') || host.startsWithChar ('-'))
            return {};
    }

    return (host + (port.isEmpty() ? juce::String() : ":" + port)).toLowerCase();
}
} // namespace

juce::String ServiceEndpoints::makerOrigin (const juce::String& makerHost)
{
    auto text = makerHost.trim();
    juce::String scheme = "https";

    if (const auto schemeEnd = text.indexOf ("://"); schemeEnd >= 0)
    {
        scheme = text.substring (0, schemeEnd).toLowerCase();
        text = text.substring (schemeEnd + 3);
    }

    // One closing slash is the origin's own; anything after the host is refused.
    if (text.endsWithChar ('/'))
        text = text.dropLastCharacters (1);

    const auto authority = checkedAuthority (text);
    if (authority.isEmpty())
        return {};

    const auto origin = scheme + "://" + authority;
    const auto isLocal = tarvik::WebAddress::isLoopbackHost (tarvik::WebAddress::hostOf (origin));

    if (scheme == "https" || (scheme == "http" && isLocal))
        return origin;

    return {};
}

ServiceEndpoints ServiceEndpoints::onMakerHost (const juce::String& makerHost)
{
    ServiceEndpoints endpoints;

    if (const auto origin = makerOrigin (makerHost); origin.isNotEmpty())
        for (const auto& [field, path] : kMakerPaths)
            endpoints.*field = origin + path;

    return endpoints;
}

ServiceEndpoints ServiceEndpoints::fromBuild()
{
    auto endpoints = onMakerHost (VELMORAN_MAKER_HOST);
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
    // The earlier replacement is kept, not discarded, so scopes can nest. They have to end in
    // reverse order for each to put back the right set.
    previous = std::exchange (overridden, std::move (replacement));
}

ScopedServiceEndpoints::~ScopedServiceEndpoints()
{
    const std::lock_guard<std::mutex> lock (overrideMutex);
    overridden = std::move (previous);
}
