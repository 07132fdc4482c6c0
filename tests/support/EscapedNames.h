#pragma once

// Names as they arrive from outside: characters beyond U+FFFF written the way JSON writers
// write them (a UTF-16 escape pair) and the way an earlier build saved them in the session's
// XML (one character reference per UTF-16 unit), plus broken pairs, a zero character and a
// backslash before a surrogate encoded as if it were a character. Shared by the in-process and
// the real-host tables.

#include <juce_core/juce_core.h>

#include <array>
#include <string>

namespace velmoran::test
{
struct EscapedName
{
    const char* description;
    // The body of a JSON string, every unit beyond ASCII as \uXXXX, except where a row spells
    // out the bytes after a backslash.
    const char* escaped;
    const char* expected; // UTF-8: what every reader gives and every writer keeps
};

inline constexpr std::array<EscapedName, 9> kEscapedNames{{
    {"emoji", "\\ud83c\\udfb9 Chorus", "\xf0\x9f\x8e\xb9 Chorus"},
    {"musical symbol", "\\ud834\\udd1e Coda", "\xf0\x9d\x84\x9e Coda"},
    {"CJK extension B", "\\ud842\\udfb7 Bridge", "\xf0\xa0\xae\xb7 Bridge"},
    {"lone high surrogate", "\\ud83c Chorus", "\xef\xbf\xbd Chorus"},
    {"pair in the wrong order", "\\udfb9\\ud83c Chorus", "\xef\xbf\xbd\xef\xbf\xbd Chorus"},
    {"zero character", "\\u0000 Chorus", "\xef\xbf\xbd Chorus"},
    {"escaped backslash before u0000", "\\\\u0000 Chorus", "\\u0000 Chorus"},
    {"backslash before an encoded lone surrogate", "\\\xed\xa0\xbc Chorus", "\xef\xbf\xbd Chorus"},
    {"backslash before an encoded pair", "\\\xed\xa0\xbc\xed\xbe\xb9 Chorus", "\xf0\x9f\x8e\xb9 Chorus"},
}};

inline juce::String expectedText (const EscapedName& name)
{
    return juce::String::fromUTF8 (name.expected);
}

/** False for a row that spells out encoded surrogates: the session's XML cannot hold them (its
    reader refuses such text whole), so only the doors that read JSON alone take that row. */
inline bool fitsInSessionXml (const EscapedName& name)
{
    for (const auto* byte = name.escaped; *byte != 0; ++byte)
        if (static_cast<unsigned char> (*byte) >= 0x80)
            return false;

    return true;
}

/** The same UTF-16 units as decimal character references ("&#55356;&#57273; Chorus"); an
    escaped backslash is a backslash. For a row that fits in the session's XML. */
inline juce::String asXmlReferences (const EscapedName& name)
{
    const auto text = juce::String (name.escaped);
    juce::String references;

    for (int i = 0; i < text.length();)
    {
        if (text.substring (i, i + 2) == "\\u")
        {
            references << "&#" << text.substring (i + 2, i + 6).getHexValue32() << ";";
            i += 6;
        }
        else if (text.substring (i, i + 2) == "\\\\")
        {
            references << "\\";
            i += 2;
        }
        else
        {
            references << text.substring (i, i + 1);
            ++i;
        }
    }

    return references;
}

/** The same UTF-16 units each encoded as if it were a character (a pair as six bytes): how an
    earlier build wrote such a name into a project file. A zero, which no name could hold then,
    and an escaped backslash stay escaped. */
inline std::string asEncodedUnits (const EscapedName& name)
{
    const std::string text (name.escaped);
    std::string bytes;

    for (size_t i = 0; i < text.size();)
    {
        const auto escape = text.substr (i, 2);

        if (escape == "\\u" && text.compare (i, 6, "\\u0000") != 0)
        {
            const auto unit = static_cast<juce::uint32> (std::stoul (text.substr (i + 2, 4), nullptr, 16));
            bytes.push_back (static_cast<char> (0xe0 | (unit >> 12)));
            bytes.push_back (static_cast<char> (0x80 | ((unit >> 6) & 0x3f)));
            bytes.push_back (static_cast<char> (0x80 | (unit & 0x3f)));
            i += 6;
        }
        else
        {
            const auto length = escape == "\\\\" ? size_t (2) : size_t (1);
            bytes.append (text, i, length);
            i += length;
        }
    }

    return bytes;
}

/** A portable project of one complete section whose name is the placeholder "@NAME@". */
inline constexpr const char* kProjectWithNamedSection =
    R"({"activeSectionIndex": 0, "sectionPlaybackMode": "loopSection",
  "sections": [{"name": "@NAME@", "progression": "C:1 G:1 Am:1 F:1", "scale": "C Major", "bpm": 120,
    "bass_voicing": "Smooth", "body_voicing": "Pianist", "shimmer_voicing": "Smooth",
    "arrangement": {"bass_legato": false, "body_legato": false, "shimmer_legato": false,
      "bass_add_octave": false, "bass_add_fifth": true, "body_add_root": false, "body_add_fifth": false,
      "body_with_shimmer": false, "bass_octave": 0, "body_octave": 0, "shimmer_mode": "Top", "shimmer_octave": 1}}]})";

/** JSON text with every "@NAME@" replaced by the escaped name, its bytes as they are. */
inline juce::String withEscapedName (const juce::String& json, const EscapedName& name)
{
    return json.replace ("@NAME@", juce::String::fromUTF8 (name.escaped));
}

/** The name of a project's first section, read without trusting the project's shape. */
inline juce::String firstSectionNameOf (const juce::var& project)
{
    const auto* sections = project["sections"].getArray();
    return sections != nullptr && !sections->isEmpty() ? sections->getReference (0)["name"].toString()
                                                       : juce::String ("(no section)");
}

/** A bridge request as an outside client writes it; `members` is JSON text put after the
    request's own members as it stands, escapes and all. */
inline juce::String requestText (const juce::String& requestId, const juce::String& instanceId,
                                 const juce::String& operation, const juce::String& members)
{
    const auto now = juce::Time::currentTimeMillis();
    return "{\"format\": \"tarvik-mcp-request\", \"version\": 1, \"requestId\": \"" + requestId +
           "\", \"instanceId\": \"" + instanceId + "\", \"operation\": \"" + operation +
           "\", \"createdAtMs\": " + juce::String (now) + ", \"expiresAtMs\": " + juce::String (now + 60000) +
           members + "}";
}

/** Puts a request into an instance's folder whole: written aside, then moved in. */
inline bool postRequest (const juce::File& instanceFolder, const juce::String& requestId, const juce::String& text)
{
    const auto requests = instanceFolder.getChildFile ("requests");
    const auto staging = requests.getChildFile (requestId + ".part");
    return staging.replaceWithText (text, false, false, nullptr) &&
           staging.moveFileTo (requests.getChildFile (requestId + ".json"));
}
} // namespace velmoran::test
