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

// The framework writes a choice's scale points normalised (0 … 1) next to an un-normalised
// range, while a host's patch:Set is read in the un-normalised range: map every point into
// the parameter's range. It also marks parameters with port properties, which only ports have.
std::string fixParameterBlock (std::string block)
{
    static const std::regex portProperty ("\\tlv2:portProperty [^;]*;\\n");
    block = std::regex_replace (block, portProperty, "");

    static const std::regex minimum ("lv2:minimum ([-+0-9.eE]+)");
    static const std::regex maximum ("lv2:maximum ([-+0-9.eE]+)");
    std::smatch found;
    if (! std::regex_search (block, found, minimum))
        return block;
    const auto low = std::stod (found[1]);
    if (! std::regex_search (block, found, maximum))
        return block;
    const auto high = std::stod (found[1]);

    static const std::regex value ("rdf:value ([-+0-9.eE]+)");
    std::string result;
    auto cursor = block.cbegin();
    for (std::sregex_iterator it (block.cbegin(), block.cend(), value), end; it != end; ++it)
    {
        const auto& match = *it;
        result.append (cursor, match[0].first);
        const auto normalised = std::stod (match[1]);
        auto value = low + normalised * (high - low);
        // The normalised points were written with six digits; a choice's steps are whole numbers.
        if (std::abs (value - std::round (value)) < 1.0e-3)
            value = std::round (value);
        result += "rdf:value " + formatFloat (value);
        cursor = match[0].second;
    }
    result.append (cursor, block.cend());
    return result;
}

std::string fixParameters (const std::string& text)
{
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
        result += fixParameterBlock (text.substr (blockStart, blockEnd - blockStart));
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

bool fixBundle (const std::filesystem::path& bundle, std::string& error)
{
    std::string manifest, dsp, ui;
    if (! readFile (bundle / "manifest.ttl", manifest, error) || ! readFile (bundle / "dsp.ttl", dsp, error))
        return false;

    manifest = removePresets (manifest);
    replaceAll (manifest, "\ta lv2:Plugin ;", "\ta lv2:Plugin , lv2:MIDIPlugin ;");
    fixPluginClass (dsp);
    dsp = fixParameters (dsp);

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
