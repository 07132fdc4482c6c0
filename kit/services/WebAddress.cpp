/*
 * Cuts the host out of an address by plain text steps and recognises this machine's own names.
 */
#include "kit/services/WebAddress.h"

namespace tarvik
{
juce::String WebAddress::hostOf (const juce::String& address)
{
    const auto schemeEnd = address.indexOf ("://");
    // Refuses a missing separator (-1) and an empty scheme (0).
    if (schemeEnd <= 0)
        return {};

    auto authority = address.substring (schemeEnd + 3);
    const auto authorityEnd = authority.indexOfAnyOf ("/?#");
    if (authorityEnd >= 0)
        authority = authority.substring (0, authorityEnd);

    authority = authority.fromLastOccurrenceOf ("@", false, false);

    // The framework's own domain reading stops at the first ':' of an IPv6 literal.
    if (authority.startsWithChar ('['))
    {
        const auto close = authority.indexOfChar (']');
        return close > 0 ? authority.substring (1, close).toLowerCase() : juce::String();
    }

    return authority.upToFirstOccurrenceOf (":", false, false).toLowerCase();
}

// Compares exactly, so it expects the lower-case, bracket-free form that hostOf returns.
bool WebAddress::isLoopbackHost (const juce::String& host)
{
    return host == "localhost" || host == "127.0.0.1" || host == "::1";
}
} // namespace tarvik
