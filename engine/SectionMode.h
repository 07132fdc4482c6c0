#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The section model: one section of a song, the ordered list of sections and the modes
    the document keeps beside them, with the section JSON form.
*/
namespace SectionMode
{

/** Which extra shimmer notes sound; a section stores it as its two shimmer flags. */
enum class ShimmerMode : int
{
    off = 0,
    top = 1,
    color = 2,
    halo = 3
};

/** The longest section name, in UTF-8 bytes, that a portable project accepts; the editor's
    rename field holds no more. */
constexpr int kMaxSectionNameBytes = 256;

/** Loop the selected section ("loopSection") or advance through the chain ("advanceSections"). */
enum class SectionPlaybackMode : int
{
    loopSection = 0,
    advanceSections = 1
};

//==============================================================================
/** One section: its progression, voicings, arrangement flags, octaves, scale, key and tempo.
    Field names are the property names of a "Section" node of the state tree.
*/
struct SectionData
{
    SectionData() = default;
    SectionData (const SectionData&) = default;
    SectionData& operator= (const SectionData&) = default;

    /** Moves leave the source's strings empty. */
    SectionData (SectionData&&) noexcept = default;
    SectionData& operator= (SectionData&& other) noexcept;

    bool operator== (const SectionData&) const = default;

    juce::String name { "A" };
    juce::String progression;
    juce::String voicing { "Smooth" };          // kept equal to bodyVoicing by the readers
    juce::String bassVoicing { "Smooth" };
    juce::String bodyVoicing { "Smooth" };
    juce::String shimmerVoicing { "Smooth" };
    juce::String bassMotion { "Balanced" };
    int baseOctave = 3;                          // octave o puts C at MIDI note 12 * o + 24

    bool arrangeBassLegato = false;
    bool arrangeBodyLegato = true;
    bool arrangeShimmerLegato = true;
    bool arrangeBassAddOctave = false;
    bool arrangeBassAddFifth = false;
    bool arrangeBodyAddRoot = true;
    bool arrangeBodyAddFifth = true;
    bool arrangeBodyWithShimmer = false;

    bool arrangeShimmerTopNoteEnabled = false;     // shimmer mode, first flag
    bool arrangeShimmerColorNotesEnabled = false;  // shimmer mode, second flag

    int bassOctave = 0;                          // offsets from baseOctave, -4..4
    int bodyOctave = 0;
    int shimmerOctave = 1;

    juce::String scale;
    juce::String rootKey;
    juce::String suggestedBpm;                   // e.g. "120 BPM"

    ShimmerMode getShimmerMode() const noexcept;
    void setShimmerMode (ShimmerMode mode) noexcept;

    /** The section JSON object (snake_case keys, octaves folded onto base octave 3). */
    juce::var toJson() const;

    /** Overwrites the fields whose keys are present. Fails only for a value that is not an
        object, an unknown voicing or an unknown shimmer mode; the section may then be
        partly filled.
    */
    static bool fromJson (const juce::var& json, SectionData& section, juce::String& error);
};

//==============================================================================
/** The ordered list of sections. Readers that fill it enforce the 32-section limit. */
struct SectionChain
{
    std::vector<SectionData> sections;

    bool operator== (const SectionChain&) const = default;

    /** The first of "A".."Z", "27".."32" that no section uses as its base name (the name
        before " - " or " – ", ignoring case); "Section " + (count + 1) when all are taken.
    */
    juce::String nextAutoName() const;

    /** True when both lists have the same count and the same names in order: what a host's
        list of section choices shows. */
    bool hasSameNamesAs (const SectionChain& other) const;
};

//==============================================================================
/** A void value means loop. False for any text other than the two mode texts (mode unchanged). */
bool parseSectionPlaybackMode (const juce::var& value, SectionPlaybackMode& mode);

/** "loopSection" or "advanceSections". */
juce::String sectionPlaybackModeText (SectionPlaybackMode mode);

/** The framework's integer conversion of a JSON value (fractions truncated, texts read as
    decimal numbers), except that numbers outside the int range saturate instead of overflowing. */
int integerFromJson (const juce::var& value);

/** A key and a scale name read from one text such as "D Dorian". */
struct ScaleText
{
    juce::String key;     // empty when the text names no key
    juce::String scale;
};

/** Splits off a key only when the text before the first blank is a note name: catalogue
    scales such as "Whole Tone" or "Pent. Minor" contain blanks and are written without one.
    Both parts come back trimmed. */
ScaleText splitScaleText (const juce::String& text);

/** "Off", "Top", "Color" or "Halo", trimmed and ignoring case. False otherwise (mode unchanged). */
bool shimmerModeFromJson (const juce::String& text, ShimmerMode& mode);

/** "Off", "Top", "Color" or "Halo". */
juce::String shimmerModeText (ShimmerMode mode);

} // namespace SectionMode
