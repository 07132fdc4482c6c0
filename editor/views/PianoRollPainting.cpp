// How the piano roll draws itself: the grid of chord columns and bar lines, each chord's layer
// notes, the header band with each chord's texts, the add-chord column, the playhead and the
// hints of an empty roll. A paint draws only what lies in its clip; chords narrower than a
// pixel are drawn a pixel column at a time.

#include "editor/views/PianoRollComponent.h"

#include "arrangement/OutputLayerRouting.h"
#include "editor/views/ViewPainting.h"
#include "editor/widgets/EditorPalette.h"
#include "processor/VelmoranProcessor.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numeric>

using ViewPainting::nearest;
using ViewPainting::withAlpha;

namespace
{
constexpr auto kNumPitches = PianoRollComponent::kNumPitches;

// The layers that play a pitch, as bits.
constexpr juce::uint8 kBassBit = 1;
constexpr juce::uint8 kBodyBit = 2;
constexpr juce::uint8 kShimmerBit = 4;

// Ties a layer's 1-based number, as layerNotesOf() takes it, to its bit and its look. The bit is 1
// shifted left by layer - 1, so shimmer, layer 3, has bit 4.
struct LayerStyle
{
    int layer; // 1 bass, 2 body, 3 shimmer
    juce::uint8 bit;
    juce::uint32 colour;
    float aloneAlpha; // alpha of a heard note that only this layer plays
};

// Top to bottom, as the strips of a shared note are drawn.
constexpr std::array<LayerStyle, kNumArrangementLayers> kStripOrder{{
    {3, kShimmerBit, EditorPalette::kShimmerLayer, 0.9f},
    {2, kBodyBit, EditorPalette::kBodyLayer, 0.7f},
    {1, kBassBit, EditorPalette::kBassLayer, 0.8f},
}};

// Used for every strip of a note that two or three heard layers share, in place of each layer's
// aloneAlpha.
constexpr float kSharedHeardAlpha = 0.95f;
// Used when no layer playing the pitch is heard, for a single fill and for strips alike.
constexpr float kNotHeardAlpha = 0.16f;

juce::Colour accentColour()
{
    return juce::Colour (EditorPalette::kWarning).interpolatedWith (juce::Colour (EditorPalette::kText), 0.06f);
}

/** The layer bits a mode plays on channel 1 (a mode outside the table plays as All). */
juce::uint8 heardLayerBits (int mode)
{
    const auto& layers =
        OutputLayerRouting::kChannelOneLayers[static_cast<size_t> (OutputLayerRouting::playableMode (mode))];
    // The routing table lists its layers bass first, while kStripOrder runs from shimmer down, so
    // the bits are set here by position and not by looping over kStripOrder.
    return static_cast<juce::uint8> ((layers[0] ? kBassBit : 0) | (layers[1] ? kBodyBit : 0) |
                                     (layers[2] ? kShimmerBit : 0));
}

void fillIntoGrid (juce::Graphics& g, juce::Rectangle<float> area)
{
    if (!area.isEmpty())
        g.fillRect (area);
}

// Uses the same bit layout as the pitch bits, so a tie is found by ANDing this with the bits of
// two neighbouring chords.
juce::uint8 legatoBitsOf (const PianoRollComponent& roll)
{
    return static_cast<juce::uint8> ((roll.bassLegato ? kBassBit : 0) | (roll.bodyLegato ? kBodyBit : 0) |
                                     (roll.shimmerLegato ? kShimmerBit : 0));
}

/** A set of MIDI pitches, as bits. */
struct PitchSet
{
    // Word 0 holds pitches 0 to 63 and word 1 holds 64 to 127. Pitch 60 is bit 60 of word 0, and
    // pitch 72 is bit 8 of word 1.
    std::array<std::uint64_t, 2> words{};

    // Pitches outside 0..127 are dropped here, because the shift and the word index are valid only
    // within that range.
    void add (int pitch)
    {
        if (pitch >= 0 && pitch < kNumPitches)
            words[static_cast<size_t> (pitch >> 6)] |= std::uint64_t{1} << (pitch & 63);
    }

    // Has no range check, unlike add(): the pitch must already lie in 0..127.
    bool contains (int pitch) const { return ((words[static_cast<size_t> (pitch >> 6)] >> (pitch & 63)) & 1) != 0; }
    PitchSet operator& (const PitchSet& other) const
    {
        return {{words[0] & other.words[0], words[1] & other.words[1]}};
    }
    PitchSet operator| (const PitchSet& other) const
    {
        return {{words[0] | other.words[0], words[1] | other.words[1]}};
    }

    // Visits the pitches in ascending order. Each turn reads the lowest set bit and bits &= bits -
    // 1 clears it, so the cost follows the number of pitches held. Bits 1 and 3 of word 1, for
    // instance, give pitches 65 and 67.
    template <typename Visit> void forEach (Visit&& visit) const
    {
        for (size_t word = 0; word < words.size(); ++word)
            for (auto bits = words[word]; bits != 0; bits &= bits - 1)
                visit (static_cast<int> (word) * 64 + std::countr_zero (bits));
    }
};

// A paint draws what lies within its clip, and this far beyond: edges, outlines and
// separators reach a pixel past a chord's span.
constexpr int kClipMargin = 2;

// Chords narrower than this are drawn a pixel column at a time, a column's chords as one.
constexpr float kSqueezedWidth = 1.0f;

// How many of a squeezed column's chords are looked at.
constexpr int kSqueezeSamples = 16;

// Steps of a squeezed note's coverage: neighbouring columns on the same step merge.
constexpr int kCoverageLevels = 16;

/** The alpha that many slivers of one colour add up to when they cover this part of a pixel:
    each one blended over the last leaves e^-(alpha x coverage) of what lies beneath. */
float squeezedAlpha (float alpha, float coverage)
{
    // Coverage 0 gives alpha 0. An alpha of 0.7 over half a pixel gives 1 - e^-0.35, about 0.30,
    // and even an opaque colour at full coverage stops at about 0.63, as slivers blended one over
    // another never hide everything beneath.
    return 1.0f - std::exp (-alpha * coverage);
}
} // namespace

// Selection wins over hover, and both win over the rest shade. The result is translucent for
// hovered and plain columns, so callers composite it over the background or a bar line before
// filling.
juce::Colour PianoRollComponent::getColumnFill (int index) const
{
    if (index == selectedIndex)
        return juce::Colour (EditorPalette::kSurfaceHover);

    if (index == hoveredIndex)
        return withAlpha (EditorPalette::kBackground, 0xB8);

    return juce::Colour (EditorPalette::kBackground)
        .withAlpha (isRest (chords[static_cast<size_t> (index)]) ? 0.42f : 0.26f);
}

// chordInfos may be shorter than chords; a chord without an entry counts as not judged, so only
// its surprise value can accent it.
bool PianoRollComponent::isAccented (int index) const
{
    const auto& chord = chords[static_cast<size_t> (index)];
    const auto scaleFit =
        index < static_cast<int> (chordInfos.size()) ? chordInfos[static_cast<size_t> (index)].scaleFit : 0;
    return chord.surprise != static_cast<int> (SurpriseType::none) || scaleFit == 2;
}

//==============================================================================
void PianoRollComponent::paint (juce::Graphics& g)
{
    // The main pass and the four corner passes share this one snapshot, so a change of playback
    // data in the middle of a paint cannot make a corner show other notes than the rest of the
    // roll.
    const auto snapshot = processor.getActivePlaybackSnapshot();
    const auto geometry = getGeometry();

    juce::Path outline;
    outline.addRoundedRectangle (getLocalBounds().toFloat(), kCornerRadius);

    // Clipping every fill to the rounded outline costs as much as the fills themselves, so
    // the roll is painted once clipped to its bounds less the corners, where the outline
    // changes nothing, and once more into each corner through the outline. Each pass draws
    // only what lies within its clip.
    const auto width = getWidth();
    const auto height = getHeight();
    // Halving the width and height keeps the corner squares from overlapping in a very small roll:
    // at 10 pixels wide the corners are 5 pixels, not 8.
    const auto corner = std::min ({static_cast<int> (kCornerRadius), width / 2, height / 2});
    const std::array<juce::Rectangle<int>, 4> corners{{{0, 0, corner, corner},
                                                       {width - corner, 0, corner, corner},
                                                       {0, height - corner, corner, corner},
                                                       {width - corner, height - corner, corner, corner}}};

    {
        // The saved state ends with this block and restores the clip. Otherwise the corners would
        // stay excluded and the passes below would have nothing left to draw into.
        juce::Graphics::ScopedSaveState state (g);

        for (const auto& area : corners)
            g.excludeClipRegion (area);

        paintContents (g, geometry, snapshot);
    }

    for (const auto& area : corners)
    {
        juce::Graphics::ScopedSaveState state (g);

        // Returns false when the corner lies outside the area being repainted, which spares a
        // whole pass over the contents.
        if (g.reduceClipRegion (area))
        {
            g.reduceClipRegion (outline);
            paintContents (g, geometry, snapshot);
        }
    }
}

// The selected and hovered chords are drawn on their own however narrow they are, so that their
// highlight is not averaged away in a squeezed column. Other chords need a span of at least one
// pixel.
bool PianoRollComponent::drawsOnItsOwn (const Geometry& geometry, int index) const
{
    return index == selectedIndex || index == hoveredIndex ||
           getChordSpan (geometry, chords[static_cast<size_t> (index)]).getWidth() >= kSqueezedWidth;
}

// Turns the clip into work: the chord steps from left to right, the x of each bar line and the
// range of pitch rows. The binary searches need the chords in time order with starts and ends that
// never go back; otherwise they would miss visible chords.
PianoRollComponent::PaintPlan PianoRollComponent::planPaint (const Geometry& geometry, juce::Rectangle<int> clip) const
{
    PaintPlan plan;

    // A little beyond the clip: edges, outlines and separators reach a pixel past a span.
    const auto left = static_cast<float> (clip.getX() - kClipMargin);
    const auto right = static_cast<float> (clip.getRight() + kClipMargin);
    const auto spanOf = [&] (const ChordData& chord) { return getChordSpan (geometry, chord); };
    const auto begin = chords.begin();
    // Skips the chords that end at or before the left limit. A column whose first chords are
    // skipped this way lies in the margin, left of the clip itself, so its incomplete content is
    // not seen.
    const auto firstVisible = std::partition_point (
        begin, chords.end(), [&] (const ChordData& chord) { return spanOf (chord).getRight() <= left; });
    // Starts from firstVisible, so the range cannot turn out negative even when no chord is
    // visible.
    const auto endVisible = std::partition_point (
        firstVisible, chords.end(), [&] (const ChordData& chord) { return spanOf (chord).getX() < right; });
    const auto last = static_cast<int> (endVisible - begin);

    for (auto i = static_cast<int> (firstVisible - begin); i < last;)
    {
        if (drawsOnItsOwn (geometry, i))
        {
            // The other fields keep their defaults: a step with a chord index of 0 or more is
            // never read as a squeezed column.
            plan.steps.push_back ({i});
            ++i;
            continue;
        }

        // Chords narrower than a pixel are drawn a pixel column at a time.
        const auto column = static_cast<int> (std::floor (spanOf (chords[static_cast<size_t> (i)]).getX()));
        const auto columnEnd = static_cast<float> (column + 1);
        // Searching from i + 1 makes end at least i + 1, so the loop always moves on. With starts
        // at 10.2, 10.6, 10.9 and 11.3, column 10 takes the first three chords. The search runs
        // past the visible range so that a column at the right limit is still complete.
        auto end = static_cast<int> (std::partition_point (begin + i + 1, chords.end(),
                                                           [&] (const ChordData& chord)
                                                           { return spanOf (chord).getX() < columnEnd; }) -
                                     begin);

        // Only the last chord starting in the column can be wide; it is drawn on its own.
        if (end - 1 > i && spanOf (chords[static_cast<size_t> (end - 1)]).getWidth() >= kSqueezedWidth)
            --end;

        // The range may include the selected or hovered chord; visitSqueezedSamples() leaves these
        // out, and they get steps of their own next.
        plan.steps.push_back ({-1, column, i, end});

        // Marked chords come after their column, so they are painted over it. Taking the smaller
        // index first keeps them in time order, and the check on the last step stops a chord that
        // is both selected and hovered from being added twice. Chord i itself cannot be marked, or
        // it would have been handled above.
        for (const auto marked : {std::min (selectedIndex, hoveredIndex), std::max (selectedIndex, hoveredIndex)})
            if (marked > i && marked < end && plan.steps.back().chord != marked)
                plan.steps.push_back ({marked});

        // If a wide last chord was taken off the column, end points at it and the next turn draws
        // it on its own.
        i = end;
    }

    // Bar lines less than a pixel apart fall on every pixel column up to the last bar's, and
    // are drawn once per column; further apart, each bar is looked at.
    const auto pixelsPerBar = geometry.pixelsPerBar;
    const auto wholeBars = std::floor (geometry.totalBars);
    const auto barX = [pixelsPerBar] (double bar) { return std::floor (static_cast<float> (bar) * pixelsPerBar); };

    if (pixelsPerBar >= 1.0f)
    {
        // Begins one bar early to absorb rounding, then drops what falls left of the limit. With
        // left at 98 and 50 pixels per bar it starts at bar 0, skips x 0 and 50, and keeps 100.
        // Bars at least a pixel apart land on distinct pixels, as the plan's list requires.
        for (auto bar = std::max (0.0, std::floor (left / pixelsPerBar) - 1.0); bar <= wholeBars && barX (bar) <= right;
             ++bar)
            if (barX (bar) >= left)
                plan.barLines.push_back (static_cast<int> (barX (bar)));
    }
    else
    {
        const auto lastX = std::min (barX (wholeBars), right);

        for (auto x = std::max (0.0f, std::ceil (left)); x <= lastX; ++x)
            plan.barLines.push_back (static_cast<int> (x));
    }

    // The rows within the clip, a row more on either side.
    const auto rowHeight = geometry.rowHeight;
    const auto gridBottom = kHeaderHeight + geometry.gridHeight;
    // Clamped to the MIDI range because the painting code indexes 128-entry arrays by these rows
    // without further checks.
    plan.lowestRow = std::max (lowestPitch, 0);
    plan.highestRow = std::min (highestPitch, kNumPitches - 1);

    // With no row height the divisions below would be by zero, so the whole pitch range is kept
    // instead.
    if (rowHeight > 0.0f)
    {
        // Rows count upwards from the bottom of the grid. With the bottom at 478, rows of 8 and a
        // clip ending at 400, floor (78 / 8) is 9, the lowest row that reaches into the clip, and
        // the plan starts at row 7 above lowestPitch.
        plan.lowestRow = std::max (
            plan.lowestRow,
            lowestPitch +
                static_cast<int> (std::floor ((gridBottom - static_cast<float> (clip.getBottom())) / rowHeight)) - 2);
        plan.highestRow = std::min (
            plan.highestRow,
            lowestPitch + static_cast<int> (std::ceil ((gridBottom - static_cast<float> (clip.getY())) / rowHeight)) +
                1);
    }

    return plan;
}

// Calls visit with the index and width of up to kSqueezeSamples chords of the column, and returns
// the part of the pixel that all its unmarked chords cover, at most 1. Forty chords of 0.02 pixels
// give 16 samples with a width of 0.32, scaled by 40 / 16 to 0.8.
template <typename Visit>
float PianoRollComponent::visitSqueezedSamples (const Geometry& geometry, const PaintStep& step, Visit&& visit) const
{
    // The first chords of a column stand for all of its chords: a progression repeats within
    // a few chords, so they add up as the whole column does.
    auto sampled = 0;
    auto sampledWidth = 0.0f;

    for (auto i = step.first; i < step.end && sampled < kSqueezeSamples; ++i)
    {
        // These have steps of their own; counting them here would draw them twice. Skipping them
        // does not use up a sample.
        if (i == selectedIndex || i == hoveredIndex)
            continue;

        const auto width = getChordSpan (geometry, chords[static_cast<size_t> (i)]).getWidth();
        visit (i, width);
        sampledWidth += width;
        ++sampled;
    }

    // Happens when the column holds nothing but marked chords, and avoids dividing by zero below.
    if (sampled == 0)
        return 0.0f;

    const auto within = [&step] (int index) { return index >= step.first && index < step.end; };
    // A chord that is both selected and hovered counts once, otherwise the number of remaining
    // chords would come out one too low.
    const auto marked =
        (within (selectedIndex) ? 1 : 0) + (within (hoveredIndex) && hoveredIndex != selectedIndex ? 1 : 0);
    const auto count = step.end - step.first - marked;
    return std::min (1.0f, sampledWidth * static_cast<float> (count) / static_cast<float> (sampled));
}

// Paints from back to front: background, column fills, bar lines, notes, add-chord column,
// playhead, and the header last. paint() calls this once per clip region, so it must give the same
// picture whatever the clip.
void PianoRollComponent::paintContents (juce::Graphics& g, const Geometry& geometry,
                                        const CompiledSnapshotPtr& snapshot) const
{
    g.fillAll (juce::Colour (EditorPalette::kDeepBackground));

    if (chords.empty())
    {
        paintEmptyRoll (g);
        return;
    }

    // Read inside each pass, so a corner pass plans just the few chords and rows that meet its
    // square.
    const auto clip = g.getClipBounds();
    const auto plan = planPaint (geometry, clip);

    // Has to come before the bar lines, whose colours already contain the column fill above them
    // and which are simply laid on top.
    paintColumnFills (g, geometry, plan);
    paintBarLines (g, geometry, plan);

    for (size_t s = 0; s < plan.steps.size();)
    {
        if (plan.steps[s].chord >= 0)
        {
            paintChordColumn (g, geometry, plan.steps[s].chord, plan, snapshot.get());
            ++s;
            continue;
        }

        // Neighbouring squeezed steps are handed over as one run so that equal notes can merge
        // across columns. A chord drawn on its own ends the run, which keeps the painting order of
        // the plan.
        auto end = s + 1;

        while (end < plan.steps.size() && plan.steps[end].chord < 0)
            ++end;

        paintSqueezedNotes (g, geometry, plan, s, end, snapshot);
        s = end;
    }

    if (showAddChordColumn && interactive)
        drawAddChordColumn (g, getAddChordColumnBounds(), 18.0f);

    if (showPlayhead && playheadBars >= 0.0 && geometry.totalBars > 0.0)
    {
        // The position wraps around the section: at bar 9.5 of an 8-bar section the playhead
        // stands at bar 1.5. A negative position was ruled out above, so the remainder is not
        // negative.
        const auto px = static_cast<float> (std::fmod (playheadBars, geometry.totalBars) * geometry.pixelsPerBar);

        if (px >= 0.0f && px <= geometry.chordAreaWidth)
        {
            g.setColour (juce::Colour (EditorPalette::kText));
            g.fillRect (juce::Rectangle<float> (std::floor (px), kHeaderHeight, 1.0f, geometry.gridHeight));
        }
    }

    // The band is drawn after the notes and the playhead because it moves down over the grid as
    // the roll scrolls and has to cover them.
    const auto headerTop = getHeaderTop (geometry.gridHeight);
    g.setColour (withAlpha (EditorPalette::kDeepBackground, 0xE0));
    g.fillRect (juce::Rectangle<float> (0.0f, headerTop, geometry.chordAreaWidth, 42.0f));

    // Planning is per clip, but a clip far below the band still holds chord steps; this saves
    // laying out texts that could not be seen.
    if (headerTop + 42.0f < static_cast<float> (clip.getY() - kClipMargin) ||
        headerTop > static_cast<float> (clip.getBottom() + kClipMargin))
        return;

    // Squeezed columns get no header cell, as there is no room for text in a pixel.
    for (const auto& step : plan.steps)
        if (step.chord >= 0)
            paintHeaderCell (g, geometry, step.chord, headerTop);
}

void PianoRollComponent::paintColumnFills (juce::Graphics& g, const Geometry& geometry, const PaintPlan& plan) const
{
    // The translucent column fills are laid over the background and the bar lines. Blending
    // them over the whole grid is most of a paint's cost, so each column is filled once with
    // its colour already composited over the background, and the bar lines are then drawn in
    // the colour they have under the column that covers them.
    const juce::Colour background (EditorPalette::kDeepBackground);

    // Squeezed columns that come out the same are filled together.
    juce::Rectangle<float> pending;
    juce::Colour pendingColour;

    // Fills the collected run, if there is one, and empties it. It must run before a new run
    // starts and once after the loop, or the last run would be lost.
    const auto flush = [&]
    {
        if (!pending.isEmpty())
        {
            g.setColour (pendingColour);
            g.fillRect (pending);
        }

        pending = {};
    };

    for (const auto& step : plan.steps)
    {
        if (step.chord >= 0)
        {
            flush();
            g.setColour (background.overlaidWith (getColumnFill (step.chord)));
            fillIntoGrid (g, getChordSpan (geometry, chords[static_cast<size_t> (step.chord)]));
            continue;
        }

        // A bar line covers its whole pixel column.
        if (std::binary_search (plan.barLines.begin(), plan.barLines.end(), step.column))
            continue;

        // Sums for an average colour weighted by chord width: widths 0.3 and 0.1 with red 0.2 and
        // 0.4 give (0.06 + 0.04) / 0.4 = 0.25.
        auto red = 0.0f, green = 0.0f, blue = 0.0f, width = 0.0f;
        const auto covered = visitSqueezedSamples (geometry, step,
                                                   [&] (int index, float chordWidth)
                                                   {
                                                       const auto fill =
                                                           background.overlaidWith (getColumnFill (index));
                                                       red += fill.getFloatRed() * chordWidth;
                                                       green += fill.getFloatGreen() * chordWidth;
                                                       blue += fill.getFloatBlue() * chordWidth;
                                                       width += chordWidth;
                                                   });

        // Zero total width, as from chords without length, would make the averages below divide by
        // zero.
        if (!(width > 0.0f))
            continue;

        const auto colour =
            juce::Colour::fromFloatRGBA (red / width, green / width, blue / width, squeezedAlpha (1.0f, covered));
        const auto x = static_cast<float> (step.column);

        // Runs grow only over touching columns of exactly the same colour. The edges are whole
        // pixels, so comparing them as floats is exact, and a column skipped for its bar line
        // leaves a gap that starts a new run.
        if (!pending.isEmpty() && pending.getRight() == x && pendingColour == colour)
        {
            pending.setRight (x + 1.0f);
            continue;
        }

        flush();
        pending = {x, kHeaderHeight, 1.0f, geometry.gridHeight};
        pendingColour = colour;
    }

    flush();
}

void PianoRollComponent::paintBarLines (juce::Graphics& g, const Geometry& geometry, const PaintPlan& plan) const
{
    // The line colour is composited over the background first; colourAt then lays the chord's fill
    // over it, which gives the look of a translucent column above the line with a single fill.
    const auto barLine =
        juce::Colour (EditorPalette::kDeepBackground).overlaidWith (withAlpha (EditorPalette::kSurface, 0xBD));
    const auto colourAt = [&] (int x)
    {
        // Looks up the chord under the middle of the pixel. The result is negative where no chord
        // lies, and the line then keeps its plain colour.
        const auto column = getChordAtX (geometry, static_cast<float> (x) + 0.5f);
        return column >= 0 ? barLine.overlaidWith (getColumnFill (column)) : barLine;
    };

    // Neighbouring bar lines of one colour are filled together.
    const auto& bars = plan.barLines;
    auto colour = bars.empty() ? barLine : colourAt (bars.front());

    // Each turn fills one run. Bars at x 10, 11, 12 and 20 in one colour give a fill 3 pixels wide
    // and one of a single pixel.
    for (size_t b = 0; b < bars.size();)
    {
        auto end = b + 1;
        auto nextColour = colour;

        while (end < bars.size())
        {
            nextColour = colourAt (bars[end]);

            if (bars[end] != bars[end - 1] + 1 || nextColour != colour)
                break;

            ++end;
        }

        g.setColour (colour);
        g.fillRect (juce::Rectangle<float> (static_cast<float> (bars[b]), kHeaderHeight, static_cast<float> (end - b),
                                            geometry.gridHeight));
        // When a run breaks off, nextColour already holds the colour of the bar that starts the
        // next one, so it is not looked up again.
        colour = nextColour;
        b = end;
    }
}

// Unscrolled, or without a viewport, the band starts at 36 and its 42 pixels end at 78, where the
// grid begins. Scrolled down by 100 it starts at 136. The scroll offset is limited to the grid
// height.
float PianoRollComponent::getHeaderTop (float gridHeight) const
{
    // The band follows the scroll position so it stays at the top of what is visible.
    auto scrolled = 0.0f;

    if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
        scrolled = juce::jlimit (0.0f, gridHeight, static_cast<float> (viewport->getViewPositionY()));

    return kHeaderHitHeight + scrolled;
}

// While the add-chord column is shown it takes the place of the text hints, with a larger plus
// sign than beside chords. A roll that is not interactive shows neither, since both invite a
// click.
void PianoRollComponent::paintEmptyRoll (juce::Graphics& g) const
{
    if (showAddChordColumn)
    {
        if (interactive)
            drawAddChordColumn (g, getAddChordColumnBounds(), 30.0f);

        return;
    }

    if (!interactive)
        return;

    const auto width = getWidth();
    const auto height = getHeight();
    const auto half = height / 2;

    g.setColour (juce::Colour (EditorPalette::kSecondaryText));
    g.setFont (juce::Font (17.0f, juce::Font::plain));
    g.drawFittedText ("Get started", {0, 0, width, std::min (half - 50, height)}, juce::Justification::centredBottom,
                      1);

    g.setColour (juce::Colour (EditorPalette::kMutedText));
    g.setFont (juce::Font (13.0f, juce::Font::plain));

    auto y = half - 20;

    for (const auto* line : {"Click the piano roll to add your first chord", "Tap chords to edit, hold to audition",
                             "Use {} above to import or export JSON chord ideas"})
    {
        // The last lines get less than 22 pixels when the roll is too low: at a height of 90 the
        // third line starts at 69 and gets 21.
        const auto band = std::min (22, height - y);
        g.drawFittedText (line, {0, y, width, band}, juce::Justification::centred, 1);
        y += band;
    }
}

// Collects the layers per pitch, so a pitch that bass and body both play becomes 3 and is later
// drawn as one note with two strips. A note repeated within a layer sets the same bit again and
// changes nothing.
PianoRollComponent::PitchBits PianoRollComponent::getPitchBits (int index, const CompiledSnapshot* snapshot) const
{
    PitchBits bits{};

    for (const auto& style : kStripOrder)
        for (auto note : layerNotesOf (index, style.layer, snapshot))
            if (note >= 0 && note < kNumPitches)
                bits[static_cast<size_t> (note)] |= style.bit;

    return bits;
}

// Reuses the table while the snapshot and the addresses and sizes of both vectors are the same. A
// chord or draft edited in place changes none of these, so the owner has to call recalculateSize()
// after such an edit. The returned reference holds the content of the latest build, which a later
// call may replace.
const PianoRollComponent::ChordPitchTable&
PianoRollComponent::getChordPitchTable (const CompiledSnapshotPtr& snapshot) const
{
    auto& table = chordPitchTable;

    if (table.built && table.snapshot == snapshot && table.chordsData == chords.data() &&
        table.chordCount == chords.size() && table.draftData == draftLayerNotes.data() &&
        table.draftCount == draftLayerNotes.size())
        return table;

    // Keeping the pointer also keeps the old snapshot alive, so a new one cannot appear at the
    // same address and be mistaken for it.
    table.snapshot = snapshot;
    table.chordsData = chords.data();
    table.chordCount = chords.size();
    table.draftData = draftLayerNotes.data();
    table.draftCount = draftLayerNotes.size();
    table.chords.resize (chords.size());

    for (size_t i = 0; i < chords.size(); ++i)
    {
        auto& entry = table.chords[i];
        entry = {};
        // Stored beside the pitches because a tie needs both chords recognised, and squeezed
        // columns check that without going back to the chords.
        entry.recognised = chords[i].recognised;

        for (const auto& style : kStripOrder)
        {
            // Layer numbers start at 1 and table slots at 0, with two words per slot: shimmer,
            // layer 3, is slot 2 and fills words 4 and 5.
            const auto layer = static_cast<size_t> (style.layer - 1);
            PitchSet set;

            for (auto note : layerNotesOf (static_cast<int> (i), style.layer, snapshot.get()))
                set.add (note);

            entry.layers[2 * layer] = set.words[0];
            entry.layers[2 * layer + 1] = set.words[1];
        }
    }

    table.built = true;
    return table;
}

// Pitches rise from the bottom of the grid. With a grid 400 high, rows of 8 and lowestPitch 48,
// pitch 48 has its top at 470 and pitch 60 at 374. The pitch may lie outside the visible rows;
// nothing is clamped.
float PianoRollComponent::getRowTop (const Geometry& geometry, int pitch) const
{
    return kHeaderHeight + geometry.gridHeight - static_cast<float> (pitch - lowestPitch + 1) * geometry.rowHeight;
}

// Draws one chord's part of the grid over its column fill: the selection frame first, then either
// the word "Rest" or the notes, so notes lie on top of the frame.
void PianoRollComponent::paintChordColumn (juce::Graphics& g, const Geometry& geometry, int index,
                                           const PaintPlan& plan, const CompiledSnapshot* snapshot) const
{
    const auto& chord = chords[static_cast<size_t> (index)];
    const auto span = getChordSpan (geometry, chord);
    const auto x = span.getX();
    const auto w = span.getWidth();
    const auto gridHeight = geometry.gridHeight;
    const auto selected = index == selectedIndex;
    const auto rest = isRest (chord);

    if (selected)
    {
        const juce::Rectangle<float> frame (x + 1.0f, kHeaderHeight + 1.0f, std::max (w - 2.0f, 0.0f),
                                            std::max (gridHeight - 2.0f, 0.0f));

        // An accented chord keeps its warning tint when selected, with a thinner frame, instead of
        // taking the usual selection colour.
        if (isAccented (index))
        {
            g.setColour (accentColour().withAlpha (static_cast<juce::uint8> (0xC2)));
            g.drawRoundedRectangle (frame, 4.0f, 1.5f);
        }
        else
        {
            g.setColour (juce::Colour (EditorPalette::kAccent));
            g.drawRoundedRectangle (frame, 4.0f, 2.0f);
        }
    }

    if (rest)
    {
        g.setColour (juce::Colour (selected ? EditorPalette::kSecondaryText : EditorPalette::kMutedText));
        g.setFont (juce::Font (16.0f, juce::Font::bold));
        g.drawFittedText ("Rest",
                          {static_cast<int> (x) + 6, 84, std::max (static_cast<int> (w) - 12, 0),
                           std::max (static_cast<int> (gridHeight) - 12, 0)},
                          juce::Justification::centred, 1);
        return;
    }

    // An unrecognised chord that is not a rest shows just its column fill and, if selected, its
    // frame.
    if (!chord.recognised)
        return;

    const auto bits = getPitchBits (index, snapshot);
    const auto nextIndex = index + 1;
    const auto nextIsRecognised =
        nextIndex < static_cast<int> (chords.size()) && chords[static_cast<size_t> (nextIndex)].recognised;
    // An unrecognised or missing next chord gives empty bits, so nothing ties into it and each
    // note keeps its gap.
    const auto nextBits = nextIsRecognised ? getPitchBits (nextIndex, snapshot) : PitchBits{};
    const auto legatoBits = legatoBitsOf (*this);
    const auto noteHeight = geometry.rowHeight - 1.0f;

    for (auto pitch = plan.lowestRow; pitch <= plan.highestRow; ++pitch)
    {
        const auto pitchBits = bits[static_cast<size_t> (pitch)];

        if (pitchBits == 0)
            continue;

        // A note tied into the next chord in a legato layer runs on without the gap.
        const auto tied = (pitchBits & legatoBits & nextBits[static_cast<size_t> (pitch)]) != 0;
        // One shared legato layer is enough to widen the whole note. If bass and body play the
        // pitch (3), body and shimmer are legato (6) and the next chord has it in body (2), then 3
        // & 6 & 2 is not zero and the note loses its one-pixel gap.
        const auto noteWidth = tied ? w : w - 1.0f;

        if (noteWidth <= 0.0f || noteHeight <= 0.0f)
            continue;

        paintNote (g, {x, getRowTop (geometry, pitch), noteWidth, noteHeight}, pitchBits, std::nullopt);
    }
}

// For each column, the sampled chords add the widths of their tied notes per pitch; each pitch
// then becomes a key of layer bits and coverage level. A pitch whose key continues in the next
// column extends its open span, and any change paints the span and starts anew.
void PianoRollComponent::paintSqueezedNotes (juce::Graphics& g, const Geometry& geometry, const PaintPlan& plan,
                                             size_t firstStep, size_t endStep,
                                             const CompiledSnapshotPtr& snapshot) const
{
    // A squeezed chord is narrower than the gap after an untied note, so only its notes tied
    // into the next chord show. Per pitch, what a column's chords tie adds up to one note
    // across the column, and neighbouring columns that come out the same make one note.
    const auto noteHeight = geometry.rowHeight - 1.0f;

    if (noteHeight <= 0.0f || plan.lowestRow > plan.highestRow)
        return;

    const auto& table = getChordPitchTable (snapshot).chords;
    const std::array<bool, kNumArrangementLayers> legato{bassLegato, bodyLegato, shimmerLegato};
    const auto layerOf = [] (const ChordPitches& chord, size_t layer) {
        return PitchSet{{chord.layers[2 * layer], chord.layers[2 * layer + 1]}};
    };

    PitchSet shownRows;

    for (auto pitch = plan.lowestRow; pitch <= plan.highestRow; ++pitch)
        shownRows.add (pitch);

    // Per pitch, the width its tied notes take in the column, by the layers that play it.
    std::array<std::array<float, 8>, kNumPitches> tiedWidths{};
    // Holds the stamp of the last step that touched each pitch, so nothing needs clearing between
    // steps. Stamps start at 1, which leaves 0 to mean never.
    std::array<int, kNumPitches> touchedInStep{};
    std::vector<int> touched;

    // Adds one chord's tied notes to the column's totals. A note counts as tied when a legato
    // layer plays it in this chord and the same layer plays it in the next.
    const auto addTies = [&] (int index, float width, int stamp)
    {
        const auto slot = static_cast<size_t> (index);

        // The last chord has no successor to tie into.
        if (slot + 1 >= table.size() || !table[slot].recognised || !table[slot + 1].recognised)
            return;

        std::array<PitchSet, kNumArrangementLayers> layers;
        PitchSet tied;

        for (size_t layer = 0; layer < layers.size(); ++layer)
        {
            layers[layer] = layerOf (table[slot], layer);

            if (legato[layer])
                tied = tied | (layers[layer] & layerOf (table[slot + 1], layer));
        }

        (tied & shownRows)
            .forEach (
                [&] (int pitch)
                {
                    const auto p = static_cast<size_t> (pitch);
                    // Takes in every layer that plays the pitch, not just those that tie it, so
                    // the note shows the same strips as in a chord drawn on its own.
                    const auto bits = (layers[0].contains (pitch) ? kBassBit : 0) |
                                      (layers[1].contains (pitch) ? kBodyBit : 0) |
                                      (layers[2].contains (pitch) ? kShimmerBit : 0);

                    if (touchedInStep[p] != stamp)
                    {
                        touchedInStep[p] = stamp;
                        touched.push_back (pitch);
                    }

                    tiedWidths[p][static_cast<size_t> (bits)] += width;
                });
    };

    // A note being built up over neighbouring columns, covering the pixels [start, end). There is
    // at most one per pitch.
    struct Span
    {
        int start = 0;
        int end = 0;
        int key = 0; // the layer bits drawn, and the coverage level above them; 0 for none
    };

    std::array<Span, kNumPitches> spans{};
    // The pitches whose span is unfinished after the previous step, and those collected for the
    // current one. With them, the end of a note is found without scanning all 128 pitches.
    std::vector<int> open, stillOpen;

    // Paints and closes a pitch's span, and does nothing if none is open. The low three bits of
    // the key are the layers and the rest the level, so key 50 means layer bits 2 at level 6, a
    // coverage of 6 / 16.
    const auto flush = [&] (int pitch)
    {
        auto& span = spans[static_cast<size_t> (pitch)];

        if (span.key != 0)
            paintNote (g,
                       {static_cast<float> (span.start), getRowTop (geometry, pitch),
                        static_cast<float> (span.end - span.start), noteHeight},
                       static_cast<juce::uint8> (span.key & 7),
                       static_cast<float> (span.key >> 3) / static_cast<float> (kCoverageLevels));

        span.key = 0;
    };

    for (auto s = firstStep; s < endStep; ++s)
    {
        const auto& step = plan.steps[s];
        const auto stamp = static_cast<int> (s) + 1;
        auto sampledWidth = 0.0f;
        touched.clear();

        const auto covered = visitSqueezedSamples (geometry, step,
                                                   [&] (int index, float width)
                                                   {
                                                       sampledWidth += width;
                                                       addTies (index, width, stamp);
                                                   });

        stillOpen.clear();

        for (const auto pitch : touched)
        {
            // The layers that tie most of the width are drawn, over the part of the column
            // all its tied notes cover.
            auto& widths = tiedWidths[static_cast<size_t> (pitch)];
            // The position of the widest entry is itself the set of layer bits, as the inner array
            // is indexed by them. On equal widths the lower value wins.
            const auto layers = static_cast<int> (std::max_element (widths.begin(), widths.end()) - widths.begin());
            const auto tiedWidth = std::accumulate (widths.begin(), widths.end(), 0.0f);
            // Scales the column's coverage by the share of the sampled width that is tied: 0.8
            // covered, with 0.16 of 0.32 tied, gives 0.4.
            const auto part = sampledWidth > 0.0f ? std::min (1.0f, covered * tiedWidth / sampledWidth) : 0.0f;
            // A part of 0.4 becomes 6.4 and rounds to level 6. Anything that rounds to level 0
            // gets key 0 and is not drawn.
            const auto level = static_cast<int> (std::lround (part * static_cast<float> (kCoverageLevels)));
            const auto key = level > 0 ? layers | (level << 3) : 0;
            // Resets this pitch for the next step. Only touched pitches hold widths, so this
            // leaves the whole table at zero again.
            widths.fill (0.0f);

            auto& span = spans[static_cast<size_t> (pitch)];

            // A span grows only when the layers and level match and it ends exactly where this
            // column starts; a column missing in between breaks it.
            if (key != 0 && span.key == key && span.end == step.column)
            {
                ++span.end;
            }
            else
            {
                flush (pitch);

                if (key != 0)
                    span = {step.column, step.column + 1, key};
            }

            if (span.key != 0)
                stillOpen.push_back (pitch);
        }

        // Pitches open until now but not touched in this step end here. The touched ones were
        // already extended or flushed in the loop above.
        for (const auto pitch : open)
            if (touchedInStep[static_cast<size_t> (pitch)] != stamp)
                flush (pitch);

        // Swapping keeps the storage of both vectors for the steps that follow.
        std::swap (open, stillOpen);
    }

    // Spans still open at the end of the run have not been painted yet.
    for (const auto pitch : open)
        flush (pitch);
}

// If some of the playing layers are heard, just those are drawn; if none is, all of them are drawn
// dimmed. With bass and body on a pitch and a mode that plays bass alone, the note is a plain bass
// note. The pitch bits must not be 0, which both callers make sure of.
void PianoRollComponent::paintNote (juce::Graphics& g, juce::Rectangle<float> note, juce::uint8 pitchBits,
                                    std::optional<float> coverage) const
{
    const auto heardPart = static_cast<juce::uint8> (pitchBits & heardLayerBits (outputLayerDisplayMode));
    const auto heard = heardPart != 0;
    const auto drawnBits = heard ? heardPart : pitchBits;
    const auto strips = std::popcount (drawnBits);
    // Without a coverage the alpha is used as it is; with one it is reduced to what the column's
    // slivers add up to.
    const auto alphaOf = [coverage] (float alpha) { return coverage ? squeezedAlpha (alpha, *coverage) : alpha; };

    if (strips == 1)
    {
        // Exactly one bit is set here, so the loop sets the colour once.
        for (const auto& style : kStripOrder)
            if ((drawnBits & style.bit) != 0)
                g.setColour (
                    juce::Colour (style.colour).withAlpha (alphaOf (heard ? style.aloneAlpha : kNotHeardAlpha)));

        g.fillRect (note);
        return;
    }

    const auto noteHeight = note.getHeight();
    const auto n = static_cast<float> (strips);
    // Strips of at least one pixel with one-pixel gaps need 2n - 1 pixels. Three strips in a
    // height of 7 fit with gaps and are (7 - 2) / 3, about 1.67 high; in a height of 4 they touch
    // and are about 1.33 each.
    const auto gapped = noteHeight >= 2.0f * n - 1.0f;
    const auto gap = gapped ? 1.0f : 0.0f;
    const auto stripHeight = gapped ? (noteHeight - (n - 1.0f)) / n : noteHeight / n;

    if (gapped)
    {
        // The background is laid under the whole note so that the gaps show as dark lines between
        // strips instead of the column's fill.
        const juce::Colour background (EditorPalette::kDeepBackground);
        g.setColour (coverage ? background.withAlpha (squeezedAlpha (1.0f, *coverage)) : background);
        g.fillRect (note);
    }

    auto stripTop = note.getY();

    for (const auto& style : kStripOrder)
    {
        if ((drawnBits & style.bit) == 0)
            continue;

        g.setColour (juce::Colour (style.colour).withAlpha (alphaOf (heard ? kSharedHeardAlpha : kNotHeardAlpha)));
        g.fillRect (juce::Rectangle<float> (note.getX(), stripTop, note.getWidth(), stripHeight));
        stripTop += stripHeight + gap;
    }
}

// Draws one chord's cell in the band at headerTop: fill, separator, accent stripe, frame and then
// the texts on top. A cell a pixel wide or less is left out, which also covers a narrow selected
// or hovered chord that has a step of its own.
void PianoRollComponent::paintHeaderCell (juce::Graphics& g, const Geometry& geometry, int index, float headerTop) const
{
    const auto& chord = chords[static_cast<size_t> (index)];
    const auto span = getChordSpan (geometry, chord);
    const auto x = span.getX();
    const auto w = span.getWidth();

    if (w <= 1.0f)
        return;

    const auto cellTop = headerTop + 1.0f;
    const auto selected = index == selectedIndex;
    const auto hovered = index == hoveredIndex;
    const auto accented = isAccented (index);

    if (selected || hovered)
        g.setColour (juce::Colour (EditorPalette::kSurfaceHover));
    else
        g.setColour (withAlpha (EditorPalette::kBackground, 0xAD));

    g.fillRect (juce::Rectangle<float> (x, cellTop, w, 40.0f));

    if (index > 0)
    {
        g.setColour (withAlpha (EditorPalette::kSurfacePressed, 0xC2));
        // Rounded to a whole pixel so that the line stays sharp where the chord starts between two
        // pixels.
        g.fillRect (juce::Rectangle<float> (static_cast<float> (nearest (x)), headerTop + 6.0f, 1.0f, 30.0f));
    }

    const juce::Rectangle<float> frame (x + 1.0f, cellTop + 1.0f, std::max (w - 2.0f, 0.0f), 38.0f);

    // Accent is tested before selection. An accented chord that is selected keeps its accent frame
    // and shows the selection by a thin bar at the bottom of the cell instead.
    if (accented)
    {
        g.setColour (withAlpha (EditorPalette::kWarning, 0xE0));
        g.fillRoundedRectangle ({x + 1.0f, cellTop + 4.0f, 3.0f, 32.0f}, 1.5f);

        if (selected)
        {
            g.setColour (accentColour().withAlpha (static_cast<juce::uint8> (0xC2)));
            g.drawRoundedRectangle (frame, 4.0f, 1.5f);
            g.setColour (withAlpha (EditorPalette::kAccent, 0x57));
            g.fillRoundedRectangle ({x + 6.0f, cellTop + 37.0f, std::max (w - 12.0f, 0.0f), 2.0f}, 1.0f);
        }
        else
        {
            g.setColour (accentColour().withAlpha (hovered ? 0.58f : 0.44f));
            g.drawRoundedRectangle (frame, 4.0f, hovered ? 1.2f : 0.9f);
        }
    }
    else if (selected)
    {
        g.setColour (juce::Colour (EditorPalette::kAccent));
        g.drawRoundedRectangle (frame, 4.0f, 2.0f);
    }
    else if (hovered)
    {
        g.setColour (juce::Colour (EditorPalette::kMutedOutline));
        g.drawRoundedRectangle (frame, 4.0f, 1.0f);
    }

    const auto info = getChordInfoForIndex (index, chord);
    auto textX = nearest (x) + 6;
    auto textWidth = std::max (nearest (w) - 12, 0);

    if (accented)
    {
        // Moves the text clear of the accent stripe, from 6 to 10 pixels into the cell, but by no
        // more than the width there is, so the text width cannot drop below zero.
        const auto stripeRoom = std::min (4, textWidth);
        textX += stripeRoom;
        textWidth -= stripeRoom;
    }

    const auto textTop = nearest (cellTop);

    g.setColour (juce::Colour (EditorPalette::kText));
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawFittedText (info.marker.isEmpty() ? info.symbol : info.symbol + " | " + info.marker,
                      {textX, textTop + 4, textWidth, 18}, juce::Justification::centredLeft, 1);

    g.setColour (juce::Colour (EditorPalette::kMutedText));
    g.setFont (juce::Font (10.0f, juce::Font::plain));
    g.drawFittedText (info.lengthText, {textX, textTop + 22, textWidth, 14}, juce::Justification::centredLeft, 1);
}

// Draws nothing for empty bounds, which is what getAddChordColumnBounds() gives while the column
// is not shown. The hover look depends on addChordColumnHovered, so the roll needs a repaint when
// that changes.
void PianoRollComponent::drawAddChordColumn (juce::Graphics& g, juce::Rectangle<float> bounds, float plusSize) const
{
    if (bounds.isEmpty())
        return;

    const auto hovered = addChordColumnHovered;
    const auto base = hovered ? juce::Colour (EditorPalette::kSurfaceHover).withAlpha (0.58f)
                              : juce::Colour (EditorPalette::kSurface).withAlpha (0.44f);
    const auto outline =
        hovered ? withAlpha (EditorPalette::kFocusRing, 0x9E) : juce::Colour (EditorPalette::kSurfacePressed);
    const auto plus = hovered ? withAlpha (EditorPalette::kFocusRing, 0xE0) : withAlpha (EditorPalette::kAccent, 0x75);

    g.setColour (base);
    g.fillRoundedRectangle (
        {bounds.getX() + 1.0f, bounds.getY() + 1.0f, bounds.getWidth() - 2.0f, bounds.getHeight() - 2.0f}, 8.0f);

    g.setColour (outline);
    // Inset by 1.5 pixels so that the stroke, centred on the path, stays within the bounds; the
    // size is held at zero or more for very small bounds.
    g.drawRoundedRectangle ({bounds.getX() + 1.5f, bounds.getY() + 1.5f, std::max (bounds.getWidth() - 3.0f, 0.0f),
                             std::max (bounds.getHeight() - 3.0f, 0.0f)},
                            8.0f, hovered ? 1.5f : 1.0f);

    g.setColour (plus);
    g.setFont (juce::Font (plusSize, juce::Font::bold));
    g.drawText ("+", bounds.toNearestInt(), juce::Justification::centred, true);
}
