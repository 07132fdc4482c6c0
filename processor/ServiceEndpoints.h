#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Addresses of the maker's web services and pages, all in this one place.

    Each is a build setting: a CMake cache variable named in processor/CMakeLists.txt, empty
    unless a build sets it. An empty address makes no request and opens nothing.

    A processor takes the addresses in force once, when it is built. Tests point every service
    at a server of their own with a ScopedServiceEndpoints made before the processor.

    To add an address: a field here, its line in fromBuild(), and its setting in
    processor/CMakeLists.txt.
*/
struct ServiceEndpoints
{
    juce::String updateManifestUrl;   // VELMORAN_UPDATE_MANIFEST_URL
    juce::String telemetryUrl;        // VELMORAN_TELEMETRY_URL
    juce::String supportUrl;          // VELMORAN_SUPPORT_URL
    juce::String guideUrl;            // VELMORAN_GUIDE_URL
    juce::String termsUrl;            // VELMORAN_TERMS_URL
    juce::String siteUrl;             // VELMORAN_SITE_URL
    juce::String contactUrl;          // VELMORAN_CONTACT_URL
    juce::String mcpSetupUrl;         // VELMORAN_MCP_SETUP_URL
    juce::String noticesUrl;          // VELMORAN_NOTICES_URL
    juce::String communityUrl;        // VELMORAN_COMMUNITY_URL
    juce::String chatGptAssistantUrl; // VELMORAN_CHATGPT_ASSISTANT_URL: the chord assistant on ChatGPT
    juce::String geminiAssistantUrl;  // VELMORAN_GEMINI_ASSISTANT_URL: the chord assistant on Gemini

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
