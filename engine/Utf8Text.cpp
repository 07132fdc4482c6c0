/*
 * Replaces malformed bytes in a string so that the framework's character-stepping functions can
 * work on it.
 */
#include "engine/Utf8Text.h"

#include <cstring>

namespace Utf8Text
{
namespace
{
int sequenceLength (unsigned char lead) noexcept
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xe0) == 0xc0)
        return 2;
    if ((lead & 0xf0) == 0xe0)
        return 3;
    if ((lead & 0xf8) == 0xf0)
        return 4;
    // Continuation bytes (0x80..0xbf) and leads from 0xf8 up begin no sequence.
    return 0;
}
} // namespace

juce::String repaired (const juce::String& text)
{
    // Counted by bytes: the framework's own count steps by characters and can overrun.
    const auto* bytes = text.toRawUTF8();
    const auto numBytes = static_cast<int> (std::strlen (bytes));

    if (juce::CharPointer_UTF8::isValidString (bytes, numBytes))
        return text;

    juce::MemoryOutputStream out (static_cast<size_t> (numBytes) + 16);

    for (int i = 0; i < numBytes;)
    {
        const auto length = sequenceLength (static_cast<unsigned char> (bytes[i]));

        // The remaining-bytes test comes first, so a sequence cut off at the end is never read
        // past the terminator.
        if (length > 0 && length <= numBytes - i && juce::CharPointer_UTF8::isValidString (bytes + i, length))
        {
            out.write (bytes + i, static_cast<size_t> (length));
            i += length;
        }
        else
        {
            out.writeText (juce::String::charToString (static_cast<juce::juce_wchar> (0xfffd)), false, false, nullptr);
            // Advancing one byte, not the announced length, keeps good text after a bad lead: E2
            // 82 41 gives two U+FFFD, then "A".
            ++i;
        }
    }

    return out.toUTF8();
}
} // namespace Utf8Text
