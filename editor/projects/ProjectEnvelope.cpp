/*
 * Builds, checks and prints the JSON wrapper of a saved project. createProjectEnvelope writes the
 * members that checkProjectEnvelope demands on load, both using the same format tag, version and
 * plug-in name, so a change on one side needs its match on the other. reusableProjectId recovers
 * the identity from an existing envelope, and projectJsonText turns a finished value into text
 * through the recursive writeValue. Nothing here touches the disk or keeps state between calls.
 */
#include "editor/projects/ProjectEnvelope.h"

#include "engine/SectionMode.h"
#include "kit/mcp/McpJson.h"
#include "processor/ProductInfo.h"

namespace
{
constexpr const char* kFormat = "tarvik-plugin-project";
constexpr int kVersion = 2;
constexpr int kProjectIdLength = 36;

// A missing member reads as a void value, which is not a string, so absent and wrongly typed
// members fail alike.
bool isStringMember (const juce::var& json, const char* key)
{
    return json.getProperty (key, {}).isString();
}

// Converts whatever it finds: the number 5 reads as "5" and a missing member as empty text. The
// load check therefore asks isStringMember first.
juce::String textMember (const juce::var& json, const char* key)
{
    return json.getProperty (key, {}).toString();
}

// The framework's escapes for ASCII; other characters stay as they are.
void writeString (juce::MemoryOutputStream& out, const juce::String& text)
{
    out << '"';

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto start = p;
        const auto c = p.getAndAdvance();

        if (c > 127)
        {
            // Copies the character's own UTF-8 bytes, from where it starts to where the pointer
            // now stands: "é" is two bytes and stays two bytes.
            out.write (start.getAddress(), static_cast<size_t> (p.getAddress() - start.getAddress()));
            continue;
        }

        switch (c)
        {
            case '"': out << "\\\""; break;
            case '\\': out << "\\\\"; break;
            case '\a': out << "\\a"; break;
            case '\b': out << "\\b"; break;
            case '\f': out << "\\f"; break;
            case '\t': out << "\\t"; break;
            case '\r': out << "\\r"; break;
            case '\n': out << "\\n"; break;
            default:
                if (c >= 32 && c < 127)
                    out << static_cast<char> (c);
                else
                    out << "\\u" << juce::String::toHexString (static_cast<int> (c)).paddedLeft ('0', 4);
                break;
        }
    }

    out << '"';
}

// Containers are walked here because the framework, given a whole array or object, would also
// escape the non-ASCII characters of the strings inside it. Each nested value is one more
// recursive call, so stack depth follows the nesting.
void writeValue (juce::MemoryOutputStream& out, const juce::var& value)
{
    if (value.isString())
    {
        writeString (out, value.toString());
    }
    else if (const auto* array = value.getArray())
    {
        out << '[';

        for (int i = 0; i < array->size(); ++i)
        {
            if (i > 0)
                out << ", ";

            writeValue (out, array->getReference (i));
        }

        out << ']';
    }
    else if (auto* object = value.getDynamicObject())
    {
        out << '{';
        const auto& properties = object->getProperties();

        for (int i = 0; i < properties.size(); ++i)
        {
            if (i > 0)
                out << ", ";

            writeString (out, properties.getName (i).toString());
            out << ": ";
            writeValue (out, properties.getValueAt (i));
        }

        out << '}';
    }
    else
    {
        // Numbers, booleans, null: exactly as the framework writes them.
        out << juce::JSON::toString (value, true, 15);
    }
}
} // namespace

bool isValidProjectId (const juce::String& text)
{
    const auto trimmed = text.trim();
    // The framework's parser skips characters that are not hex digits, so the length of 36 (32
    // digits and 4 dashes) is not proof enough. Printing the parsed value and comparing it with
    // the input also rejects misplaced dashes.
    return trimmed.length() == kProjectIdLength && juce::Uuid (trimmed).toDashedString().equalsIgnoreCase (trimmed);
}

juce::String makeProjectId()
{
    return juce::Uuid().toDashedString().toLowerCase();
}

juce::var createProjectEnvelope (const juce::String& projectId,
                                 const juce::String& name,
                                 const juce::String& description,
                                 const juce::var& project)
{
    auto* envelope = new juce::DynamicObject();
    // The var takes a counted reference at once and so owns the object; the raw pointer only
    // serves to fill it.
    juce::var json (envelope);
    envelope->setProperty ("format", kFormat);
    envelope->setProperty ("version", kVersion);
    envelope->setProperty ("projectId", projectId);
    envelope->setProperty ("plugin", ProductInfo::kProductName);
    envelope->setProperty ("name", name);
    envelope->setProperty ("description", description);
    envelope->setProperty ("savedAt", juce::Time::getCurrentTime().toISO8601 (true));
    envelope->setProperty ("project", project);
    return json;
}

juce::Result checkProjectEnvelope (const juce::var& json)
{
    if (! tarvik::McpJson::isObject (json))
        return juce::Result::fail ("Invalid project file");

    // The order of the checks decides the message: a file with a foreign format and no name is
    // reported for its format.
    if (! isStringMember (json, "format") || textMember (json, "format") != kFormat)
        return juce::Result::fail ("Not an TARVIK project");

    juce::int64 version = 0;

    if (! tarvik::McpJson::readIntegerProperty (json, "version", version) || version != kVersion)
        return juce::Result::fail ("Unsupported project version");

    if (! isStringMember (json, "plugin") || textMember (json, "plugin") != ProductInfo::kProductName)
        return juce::Result::fail ("Project belongs to another plugin");

    if (! isStringMember (json, "projectId") || ! isValidProjectId (textMember (json, "projectId")))
        return juce::Result::fail ("Project ID is missing or invalid");

    // A name of blanks counts as missing, whereas the description below may be empty as long as it
    // is a string.
    if (! isStringMember (json, "name") || textMember (json, "name").trim().isEmpty())
        return juce::Result::fail ("Project name is missing");

    if (! isStringMember (json, "description"))
        return juce::Result::fail ("Project description is invalid");

    if (! isStringMember (json, "savedAt") || textMember (json, "savedAt").trim().isEmpty())
        return juce::Result::fail ("Project timestamp is missing");

    if (! tarvik::McpJson::isObject (json.getProperty ("project", {})))
        return juce::Result::fail ("Project data is missing");

    return juce::Result::ok();
}

juce::String reusableProjectId (const juce::var& json)
{
    // Works on converted values, without the string checks of a load. Empty text tells
    // writeProjectFile to make a new identity.
    if (! tarvik::McpJson::isObject (json) || textMember (json, "format") != kFormat
        || SectionMode::integerFromJson (json.getProperty ("version", {})) != kVersion
        || textMember (json, "plugin") != ProductInfo::kProductName)
        return {};

    const auto projectId = textMember (json, "projectId").trim();
    return isValidProjectId (projectId) ? projectId : juce::String();
}

juce::String projectJsonText (const juce::var& value)
{
    juce::MemoryOutputStream out;
    writeValue (out, value);
    return out.toUTF8();
}
