// Chord presets pasted as JSON: parsing with the exact messages, hostile text, and what a
// preset or a palette becomes as sections.

#include "editor/projects/ChordPresetSections.h"
#include "engine/ProgressionTokens.h"
#include "processor/VelmoranProcessor.h"
#include "tests/editor/projects/ProjectTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using velmoran::test::rawText;

// Follows pasted chord JSON from raw text to the processor's section list. Reading yields a kind
// (preset, palette or invalid), an error message and a list of presets; the first group of tests
// pins those results, including exact wording and odd input. The second group turns presets into
// sections, checks the limits applied on the way, and goes back from sections to the text the
// overlay opens with. The last test writes a chain into a real processor and looks at both the
// list and the edited state. The two small readers at the top serve both groups.
ChordPresetText read (const juce::String& text)
{
    return ChordPresetText::read (text);
}

// The kind check is not fatal, so the code goes on after a failure; returning a default preset
// then avoids calling front() on an empty vector.
ChordPreset readOne (const juce::String& text)
{
    const auto parsed = read (text);
    EXPECT_EQ (parsed.kind, ChordPresetText::Kind::preset) << text << ": " << parsed.error;
    return parsed.presets.empty() ? ChordPreset() : parsed.presets.front();
}

// The messages are compared character by character, so the order and the separators matter as much
// as the names.
const juce::String kValidVoicings = "None, First Inversion, Smooth, Guitarist, Pianist, Bassist, Jazz";

TEST (ChordPresetText, MessagesForEveryRefusal)
{
    struct Case
    {
        const char* text;
        juce::String message;
    };

    // Refusals come in stages: text that does not parse, a root that is neither object nor array,
    // then the fields. A quoted string such as "C F G" is valid JSON, so it fails at the second
    // stage. Item numbers count from zero, so the third item is reported as 2, and the non-string
    // voicing 3 is quoted as text.
    const Case cases[]{
        {"", "Invalid JSON syntax."},
        {"   ", "Invalid JSON syntax."},
        {"{\"progression\": \"C\"", "Invalid JSON syntax."},
        {"progression: C", "Invalid JSON syntax."},
        {"42", "JSON must be an object or array."},
        {"\"C F G\"", "JSON must be an object or array."},
        {"true", "JSON must be an object or array."},
        {"null", "JSON must be an object or array."},
        {"{}", "Missing required field: \"progression\"."},
        {"{\"name\": \"x\"}", "Missing required field: \"progression\"."},
        {"{\"progression\": \"   \"}", "\"progression\" must not be empty."},
        {"{\"progression\": \"C\", \"voicing\": \"Spread\"}", "Unknown voicing: \"Spread\". Valid: " + kValidVoicings},
        {"{\"progression\": \"C\", \"body_voicing\": 3}", "Unknown body_voicing: \"3\". Valid: " + kValidVoicings},
        {"{\"progression\": \"C\", \"arrangement\": {\"shimmer_mode\": \"Sparkle\"}}",
         "Unknown shimmer_mode: \"Sparkle\". Valid: Off, Top, Color, Halo"},
        {"[{\"progression\": \"C\"}, {\"progression\": \"F\"}, {\"name\": \"no chords\"}]",
         "Error in array item 2: Missing required field: \"progression\"."},
        {"[{\"progression\": \"C\"}, 7]", "Error in array item 1: JSON must be an object."},
        {"[[{\"progression\": \"C\"}]]", "Error in array item 0: JSON must be an object."},
    };

    for (const auto& c : cases)
    {
        const auto parsed = read (c.text);
        EXPECT_EQ (parsed.kind, ChordPresetText::Kind::invalid) << c.text;
        EXPECT_EQ (parsed.error, c.message) << c.text;
        // One bad item discards the valid ones before it as well, so a caller gets no partial
        // palette.
        EXPECT_TRUE (parsed.presets.empty()) << c.text;
    }
}

TEST (ChordPresetText, ProgressionAloneGivesTheSectionDefaultsNamedCustom)
{
    // The expected preset is a default one with only the progression set, so the comparison also
    // covers each default the preset's equality looks at.
    ChordPreset expected;
    expected.progression = "Am F C G";
    EXPECT_EQ (readOne ("{\"progression\": \"  Am F C G \"}"), expected);
}

TEST (ChordPresetText, ReadsEveryKey)
{
    // The values are chosen to need conversion. A tempo of 92.9 is cut to 92, flags come as
    // booleans, as 0 or 1 and as the string "true", and the shimmer mode has stray spaces and
    // lower case. Octaves of 9 and -7 lie outside the accepted range and become 4 and -4, while -2
    // passes through.
    const auto preset = readOne (R"({
        "name": " Verse ", "scale": "D Dorian", "bpm": 92.9, "progression": "Dm7 G7",
        "voicing": "jazz", "body_voicing": "Pianist",
        "arrangement": { "bass_legato": "true", "body_legato": 0, "shimmer_legato": false,
                         "bass_add_octave": 1, "bass_add_fifth": true, "body_add_root": false,
                         "body_add_fifth": false, "body_with_shimmer": true,
                         "shimmer_mode": "  halo ", "bass_octave": 9, "body_octave": -2, "shimmer_octave": -7 } })");

    EXPECT_EQ (preset.name, " Verse ");
    EXPECT_EQ (preset.scale, "D Dorian");
    EXPECT_EQ (preset.bpm, 92);
    EXPECT_EQ (preset.progression, "Dm7 G7");
    // The specific body_voicing wins over the general voicing, and in the general field too. Bass
    // and shimmer have no key of their own here, so they inherit "jazz", accepted in lower case
    // and kept as written.
    EXPECT_EQ (preset.voicing, "Pianist");
    EXPECT_EQ (preset.bodyVoicing, "Pianist");
    EXPECT_EQ (preset.bassVoicing, "jazz");
    EXPECT_EQ (preset.shimmerVoicing, "jazz");

    // Both arrays must keep the same order, since the loop compares them by index and reports only
    // that index.
    const bool flags[] { preset.bassLegato, preset.bodyLegato, preset.shimmerLegato, preset.bassAddOctave,
                         preset.bassAddFifth, preset.bodyAddRoot, preset.bodyAddFifth, preset.bodyWithShimmer };
    const bool expectedFlags[] { true, false, false, true, true, false, false, true };

    for (size_t i = 0; i < std::size (flags); ++i)
        EXPECT_EQ (flags[i], expectedFlags[i]) << "flag " << i;

    // Halo has no flag of its own: it is the combination of top and color.
    EXPECT_TRUE (preset.shimmerTop);
    EXPECT_TRUE (preset.shimmerColor);
    EXPECT_EQ (preset.bassOctave, 4);
    EXPECT_EQ (preset.bodyOctave, -2);
    EXPECT_EQ (preset.shimmerOctave, -4);
}

TEST (ChordPresetText, ArrangementThatIsNotAnObjectIsIgnored)
{
    // A string, an array, null and a number: each leaves the defaults in place and the preset
    // valid, unlike a wrong voicing, which refuses the text.
    for (const auto* arrangement : { "\"legato\"", "[1, 2]", "null", "3" })
    {
        const auto preset = readOne (juce::String ("{\"progression\": \"C\", \"arrangement\": ") + arrangement + "}");
        ChordPreset expected;
        expected.progression = "C";
        EXPECT_EQ (preset, expected) << arrangement;
    }
}

TEST (ChordPresetText, ArraysArePalettesEvenWhenEmpty)
{
    // An empty array is a valid palette with no presets, so a caller must not take an empty list
    // as a sign of an error; the kind decides.
    const auto empty = read ("[]");
    EXPECT_EQ (empty.kind, ChordPresetText::Kind::palette);
    EXPECT_TRUE (empty.presets.empty());

    const auto palette = read (R"([{"name": "A", "progression": "C"}, {"name": "", "progression": "F"}])");
    ASSERT_EQ (palette.kind, ChordPresetText::Kind::palette);
    ASSERT_EQ (palette.presets.size(), 2u);
    EXPECT_EQ (palette.presets[0].name, "A");
    // Reading keeps an empty name as it is; any replacement happens later, when sections are made.
    EXPECT_EQ (palette.presets[1].name, "");
}

TEST (ChordPresetText, HostileTextGivesAMessage)
{
    // 0xc3 opens a two-byte UTF-8 sequence, but 0x28 cannot continue one, and 0xff is not valid in
    // any position.
    const char invalidBytes[] = {'{',
                                 '"',
                                 'p',
                                 'r',
                                 'o',
                                 'g',
                                 'r',
                                 'e',
                                 's',
                                 's',
                                 'i',
                                 'o',
                                 'n',
                                 '"',
                                 ':',
                                 '"',
                                 static_cast<char> (0xc3),
                                 static_cast<char> (0x28),
                                 static_cast<char> (0xff),
                                 '"',
                                 '}'};

    struct Case
    {
        juce::String text;
        const char* message;
    };

    // The two nested texts are balanced and would be correct JSON, so their depth alone makes them
    // fail. The 26-digit number does parse, although it fits no 64-bit integer; it is refused only
    // because an array item must be an object.
    const Case cases[]{
        {juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000),
         "Invalid JSON syntax."},
        {juce::String::repeatedString ("{\"a\":", 50000) + "1" + juce::String::repeatedString ("}", 50000),
         "Invalid JSON syntax."},
        {rawText (invalidBytes, sizeof (invalidBytes)), "Invalid JSON syntax."},
        {"-", "Invalid JSON syntax."},
        {"[-]", "Invalid JSON syntax."},
        {"[99999999999999999999999999]", "Error in array item 0: JSON must be an object."},
    };

    for (const auto& c : cases)
    {
        const auto parsed = read (c.text);
        EXPECT_EQ (parsed.kind, ChordPresetText::Kind::invalid) << c.text.substring (0, 40);
        EXPECT_EQ (parsed.error, c.message) << c.text.substring (0, 40);
    }

    // Ten megabytes of one progression and a tempo beyond any number: valid, read whole.
    const auto bigProgression = juce::String::repeatedString ("C ", 5 * 1024 * 1024).trim();
    // The repeated text has 10,485,760 characters, and trim drops the final space. Reading trims
    // progressions too, so an untrimmed original would not compare equal.
    const auto big = read ("{\"progression\": \"" + bigProgression + "\", \"bpm\": 1e99999999}");
    ASSERT_EQ (big.kind, ChordPresetText::Kind::preset);
    EXPECT_EQ (big.presets.front().progression, bigProgression);
    // The exponent is far beyond the range of a double, and the tempo is held at the largest int
    // instead of overflowing.
    EXPECT_EQ (big.presets.front().bpm, std::numeric_limits<int>::max());
}

//==============================================================================
TEST (ChordPresetSections, PresetFieldsBecomeSectionFields)
{
    // Nearly every value here is explicit, so a field that is dropped or crossed with another
    // shows up in the comparison. The preset is not const because its octaves are changed further
    // down.
    auto preset = readOne (R"({"name": "Verse", "scale": "F# Pent. Minor", "bpm": 92, "progression": "am:2  F/A {TT}G",
        "bass_voicing": "Bassist", "body_voicing": "Pianist", "shimmer_voicing": "None",
        "arrangement": {"bass_legato": true, "body_legato": false, "shimmer_legato": false, "bass_add_octave": true,
                        "bass_add_fifth": true, "body_add_root": false, "body_add_fifth": false,
                        "body_with_shimmer": true, "shimmer_mode": "Color",
                        "bass_octave": -3, "body_octave": 2, "shimmer_octave": 4}})");

    const auto section = ChordPresetSections::toSection (preset, false);

    SectionMode::SectionData expected;
    expected.name = "Verse";
    // Built with the engine's own token functions, so this expectation follows any change in their
    // format; the literal further down pins the format itself.
    expected.progression = serializeProgressionTokens (parseProgressionTokens ("am:2  F/A {TT}G"));
    // The JSON names only a body voicing, and that fills the section's general voicing as well.
    expected.voicing = expected.bodyVoicing = "Pianist";
    expected.bassVoicing = "Bassist";
    expected.shimmerVoicing = "None";
    expected.arrangeBassLegato = true;
    expected.arrangeBodyLegato = false;
    expected.arrangeShimmerLegato = false;
    expected.arrangeBassAddOctave = true;
    expected.arrangeBassAddFifth = true;
    expected.arrangeBodyAddRoot = false;
    expected.arrangeBodyAddFifth = false;
    expected.arrangeBodyWithShimmer = true;
    expected.setShimmerMode (SectionMode::ShimmerMode::color);
    expected.bassOctave = -3;
    expected.bodyOctave = 2;
    expected.shimmerOctave = 4;
    // The one scale text "F# Pent. Minor" is split at the first space into a root key and a scale
    // name.
    expected.rootKey = "F#";
    expected.scale = "Pent. Minor";
    expected.suggestedBpm = "92 BPM";

    EXPECT_EQ (section, expected);
    // Serializing evens out the text: the double space shrinks to one and the {TT} prefix moves
    // behind its chord, while the lower-case am stays.
    EXPECT_EQ (section.progression, "am:2 F/A G{TT}");

    // Octaves set in code beyond the JSON range are held to the section's wider range.
    preset.bassOctave = -9;
    preset.shimmerOctave = 9;
    // Two ranges apply in turn: reading JSON stops at -4 and 4, making a section stops at -5 and
    // 5. So -9 becomes -5 here, whereas from JSON it would already have arrived as -4.
    EXPECT_EQ (ChordPresetSections::toSection (preset, false).bassOctave, -5);
    EXPECT_EQ (ChordPresetSections::toSection (preset, false).shimmerOctave, 5);
}

TEST (ChordPresetSections, ScaleTextSplitsOffOnlyANoteName)
{
    struct Case
    {
        const char* scale;
        const char* key;
        const char* scaleName;
    };

    // The first word becomes the key only if it is an accepted note name at the very start. " D
    // Dorian" begins with a space, so it yields no key and the trimmed scale "D Dorian". Cb is not
    // among the accepted names and stays in the scale, as does the first word of "Whole Tone". The
    // rest is trimmed: "Bb  Lydian Dom. " gives "Bb" and "Lydian Dom.".
    const Case cases[] {
        { "D Dorian", "D", "Dorian" },
        { "Dorian", "", "Dorian" },
        { " D Dorian", "", "D Dorian" },
        { "Bb  Lydian Dom. ", "Bb", "Lydian Dom." },
        { "Whole Tone", "", "Whole Tone" },
        { "Pent. Minor", "", "Pent. Minor" },
        { "Harmonic Minor", "", "Harmonic Minor" },
        { "Cb Major", "", "Cb Major" },
        { "", "", "" },
    };

    for (const auto& c : cases)
    {
        ChordPreset preset;
        preset.progression = "C";
        preset.scale = c.scale;
        const auto section = ChordPresetSections::toSection (preset, false);
        EXPECT_EQ (section.rootKey, c.key) << c.scale;
        EXPECT_EQ (section.scale, c.scaleName) << c.scale;
    }
}

TEST (ChordPresetSections, TempoNamesAndPaletteLimit)
{
    // Zero and negative tempos mean that no tempo is given and leave the text empty, not "0 BPM".
    for (const auto& [bpm, tempo] : { std::pair { 0, "" }, std::pair { -5, "" }, std::pair { 92, "92 BPM" } })
    {
        ChordPreset preset;
        preset.bpm = bpm;
        EXPECT_EQ (ChordPresetSections::toSection (preset, false).suggestedBpm, tempo) << bpm;
    }

    // The same empty name is treated in two ways: a single preset becomes "Custom", while a
    // palette entry keeps its empty name.
    const auto single = read (R"({"name": "", "progression": "C"})");
    ASSERT_EQ (ChordPresetSections::sectionsForPreset (single.presets.at (0)).sections.size(), 1u);
    EXPECT_EQ (ChordPresetSections::sectionsForPreset (single.presets.at (0)).sections[0].name, "Custom");

    const auto palette = read (R"([{"name": "", "progression": "C"}])");
    EXPECT_EQ (ChordPresetSections::sectionsForPalette (palette.presets).sections.at (0).name, "");
    EXPECT_TRUE (ChordPresetSections::sectionsForPalette ({}).sections.empty());

    std::vector<ChordPreset> forty;

    for (int i = 0; i < 40; ++i)
    {
        ChordPreset preset;
        preset.name = juce::String (i);
        preset.progression = "C";
        forty.push_back (preset);
    }

    const auto chain = ChordPresetSections::sectionsForPalette (forty);
    // A palette is cut to its first 32 entries without an error. Names count from 0, so the last
    // one kept is "31" and entries 32 to 39 are dropped.
    ASSERT_EQ (chain.sections.size(), 32u);
    EXPECT_EQ (chain.sections.back().name, "31");

    EXPECT_EQ (ChordPresetSections::statusText (false), "Status: JSON preset applied");
    EXPECT_EQ (ChordPresetSections::statusText (true), "Status: Section Palette imported");
}

TEST (ChordPresetSections, OpenerShowsOneSectionOrTheWholeList)
{
    SectionMode::SectionData edited;
    edited.name = "Edited";
    edited.progression = "C";

    SectionMode::SectionChain chain;
    // With no sections in the list, index 0 points at nothing, so the edited state is shown.
    EXPECT_EQ (ChordPresetSections::openerText (chain, edited, 0), juce::JSON::toString (edited.toJson()));

    SectionMode::SectionData listed;
    listed.name = "Listed";
    listed.progression = "F";
    chain.sections.push_back (listed);
    // With exactly one section the index decides: 0 selects the listed one, while 1 and -1 are out
    // of range and fall back to the edited state.
    EXPECT_EQ (ChordPresetSections::openerText (chain, edited, 0), juce::JSON::toString (listed.toJson()));
    EXPECT_EQ (ChordPresetSections::openerText (chain, edited, 1), juce::JSON::toString (edited.toJson()));
    EXPECT_EQ (ChordPresetSections::openerText (chain, edited, -1), juce::JSON::toString (edited.toJson()));

    chain.sections.push_back (edited);
    chain.sections.push_back (listed);
    // From two sections on, the text is the whole list in its order and the index no longer picks
    // one; this call passes 0 and still gets all three.
    const auto text = ChordPresetSections::openerText (chain, edited, 0);
    const auto parsed = read (text);
    ASSERT_EQ (parsed.kind, ChordPresetText::Kind::palette) << text;
    ASSERT_EQ (parsed.presets.size(), 3u);
    EXPECT_EQ (parsed.presets[1].name, "Edited");
    EXPECT_TRUE (text.contains ("\r\n")) << "multi-line form";
}

TEST (ChordPresetSections, OpenerTextAppliedUnchangedKeepsTheSection)
{
    SectionMode::SectionData section;
    section.name = "Bridge";
    // This is already the serialized form, so parsing and writing it again leaves it unchanged and
    // the round trip can be compared directly.
    section.progression = "Am:2 F/A G{TT}";
    section.rootKey = "A";
    section.scale = "Whole Tone";
    section.suggestedBpm = "120 BPM";
    // Both fields get the same value because a body voicing read from JSON sets the two together.
    section.voicing = section.bodyVoicing = "Guitarist";
    section.bassVoicing = "Bassist";
    section.shimmerVoicing = "Jazz";
    section.arrangeBassLegato = true;
    section.arrangeBodyAddFifth = false;
    section.arrangeBodyWithShimmer = true;
    section.setShimmerMode (SectionMode::ShimmerMode::halo);
    section.bassOctave = -2;
    section.shimmerOctave = 3;
    section.bassMotion = "Moving";
    section.baseOctave = 3;

    const auto text = ChordPresetSections::openerText ({ { section } }, {}, 0);
    const auto applied = ChordPresetSections::sectionsForPreset (readOne (text));
    ASSERT_EQ (applied.sections.size(), 1u);

    auto expected = section;
    // The bass motion does not survive the trip through the text and comes back as the section
    // default, so the expectation is reset for this one field. A new section field that the JSON
    // should carry belongs in the setup above.
    expected.bassMotion = SectionMode::SectionData().bassMotion;
    EXPECT_EQ (applied.sections.front(), expected);
}

TEST (ChordPresetSections, WritingReplacesTheListAndTheEditedState)
{
    VelmoranProcessor processor;
    // Two sections and a selected index of 1 give the processor a state that differs from the
    // result, so the return to index 0 can be seen.
    processor.setSectionChain ({ { SectionMode::SectionData(), SectionMode::SectionData() } });
    processor.setSelectedSectionViewIndex (1);

    const auto chain = ChordPresetSections::sectionsForPalette (
        read (R"([{"name": "One", "progression": "Dm G", "scale": "D Dorian"}, {"name": "Two", "progression": "C"}])")
            .presets);
    ChordPresetSections::writeToProcessor (processor, chain);

    EXPECT_EQ (processor.getSectionChain(), chain);
    EXPECT_EQ (processor.getSelectedSectionViewIndex(), 0);
    // Writing also loads the first new section as the edited state; without that the processor
    // would go on holding the chords of the replaced list.
    EXPECT_EQ (processor.captureCurrentState().progression, "Dm G");
    EXPECT_EQ (processor.captureCurrentState().rootKey, "D");

    // An empty chain is written like any other and clears the list.
    ChordPresetSections::writeToProcessor (processor, {});
    EXPECT_TRUE (processor.getSectionChain().sections.empty());
}
} // namespace
