/*
 * Checks how a section of a chord progression is written to JSON and read back, how mode texts are
 * parsed, how new sections are named and how undo snapshots are compared. The helpers at the top
 * turn text into a var and a var into one result holding the success flag, the section and the
 * error, so a test can inspect all three after one call. Write tests compare exact text or single
 * properties. Read tests often start from a section filled with marker values, because a key that
 * is absent or unusable leaves its field as it was. The round trip tests join both directions and
 * depend on choosing values that writing doesn't drop or clamp.
 */
#include "engine/ProgressionUndoRedoHistory.h"
#include "engine/ScaleLens.h"
#include "engine/SectionMode.h"

#include <gtest/gtest.h>

using SectionMode::SectionData;
using SectionMode::ShimmerMode;

namespace
{
// The second argument puts all of the JSON on one line, so the expected text can be a plain
// literal and also pins the order of the keys.
juce::String oneLine (const juce::var& json)
{
    return juce::JSON::toString (json, true);
}

// JSON::parse returns a void var for malformed text, so a typing slip in a test literal is
// reported here with its text instead of showing up later as a puzzling read error.
juce::var parse (const juce::String& text)
{
    auto json = juce::JSON::parse (text);
    EXPECT_FALSE (json.isVoid()) << text;
    return json;
}

// Holds the section even when ok is false, which lets a test see how far a failed read got.
struct ReadResult
{
    bool ok = false;
    SectionData section;
    juce::String error;
};

// fromJson updates the section it is given, so start decides what the untouched fields hold
// afterwards. It is taken by value and moved in, which leaves the caller's section unchanged.
ReadResult read (const juce::var& json, SectionData start = {})
{
    ReadResult result { false, std::move (start), {} };
    result.ok = SectionData::fromJson (json, result.section, result.error);
    return result;
}

ReadResult readText (const juce::String& jsonText)
{
    return read (parse (jsonText));
}

//==============================================================================
TEST (SectionJson, DefaultSectionWritesExactText)
{
    // A default section has no progression, scale, bpm or shimmer_octave key: the first three are
    // empty and the shimmer is off. The remaining keys are written even at their default values.
    EXPECT_EQ (oneLine (SectionData().toJson()),
               "{\"name\": \"A\", \"bass_voicing\": \"Smooth\", \"body_voicing\": \"Smooth\", "
               "\"shimmer_voicing\": \"Smooth\", \"arrangement\": {\"bass_octave\": 0, \"body_octave\": 0, "
               "\"bass_legato\": false, \"body_legato\": true, \"shimmer_legato\": true, "
               "\"bass_add_octave\": false, \"bass_add_fifth\": false, \"body_add_root\": true, "
               "\"body_add_fifth\": true, \"body_with_shimmer\": false, \"shimmer_mode\": \"Off\"}}");
}

TEST (SectionJson, FullSectionWritesEveryKeyInOrder)
{
    SectionData section;
    section.name = "B - Verse";
    section.progression = "Am7:2 D9";
    // Key and scale are separate fields here but share one JSON value: "D" and "Dorian" are
    // written as "D Dorian".
    section.rootKey = "D";
    section.scale = "Dorian";
    // Just the number is written, so "120 BPM" becomes the JSON number 120 without the unit.
    section.suggestedBpm = "120 BPM";
    section.bassVoicing = "Bassist";
    section.bodyVoicing = "Jazz";
    section.shimmerVoicing = "Pianist";
    section.setShimmerMode (ShimmerMode::halo);
    section.shimmerOctave = 2;

    EXPECT_EQ (oneLine (section.toJson()),
               "{\"name\": \"B - Verse\", \"progression\": \"Am7:2 D9\", \"scale\": \"D Dorian\", \"bpm\": 120, "
               "\"bass_voicing\": \"Bassist\", \"body_voicing\": \"Jazz\", \"shimmer_voicing\": \"Pianist\", "
               "\"arrangement\": {\"bass_octave\": 0, \"body_octave\": 0, \"shimmer_octave\": 2, "
               "\"bass_legato\": false, \"body_legato\": true, \"shimmer_legato\": true, "
               "\"bass_add_octave\": false, \"bass_add_fifth\": false, \"body_add_root\": true, "
               "\"body_add_fifth\": true, \"body_with_shimmer\": false, \"shimmer_mode\": \"Halo\"}}");
}

// The JSON has no base octave. Writing adds its distance from 3 to each offset and clamps the sum
// to -4..4: base 4 with offset 1 gives 4 - 3 + 1 = 2, and base 1 with offset -4 gives -6, written
// as -4.
TEST (SectionJson, OctavesFoldTheBaseOctaveAndClamp)
{
    struct Case { int baseOctave; int offset; int written; };

    // The cases with the limits of int would overflow if the sum were formed in plain int
    // arithmetic, for example the largest int minus 3 plus 4.
    for (const auto& c : { Case { 5, 3, 4 }, Case { 1, -4, -4 }, Case { 4, 1, 2 }, Case { 3, 9, 4 },
                           Case { 3, -9, -4 }, Case { 2, 0, -1 }, Case { std::numeric_limits<int>::max(), 4, 4 },
                           Case { std::numeric_limits<int>::min(), -4, -4 } })
    {
        SectionData section;
        section.baseOctave = c.baseOctave;
        section.bassOctave = c.offset;
        section.bodyOctave = c.offset;
        section.shimmerOctave = c.offset;
        // With the shimmer off there would be no shimmer_octave to compare, so some sounding mode
        // has to be set.
        section.setShimmerMode (ShimmerMode::top);

        const auto json = section.toJson();
        const auto arrangement = json["arrangement"];
        EXPECT_EQ (static_cast<int> (arrangement["bass_octave"]), c.written) << c.baseOctave << " " << c.offset;
        EXPECT_EQ (static_cast<int> (arrangement["body_octave"]), c.written);
        EXPECT_EQ (static_cast<int> (arrangement["shimmer_octave"]), c.written);

        const auto back = read (json);
        ASSERT_TRUE (back.ok);
        // The base reads back as 3, the value that adds nothing, because its share is already
        // inside the written offsets. Any other base would count it twice on the next write.
        EXPECT_EQ (back.section.baseOctave, 3);
        EXPECT_EQ (back.section.bassOctave, c.written);
    }
}

TEST (SectionJson, ShimmerOctaveIsWrittenOnlyWhenShimmerSounds)
{
    for (const auto mode : { ShimmerMode::off, ShimmerMode::top, ShimmerMode::color, ShimmerMode::halo })
    {
        SectionData section;
        section.setShimmerMode (mode);
        const auto arrangement = section.toJson()["arrangement"];
        EXPECT_EQ (arrangement.hasProperty ("shimmer_octave"), mode != ShimmerMode::off);
        EXPECT_EQ (arrangement["shimmer_mode"].toString(), SectionMode::shimmerModeText (mode));
        // Reading starts from a default section, whose mode is off, so the three sounding modes
        // prove that the text was really used.
        EXPECT_EQ (read (section.toJson()).section.getShimmerMode(), mode);
    }
}

// The number at the start of the text counts and its fraction is cut off, so "96.5 BPM" gives 96.
// Text without a number and values below 1 leave the bpm key out, and a number too large for int
// becomes the largest int.
TEST (SectionJson, TempoTextToBpm)
{
    struct Case { const char* tempo; int bpm; };

    for (const auto& c : { Case { "120 BPM", 120 }, Case { "96.5 BPM", 96 }, Case { "fast", 0 }, Case { "0 BPM", 0 },
                           Case { "-5 BPM", 0 }, Case { " 88 BPM ", 88 }, Case { "99999999999999 BPM", std::numeric_limits<int>::max() } })
    {
        SectionData section;
        section.suggestedBpm = c.tempo;
        const auto json = section.toJson();

        if (c.bpm > 0)
            EXPECT_EQ (static_cast<int> (json["bpm"]), c.bpm) << c.tempo;
        else
            EXPECT_FALSE (json.hasProperty ("bpm")) << c.tempo;
    }

    // Reading follows the same limits in the other direction. A bpm below 1 is no error but keeps
    // the old text, here "keep"; a number held in a string is accepted; and 1e999, too large for a
    // double, ends at the largest int.
    struct ReadCase { const char* json; const char* tempo; };

    for (const auto& c : { ReadCase { "{\"bpm\": 140}", "140 BPM" }, ReadCase { "{\"bpm\": 0}", "keep" },
                           ReadCase { "{\"bpm\": -5}", "keep" }, ReadCase { "{\"bpm\": \"120\"}", "120 BPM" },
                           ReadCase { "{\"bpm\": 99.9}", "99 BPM" }, ReadCase { "{\"bpm\": 1e999}", "2147483647 BPM" },
                           ReadCase { "{\"bpm\": -1e999}", "keep" } })
    {
        SectionData start;
        start.suggestedBpm = "keep";
        const auto result = read (parse (c.json), start);
        ASSERT_TRUE (result.ok) << c.json;
        EXPECT_EQ (result.section.suggestedBpm, c.tempo) << c.json;
    }
}

// The part before the first space is taken as a key only if it is an accepted note name. "Whole
// Tone" therefore stays whole, as does "Cb Major", since Cb is not accepted. A leading space also
// prevents the split, so " D Dorian" becomes a scale called "D Dorian" and the old key stays.
// Spaces around the scale name are trimmed.
TEST (SectionJson, ScaleAndKeyReading)
{
    struct Case { const char* json; const char* rootKey; const char* scale; };

    for (const auto& c : { Case { "{\"scale\": \"D Dorian\"}", "D", "Dorian" },
                           Case { "{\"scale\": \"Dorian\"}", "keep", "Dorian" },
                           Case { "{\"scale\": \" D Dorian\"}", "keep", "D Dorian" },
                           Case { "{\"scale\": \"Whole Tone\"}", "keep", "Whole Tone" },
                           Case { "{\"scale\": \"F# Pent. Minor\"}", "F#", "Pent. Minor" },
                           Case { "{\"scale\": \"Bb  Lydian Dom. \"}", "Bb", "Lydian Dom." },
                           Case { "{\"scale\": \"Cb Major\"}", "keep", "Cb Major" } })
    {
        SectionData start;
        start.rootKey = "keep";
        const auto result = read (parse (c.json), start);
        ASSERT_TRUE (result.ok);
        EXPECT_EQ (result.section.rootKey, c.rootKey) << c.json;
        EXPECT_EQ (result.section.scale, c.scale) << c.json;
    }
}

// Fails if a scale is added whose first word could be mistaken for a key, or whose name doesn't
// survive trimming. "Eb" checks that a flat spelling comes back as written and not as its sharp
// equivalent.
TEST (SectionJson, EveryCatalogueScaleRoundTripsWithAndWithoutKey)
{
    for (const auto& definition : ScaleLens::definitions())
    {
        for (const auto* key : { "", "C", "F#", "A#", "Eb" })
        {
            SectionData section;
            section.scale = definition.name;
            section.rootKey = key;

            const auto result = read (section.toJson());
            ASSERT_TRUE (result.ok);
            EXPECT_EQ (result.section.scale, definition.name) << key;
            EXPECT_EQ (result.section.rootKey, key) << definition.name;
        }
    }
}

TEST (SectionJson, VoicingKeys)
{
    // The general voicing key fills all three parts, and a key for a single part then overrides
    // it. The bass ends as Bassist while body and shimmer stay Jazz.
    const auto jazz = readText ("{\"voicing\": \"Jazz\", \"bass_voicing\": \"Bassist\"}");
    ASSERT_TRUE (jazz.ok);
    EXPECT_EQ (jazz.section.bassVoicing, "Bassist");
    EXPECT_EQ (jazz.section.bodyVoicing, "Jazz");
    EXPECT_EQ (jazz.section.shimmerVoicing, "Jazz");
    EXPECT_EQ (jazz.section.voicing, "Jazz");

    // Names match without regard to case, but the text is stored as it was given. The general
    // voicing follows body_voicing even though the JSON has no voicing key.
    const auto lower = readText ("{\"shimmer_voicing\": \"pianist\", \"body_voicing\": \"first inversion\"}");
    ASSERT_TRUE (lower.ok);
    EXPECT_EQ (lower.section.shimmerVoicing, "pianist");
    EXPECT_EQ (lower.section.voicing, "first inversion");
}

// Keys are checked in a fixed order and the first bad one ends the read: with both body and
// shimmer wrong, only the body is reported. The message quotes the text untrimmed, so " Glow "
// keeps its spaces.
TEST (SectionJson, ReadErrorsStopAtTheFirstProblem)
{
    const juce::String valid = ". Valid: None, First Inversion, Smooth, Guitarist, Pianist, Bassist, Jazz";

    struct Case { juce::String json; juce::String error; };

    for (const auto& c : { Case { "[1, 2]", "Section must be an object." },
                           Case { "{\"body_voicing\": \"Rock\", \"shimmer_voicing\": \"Nope\"}", "Unknown body_voicing: \"Rock\"" + valid },
                           Case { "{\"voicing\": \"\"}", "Unknown voicing: \"\"" + valid },
                           Case { "{\"arrangement\": {\"shimmer_mode\": \"Sparkle\"}}",
                                  "Unknown shimmer_mode: \"Sparkle\". Valid: Off, Top, Color, Halo" },
                           Case { "{\"arrangement\": {\"shimmer_mode\": \" Glow \"}}",
                                  "Unknown shimmer_mode: \" Glow \". Valid: Off, Top, Color, Halo" } })
    {
        const auto result = readText (c.json);
        EXPECT_FALSE (result.ok) << c.json;
        EXPECT_EQ (result.error, c.error);
    }

    juce::String error;
    SectionData section;
    EXPECT_FALSE (SectionData::fromJson (juce::var (42), section, error));
    EXPECT_EQ (error, "Section must be an object.");

    // A failed read is not rolled back. The rejected "Rock" is already stored, while the valid
    // shimmer voicing after it was never reached and keeps its default, so the section is only
    // meaningful when fromJson returned true.
    const auto badBody = readText ("{\"body_voicing\": \"Rock\", \"shimmer_voicing\": \"Jazz\"}");
    EXPECT_EQ (badBody.section.bodyVoicing, "Rock");
    EXPECT_EQ (badBody.section.shimmerVoicing, "Smooth");
}

TEST (SectionJson, ArrangementValues)
{
    // The mode text is trimmed and matched without regard to case. Octaves outside -4..4 are
    // clamped without an error, the string "2" is read as a number and 1 counts as true.
    const auto halo = readText ("{\"arrangement\": {\"shimmer_mode\": \" halo \", \"bass_octave\": 9, \"body_octave\": -12, "
                            "\"shimmer_octave\": \"2\", \"bass_legato\": 1, \"body_legato\": false}}");
    ASSERT_TRUE (halo.ok);
    EXPECT_EQ (halo.section.getShimmerMode(), ShimmerMode::halo);
    EXPECT_EQ (halo.section.bassOctave, 4);
    EXPECT_EQ (halo.section.bodyOctave, -4);
    EXPECT_EQ (halo.section.shimmerOctave, 2);
    EXPECT_TRUE (halo.section.arrangeBassLegato);
    EXPECT_FALSE (halo.section.arrangeBodyLegato);

    // These numbers don't fit an int, and converting such a double directly is undefined in C++,
    // so the limits have to apply before the conversion. The shimmer octave is read even though no
    // shimmer mode is given.
    const auto huge = readText ("{\"arrangement\": {\"bass_octave\": 1e999, \"body_octave\": -1e300, \"shimmer_octave\": 5000000000}}");
    ASSERT_TRUE (huge.ok);
    EXPECT_EQ (huge.section.bassOctave, 4);
    EXPECT_EQ (huge.section.bodyOctave, -4);
    EXPECT_EQ (huge.section.shimmerOctave, 4);

    // Values of an unexpected type are tolerated here: the number 7 becomes the name "7", and an
    // arrangement that is not an object is skipped.
    const auto ignored = readText ("{\"name\": 7, \"progression\": \"  C G  \", \"arrangement\": \"loud\"}");
    ASSERT_TRUE (ignored.ok);
    EXPECT_EQ (ignored.section.name, "7");
    EXPECT_EQ (ignored.section.progression, "C G");
    // Comparing the whole section shows that the skipped arrangement changed no other field.
    EXPECT_TRUE (ignored.section == [] { SectionData s; s.name = "7"; s.progression = "C G"; return s; }());
}

// The seed is fixed, so a failing section turns up again on the next run. The values are limited
// to those that JSON can carry without loss; a wider range for one of them would make the
// comparison fail for a correct reader.
TEST (SectionJson, WrittenFieldsSurviveARoundTrip)
{
    juce::Random random (1234);
    const juce::StringArray voicings { "None", "First Inversion", "Smooth", "Guitarist", "Pianist", "Bassist", "Jazz" };

    for (int i = 0; i < 200; ++i)
    {
        SectionData section;
        section.name = "Section " + juce::String (i);
        section.progression = random.nextBool() ? "Am7:2 D9/F#{V/V} R:0.5" : "";
        section.bassVoicing = voicings[random.nextInt (7)];
        section.bodyVoicing = voicings[random.nextInt (7)];
        section.shimmerVoicing = voicings[random.nextInt (7)];
        // The general voicing has no key of its own in the output and is taken from the body when
        // read, so the two must agree beforehand.
        section.voicing = section.bodyVoicing;
        section.arrangeBassLegato = random.nextBool();
        section.arrangeBodyLegato = random.nextBool();
        section.arrangeShimmerLegato = random.nextBool();
        section.arrangeBassAddOctave = random.nextBool();
        section.arrangeBassAddFifth = random.nextBool();
        section.arrangeBodyAddRoot = random.nextBool();
        section.arrangeBodyAddFifth = random.nextBool();
        section.arrangeBodyWithShimmer = random.nextBool();
        // Draws 1 to 3 and so never the mode with value 0. A section with the shimmer off doesn't
        // write its shimmer octave and couldn't come back equal.
        section.setShimmerMode (static_cast<ShimmerMode> (random.nextInt (3) + 1));
        // nextInt (9) gives 0 to 8, so the offsets cover exactly -4 to 4 and are never clamped.
        section.bassOctave = random.nextInt (9) - 4;
        section.bodyOctave = random.nextInt (9) - 4;
        section.shimmerOctave = random.nextInt (9) - 4;
        // Picks among the first 20 definitions, so the catalogue must hold at least that many.
        section.scale = ScaleLens::definitions()[(size_t) random.nextInt (20)].name;
        section.rootKey = random.nextBool() ? ScaleLens::noteNames()[random.nextInt (12)] : juce::String();
        // The upper end of the range is excluded, giving 1 to 299. Zero must stay out, because it
        // would not be written.
        section.suggestedBpm = juce::String (random.nextInt ({ 1, 300 })) + " BPM";

        // Through text as well, as files and the bridge carry it.
        const auto result = readText (juce::JSON::toString (section.toJson()));
        ASSERT_TRUE (result.ok) << result.error;
        EXPECT_TRUE (result.section == section) << juce::JSON::toString (section.toJson(), true);
    }
}

//==============================================================================
TEST (SectionModes, ShimmerModeFromText)
{
    struct Case { const char* text; std::optional<ShimmerMode> mode; };

    for (const auto& c : { Case { "Off", ShimmerMode::off }, Case { "TOP", ShimmerMode::top }, Case { " color ", ShimmerMode::color },
                           Case { "\thalo\n", ShimmerMode::halo }, Case { "Colour", std::nullopt }, Case { "", std::nullopt } })
    {
        // Starting from top shows that unknown text returns false and leaves the mode alone.
        // Surrounding spaces, tabs and line breaks are ignored, as is case, but "Colour" is no
        // alias of "Color".
        auto mode = ShimmerMode::top;
        EXPECT_EQ (SectionMode::shimmerModeFromJson (c.text, mode), c.mode.has_value()) << c.text;
        EXPECT_EQ (mode, c.mode.value_or (ShimmerMode::top)) << c.text;
    }
}

// A missing value is valid and selects loopSection, whereas wrong text or a number is refused and
// leaves the mode as it was. Unlike the shimmer mode, the match respects case: "AdvanceSections"
// fails.
TEST (SectionModes, PlaybackModeFromJson)
{
    using SectionMode::SectionPlaybackMode;

    struct Case { juce::var value; bool ok; SectionPlaybackMode mode; };

    const std::vector<Case> cases {
        { juce::var(), true, SectionPlaybackMode::loopSection },
        { "loopSection", true, SectionPlaybackMode::loopSection },
        { "advanceSections", true, SectionPlaybackMode::advanceSections },
        { "AdvanceSections", false, SectionPlaybackMode::advanceSections },
        { 1, false, SectionPlaybackMode::advanceSections },
    };

    for (const auto& c : cases)
    {
        auto mode = SectionPlaybackMode::advanceSections;
        EXPECT_EQ (SectionMode::parseSectionPlaybackMode (c.value, mode), c.ok) << c.value.toString();
        EXPECT_EQ (mode, c.mode) << c.value.toString();
    }

    EXPECT_EQ (SectionMode::sectionPlaybackModeText (SectionPlaybackMode::advanceSections), "advanceSections");
}

//==============================================================================
SectionMode::SectionChain chainNamed (const juce::StringArray& names)
{
    SectionMode::SectionChain chain;

    for (const auto& name : names)
    {
        SectionData section;
        section.name = name;
        chain.sections.push_back (section);
    }

    return chain;
}

// Candidates are A to Z, then 27 to 32, and the first free one wins. A section uses up a candidate
// if its name is the candidate alone or starts with it followed by a spaced hyphen or en dash.
// Case and outer spaces don't matter, but "B-Verse" has no spaces around its hyphen and leaves B
// free.
TEST (SectionChain, NextAutoName)
{
    juce::StringArray letters;

    for (char c = 'A'; c <= 'Z'; ++c)
        letters.add (juce::String::charToString (c));

    // The 26 letters and the 6 numbers make 32 sections. With all of them in use the name changes
    // its form to "Section 33".
    auto allCandidates = letters;

    for (int i = 27; i <= 32; ++i)
        allCandidates.add (juce::String (i));

    // The three escaped bytes are the UTF-8 form of an en dash. They need fromUTF8, because a
    // plain juce::String literal is expected to be ASCII.
    const auto enDash = juce::String::fromUTF8 ("c \xe2\x80\x93 Bridge");

    EXPECT_EQ (chainNamed ({}).nextAutoName(), "A");
    EXPECT_EQ (chainNamed ({ "A", "b - Verse", enDash }).nextAutoName(), "D");
    EXPECT_EQ (chainNamed ({ " a ", "B-Verse" }).nextAutoName(), "B");
    EXPECT_EQ (chainNamed (letters).nextAutoName(), "27");
    EXPECT_EQ (chainNamed ([&] { auto n = letters; n.add ("27 - Outro"); return n; }()).nextAutoName(), "28");
    EXPECT_EQ (chainNamed (allCandidates).nextAutoName(), "Section 33");

    // Building a chain by repeated calls hands out the letters in order.
    SectionMode::SectionChain chain;

    // Each name depends on the sections already in the chain, so every section must be added
    // before the next name is asked for. Index 25 gets Z, 26 gets "27" and 27 gets "28".
    for (int i = 0; i < 28; ++i)
    {
        SectionData section;
        section.name = chain.nextAutoName();
        chain.sections.push_back (section);
    }

    EXPECT_EQ (chain.sections[2].name, "C");
    EXPECT_EQ (chain.sections[27].name, "28");
}

//==============================================================================
TEST (SectionData, MovesEmptyTheSourceStrings)
{
    SectionData source;
    source.name = "Verse";
    source.progression = "C G";
    source.bassOctave = -2;

    SectionData target (std::move (source));
    EXPECT_EQ (target.name, "Verse");
    // The standard only promises that a moved-from string is valid, not that it is empty, so this
    // is a rule of SectionData itself.
    EXPECT_TRUE (source.name.isEmpty());
    EXPECT_TRUE (source.progression.isEmpty());

    SectionData other;
    // The target of the assignment already has a name, so a move that merely swapped the strings
    // would leave "Chorus" in the source and fail below.
    other.name = "Chorus";
    other = std::move (target);
    EXPECT_EQ (other.name, "Verse");
    EXPECT_EQ (other.progression, "C G");
    EXPECT_EQ (other.bassOctave, -2);
    EXPECT_TRUE (target.name.isEmpty());
    EXPECT_TRUE (target.bodyVoicing.isEmpty());
    // Moving empties the strings, but a number is simply copied, so the source still holds -2.
    EXPECT_EQ (target.bassOctave, -2);
}

// Two snapshots match only if the selection and all sections agree in the same order. Each step
// below starts again from equal snapshots and changes one thing.
TEST (UndoSnapshots, MatchComparesSelectionAndEveryField)
{
    ProgressionUndoRedoSnapshot a;
    a.sections.resize (2);
    a.selectedSectionViewIndex = 1;
    auto b = a;

    EXPECT_TRUE (ProgressionUndoRedoHistory::snapshotsMatch (a, b));
    EXPECT_TRUE (ProgressionUndoRedoHistory::snapshotsMatch ({}, {}));

    b.selectedSectionViewIndex = 0;
    EXPECT_FALSE (ProgressionUndoRedoHistory::snapshotsMatch (a, b));

    b = a;
    b.sections[1].shimmerOctave = 2;
    EXPECT_FALSE (ProgressionUndoRedoHistory::snapshotsMatch (a, b));

    b = a;
    // Keys are compared as exact text, so "c" and "C" count as a difference.
    b.sections[0].rootKey = "c";
    a.sections[0].rootKey = "C";
    EXPECT_FALSE (ProgressionUndoRedoHistory::snapshotsMatch (a, b));

    // The two sections must differ before they are swapped. The new name makes sure of that, and
    // copying a again removes the earlier difference in key.
    a.sections[0].name = "X";
    b = a;
    std::swap (b.sections[0], b.sections[1]);
    EXPECT_FALSE (ProgressionUndoRedoHistory::snapshotsMatch (a, b));

    // b now has one section against two in a, so the lengths must be compared as well as the
    // elements.
    b.sections.pop_back();
    EXPECT_FALSE (ProgressionUndoRedoHistory::snapshotsMatch (a, b));
}
} // namespace
