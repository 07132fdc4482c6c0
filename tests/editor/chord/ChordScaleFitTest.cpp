/*
 * Checks which roots, characters and colors count as belonging to a key, and how that shows on the
 * expert pads. One test sweeps the whole scale catalogue and derives the expected notes from the
 * intervals; the others pin exact orders, tooltips and flags, mostly in C major. Fit, enabled and
 * toggled are separate properties of a pad, and several cases exist to keep them apart. Notes are
 * spelled with sharps throughout, so a flat name counts as unknown.
 */
#include "editor/chord/ChordChoiceTables.h"
#include "editor/chord/ChordScaleFit.h"
#include "engine/ScaleLens.h"

#include <gtest/gtest.h>

namespace
{
// Builds a draft without slash or rest settings; None is the color choice that adds nothing to the
// character.
ChordDraft draftOf (const char* root, const char* character, const char* color = "None")
{
    ChordDraft draft;
    draft.root = root;
    draft.character = character;
    draft.color = color;
    return draft;
}

// For every scale of the catalogue, in a sharp key and in C: the roots listed first are
// exactly the scale's notes, and every chord the key offers fits by every test the pads use.
TEST (ChordScaleFit, EveryCatalogueScale)
{
    for (const auto& definition : ScaleLens::definitions())
    {
        for (const auto* key : {"C", "F#"})
        {
            const auto keyPitchClass = ScaleLens::pitchClassForNote (key);
            juce::StringArray scaleNotes;

            // Collects the scale's notes by pitch class, counted from C rather than from the key.
            // In F# major the interval 11 gives (6 + 11) % 12 = 5, which is F. Only membership and
            // count are used below, so this order does not matter.
            for (int pc = 0; pc < 12; ++pc)
                for (const auto interval : definition.intervals)
                    if ((keyPitchClass + interval) % 12 == pc)
                        scaleNotes.add (ScaleLens::noteNames()[pc]);

            const auto roots = ChordScaleFit::rootsInScaleOrder (key, definition.name);
            // The loop below reads twelve entries, so a wrong count ends the test here.
            ASSERT_EQ (roots.size(), 12);

            for (int i = 0; i < 12; ++i)
            {
                // Compares two booleans: with a scale of seven notes, entries 0 to 6 must be in
                // the scale and 7 to 11 outside it. The order inside each group is not checked
                // here.
                EXPECT_EQ (i < scaleNotes.size(), scaleNotes.contains (roots[i]))
                    << definition.name << " " << key << " " << roots[i];
                EXPECT_EQ (ChordScaleFit::noteFits (key, definition.name, roots[i]), scaleNotes.contains (roots[i]));
            }

            const auto chords = ScaleLens::makeChordSuggestions (key, definition.name, 7);
            // An empty list would let the loop below pass without checking anything.
            EXPECT_FALSE (chords.empty()) << definition.name;

            for (const auto& chord : chords)
            {
                // Major is only a starting value; setQuality() then applies the quality of the
                // suggested chord.
                auto draft = draftOf (chord.root.toRawUTF8(), "major");
                draft.setQuality (chord.quality);
                const auto pads = ChordScaleFit::padStatesFor (draft, key, definition.name);

                EXPECT_TRUE (ChordScaleFit::draftFits (draft, key, definition.name))
                    << definition.name << " " << chord.label;
                // Root pads follow the order of rootChoices(), so the pad is found by the root's
                // position in that list.
                EXPECT_TRUE (pads.roots[(size_t)ChordChoiceTables::rootChoices().indexOf (chord.root)].fits)
                    << chord.label;
                EXPECT_TRUE (pads.roots[(size_t)ChordChoiceTables::rootChoices().indexOf (chord.root)].toggled)
                    << chord.label;

                // Characters that fit on the root come first.
                const auto characters = ChordScaleFit::charactersInScaleOrder (key, definition.name, chord.root);
                ASSERT_EQ (characters.size(), 7);

                // No character that fits may follow one that does not, which proves the split
                // without fixing the order on either side.
                for (int i = 1; i < characters.size(); ++i)
                    EXPECT_FALSE (!ChordScaleFit::characterFits (key, definition.name, chord.root, characters[i - 1]) &&
                                  ChordScaleFit::characterFits (key, definition.name, chord.root, characters[i]))
                        << definition.name << " " << chord.label;

                EXPECT_TRUE (ChordScaleFit::characterFits (key, definition.name, chord.root, draft.character))
                    << chord.label;
            }
        }
    }
}

TEST (ChordScaleFit, OrderAndMarkingInCMajor)
{
    EXPECT_EQ (ChordScaleFit::rootsInScaleOrder ("C", "Major").joinIntoString (" "), "C D E F G A B C# D# F# G# A#");
    // On D, the notes of 5, m, sus2 and sus4 all lie in C major. Major and aug need F# and dim
    // needs G#, so those three come last.
    EXPECT_EQ (ChordScaleFit::charactersInScaleOrder ("C", "Major", "D").joinIntoString (" "),
               "5 m sus2 sus4 major aug dim");
    // With an unknown key nothing fits, so no root moves forward and the plain chromatic order
    // from C remains.
    EXPECT_EQ (ChordScaleFit::rootsInScaleOrder ("Db", "Major").joinIntoString (" "), "C C# D D# E F F# G G# A A# B");

    // A name that is not a sharp note never fits, even where its index would wrap to B.
    EXPECT_FALSE (ChordScaleFit::noteFits ("C", "Major", "Db"));
    EXPECT_FALSE (ChordScaleFit::noteFits ("C", "Major", ""));

    // Dm7 is D F A C, all in C major; maj7 would replace the C with C#.
    EXPECT_TRUE (ChordScaleFit::colorFits ("C", "Major", "D", "m", "7"));
    EXPECT_FALSE (ChordScaleFit::colorFits ("C", "Major", "D", "m", "maj7"));
    EXPECT_TRUE (ChordScaleFit::colorFits ("C", "Major", "D", "sus2", "maj7")); // no such chord: fits
    EXPECT_FALSE (ChordScaleFit::colorFits ("C", "Major", "Db", "m", "7"));

    struct Case
    {
        ChordDraft draft;
        bool fits;
    };
    // Takes the draft by value, so the slash is set on a copy and the result can go straight into
    // a case.
    auto withSlash = [] (ChordDraft draft, const char* slash)
    {
        draft.slash = slash;
        return draft;
    };
    // C# aug lies outside C major, but a rest sounds no notes, so the draft still counts as
    // fitting.
    auto rest = draftOf ("C#", "aug");
    rest.rest = true;

    // Chord and slash must both fit. G7 adds F and passes, while Gmaj7 adds F# and fails; C over
    // F# fails because of its bass alone. An empty slash counts as no slash, and the flat names Db
    // and Bb fail.
    for (const auto& c :
         {Case{draftOf ("G", "major", "7"), true}, Case{draftOf ("G", "major", "maj7"), false},
          Case{withSlash (draftOf ("C", "major"), "E"), true}, Case{withSlash (draftOf ("C", "major"), "F#"), false},
          Case{withSlash (draftOf ("C", "major"), "Db"), false}, Case{withSlash (draftOf ("C", "major"), ""), true},
          Case{rest, true}, Case{draftOf ("Bb", "major"), false}})
        EXPECT_EQ (ChordScaleFit::draftFits (c.draft, "C", "Major"), c.fits) << c.draft.displayText();
}

TEST (ChordScaleFit, PadStates)
{
    const auto pads = ChordScaleFit::padStatesFor (draftOf ("D", "m"), "C", "Major");

    EXPECT_TRUE (pads.roots[2].toggled);
    EXPECT_FALSE (pads.roots[0].toggled);
    EXPECT_EQ (pads.roots[6].tooltip, "F# is outside C Major");
    EXPECT_FALSE (pads.roots[6].fits);
    EXPECT_EQ (pads.characters[0].tooltip, "Maj is outside C Major");
    // Tooltips use the pad's caption, so the character m appears as Min.
    EXPECT_EQ (pads.characters[2].tooltip, "Min fits C Major");
    EXPECT_TRUE (pads.characters[2].toggled);
    EXPECT_TRUE (pads.colors[0].toggled); // None
    // The values are enabled, toggled, fits and tooltip. A pad outside the key stays enabled, so
    // the key guides the choice without restricting it.
    EXPECT_EQ (pads.colors[4], (ChordScaleFit::PadState{true, false, false, "maj7 is outside C Major"}));
    EXPECT_EQ (pads.colors[6], (ChordScaleFit::PadState{true, false, true, "More colors"}));

    // A color without a chord for the character: disabled, off, counted as fitting.
    const auto sus2 = ChordScaleFit::padStatesFor (draftOf ("D", "sus2"), "C", "Major");
    EXPECT_EQ (sus2.colors[4], (ChordScaleFit::PadState{false, false, true, "maj7 fits C Major"}));
    EXPECT_FALSE (sus2.colors[6].enabled); // sus2 has nothing behind "More"

    const auto more = ChordScaleFit::padStatesFor (draftOf ("D", "m", "13add11"), "C", "Major");
    // 13add11 has no pad of its own, so the More pad lights up for it and names it in the tooltip.
    EXPECT_TRUE (more.colors[6].toggled);
    EXPECT_EQ (more.colors[6].tooltip, "More colors; selected: 13add11");

    // A rest disables every pad but keeps tooltips and fit.
    auto rest = draftOf ("F#", "major");
    rest.rest = true;
    const auto resting = ChordScaleFit::padStatesFor (rest, "C", "Major");

    // Each pointer is the first pad of its group and stands for the whole group; the More pad is
    // checked separately below.
    for (const auto* group : {&resting.roots[0], &resting.characters[0], &resting.colors[0]})
        EXPECT_FALSE (group->enabled);

    EXPECT_FALSE (resting.colors[6].enabled);
    EXPECT_EQ (resting.roots[6].tooltip, "F# is outside C Major");

    // In G, F is outside and F# inside; a key that is no sharp name makes every test fail.
    const auto inG = ChordScaleFit::padStatesFor (draftOf ("G", "major"), "G", "Major");
    EXPECT_FALSE (inG.roots[5].fits);
    EXPECT_TRUE (inG.roots[6].fits);

    // H is not a note name, so no root can fit, yet the tooltips still show the key as it was
    // given.
    const auto noKey = ChordScaleFit::padStatesFor (draftOf ("C", "major"), "H", "Major");

    for (const auto& root : noKey.roots)
        EXPECT_FALSE (root.fits);

    EXPECT_EQ (noKey.characters[0].tooltip, "Maj is outside H Major");
    // The color is still enabled because that depends on whether the character has such a chord,
    // not on the key.
    EXPECT_TRUE (noKey.colors[1].fits == false && noKey.colors[1].enabled);

    EXPECT_EQ (ChordScaleFit::quickChordsButtonText ("G", "Major"), "Quick chords in G Major");
    EXPECT_EQ (ChordScaleFit::quickChordsTooltip ("A", "Minor"), "Choose a chord from A Minor");
}
} // namespace
