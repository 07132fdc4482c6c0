/*
 * Builds the icon as SVG text by putting the colour's six hex digits into the path's fill
 * attribute.
 */
#include "editor/widgets/SvgResources.h"

juce::String SvgResources::getDownloadIconColored (juce::Colour colour)
{
    // The mask drops alpha, and the padding restores leading zeros that toHexString leaves out:
    // blue 0x0000FF gives "ff", then "0000ff", then "0000FF".
    const auto hex = juce::String::toHexString (static_cast<int> (colour.getARGB() & 0xFFFFFF))
                         .paddedLeft ('0', 6)
                         .toUpperCase();

    return "\n<svg viewBox=\"0 0 24 24\" xmlns=\"http://www.w3.org/2000/svg\">\n"
           "    <path fill=\"#"
           + hex
           + "\" d=\"M12 2C11.45 2 11 2.45 11 3V14.59L7.71 11.29C7.32 10.9 6.69 10.9 6.29 11.29C5.9 11.68 5.9 "
             "12.32 6.29 12.71L11.29 17.71C11.68 18.1 12.32 18.1 12.71 17.71L17.71 12.71C18.1 12.32 18.1 11.68 "
             "17.71 11.29C17.32 10.9 16.68 10.9 16.29 11.29L13 14.59V3C13 2.45 12.55 2 12 2ZM5 20C4.45 20 4 "
             "20.45 4 21C4 21.55 4.45 22 5 22H19C19.55 22 20 21.55 20 21C20 20.45 19.55 20 19 20H5Z\"/>\n"
             "</svg>\n";
}
