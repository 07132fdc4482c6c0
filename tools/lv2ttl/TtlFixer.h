#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace velmoran::ttl
{
/** Each parameter's property URI and the URI of its range type (atom:Bool, atom:Int or
    atom:Float), as the plug-in describes them. A parameter missing here stays atom:Float. */
using ParameterTypes = std::map<std::string, std::string>;

/** Reads "<property URI> <range URI>" lines. */
ParameterTypes parseParameterTypes (const std::string& text);

// Rewrites manifest.ttl, dsp.ttl and ui.ttl in the bundle folder in place.
bool fixBundle (const std::filesystem::path& bundle, const ParameterTypes& types, std::string& error);
}
