/*
 * Checks UTF-8 strictly and encodes single characters. isValid decodes each sequence to its value,
 * because overlong forms and surrogates show only there; append keeps similar limits but replaces
 * instead of refusing.
 */
#include "kit/text/StrictUtf8.h"

namespace tarvik::StrictUtf8
{
// Empty input is valid, and so is a zero byte, which counts as ASCII.
bool isValid (const char* text, size_t numBytes, Surrogates surrogates)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);

    for (size_t i = 0; i < numBytes;)
    {
        const auto lead = bytes[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        juce::uint32 code = 0;
        // The lowest value that needs a sequence of this length; anything below it is overlong.
        juce::uint32 smallest = 0;

        if ((lead & 0xe0) == 0xc0)
            extra = 1, code = lead & 0x1fu, smallest = 0x80;
        else if ((lead & 0xf0) == 0xe0)
            extra = 2, code = lead & 0x0fu, smallest = 0x800;
        else if ((lead & 0xf8) == 0xf0)
            extra = 3, code = lead & 0x07u, smallest = 0x10000;
        else
            return false;

        // The bytes left include the lead, so there must be more than extra of them. This keeps
        // the loop below inside the buffer.
        if (numBytes - i <= extra)
            return false;

        for (size_t k = 1; k <= extra; ++k)
        {
            const auto next = bytes[i + k];
            if ((next & 0xc0) != 0x80)
                return false;

            code = (code << 6) | (next & 0x3fu);
        }

        // The bytes C0 A2 decode to 0x22, a quote, which is below 0x80 and so refused. A lead of
        // F5 gives at least 0x140000, beyond the upper limit.
        if (code < smallest || code > 0x10ffff)
            return false;

        if (surrogates == Surrogates::refused && code >= 0xd800 && code <= 0xdfff)
            return false;

        i += extra + 1;
    }

    return true;
}

void append (std::string& out, juce::uint32 code)
{
    // Zero is replaced too, as it would end the text for a reader of C strings.
    if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        code = kReplacementCharacter;

    if (code < 0x80)
    {
        out.push_back (static_cast<char> (code));
    }
    else if (code < 0x800)
    {
        out.push_back (static_cast<char> (0xc0 | (code >> 6)));
        out.push_back (static_cast<char> (0x80 | (code & 0x3f)));
    }
    else if (code < 0x10000)
    {
        // For example, 0x20AC becomes E2 82 AC: the top 4 bits, then 6 and 6.
        out.push_back (static_cast<char> (0xe0 | (code >> 12)));
        out.push_back (static_cast<char> (0x80 | ((code >> 6) & 0x3f)));
        out.push_back (static_cast<char> (0x80 | (code & 0x3f)));
    }
    else
    {
        out.push_back (static_cast<char> (0xf0 | (code >> 18)));
        out.push_back (static_cast<char> (0x80 | ((code >> 12) & 0x3f)));
        out.push_back (static_cast<char> (0x80 | ((code >> 6) & 0x3f)));
        out.push_back (static_cast<char> (0x80 | (code & 0x3f)));
    }
}
} // namespace tarvik::StrictUtf8
