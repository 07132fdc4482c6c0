/*
 * Converts sections to and from JSON, and names new sections in a chain. Reading works on an
 * existing section: keys that are absent mostly leave its values alone, so the caller's section
 * supplies the defaults. Voicings are read from general to specific, then the arrangement's flags,
 * shimmer mode and octaves. Numbers pass through integerFromJson, which saturates instead of
 * overflowing, and octave offsets are held within -4 to 4 in both directions.
 */
#include "engine/SectionMode.h"

#include <algorithm>

#include "engine/ChordEngine.h"

#include <array>
#include <cmath>
#include <limits>

namespace SectionMode
{
namespace
{
constexpr std::array<const char*, 4> kShimmerModeTexts { "Off", "Top", "Color", "Halo" };
constexpr int kMinOctaveOffset = -4;
constexpr int kMaxOctaveOffset = 4;
constexpr int kJsonBaseOctave = 3;

const juce::StringArray& validVoicings()
{
    static const juce::StringArray names { "None", "First Inversion", "Smooth", "Guitarist",
                                           "Pianist", "Bassist", "Jazz" };
    return names;
}

// Takes a 64-bit value so that the limit is applied before narrowing to int.
int clampOctaveOffset (juce::int64 value)
{
    return static_cast<int> (juce::jlimit<juce::int64> (kMinOctaveOffset, kMaxOctaveOffset, value));
}

// The section JSON stores offsets relative to base octave 3, so the section's own base
// octave is folded in.
int octaveForJson (int offset, int baseOctave)
{
    // An offset of 1 with base octave 4 is stored as 1 + 4 - 3 = 2. The sum is clamped again
    // because it can leave the range: offset 4 with base 5 gives 6, stored as 4.
    const auto clamped = clampOctaveOffset (offset);
    return clampOctaveOffset (static_cast<juce::int64> (clamped) + baseOctave - kJsonBaseOctave);
}

// Leading decimal integer of a tempo text such as "120 BPM" or "96.5 BPM"; 0 when none.
int bpmFromTempoText (const juce::String& tempoText)
{
    const auto text = tempoText.replace (" BPM", "").trim();
    auto p = text.getCharPointer();
    const bool negative = *p == '-';

    if (negative || *p == '+')
        ++p;

    juce::int64 value = 0;

    // Stops at the first character that is not a digit, so "96.5" gives 96 and "fast" gives 0.
    // Capping after every digit keeps the value small enough that the next multiplication by ten
    // cannot overflow 64 bits.
    for (; juce::CharacterFunctions::isDigit (*p); ++p)
        value = juce::jmin<juce::int64> (value * 10 + (*p - '0'), std::numeric_limits<int>::max());

    return static_cast<int> (negative ? -value : value);
}

juce::String unknownVoicingMessage (const juce::String& key, const juce::String& text)
{
    return "Unknown " + key + ": \"" + text + "\". Valid: " + validVoicings().joinIntoString (", ");
}

} // namespace

//==============================================================================
SectionData& SectionData::operator= (SectionData&& other) noexcept
{
    // The move constructor empties the source's strings; String's own move assignment swaps.
    const SectionData taken (std::move (other));
    // A named object selects the copy assignment, so this does not call itself. Since the content
    // was taken out first, the source ends up with empty strings instead of this section's old
    // ones, and assigning a section to itself keeps its content.
    return *this = taken;
}

// The mode is derived from the two flags and never stored: top note alone is top, color notes
// alone is color, both are halo. setShimmerMode writes the same pairs, so flags and mode cannot
// disagree.
ShimmerMode SectionData::getShimmerMode() const noexcept
{
    if (arrangeShimmerTopNoteEnabled)
        return arrangeShimmerColorNotesEnabled ? ShimmerMode::halo : ShimmerMode::top;

    return arrangeShimmerColorNotesEnabled ? ShimmerMode::color : ShimmerMode::off;
}

void SectionData::setShimmerMode (ShimmerMode mode) noexcept
{
    arrangeShimmerTopNoteEnabled = (mode == ShimmerMode::top || mode == ShimmerMode::halo);
    arrangeShimmerColorNotesEnabled = (mode == ShimmerMode::color || mode == ShimmerMode::halo);
}

juce::var SectionData::toJson() const
{
    auto* object = new juce::DynamicObject();
    // The var takes shared ownership at once, which keeps the raw pointer usable while the
    // properties are set.
    juce::var json (object);

    object->setProperty ("name", name);

    if (progression.isNotEmpty())
        object->setProperty ("progression", progression);

    // The key travels only as a prefix of the scale, as in "D Dorian", which splitScaleText takes
    // apart again. Without a scale no key is written.
    if (scale.isNotEmpty())
        object->setProperty ("scale", rootKey.isNotEmpty() ? rootKey + " " + scale : scale);

    if (suggestedBpm.isNotEmpty())
        if (const auto bpm = bpmFromTempoText (suggestedBpm); bpm > 0)
            object->setProperty ("bpm", bpm);

    object->setProperty ("bass_voicing", bassVoicing);
    object->setProperty ("body_voicing", bodyVoicing);
    object->setProperty ("shimmer_voicing", shimmerVoicing);

    auto* arrangement = new juce::DynamicObject();
    juce::var arrangementJson (arrangement);
    const auto mode = getShimmerMode();

    arrangement->setProperty ("bass_octave", octaveForJson (bassOctave, baseOctave));
    arrangement->setProperty ("body_octave", octaveForJson (bodyOctave, baseOctave));

    // Left out while shimmer is off, so a section that reads this JSON keeps its own shimmer
    // octave.
    if (mode != ShimmerMode::off)
        arrangement->setProperty ("shimmer_octave", octaveForJson (shimmerOctave, baseOctave));

    arrangement->setProperty ("bass_legato", arrangeBassLegato);
    arrangement->setProperty ("body_legato", arrangeBodyLegato);
    arrangement->setProperty ("shimmer_legato", arrangeShimmerLegato);
    arrangement->setProperty ("bass_add_octave", arrangeBassAddOctave);
    arrangement->setProperty ("bass_add_fifth", arrangeBassAddFifth);
    arrangement->setProperty ("body_add_root", arrangeBodyAddRoot);
    arrangement->setProperty ("body_add_fifth", arrangeBodyAddFifth);
    arrangement->setProperty ("body_with_shimmer", arrangeBodyWithShimmer);
    arrangement->setProperty ("shimmer_mode", shimmerModeText (mode));

    object->setProperty ("arrangement", arrangementJson);
    return json;
}

// Returns false with a message at the first invalid value. Fields handled up to that point,
// including a rejected voicing text, keep what was read, so a caller that needs all or nothing has
// to pass in a copy.
bool SectionData::fromJson (const juce::var& json, SectionData& section, juce::String& error)
{
    auto* object = json.getDynamicObject();

    if (object == nullptr || json.isArray())
    {
        error = "Section must be an object.";
        return false;
    }

    if (object->hasProperty ("name"))
        section.name = object->getProperty ("name").toString();

    if (object->hasProperty ("progression"))
        section.progression = object->getProperty ("progression").toString().trim();

    if (object->hasProperty ("scale"))
    {
        const auto [key, scale] = splitScaleText (object->getProperty ("scale").toString());

        // A scale text without a key, such as "Dorian", keeps the section's present root key.
        if (key.isNotEmpty())
            section.rootKey = key;

        section.scale = scale;
    }

    // Fractions are cut, so 96.5 becomes "96 BPM". Zero, negative or unreadable values leave the
    // tempo as it was.
    if (object->hasProperty ("bpm"))
        if (const auto bpm = integerFromJson (object->getProperty ("bpm")); bpm > 0)
            section.suggestedBpm = juce::String (bpm) + " BPM";

    const auto isValidVoicing = [] (const juce::String& text)
    {
        // Case is ignored in the check, but the text is stored as written.
        return validVoicings().contains (text, true);
    };

    // The general voicing fills every layer first, so the layer keys below can override it:
    // "voicing" Jazz with "bass_voicing" Bassist leaves body and shimmer on Jazz.
    if (object->hasProperty ("voicing"))
    {
        const auto text = object->getProperty ("voicing").toString();
        section.voicing = section.bassVoicing = section.bodyVoicing = section.shimmerVoicing = text;

        if (! isValidVoicing (text))
        {
            error = unknownVoicingMessage ("voicing", text);
            return false;
        }
    }

    const std::array<std::pair<const char*, juce::String*>, 3> layerVoicings { {
        { "bass_voicing", &section.bassVoicing },
        { "body_voicing", &section.bodyVoicing },
        { "shimmer_voicing", &section.shimmerVoicing },
    } };

    for (const auto& [key, field] : layerVoicings)
    {
        if (! object->hasProperty (key))
            continue;

        *field = object->getProperty (key).toString();

        if (! isValidVoicing (*field))
        {
            error = unknownVoicingMessage (key, *field);
            return false;
        }
    }

    // The section-wide voicing follows the body layer, even when neither key was present.
    section.voicing = section.bodyVoicing;

    const auto arrangementJson = object->getProperty ("arrangement");
    auto* arrangement = arrangementJson.getDynamicObject();

    // The arrangement is optional; without an object here the flags and octaves stay untouched and
    // reading still succeeds.
    if (arrangement == nullptr || arrangementJson.isArray())
        return true;

    const std::array<std::pair<const char*, bool*>, 8> flags { {
        { "bass_legato", &section.arrangeBassLegato },
        { "body_legato", &section.arrangeBodyLegato },
        { "shimmer_legato", &section.arrangeShimmerLegato },
        { "bass_add_octave", &section.arrangeBassAddOctave },
        { "bass_add_fifth", &section.arrangeBassAddFifth },
        { "body_add_root", &section.arrangeBodyAddRoot },
        { "body_add_fifth", &section.arrangeBodyAddFifth },
        { "body_with_shimmer", &section.arrangeBodyWithShimmer },
    } };

    for (const auto& [key, field] : flags)
        if (arrangement->hasProperty (key))
            *field = static_cast<bool> (arrangement->getProperty (key));

    if (arrangement->hasProperty ("shimmer_mode"))
    {
        const auto text = arrangement->getProperty ("shimmer_mode").toString();
        auto mode = ShimmerMode::off;

        if (! shimmerModeFromJson (text, mode))
        {
            error = "Unknown shimmer_mode: \"" + text + "\". Valid: Off, Top, Color, Halo";
            return false;
        }

        section.setShimmerMode (mode);
    }

    const std::array<std::pair<const char*, int*>, 3> octaves { {
        { "bass_octave", &section.bassOctave },
        { "body_octave", &section.bodyOctave },
        { "shimmer_octave", &section.shimmerOctave },
    } };

    // Values outside the range are clamped rather than refused, so 9 is read as 4.
    for (const auto& [key, field] : octaves)
        if (arrangement->hasProperty (key))
            *field = clampOctaveOffset (integerFromJson (arrangement->getProperty (key)));

    return true;
}

//==============================================================================
bool SectionChain::hasSameNamesAs (const SectionChain& other) const
{
    // The form of equal with both ends also compares lengths, so chains with different numbers of
    // sections never match.
    return std::equal (sections.begin(), sections.end(), other.sections.begin(), other.sections.end(),
                       [] (const SectionData& a, const SectionData& b) { return a.name == b.name; });
}

juce::String SectionChain::nextAutoName() const
{
    const auto baseName = [] (const juce::String& name)
    {
        const auto trimmed = name.trim();
        const juce::String enDashSeparator = juce::String (" ") + juce::String::charToString (0x2013) + " ";

        // The separator needs its spaces: "A - Verse" takes up the name A, while "A-1" is kept
        // whole.
        if (trimmed.contains (" - "))
            return trimmed.upToFirstOccurrenceOf (" - ", false, false).trim();

        if (trimmed.contains (enDashSeparator))
            return trimmed.upToFirstOccurrenceOf (enDashSeparator, false, false).trim();

        return trimmed;
    };

    juce::StringArray usedNames;

    for (const auto& section : sections)
        usedNames.add (baseName (section.name));

    constexpr int kNumCandidates = 32;

    for (int i = 0; i < kNumCandidates; ++i)
    {
        // The first 26 candidates are A to Z; indexes 26 to 31 then give "27" to "32". Case is
        // ignored below, so a section named "b" rules out B.
        const auto candidate = i < 26 ? juce::String::charToString (static_cast<juce::juce_wchar> ('A' + i))
                                      : juce::String (i + 1);

        if (! usedNames.contains (candidate, true))
            return candidate;
    }

    return "Section " + juce::String (static_cast<juce::int64> (sections.size()) + 1);
}

//==============================================================================
bool parseSectionPlaybackMode (const juce::var& value, SectionPlaybackMode& mode)
{
    // A void value, as from a missing property, selects the default. Any other unknown text
    // returns false and leaves the mode alone.
    if (value.isVoid())
    {
        mode = SectionPlaybackMode::loopSection;
        return true;
    }

    const auto text = value.toString();

    if (text == "loopSection")
    {
        mode = SectionPlaybackMode::loopSection;
        return true;
    }

    if (text == "advanceSections")
    {
        mode = SectionPlaybackMode::advanceSections;
        return true;
    }

    return false;
}

juce::String sectionPlaybackModeText (SectionPlaybackMode mode)
{
    return mode == SectionPlaybackMode::advanceSections ? "advanceSections" : "loopSection";
}

int integerFromJson (const juce::var& value)
{
    // Converting a double outside the int range is undefined, so it is limited first. NaN has to
    // be caught before that, as it would pass through the limit unchanged. Fractions are cut
    // toward zero.
    if (value.isDouble())
    {
        const auto d = static_cast<double> (value);

        if (std::isnan (d))
            return 0;

        return static_cast<int> (juce::jlimit (static_cast<double> (std::numeric_limits<int>::min()),
                                               static_cast<double> (std::numeric_limits<int>::max()),
                                               d));
    }

    // 5000000000 becomes 2147483647 here instead of wrapping around.
    if (value.isInt64())
        return static_cast<int> (juce::jlimit<juce::int64> (std::numeric_limits<int>::min(),
                                                            std::numeric_limits<int>::max(),
                                                            static_cast<juce::int64> (value)));

    return static_cast<int> (value);
}

ScaleText splitScaleText (const juce::String& text)
{
    const auto firstSpace = text.indexOfChar (' ');

    // The first word is a key only if the engine knows it as a note; otherwise the whole text is
    // the scale, which keeps names containing spaces in one piece.
    if (firstSpace >= 1)
    {
        const auto key = text.substring (0, firstSpace).trim();

        if (ChordEngine::getNoteIndex (key).has_value())
            return { key, text.substring (firstSpace + 1).trim() };
    }

    return { {}, text.trim() };
}

bool shimmerModeFromJson (const juce::String& text, ShimmerMode& mode)
{
    const auto trimmed = text.trim();

    for (size_t i = 0; i < kShimmerModeTexts.size(); ++i)
    {
        if (trimmed.equalsIgnoreCase (kShimmerModeTexts[i]))
        {
            // The position in the text table is the enum value, so both must keep the same order.
            // The mode is not changed when no text matches.
            mode = static_cast<ShimmerMode> (i);
            return true;
        }
    }

    return false;
}

juce::String shimmerModeText (ShimmerMode mode)
{
    const auto index = static_cast<size_t> (mode);
    // A value outside the table is written as "Off" instead of reading past its end.
    return index < kShimmerModeTexts.size() ? kShimmerModeTexts[index] : kShimmerModeTexts[0];
}

} // namespace SectionMode
