#pragma once

#include <juce_core/juce_core.h>

namespace velmoran::test
{
/** The text on the X clipboard (the CLIPBOARD selection), asked for as another program would:
    from the kit's own X connection, while the message loop runs so that an owner in this
    process can answer. Empty when nobody owns the clipboard or no answer came in time.
    Message thread only. */
juce::String readClipboardAsAnotherClient (int timeoutMs = 3000);
} // namespace velmoran::test
