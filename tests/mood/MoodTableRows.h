/*
 * Holds eight tables as raw text for the readers in mood_tables to turn into values. A row is cut
 * at its pipes by cellsOf, which trims the cells and drops empty ones, so cell 0 is the first text
 * after the leading pipe. The mood name sits in cell 0, except in the main table, where a number
 * comes first and the name is cell 1. The name ties the tables together, but it is quoted in the
 * main and preset tables and bare in the others, so it has to be unquoted before it is compared.
 */
#pragma once

// The mood tables as written in the product's design tables, one text row per mood, kept
// apart from the catalogue's own source so that the tests read the catalogue back against
// an independent copy.

#include <string>
#include <vector>

namespace mood_tables
{
// Cells 6 and 7 are the two ends of the tempo range, which the section tests join into "60-80 BPM"
// for Space. Cell 3 gives semitones above the root, starting at 0 and rising but staying below 12;
// its length is the number of degrees that the per-degree tables fill before their dashes. Cell 9
// holds chord lengths in bars, with repeats kept. The last cell lists the degrees that have chords
// when the quality table leaves some out: Fog has none for degrees 1 and 2, so it reads 0, 3, 4.
// Otherwise it says empty.
inline const std::vector<std::string> kMainRows {
    R"row(| 1 | "Space" | "Lydian" | 0, 2, 4, 6, 7, 9, 11 | 5 (Bassist) | 3 | 60 | 80 | "C", "F", "G", "D#" | "4", "4", "2", "8" | empty |)row",
    R"row(| 2 | "Forest" | "Dorian" | 0, 2, 3, 5, 7, 9, 10 | 2 (Smooth) | 3 | 70 | 95 | "D", "A", "E", "G" | "2", "2", "4", "1" | empty |)row",
    R"row(| 3 | "Water" | "Mixolydian" | 0, 2, 4, 5, 7, 9, 10 | 6 (Jazz) | 3 | 75 | 100 | "A#", "D#", "G#", "C" | "2", "2", "1", "4" | empty |)row",
    R"row(| 4 | "Desert" | "Phrygian" | 0, 1, 3, 5, 7, 8, 10 | 4 (Pianist) | 3 | 50 | 70 | "E", "B", "F#", "A" | "4", "4", "8", "2" | empty |)row",
    R"row(| 5 | "Night" | "Minor" | 0, 2, 3, 5, 7, 8, 10 | 5 (Bassist) | 2 | 55 | 75 | "A", "D", "E", "G" | "4", "4", "2", "8" | empty |)row",
    R"row(| 6 | "Aurora" | "Major" | 0, 2, 4, 5, 7, 9, 11 | 2 (Smooth) | 4 | 85 | 110 | "D", "A", "E", "F#" | "2", "2", "1", "4" | empty |)row",
    R"row(| 7 | "Tribal" | "Pent. Minor" | 0, 3, 5, 7, 10 | 4 (Pianist) | 2 | 90 | 120 | "A", "E", "D", "G" | "1", "2", "1", "2" | 0, 1, 2, 4 |)row",
    R"row(| 8 | "Meadow" | "Pent. Major" | 0, 2, 4, 7, 9 | 2 (Smooth) | 4 | 75 | 100 | "G", "C", "D", "F" | "2", "2", "4", "1" | 0, 1, 3, 4 |)row",
    R"row(| 9 | "Fog" | "Hirajoshi" | 0, 2, 3, 7, 8 | 5 (Bassist) | 2 | 45 | 65 | "F#", "B", "D#", "A#" | "4", "8", "4", "8" | 0, 3, 4 |)row",
    R"row(| 10 | "Smoke" | "Blues" | 0, 3, 5, 6, 7, 10 | 6 (Jazz) | 3 | 60 | 85 | "E", "A", "G", "A#" | "2", "2", "4", "1" | 0, 1, 2, 5 |)row",
    R"row(| 11 | "Sands" | "Egyptian" | 0, 2, 5, 7, 10 | 4 (Pianist) | 3 | 55 | 80 | "D", "E", "A", "B" | "4", "2", "4", "2" | 0, 2, 3, 4 |)row",
    R"row(| 12 | "Velvet" | "Melodic Min." | 0, 2, 3, 5, 7, 9, 11 | 6 (Jazz) | 3 | 118 | 128 | "C", "F", "D#", "G#" | "1", "2", "1", "2" | empty |)row",
    R"row(| 13 | "Noir" | "Lydian Dom." | 0, 2, 4, 6, 7, 9, 10 | 5 (Bassist) | 3 | 50 | 70 | "D", "A#", "D#", "G" | "4", "8", "4", "8" | empty |)row",
    R"row(| 14 | "Rust" | "Locrian" | 0, 1, 3, 5, 6, 8, 10 | 5 (Bassist) | 2 | 55 | 80 | "B", "F#", "C#", "F" | "4", "8", "4", "8" | empty |)row",
    R"row(| 15 | "Glass" | "Whole Tone" | 0, 2, 4, 6, 8, 10 | 5 (Bassist) | 4 | 55 | 75 | "C", "D", "F#", "G#" | "8", "4", "8", "4" | empty |)row",
    R"row(| 16 | "Ember" | "Hungarian Min." | 0, 2, 3, 6, 7, 8, 11 | 2 (Smooth) | 3 | 65 | 90 | "C", "A", "D", "F#" | "4", "4", "2", "8" | 0, 2, 4, 5, 6 |)row",
};

// Cell 1 is a whole sentence in quotes. Its commas do no harm, because cellsOf cuts at pipes alone
// and textListOf respects quotes. A pipe inside a sentence would not survive: cellsOf knows no
// quoting and would spread the text over two cells.
inline const std::vector<std::string> kDescriptionRows {
    R"row(| Space | "Think cosmic ambient: weightless pads, suspended Lydian glow, wide-open arcs." |)row",
    R"row(| Forest | "Think Verdalune: moss, filtered sunlight, organic Dorian movement, grounded voicings." |)row",
    R"row(| Water | "Think liquid downtempo: ripples, suspended dominant colors, flowing cadences." |)row",
    R"row(| Desert | "Think ancient desert film cue: sparse Phrygian tension, heat, drones." |)row",
    R"row(| Night | "Think nocturnal introspection: low minor colors, slow shadows, melancholic pull." |)row",
    R"row(| Aurora | "Think sunrise lift: bright major glow, lifted voicings, hopeful motion." |)row",
    R"row(| Tribal | "Think ritual pulse: raw pentatonic minor, implied drums, hypnotic loops." |)row",
    R"row(| Meadow | "Think pastoral folk: open air, major-pentatonic warmth, acoustic calm." |)row",
    R"row(| Fog | "Think haunted minimalism: half-seen shapes, Hirajoshi unease, slow suspense." |)row",
    R"row(| Smoke | "Think late-night club: blue notes, soft neon, smoky Rhodes/jazz harmony." |)row",
    R"row(| Sands | "Think ancient ruins: Egyptian pentatonic, suspended drones, sun-baked mystery." |)row",
    R"row(| Velvet | "Think 90s deep house: filtered pads, glossy melodic minor, warm club haze." |)row",
    R"row(| Noir | "Think Corvallen noir: chromatic lounge tension, slow rain, dreamlike menace." |)row",
    R"row(| Rust | "Think cyberpunk decay: industrial Locrian grind, corroded beauty, unstable resolve." |)row",
    R"row(| Glass | "Think Maristen refractions: crystalline whole-tone drift, delicate unresolved sparkle." |)row",
    R"row(| Ember | "Think gothic romance: Hungarian minor fire, dramatic augmented intervals, smoldering tension." |)row",
};

// Cell n + 1 lists the qualities of degree n, counted from 0. Three markers differ: (empty) inside
// a list is a real quality without suffix text, none means the degree has no list, and a dash
// means the scale has no such degree, as in Tribal, whose five notes end at degree 4. textListOf
// translates only (empty), so a reader has to recognise the other two first. The literals need
// their row delimiter because texts such as "m(add9)" contain a bracket followed by a quote, which
// would end a plain raw string.
inline const std::vector<std::string> kQualityRows {
    R"row(| Space | "maj9", "maj7", "add9", "sus2" | "9", "sus4" | "m7", "m9" | "m7b5", "dim" | "maj9", "maj7", "add9", "sus4" | "m7", "m9" | "m7", "m", "sus4" |)row",
    R"row(| Forest | "m7", "m9", "m(add9)" | "m7", "m", "sus4" | "maj7", "maj9" | "7", "9", "7sus4" | "m7", "m9" | "m7b5" | "maj7", "6" |)row",
    R"row(| Water | "7", "9", "add9", "sus2" | "m7", "m9" | "m7b5" | "maj7", "maj9", "6" | "m7", "m9" | "m7", "m", "sus4" | "maj7", "add9" |)row",
    R"row(| Desert | "m7", "sus4", "7sus4" | "maj7", "maj9" | "7", "9" | "m7", "m9" | "m7b5", "dim" | "maj7", "6" | "m7", "m9" |)row",
    R"row(| Night | "m9", "m7", "m(add9)" | "m7b5", "dim" | "maj7", "maj9" | "m7", "m9" | "m7", "m", "sus4" | "maj7", "6" | "7", "add9", "6" |)row",
    R"row(| Aurora | "maj9", "maj7", "add9" | "m9", "m7" | "m7", "m", "sus4" | "maj7", "maj9", "add9" | "9", "7sus4", "add9" | "m7", "m9" | "m7b5" |)row",
    R"row(| Tribal | "m7", "m", "sus4" | (empty), "6", "add9" | "sus4", "sus2", "5" | none | "sus4", "sus2", "5" | - | - |)row",
    R"row(| Meadow | "add9", "6", (empty) | "sus4", "sus2", "5" | none | "sus4", "sus2", "5" | "m7", "m", "sus4" | - | - |)row",
    R"row(| Fog | "m(add9)", "m9" | none | none | "7sus4", "9sus4" | "maj7", "maj9", "add9" | - | - |)row",
    R"row(| Smoke | "m7", "m", "sus4" | "m(add9)", "m6", "6" | "5", "sus4", "sus2" | none | none | "5", "sus4", "sus2" | - |)row",
    R"row(| Sands | "5", "sus2", "sus4" | none | "5", "sus4", "sus2" | "5", "sus4", "m" | "5", "6", "add9" | - | - |)row",
    R"row(| Velvet | "mM7", "m(maj9)", "m(add9)" | "7sus4", "9sus4", "m7" | "maj7#5", "maj9#5", "maj13(#5)" | "7", "9", "13" | "7", "9" | "m7b5", "m9b5" | "m7b5", "m9b5", "7alt" |)row",
    R"row(| Noir | "7#11", "9#11", "13" | "9", "7", "7sus4" | "m7b5", "m9b5" | "m7b5", "m9b5", "7alt" | "m(maj9)", "m(maj7)", "m9" | "m7", "m9", "m11" | "maj7#5", "maj9#5", "maj13(#5)" |)row",
    R"row(| Rust | "m7b5", "dim" | "maj7", "maj9" | "m7", "m9" | "m7", "m", "sus4" | "maj13(#11)", "maj9(#11)", "maj7(#11)" | "6", "13", "9" | "m7", "m9" |)row",
    R"row(| Glass | "7#5", "9#5" | "7#5", "9#5" | "9#5", "7#5" | "7#5", "9#5" | "9#5", "7#5" | "7#5", "9#5" | - |)row",
    R"row(| Ember | "mM7", "m(maj9)", "m(add9)" | none | "maj7#5", "maj9#5" | none | "maj7#5", "maj7", "maj9#5" | "maj7", "7#11", "m7" | "m(maj7)", "m(maj9)", "7#11" |)row",
};

// Cell n + 1 is the weight of degree n, between 0.1 and 1.0, and degree 0 has 1.0 in every row.
// Dashes pad the shorter scales: two for five notes, one for the six notes of Smoke and Glass. A
// weight does not prove that a degree has chords: Fog gives 0.5 to degree 1 and 0.8 to degree 2,
// yet the quality table says none for both.
inline const std::vector<std::string> kWeightRows {
    R"row(| Space | 1.0 | 0.4 | 0.3 | 0.9 | 0.5 | 0.8 | 0.1 |)row",
    R"row(| Forest | 1.0 | 0.5 | 0.7 | 0.8 | 0.6 | 0.3 | 0.6 |)row",
    R"row(| Water | 1.0 | 0.5 | 0.2 | 0.9 | 0.6 | 0.7 | 0.8 |)row",
    R"row(| Desert | 1.0 | 0.9 | 0.3 | 0.6 | 0.4 | 0.7 | 0.5 |)row",
    R"row(| Night | 1.0 | 0.3 | 0.6 | 0.8 | 0.5 | 0.7 | 0.6 |)row",
    R"row(| Aurora | 1.0 | 0.7 | 0.4 | 0.9 | 0.6 | 0.8 | 0.2 |)row",
    R"row(| Tribal | 1.0 | 0.7 | 0.8 | 0.6 | 0.9 | - | - |)row",
    R"row(| Meadow | 1.0 | 0.6 | 0.4 | 0.9 | 0.7 | - | - |)row",
    R"row(| Fog | 1.0 | 0.5 | 0.8 | 0.4 | 0.7 | - | - |)row",
    R"row(| Smoke | 1.0 | 0.5 | 0.9 | 0.3 | 0.8 | 0.7 | - |)row",
    R"row(| Sands | 1.0 | 0.7 | 0.9 | 0.6 | 0.8 | - | - |)row",
    R"row(| Velvet | 1.0 | 0.5 | 0.4 | 0.9 | 0.8 | 0.3 | 0.2 |)row",
    R"row(| Noir | 1.0 | 0.5 | 0.3 | 0.2 | 0.8 | 0.7 | 0.9 |)row",
    R"row(| Rust | 1.0 | 0.8 | 0.5 | 0.6 | 0.4 | 0.7 | 0.5 |)row",
    R"row(| Glass | 1.0 | 0.8 | 0.9 | 0.8 | 0.9 | 0.8 | - |)row",
    R"row(| Ember | 1.0 | 0.4 | 0.5 | 0.3 | 0.9 | 0.7 | 0.6 |)row",
};

// Cell 1 packs several degree sequences, separated by semicolons, and must be split there before
// intListOf sees it. Cut at commas alone, "0, 1, 4; 0, 5" would yield the piece "4; 0", which
// reads as 4 and loses the 0. Each sequence starts on degree 0, has at most four entries and
// visits only degrees that have qualities in the quality table, so a template edit has to be
// checked against that table as well.
inline const std::vector<std::string> kTemplateRows {
    R"row(| Space | 0, 1, 4; 0, 5, 4, 1; 0, 4, 5, 1 |)row",
    R"row(| Forest | 0, 3, 6; 0, 6, 3, 4; 0, 2, 3; 0, 4, 6, 3 |)row",
    R"row(| Water | 0, 6, 3; 0, 3, 6, 5; 0, 5, 3, 6; 0, 4, 6 |)row",
    R"row(| Desert | 0, 1; 0, 5, 1; 0, 3, 1; 0, 1, 5, 3 |)row",
    R"row(| Night | 0, 5, 3, 4; 0, 2, 6, 5; 0, 3, 5, 6; 0, 6, 5, 3 |)row",
    R"row(| Aurora | 0, 3, 5, 4; 0, 1, 3, 4; 0, 5, 3, 4; 0, 4, 5, 3 |)row",
    R"row(| Tribal | 0, 4, 2; 0, 1, 4; 0, 2, 4; 0, 4, 1 |)row",
    R"row(| Meadow | 0, 3, 4; 0, 1, 3; 0, 4, 3, 1; 0, 3, 1 |)row",
    R"row(| Fog | 0, 4, 3, 4; 0, 0, 4, 3; 0, 4, 0, 4 |)row",
    R"row(| Smoke | 0, 2, 5; 0, 1, 2; 0, 5, 2; 0, 2, 5, 1 |)row",
    R"row(| Sands | 0, 4, 2; 0, 2, 3, 2; 0, 4, 3; 0, 2, 4 |)row",
    R"row(| Velvet | 0, 3, 4; 0, 2, 3, 4; 0, 3, 1, 4 |)row",
    R"row(| Noir | 0, 4, 6; 0, 1, 4; 0, 6, 5, 4 |)row",
    R"row(| Rust | 0, 1, 3; 0, 4, 1; 0, 2, 3, 1 |)row",
    R"row(| Glass | 0, 2, 4, 2; 0, 1, 3, 5; 0, 4, 3, 1 |)row",
    R"row(| Ember | 0, 4, 5; 0, 2, 5, 4; 0, 6, 4; 0, 5, 2, 4 |)row",
};

// Cell n + 1 belongs to degree n, with none and the dash used as in the quality table. intListOf
// knows neither marker and would read none as the number 0, so both have to be caught before it is
// called. No list names its own degree or one without qualities. The templates are not bound by
// these lists: Fog has the template 0, 0, 4, 3, although its list for degree 0 is 4, 3.
inline const std::vector<std::string> kNextDegreeRows {
    R"row(| Space | 3, 5, 4 | 4, 0 | 5, 3 | 0, 4, 5 | 0, 5 | 3, 4, 0 | 0, 5 |)row",
    R"row(| Forest | 3, 6, 4 | 4, 0 | 5, 0 | 0, 6 | 0, 3 | 6, 0 | 0, 3 |)row",
    R"row(| Water | 3, 6, 5 | 4, 0 | 5, 3 | 0, 6 | 0, 6 | 3, 6 | 0, 3 |)row",
    R"row(| Desert | 1, 5, 3 | 0, 5 | 5, 0 | 0, 1 | 0, 5 | 0, 1 | 0, 1 |)row",
    R"row(| Night | 5, 3, 6 | 4, 0 | 5, 0 | 5, 6, 0 | 0, 5 | 3, 6 | 0, 5 |)row",
    R"row(| Aurora | 3, 5, 1 | 4, 0 | 5, 3 | 0, 4, 1 | 0, 5 | 3, 1, 4 | 0, 5 |)row",
    R"row(| Tribal | 4, 2, 1 | 0, 4 | 0, 4 | 0, 1 | 0, 2 | - | - |)row",
    R"row(| Meadow | 3, 4, 1 | 3, 0 | 0, 3 | 0, 4 | 0, 1 | - | - |)row",
    R"row(| Fog | 4, 3 | none | none | 0, 4 | 0, 3 | - | - |)row",
    R"row(| Smoke | 2, 1, 5 | 2, 0 | 0, 5 | none | none | 0, 2 | - |)row",
    R"row(| Sands | 4, 2, 3 | none | 0, 4 | 0, 2 | 0, 2 | - | - |)row",
    R"row(| Velvet | 3, 4, 1 | 3, 0 | 0, 5 | 4, 0 | 0, 3 | 0, 3 | 0, 3 |)row",
    R"row(| Noir | 6, 5, 4 | 4, 0 | 5, 0 | 0, 4 | 0, 6 | 4, 6, 0 | 0, 5 |)row",
    R"row(| Rust | 1, 5, 3 | 0, 5 | 0, 1 | 0, 5 | 0, 1 | 0, 1, 3 | 0, 1 |)row",
    R"row(| Glass | 1, 5, 2 | 2, 0 | 3, 1 | 4, 2 | 5, 0 | 0, 4 | - |)row",
    R"row(| Ember | 4, 5, 6 | none | 5, 0 | none | 0, 5 | 4, 2 | 0, 4 |)row",
};

// Cell 1 holds rules separated by semicolons: the chord's degree, a colon, the degree whose root
// goes in the bass, then a decimal after "with". A row has at most one rule per degree, and no
// rule puts a chord over its own root; the slash bass test relies on both. A rule may sit on a
// degree that the mood's templates do not visit, such as degree 3 of Space, and then it cannot
// show up in a section built from those templates.
inline const std::vector<std::string> kSlashBassRows {
    R"row(| Space | 1: 0 with 0.3; 3: 0 with 0.35; 5: 4 with 0.25 |)row",
    R"row(| Forest | 2: 0 with 0.3; 3: 6 with 0.35; 4: 2 with 0.25 |)row",
    R"row(| Water | 0: 6 with 0.3; 3: 2 with 0.25; 6: 5 with 0.3 |)row",
    R"row(| Desert | 1: 0 with 0.45; 3: 0 with 0.35; 5: 0 with 0.3 |)row",
    R"row(| Night | 2: 4 with 0.3; 3: 2 with 0.3; 5: 4 with 0.25 |)row",
    R"row(| Aurora | 0: 2 with 0.25; 3: 0 with 0.35; 4: 3 with 0.2 |)row",
    R"row(| Tribal | 1: 0 with 0.45; 2: 0 with 0.4; 4: 0 with 0.35 |)row",
    R"row(| Meadow | 1: 0 with 0.3; 3: 0 with 0.35; 4: 3 with 0.25 |)row",
    R"row(| Fog | 4: 0 with 0.35 |)row",
    R"row(| Smoke | 0: 5 with 0.3; 2: 0 with 0.35 |)row",
    R"row(| Sands | 2: 0 with 0.45; 3: 0 with 0.35; 4: 0 with 0.4 |)row",
    R"row(| Velvet | 2: 0 with 0.25; 3: 0 with 0.4; 4: 3 with 0.3 |)row",
    R"row(| Noir | 4: 0 with 0.35; 5: 4 with 0.3; 6: 5 with 0.3 |)row",
    R"row(| Rust | 1: 0 with 0.5; 3: 0 with 0.55; 4: 0 with 0.5; 5: 2 with 0.35 |)row",
    R"row(| Glass | 1: 5 with 0.3; 3: 0 with 0.35; 4: 1 with 0.25 |)row",
    R"row(| Ember | 4: 0 with 0.4; 5: 4 with 0.3; 6: 0 with 0.35 |)row",
};

// Cell 2 names only the switches that differ from a default SectionData, each in backticks and
// followed by on or off. Cells 4 and 5 give octave offsets in the order bass, body, shimmer,
// before and after the mood's register is added. Night goes from -1, 0, +1 to -2, -1, 0, a shift
// of one octave down, while Aurora goes from 0, 0, +1 to +1, +1, +2. The section tests compare
// cell 5 alone. The last row covers names outside the table; its first cell is matched word for
// word by the preset test, and its bracketed remark has to be cut off before the numbers are read.
inline const std::vector<std::string> kPresetRows {
    R"row(| "Space" | "Strict" | none | Halo | -1, 0, +1 | -1, 0, +1 |)row",
    R"row(| "Forest" | "Balanced" | none | Halo | 0, 0, +1 | 0, 0, +1 |)row",
    R"row(| "Water" | "Balanced" | none | Halo | 0, 0, +1 | 0, 0, +1 |)row",
    R"row(| "Desert" | "Strict" | none | Halo | 0, 0, +1 | 0, 0, +1 |)row",
    R"row(| "Night" | "Balanced" | `bass_add_octave` on | Halo | -1, 0, +1 | -2, -1, 0 |)row",
    R"row(| "Aurora" | "Balanced" | none | Halo | 0, 0, +1 | +1, +1, +2 |)row",
    R"row(| "Tribal" | "Moving" | `body_legato` off, `shimmer_legato` off, `bass_add_octave` on, `bass_add_fifth` on | Halo | 0, 0, +1 | -1, -1, 0 |)row",
    R"row(| "Meadow" | "Balanced" | none | Halo | 0, 0, +1 | +1, +1, +2 |)row",
    R"row(| "Fog" | "Strict" | none | Color | 0, 0, +1 | -1, -1, 0 |)row",
    R"row(| "Smoke" | "Moving" | `body_legato` off, `shimmer_legato` off, `bass_add_octave` on, `bass_add_fifth` on | Halo | 0, 0, +1 | 0, 0, +1 |)row",
    R"row(| "Sands" | "Balanced" | none | Halo | 0, 0, +1 | 0, 0, +1 |)row",
    R"row(| "Velvet" | "Moving" | `bass_add_octave` on | Color | -1, 0, +1 | -1, 0, +1 |)row",
    R"row(| "Noir" | "Strict" | `bass_add_octave` on | Color | -1, 0, +1 | -1, 0, +1 |)row",
    R"row(| "Rust" | "Balanced" | `bass_add_octave` on, `bass_add_fifth` on | Halo | 0, 0, +1 | -1, -1, 0 |)row",
    R"row(| "Glass" | "Strict" | none | Color | 0, 0, +1 | +1, +1, +2 |)row",
    R"row(| "Ember" | "Moving" | `bass_add_octave` on | Color | -1, 0, +1 | -1, 0, +1 |)row",
    R"row(| any other name | "Balanced" | none | Color | 0, 0, +1 | 0, 0, +1 (shifted by the "Space" profile's register) |)row",
};
} // namespace mood_tables
