#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Addresses of the maker's web services and pages, all in this one place.

    The maker's services and pages sit on one host, a build setting (VELMORAN_MAKER_HOST in
    processor/CMakeLists.txt), under fixed paths. The host is written as a name with an
    optional port ("tarvik.example", "tarvik.example:8443") or as an https origin
    ("https://tarvik.example/"); anything else (another scheme, a path, a query, user
    information) is refused like an empty host. Plain http is accepted only for this machine
    (localhost, 127.0.0.1, [::1]), a development server. The community invite and the two
    chord-assistant pages are complete addresses, each a build setting of its own.

    An empty address makes no request and opens nothing. A processor takes the addresses in
    force once, when it is built. Tests point every service at a server of their own with a
    ScopedServiceEndpoints made before the processor.
*/
struct ServiceEndpoints
{
    juce::String updateManifestUrl;   // maker's host + "/api/updates/velmoran.json"
    juce::String telemetryUrl;        // maker's host + "/api/telemetry/heartbeat"
    juce::String supportUrl;          // maker's host + "/api/plugin-support"
    juce::String guideUrl;            // maker's host + "/velmoran/guide/"
    juce::String termsUrl;            // maker's host + "/terms/"
    juce::String siteUrl;             // maker's host + "/"
    juce::String contactUrl;          // maker's host + "/contact/"
    juce::String mcpSetupUrl;         // maker's host + "/mcp/"
    juce::String noticesUrl;          // maker's host + "/terms/#third-party-notices"
    juce::String communityUrl;        // VELMORAN_COMMUNITY_URL
    juce::String chatGptAssistantUrl; // VELMORAN_CHATGPT_ASSISTANT_URL: the chord assistant on ChatGPT
    juce::String geminiAssistantUrl;  // VELMORAN_GEMINI_ASSISTANT_URL: the chord assistant on Gemini

    /** The maker's addresses on this host (the complete addresses stay empty); all empty
        when the host is empty or refused. */
    static ServiceEndpoints onMakerHost (const juce::String& makerHost);

    /** The origin ("https://" and the host, with its port) the maker's addresses start with;
        empty when the host is empty or refused. */
    static juce::String makerOrigin (const juce::String& makerHost);

    /** The addresses this build was made with. */
    static ServiceEndpoints fromBuild();

    /** The addresses a processor built now takes: the build's, unless replaced. */
    static ServiceEndpoints current();
};

/** Replaces the addresses in force while it lives; the previous ones come back after. */
class ScopedServiceEndpoints
{
public:
    explicit ScopedServiceEndpoints (ServiceEndpoints replacement);
    ~ScopedServiceEndpoints();

private:
    std::optional<ServiceEndpoints> previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedServiceEndpoints)
};
