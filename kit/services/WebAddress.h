#pragma once

#include <juce_core/juce_core.h>

namespace tarvik
{
/** Reading the parts of a web address that the services decide on. */
struct WebAddress
{
    /** The host of an address, in lower case, without user information, port or the brackets
        of an IPv6 literal ("::1" for "http://[::1]:8080/"); empty when there is none. */
    static juce::String hostOf (const juce::String& address);

    /** True for "localhost", "127.0.0.1" and "::1". */
    static bool isLoopbackHost (const juce::String& host);
};
} // namespace tarvik
