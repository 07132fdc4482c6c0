/*
 * Feeds a reader's check with hand-picked edge texts, then cut and mutated seeds, and stops at the
 * first failure. The full list is built before the first check runs, so a check can't influence
 * which texts follow. The two buffer helpers stand apart from that loop: a check uses them to
 * place a text where reading too far shows.
 */
#include "tests/support/DamagedText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace velmoran::test
{
namespace
{
// Text that a reader of outside text finds hardest to stop at.
const std::vector<std::string_view> kDamagingTokens{
    "\\u",
    "\\ud83d",
    "\\udc00",
    "\\u0000",
    "\xed\xa0\x80",
    "\xed\xb0\x80",
    "\\",
    "\"",
    "'",
    "[",
    "{",
    "-",
    "9999999999999999999999",
    "e999999",
    "&#x",
    "&#",
    "&#xd83d;",
    "&#0;",
    ";",
    "]]>",
    "<![CDATA[",
    "<",
    ">",
    "</",
    "/>",
    "<!--",
    "-->",
    "<?",
    "?>",
    "\xef\xbb\xbf",
    "\r",
};

// A surrogate's partner in every form, then what ends strings, values, markup and tags.
constexpr std::string_view kPastTheEnd = "\\\xed\xb0\x80\xed\xb0\x80\\udc00&#xdc00;\"'0]}]]>-->?>\">'></a>";

std::string mutated (std::string text, std::mt19937& random)
{
    // A bound of 0 gives 0 without drawing, so there is no division by zero.
    const auto below = [&random] (std::size_t bound) { return bound == 0 ? std::size_t (0) : random() % bound; };
    const auto steps = 1 + below (4);

    for (std::size_t step = 0; step < steps; ++step)
    {
        // The extra one allows a position just past the last byte, where an insertion appends.
        const auto at = below (text.size() + 1);

        switch (below (5))
        {
        case 0:
            if (!text.empty())
                text[below (text.size())] ^= static_cast<char> (1u << below (8));
            break;
        case 1:
            text.insert (at, 1, static_cast<char> (below (256)));
            break;
        case 2:
            text.insert (at, kDamagingTokens[below (kDamagingTokens.size())]);
            break;
        case 3:
            // Copies up to 15 bytes from anywhere in the text; a start at the very end copies
            // nothing.
            text.insert (at, text.substr (below (text.size() + 1), below (16)));
            break;
        default:
            // The position is never beyond the size, so this only shortens, possibly to nothing.
            text.resize (at);
            break;
        }
    }

    return text;
}

std::vector<std::string> damagedTexts (std::span<const std::string> seeds)
{
    // A fixed seed: every run checks the same texts, and a failure can be run again.
    std::mt19937 random (20261218);
    std::vector<std::string> texts;

    // A seed of n bytes gives n + 1 texts: "ab" gives "", "a" and "ab". Cuts fall between bytes,
    // so they can split a UTF-8 character.
    for (const auto& seed : seeds)
        for (std::size_t length = 0; length <= seed.size(); ++length)
            texts.push_back (seed.substr (0, length));

    // All seeds share the generator, so changing one also changes the mutations of those after it.
    for (const auto& seed : seeds)
        for (int i = 0; i < 1500; ++i)
            texts.push_back (mutated (seed, random));

    return texts;
}
} // namespace

void checkDamagedTexts (std::span<const std::string> edges, std::span<const std::string> seeds,
                        const std::function<void (const std::string&)>& check)
{
    auto texts = std::vector<std::string> (edges.begin(), edges.end());
    const auto damaged = damagedTexts (seeds);
    texts.insert (texts.end(), damaged.begin(), damaged.end());

    for (const auto& text : texts)
    {
        SCOPED_TRACE (::testing::PrintToString (text));
        check (text);

        // This also sees failures recorded earlier in the same test, which end the run after its
        // first text.
        if (::testing::Test::HasFailure())
            return;
    }
}

// There is no terminating zero, so readers must go by size(). An empty text still gets a non-null
// pointer, with no byte to read.
ExactCopy::ExactCopy (std::string_view text) : bytes (std::make_unique<char[]> (text.size())), numBytes (text.size())
{
    std::copy (text.begin(), text.end(), bytes.get());
}

std::string withBytesPastTheEnd (std::string_view text)
{
    return std::string (text) + std::string (kPastTheEnd);
}
} // namespace velmoran::test
