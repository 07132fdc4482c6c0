// Every mood, in every key, at every bar count the panel offers, over several seeds and
// all combinations of the four options: the sections must be ones the rest of the
// product takes without complaint.

#include "engine/ChordEngine.h"
#include "engine/ScaleLens.h"
#include "mood/AmbientGenerator.h"
#include "processor/VelmoranProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Repeat runs of one mood, key and bar count. Nothing is reseeded between them: they differ
// because the shared generator moves on and the options change.
constexpr int kSeedsPerCombination = 3;
constexpr std::array kBarCounts { 4, 8, 12, 16, 24, 32, 48, 64 };

// The position of a name is cast to InversionType in the sweep, and kBassMotionNames is used the
// same way for BassMotionMode. Both lists must keep the order of their enum.
const juce::StringArray kVoicingNames { "None", "First Inversion", "Smooth", "Guitarist", "Pianist", "Bassist", "Jazz" };
const juce::StringArray kBassMotionNames { "Strict", "Balanced", "Moving" };

// Turns the low four bits into the four options in member order: 5 is binary 0101 and sets the
// first and third. Higher bits are ignored, so the typed-count test can pass 138 and get the same
// options as 10.
HarmonicSurpriseSettings settingsFromBits (int bits)
{
    return { (bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0 };
}

/** What the portable project asks of a section's arrangement and scale, read from the
    section JSON the section writes. */
void expectPortableArrangement (const SectionMode::SectionData& section)
{
    const auto json = section.toJson();

    // The names must match with their case here, unlike the sweep, which looks them up ignoring
    // case.
    for (const auto* key : { "bass_voicing", "body_voicing", "shimmer_voicing" })
        EXPECT_TRUE (kVoicingNames.contains (json[key].toString(), false)) << key;

    const auto arrangement = json["arrangement"];
    // An assertion leaves only this helper, so the sweep has to ask afterwards whether it failed.
    ASSERT_TRUE (arrangement.isObject());

    for (const auto* key : { "bass_octave", "body_octave", "shimmer_octave" })
    {
        // The type is checked before the range because a missing value converts to 0, which the
        // range would accept.
        ASSERT_TRUE (arrangement[key].isInt()) << key; // every mood has shimmer on
        EXPECT_GE ((int) arrangement[key], -4);
        EXPECT_LE ((int) arrangement[key], 4);
    }

    // The JSON joins key and scale into one text, and the scale part must be a name ScaleLens
    // lists.
    const auto scale = json["scale"].toString();
    EXPECT_EQ (scale, section.rootKey + " " + section.scale);

    const auto& scales = ScaleLens::definitions();
    EXPECT_TRUE (std::any_of (scales.begin(), scales.end(), [&] (const auto& d) { return d.name == section.scale; }));

    const auto bpm = (int) json["bpm"];
    EXPECT_GE (bpm, 1);
    EXPECT_LE (bpm, 999);

    SectionMode::SectionData readBack;
    juce::String error;
    // Reading back has to succeed before the fields are compared, or each comparison would report
    // the same parse error again.
    ASSERT_TRUE (SectionMode::SectionData::fromJson (json, readBack, error)) << error;

    EXPECT_EQ (readBack.progression, section.progression);
    EXPECT_EQ (readBack.bassVoicing, section.bassVoicing);
    EXPECT_EQ (readBack.bodyVoicing, section.bodyVoicing);
    EXPECT_EQ (readBack.shimmerVoicing, section.shimmerVoicing);
    EXPECT_EQ (readBack.getShimmerMode(), section.getShimmerMode());
    EXPECT_EQ (readBack.bassOctave, section.bassOctave);
    EXPECT_EQ (readBack.bodyOctave, section.bodyOctave);
    EXPECT_EQ (readBack.shimmerOctave, section.shimmerOctave);
    EXPECT_EQ (readBack.rootKey, section.rootKey);
    EXPECT_EQ (readBack.scale, section.scale);
}
} // namespace

TEST (GenerationSweep, EverySectionParsesCleanlyAndFillsItsBars)
{
    // One generator serves the whole sweep, so a section depends on the draws before it. A failing
    // case has to be reproduced by running from the start.
    AmbientGenerator generator { MoodRandomEngine { 20240601u } };
    ChordEngine engine;
    auto combination = 0;

    for (const auto& [mood, profile] : generator.getProfiles())
    {
        for (const auto* key : ChordEngine::NOTES)
        {
            for (const auto bars : kBarCounts)
            {
                for (int seed = 0; seed < kSeedsPerCombination; ++seed, ++combination)
                {
                    // Each mood and key goes through 8 x 3 = 24 consecutive numbers, so it meets
                    // all sixteen option sets at least once.
                    const auto settings = settingsFromBits (combination % 16);
                    const auto section = generator.generateSection (mood, key, bars, settings);
                    SCOPED_TRACE ((mood + " " + key + " " + juce::String (bars) + ": " + section.progression).toStdString());

                    const auto voicing = kVoicingNames.indexOf (section.bodyVoicing, true);
                    const auto bassMotion = kBassMotionNames.indexOf (section.bassMotion, true);
                    // An unknown name gives -1, which must not reach the enum casts below.
                    ASSERT_GE (voicing, 0);
                    ASSERT_GE (bassMotion, 0);

                    const auto chords = engine.parseProgression (section.progression,
                                                                 section.baseOctave,
                                                                 static_cast<InversionType> (voicing),
                                                                 "1",
                                                                 static_cast<BassMotionMode> (bassMotion));

                    // The engine is reused for each section, so this reads what the parse just
                    // above left behind.
                    ASSERT_TRUE (engine.unrecognisedTokens.isEmpty())
                        << engine.unrecognisedTokens.joinIntoString (", ");

                    // What a saved project or the AI client would be told about this section.
                    const auto portable = VelmoranProcessor::validatePortableSectionProgression (section, "1");
                    EXPECT_TRUE (portable.wasOk()) << portable.getErrorMessage();

                    // A bar is 512 ticks. Four bars must come to exactly 2048, since the
                    // comparison below has no tolerance.
                    auto ticks = 0.0;

                    for (const auto& chord : chords)
                    {
                        EXPECT_TRUE (chord.recognised);
                        EXPECT_FALSE (chord.notes.empty());
                        ticks += chord.durationTicks;
                    }

                    // A whole number of bars, and exactly the ones asked for.
                    EXPECT_EQ (ticks / 512.0, (double) bars);
                    // Together with the exact bar count this means that the chords of a 64-bar
                    // section must average at least one bar each.
                    EXPECT_LE (chords.size(), 64u);

                    // Checks every seventh section to keep the run short. 7 and 16 share no
                    // factor, so the sampled sections still pass through all sixteen option sets.
                    if (combination % 7 == 0)
                        expectPortableArrangement (section);

                    // Stops the sweep after a fatal failure inside the helper, which would
                    // otherwise return here and carry on with the next section.
                    if (::testing::Test::HasFatalFailure())
                        return;
                }
            }
        }
    }
}

TEST (GenerationSweep, TypedBarCountsStillGiveWholeBars)
{
    // The panel also takes typed counts from 1 to 128. Sections stop at 64 chords, so a
    // long count may come out shorter, but never as a fraction of a bar.
    AmbientGenerator generator { MoodRandomEngine { 77u } };
    ChordEngine engine;

    for (const auto& [mood, profile] : generator.getProfiles())
    {
        for (const auto bars : { 1, 2, 3, 5, 6, 7, 10, 13, 30, 65, 100, 127, 128 })
        {
            for (int seed = 0; seed < 3; ++seed)
            {
                const auto section = generator.generateSection (mood, "F#", bars, settingsFromBits (seed * 5 + bars));
                SCOPED_TRACE ((mood + " " + juce::String (bars) + ": " + section.progression).toStdString());

                // Only the lengths and the unrecognised tokens matter here, so the parse uses
                // fixed voicing settings and not the section's own.
                const auto chords = engine.parseProgression (section.progression, 3, InversionType::none, "1",
                                                             BassMotionMode::balanced);
                ASSERT_TRUE (engine.unrecognisedTokens.isEmpty());

                auto ticks = 0.0;

                for (const auto& chord : chords)
                    ticks += chord.durationTicks;

                const auto total = ticks / 512.0;
                EXPECT_GT (total, 0.0);
                // Equal to its own rounding means no fraction of a bar is left over, even when the
                // chord limit cut the section short.
                EXPECT_EQ (total, std::round (total));
                EXPECT_LE (total, (double) bars);

                // Below 64 chords the limit cannot be the reason for a short section, so the count
                // must be met exactly. With 64 chords, a request for 128 bars may end early.
                if (chords.size() < 64)
                {
                    EXPECT_EQ (total, (double) bars);
                }
            }
        }
    }
}
