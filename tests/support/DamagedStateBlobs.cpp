/*
 * Turns one good state blob into a table of named broken ones for restore tests. The good blob's
 * XML is lifted out of its binary frame, edited as plain bytes by the attribute helpers, and
 * framed again with a correct length, so those rows test the text reader rather than the frame.
 * Truncations, the false length and the bit flips work on the finished blob instead, and can break
 * the frame too. No XML or JSON library takes part, because one could refuse or repair the damage.
 */
#include "tests/support/DamagedStateBlobs.h"

#include "tests/support/LongProgression.h"

#include <random>

namespace velmoran::test
{
namespace
{
// Rows draw from one generator in turn, so raising the count adds rows at the end and leaves the
// earlier ones as they were; a new seed changes them all.
constexpr int kBitFlipBlobs = 64;
constexpr unsigned kBitFlipSeed = 20261216;

std::string repeated (const std::string& piece, size_t times)
{
    std::string text;
    text.reserve (piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        text += piece;

    return text;
}

// The text with the value of the first attribute `name` replaced.
std::string withAttribute (std::string text, const std::string& name, const std::string& value)
{
    // The leading space keeps a name from matching the tail of a longer one. In <x mode="3"> the
    // key for mode is found at 2 and is 7 long, so the value starts at 9 and ends before the quote
    // at 10. The new value goes in unescaped, which lets callers plant invalid bytes. A missing
    // attribute leaves the text unchanged.
    const auto key = " " + name + "=\"";
    const auto start = text.find (key);
    if (start == std::string::npos)
        return text;

    const auto valueStart = start + key.size();
    const auto valueEnd = text.find ('"', valueStart);
    return text.replace (valueStart, valueEnd - valueStart, value);
}

std::string attributeValue (const std::string& text, const std::string& name)
{
    const auto key = " " + name + "=\"";
    const auto start = text.find (key);
    if (start == std::string::npos)
        return {};

    // The value comes back as written, references undecoded, so it can be put back without
    // escaping. Without a closing quote it runs to the end of the text.
    const auto valueStart = start + key.size();
    return text.substr (valueStart, text.find ('"', valueStart) - valueStart);
}

std::string withReplaced (std::string text, const std::string& from, const std::string& to)
{
    if (const auto at = text.find (from); at != std::string::npos)
        text.replace (at, from.size(), to);

    return text;
}

const std::string kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
} // namespace

juce::MemoryBlock blobAroundBytes (const std::string& xmlBytes)
{
    juce::MemoryOutputStream out;
    // writeInt puts the lowest byte first, so this number lands as 56 43 32 21, which reads
    // "VC2!".
    out.writeInt (0x21324356); // "VC2!"
    // The length counts the text alone, not the zero byte that follows it.
    out.writeInt (static_cast<int> (xmlBytes.size()));
    out.write (xmlBytes.data(), xmlBytes.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

std::vector<DamagedBlob> makeDamagedBlobs (const juce::MemoryBlock& goodBlob)
{
    const auto* bytes = static_cast<const char*> (goodBlob.getData());
    // Drops the 8 bytes of magic and length in front and the zero byte behind. The blob must hold
    // at least 12 bytes: below 9 this subtraction wraps around, and the fixed truncations below
    // copy up to 12.
    const auto text = std::string (bytes + 8, goodBlob.getSize() - 9);
    const auto progression = attributeValue (text, "progression");

    std::vector<DamagedBlob> rows;
    const auto add = [&rows] (std::string name, const std::string& xml) {
        rows.push_back ({std::move (name), blobAroundBytes (xml)});
    };

    // Text that is not UTF-8.
    add ("stray byte where a space was", withAttribute (text, "progression", withReplaced (progression, " ", "\xa0")));
    // 0xf0 announces four bytes, so a decoder that trusts it swallows the closing quote and what
    // follows.
    add ("lead byte at the end of a value", withAttribute (text, "progression", progression + "\xf0"));
    // 0xe2 announces three bytes, but only the frame's zero byte is left after it.
    add ("lead byte at the end of the text", text + "\xe2");
    add ("continuation bytes only", withAttribute (text, "progression", "\x80\xbf \x80"));

    // Nesting deeper than a recursive reader survives.
    add ("100,000 nested elements",
         kHeader + "<VelmoranState>" + repeated ("<a>", 100000) + repeated ("</a>", 100000) + "</VelmoranState>");
    add ("100,000 unclosed elements", kHeader + "<VelmoranState>" + repeated ("<a x=\"1\">", 100000));
    add ("60,000 nested arrays in the legacy payload",
         kHeader + "<Velmoran progression=\"C F G\"><SectionChain jsonPayload=\"" + repeated ("[", 60000) +
             "\"/></Velmoran>");
    // The quotes are written as &quot; because a bare one would end the attribute; the JSON reader
    // meets them once the XML is decoded.
    add ("60,000 nested objects in the legacy payload",
         kHeader + "<Velmoran progression=\"C F G\"><SectionChain jsonPayload=\"" +
             repeated ("{&quot;a&quot;:", 60000) + "\"/></Velmoran>");

    // References that make a reader that appends one character at a time quadratic.
    add ("160,000 character references", withAttribute (text, "progression", repeated ("&#9731;", 160000)));
    // Seven bytes times 1,500,000 is 10.5 MB of text, for 1,500,000 characters.
    add ("10 MB of character references", withAttribute (text, "currentScaleName", repeated ("&#9731;", 1500000)));
    add ("10 MB of entity references", withAttribute (text, "currentRootKey", repeated ("&amp;", 2000000)));
    add ("references to no character",
         withAttribute (text, "progression", "&#0;&#xD800;&#99999999999;&#x110000;&#;&bogus;&"));

    // Numbers beyond an int.
    auto huge = withAttribute (text, "baseOctave", "2147483648");
    // One below the smallest int, as the value before it is one above the largest.
    huge = withAttribute (huge, "bassOctave", "-2147483649");
    huge = withAttribute (huge, "moodBars", "99999999999999999999999");
    // This one still fits an int, but adding one to it overflows.
    huge = withAttribute (huge, "selectedSectionViewIndex", "2147483647");
    huge = withAttribute (huge, "outputLayerMode", "-9223372036854775809");
    add ("numbers beyond an int", huge);
    // 4294967296 is 2 to the power 32, which becomes 0 when cut to 32 bits.
    add ("legacy numbers beyond an int", kHeader + "<Velmoran progression=\"C F G\" baseOctave=\"2147483648\" "
                                                   "bassOctave=\"-2147483649\" inversionType=\"4294967296\"/>");

    // Not damaged, only long: it compiles for many seconds, and the good document restored
    // after it must not wait for that.
    add ("1.2 MB progression", withAttribute (text, "progression", makeLongProgression().toStdString()));

    // Truncations and a damaged frame.
    for (const auto size :
         {size_t (9), size_t (12), goodBlob.getSize() / 3, goodBlob.getSize() / 2, goodBlob.getSize() - 2})
        rows.push_back ({"truncated to " + std::to_string (size) + " bytes", juce::MemoryBlock (bytes, size)});

    // Bytes 4 to 7 hold the length, lowest first, so 0x7f in byte 7 claims at least 2,130,706,432
    // bytes while staying positive as an int.
    auto longLength = goodBlob;
    static_cast<juce::uint8*> (longLength.getData())[7] = 0x7f;
    rows.push_back ({"length field beyond the data", longLength});

    // Flipped bits anywhere in a good blob.
    std::mt19937 random (kBitFlipSeed);
    for (int i = 0; i < kBitFlipBlobs; ++i)
    {
        auto flipped = goodBlob;
        auto* data = static_cast<juce::uint8*> (flipped.getData());
        // Takes the generator's raw output, whose sequence the C++ standard fixes, where the
        // library's distributions may differ between implementations.
        const auto flips = 1 + static_cast<int> (random() % 4);

        for (int f = 0; f < flips; ++f)
        {
            // Picks from the whole blob, frame included: bit 35 is byte 4, mask 1 << 3. A row may
            // still be readable, so a test can't expect each one to be refused.
            const auto bit = random() % (flipped.getSize() * 8);
            data[bit / 8] ^= static_cast<juce::uint8> (1u << (bit % 8));
        }

        rows.push_back ({"bit flips #" + std::to_string (i), flipped});
    }

    return rows;
}
} // namespace velmoran::test
