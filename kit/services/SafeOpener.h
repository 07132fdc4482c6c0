#pragma once

#include <juce_core/juce_core.h>

namespace tarvik
{
/** Opens web pages and local folders with the desktop's opener, "xdg-open".

    The opener is started with an argument list, never through a shell, so no address or
    folder name can become part of a command. Only "https://" addresses written with the
    characters a web address may contain are opened, and only folders that exist.
    Callable from any thread; nothing waits for the opener or the browser.
*/
struct SafeOpener
{
    /** True when openWebAddress would hand the address to the opener. */
    static bool isOpenableWebAddress (const juce::String& address);

    /** Opens an https address in the default browser; false when refused or not started. */
    static bool openWebAddress (const juce::String& address);

    /** Opens an existing local folder in the file manager; false when refused or not started. */
    static bool openFolder (const juce::File& folder);
};
} // namespace tarvik
