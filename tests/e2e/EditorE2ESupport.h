#pragma once

// What the end-to-end tests of the editor share: a first-run welcome already answered, and the
// test host's screenshots read back as images.

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace velmoran::e2e
{
// The first-run welcome answered already, so that the editor itself shows.
inline void acknowledgeWelcome()
{
    const auto folder = std::filesystem::path (std::getenv ("HOME")) / ".config" / "TARVIK" / "Velmoran";
    std::filesystem::create_directories (folder);
    std::ofstream (folder / "settings.json") << R"({"schema": 1, "telemetry": {"welcome_version": "2026-08-26"}})";
}

// The binary PPM the test host writes, as an image.
inline juce::Image readPpm (const std::filesystem::path& file)
{
    std::ifstream in (file, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    in.get();
    if (magic != "P6" || width <= 0 || height <= 0 || maximum != 255)
        return {};

    juce::Image image (juce::Image::RGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            unsigned char rgb[3]{};
            in.read (reinterpret_cast<char*> (rgb), 3);
            image.setPixelAt (x, y, juce::Colour (rgb[0], rgb[1], rgb[2]));
        }

    return in ? image : juce::Image();
}
} // namespace velmoran::e2e
