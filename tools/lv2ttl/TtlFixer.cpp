#include "TtlFixer.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

namespace velmoran::ttl
{
namespace
{
bool readFile (const std::filesystem::path& path, std::string& text, std::string& error)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
    {
        error = "cannot read " + path.string();
        return false;
    }
    text.assign (std::istreambuf_iterator<char> (in), {});
    return true;
}

bool writeFile (const std::filesystem::path& path, const std::string& text, std::string& error)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out << text;
    if (! out)
    {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

void replaceAll (std::string& text, const std::string& from, const std::string& to)
{
    for (auto at = text.find (from); at != std::string::npos; at = text.find (from, at + to.size()))
        text.replace (at, from.size(), to);
}

std::string formatFloat (double value)
{
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), "%.9g", value);
    std::string text = buffer;
    if (text.find_first_of (".eEn") == std::string::npos)
        text += ".0";
    return text;
}

// The class of a MIDI effect, and doap:Project so that the doap properties are in domain.
void fixPluginClass (std::string& text)
{
    replaceAll (text, "\ta lv2:Plugin ;", "\ta lv2:Plugin , lv2:MIDIPlugin , doap:Project ;");
}

constexpr const char* kAtomPrefix = "http://lv2plug.in/ns/ext/atom#";

struct ScalePoint
{
    std::string label; // as written, escapes included
    double normalised = 0.0;
};

// What the framework writes about one parameter, read back from its block.
struct ParameterBlock
{
    std::string head; // subject, class, label (and group): kept as they are
    std::string name; // the part after "plug:"
    double defaultValue = 0.0, minimum = 0.0, maximum = 1.0;
    std::vector<ScalePoint> scalePoints;
};

bool readNumber (const std::string& block, const std::string& predicate, double& value)
{
    const std::regex pattern (predicate + " ([-+0-9.eE]+)");
    std::smatch found;
    if (! std::regex_search (block, found, pattern))
        return false;
    value = std::stod (found[1]);
    return true;
}

bool readParameterBlock (const std::string& block, ParameterBlock& parameter)
{
    static const std::regex subject ("^\\nplug:(\\S+)\\n");
    std::smatch found;
    const auto rangeAt = block.find ("\trdfs:range ");
    if (! std::regex_search (block, found, subject) || rangeAt == std::string::npos)
        return false;

    parameter.name = found[1];
    parameter.head = block.substr (0, rangeAt);
    if (! readNumber (block, "lv2:default", parameter.defaultValue) || ! readNumber (block, "lv2:minimum", parameter.minimum)
        || ! readNumber (block, "lv2:maximum", parameter.maximum))
        return false;

    static const std::regex point ("rdfs:label \"((?:[^\"\\\\]|\\\\.)*)\" ;\\s*rdf:value ([-+0-9.eE]+)");
    for (std::sregex_iterator it (block.cbegin(), block.cend(), point), end; it != end; ++it)
        parameter.scalePoints.push_back ({ (*it)[1], std::stod ((*it)[2]) });
    return true;
}

std::string formatInteger (double value)
{
    return std::to_string (static_cast<long long> (std::llround (value)));
}

// The block again, with every value written as a literal of the parameter's range type:
// "true" for a toggle, "6" for a choice, "6.0" for a number. The framework writes a choice's
// scale points normalised (0 … 1) next to an un-normalised range, while a host's patch:Set is
// read in the un-normalised range, so each point is mapped into the range. The framework also
// marks parameters with port properties, which only ports have; they are left out.
std::string writeParameterBlock (const ParameterBlock& parameter, const std::string& range)
{
    const auto type = range.rfind (kAtomPrefix, 0) == 0 ? range.substr (std::string (kAtomPrefix).size()) : "Float";
    const auto literal = [&type] (double value) {
        if (type == "Bool")
            return std::string (value >= 0.5 ? "true" : "false");
        return type == "Int" ? formatInteger (value) : formatFloat (value);
    };

    auto text = parameter.head + "\trdfs:range atom:" + type + " ;\n\tlv2:default " + literal (parameter.defaultValue);
    // A toggle needs no bounds or labelled steps.
    if (type == "Bool")
        return text;

    text += " ;\n\tlv2:minimum " + literal (parameter.minimum) + " ;\n\tlv2:maximum " + literal (parameter.maximum);
    for (size_t i = 0; i < parameter.scalePoints.size(); ++i)
    {
        auto value = parameter.minimum + parameter.scalePoints[i].normalised * (parameter.maximum - parameter.minimum);
        // The normalised points were written with six digits; a choice's steps are whole numbers.
        if (std::abs (value - std::round (value)) < 1.0e-3)
            value = std::round (value);
        text += std::string (i == 0 ? " ;\n\tlv2:scalePoint [\n" : ", [\n") + "\t\trdfs:label \"" + parameter.scalePoints[i].label
                + "\" ;\n\t\trdf:value " + literal (value) + " ;\n\t]";
    }
    return text;
}

std::string fixParameterBlock (const std::string& block, const std::string& plugPrefix, const ParameterTypes& types)
{
    ParameterBlock parameter;
    if (! readParameterBlock (block, parameter))
        return block;

    const auto range = types.find (plugPrefix + parameter.name);
    return writeParameterBlock (parameter, range != types.end() ? range->second : std::string (kAtomPrefix) + "Float");
}

std::string fixParameters (const std::string& text, const ParameterTypes& types)
{
    static const std::regex plugPrefixDeclaration ("@prefix plug: +<([^>]*)>");
    std::smatch declared;
    const auto plugPrefix = std::regex_search (text, declared, plugPrefixDeclaration) ? declared[1].str() : std::string();

    std::string result;
    size_t cursor = 0;
    while (true)
    {
        const auto start = text.find ("\ta lv2:Parameter ;", cursor);
        if (start == std::string::npos)
            break;
        const auto blockStart = text.rfind ("\nplug:", start);
        const auto blockEnd = text.find (" .\n", start);
        if (blockStart == std::string::npos || blockEnd == std::string::npos || blockStart < cursor)
            break;
        result.append (text, cursor, blockStart - cursor);
        result += fixParameterBlock (text.substr (blockStart, blockEnd - blockStart), plugPrefix, types);
        cursor = blockEnd;
    }
    result.append (text, cursor, std::string::npos);
    return result;
}

// The framework lists its single default program as a preset whose property is defined
// nowhere; the plug-in has no presets.
std::string removePresets (const std::string& text)
{
    static const std::regex preset ("<[^>]*:preset[0-9]+>\\n(\\t[^\\n]*\\n)*\\n?");
    return std::regex_replace (text, preset, "");
}

std::string fixUi (std::string text)
{
    // ui:noUserResize is a feature, not extension data; opts:interface is extension data, not a feature.
    replaceAll (text, "\t\topts:interface ,\n\t\tui:noUserResize ,\n\t\tui:resize ;",
                "\t\topts:interface ,\n\t\tui:resize ;");
    replaceAll (text, "\t\topts:interface ,\n\t\topts:options ;", "\t\topts:options ;");
    return text;
}
} // namespace

ParameterTypes parseParameterTypes (const std::string& text)
{
    ParameterTypes types;
    std::istringstream lines (text);
    std::string property, range;
    while (lines >> property >> range)
        types[property] = range;
    return types;
}

bool fixBundle (const std::filesystem::path& bundle, const ParameterTypes& types, std::string& error)
{
    std::string manifest, dsp, ui;
    if (! readFile (bundle / "manifest.ttl", manifest, error) || ! readFile (bundle / "dsp.ttl", dsp, error))
        return false;

    manifest = removePresets (manifest);
    replaceAll (manifest, "\ta lv2:Plugin ;", "\ta lv2:Plugin , lv2:MIDIPlugin ;");
    fixPluginClass (dsp);
    dsp = fixParameters (dsp, types);

    if (! writeFile (bundle / "manifest.ttl", manifest, error) || ! writeFile (bundle / "dsp.ttl", dsp, error))
        return false;

    if (std::filesystem::exists (bundle / "ui.ttl"))
    {
        if (! readFile (bundle / "ui.ttl", ui, error))
            return false;
        return writeFile (bundle / "ui.ttl", fixUi (ui), error);
    }
    return true;
}
} // namespace velmoran::ttl
