// The mood panel painted into images: where the legend puts its rows and key chips (the zones
// the mouse reads), the colours of the selected row and key, the option toggles in every state,
// and pictures of the panel for three moods (editor-artifacts/chord/mood-panel-*.png).

#include "editor/chord/MoodPanelTables.h"
#include "editor/widgets/EditorPalette.h"
#include "tests/editor/chord/MoodGeneratorTestSupport.h"
#include "tests/editor/support/EditorTestKit.h"

using namespace velmoran::test;
using namespace EditorPalette;

namespace
{
// Written out here and not taken from the panel, so a changed body colour shows up as a failure.
constexpr juce::uint32 kPanelBody = 0xff181825;

// Works without a window or display: the panel is painted straight into images, and its state is
// set through the controls.
class MoodPanelPainting : public testing::Test
{
protected:
    // Sets mood and key without notifications and refreshes the description itself. A key that
    // matches no item leaves the earlier key selected, so callers have to pass a name from the
    // box.
    void select (int moodId, const juce::String& key)
    {
        panel.moodBox.setSelectedId (moodId, juce::dontSendNotification);
        panel.updateDescription();
        for (int i = 0; i < panel.keyBox.getNumItems(); ++i)
            if (panel.keyBox.getItemText (i) == key)
                panel.keyBox.setSelectedId (panel.keyBox.getItemId (i), juce::dontSendNotification);
    }

    MoodPanelStandIn editor;
    MoodGeneratorComponent& panel = editor.panel;
};

TEST_F (MoodPanelPainting, LegendRowsAndKeyChipsLieWhereTheyAreDrawn)
{
    const auto image = snapshotOf (panel);

    // Three groups from y 206: a title and column headers above each, rows every 20 px.
    const std::pair<const char*, int> rowTops[] = {
        { "Space", 243 },  { "Forest", 263 }, { "Water", 283 }, { "Desert", 303 }, { "Night", 323 }, { "Aurora", 343 },
        { "Tribal", 405 }, { "Meadow", 425 }, { "Fog", 445 },   { "Smoke", 465 },  { "Sands", 485 }, { "Velvet", 547 },
        { "Noir", 567 },   { "Rust", 587 },   { "Glass", 607 }, { "Ember", 627 },
    };

    const auto& rows = panel.getMoodRowZones();
    // Has to hold before the loop, which uses one index for both lists.
    ASSERT_EQ (rows.size(), std::size (rowTops));
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ (rows[i].mood, rowTops[i].first);
        // Rows share x 21 and width 438, so they end at x 459. Inside a group the tops are 20 px
        // apart. Between groups they jump by 62, as from Aurora at 343 to Tribal at 405, which
        // leaves 42 px for the next title and headers.
        EXPECT_EQ (rows[i].area, juce::Rectangle<int> (21, rowTops[i].second, 438, 20)) << rows[i].mood;
    }
    EXPECT_EQ (rows.back().area.getBottom() + 1, 648) << "the last row ends at 648";

    // Key chips: each row's keys in the table's order, from x 333, one after another with a
    // comma between, each over ink of its key.
    const auto& chips = panel.getKeyZones();
    // Runs on across rows and groups: the chip zones form one flat list in the order of the table.
    size_t chip = 0;
    for (const auto& group : MoodPanelTables::legendGroups())
    {
        for (const auto& row : group.rows)
        {
            SCOPED_TRACE (row.mood);
            const auto rowZone =
                std::find_if (rows.begin(), rows.end(), [&] (const auto& r) { return r.mood == row.mood; });
            // 0 marks the start of a row, where the chip has to begin at x 333; later chips are
            // compared with the right edge of the one before.
            auto previousRight = 0;

            for (const auto& key : MoodPanelTables::legendKeys (row))
            {
                // Stops the test before the index can run past the zones when the table lists more
                // keys than the panel has chips.
                ASSERT_LT (chip, chips.size());
                const auto& zone = chips[chip++];
                EXPECT_EQ (zone.mood, row.mood);
                EXPECT_EQ (zone.key, key);
                EXPECT_EQ (zone.area.getY(), rowZone->area.getY());
                EXPECT_EQ (zone.area.getHeight(), 20);
                if (previousRight == 0)
                    EXPECT_EQ (zone.area.getX(), 333);
                else
                    EXPECT_GT (zone.area.getX(), previousRight) << key << ": a comma lies between chips";
                EXPECT_GE (zone.area.getWidth(), key.length() * 5) << key;
                previousRight = zone.area.getRight();

                // The chip is shrunk by 2 px at the sides and 3 px at top and bottom, so ink at
                // its edges, such as a neighbouring comma, can't count as the key.
                const auto ink = brightestIn (image, zone.area.reduced (2, 3));
                EXPECT_GT (ink.getPerceivedBrightness(), 0.5f) << key << " is drawn in its chip";
            }
            EXPECT_LE (previousRight, rowZone->area.getRight());
        }
    }
    // Together with the check inside the loop this makes the match exact: no zone is left without
    // a key in the table.
    EXPECT_EQ (chip, chips.size());
}

TEST_F (MoodPanelPainting, SelectedRowAndKeyStandOut)
{
    select (4, "E"); // Desert
    const auto image = snapshotOf (panel);
    const auto& rows = panel.getMoodRowZones();

    for (const auto& row : rows)
    {
        // Only the selected row has a band; the others show the bare body at the sampled point.
        const auto expected = row.mood == "Desert" ? over (kPanelBody, juce::Colour (0x8a45475au)) : kPanelBody;
        EXPECT_TRUE (pixelMatches (image, row.area.getRight() - 4, row.area.getCentreY(), juce::Colour (expected)))
            << row.mood;
    }

    const auto desertBand = over (kPanelBody, juce::Colour (0x8a45475au));
    for (const auto& chip : panel.getKeyZones())
    {
        // Desert stands for the selected row and Forest for the unselected ones; the remaining
        // rows are passed over.
        if (chip.mood != "Desert" && chip.mood != "Forest")
            continue;

        SCOPED_TRACE (chip.mood + " " + chip.key);
        const auto ground = chip.mood == "Desert" ? desertBand : kPanelBody;
        // Three cases: keys of an unselected row are drawn at 80 % alpha, the selected key in the
        // almost opaque text colour, and the other keys of the selected row at full strength.
        const auto colour = chip.mood != "Desert" ? juce::Colour (kSuccess).withMultipliedAlpha (0.8f)
                            : chip.key == "E"     ? juce::Colour (0xebcdd6f4u)
                                                  : juce::Colour (kSuccess);
        // The brightest pixel is the one the glyph covers best, but thin strokes may not cover it
        // fully, hence the wide tolerance of 14.
        EXPECT_TRUE (coloursNear (brightestIn (image, chip.area), juce::Colour (over (ground, colour)), 14))
            << brightestIn (image, chip.area).toDisplayString (true);
    }

    // The header, the body and the border.
    const PixelProbe frame[] = {
        { "header band", 240, 4, kBackground },
        { "body below the header", 240, 58, kPanelBody },
        { "border, left", 1, 300, kMutedOutline },
        { "border, bottom", 240, 670, kMutedOutline },
    };
    expectPixels (image, frame);
}

TEST_F (MoodPanelPainting, OptionTogglesShowTheirStateInTheirAccent)
{
    struct State
    {
        const char* name;
        bool on, enabled, over, down;
    };
    const State states[] = {
        { "off", false, true, false, false },          { "off, over", false, true, true, false },
        { "off, down", false, true, true, true },      { "on", true, true, false, false },
        { "on, down", true, true, true, true },        { "off, disabled", false, false, false, false },
        { "on, disabled", true, false, false, false },
    };

    // The background each state should get. When on, hovering changes nothing and pressing darkens
    // the fill a little. When off, pressed is tested before hover because the pressed states have
    // over set as well; the accent is mixed in at 10 % for hover and 6 % at rest. Disabling scales
    // the alpha to 0.48 in either case.
    const auto fillOf = [] (const State& s, juce::Colour accent)
    {
        juce::Colour fill;
        if (s.on)
            fill = juce::Colour (kSurface).interpolatedWith (juce::Colour (kMutedOutline), 0.28f);
        if (s.on && s.down)
            fill = fill.darker (0.08f);
        if (!s.on)
            fill = s.down   ? juce::Colour (kSurfacePressed)
                   : s.over ? juce::Colour (kSurfaceHover).interpolatedWith (accent, 0.1f)
                            : juce::Colour (kSurface).interpolatedWith (accent, 0.06f);
        return fill.withMultipliedAlpha (s.enabled ? 1.0f : 0.48f);
    };

    const std::pair<juce::TextButton*, juce::uint32> buttons[] = {
        { &panel.fifthOfFifthButton, 0xfff9e2af },
        { &panel.tritoneSubButton, 0xffcba6f7 },
        { &panel.chromaticMediantButton, 0xffcba6f7 },
        { &panel.slashChordsButton, 0xff94e2d5 },
    };

    ImageGallery gallery;
    for (const auto& [button, accentValue] : buttons)
    {
        const auto accent = juce::Colour (accentValue);
        const auto onText = accent.interpolatedWith (juce::Colour (kText), 0.52f);
        const auto offText = juce::Colour (kSecondaryText).interpolatedWith (accent, 0.4f);

        for (const auto& s : states)
        {
            SCOPED_TRACE (button->getButtonText() + ", " + s.name);
            // On and enabled are read from the button itself, while over and down are passed to
            // the drawing calls, so hover and press need no pointer.
            button->setToggleState (s.on, juce::dontSendNotification);
            button->setEnabled (s.enabled);

            const auto width = button->getWidth();
            const auto height = button->getHeight();
            // Starts out transparent, so the fill's own alpha can be compared, which is how the
            // disabled states differ.
            juce::Image image (juce::Image::ARGB, width, height, true);
            {
                juce::Graphics g (image);
                button->getLookAndFeel().drawButtonBackground (g, *button, {}, s.over, s.down);
            }
            const auto fill = fillOf (s, accent);
            EXPECT_TRUE (coloursNear (image.getPixelAt (width - 12, 4), fill, 3))
                << image.getPixelAt (width - 12, 4).toDisplayString (true);
            // (14, 14) is the middle of the marker. A ring is hollow there and shows the fill; a
            // dot shows the accent, undimmed even when the button is disabled.
            EXPECT_TRUE (coloursNear (image.getPixelAt (14, 14), s.on ? accent : fill, 3))
                << "a dot when on, a ring when off";

            // The text alone on black: its fully covered pixels carry the state's text colour.
            juce::Image text (juce::Image::ARGB, width, height, true);
            {
                juce::Graphics g (text);
                g.fillAll (juce::Colours::black);
                button->getLookAndFeel().drawButtonText (g, *button, s.over, s.down);
            }
            const auto ink = (s.on ? onText : offText).withMultipliedAlpha (s.enabled ? 1.0f : 0.45f);
            // Looks from x 22 to 8 px before the right edge. The text colour is blended over black
            // first, because a disabled label has an alpha of 0.45.
            EXPECT_TRUE (coloursNear (brightestIn (text, { 22, 0, width - 30, height }),
                                      juce::Colours::black.overlaidWith (ink), 8));
            EXPECT_LT (brightestIn (text, { 0, 0, 21, height }).getPerceivedBrightness(), 0.01f)
                << "the marker's place stays clear of text";

            // Drawn again at double size on the panel's body colour, for the saved picture only;
            // the checks above use the plain images.
            juce::Image tile (juce::Image::ARGB, width * 2, height * 2, true);
            {
                juce::Graphics g (tile);
                g.addTransform (juce::AffineTransform::scale (2.0f));
                g.fillAll (juce::Colour (kPanelBody));
                button->getLookAndFeel().drawButtonBackground (g, *button, {}, s.over, s.down);
                button->getLookAndFeel().drawButtonText (g, *button, s.over, s.down);
            }
            gallery.add (juce::String (s.name), tile);
        }
        gallery.newRow();
        // The last state leaves the button disabled.
        button->setEnabled (true);
    }
    EXPECT_TRUE (gallery.save ("chord/mood-option-toggles").existsAsFile());
}

TEST_F (MoodPanelPainting, PicturesOfThreeMoods)
{
    struct Picture
    {
        const char* name;
        int moodId;
        const char* key;
        bool fifthOfFifth;
    };
    const Picture pictures[] = {
        { "space", 1, "C", false },
        { "desert", 4, "E", true },
        { "noir", 15, "D", false },
    };

    juce::Image previous;
    for (const auto& picture : pictures)
    {
        SCOPED_TRACE (picture.name);
        select (picture.moodId, picture.key);
        panel.fifthOfFifthButton.setToggleState (picture.fifthOfFifth, juce::dontSendNotification);

        // Takes the whole editor and cuts out the panel, so the picture shows it in its place on
        // the editor.
        const auto image = snapshotOf (editor).getClippedImage (MoodPanelStandIn::kPanelBounds);
        const auto file = savePng (image, juce::String ("chord/mood-panel-") + picture.name);
        ASSERT_TRUE (file.existsAsFile());
        // Loading the file again shows that it holds a readable image and wasn't merely created.
        EXPECT_TRUE (juce::ImageFileFormat::loadFrom (file).isValid());
        EXPECT_EQ (panel.moodDescriptionLabel.getText(), descriptionOf (panel.moodBox.getText()));
    }
}
} // namespace
