/*
 * Reads and replaces the plug-in state held as base-64 text inside a Turtle document. Reading goes
 * from text to span to blob to XML root; writing runs the same path backwards and leaves the
 * Turtle around the span untouched.
 */
#include "PluginStateText.h"

#include "kit/xml/UntrustedXml.h"

#include <optional>

namespace velmoran::lv2host
{
namespace
{
struct Span
{
    size_t start = 0, length = 0;
};

// Where the base-64 text of the state property lies. Searched by hand: the standard regex
// recurses per character and overflows the stack on the megabytes of a long session.
std::optional<Span> findStateString (const std::string& stateText)
{
    static const std::string key = "<urn:tarvik:velmoran:StateString>";
    const auto keyAt = stateText.find (key);
    if (keyAt == std::string::npos)
        return std::nullopt;

    const auto quote = stateText.find_first_not_of (" \t\r\n", keyAt + key.size());
    // At least one whitespace character must separate the property from its opening quote, so a
    // value written directly after the key counts as not found.
    if (quote == keyAt + key.size() || quote == std::string::npos || stateText[quote] != '"')
        return std::nullopt;

    const auto end = stateText.find ('"', quote + 1);
    if (end == std::string::npos)
        return std::nullopt;

    return Span { quote + 1, end - quote - 1 };
}
} // namespace

juce::MemoryBlock stateBlobOf (const std::string& stateText)
{
    juce::MemoryBlock blob;
    if (const auto span = findStateString (stateText))
        blob.fromBase64Encoding (stateText.substr (span->start, span->length));
    return blob;
}

std::string withStateBlob (const std::string& stateText, const juce::MemoryBlock& blob)
{
    const auto span = findStateString (stateText);
    if (! span.has_value())
        return stateText;

    // JUCE's own base-64 form starts with the byte count and a dot, so a standard encoder can't
    // stand in here.
    return stateText.substr (0, span->start) + blob.toBase64Encoding().toStdString()
           + stateText.substr (span->start + span->length);
}

juce::MemoryBlock blobAroundXmlText (const juce::String& text)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt (0x21324356); // "VC2!"
    out.writeInt (static_cast<int> (text.getNumBytesAsUTF8()));
    out << text;
    out.writeByte (0);
    // Flushing trims the block to the bytes written; stateRootOf works out the text length from
    // the block's size.
    out.flush();
    return blob;
}

std::unique_ptr<juce::XmlElement> stateRootOf (const std::string& stateText)
{
    const auto blob = stateBlobOf (stateText);
    // Eight header bytes and the closing zero make nine, so "<a/>" gives a 13-byte blob and 4
    // bytes to parse.
    if (blob.getSize() <= 9)
        return nullptr;

    return tarvik::UntrustedXml::parse (static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 9);
}

std::string withStateRoot (const std::string& stateText, const juce::XmlElement& root)
{
    return withStateBlob (stateText, blobAroundXmlText (root.toString (juce::XmlElement::TextFormat().singleLine())));
}
} // namespace velmoran::lv2host
