/*
 * Feeds text to the XML reader and checks what it accepts, how it decodes it and what it refuses
 * with a null result. The framework's own writer and parser supply the reference for well-formed
 * documents. Then come odd references, damaged encodings and structures, the limits on depth,
 * names and attributes, and parse times at growing sizes. The last test reads each damaged text
 * twice, from two different buffers, so that a look past the given length can show as a different
 * result.
 */
#include "kit/xml/UntrustedXml.h"
#include "tests/support/DamagedText.h"
#include "tests/support/Growth.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace tarvik;

std::unique_ptr<juce::XmlElement> parse (const std::string& text)
{
    return UntrustedXml::parse (text.data(), text.size());
}

std::string repeated (const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// A document with every kind of content the framework writes or reads: nested elements,
// attributes that need escaping, non-ASCII text, text children, CDATA and comments.
juce::XmlElement richDocument()
{
    juce::XmlElement root ("VelmoranState");
    root.setAttribute ("plain", "C F G");
    root.setAttribute ("escaped", "a&b<c>d\"e'f\r\ng\th");
    root.setAttribute ("unicode", juce::CharPointer_UTF8 ("\xe2\x98\x83 caf\xc3\xa9 \xf0\x9f\x8e\xb9"));
    auto* child = root.createNewChildElement ("PersistentState");
    child->setAttribute ("empty", "");
    child->createNewChildElement ("Section")->setAttribute ("name", "Intro");
    // The text node stays last in its parent. An element with children after it would not get
    // through the framework's single-line writer, which the first test uses.
    child->addTextElement ("some <text> & more");
    root.createNewChildElement ("Sections");
    return root;
}

TEST (UntrustedXml, ReadsWhatTheFrameworkWritesAsTheFrameworkReadsIt)
{
    const auto document = richDocument();

    for (const auto singleLine : {true, false})
    {
        const auto format = singleLine ? juce::XmlElement::TextFormat().singleLine() : juce::XmlElement::TextFormat();
        const auto text = document.toString (format).toStdString();
        const auto ours = parse (text);
        const auto theirs = juce::parseXML (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));

        ASSERT_NE (ours, nullptr);
        ASSERT_NE (theirs, nullptr);
        // The false means that the order of attributes is not ignored: it must agree as well.
        EXPECT_TRUE (ours->isEquivalentTo (theirs.get(), false));
        if (singleLine)
        {
            EXPECT_TRUE (ours->isEquivalentTo (&document, false));
        }
    }
}

TEST (UntrustedXml, ReadsTheOtherFormsTheFrameworkAccepts)
{
    // Entity names match in either case, and &#x41; and &#66; are A and B, so y reads "&AB". The
    // end tag need not repeat the name of the start tag, and the words after it do not make the
    // parse fail.
    const auto parsed = parse (
        "<!-- before --> <?pi x?>\r\n<a   x = 'single \"q\"'  y=\"&AMP;&#x41;&#66;\" ><!-- c --><![CDATA[<raw>&amp;]]>"
        "<b/>line\r\nnext</anyname> trailing garbage is ignored");
    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (parsed->getStringAttribute ("x"), "single \"q\"");
    EXPECT_EQ (parsed->getStringAttribute ("y"), "&AB");
    // The three are the CDATA text, the element b and the text after it; the comment adds no
    // child. References inside CDATA stay undecoded, while \r\n in plain text becomes \n.
    ASSERT_EQ (parsed->getNumChildElements(), 3);
    EXPECT_EQ (parsed->getChildElement (0)->getText(), "<raw>&amp;");
    EXPECT_EQ (parsed->getChildElement (1)->getTagName(), "b");
    EXPECT_EQ (parsed->getChildElement (2)->getText(), "line\nnext");
}

TEST (UntrustedXml, ProcessingInstructionInsideTextEndsNoLoop)
{
    const auto parsed = parse ("<a> <?pi x?>text<!-- c -->more</a>");
    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (parsed->getAllSubText(), " textmore");
}

TEST (UntrustedXml, UnreadableReferencesKeepTheRestOfTheValue)
{
    // A readable number that names no character becomes U+FFFD, the bytes ef bf bd; anything that
    // is not a complete reference stays as written. &#x110000; lies one past the last code point,
    // 0x10FFFF. Eleven decimal digits still count as a number, but nine hexadecimal ones do not.
    const struct
    {
        const char* value;
        const char* expected;
    } cases[]{
        {"&#0;", "\xef\xbf\xbd"},                                 // names no character
        {"&#xD800;", "\xef\xbf\xbd"},                             // a surrogate
        {"&#x110000;&#99999999999;", "\xef\xbf\xbd\xef\xbf\xbd"}, // beyond Unicode
        {"&#;", "&#;"},                                           // no digits: kept as written
        {"&#x123456789;", "&#x123456789;"},                       // too many digits
        {"&#12a;", "&#12a;"},
        {"&bogus; &", "&bogus; &"},
        {"&#9731", "&#9731"}, // no semicolon
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        const auto parsed = parse (std::string ("<a v=\"") + c.value + "\"/>");
        ASSERT_NE (parsed, nullptr);
        EXPECT_EQ (parsed->getStringAttribute ("v"), juce::String (juce::CharPointer_UTF8 (c.expected)));
    }
}

TEST (UntrustedXml, SurrogatePairReferencesReadAsOneCharacter)
{
    // 55356 is 0xD83C and 57273 is 0xDFB9, which combine to 0x10000 + 0x3C * 0x400 + 0x3B9 =
    // 0x1F3B9, the bytes f0 9f 8e b9. The halves may mix decimal and hexadecimal. After a lone
    // first half the reader must start afresh at the next reference: of 55356, 55356, 57273 the
    // first becomes U+FFFD and the other two still pair.
    const struct
    {
        const char* value;
        const char* expected;
    } cases[]{
        {"&#55356;&#57273; Chorus", "\xf0\x9f\x8e\xb9 Chorus"},
        {"&#xD834;&#xdd1e;", "\xf0\x9d\x84\x9e"},
        {"a&#55362;&#xDFB7;z", "a\xf0\xa0\xae\xb7z"},
        {"&#xDBFF;&#57343;", "\xf4\x8f\xbf\xbf"},
        // A surrogate without its partner names no character.
        {"&#55356; Chorus", "\xef\xbf\xbd Chorus"},
        {"&#55356;", "\xef\xbf\xbd"},
        {"&#57273;&#55356;", "\xef\xbf\xbd\xef\xbf\xbd"},
        {"&#55356;&#55356;&#57273;", "\xef\xbf\xbd\xf0\x9f\x8e\xb9"},
        {"&#55356;&#90;", "\xef\xbf\xbdZ"},
        {"&#55356;&amp;&#57273;", "\xef\xbf\xbd&\xef\xbf\xbd"},
        {"&#55356;&#;", "\xef\xbf\xbd&#;"},
        {"&#55356;&#57273", "\xef\xbf\xbd&#57273"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        const auto expected = juce::String (juce::CharPointer_UTF8 (c.expected));
        const auto parsed = parse (std::string ("<a v=\"") + c.value + "\">" + c.value + "</a>");
        ASSERT_NE (parsed, nullptr);
        EXPECT_EQ (parsed->getStringAttribute ("v"), expected);
        EXPECT_EQ (parsed->getAllSubText(), expected);
    }
}

TEST (UntrustedXml, RefusesDamagedText)
{
    const auto deep = [] (int levels) { return repeated ("<a>", levels) + repeated ("</a>", levels); };

    // The literal with the stray byte is split because the F would otherwise be read as part of
    // the \xa0 escape. The lead byte after the closed element is refused although other trailing
    // text is ignored, so the encoding check reaches beyond the root element.
    const struct
    {
        const char* description;
        std::string text;
    } cases[]{
        {"stray continuation byte", "<a v=\"C\xa0"
                                    "F\"/>"},
        {"lead byte at the end", "<a v=\"C\"/>\xe2"},
        {"overlong form", "<a v=\"\xc0\xaf\"/>"},
        {"encoded surrogate", "<a v=\"\xed\xa0\x80\"/>"},
        {"beyond Unicode", "<a v=\"\xf4\x90\x80\x80\"/>"},
        {"too deep", deep (UntrustedXml::kMaximumDepth + 1)},
        {"far too deep", deep (100000)},
        {"unclosed", "<a><b>"},
        {"unterminated attribute", "<a v=\"x/>"},
        {"unterminated comment", "<a><!-- </a>"},
        {"unterminated CDATA", "<a><![CDATA[ </a>"},
        {"attribute without a value", "<a v/>"},
        {"attribute without quotes", "<a v=1/>"},
        {"no tag name", "< />"},
        {"document type", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>"},
        {"empty", ""},
        {"only white space", "  \n"},
        {"too many attributes", "<a " + repeated ("x=\"1\" ", UntrustedXml::kMaximumAttributesPerElement + 1) + "/>"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        EXPECT_EQ (parse (c.text), nullptr);
    }

    // The limit is inclusive: exactly kMaximumDepth levels are still read, one more is not.
    EXPECT_NE (parse (deep (UntrustedXml::kMaximumDepth)), nullptr);
}

TEST (UntrustedXml, TooManyDistinctNamesAreRefused)
{
    std::string text = "<a>";
    // Counting from 0 with <= makes kMaximumDistinctNames + 1 different names, and the enclosing
    // "a" adds another.
    for (int i = 0; i <= UntrustedXml::kMaximumDistinctNames; ++i)
        text += "<e" + std::to_string (i) + "/>";
    text += "</a>";
    EXPECT_EQ (parse (text), nullptr);

    // The same names used many times are fine.
    EXPECT_NE (parse ("<a>" + repeated ("<e x=\"1\" y=\"2\"/>", 100000) + "</a>"), nullptr);
}

TEST (UntrustedXml, TextEndsAtItsFirstZeroByte)
{
    // The length must be given, as a std::string made from the bare literal would stop at the
    // zero. The element takes 10 bytes, the zero 1 and "<b" 2, which makes 13.
    const std::string text ("<a v=\"1\"/>\0<b", 13);
    const auto parsed = parse (text);
    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (parsed->getIntAttribute ("v"), 1);
    EXPECT_EQ (UntrustedXml::parse (nullptr, 4), nullptr);
}

TEST (UntrustedXml, TenMegabytesOfReferencesReadInTimeProportionalToTheirLength)
{
    for (const auto& piece : {std::string ("&#9731;"), std::string ("&amp;"), std::string ("a&lt;")})
    {
        SCOPED_TRACE (piece);
        std::unique_ptr<juce::XmlElement> parsed;
        int count = 0;

        // The parse of that many bytes of references, ready to time.
        const auto parseOf = [&] (int bytes)
        {
            // The division rounds down: 10,000,000 bytes of the 7-byte "&#9731;" give 1,428,571
            // references. count keeps the value of the latest call and parsed the result of the
            // latest run, and the length check at the end needs both to belong to the same text.
            count = bytes / static_cast<int> (piece.size());
            return [&parsed, text = "<a v=\"" + repeated (piece, count) + "\"/>"] { parsed = parse (text); };
        };

        const auto growth = velmoran::test::tenfoldGrowth ({100'000, 1'000'000, 10'000'000}, 3, parseOf);
        ::testing::Test::RecordProperty ("growth " + piece, growth.steps.toStdString());
        EXPECT_TRUE (growth.withinBound) << growth.steps;
        ASSERT_NE (parsed, nullptr);
        // Each "a&lt;" decodes to the two characters a and <, while the other pieces give one
        // character each.
        EXPECT_EQ (parsed->getStringAttribute ("v").length(), piece == "a&lt;" ? 2 * count : count);
    }
}

// Outside text in the forms that reach each branch of the reader: a declaration, comments,
// processing instructions, CDATA, references of every kind (to surrogates, paired and lone, to
// zero and beyond Unicode), names beyond ASCII, a carriage return, a document type declaration
// and nesting past the limit. The damaged inputs are their prefixes and seeded mutations.
const std::vector<std::string> kSeeds{
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c --><?pi x?><a x=\"&#xd83c;&#xdfb9;\" "
    "y='&#55356;&#57273;&amp;&QUOT;' z=\"&#0;&#x0;&#xD800;&#1114112;&#xFFFFFFFFF;&#;&#12a;&bogus;\">"
    "<![CDATA[<raw>&amp;]]>t &lt;&gt;&apos;&#65;&#55356;<?pi?><b/><c d=\"e\">f</c>\r\n</a>",
    "<caf\xc3\xa9 \xe2\x98\x83=\"\xf0\x9f\x8e\xb9\" a = 'q' ><n\xc3\xa9/></caf\xc3\xa9 >",
    "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
    "<a b=\"unterminated><c d='x></a>",
    "<a><!-- </a> --><![CDATA[ ]]]]><b>&#13;\r&#xa;</b></a>",
    repeated ("<a>", UntrustedXml::kMaximumDepth + 1) + repeated ("</a>", UntrustedXml::kMaximumDepth + 1),
};

// In the framework's default format: its single-line writer fails on an element with children
// that follows a text node.
juce::String described (const std::unique_ptr<juce::XmlElement>& element)
{
    // A fixed word for a refusal lets two results be compared as strings, even when one buffer is
    // refused and the other is read.
    return element == nullptr ? "(refused)" : element->toString();
}

// Reads the text from an exact-size buffer and from one with bytes after the text that would
// change what is read if they were read.
void expectReadOrRefusedWithinItsBytes (const std::string& text)
{
    const velmoran::test::ExactCopy exact (text);
    const auto padded = velmoran::test::withBytesPastTheEnd (text);

    const auto read = UntrustedXml::parse (exact.data(), exact.size());
    // Either outcome is accepted, because a mutation may leave the text readable. What is read
    // must at least have a named root.
    EXPECT_TRUE (read == nullptr || read->getTagName().isNotEmpty());
    // The size passed is that of the text, not of the padded buffer, so the extra bytes lie
    // outside what the reader may use and both results must match.
    EXPECT_EQ (described (read), described (UntrustedXml::parse (padded.data(), text.size())));
}

// The first edges break off after the first half of a surrogate pair, where the reader has to look
// ahead for a partner. Others stop inside a reference, a CDATA section, a comment, a tag or a
// character beyond ASCII.
TEST (UntrustedXml, DamagedTextIsReadOrRefusedWithoutReadingPastItsEnd)
{
    // Each ends where the reader still looks for more.
    const std::vector<std::string> edges{
        "<a v=\"&#xd83c;",
        "<a v=\"&#xd83c;&",
        "<a v=\"&#xd83c;&#",
        "<a v=\"&#xd83c;&#x",
        "<a v=\"&#xd83c;&#xdfb9",
        "<a v=\"&#x",
        "<a v=\"&#",
        "<a v=\"&",
        "<a v=\"&amp",
        "<a>&#0",
        "<a><![CDATA[",
        "<a><![CDATA[]]",
        "<a><!--",
        "<a><!-- --",
        "<?xml",
        "<?xml ?",
        "<a",
        "<a v",
        "<a v=",
        "<a/",
        "<a></a",
        "<a>\r",
        "<caf\xc3\xa9",
    };

    velmoran::test::checkDamagedTexts (edges, kSeeds, expectReadOrRefusedWithinItsBytes);
}

} // namespace
