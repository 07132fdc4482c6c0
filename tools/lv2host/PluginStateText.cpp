#include "PluginStateText.h"

#include "kit/xml/UntrustedXml.h"

#include <regex>

namespace velmoran::lv2host
{
namespace
{
const std::regex& stateStringPattern()
{
    static const std::regex pattern { R"((<urn:tarvik:velmoran:StateString>\s+")([^"]*)("))" };
    return pattern;
}
} // namespace

juce::MemoryBlock stateBlobOf (const std::string& stateText)
{
    std::smatch match;
    juce::MemoryBlock blob;
    if (std::regex_search (stateText, match, stateStringPattern()))
        blob.fromBase64Encoding (match[2].str());
    return blob;
}

std::string withStateBlob (const std::string& stateText, const juce::MemoryBlock& blob)
{
    std::smatch match;
    if (! std::regex_search (stateText, match, stateStringPattern()))
        return stateText;

    const auto start = static_cast<size_t> (match.position (2));
    return stateText.substr (0, start) + blob.toBase64Encoding().toStdString()
           + stateText.substr (start + static_cast<size_t> (match.length (2)));
}

juce::MemoryBlock blobAroundXmlText (const juce::String& text)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt (0x21324356); // "VC2!"
    out.writeInt (static_cast<int> (text.getNumBytesAsUTF8()));
    out << text;
    out.writeByte (0);
    out.flush();
    return blob;
}

std::unique_ptr<juce::XmlElement> stateRootOf (const std::string& stateText)
{
    const auto blob = stateBlobOf (stateText);
    if (blob.getSize() <= 9)
        return nullptr;

    return tarvik::UntrustedXml::parse (static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 9);
}

std::string withStateRoot (const std::string& stateText, const juce::XmlElement& root)
{
    return withStateBlob (stateText, blobAroundXmlText (root.toString (juce::XmlElement::TextFormat().singleLine())));
}
} // namespace velmoran::lv2host
