// What the piano roll paints, probed in images: layer strips per output-layer mode, legato
// widths, the playhead, the header band, accents and the empty roll; PNGs of a compiled
// 16-chord section in every output-layer mode; and a long section painted with as many
// drawing operations as a short one.

#include "editor/views/PianoRollComponent.h"
#include "tests/editor/support/EditorTestKit.h"
#include "tests/editor/views/ViewTestSupport.h"

#include <gtest/gtest.h>

using velmoran::test::makeChord;
using velmoran::test::pixelMatches;
using velmoran::test::snapshotOf;

namespace
{
const juce::Colour kBackground (0xFF181825);
const juce::Colour kText (0xFFCDD6F4);

// The unselected, unhovered column fill over the background.
const juce::Colour kColumn = kBackground.overlaidWith (juce::Colour (0xFF1E1E2E).withAlpha (0.26f));

// How one strip of a note is painted: the layer's colour and the opacity it has in the mode under
// test.
struct Layer
{
    juce::uint32 colour;
    float alpha;
};

/** A note drawn over the column fill; notes of several layers with gaps lie on the background. */
juce::Colour noteColour (Layer layer, juce::Colour below = kColumn)
{
    // withAlpha replaces the colour's own alpha. For example, the bass red of 148 at 0.8 over the
    // column's red of about 26 gives 0.2 x 26 + 0.8 x 148, about 124.
    return below.overlaidWith (juce::Colour (layer.colour).withAlpha (layer.alpha));
}

/** A software renderer that counts the drawing operations it is given. */
class CountingRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    // Goes up by one per call to any of the five overrides below, however large the shape is; a
    // rectangle list counts once, and text counts once per drawGlyph call.
    int operations = 0;

    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        ++operations;
        // Each override forwards to the base class after counting, so the image really gets
        // painted. The long-section test reads pixels from it as well as the count.
        LowLevelGraphicsSoftwareRenderer::fillRect (r, replace);
    }

    void fillRect (const juce::Rectangle<float>& r) override
    {
        ++operations;
        LowLevelGraphicsSoftwareRenderer::fillRect (r);
    }

    void fillRectList (const juce::RectangleList<float>& list) override
    {
        ++operations;
        LowLevelGraphicsSoftwareRenderer::fillRectList (list);
    }

    void fillPath (const juce::Path& path, const juce::AffineTransform& transform) override
    {
        ++operations;
        LowLevelGraphicsSoftwareRenderer::fillPath (path, transform);
    }

    void drawGlyph (int glyph, const juce::AffineTransform& transform) override
    {
        ++operations;
        LowLevelGraphicsSoftwareRenderer::drawGlyph (glyph, transform);
    }
};

constexpr juce::uint32 kBass = 0xFF94E2D5;
constexpr juce::uint32 kBody = 0xFF89B4FA;
constexpr juce::uint32 kShimmer = 0xFFCBA6F7;

class PianoRollPainting : public testing::Test
{
protected:
    // The processor is shared by all tests of this suite. Rolls from makeRoll get their notes
    // through draftLayerNotes, so those tests compile no section.
    static void SetUpTestSuite() { processor = std::make_unique<VelmoranProcessor>(); }
    static void TearDownTestSuite() { processor.reset(); }

    /** A roll of one-bar chords, 400 px wide, rows 60..69 of rowHeight px each. */
    std::unique_ptr<PianoRollComponent> makeRoll (std::vector<PianoRollComponent::LayerNotes> layers,
                                                  int rowHeight = 12)
    {
        auto roll = std::make_unique<PianoRollComponent> (*processor);

        // One chord per entry of layers, starting at bar i, so that chord i and the notes at index
        // i belong together.
        for (size_t i = 0; i < layers.size(); ++i)
            roll->chords.push_back (makeChord ("C", static_cast<double> (i), 1.0));

        // The move has to come after the loop above, which still needs the size of layers.
        roll->draftLayerNotes = std::move (layers);
        roll->lowestPitch = 60;
        roll->highestPitch = 69;
        // 78 px lie above the ten pitch rows. Rows of 12 px make the roll 198 px high, rows of 4
        // px 118 and rows of 50 px 578.
        roll->setSize (400, 78 + 10 * rowHeight);
        return roll;
    }

    /** Top of pitch p's row in a roll from makeRoll. */
    static int rowTop (int pitch, int rowHeight = 12) { return 78 + 10 * rowHeight - (pitch - 60 + 1) * rowHeight; }

    static std::unique_ptr<VelmoranProcessor> processor;
};

std::unique_ptr<VelmoranProcessor> PianoRollPainting::processor;
} // namespace

TEST_F (PianoRollPainting, LayerStripsFollowTheOutputLayerMode)
{
    // Pitch 60: bass and body. Pitch 62: shimmer only. Pitch 64: all three layers.
    auto roll = makeRoll ({{NoteList{60, 64}, NoteList{60, 64}, NoteList{62, 64}}});

    // Expected strips from the top, per mode; a single strip fills the whole note.
    using Strips = std::vector<Layer>;
    // The strips expected in one mode for each of the three kinds of pitch in the roll.
    struct Case
    {
        int mode;
        Strips bassAndBody, shimmerOnly, allThree;
    };

    // A layer that has the note to itself uses an opacity of its own, different for each layer.
    const Layer bassAlone{kBass, 0.8f}, bodyAlone{kBody, 0.7f}, shimmerAlone{kShimmer, 0.9f};
    // Layers that share a note all use 0.95 instead, whatever their opacity alone.
    const Layer bassShared{kBass, 0.95f}, bodyShared{kBody, 0.95f}, shimmerShared{kShimmer, 0.95f};
    // Notes whose layers are all outside the mode stay visible at 0.16; they are not left out.
    const Layer bassMuted{kBass, 0.16f}, bodyMuted{kBody, 0.16f}, shimmerMuted{kShimmer, 0.16f};

    // A hidden layer gives up its strip as soon as a shown layer has the same pitch. In mode 5
    // (bass and shimmer) pitch 64 keeps two strips without the body, and pitch 60 is bass alone
    // over its full height. In mode 3 pitch 60 has no shown layer, so both of its strips are
    // muted. Mode 9 lies past the last mode, 6, and is expected to paint like mode 0.
    const Case cases[] = {
        {0, {bodyShared, bassShared}, {shimmerAlone}, {shimmerShared, bodyShared, bassShared}},
        {1, {bassAlone}, {shimmerMuted}, {bassAlone}},
        {2, {bodyAlone}, {shimmerMuted}, {bodyAlone}},
        {3, {bodyMuted, bassMuted}, {shimmerAlone}, {shimmerAlone}},
        {4, {bodyShared, bassShared}, {shimmerMuted}, {bodyShared, bassShared}},
        {5, {bassAlone}, {shimmerAlone}, {shimmerShared, bassShared}},
        {6, {bodyAlone}, {shimmerAlone}, {shimmerShared, bodyShared}},
        {9, {bodyShared, bassShared}, {shimmerAlone}, {shimmerShared, bodyShared, bassShared}},
    };

    // Notes are 11 px high: two strips of 5 px or three of 3 px, 1 px background gaps between.
    const auto checkStrips = [&] (const juce::Image& image, int pitch, const Strips& strips, int mode)
    {
        // For 12 px rows pitch 60 starts at 198 - 12 = 186 and pitch 64 at 198 - 60 = 138.
        const auto top = rowTop (pitch);
        const auto n = static_cast<int> (strips.size());
        // The gaps come off before the division: two strips get (11 - 1) / 2 = 5 px and three get
        // (11 - 2) / 3 = 3 px.
        const auto stripHeight = n == 1 ? 11 : (11 - (n - 1)) / n;

        for (auto k = 0; k < n; ++k)
        {
            // Each strip is followed by its 1 px gap. Three strips on pitch 64 start at y 138, 142
            // and 146 and are probed in their middles at 139, 143 and 147.
            const auto stripTop = top + k * (stripHeight + 1);
            const auto below = n == 1 ? kColumn : kBackground;
            EXPECT_TRUE (pixelMatches (image, 200, stripTop + stripHeight / 2,
                                       noteColour (strips[static_cast<size_t> (k)], below), 3))
                << "mode " << mode << ", pitch " << pitch << ", strip " << k;

            // The top strip has no gap above it. For the others the pixel just above the strip
            // must show the background, at y 141 and 145 for pitch 64.
            if (k > 0)
            {
                EXPECT_TRUE (pixelMatches (image, 200, stripTop - 1, kBackground, 3))
                    << "mode " << mode << ", gap above strip " << k;
            }
        }
    };

    for (const auto& c : cases)
    {
        // The roll is reused for all cases; only the mode changes between snapshots, so any
        // difference comes from the mode.
        roll->outputLayerDisplayMode = c.mode;
        const auto image = snapshotOf (*roll);

        checkStrips (image, 60, c.bassAndBody, c.mode);
        checkStrips (image, 62, c.shimmerOnly, c.mode);
        checkStrips (image, 64, c.allThree, c.mode);
        EXPECT_TRUE (pixelMatches (image, 200, rowTop (61) + 5, kColumn, 3)) << "no note on pitch 61";
    }
}

TEST_F (PianoRollPainting, StripsLoseTheirGapsInShortRows)
{
    // 4 px rows: notes 3 px high, below 2 x 3 - 1, so three 1 px strips touch.
    auto roll = makeRoll ({{NoteList{64}, NoteList{64}, NoteList{64}}}, 4);
    const auto image = snapshotOf (*roll);
    // The roll is 118 px high here, so the row covers y 98 to 101: three strips from shimmer down
    // to bass, then the free pixel.
    const auto top = rowTop (64, 4);

    EXPECT_TRUE (pixelMatches (image, 200, top, noteColour ({kShimmer, 0.95f}), 3));
    EXPECT_TRUE (pixelMatches (image, 200, top + 1, noteColour ({kBody, 0.95f}), 3));
    EXPECT_TRUE (pixelMatches (image, 200, top + 2, noteColour ({kBass, 0.95f}), 3));
    EXPECT_TRUE (pixelMatches (image, 200, top + 3, kColumn, 3)) << "the row's last pixel stays free";
}

TEST_F (PianoRollPainting, LegatoNotesRunIntoTheNextChord)
{
    // Two one-bar chords 200 px wide: the first chord's last pixel column is x = 199.
    struct Case
    {
        const char* what;
        PianoRollComponent::LayerNotes first, second;
        // These are set on the roll for every case, so no case depends on the roll's defaults.
        bool bassLegato, bodyLegato, shimmerLegato, secondRecognised;
        std::optional<Layer> atLastPixel; // empty: the 1 px gap
    };

    const NoteList note{62}, none;
    // A note runs on only if its own layer's legato is on, the next chord is recognised and that
    // chord has the same pitch in the same layer. Apart from the cases that do tie, each one
    // breaks just one of these conditions, so a failing case points to its rule.
    const Case cases[] = {
        {"body legato, same body note",
         {none, note, none},
         {none, note, none},
         false,
         true,
         true,
         true,
         Layer{kBody, 0.7f}},
        {"body legato off", {none, note, none}, {none, note, none}, false, false, true, true, std::nullopt},
        {"bass legato off by default", {note, none, none}, {note, none, none}, false, true, true, true, std::nullopt},
        {"bass legato on", {note, none, none}, {note, none, none}, true, true, true, true, Layer{kBass, 0.8f}},
        {"same pitch, other layer", {none, note, none}, {note, none, none}, true, true, true, true, std::nullopt},
        {"other pitch", {none, note, none}, {none, NoteList{63}, none}, true, true, true, true, std::nullopt},
        {"next chord unrecognised", {none, none, note}, {none, none, note}, true, true, true, false, std::nullopt},
    };

    for (const auto& c : cases)
    {
        auto roll = makeRoll ({c.first, c.second});
        roll->bassLegato = c.bassLegato;
        roll->bodyLegato = c.bodyLegato;
        roll->shimmerLegato = c.shimmerLegato;
        // Only the second chord's flag changes, as it decides whether the first chord's note may
        // run into it.
        roll->chords[1].recognised = c.secondRecognised;

        const auto image = snapshotOf (*roll);
        const auto y = rowTop (62) + 5;
        // A tied note reaches x 199 in its layer's colour alone; otherwise the column's fill shows
        // there.
        const auto expected = c.atLastPixel ? noteColour (*c.atLastPixel) : kColumn;

        EXPECT_TRUE (pixelMatches (image, 199, y, expected, 3)) << c.what;
        // The pixel before the last must belong to the note in every case. Without this, a roll
        // that painted no note at all would pass the cases that expect the gap.
        EXPECT_FALSE (pixelMatches (image, 198, y, kColumn, 3)) << c.what << ": the note itself";
    }
}

TEST_F (PianoRollPainting, PlayheadMarksThePositionModuloTheLength)
{
    struct Case
    {
        const char* what;
        bool show;
        double bars;
        int x; // -1: no playhead
    };

    // Two bars span 400 px, so one bar is 200 px. Position 1.5 lands on x 300, and 3.5 leaves 1.5
    // after taking off the length of 2 and lands there too. A position of -1 stands for no
    // position.
    const Case cases[] = {
        {"half a bar", true, 0.5, 100},         {"into the second chord", true, 1.5, 300},
        {"wraps past the end", true, 3.5, 300}, {"at the very start", true, 0.0, 0},
        {"not shown", false, 1.5, -1},          {"no position", true, -1.0, -1},
    };

    const auto y = rowTop (65);

    for (const auto& c : cases)
    {
        // Two chords without notes, so no strip crosses the probed row.
        auto roll = makeRoll ({{}, {}});
        roll->showPlayhead = c.show;
        roll->playheadBars = c.bars;
        const auto image = snapshotOf (*roll);

        // Scanning the full width shows that the playhead is exactly one pixel wide and drawn
        // once. For the cases with x -1, no pixel may match.
        for (auto x = 0; x < 400; ++x)
            EXPECT_EQ (static_cast<bool> (pixelMatches (image, x, y, kText, 6)), x == c.x) << c.what << " at x " << x;
    }
}

TEST_F (PianoRollPainting, ColumnsShowSelectionHoverAndRests)
{
    auto roll = makeRoll ({{}, {}, {}, {}});
    // The last two chords become rests, each 100 px wide: x 200 to 299 and x 300 to 399.
    roll->chords[2] = makeChord ("R", 2, 1, false);
    roll->chords[3] = makeChord ("R", 3, 1, false);
    roll->selectedIndex = 0;
    roll->hoveredIndex = 1;

    const auto image = snapshotOf (*roll);
    const auto y = 150;
    // This colour carries its opacity in its alpha byte (0xB8), so it needs no withAlpha.
    const auto hoveredFill = kBackground.overlaidWith (juce::Colour (0xB81E1E2E));
    const auto restFill = kBackground.overlaidWith (juce::Colour (0xFF1E1E2E).withAlpha (0.42f));

    EXPECT_TRUE (pixelMatches (image, 50, y, juce::Colour (0xFF45475A), 3)) << "selected";
    EXPECT_TRUE (pixelMatches (image, 1, y, juce::Colour (0xFFCBA6F7), 40)) << "selection outline";
    // x 105 is 5 px into the second column, which spans x 100 to 199.
    EXPECT_TRUE (pixelMatches (image, 105, y, hoveredFill, 3)) << "hovered";
    EXPECT_TRUE (pixelMatches (image, 205, 90, restFill, 3)) << "rest";

    // "Rest" is written in the rest's column.
    auto textPixels = 0;

    // The rest's fill stays at a brightness of about 0.16 (blue 41 of 255), far below 0.4, so the
    // pixels counted here come from the writing. The minimum of 20 is loose and does not depend on
    // exact glyph shapes.
    for (auto x = 200; x < 300; ++x)
        for (auto yy = 84; yy < 198; ++yy)
            textPixels += image.getPixelAt (x, yy).getBrightness() > 0.4f ? 1 : 0;

    EXPECT_GT (textPixels, 20);
}

TEST_F (PianoRollPainting, HeaderBandStaysAtTheTopOfTheVisiblePart)
{
    // Rows of 50 px make the roll much higher than the 200 px viewport, so there is something to
    // scroll.
    auto roll = makeRoll ({{}, {}}, 50); // 578 px high
    juce::Viewport viewport;
    viewport.setSize (400, 200);
    // Passing false leaves ownership with the unique_ptr. The viewport is declared after the roll
    // and so is destroyed before it.
    viewport.setViewedComponent (roll.get(), false);

    // A header cell over what lies below the band: the bare background above the grid, a
    // column inside it.
    const auto cellOver = [] (juce::Colour below)
    { return below.overlaidWith (juce::Colour (0xE0181825)).overlaidWith (juce::Colour (0xAD1E1E2E)); };

    // The band starts at y 36 and is probed 20 px further down. That is above the grid, which
    // begins at y 78, hence the bare background below the cell.
    EXPECT_TRUE (pixelMatches (snapshotOf (*roll), 150, 36 + 20, cellOver (kBackground), 3)) << "unscrolled";

    // Scrolling moves the band down inside the roll by the same 150 px, so it now starts at 36 +
    // 150 = 186, where columns lie below it.
    viewport.setViewPosition (0, 150);
    const auto scrolled = snapshotOf (*roll);
    EXPECT_TRUE (pixelMatches (scrolled, 150, 186 + 20, cellOver (kColumn), 3)) << "scrolled by 150";
    // The snapshot covers the whole roll and not just the part in view, so the band's former place
    // can still be probed at y 56.
    EXPECT_TRUE (pixelMatches (scrolled, 150, 36 + 20, kBackground, 3)) << "where the band was";
}

TEST_F (PianoRollPainting, AccentedChordsCarryTheWarningStripe)
{
    auto roll = makeRoll ({{}, {}, {}, {}});
    // Four chords over 800 px are 200 px each, so chord n starts at x 200 n.
    roll->setSize (800, 198);
    // Two sources can accent a chord: its own surprise value, as here, or the last value of its
    // entry in chordInfos.
    roll->chords[0].surprise = 1;
    // Chord 0 has an empty entry and relies on its surprise, chord 1 is accented by the 2, and the
    // 1 of chord 2 is not enough. The list ends there, so chord 3 has no entry and must be painted
    // without one.
    roll->chordInfos = {{}, {{}, {}, {}, 2}, {{}, {}, {}, 1}};

    const auto image = snapshotOf (*roll);
    const auto stripeY = 36 + 1 + 20;

    for (const auto& [chord, accented] : {std::pair{0, true}, {1, true}, {2, false}, {3, false}})
    {
        const auto pixel = image.getPixelAt (chord * 200 + 2, stripeY);
        // The stripe is recognised by its warm tone, red more than 60 above blue, rather than by
        // an exact colour.
        EXPECT_EQ (pixel.getRed() > pixel.getBlue() + 60, accented)
            << "chord " << chord << ": " << pixel.toDisplayString (true);
    }
}

TEST_F (PianoRollPainting, EmptyRollShowsHintsOrTheAddColumn)
{
    // Counts the pixels brighter than 0.5 in an area. The roll's dark fills stay below that, so
    // the count stands for text and signs.
    const auto countBright = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        auto bright = 0;

        for (auto y = area.getY(); y < area.getBottom(); ++y)
            for (auto x = area.getX(); x < area.getRight(); ++x)
                bright += image.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;

        return bright;
    };

    // Built without makeRoll, since the roll must have no chords at all.
    PianoRollComponent roll (*processor);
    roll.setSize (600, 400);
    const juce::Rectangle<int> titleBand (0, 0, 600, 150), hintBand (0, 180, 600, 66),
        columnInside (100, 100, 400, 250);

    const auto hints = snapshotOf (roll);
    EXPECT_TRUE (velmoran::test::savePng (hints, "views/piano-roll-empty").existsAsFile());
    EXPECT_GT (countBright (hints, titleBand), 50) << "Get started";
    EXPECT_GT (countBright (hints, hintBand), 100) << "three hint lines";

    // A follower gets no hints, as it cannot act on them.
    roll.interactive = false;
    const auto follower = snapshotOf (roll);
    // Neither count can be negative, so a sum of 0 means that both bands are free of bright
    // pixels.
    EXPECT_EQ (countBright (follower, titleBand) + countBright (follower, hintBand), 0);
    EXPECT_TRUE (pixelMatches (follower, 300, 300, kBackground, 3));

    // The roll has to be interactive again before the add column is tried, or the follower's state
    // would carry over.
    roll.interactive = true;
    roll.showAddChordColumn = true;
    const auto column = snapshotOf (roll);
    EXPECT_EQ (countBright (column, titleBand), 0) << "no hints beside the add column";
    // The point (30, 300) is inside the column's fill, as the column spans the width of an empty
    // roll.
    EXPECT_TRUE (
        pixelMatches (column, 30, 300, kBackground.overlaidWith (juce::Colour (0xFF313244).withAlpha (0.44f)), 3));

    // Set directly, so no window or pointer is needed to see the hovered look.
    roll.addChordColumnHovered = true;
    const auto hovered = snapshotOf (roll);
    EXPECT_TRUE (
        pixelMatches (hovered, 30, 300, kBackground.overlaidWith (juce::Colour (0xFF45475A).withAlpha (0.58f)), 3));
    // The hovered fill reaches a brightness of only about 0.27, so the bright pixels found here
    // belong to the plus sign.
    EXPECT_GT (countBright (hovered, columnInside), 20) << "the plus sign";
}

TEST_F (PianoRollPainting, CompiledSixteenChordSectionInEveryOutputLayerMode)
{
    // The captured state is edited as a copy and takes effect through compileEditedSection below.
    auto section = processor->captureCurrentState();
    // Sixteen entries, among them a rest (R), two half-bar lengths, a final chord of 2 and
    // suffixes in braces. Rests and X7 count as chords too, which the size check below relies on.
    section.progression =
        "Cmaj7 Am7 Dm7 G7 D7{V/V} G7 Cmaj7:0.5 R:0.5 Fmaj7 Db7{TT} Cmaj7 Abmaj7{CM} Fm6 X7 G7sus4 C:2";
    // The comparison of modes below needs shimmer notes: without any, modes 0 and 4 would both
    // paint just bass and body and look the same.
    section.setShimmerMode (SectionMode::ShimmerMode::halo);
    ASSERT_TRUE (velmoran::test::compileEditedSection (*processor, section));

    PianoRollComponent roll (*processor);
    roll.chords = processor->getChords();
    // The selected index 4 and the playhead in the sixth bar assume these chords, so the test
    // stops if the count is off.
    ASSERT_EQ (roll.chords.size(), 16u);
    roll.setSize (900, 10);
    roll.viewportHeight = 420;
    roll.selectedIndex = 4;
    roll.showPlayhead = true;
    roll.playheadBars = 5.25;
    // Comes after the chords, the width and viewportHeight are set, so that the size is worked out
    // from the final values; the height of 10 given above is only a start.
    roll.recalculateSize();

    // The index of a name is the mode's number, and the loop below uses it to name the files.
    const char* const modeNames[] = {"all", "bass", "body", "shimmer", "bass-body", "bass-shimmer", "body-shimmer"};
    std::vector<juce::Image> images;

    for (auto mode = 0; mode < 7; ++mode)
    {
        roll.outputLayerDisplayMode = mode;
        images.push_back (snapshotOf (roll));
        const auto name = juce::String ("views/piano-roll-16-chords-") + modeNames[mode];
        EXPECT_TRUE (velmoran::test::savePng (images.back(), name).existsAsFile());
        // A second picture at twice the scale. Only the first one, at normal scale, is kept for
        // the comparisons.
        EXPECT_TRUE (velmoran::test::savePng (snapshotOf (roll, 2.0f), name + "-200").existsAsFile());
    }

    // Starting b at a + 1 compares each pair once and never an image with itself: 21 pairs for
    // seven modes.
    for (size_t a = 0; a < images.size(); ++a)
        for (size_t b = a + 1; b < images.size(); ++b)
            EXPECT_FALSE (velmoran::test::samePixels (images[a], images[b])) << "modes " << a << " and " << b;

    // The same notes handed over as a draft paint the same roll.
    const auto snapshot = processor->getActivePlaybackSnapshot();
    ASSERT_NE (snapshot, nullptr);

    // draftLayerNotes was empty until now, so the images above were painted from the compiled
    // section. The entries are added in chord order because index i belongs to chord i.
    for (const auto& chord : snapshot->chords)
        roll.draftLayerNotes.push_back (chord.layerNotes);

    // The loop left the mode at 6; it must be 0 again for the comparison with images[0].
    roll.outputLayerDisplayMode = 0;
    EXPECT_TRUE (velmoran::test::samePixels (snapshotOf (roll), images[0]));
}

TEST_F (PianoRollPainting, ALongSectionPaintsWithTheOperationsOfWhatIsShown)
{
    // One-bar chords: body 60 and shimmer 67 go on through every chord (legato), the body's
    // 64 and 65 take turns, and the bass holds 62 without legato, so only 60 and 67 tie.
    struct Case
    {
        int chords;
        // Over 400 px, 16 chords are 25 px wide each, 2000 chords 0.2 px and 20000 chords 0.02 px.
        bool narrowerThanAPixel;
    };

    // Equal to the width makeRoll sets. It also serves as the limit for the operations, fewer than
    // one per pixel column, however many chords there are.
    constexpr int kWidth = 400;
    const Case cases[] = {{16, false}, {2000, true}, {20000, true}};

    for (const auto& c : cases)
    {
        std::vector<PianoRollComponent::LayerNotes> layers;

        // Bass, body and shimmer in that order. Even chords have the body's 64 and odd ones its
        // 65, so neither pitch appears in two neighbouring chords.
        for (auto i = 0; i < c.chords; ++i)
            layers.push_back ({NoteList{62}, NoteList{60, i % 2 == 0 ? 64 : 65}, NoteList{67}});

        auto roll = makeRoll (std::move (layers));
        // A selected and a hovered chord are included, so that their highlights count towards the
        // limit too.
        roll->selectedIndex = c.chords / 2;
        roll->hoveredIndex = c.chords / 3;

        juce::Image image (juce::Image::ARGB, kWidth, roll->getHeight(), true);
        CountingRenderer renderer (image);

        {
            juce::Graphics g (renderer);
            // Painting goes straight into the counting renderer instead of through snapshotOf. The
            // second argument makes JUCE ignore the component's own alpha.
            roll->paintEntireComponent (g, true);
        }

        // A short roll takes a few hundred, most of them for its header's texts; a long one
        // draws its crowded pixel columns as a whole, never one chord at a time.
        EXPECT_LT (renderer.operations, kWidth) << c.chords << " chords";

        // What ties goes on as one band; what never ties leaves its row to the grid.
        const auto x = kWidth / 4 + 3;
        // x is 103, which for 16 chords is 3 px into chord 4. That chord is even and so has pitch
        // 64. The 6 px added to the top reach the middle of a 12 px row.
        const auto rowColour = [&] (int pitch) { return image.getPixelAt (x, rowTop (pitch) + 6); };
        // No chord has pitch 69, so its row shows what the grid looks like without notes.
        const auto emptyRow = rowColour (69);

        for (const auto pitch : {60, 67})
            EXPECT_FALSE (velmoran::test::coloursNear (rowColour (pitch), emptyRow, 12))
                << c.chords << " chords, pitch " << pitch;

        // With 16 chords both notes are wide enough to be seen at x 103. In the long sections they
        // never tie, so their rows must look like the empty one.
        for (const auto pitch : {62, 64})
            EXPECT_EQ (velmoran::test::coloursNear (rowColour (pitch), emptyRow, 3), c.narrowerThanAPixel)
                << c.chords << " chords, pitch " << pitch;
    }
}
