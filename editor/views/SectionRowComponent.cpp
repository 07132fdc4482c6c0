/*
 * Draws a row of section chips, with overflow and add chips when needed, and turns mouse input on
 * them into selection, reordering and callbacks. Painting, hit testing and the overflow menu each
 * ask getLayout for fresh geometry instead of caching it, so what is drawn and what is clicked
 * agree while they share the same x helpers. Chips are identified by section index, not by slot,
 * with special values for the overflow chip, the add chip and empty space. Hover, selection and
 * drag state live between mouse events, and the selection and reorder callbacks run after the row
 * has updated its own state.
 */
#include "editor/views/SectionRowComponent.h"

#include "editor/views/ViewPainting.h"
#include "editor/widgets/EditorPalette.h"
#include "kit/ui/PopupMenuPlacement.h"

#include <algorithm>

using ViewPainting::nearest;
using ViewPainting::withAlpha;

namespace
{
// The gap and the two utility chip widths reappear as plain integers in getLayout, so a change
// here must be made there too.
constexpr float kGap = 4.0f;
constexpr float kOverflowChipWidth = 34.0f;
constexpr float kAddChipWidth = 26.0f;
constexpr float kMinChipWidth = 44.0f;
constexpr float kMaxChipWidth = 58.0f;
constexpr int kMaxChipsShown = 5;
constexpr float kCornerRadius = 6.0f;

// A one pixel stroke reaches half a pixel to each side of its path, so this inset keeps outlines
// inside the chip and on whole pixels. The size stops at zero for tiny rectangles.
juce::Rectangle<float> insetByHalfPixel (juce::Rectangle<float> r)
{
    return { r.getX() + 0.5f, r.getY() + 0.5f, std::max (r.getWidth() - 1.0f, 0.0f), std::max (r.getHeight() - 1.0f, 0.0f) };
}

juce::String enDashSeparator()
{
    // Like " - ", this is three characters long, and fullDisplayName relies on that when it skips
    // past either separator.
    return juce::String (" ") + juce::String::charToString (0x2013) + " ";
}

/** Where the " - " (else " – ") separator of a name starts, -1 when it has none. */
int findNameSeparator (const juce::String& trimmedName)
{
    // The hyphen form wins even when an en dash form comes earlier in the name.
    const auto hyphen = trimmedName.indexOf (" - ");
    return hyphen >= 0 ? hyphen : trimmedName.indexOf (enDashSeparator());
}
} // namespace

SectionRowComponent::SectionRowComponent()
{
    // This covers repaints on enter, exit, press and release. Moving from one chip to the next
    // inside the row is not among them, so mouseMove repaints for itself.
    setRepaintsOnMouseActivity (true);
}

SectionRowComponent::~SectionRowComponent() = default;

//==============================================================================
float SectionRowComponent::getChipHeight() const
{
    const auto height = static_cast<float> (getHeight());
    // Rows under 50 pixels give their full height to the chips. Taller ones leave 24 pixels below
    // until the chip reaches 36: a height of 49 gives 49, 50 gives 26, and 60 or more gives 36.
    return height < 50.0f ? height : juce::jlimit (24.0f, 36.0f, height - 24.0f);
}

SectionRowComponent::Layout SectionRowComponent::getLayout() const
{
    Layout layout;
    const auto count = static_cast<int> (sections.size());

    // With no sections visibleIndices stays empty, so getOverflowChipX returns 0 whatever
    // chipWidth holds.
    if (count == 0)
        return layout;

    // A row without a size yet counts as one pixel wide. No multi-chip layout fits then, and the
    // single chip gets the minimum width.
    const auto width = getWidth() > 0 ? getWidth() : 1;
    const auto canAdd = count <= kMaxSectionsWithAddChip;

    // Width left for n section chips once gaps, the add chip and an overflow chip are taken.
    const auto spaceForChips = [&] (int n)
    {
        const auto overflow = n < count;
        // There is one gap fewer than there are chips, counting the utility chips. For 7 sections
        // with the add chip and a width of 300, n = 5 leaves 300 - 24 - 60 = 216, short of the 220
        // needed, while n = 4 leaves 300 - 20 - 60 = 220, enough for 176.
        const auto gaps = 4 * (n + (canAdd ? 1 : 0) + (overflow ? 1 : 0) - 1);
        const auto extras = (canAdd ? 26 : 0) + (overflow ? 34 : 0);
        return width - gaps - extras;
    };

    // One chip is the fallback when not even two fit, and also the result for a single section,
    // which skips the loop.
    auto shown = 1;

    // Counting down makes the first fit the largest one. The overflow chip is charged only when n
    // is below the section count, so the space must be worked out again for each n.
    for (auto n = std::min (count, kMaxChipsShown); n >= 2 && count >= 2; --n)
    {
        if (spaceForChips (n) >= static_cast<int> (kMinChipWidth) * n)
        {
            shown = n;
            break;
        }
    }

    layout.hasOverflow = shown < count;
    // Spare room is shared out up to the maximum: the 220 pixels above give four chips of 55,
    // whereas two sections in the same row would get 133 each and are held at 58. The lower limit
    // matters for the single chip fallback, which may then be wider than its space.
    layout.chipWidth = juce::jlimit (kMinChipWidth, kMaxChipWidth, static_cast<float> (spaceForChips (shown)) / static_cast<float> (shown));

    const auto plainSlots = layout.hasOverflow ? shown : count;

    for (auto i = 0; i < plainSlots; ++i)
        layout.visibleIndices.push_back (i);

    // A hidden selected section takes the last slot, so the selection is always in view.
    if (layout.hasOverflow && selectedIndex >= 0 && shown > 1)
    {
        // A selectedIndex past the end counts as the last section. With 7 sections, 4 slots and
        // selectedIndex 5, the slots hold 0, 1, 2 and 5, so a slot number must not be used as a
        // section index.
        const auto selected = std::min (selectedIndex, count - 1);

        if (selected >= shown)
            layout.visibleIndices.back() = selected;
    }

    return layout;
}

float SectionRowComponent::getSectionChipX (const Layout& layout, int slot)
{
    return static_cast<float> (slot) * (layout.chipWidth + kGap);
}

float SectionRowComponent::getOverflowChipX (const Layout& layout)
{
    // The overflow chip takes the slot right after the last section chip. Without overflow the add
    // chip starts at this same x.
    return getSectionChipX (layout, static_cast<int> (layout.visibleIndices.size()));
}

float SectionRowComponent::getAddChipX (const Layout& layout)
{
    return getOverflowChipX (layout) + (layout.hasOverflow ? kOverflowChipWidth + kGap : 0.0f);
}

std::vector<int> SectionRowComponent::getHiddenIndices (const Layout& layout) const
{
    // The visible indices can have a hole, so each section is looked up rather than counted from
    // the last slot. For visible 0, 1, 2 and 5 out of 7, this gives 3, 4 and 6, in section order.
    std::vector<int> hidden;

    for (auto i = 0; i < static_cast<int> (sections.size()); ++i)
        if (std::find (layout.visibleIndices.begin(), layout.visibleIndices.end(), i) == layout.visibleIndices.end())
            hidden.push_back (i);

    return hidden;
}

int SectionRowComponent::getChipAtPosition (juce::Point<int> position) const
{
    // Returns a section index or one of the special chip values. Callers treat 0 up to the section
    // count as sections, so the special values must stay outside that range.
    const auto chipHeight = getChipHeight();
    const auto x = static_cast<float> (position.x);
    const auto y = static_cast<float> (position.y);

    if (y < 0.0f || y >= chipHeight)
        return kNoChip;

    const auto layout = getLayout();
    // The right edge is excluded, and positions in the gap between two chips match neither, so
    // they end up as kNoChip.
    const auto within = [x] (float start, float width) { return x >= start && x < start + width; };

    for (size_t slot = 0; slot < layout.visibleIndices.size(); ++slot)
        if (within (getSectionChipX (layout, static_cast<int> (slot)), layout.chipWidth))
            return layout.visibleIndices[slot];

    if (layout.hasOverflow && within (getOverflowChipX (layout), kOverflowChipWidth))
        return kOverflowChip;

    if (static_cast<int> (sections.size()) <= kMaxSectionsWithAddChip && within (getAddChipX (layout), kAddChipWidth))
        return kAddChip;

    return kNoChip;
}

//==============================================================================
juce::String SectionRowComponent::shortLabel (const juce::String& name, int index)
{
    const auto trimmed = name.trim();
    const auto separator = findNameSeparator (trimmed);

    // A name with a separator supplies its own label: "verse - loud" gives "V" at whatever index.
    // Trimming removes leading spaces, so a separator that is found has text before it.
    if (separator > 0)
        return trimmed.substring (0, 1).toUpperCase();

    if (trimmed.length() == 1)
        return trimmed;

    // Other names are labelled by position, so their label changes when they are reordered: index
    // 0 gives "A", 25 gives "Z" and 26 falls through to "27".
    if (index >= 0 && index < 26)
        return juce::String::charToString (static_cast<juce::juce_wchar> ('A' + index));

    return juce::String (index + 1);
}

juce::String SectionRowComponent::fullDisplayName (const juce::String& name, int index)
{
    const auto label = shortLabel (name, index);
    auto rest = name.trim();

    // The part before the separator is dropped because the label already stands for it: "verse -
    // loud" becomes "V - loud". A plain "Chorus" at index 1 is kept whole as "B - Chorus".
    if (const auto separator = findNameSeparator (rest); separator > 0)
        rest = rest.substring (separator + 3).trim();

    // An unnamed section shows its label alone rather than a dangling " - ".
    return rest.isEmpty() || rest.equalsIgnoreCase (label) ? label : label + " - " + rest;
}

juce::String SectionRowComponent::getTooltip()
{
    if (hoveredChip == kAddChip)
        return "Add empty section";

    if (hoveredChip == kOverflowChip)
        return "More sections";

    // hoveredChip is refreshed only by mouse events, so the section list may have shrunk since it
    // was set. The range check keeps the lookup inside the list.
    if (hoveredChip >= 0 && hoveredChip < static_cast<int> (sections.size()))
        return fullDisplayName (sections[static_cast<size_t> (hoveredChip)].name, hoveredChip);

    return {};
}

//==============================================================================
void SectionRowComponent::paint (juce::Graphics& g)
{
    g.setColour (withAlpha (EditorPalette::kDeepBackground, 0x38));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), kCornerRadius);

    const auto layout = getLayout();
    const auto chipHeight = getChipHeight();

    for (size_t slot = 0; slot < layout.visibleIndices.size(); ++slot)
        paintSectionChip (g,
                          { getSectionChipX (layout, static_cast<int> (slot)), 0.0f, layout.chipWidth, chipHeight },
                          layout.visibleIndices[slot]);

    // The label counts the hidden sections, so 7 sections with 4 visible show "+3".
    if (layout.hasOverflow)
        drawUtilityChip (g,
                         { getOverflowChipX (layout), 0.0f, kOverflowChipWidth, chipHeight },
                         "+" + juce::String (getHiddenIndices (layout).size()),
                         hoveredChip == kOverflowChip);

    if (static_cast<int> (sections.size()) <= kMaxSectionsWithAddChip)
        drawUtilityChip (g, { getAddChipX (layout), 0.0f, kAddChipWidth, chipHeight }, "+", hoveredChip == kAddChip);
}

void SectionRowComponent::paintSectionChip (juce::Graphics& g, juce::Rectangle<float> chip, int index) const
{
    const auto selected = index == selectedIndex;
    const auto hovered = index == hoveredChip;
    const auto inset = insetByHalfPixel (chip);
    const auto centreX = chip.getCentreX();

    g.setColour (juce::Colour (selected ? EditorPalette::kSurfaceHover : EditorPalette::kSurface));
    g.fillRoundedRectangle (chip, kCornerRadius);

    if (hovered)
    {
        g.setColour (withAlpha (EditorPalette::kSurfaceHover, 0xB8));
        g.fillRoundedRectangle (inset, kCornerRadius);
    }

    if (selected)
    {
        g.setColour (withAlpha (EditorPalette::kAccent, 0xD1));
        g.drawRoundedRectangle (inset, kCornerRadius, 1.0f);
        g.setColour (juce::Colour (EditorPalette::kAccent));
        // The chip height serves as its bottom edge here, which holds because paint places the
        // chips at y = 0.
        g.fillRoundedRectangle ({ centreX - 12.0f, chip.getHeight() - 4.0f, 24.0f, 2.0f }, 1.0f);
    }
    else
    {
        g.setColour (juce::Colour (EditorPalette::kSurfacePressed).withAlpha (hovered ? 0.7f : 0.46f));
        g.drawRoundedRectangle (inset, kCornerRadius, 1.0f);
    }

    // Playing is independent of selection, and a chip can show both marks: this bar sits at the
    // top and the selection bar at the bottom. The tint is drawn after the outline and so covers
    // it too.
    if (index == playingIndex)
    {
        g.setColour (withAlpha (EditorPalette::kText, 0x1F));
        g.fillRoundedRectangle (chip, kCornerRadius);
        g.setColour (juce::Colour (EditorPalette::kAccent));
        g.fillRoundedRectangle ({ centreX - 12.0f, 3.0f, 24.0f, 3.0f }, 1.5f);
    }

    g.setColour (juce::Colour (selected || hovered ? EditorPalette::kText : EditorPalette::kSecondaryText));
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    // The text area starts at y = 7, just below the playing bar that ends at 6. A wide label is
    // squeezed to 72 percent of its width at most before it is shortened.
    g.drawFittedText (shortLabel (sections[static_cast<size_t> (index)].name, index),
                      { nearest (chip.getX()) + 3, 7, std::max (nearest (chip.getWidth()) - 6, 0), std::max (nearest (chip.getHeight() - 7.0f), 0) },
                      juce::Justification::centred,
                      1,
                      0.72f);
}

void SectionRowComponent::drawUtilityChip (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text, bool highlighted)
{
    const juce::Colour accent (EditorPalette::kAccent);
    const auto inset = insetByHalfPixel (bounds);

    g.setColour (juce::Colour (EditorPalette::kSurface));
    g.fillRoundedRectangle (bounds, kCornerRadius);

    if (highlighted)
    {
        // The cast picks the 0 to 255 overload of withAlpha. A plain int would be ambiguous
        // between that and the float overload used below.
        g.setColour (accent.withAlpha (static_cast<juce::uint8> (0x1A)));
        g.fillRoundedRectangle (inset, kCornerRadius);
    }

    g.setColour (accent.withAlpha (highlighted ? 0.6f : 0.2f));
    g.drawRoundedRectangle (inset, kCornerRadius, 1.0f);

    g.setColour (accent.withAlpha (highlighted ? 1.0f : 0.8f));
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.drawFittedText (text,
                      { nearest (bounds.getX()) + 2, nearest (bounds.getY()), nearest (bounds.getWidth()) - 4, nearest (bounds.getHeight()) },
                      juce::Justification::centred,
                      1);
}

//==============================================================================
void SectionRowComponent::showOverflowMenu()
{
    const auto layout = getLayout();
    const auto hidden = getHiddenIndices (layout);

    if (hidden.empty())
        return;

    juce::PopupMenu menu;

    for (size_t i = 0; i < hidden.size(); ++i)
    {
        const auto index = hidden[i];
        // Item ids start at 1 because JUCE reports 0 when the menu is dismissed without a choice.
        menu.addItem (static_cast<int> (i) + 1,
                      fullDisplayName (sections[static_cast<size_t> (index)].name, index),
                      true,
                      index == selectedIndex);
    }

    const juce::Rectangle<int> chipArea (nearest (getOverflowChipX (layout)), 0, static_cast<int> (kOverflowChipWidth), nearest (getChipHeight()));
    const auto options = tarvik::PopupMenuPlacement::placeWithinEditor (
        juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea (localAreaToGlobal (chipArea)));

    // The menu answers after this function has returned, so the callback keeps its own copy of
    // hidden, which matches the ids as they were built. The SafePointer turns null if the row is
    // deleted while the menu is open.
    menu.showMenuAsync (options,
                        [row = juce::Component::SafePointer<SectionRowComponent> (this), hidden] (int id)
                        {
                            if (row == nullptr || id < 1 || id > static_cast<int> (hidden.size()))
                                return;

                            const auto index = hidden[static_cast<size_t> (id - 1)];

                            if (row->selectedIndex != index)
                            {
                                row->selectedIndex = index;
                                row->repaint();
                            }

                            // This runs even when the chosen section was already selected, as in
                            // mouseDown.
                            if (row->onSectionSelected)
                                row->onSectionSelected (index);
                        });
}

//==============================================================================
void SectionRowComponent::mouseMove (const juce::MouseEvent& event)
{
    const auto chip = getChipAtPosition (event.getPosition());
    // The cursor is set before the early return, while the repaint and the hover callback wait for
    // an actual change of chip.
    setMouseCursor (chip == kNoChip ? juce::MouseCursor::NormalCursor : juce::MouseCursor::PointingHandCursor);

    if (chip == hoveredChip)
        return;

    hoveredChip = chip;
    repaint();

    if (onHoverChanged)
        onHoverChanged();
}

void SectionRowComponent::mouseExit (const juce::MouseEvent&)
{
    hoveredChip = kNoChip;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();

    if (onHoverChanged)
        onHoverChanged();
}

void SectionRowComponent::mouseDown (const juce::MouseEvent& event)
{
    const auto chip = getChipAtPosition (event.getPosition());
    const auto& mods = event.mods;

    if (chip == kAddChip)
    {
        // Other buttons on the add chip are swallowed here and do not reach the section handling
        // below.
        if (mods.isLeftButtonDown() && onAddSection)
            onAddSection();

        return;
    }

    if (chip == kOverflowChip)
    {
        if (mods.isLeftButtonDown() || mods.isRightButtonDown())
            showOverflowMenu();

        return;
    }

    if (chip < 0 || chip >= static_cast<int> (sections.size()))
        return;

    // A right press leaves the selection alone and returns before dragIndex is set, so it does not
    // start a reorder.
    if (mods.isRightButtonDown())
    {
        if (onSectionContextMenu)
            onSectionContextMenu (chip, this, event.getScreenPosition());

        return;
    }

    // The drag is armed before the callback, and a plain click arms it too. Nothing moves until
    // mouseDrag finds the pointer over another section.
    dragIndex = chip;

    if (chip != selectedIndex)
    {
        selectedIndex = chip;
        repaint();
    }

    if (onSectionSelected)
        onSectionSelected (chip);
}

void SectionRowComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (dragIndex < 0)
        return;

    const auto chip = getChipAtPosition (event.getPosition());
    const auto count = static_cast<int> (sections.size());

    // Over a gap or below the chips the order stays as it is and the drag goes on. dragIndex is
    // checked against the count as well, since the list may have become shorter since the press.
    if (chip < 0 || chip == dragIndex || chip >= count || dragIndex >= count)
        return;

    // This is a swap, not an insertion. Dragging A across B to C in A, B, C gives B, C, A when
    // both chips register, but C, B, A when a fast move skips B.
    std::swap (sections[static_cast<size_t> (dragIndex)], sections[static_cast<size_t> (chip)]);

    // The selection stays on its section: the owner writes the selected section's content
    // back under selectedIndex, so leaving it on the slot would copy over the neighbour.
    if (selectedIndex == dragIndex)
        selectedIndex = chip;
    else if (selectedIndex == chip)
        selectedIndex = dragIndex;

    // The drag follows the section to its new index, so the next event swaps from there. The owner
    // is told only after the order, selection and drag index agree.
    dragIndex = chip;
    repaint();

    if (onSectionsReordered)
        onSectionsReordered();
}

void SectionRowComponent::mouseUp (const juce::MouseEvent&)
{
    // Without this reset, a later drag that began on a gap or a utility chip would still move the
    // last dragged section.
    dragIndex = -1;
}
