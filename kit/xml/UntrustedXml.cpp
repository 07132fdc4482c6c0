/*
 * Turns XML bytes into a tree of juce::XmlElement, or gives null when the text is damaged or
 * exceeds a limit on depth, attributes or distinct names. parse() cuts and validates the bytes,
 * then a Reader walks them with one cursor: readDocument() handles what precedes the root and its
 * start tag, and readContent() loops over the rest. The reading methods share the cursor, a
 * scratch buffer and lastTagWasEmpty, whose values last only until the next read. Names are views
 * into the input, which must therefore outlive the Reader.
 */
#include "kit/xml/UntrustedXml.h"

#include "kit/text/StrictUtf8.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tarvik::UntrustedXml
{
namespace
{
bool isSpace (char c)
{
    // The range 9 to 13 covers tab, line feed, vertical tab, form feed and carriage return.
    return c == ' ' || (c >= 9 && c <= 13);
}

bool isAsciiNameChar (char c)
{
    // There is no stricter rule for the first character, so a name may begin with a digit.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == ':' || c == '.';
}

bool equalsIgnoringAsciiCase (std::string_view a, std::string_view b)
{
    // Lets "&AMP;" be read like "&amp;".
    return a.size() == b.size() &&
           std::equal (a.begin(), a.end(), b.begin(),
                       [] (char x, char y)
                       {
                           return juce::CharacterFunctions::toLowerCase (static_cast<juce::juce_wchar> (x)) ==
                                  juce::CharacterFunctions::toLowerCase (static_cast<juce::juce_wchar> (y));
                       });
}

int hexDigitValue (char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Tells the digit loop in readCharacterReference() to stop.
    return -1;
}

class Reader
{
public:
    Reader (const char* text, size_t numBytes) : position (text), end (text + numBytes) {}

    std::unique_ptr<juce::XmlElement> readDocument()
    {
        skipSpace();

        // An encoding named in the declaration is passed over; parse() has already required UTF-8.
        if (startsWith ("<?xml") && !skipPast (5, "?>"))
            return nullptr;

        // The skip returns false at the end of the text, so reading *position afterwards stays in
        // range. A document type is refused, so no entity definitions are ever read, and text
        // before the root fails too.
        if (!skipSpaceAndMarkup() || startsWith ("<!DOCTYPE") || *position != '<')
            return nullptr;

        std::unique_ptr<juce::XmlElement> root;
        if (!readStartTag (root))
            return nullptr;

        // For a root such as "<a/>" there is no content to read. Whatever follows the root is not
        // looked at.
        if (lastTagWasEmpty)
            return root;

        return readContent (std::move (root));
    }

private:
    // An element whose end tag has not been met yet. Its children wait in the vector and are
    // attached when it closes.
    struct OpenElement
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    // Moves forward only, except where readContent() steps back to reread white space as text.
    const char* position;
    const char* const end;
    bool lastTagWasEmpty = false;
    // Tag and attribute names together; a repeated name counts once.
    std::unordered_set<std::string_view> names;
    // The decoded bytes of the latest attribute value or text run; the next one clears it.
    std::string scratch;

    bool startsWith (std::string_view prefix) const
    {
        // The length is compared first, so memcmp never reads past the end.
        return static_cast<size_t> (end - position) >= prefix.size() &&
               std::memcmp (position, prefix.data(), prefix.size()) == 0;
    }

    // Moves past the first `terminator` found after skipping `offset` bytes; false when there is none.
    bool skipPast (size_t offset, std::string_view terminator)
    {
        const auto rest = std::string_view (position, static_cast<size_t> (end - position));
        const auto found = rest.find (terminator, offset);

        if (found == std::string_view::npos)
            return false;

        position += found + terminator.size();
        return true;
    }

    enum class Markup
    {
        skipped,
        none,
        unterminated
    };

    // A comment or a processing instruction at the position is passed over.
    Markup skipCommentOrInstruction()
    {
        // The search starts behind the opening four characters; otherwise "<!-->" would pass as a
        // complete comment.
        if (startsWith ("<!--"))
            return skipPast (4, "-->") ? Markup::skipped : Markup::unterminated;

        if (startsWith ("<?"))
            return skipPast (2, "?>") ? Markup::skipped : Markup::unterminated;

        return Markup::none;
    }

    void skipSpace()
    {
        while (position < end && isSpace (*position))
            ++position;
    }

    // White space, comments and processing instructions; false at the end of the text.
    bool skipSpaceAndMarkup()
    {
        for (;;)
        {
            skipSpace();

            if (position == end)
                return false;

            const auto markup = skipCommentOrInstruction();

            // An unterminated comment gives false, like the end of the text. After true, the
            // position is on a character that is not white space, and callers read it without
            // another check.
            if (markup != Markup::skipped)
                return markup == Markup::none;
        }
    }

    size_t nameLength() const
    {
        auto p = position;

        while (p < end)
        {
            // The cast matters where char is signed: bytes from 0x80 up would otherwise be
            // negative and count as below 0x80.
            if (static_cast<unsigned char> (*p) < 0x80)
            {
                if (!isAsciiNameChar (*p))
                    break;

                ++p;
                continue;
            }

            // Decodes a whole character without looking at end. This relies on parse() having
            // accepted the text as valid UTF-8, where no sequence is cut short.
            auto character = juce::CharPointer_UTF8 (p);
            if (!juce::CharacterFunctions::isLetterOrDigit (*character))
                break;

            p = (++character).getAddress();
        }

        return static_cast<size_t> (p - position);
    }

    // Reads a name at the position into `name`; false when there is none or too many differ.
    bool readName (std::string_view& name)
    {
        name = std::string_view (position, nameLength());
        position += name.size();

        if (name.empty())
            return false;

        names.insert (name);
        // Tested after the insertion, so exactly kMaximumDistinctNames different names pass and
        // the next one fails.
        return names.size() <= static_cast<size_t> (kMaximumDistinctNames);
    }

    // A numeric character reference at p, just after its ampersand: the position after it and
    // its code (U+FFFD beyond Unicode), or nullptr when it cannot be read.
    const char* readCharacterReference (const char* p, juce::uint32& code) const
    {
        // Two characters are required so that the one after '#' can be read.
        if (end - p < 2 || *p != '#')
            return nullptr;

        ++p;
        const auto hex = *p == 'x' || *p == 'X';
        const auto maximumDigits = hex ? 8 : 12;
        if (hex)
            ++p;

        juce::uint64 value = 0;
        int digits = 0;

        // Runs up to one digit beyond the maximum so that the test below can tell "too long" from
        // "just fits". At most 9 hexadecimal or 13 decimal digits are added up, which a 64-bit
        // value holds. "#x41;" gives 4 * 16 + 1 = 65, the letter A.
        for (; p < end && digits <= maximumDigits; ++p, ++digits)
        {
            const auto digit = hex ? hexDigitValue (*p) : (*p >= '0' && *p <= '9' ? *p - '0' : -1);
            if (digit < 0)
                break;

            value = value * (hex ? 16u : 10u) + static_cast<juce::uint64> (digit);
        }

        if (digits == 0 || digits > maximumDigits || p == end || *p != ';')
            return nullptr;

        // Surrogate codes are passed on as they are, because readReference() may join two of them.
        code = value > 0x10ffff ? StrictUtf8::kReplacementCharacter : static_cast<juce::uint32> (value);
        return p + 1;
    }

    // After an ampersand: appends the character a reference stands for and moves past it, or
    // appends the ampersand alone when the reference cannot be read.
    void readReference (std::string& out)
    {
        static constexpr std::array<std::pair<std::string_view, char>, 5> kNamed{
            {{"amp;", '&'}, {"quot;", '"'}, {"apos;", '\''}, {"lt;", '<'}, {"gt;", '>'}}};

        const auto available = static_cast<size_t> (end - position);

        for (const auto& [name, character] : kNamed)
        {
            // The names include the semicolon, so "&amp" without one is not matched and its
            // ampersand stays as text.
            if (available >= name.size() && equalsIgnoringAsciiCase (std::string_view (position, name.size()), name))
            {
                out.push_back (character);
                position += name.size();
                return;
            }
        }

        if (juce::uint32 code = 0; const auto* after = readCharacterReference (position, code))
        {
            position = after;

            // Earlier builds saved a character beyond U+FFFF, which they held as two
            // surrogates, as one reference each: the pair is that character, either alone
            // names none (and appends U+FFFD).
            if (juce::uint32 low = 0; StrictUtf8::isHighSurrogate (code) && position < end && *position == '&')
            {
                // The position moves only when the second reference is a low surrogate; otherwise
                // that reference is left to be read by itself. "&#55357;&#56832;" is 0xD83D and
                // 0xDE00, which join to U+1F600.
                if (const auto* afterLow = readCharacterReference (position + 1, low);
                    afterLow != nullptr && StrictUtf8::isLowSurrogate (low))
                {
                    code = StrictUtf8::fromSurrogatePair (code, low);
                    position = afterLow;
                }
            }

            StrictUtf8::append (out, code);
            return;
        }

        // The position is still just after the ampersand, so the caller reads the rest as plain
        // text: "&foo;" comes out unchanged.
        out.push_back ('&');
    }

    // Reads a start tag into `element`; lastTagWasEmpty tells whether it closed itself. False
    // when the tag is damaged.
    bool readStartTag (std::unique_ptr<juce::XmlElement>& element)
    {
        // Callers have already seen the '<' here.
        ++position; // '<'
        skipSpace();

        std::string_view tagName;
        if (!readName (tagName))
            return false;

        element = std::make_unique<juce::XmlElement> (juce::String::CharPointerType (tagName.data()),
                                                      juce::String::CharPointerType (tagName.data() + tagName.size()));
        int attributes = 0;

        for (;;)
        {
            // Comments and processing instructions between attributes are passed over as well.
            if (!skipSpaceAndMarkup())
                return false;

            // A slash without '>' falls through to readName(), which finds no name and fails the
            // tag.
            if (startsWith ("/>"))
            {
                position += 2;
                lastTagWasEmpty = true;
                return true;
            }

            if (*position == '>')
            {
                ++position;
                lastTagWasEmpty = false;
                return true;
            }

            std::string_view attributeName;
            // Counts attributes as written, repeats included; exactly kMaximumAttributesPerElement
            // are allowed.
            if (!readName (attributeName) || ++attributes > kMaximumAttributesPerElement)
                return false;

            skipSpace();
            if (position == end || *position != '=')
                return false;

            ++position;
            skipSpace();
            if (position == end || (*position != '"' && *position != '\''))
                return false;

            // Hands over the quote character and steps past it, so the value ends at the same kind
            // of quote.
            if (!readQuoted (*position++))
                return false;

            // For a repeated attribute, setAttribute() overwrites the earlier value, so the last
            // one stays.
            element->setAttribute (
                juce::Identifier (juce::String::CharPointerType (attributeName.data()),
                                  juce::String::CharPointerType (attributeName.data() + attributeName.size())),
                juce::String::fromUTF8 (scratch.data(), static_cast<int> (scratch.size())));
        }
    }

    bool readQuoted (char quote)
    {
        scratch.clear();

        while (position < end)
        {
            const auto c = *position++;

            // Compared before references are decoded, so "&quot;" inside a double-quoted value
            // does not end it.
            if (c == quote)
                return true;

            if (c == '&')
                readReference (scratch);
            else
                scratch.push_back (c);
        }

        return false;
    }

    // A run of text up to the next tag; a text element when it holds more than white space.
    bool readText (std::vector<std::unique_ptr<juce::XmlElement>>& children)
    {
        scratch.clear();
        bool hasContent = false;

        while (position < end)
        {
            // Markup inside text is skipped here too: stopping at it would hand the same
            // position back to the caller, which skips it and returns here, for ever.
            if (*position == '<')
            {
                const auto markup = skipCommentOrInstruction();

                if (markup == Markup::unterminated)
                    return false;

                if (markup == Markup::none)
                    break;

                // The run goes on after the comment: "a<!--x-->b" becomes one text element "ab".
                continue;
            }

            auto c = *position++;

            if (c == '&')
            {
                const auto before = scratch.size();
                readReference (scratch);
                // A reference counts as content unless it added exactly one white-space byte:
                // "&#32;" does not, "&#160;" does, being two bytes in UTF-8. back() is reached
                // only when a byte was added, so scratch is not empty there.
                hasContent = hasContent || scratch.size() != before + 1 || !isSpace (scratch.back());
                continue;
            }

            // Line ends become a single '\n': in "\r\n" the '\r' is dropped and the next round
            // adds the '\n', while a lone '\r' is replaced. A '\r' written as a reference skips
            // this and is kept.
            if (c == '\r')
            {
                if (position < end && *position == '\n')
                    continue;

                c = '\n';
            }

            hasContent = hasContent || !isSpace (c);
            scratch.push_back (c);
        }

        // Text must be followed by a tag, so running out here means an element was never closed.
        if (position == end)
            return false;

        if (hasContent)
            children.push_back (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (
                juce::String::fromUTF8 (scratch.data(), static_cast<int> (scratch.size())))));

        return true;
    }

    // The children of an open element, read with a stack of its own rather than recursion.
    std::unique_ptr<juce::XmlElement> readContent (std::unique_ptr<juce::XmlElement> root)
    {
        // The innermost open element is at the back. Nesting costs heap memory here, not call
        // stack.
        std::vector<OpenElement> open;
        open.push_back ({std::move (root), {}});

        for (;;)
        {
            // Remembered because white space before text belongs to it: "<a> hi</a>" gives " hi".
            const auto beforeSpace = position;

            if (!skipSpaceAndMarkup())
                return nullptr;

            // Pushing to or popping from the vector invalidates this reference; no path below uses
            // it afterwards.
            auto& current = open.back();

            if (*position != '<')
            {
                position = beforeSpace;
                if (!readText (current.children))
                    return nullptr;

                continue;
            }

            if (startsWith ("</"))
            {
                if (!skipPast (2, ">"))
                    return nullptr;

                // The list is singly linked: prepending from the back keeps building it linear.
                auto closed = std::move (current);
                open.pop_back();

                for (auto child = closed.children.rbegin(); child != closed.children.rend(); ++child)
                    closed.element->prependChildElement (child->release());

                // The root itself has closed, so the tree is complete.
                if (open.empty())
                    return std::move (closed.element);

                open.back().children.push_back (std::move (closed.element));
                continue;
            }

            if (startsWith ("<![CDATA["))
            {
                const auto start = position + 9;
                if (!skipPast (9, "]]>"))
                    return nullptr;

                // The position is now behind "]]>", hence the 3. For "<![CDATA[ab]]>" that is 14 -
                // 3 - 9 = 2 bytes, taken without decoding references or changing line ends, and
                // kept even if blank.
                const auto length = static_cast<int> (position - 3 - start);
                current.children.push_back (std::unique_ptr<juce::XmlElement> (
                    juce::XmlElement::createTextElement (juce::String::fromUTF8 (start, length))));
                continue;
            }

            // The root counts as level 1. The test precedes the start tag, so even an empty
            // element one level too deep is refused.
            if (open.size() >= static_cast<size_t> (kMaximumDepth))
                return nullptr;

            std::unique_ptr<juce::XmlElement> child;
            // Other constructs that begin with "<!" end here too and fail, since '!' cannot start
            // a name.
            if (!readStartTag (child))
                return nullptr;

            if (lastTagWasEmpty)
                current.children.push_back (std::move (child));
            else
                open.push_back ({std::move (child), {}});
        }
    }
};
} // namespace

std::unique_ptr<juce::XmlElement> parse (const char* utf8, size_t numBytes)
{
    if (utf8 == nullptr)
        return nullptr;

    // The text ends at the first zero byte, so a terminator included in numBytes does no harm.
    if (const auto* zero = static_cast<const char*> (std::memchr (utf8, 0, numBytes)))
        numBytes = static_cast<size_t> (zero - utf8);

    // Validation must precede the Reader, whose name scanning decodes characters unchecked.
    if (numBytes == 0 || !StrictUtf8::isValid (utf8, numBytes))
        return nullptr;

    return Reader (utf8, numBytes).readDocument();
}

} // namespace tarvik::UntrustedXml
