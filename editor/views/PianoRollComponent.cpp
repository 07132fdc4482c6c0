/*
 * Works out the pitch range, height and chord positions of the piano roll and reports mouse
 * activity to its owner through callbacks. recalculateSize chooses the visible pitches from the
 * chord notes, and getGeometry turns that range and the component size into pixels. The hit tests
 * build on this geometry, and the mouse handlers pass on the chord index they return, with -1 for
 * no chord. recalculateSize has to run again after the notes or the view height change, because
 * the row height depends on the range it stores.
 */
#include "editor/views/PianoRollComponent.h"

#include "processor/VelmoranProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// A number that matches no enumerator passes through the switch and gives an empty marker, the
// same as none.
juce::String surpriseMarkerText (int surprise)
{
    switch (static_cast<SurpriseType> (surprise))
    {
    case SurpriseType::fifthOfFifth:
        return "V/V";
    case SurpriseType::tritoneSubstitute:
        return "TT";
    case SurpriseType::chromaticMediant:
        return "CM";
    case SurpriseType::none:
        break;
    }

    return {};
}
} // namespace

PianoRollComponent::PianoRollComponent (VelmoranProcessor& processorToUse) : processor (processorToUse) {}

PianoRollComponent::~PianoRollComponent() = default;

bool PianoRollComponent::isRest (const ChordData& chord)
{
    // Both conditions are needed: a recognised chord is not a rest whatever its symbol, and an
    // unrecognised symbol other than R in either case is not one either.
    return !chord.recognised && chord.symbol.equalsIgnoreCase ("R");
}

//==============================================================================
PianoRollComponent::Geometry PianoRollComponent::getGeometry() const
{
    Geometry geometry;
    const auto width = static_cast<float> (getWidth());

    // The add column is taken off the right side and may use the whole width of a narrow view. The
    // minimum of 1 keeps the chord area from becoming zero or negative.
    geometry.chordAreaWidth = std::max (width - (showAddChordColumn ? std::min (kAddColumnWidth, width) : 0.0f), 1.0f);

    double totalTicks = 0.0;

    for (const auto& chord : chords)
        totalTicks += chord.durationTicks;

    geometry.totalBars = totalTicks / kTicksPerBar;

    // Less than one bar is measured against a full bar, so a short progression is not stretched
    // over the whole area. From one bar up the chords share the width: 4 bars in 800 pixels give
    // 200 pixels each.
    if (geometry.totalBars < 1.0)
    {
        geometry.totalBars = 1.0;
        geometry.pixelsPerBar = geometry.chordAreaWidth;
    }
    else
    {
        geometry.pixelsPerBar = static_cast<float> (geometry.chordAreaWidth / geometry.totalBars);
    }

    geometry.gridHeight = std::max (static_cast<float> (getHeight()) - kHeaderHeight, 1.0f);
    // Both ends of the pitch range are included, hence the + 1: pitches 46 to 74 make 29 rows.
    geometry.rowHeight = geometry.gridHeight / static_cast<float> (highestPitch - lowestPitch + 1);
    return geometry;
}

juce::Rectangle<float> PianoRollComponent::getChordSpan (const Geometry& geometry, const ChordData& chord) const
{
    return {static_cast<float> (chord.startTick / kTicksPerBar * geometry.pixelsPerBar), kHeaderHeight,
            static_cast<float> (chord.durationTicks / kTicksPerBar * geometry.pixelsPerBar), geometry.gridHeight};
}

int PianoRollComponent::getChordAtX (const Geometry& geometry, float x) const
{
    // The chords lie in time order, so the first one ending after x is the only one that may hold it.
    const auto found =
        std::partition_point (chords.begin(), chords.end(),
                              [&] (const ChordData& chord) { return getChordSpan (geometry, chord).getRight() <= x; });

    // Spans include their left edge but not their right one. With chords at 0 to 100 and 100 to
    // 200, x = 100 skips the first and returns index 1. An x in a gap finds the chord after the
    // gap and fails this test.
    if (found == chords.end() || x < getChordSpan (geometry, *found).getX())
        return -1;

    return static_cast<int> (std::distance (chords.begin(), found));
}

int PianoRollComponent::getChordAtPosition (juce::Point<float> position) const
{
    if (chords.empty() || position.y < kHeaderHitHeight)
        return -1;

    return getChordAtX (getGeometry(), position.x);
}

juce::Rectangle<float> PianoRollComponent::getAddChordColumnBounds() const
{
    // An empty rectangle contains no point, so the mouse handlers can test a position without
    // checking the flag first.
    if (!showAddChordColumn)
        return {};

    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    // Without chords the add area fills the view apart from its margins: 400 by 300 gives 380 by
    // 244 at (10, 46). With chords it is a strip along the right edge.
    if (chords.empty())
        return {10.0f, 46.0f, std::max (width - 20.0f, 0.0f), std::max (height - 56.0f, 0.0f)};

    if (width <= 0.0f)
        return {};

    const auto columnWidth = std::min (kAddColumnWidth, width);
    return {width - columnWidth, kHeaderHitHeight, columnWidth, std::max (height - kHeaderHitHeight, 1.0f)};
}

//==============================================================================
const NoteList& PianoRollComponent::layerNotesOf (int index, int layer, const CompiledSnapshot* snapshot) const
{
    // Returned for a bad index or layer, so that a reference can be given back in every case.
    // Layers count from 1, the array from 0. Draft notes win over the snapshot wherever the draft
    // has an entry, even an empty one. A result taken from the snapshot is valid only while the
    // caller keeps that snapshot alive.
    static const NoteList none;

    if (index < 0 || layer < 1 || layer > kNumArrangementLayers)
        return none;

    const auto layerIndex = static_cast<size_t> (layer - 1);

    if (index < static_cast<int> (draftLayerNotes.size()))
        return draftLayerNotes[static_cast<size_t> (index)][layerIndex];

    if (snapshot != nullptr && index < static_cast<int> (snapshot->chords.size()))
        return snapshot->chords[static_cast<size_t> (index)].layerNotes[layerIndex];

    return none;
}

NoteList PianoRollComponent::getArrangementChannelNotesForChord (int index, int layer) const
{
    const auto snapshot = processor.getActivePlaybackSnapshot();
    // Returns a copy, since the local snapshot handle is released on return and a reference into
    // it could be left dangling.
    return layerNotesOf (index, layer, snapshot.get());
}

void PianoRollComponent::recalculateSize()
{
    // The notes may have changed: the table squeezed columns read is built again when needed.
    chordPitchTable = {};

    const auto snapshot = processor.getActivePlaybackSnapshot();
    // Starting values outside the valid range, so that the first valid note replaces both. A
    // highest still at -1 afterwards means no note was seen.
    auto lowest = kNumPitches;
    auto highest = -1;

    const auto see = [&] (const NoteList& notes)
    {
        for (auto note : notes)
        {
            if (note >= 0 && note < kNumPitches)
            {
                lowest = std::min (lowest, note);
                highest = std::max (highest, note);
            }
        }
    };

    for (size_t i = 0; i < chords.size(); ++i)
    {
        if (!chords[i].recognised)
            continue;

        const auto index = static_cast<int> (i);
        const auto& bass = layerNotesOf (index, 1, snapshot.get());
        const auto& body = layerNotesOf (index, 2, snapshot.get());
        const auto& shimmer = layerNotesOf (index, 3, snapshot.get());

        // The chord's own notes count only when all three layers are empty and the display mode is
        // 0. In other modes such a chord does not affect the range.
        if (bass.empty() && body.empty() && shimmer.empty() && outputLayerDisplayMode == 0)
        {
            see (chords[i].notes);
            continue;
        }

        see (bass);
        see (body);
        see (shimmer);
    }

    const auto sawNotes = highest >= 0;
    int lo = 0;
    int hi = 0;

    if (sawNotes)
    {
        // Two spare rows on each side, kept within the valid pitches: notes from 48 to 72 give 46
        // to 74.
        lo = std::max (lowest - 2, 0);
        hi = std::min (highest + 2, kNumPitches - 1);
    }
    else
    {
        lo = viewportHeight > 0 ? 46 : 37;
        hi = viewportHeight > 0 ? 74 : 84;
    }

    auto minimumRows = 0;

    if (viewportHeight > 0)
        minimumRows = std::max (viewportHeight - static_cast<int> (kHeaderHeight), 8) / kNominalRowHeight;
    else if (sawNotes)
        minimumRows = 48;

    auto rows = hi - lo + 1;

    if (rows < minimumRows)
    {
        // Half of the missing rows go below the range and the rest above. With 46 to 74 and a
        // minimum of 48 rows, 19 are missing, so lo drops by 9 to 37 and hi becomes 84. A range
        // that would pass the top pitch is moved down instead of cut, which keeps the row count.
        lo = std::max (lo - (minimumRows - rows) / 2, 0);
        hi = lo + minimumRows - 1;

        if (hi > kNumPitches - 1)
        {
            hi = kNumPitches - 1;
            lo = std::max (kNumPitches - minimumRows, 0);
        }

        rows = hi - lo + 1;
    }

    lowestPitch = lo;
    highestPitch = hi;

    auto height = static_cast<int> (kHeaderHeight) + kNominalRowHeight * rows;

    // A height within a few pixels of the view fills it exactly instead of leaving a sliver.
    if (viewportHeight > 0 && std::abs (height - viewportHeight) <= 7)
        height = viewportHeight;

    if (getWidth() > 0 || height > 0)
        setBounds (getX(), getY(), getWidth(), height);

    // Called even when the height came out the same, so the owner must not take it as proof of a
    // change.
    if (onSizeChanged)
        onSizeChanged();
}

//==============================================================================
PianoRollComponent::ChordInfo PianoRollComponent::getChordInfoForIndex (int index, const ChordData& chord) const
{
    // Texts supplied in chordInfos take priority, and only blank fields are derived from the
    // chord. An index without an entry starts blank and gets all three.
    auto info = index >= 0 && index < static_cast<int> (chordInfos.size()) ? chordInfos[static_cast<size_t> (index)]
                                                                           : ChordInfo{};

    if (info.symbol.isEmpty())
        info.symbol = isRest (chord) ? juce::String ("Rest") : chord.symbol;

    if (info.lengthText.isEmpty())
        info.lengthText = formatBarsForDisplay (chord.durationTicks / kTicksPerBar);

    if (info.marker.isEmpty())
        info.marker = surpriseMarkerText (chord.surprise);

    return info;
}

juce::String PianoRollComponent::formatBarsForDisplay (double bars)
{
    // Written as a negated comparison so that NaN is caught along with zero and negative lengths.
    if (!(bars > 0.0))
        return "0 bars";

    juce::String number;

    if (bars - std::floor (bars) < 0.001)
    {
        // A typed length can be any size; only whole numbers an int64 holds are cast.
        number = bars < 1.0e15 ? juce::String (static_cast<juce::int64> (std::floor (bars)))
                               : juce::String (std::floor (bars));
    }
    else
    {
        // 2.5 becomes "2.50" and then "2.5". A value just under a whole number, such as 3.9999,
        // rounds to "4.00" and ends as "4". The decimal point stops the loop before it reaches
        // zeros of the whole part, so 9.999 gives "10".
        number = juce::String (bars, 2);

        while (number.endsWithChar ('0'))
            number = number.dropLastCharacters (1);

        if (number.endsWithChar ('.'))
            number = number.dropLastCharacters (1);
    }

    return number + (std::abs (bars - 1.0) < 0.001 ? " bar" : " bars");
}
//==============================================================================
void PianoRollComponent::setHoveredChord (int index)
{
    if (index == hoveredIndex)
        return;

    // With a listener the index is only reported, and storing it in hoveredIndex is left to the
    // owner. Until it is stored, further moves over the same chord report it again.
    if (onHoverChanged)
    {
        onHoverChanged (index);
        return;
    }

    hoveredIndex = index;
    repaint();
}

void PianoRollComponent::mouseMove (const juce::MouseEvent& event)
{
    if (!interactive)
        return;

    if (getAddChordColumnBounds().contains (event.position))
    {
        if (!addChordColumnHovered)
        {
            addChordColumnHovered = true;

            if (onAddColumnHoverChanged)
                onAddColumnHoverChanged (true);

            repaint();
        }

        // The column and the chords are not hovered together, so entering the column clears the
        // chord hover.
        setHoveredChord (-1);
        return;
    }

    if (addChordColumnHovered)
    {
        addChordColumnHovered = false;

        if (onAddColumnHoverChanged)
            onAddColumnHoverChanged (false);

        repaint();
    }

    setHoveredChord (getChordAtPosition (event.position));
}

void PianoRollComponent::mouseExit (const juce::MouseEvent&)
{
    // Does not check interactive, so a hover that began earlier is still cleared if interaction
    // was switched off in the meantime.
    if (addChordColumnHovered)
    {
        addChordColumnHovered = false;

        if (onAddColumnHoverChanged)
            onAddColumnHoverChanged (false);

        repaint();
    }

    if (onHoverChanged)
    {
        onHoverChanged (-1);
    }
    else if (hoveredIndex != -1)
    {
        hoveredIndex = -1;
        repaint();
    }
}

void PianoRollComponent::mouseDown (const juce::MouseEvent& event)
{
    if (!interactive || hostPlaying)
        return;

    const auto index = getChordAtPosition (event.position);

    // Handled before the add column and the empty view, so a right click there reports an index,
    // possibly -1, and does not add a chord.
    if (event.mods.isRightButtonDown())
    {
        if (onRightClick)
            onRightClick (index, this, event.getScreenPosition());

        return;
    }

    if (getAddChordColumnBounds().contains (event.position))
    {
        if (onAddChordColumnClick)
            onAddChordColumnClick();
    }
    else if (chords.empty())
    {
        if (onEmptyClick)
            onEmptyClick();
    }
    else if (index >= 0 && onChordMouseDown)
    {
        onChordMouseDown (index, this, event.getPosition());
    }
}

void PianoRollComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (!interactive || hostPlaying)
        return;

    // The index is that of the chord now under the pointer, not the one pressed, and is -1 outside
    // the chords.
    if (onChordDrag)
        onChordDrag (getChordAtPosition (event.position), this, event.getPosition());
}

void PianoRollComponent::mouseUp (const juce::MouseEvent& event)
{
    // Unlike the press and the drag, a release is not blocked by hostPlaying, so a press made
    // before playback began can still be finished.
    if (!interactive || getAddChordColumnBounds().contains (event.position))
        return;

    if (onChordMouseUp)
        onChordMouseUp (getChordAtPosition (event.position), this, event.getPosition());
    else
        processor.stopPreview(); // ends an audition the press may have started
}

juce::MouseCursor PianoRollComponent::getMouseCursor()
{
    // Uses the same condition as mouseDown and mouseDrag, so the hand appears only while presses
    // are accepted.
    return interactive && !hostPlaying ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor;
}
