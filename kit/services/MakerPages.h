#pragma once

#include "kit/services/WebAddress.h"

namespace tarvik
{
/** The maker's web pages that its dialogs link to. The site's address and the community chat
    invite are settings of the product; the pages sit at fixed paths of the site. Every page
    is empty while the site's address is, and an empty address opens nothing. */
struct MakerPages
{
    juce::String siteUrl;
    juce::String communityInviteUrl;

    juce::String site() const { return WebAddress::pageOf (siteUrl, "/"); }
    juce::String mcpSetup() const { return WebAddress::pageOf (siteUrl, "/mcp/"); }
    juce::String terms() const { return WebAddress::pageOf (siteUrl, "/terms/"); }
    juce::String notices() const { return WebAddress::pageOf (siteUrl, "/terms/#third-party-notices"); }
    juce::String contact() const { return WebAddress::pageOf (siteUrl, "/contact/"); }
};
} // namespace tarvik
