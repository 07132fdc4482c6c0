/*
 * Turns a mood profile into a chord progression written as text tokens, and scores chords for a
 * given slot from the same profile data. Generation walks scale degrees, either along a template
 * or by weighted draws. For each step it settles root, quality, surprise, duration and slash bass,
 * until the bars are filled. Every random choice in a section comes from the instance's one
 * engine, so adding, removing or reordering a draw changes all later results for a given seed.
 * Ranking uses the same selectable degrees, successor lists and weights, but leaves the engine
 * untouched.
 */
#include "mood/AmbientGenerator.h"

#include "mood/MoodArrangementPreset.h"
#include "mood/MoodCatalogue.h"
#include "mood/SurpriseChords.h"
#include "engine/VoicingNames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>

namespace
{
constexpr std::array<int, 8> kSuggestedBarCounts { 4, 8, 12, 16, 24, 32, 48, 64 };

constexpr std::array<std::pair<float, const char*>, 4> kNamedFractions { {
    { 0.25f, "0.25" },
    { 0.5f, "0.5" },
    { 0.75f, "0.75" },
    { 1.5f, "1.5" },
} };

// Also what ends the loop when durations read as 0: such a chord adds nothing to the used bars. A
// long section of short chords can therefore stop before its bar count, as 64 chords of 2 bars
// cover 128 bars.
constexpr int kMaxChordsPerSection = 64;
// Rolled once per chord for all enabled types together, so enabling more types does not make
// chance surprises more frequent.
constexpr double kSurpriseChance = 0.06;

/** The decimal number a duration text starts with ("2", "0.5", "4 bars"), 0 when it starts
    with none. Unlike the framework's readers it never yields inf or nan. */
float leadingDecimal (const juce::String& text)
{
    // Leaving letters out of the set cuts "4 bars" to "4" and "inf" to nothing. The digit test
    // then turns a lone sign or point into 0.
    const auto number = text.initialSectionContainingOnly ("+-0123456789.");
    return number.containsAnyOf ("0123456789") ? number.getFloatValue() : 0.0f;
}

int reduceDegree (int value, int degreeCount)
{
    // The remainder of a negative number is negative in C++, hence the second step: -1 in a scale
    // of 7 gives -1, then 6. Degree 9 gives 2. An empty scale yields 0 instead of a division by
    // zero.
    return degreeCount > 0 ? ((value % degreeCount) + degreeCount) % degreeCount : 0;
}

// A missing entry and an empty list both give nullptr, so a caller holding a pointer may index or
// take the front at once. The pointer refers into the profile and must not outlive it.
const std::vector<juce::String>* findQualities (const AmbientMoodProfile& profile, int degree)
{
    const auto it = profile.degreeQualities.find (degree);
    return it != profile.degreeQualities.end() && ! it->second.empty() ? &it->second : nullptr;
}

// The fallback applies only where the table has no entry; a listed weight of 0 is returned as 0.
float weightOf (const AmbientMoodProfile& profile, int degree, float missing)
{
    return degree >= 0 && degree < (int) profile.degreeWeights.size() ? profile.degreeWeights[(size_t) degree]
                                                                        : missing;
}

/** Chance-based surprise among the enabled types, once the forced ones are used up. */
SurpriseType drawSurprise (const HarmonicSurpriseSettings& settings, MoodRandomEngine& engine)
{
    // The order matters: the index of each pair also selects its weight in kSurpriseWeights.
    const std::array<std::pair<SurpriseType, bool>, 3> types { {
        { SurpriseType::fifthOfFifth, settings.fifthOfFifth },
        { SurpriseType::tritoneSubstitute, settings.tritoneSub },
        { SurpriseType::chromaticMediant, settings.chromaticMediant },
    } };

    auto totalWeight = 0.0;
    auto lastEnabled = SurpriseType::none;

    for (size_t i = 0; i < types.size(); ++i)
    {
        if (types[i].second)
        {
            totalWeight += kSurpriseWeights[i];
            lastEnabled = types[i].first;
        }
    }

    // With no type enabled the test stops before drawing, so the engine does not advance.
    // Otherwise one draw decides whether a surprise happens, and only a hit costs the second draw
    // that decides which.
    if (lastEnabled == SurpriseType::none || drawUnit (engine) >= kSurpriseChance)
        return SurpriseType::none;

    // Scaling by the enabled weights alone keeps their proportions whatever is switched off. If
    // the enabled weights were 3 and 1, a draw of 0.8 would give 3.2: the first type takes off 3,
    // and the 0.2 left falls to the second.
    auto remaining = drawUnit (engine) * totalWeight;

    for (size_t i = 0; i < types.size(); ++i)
    {
        if (! types[i].second)
            continue;

        if (kSurpriseWeights[i] >= remaining)
            return types[i].first;

        remaining -= kSurpriseWeights[i];
    }

    // Reached only if rounding leaves a remainder beyond the last weight; the early return above
    // ensures that this is a real type.
    return lastEnabled;
}

/** The slash bass a chord on this degree takes, or empty for none. */
juce::String drawSlashBass (const AmbientMoodProfile& profile,
                            const juce::String& key,
                            int degree,
                            const juce::String& root,
                            MoodRandomEngine& engine)
{
    const auto it = profile.slashBassRules.find (degree);

    if (it == profile.slashBassRules.end() || it->second.empty())
        return {};

    // One draw serves all rules, and their probabilities are absolute shares, not relative
    // weights. With rules of 0.2 and 0.1, a draw of 0.25 passes the first, becomes 0.05 and hits
    // the second; a draw of 0.5 passes both and the chord gets no slash bass.
    auto r = drawUnit (engine);

    for (const auto& rule : it->second)
    {
        if (r < rule.probability)
        {
            // A bass equal to the root would add nothing, so it counts as none. The search still
            // ends here, without trying later rules.
            const auto bass = AmbientGenerator::getDegreeRoot (key, profile.scaleIntervals, rule.bassDegree);
            return bass != root ? bass : juce::String();
        }

        r -= rule.probability;
    }

    return {};
}

void applyArrangementPreset (SectionMode::SectionData& section,
                             const juce::String& requestedMood,
                             const AmbientMoodProfile& usedProfile)
{
    // The preset is looked up by the requested name, while voicing and register come from the
    // profile in use. For an unknown mood these are different sources.
    const auto& preset = MoodArrangementPreset::forMood (requestedMood);

    const auto voicing = juce::String (usedProfile.voicingId >= 0 && usedProfile.voicingId < (int) kVoicingNames.size()
                                           ? kVoicingNames[(size_t) usedProfile.voicingId]
                                           : "Bassist");
    section.voicing = voicing;
    section.bassVoicing = voicing;
    section.bodyVoicing = voicing;
    section.shimmerVoicing = voicing;

    section.bassMotion = preset.bassMotion;
    section.arrangeBassLegato = preset.bassLegato;
    section.arrangeBodyLegato = preset.bodyLegato;
    section.arrangeShimmerLegato = preset.shimmerLegato;
    section.arrangeBassAddOctave = preset.bassAddOctave;
    section.arrangeBassAddFifth = preset.bassAddFifth;
    section.arrangeBodyAddRoot = preset.bodyAddRoot;
    section.arrangeBodyAddFifth = preset.bodyAddFifth;
    section.arrangeBodyWithShimmer = preset.bodyWithShimmer;
    section.setShimmerMode (preset.shimmerMode);

    // The mood's register moves the layers, not the section: base octave stays 3.
    const auto shift = usedProfile.baseOctave - 3;
    section.baseOctave = 3;
    // A profile with base octave 4 gives a shift of 1, so a preset octave of -1 becomes 0, and one
    // of 4 would become 5 but is held at 4.
    section.bassOctave = juce::jlimit (-4, 4, preset.bassOctave + shift);
    section.bodyOctave = juce::jlimit (-4, 4, preset.bodyOctave + shift);
    section.shimmerOctave = juce::jlimit (-4, 4, preset.shimmerOctave + shift);
}
} // namespace

//==============================================================================
AmbientGenerator::AmbientGenerator() : AmbientGenerator (MoodRandomEngine { std::random_device {}() })
{
}

// The engine is taken by value, so generating does not advance the caller's copy. Should two
// catalogue entries share a name, the later one replaces the earlier.
AmbientGenerator::AmbientGenerator (MoodRandomEngine engine) : rng (engine)
{
    for (const auto& profile : getMoodCatalogue())
        profiles[profile.name] = profile;
}

// The result points into this instance's own table, so it must not be used after the generator is
// gone.
const AmbientMoodProfile* AmbientGenerator::findProfile (const juce::String& mood) const
{
    const auto it = profiles.find (mood);
    return it != profiles.end() ? &it->second : nullptr;
}

int AmbientGenerator::getSuggestedBars (const juce::String& mood) const
{
    const auto* profile = findProfile (mood);

    if (profile == nullptr || profile->durations.empty())
        return 16;

    auto sum = 0.0f;

    for (const auto& duration : profile->durations)
        sum += leadingDecimal (duration);

    // Durations of "2" and "4" average 3 bars and give a target of 24. A text without a number
    // adds 0 to the sum but still counts in the divisor.
    const auto target = sum / (float) profile->durations.size() * 8.0f;

    auto best = 16;
    auto bestDistance = std::abs (target - 16.0f);

    for (const auto candidate : kSuggestedBarCounts)
    {
        const auto distance = std::abs (target - (float) candidate);

        // The strict comparison keeps the earlier choice on a tie. A target of 10 gives 8 rather
        // than 12, but 14 gives 16 rather than 12, because 16 is the starting choice.
        if (distance < bestDistance)
        {
            best = candidate;
            bestDistance = distance;
        }
    }

    return best;
}

juce::String AmbientGenerator::getDegreeRoot (const juce::String& key, const std::vector<int>& intervals, int degree)
{
    static constexpr std::array<std::pair<const char*, const char*>, 5> kFlats { {
        { "DB", "C#" },
        { "EB", "D#" },
        { "GB", "F#" },
        { "AB", "G#" },
        { "BB", "A#" },
    } };

    // Upper case lets "db" and "Db" both match the table below. Flats outside those five, such as
    // "Cb", match nothing and leave the index at 0.
    auto name = key.toUpperCase();

    for (const auto& [flat, sharp] : kFlats)
        if (name == flat)
            name = sharp;

    auto keyIndex = 0;

    for (int i = 0; i < (int) NOTE_NAMES.size(); ++i)
        if (name == NOTE_NAMES[(size_t) i])
            keyIndex = i;

    if (intervals.empty())
        return NOTE_NAMES[(size_t) keyIndex];

    const auto interval = intervals[(size_t) reduceDegree (degree, (int) intervals.size())];
    // Key A has index 9, so an interval of 7 semitones gives 16, which wraps to 4, the note E. The
    // second modulo keeps the index in range for negative intervals too.
    return NOTE_NAMES[(size_t) (((keyIndex + interval) % 12 + 12) % 12)];
}

//==============================================================================
SectionMode::SectionData AmbientGenerator::generateSection (const juce::String& mood,
                                                            const juce::String& key,
                                                            int bars,
                                                            const HarmonicSurpriseSettings& settings)
{
    const auto* requestedProfile = findProfile (mood);
    // The lookup by at() throws if the catalogue has no "Space" entry, so that entry must stay for
    // unknown moods to work.
    const auto& profile = requestedProfile != nullptr ? *requestedProfile : profiles.at ("Space");
    const auto degreeCount = (int) profile.scaleIntervals.size();

    SectionMode::SectionData section;
    section.name = mood;

    // Each enabled surprise is heard once, early, before chance takes over.
    std::deque<SurpriseType> forcedSurprises;

    // The queue is used from the second chord on. With all three enabled, chords two, three and
    // four are the fifth of fifth, the tritone substitute and the chromatic mediant, provided the
    // section has that many chords.
    if (settings.fifthOfFifth)
        forcedSurprises.push_back (SurpriseType::fifthOfFifth);
    if (settings.tritoneSub)
        forcedSurprises.push_back (SurpriseType::tritoneSubstitute);
    if (settings.chromaticMediant)
        forcedSurprises.push_back (SurpriseType::chromaticMediant);

    const std::vector<int>* degreeTemplate = nullptr;

    if (! profile.degreeTemplates.empty())
        degreeTemplate = &profile.degreeTemplates[drawIndex (rng, profile.degreeTemplates.size())];

    // An empty template may be drawn; the section then walks by pickNextDegree, as it does when
    // the profile has no templates.
    const auto followsTemplate = degreeTemplate != nullptr && ! degreeTemplate->empty();
    const auto totalBars = (float) bars;
    // No chord may fill more than a quarter of the section: in 8 bars a drawn "4" is cut to 2.
    const auto longestChord = totalBars * 0.25f;

    auto usedBars = 0.0f;
    auto chordCount = 0;
    size_t templatePosition = 0;
    auto degree = 0;
    std::vector<int> history;
    juce::String previousRoot;
    juce::StringArray tokens;

    while (bars > 0 && chordCount < kMaxChordsPerSection && usedBars < totalBars)
    {
        // The template repeats from its start when the section outlasts it, and entries outside
        // the scale wrap into it.
        if (followsTemplate)
            degree = reduceDegree ((*degreeTemplate)[templatePosition % degreeTemplate->size()], degreeCount);

        auto root = getDegreeRoot (key, profile.scaleIntervals, degree);
        juce::String quality;

        if (const auto* qualities = findQualities (profile, degree))
            quality = (*qualities)[drawIndex (rng, qualities->size())];

        auto surprise = SurpriseType::none;

        // The first chord is never a surprise, because a surprise is built on the previous root
        // and there is none yet.
        if (chordCount > 0)
        {
            if (! forcedSurprises.empty())
            {
                surprise = forcedSurprises.front();
                forcedSurprises.pop_front();
            }
            else
            {
                surprise = drawSurprise (settings, rng);
            }

            if (surprise != SurpriseType::none)
            {
                // Only root and quality are replaced. The degree stays as it was, so the walk goes
                // on from the scale degree that the surprise stands in for.
                auto chord = makeSurpriseChordOverride (surprise, profile, key, previousRoot, rng);
                root = chord.root;
                quality = chord.quality;
            }
        }

        juce::String durationText = profile.durations.empty()
                                        ? juce::String ("2")
                                        : profile.durations[drawIndex (rng, profile.durations.size())];
        auto length = leadingDecimal (durationText);

        if (length > longestChord)
        {
            length = longestChord;
            durationText = formatBarDuration (length);
        }

        const auto remaining = totalBars - usedBars;

        // The last chord is trimmed to fit: with 7.5 of 8 bars used, a drawn 2 becomes 0.5. If
        // less than a quarter bar is left, the section ends slightly short rather than gaining a
        // sliver of a chord.
        if (length > remaining)
        {
            if (remaining < 0.25f)
                break;

            length = remaining;
            durationText = formatBarDuration (length);
        }

        auto token = root + quality;

        // A surprise chord carries its marker in the place where a slash bass would go, so it gets
        // no bass and makes no draw for one. A plain token with root A, quality m7, bass E and 2
        // bars reads "Am7/E:2".
        if (surprise != SurpriseType::none)
        {
            token << surpriseMarker (surprise);
        }
        else if (settings.slashChords)
        {
            const auto bass = drawSlashBass (profile, key, degree, root, rng);

            if (bass.isNotEmpty())
                token << "/" << bass;
        }

        token << ":" << durationText;
        tokens.add (token);
        ++chordCount;

        // This is the root as heard, so a surprise that follows another builds on the altered
        // chord.
        previousRoot = root;
        usedBars += length;
        history.push_back (degree);

        if (history.size() > 3)
            history.erase (history.begin());

        // Leaving before the next degree is picked saves a draw that no chord would use.
        if (usedBars >= totalBars)
            break;

        if (followsTemplate)
            ++templatePosition;
        else
            degree = pickNextDegree (profile, degree, history);
    }

    // Spaces separate the chords, so the text parts joined into a token should not contain any.
    section.progression = tokens.joinIntoString (" ");

    applyArrangementPreset (section, mood, profile);
    section.scale = profile.scaleName;
    section.rootKey = key;
    section.suggestedBpm = requestedProfile != nullptr
                               ? juce::String (requestedProfile->bpmMin) + "-" + juce::String (requestedProfile->bpmMax)
                                     + " BPM"
                               : juce::String ("70-90 BPM");

    return section;
}

int AmbientGenerator::pickNextDegree (const AmbientMoodProfile& profile, int current, const std::vector<int>& history)
{
    const auto degreeCount = (int) profile.scaleIntervals.size();
    const auto selectable = getSelectableDegrees (profile);
    const auto isSelectable = [&] (int candidate)
    { return std::find (selectable.begin(), selectable.end(), reduceDegree (candidate, degreeCount)) != selectable.end(); };

    std::vector<int> candidates;

    // Candidates are narrowed in steps, each with its own way out: listed successors or else every
    // other degree, then the selectable ones among them, then those not heard lately. A step that
    // leaves nothing is undone or replaced by a wider set.
    if (const auto it = profile.nextDegrees.find (current); it != profile.nextDegrees.end() && ! it->second.empty())
    {
        candidates = it->second;
    }
    else
    {
        for (int d = 0; d < degreeCount; ++d)
            if (d != current)
                candidates.push_back (d);
    }

    std::erase_if (candidates, [&] (int candidate) { return ! isSelectable (candidate); });

    if (candidates.empty())
        for (const auto d : selectable)
            if (d != current)
                candidates.push_back (d);

    // Prefer a degree that neither of the last two chords used.
    auto fresh = candidates;
    const auto historySize = history.size();

    std::erase_if (fresh,
                   [&] (int candidate)
                   {
                       return (historySize >= 1 && candidate == history[historySize - 1])
                              || (historySize >= 2 && candidate == history[historySize - 2]);
                   });

    // Freshness is a preference, not a rule: if each candidate was used by the last two chords,
    // the unfiltered list stands and a repeat is allowed.
    if (! fresh.empty())
        candidates = std::move (fresh);

    if (candidates.empty())
        return 0;

    auto total = 0.0f;

    for (const auto candidate : candidates)
        total += weightOf (profile, candidate, 0.5f);

    if (total <= 0.0f)
        total = 1.0f;

    // With weights 1.0 and 0.5 the total is 1.5. A draw of 0.8 gives 1.2, which the first
    // candidate's sum of 1.0 does not reach and the second's 1.5 does.
    const auto target = drawUnit (rng) * (double) total;
    auto runningSum = 0.0;

    for (const auto candidate : candidates)
    {
        runningSum += weightOf (profile, candidate, 0.5f);

        if (runningSum >= target)
            return candidate;
    }

    // The total is summed in float and the running sum in double, so rounding can leave the target
    // just above the final sum. The last candidate covers that case.
    return candidates.back();
}

//==============================================================================
std::vector<AmbientGenerator::RankedChordCandidate> AmbientGenerator::rankChordCandidates (
    const juce::String& mood,
    int previous,
    int next,
    const std::vector<int>& history,
    int degreeCount,
    int maxResults) const
{
    const auto* profile = findProfile (mood);

    if (profile == nullptr || degreeCount < 1 || degreeCount != (int) profile->scaleIntervals.size())
        return {};

    // Gives the value's place in the key's list, or -1 when either is absent. Earlier successors
    // are preferred ones, so the place directly lowers the bonus.
    const auto positionIn = [] (const std::map<int, std::vector<int>>& map, int key, int value) -> int
    {
        const auto it = map.find (key);

        if (it == map.end())
            return -1;

        const auto found = std::find (it->second.begin(), it->second.end(), value);
        return found != it->second.end() ? (int) std::distance (it->second.begin(), found) : -1;
    };

    std::vector<RankedChordCandidate> candidates;

    for (const auto degree : getSelectableDegrees (*profile))
    {
        // A degree of weight 1.0 starts at 10. Standing second in the previous chord's successors
        // adds 92, and having the next chord first among its own adds 60, making 162. The
        // penalties add up: a degree that is both previous and last in the history loses 84.
        auto score = 10.0f * weightOf (*profile, degree, 0.5f);

        if (previous >= 0)
        {
            if (const auto position = positionIn (profile->nextDegrees, previous, degree); position >= 0)
                score += 100.0f - 8.0f * (float) position;

            if (degree == previous)
                score -= 60.0f;
        }

        if (next >= 0)
            if (const auto position = positionIn (profile->nextDegrees, degree, next); position >= 0)
                score += 60.0f - 5.0f * (float) position;

        if (! history.empty() && degree == history.back())
            score -= 24.0f;

        if (history.size() >= 2 && degree == history[history.size() - 2])
            score -= 12.0f;

        // Takes the first listed quality, where generation draws one at random, so equal input
        // always ranks the same way.
        const auto* qualities = findQualities (*profile, degree);
        candidates.push_back ({ degree, qualities != nullptr ? qualities->front() : juce::String(), score });
    }

    // Equal scores fall back to the lower degree, which makes the order independent of how the
    // profile lists its degrees.
    std::stable_sort (candidates.begin(),
                      candidates.end(),
                      [] (const RankedChordCandidate& a, const RankedChordCandidate& b)
                      { return a.score > b.score || (a.score == b.score && a.degree < b.degree); });

    // A limit of 0 or less gives an empty list; the clamp keeps a negative limit from turning into
    // a huge size.
    if ((int) candidates.size() > maxResults)
        candidates.resize ((size_t) std::max (0, maxResults));

    return candidates;
}

//==============================================================================
std::vector<int> getSelectableDegrees (const AmbientMoodProfile& profile)
{
    const auto degreeCount = (int) profile.scaleIntervals.size();
    std::vector<int> kept;

    for (const auto degree : profile.selectableDegrees)
        if (degree >= 0 && degree < degreeCount && std::find (kept.begin(), kept.end(), degree) == kept.end())
            kept.push_back (degree);

    // Thanks to this fallback the result is empty only when the scale itself is.
    if (kept.empty())
        for (int d = 0; d < degreeCount; ++d)
            kept.push_back (d);

    return kept;
}

juce::String formatBarDuration (float bars)
{
    const auto whole = std::trunc (bars);

    // The tolerance absorbs float error left by subtracting bar lengths, so 2.0004 reads "2".
    if (std::abs (bars - whole) < 0.001f)
        return juce::String ((long long) whole);

    for (const auto& [value, text] : kNamedFractions)
        if (std::abs (bars - value) < 0.001f)
            return text;

    auto text = juce::String (bars, 2);

    // Zeros must go before the point: "2.00" becomes "2." and then "2". Testing for a point first
    // protects the zeros of a whole number such as "10".
    if (text.contains ("."))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    return text;
}
