#pragma once

#include <filesystem>
#include <string>

namespace velmoran::ttl
{
// Rewrites manifest.ttl, dsp.ttl and ui.ttl in the bundle folder in place.
bool fixBundle (const std::filesystem::path& bundle, std::string& error);
}
