/*
 * Checks the round trip between progression text and editable tokens. The parser splits text into
 * tokens with root, quality, slash bass, marker and duration, and the writer rebuilds text from
 * those fields, or from the raw text when a token isn't structured. The central rule is that
 * written text is a fixed point: parsing and writing it again must change nothing. Tables pin
 * single spellings, and a seeded random run tries the same rule on mixed good and bad input.
 */
#include "engine/ProgressionTokens.h"

#include <gtest/gtest.h>

namespace
{
juce::String normalise (const juce::String& text)
{
    return serializeProgressionTokens (parseProgressionTokens (text));
}

TEST (ProgressionTokens, NormalisedTextTable)
{
    struct Case { const char* typed; const char* written; };

    // A marker moves behind the slash bass, and the slash inside {V/V} doesn't count as one. Two
    // markers get a fixed order and are not merely swapped, or the second pass would swap them
    // back. A bare colon is written as :1, while odd durations such as :abc stay as typed. A tab
    // doesn't separate chords, so C and G fuse into CG.
    for (const auto& c : { Case { "", "" }, Case { "   ", "" },
                           Case { "  Am7   D9  ", "Am7 D9" },
                           Case { "amin7", "am7" },
                           Case { "CMaj7", "CMaj7" },
                           Case { "C/E{V/V}:2 C{V/V}/E:2", "C/E{V/V}:2 C/E{V/V}:2" },
                           Case { "C{TT}{CM}", "C{CM}{TT}" },
                           Case { "r R:2 r{TT}:2", "R R:2 R:2" },
                           Case { "C: C:2:3 G:T256 C:abc", "C:1 C:2:3 G:T256 C:abc" },
                           Case { "C/ /E {V/V}", "C/ /E {V/V}" },
                           Case { "X7 H X7:2", "X7 H X7:2" },
                           Case { "C\tG", "CG" },
                           Case { "C:2{TT}", "C:2{TT}" },
                           Case { "Cmajor Dmin EM7 F+ Gsus Amadd9 BM13#11 Db7aug", "C Dm Emaj7 Faug Gsus4 Am(add9) Bmaj13(#11) Db7#5" },
                           Case { "C6/9 C6/9/E Bbm/Ab", "C6/9 C6/9/E Bbm/Ab" },
                           Case { "Cb E#", "Cb E#" } })
    {
        EXPECT_EQ (normalise (c.typed), c.written) << c.typed;
        EXPECT_EQ (normalise (c.written), c.written) << "not stable: " << c.written;
    }
}

TEST (ProgressionTokens, TokenFields)
{
    const auto bbm = parseProgressionToken ("Bbm");
    EXPECT_EQ (bbm.root, "Bb");
    EXPECT_EQ (bbm.quality, "m");
    EXPECT_TRUE (bbm.isStructured);
    EXPECT_FALSE (bbm.hasExplicitDuration);
    EXPECT_EQ (bbm.duration, "1");

    // Only a lower-case b is a flat; the capital B falls into the quality.
    const auto bb = parseProgressionToken ("BB");
    EXPECT_EQ (bb.root, "B");
    EXPECT_EQ (bb.quality, "B");

    const auto slash = parseProgressionToken (" C{V/V}/E: 2 ");
    EXPECT_EQ (slash.text, "C/E{V/V}:2");
    EXPECT_EQ (slash.root, "C");
    EXPECT_EQ (slash.slashBass, "E");
    EXPECT_EQ (slash.marker, "{V/V}");
    EXPECT_EQ (slash.duration, "2");
    EXPECT_TRUE (slash.hasExplicitDuration);

    // The marker survives in its field but not in the text, and root still reads C, so isRest has
    // to be checked before root is used.
    const auto rest = parseProgressionToken ("r{TT}:2");
    EXPECT_TRUE (rest.isRest);
    EXPECT_TRUE (rest.isStructured);
    EXPECT_EQ (rest.text, "R:2");
    EXPECT_EQ (rest.marker, "{TT}");
    EXPECT_EQ (rest.root, "C");

    const auto empty = parseProgressionToken ("C:");
    EXPECT_TRUE (empty.hasExplicitDuration);
    EXPECT_EQ (empty.duration, "1");

    const auto raw = parseProgressionToken ("/E");
    EXPECT_FALSE (raw.isStructured);
    EXPECT_EQ (raw.text, "/E");
    EXPECT_EQ (raw.slashBass, "E");

    // A slash with nothing behind it belongs to the quality and gives no slash bass.
    const auto trailingSlash = parseProgressionToken ("C/");
    EXPECT_TRUE (trailingSlash.isStructured);
    EXPECT_EQ (trailingSlash.quality, "/");
    EXPECT_TRUE (trailingSlash.slashBass.isEmpty());

    const auto unknown = parseProgressionToken ("X7:2");
    EXPECT_FALSE (unknown.isStructured);
    EXPECT_EQ (unknown.text, "X7:2");
    EXPECT_EQ (chordSymbolForToken (unknown), "X7");
}

TEST (ProgressionTokens, WriterUsesTheTokenFields)
{
    // The text field is left unset to show that the writer works from the other fields. It
    // canonicalises min7 to m7 on the way out and holds back the duration of 3 until
    // hasExplicitDuration is set.
    EditableProgressionToken token;
    token.root = "F#";
    token.quality = "min7";
    token.slashBass = "E";
    token.marker = "{CM}";
    token.duration = "3";

    EXPECT_EQ (chordSymbolForToken (token), "F#m7/E{CM}");
    EXPECT_EQ (serializeProgressionTokens ({ token }), "F#m7/E{CM}");

    token.hasExplicitDuration = true;
    EXPECT_EQ (serializeProgressionTokens ({ token, EditableProgressionToken {}, parseProgressionToken ("R") }),
               "F#m7/E{CM}:3 C R");

    // An unstructured token has only its raw text to offer; with none it is skipped, and no stray
    // space is left in front of the next chord.
    EditableProgressionToken blank;
    blank.isStructured = false;
    EXPECT_EQ (serializeProgressionTokens ({ blank, token }), "F#m7/E{CM}:3");
}

TEST (ProgressionTokens, CanonicalQualitiesAreIdempotent)
{
    struct Case { const char* written; const char* canonical; };

    // Parentheses depend on the quality: 7(#11) loses them and M9#11 gains them. The writer
    // canonicalises on each pass, so a result that changed again the second time would make saved
    // text drift.
    for (const auto& c : { Case { " Major ", "" }, Case { "M", "" }, Case { "min", "m" }, Case { "m5", "5" },
                           Case { "(add4)", "add4" }, Case { "mMaj11", "m(maj11)" }, Case { "13sus", "13sus4" },
                           Case { "7(#11)", "7#11" }, Case { "M9#11", "maj9(#11)" }, Case { "maj7(#5)", "maj7#5" },
                           Case { "m7b5", "m7b5" }, Case { "min13add11", "min13add11" }, Case { "#11", "#11" } })
    {
        const auto once = canonicalChordQuality (c.written);
        EXPECT_EQ (once, c.canonical) << c.written;
        EXPECT_EQ (canonicalChordQuality (once), once) << c.written;
    }
}

TEST (ProgressionTokens, NoteNames)
{
    // Only the spelling is judged, so Cb and e# pass. Nothing is trimmed, and one accidental is
    // the limit.
    for (const auto* name : { "C", "c", "C#", "g#", "Bb", "Cb", "e#" })
        EXPECT_TRUE (isChordNoteName (name)) << name;

    for (const auto* name : { "", "H", "CB", "C##", " C", "Db ", "#" })
        EXPECT_FALSE (isChordNoteName (name)) << name;
}
} // namespace

namespace
{
TEST (ProgressionTokens, WrittenTextIsStableForGeneratedProgressions)
{
    // Empty entries are listed twice so that plain chords turn up more often; X, H and the empty
    // root feed in text that isn't a valid chord.
    const juce::StringArray roots { "C", "c#", "Db", "e", "F#", "gb", "A", "Bb", "B", "Cb", "E#", "X", "r", "R", "" };
    const juce::StringArray slashes { "", "", "/E", "/bb", "/F#", "/9", "/", "/H" };
    const juce::StringArray markers { "", "", "{V/V}", "{TT}", "{CM}" };
    const juce::StringArray durations { "", "", ":2", ":0.5", ":T256", ":", ": 3", ":abc", ":2:3" };

    juce::StringArray qualities { "", "xyz", "Maj7", "6/9", "m6/9" };

    for (const auto& [written, canonical] : {
             std::pair { "min", "m" }, std::pair { "M7", "maj7" }, std::pair { "mMaj9", "m(maj9)" }, std::pair { "7aug", "7#5" },
             std::pair { "(add9)", "add9" }, std::pair { "m7b5", "m7b5" }, std::pair { "maj13#11", "maj13(#11)" } })
    {
        qualities.add (written);
        qualities.add (canonical);
    }

    // The fixed seed keeps the run repeatable, so a failure can be reproduced.
    juce::Random random (7);
    const auto pick = [&random] (const juce::StringArray& options) { return options[random.nextInt (options.size())]; };

    for (int i = 0; i < 2000; ++i)
    {
        juce::StringArray tokens;

        // Counting down to 0 inclusive turns a draw of 0 to 5 into one to six tokens.
        for (int t = random.nextInt (6); t >= 0; --t)
        {
            const auto marker = pick (markers);
            const auto body = random.nextBool() ? pick (roots) + pick (qualities) + pick (slashes) + marker
                                                : pick (roots) + pick (qualities) + marker + pick (slashes);
            tokens.add (body + pick (durations));
        }

        const auto typed = tokens.joinIntoString (random.nextBool() ? " " : "   ");
        const auto written = serializeProgressionTokens (parseProgressionTokens (typed));

        // The written text is compared with its own rewrite, not with the typed text, which
        // normalising may rightly change.
        EXPECT_EQ (serializeProgressionTokens (parseProgressionTokens (written)), written) << typed;
        EXPECT_FALSE (written.contains ("  ")) << typed;
        EXPECT_EQ (written, written.trim()) << typed;
    }
}
} // namespace
