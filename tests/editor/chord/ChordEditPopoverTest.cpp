// The chord builder on an X display, driven with real input in both modes: every control that
// writes the draft changes the reported token, menus open inside the editor and write their
// choice, and the eight callbacks each fire once when they should.

#include "editor/chord/ChordEditPopover.h"
#include "editor/widgets/CustomLookAndFeel.h"
#include "kit/ui/PopupMenuPlacement.h"
#include "tests/editor/support/EditorTestKit.h"

using namespace velmoran::test;

namespace
{
// The panel where the editor puts it, with the editor's menu host beside it.
class Bench : public juce::Component
{
public:
    Bench()
    {
        setLookAndFeel (&lookAndFeel);
        addChildComponent (popover);
        addAndMakeVisible (host);
        setSize (600, 400);
        popover.setBounds (10, 50, 580, 335);

        popover.onApply = [this] (int index, const juce::String& token) { record ("apply", index, token); };
        popover.onInsert = [this] (int index, const juce::String& token, bool before)
        { record (before ? "before" : "after", index, token); };
        popover.onCancel = [this] { events.add ("cancel"); };
        popover.onDraftChanged = [this] (int index, const juce::String& token) { record ("draft", index, token); };
        popover.onUndoRedo = [this] (bool redo) { events.add (redo ? "redo" : "undo"); };
        popover.onModeChanged = [this] { events.add ("mode"); };
        popover.onPreviewStart = [this] { events.add ("preview start"); };
        popover.onPreviewStop = [this] { events.add ("preview stop"); };
    }

    ~Bench() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        setLookAndFeel (nullptr);
    }

    void record (const char* what, int index, const juce::String& token)
    {
        events.add (juce::String (what) + " " + juce::String (index) + " " + token);
    }

    juce::String takeEvents()
    {
        const auto text = events.joinIntoString (", ");
        events.clear();
        return text;
    }

    /** Sets the context the editor would and opens the panel on one token of it. */
    void openOn (const char* progression, int index, const char* key = "C", const char* scale = "Major")
    {
        popover.keyName = key;
        popover.scaleName = scale;
        popover.moodName = "Aurora";
        popover.contextTokens = parseProgressionTokens (progression);
        popover.contextIndex = index;
        popover.hasContext = true;
        popover.refreshScaleChordSuggestions();
        popover.refreshContextualSuggestions();
        popover.refreshScaleFitHighlights();
        popover.open (index, popover.contextTokens[(size_t)index], false);
    }

    juce::Component& control (const juce::String& id)
    {
        auto* found = popover.findChildWithID (id);
        jassert (found != nullptr);
        return *found;
    }

    juce::Button& button (const juce::String& id) { return dynamic_cast<juce::Button&> (control (id)); }

    /** The menu window open in the host, once one is. */
    juce::Component* openMenu()
    {
        juce::Component* menu = nullptr;
        waitUntil (
            [&]
            {
                for (auto* child : host.getChildren())
                    if (child->isVisible())
                        menu = child;

                return menu != nullptr;
            },
            2000);
        return menu;
    }

    /** The texts of the open menu's items, ticked ones in brackets. */
    juce::StringArray menuItems()
    {
        juce::StringArray texts;

        if (auto* menu = openMenu())
            for (auto* item : menu->getChildren())
                if (auto* accessible = item->getAccessibilityHandler())
                    texts.add (accessible->getCurrentState().isChecked() ? "[" + accessible->getTitle() + "]"
                                                                         : accessible->getTitle());

        return texts;
    }

    /** Clicks item number (from 1) of the open menu with the mouse, as a user would. */
    void chooseMenuItem (int number)
    {
        auto* menu = openMenu();
        ASSERT_NE (menu, nullptr);
        ASSERT_LE (number, menu->getNumChildComponents());
        auto& item = *menu->getChildComponent (number - 1);

        // Menus ignore a release in their first quarter second, and highlight under a resting pointer.
        runMessagesFor (260);
        movePointer (item, item.getLocalBounds().getCentre());
        runMessagesFor (120);
        click (item);
        waitUntil ([this] { return !isMenuOpen(); }, 2000);
        runMessagesFor (20);
    }

    bool isMenuOpen() const
    {
        for (auto* child : host.getChildren())
            if (child->isVisible())
                return true;

        return false;
    }

    CustomLookAndFeel lookAndFeel; // the editor's, which its children inherit
    ChordEditPopover popover;
    tarvik::PopupMenuPlacement::Host host;
    juce::StringArray events;
};

class ChordEditPopoverUi : public testing::Test
{
protected:
    void SetUp() override
    {
        VELMORAN_REQUIRE_DISPLAY();
        installTolerantXErrorHandler();
        window = std::make_unique<TestWindow> (bench);
    }

    void shoot (const juce::String& name)
    {
        window->settle();
        savePng (snapshotOf (bench), "chord/" + name);
    }

    Bench bench;
    std::unique_ptr<TestWindow> window;
};

TEST_F (ChordEditPopoverUi, EasyModeSuggestionsSlashLengthAndRest)
{
    bench.openOn ("C G F", 1);
    EXPECT_EQ (bench.takeEvents(), ""); // opening reports nothing
    ASSERT_TRUE (bench.popover.isVisible());
    shoot ("easy");

    // Seven scale degrees, five cards; the first card is the mood's best connection.
    const auto& suggestions = bench.popover.getContextualSuggestions();
    ASSERT_EQ (suggestions.size(), 7u);

    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (bench.control ("suggestion" + juce::String (i)).isVisible()) << i;

    auto& first = bench.button ("suggestion0");
    EXPECT_EQ (first.getTooltip(), "Best connection");

    const auto chosen = suggestions[0].root + suggestions[0].quality;
    click (first);
    EXPECT_EQ (bench.takeEvents(), "draft 1 " + chosen);
    EXPECT_TRUE (first.getToggleState());

    click (bench.button ("nextSlash"));
    EXPECT_EQ (bench.takeEvents(), "draft 1 " + chosen + "/C");
    click (bench.button ("previousSlash"));
    click (bench.button ("previousSlash"));
    EXPECT_EQ (bench.takeEvents(), "draft 1 " + chosen + ", draft 1 " + chosen + "/A#");

    // The slash menu: None, the scale's notes, the others; the current one ticked.
    rightClick (bench.button ("slash"));
    EXPECT_EQ (bench.menuItems().joinIntoString (" "), "None C D E F G A B C# D# F# G# [A#]");
    shoot ("easy-slash-menu");
    bench.chooseMenuItem (4);
    EXPECT_EQ (bench.takeEvents(), "draft 1 " + chosen + "/E");
    EXPECT_EQ (bench.button ("slash").getButtonText(), "E");
    EXPECT_FALSE (bench.popover.isVisible() && bench.button ("slash").isDown());

    // Length: steps, then the shortcut menu from the field, then typing and Return.
    click (bench.button ("longer"));
    click (bench.button ("shorter"));
    EXPECT_EQ (bench.takeEvents(), "draft 1 " + chosen + "/E:2, draft 1 " + chosen + "/E");

    auto& field = dynamic_cast<juce::TextEditor&> (bench.control ("length"));
    rightClick (field);
    EXPECT_EQ (bench.menuItems().joinIntoString (", "), "0.25 bar, 0.50 bar, [1 bar], 2 bars, 4 bars, 8 bars");
    shoot ("easy-length-menu");
    bench.chooseMenuItem (2);
    EXPECT_EQ (bench.takeEvents(), "draft 1 " + chosen + "/E:0.5");
    EXPECT_EQ (field.getText(), "0.5"); // the field has focus: the plain value

    click (field);
    pressKey (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
    typeText ("x3"); // the field takes only digits, "." and "T"
    EXPECT_EQ (bench.takeEvents(), "draft 1 " + chosen + "/E:3");
    pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (bench.takeEvents(), "apply 1 " + chosen + "/E:3");
    EXPECT_EQ (field.getText(), "3 bars");

    // REST: a rest keeps its length, drops slash and marker, and disables what it ignores.
    click (bench.button ("rest"));
    EXPECT_EQ (bench.takeEvents(), "draft 1 R:3");
    EXPECT_FALSE (bench.button ("holdToPreview").isEnabled());
    EXPECT_FALSE (bench.button ("nextSlash").isEnabled());
    EXPECT_TRUE (bench.button ("longer").isEnabled());
    EXPECT_FALSE (first.getToggleState());
    shoot ("easy-rest");

    rightClick (bench.button ("slash")); // no menu while resting
    runMessagesFor (50);
    EXPECT_FALSE (bench.isMenuOpen());

    click (bench.button ("suggestion1"));
    EXPECT_EQ (bench.takeEvents(), "draft 1 " + suggestions[1].root + suggestions[1].quality + "/E:3");
    EXPECT_TRUE (bench.button ("holdToPreview").isEnabled());
}

TEST_F (ChordEditPopoverUi, ExpertModePadsAndMenus)
{
    bench.openOn ("C Dm G", 1);
    click (bench.button ("expert"));
    EXPECT_EQ (bench.takeEvents(), "mode");
    EXPECT_TRUE (bench.popover.isExpertMode());
    EXPECT_FALSE (bench.control ("suggestion0").isVisible());
    EXPECT_TRUE (bench.control ("root0").isVisible());
    shoot ("expert");

    click (bench.button ("root9"));      // A
    click (bench.button ("character0")); // Maj
    click (bench.button ("color3"));     // 7
    click (bench.button ("character2")); // Min: the color starts again at None
    EXPECT_EQ (bench.takeEvents(), "draft 1 Am, draft 1 A, draft 1 A7, draft 1 Am");
    EXPECT_TRUE (bench.button ("root9").getToggleState());
    EXPECT_TRUE (bench.button ("color0").getToggleState());
    EXPECT_FALSE (bench.button ("color3").getToggleState());

    // "More": the minor colors without pads; the chosen one ticked next time.
    click (bench.button ("color6"));
    EXPECT_EQ (bench.menuItems().joinIntoString (" "), "7b5 6/9 maj9 11 maj11 13 13add11 13(#11) maj13");
    shoot ("expert-color-menu");
    bench.chooseMenuItem (7);
    EXPECT_EQ (bench.takeEvents(), "draft 1 Am13add11");
    EXPECT_TRUE (bench.button ("color6").getToggleState());
    EXPECT_EQ (bench.button ("color6").getTooltip(), "More colors; selected: 13add11");

    // Quick chords of the key, the draft's chord ticked when it is one of them.
    click (bench.button ("character2"));
    bench.takeEvents();
    click (bench.button ("quickChords"));
    EXPECT_EQ (bench.menuItems().joinIntoString (", "), "I C, ii Dm, iii Em, IV F, V G, [vi Am], viidim Bdim");
    shoot ("expert-quick-chords-menu");
    bench.chooseMenuItem (5);
    EXPECT_EQ (bench.takeEvents(), "draft 1 G");

    // Dismissing a menu changes nothing.
    click (bench.button ("quickChords"));
    ASSERT_NE (bench.openMenu(), nullptr);
    pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    waitUntil ([this] { return !bench.isMenuOpen(); }, 2000);
    runMessagesFor (50);
    EXPECT_EQ (bench.takeEvents(), "");

    // Off-key pads carry the off-key text colour; in-key ones the normal one.
    EXPECT_EQ (bench.button ("root6").findColour (juce::TextButton::textColourOffId), juce::Colour (0xdbfab387));
    EXPECT_EQ (bench.button ("root5").findColour (juce::TextButton::textColourOffId), juce::Colour (0xffcdd6f4));
    EXPECT_EQ (bench.button ("root6").getTooltip(), "F# is outside C Major");

    // A new key from the host re-marks the pads and re-titles the quick chords.
    bench.popover.keyName = "G";
    bench.popover.refreshScaleChordSuggestions();
    bench.popover.refreshScaleFitHighlights();
    EXPECT_EQ (bench.button ("quickChords").getButtonText(), "Quick chords in G Major");
    EXPECT_EQ (bench.button ("root5").findColour (juce::TextButton::textColourOffId), juce::Colour (0xdbfab387));
    EXPECT_EQ (bench.button ("root6").findColour (juce::TextButton::textColourOffId), juce::Colour (0xffcdd6f4));
    EXPECT_EQ (bench.takeEvents(), "");

    click (bench.button ("easy"));
    click (bench.button ("easy")); // the active tab stays on and still reports
    EXPECT_EQ (bench.takeEvents(), "mode, mode");
    EXPECT_FALSE (bench.popover.isExpertMode());
    EXPECT_TRUE (bench.button ("easy").getToggleState());
}

TEST_F (ChordEditPopoverUi, PreviewApplyCancelInsertAndKeys)
{
    bench.openOn ("C G F", 2);
    auto& hold = bench.button ("holdToPreview");
    const auto centre = hold.getLocalBounds().getCentre();

    drag (hold, centre, centre.translated (5, 0), 3);
    EXPECT_EQ (bench.takeEvents(), "preview start, preview stop");

    // Return while held ends the audition before the chord is applied; the release adds nothing.
    struct ReturnWhileHeld : juce::MouseListener
    {
        void mouseDrag (const juce::MouseEvent&) override
        {
            if (!sent)
            {
                sent = true;
                pressKey (juce::KeyPress (juce::KeyPress::returnKey));
            }
        }

        bool sent = false;
    } returner;

    hold.addMouseListener (&returner, false);
    drag (hold, centre, centre.translated (5, 0), 3);
    hold.removeMouseListener (&returner);
    EXPECT_EQ (bench.takeEvents(), "preview start, preview stop, apply 2 F");

    click (bench.button ("apply"));
    EXPECT_EQ (bench.takeEvents(), "apply 2 F");

    // The editor hands undo and redo to its own draft history.
    pressKey (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0));
    pressKey (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0));
    pressKey (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier, 0));
    EXPECT_EQ (bench.takeEvents(), "undo, redo");

    // The panel never shows "+ Before" and "+ After"; put them in the header where a click can
    // reach them.
    int x = 25;

    for (const auto* id : {"insertBefore", "insertAfter"})
    {
        bench.control (id).setBounds (x, 8, 70, 29);
        bench.control (id).setVisible (true);
        click (bench.button (id));
        x += 80;
    }

    EXPECT_EQ (bench.takeEvents(), "before 2 F, after 2 F");

    click (bench.button ("cancel"));
    EXPECT_EQ (bench.takeEvents(), "cancel");
    EXPECT_FALSE (bench.popover.isVisible());

    // No chord selected: only Apply and Cancel; Apply reports the empty token.
    bench.popover.clearChordSelection();
    EXPECT_TRUE (bench.popover.isVisible());
    EXPECT_FALSE (bench.control ("rest").isVisible());
    shoot ("no-chord");
    click (bench.button ("apply"));
    EXPECT_EQ (bench.takeEvents(), "apply -1 ");

    bench.control ("insertBefore").setBounds (25, 8, 70, 29);
    bench.control ("insertBefore").setVisible (true);
    click (bench.button ("insertBefore"));
    EXPECT_EQ (bench.takeEvents(), "");
}

TEST_F (ChordEditPopoverUi, OwnDraftHistoryWhenTheHostKeepsNone)
{
    bench.popover.onUndoRedo = nullptr;
    bench.openOn ("Am7/G:2", 0);
    click (bench.button ("expert"));
    click (bench.button ("root7"));  // G
    click (bench.button ("color0")); // None
    bench.takeEvents();

    pressKey (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0));
    pressKey (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0));
    pressKey (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)); // nothing left
    EXPECT_EQ (bench.takeEvents(), "draft 0 Gm7/G:2, draft 0 Am7/G:2");
    EXPECT_TRUE (bench.button ("root9").getToggleState());

    pressKey (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ (bench.takeEvents(), "draft 0 Gm7/G:2");
    EXPECT_EQ (bench.popover.buildToken(), "Gm7/G:2");

    // A change after an undo drops the redo step.
    click (bench.button ("character1")); // Power
    pressKey (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ (bench.takeEvents(), "draft 0 G5/G:2");
}

//==============================================================================
// What the panel paints itself, probed at a few points of a 580 x 335 panel: the colours come
// from the panel's design, text is found by its ink (its colour where a glyph covers whole
// pixels, and how far it reaches).
constexpr juce::uint32 kPanelGround = 0xff181825;

/** Ink of one line of text: its colour near the expected one, and about as wide as the text. */
void expectText (const juce::Image& image, juce::Rectangle<int> area, const juce::String& text, const juce::Font& font,
                 juce::uint32 colour, int colourTolerance = 24, juce::uint32 ground = kPanelGround)
{
    SCOPED_TRACE (text);
    const auto ink = inkColumns (image, area, juce::Colour (ground));
    ASSERT_FALSE (ink.isEmpty()) << "no ink in " << area.toString();
    EXPECT_NEAR (ink.getLength(), font.getStringWidthFloat (text), 3.0)
        << "ink over " << ink.getStart() << " .. " << ink.getEnd();
    const auto brightest = brightestIn (image, area);
    EXPECT_TRUE (coloursNear (brightest, juce::Colour (over (ground, juce::Colour (colour))), colourTolerance))
        << "0x" << brightest.toDisplayString (true);
}

class ChordBuilderPainting : public ChordEditPopoverUi
{
protected:
    juce::Image paintedPanel (const juce::String& picture)
    {
        window->settle();
        auto image = snapshotOf (bench.popover);
        savePng (image, "chord/painted-" + picture);
        return image;
    }

    /** The panel as the editor opens it to insert a new chord at the index. */
    void openForInsert (const char* progression, int index, const char* token)
    {
        bench.openOn (progression, 0);
        bench.popover.contextIndex = index;
        bench.popover.hasContext = false;
        bench.popover.open (index, parseProgressionToken (token), true);
    }

    static void expectFrame (const juce::Image& image)
    {
        const PixelProbe frame[] = {
            {"header band under the buttons", 180, 41, 0xff1e1e2e},
            {"body, left margin", 12, 200, kPanelGround},
        };
        expectPixels (image, frame);
        expectText (image, {25, 0, 160, 45}, "Chord Builder", juce::Font (22.0f, juce::Font::bold), 0xffcdd6f4, 8,
                    0xff1e1e2e);
    }

    static void expectColumnHeadings (const juce::Image& image)
    {
        expectText (image, {25, 52, 328, 18}, "HARMONY", juce::Font (12.0f, juce::Font::bold), 0xffcdd6f4);
        expectText (image, {370, 52, 185, 18}, "PERFORMANCE", juce::Font (12.0f, juce::Font::bold), 0xffcba6f7);
        EXPECT_TRUE (pixelMatches (image, 361, 200, juce::Colour (over (kPanelGround, juce::Colour (0x70585b70u)))))
            << "column divider";
    }
};

TEST_F (ChordBuilderPainting, NoChordSelectedShowsOnlyTheEmptyState)
{
    bench.popover.setVisible (true);
    bench.popover.clearChordSelection();
    const auto image = paintedPanel ("no-chord");

    expectFrame (image);
    const auto title = juce::Font (15.0f, juce::Font::bold);
    const auto hint = juce::Font (12.0f);
    expectText (image, {25, 73, 530, 20}, "No chord selected", title, 0xffbac2de);
    expectText (image, {25, 98, 530, 18}, "Choose a chord or add one from the timeline.", hint, 0xffa6adc8);
    EXPECT_NEAR (inkColumns (image, {25, 73, 530, 20}, juce::Colour (kPanelGround)).getStart(),
                 290 - title.getStringWidthFloat ("No chord selected") / 2, 3)
        << "centred";

    EXPECT_TRUE (inkColumns (image, {25, 52, 530, 18}, juce::Colour (kPanelGround)).isEmpty()) << "no headings";
    EXPECT_TRUE (pixelMatches (image, 361, 200, juce::Colour (kPanelGround))) << "no column divider";
}

TEST_F (ChordBuilderPainting, ExpertShowsTheRecipeAndWhetherItFitsTheKey)
{
    struct Case
    {
        const char* name;
        const char* progression;
        bool rest;
        const char* recipe;
        const char* fit;
        juce::uint32 fitColour;
    };
    const Case cases[]{
        {"in-key", "C Dm7 G", false, "D + Min + 7", "Fits C Major", 0xffcba6f7},
        {"outside", "C F# G", false, "F# + Maj", "Outside C Major", 0xfffab387},
        {"rest", "C F# G", true, "Silence", "Fits C Major", 0xffcba6f7},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        bench.openOn (c.progression, 1);
        if (!bench.popover.isExpertMode())
            click (bench.button ("expert"));
        if (c.rest)
            click (bench.button ("rest"));
        const auto image = paintedPanel (juce::String ("expert-") + c.name);

        expectFrame (image);
        expectColumnHeadings (image);

        // Chord (176 wide), separator, then recipe and fit line in the rest of the main column.
        EXPECT_GT (brightestIn (image, {25, 89, 176, 43}).getPerceivedBrightness(), 0.8f) << "the chord itself";
        EXPECT_TRUE (pixelMatches (image, 203, 110, juce::Colour (over (kPanelGround, juce::Colour (0x57585b70u)))))
            << "separator";
        expectText (image, {213, 89, 140, 22}, c.recipe, juce::Font (13.0f, juce::Font::bold), 0xebcdd6f4);
        expectText (image, {213, 111, 140, 21}, c.fit, juce::Font (10.0f), c.fitColour, 40);

        EXPECT_TRUE (pixelMatches (image, 279, 142, juce::Colour (over (kPanelGround, juce::Colour (0xe6fab387u)))))
            << "the outside-key legend's dot";
    }
}

TEST_F (ChordBuilderPainting, EasyShowsTheChordBetweenItsNeighbours)
{
    constexpr juce::uint32 kCurrentFill = 0x33cba6f7, kOtherFill = 0xff313244;

    struct Node
    {
        const char* label;
        int x; // the node's left edge; it spans 135 .. 174
        bool current;
    };
    struct Case
    {
        const char* name;
        std::function<void()> open;
        std::vector<Node> nodes;
    };
    const Case cases[]{
        {"middle chord",
         [this] { bench.openOn ("C G F", 1); },
         {{"PREVIOUS", 25, false}, {"REPLACE", 140, true}, {"NEXT", 255, false}}},
        {"first chord", [this] { bench.openOn ("C G F", 0); }, {{"REPLACE", 25, true}, {"NEXT", 198, false}}},
        {"new chord inserted at 2",
         [this] { openForInsert ("C G F", 2, "Am"); },
         {{"PREVIOUS", 25, false}, {"NEW", 140, true}, {"NEXT", 255, false}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.open();
        ASSERT_FALSE (bench.popover.isExpertMode());
        const auto image = paintedPanel (juce::String ("easy-") + juce::String (c.name).replaceCharacter (' ', '-'));

        expectFrame (image);
        expectColumnHeadings (image);
        expectText (image, {25, 181, 328, 12}, "SUGGESTIONS", juce::Font (9.5f), 0xb8bac2de, 40);

        const auto nodeWidth = (328 - ((int)c.nodes.size() - 1) * 18) / (int)c.nodes.size();
        for (size_t i = 0; i < c.nodes.size(); ++i)
        {
            const auto& node = c.nodes[i];
            SCOPED_TRACE (node.label);
            const auto fill = node.current ? over (kPanelGround, juce::Colour (kCurrentFill)) : kOtherFill;
            EXPECT_TRUE (pixelMatches (image, node.x + 4, 166, juce::Colour (fill))) << "node fill";
            EXPECT_TRUE (pixelMatches (image, node.x - 4, 166, juce::Colour (kPanelGround))) << "left of the node";

            const auto width = i + 1 < c.nodes.size() ? nodeWidth : 353 - node.x;
            const auto label = inkColumns (image, {node.x + 10, 137, width - 20, 11}, juce::Colour (fill));
            EXPECT_NEAR (label.getLength(), juce::Font (8.5f).getStringWidthFloat (node.label), 3.0);
            EXPECT_GT (brightestIn (image, {node.x + 10, 147, width - 20, 25}).getPerceivedBrightness(), 0.8f)
                << "the chord in the node";

            if (i + 1 < c.nodes.size())
            {
                const auto gap = juce::Rectangle<int> (node.x + nodeWidth + 4, 152, 10, 5);
                EXPECT_EQ (inkColumns (image, gap, juce::Colour (kPanelGround)).getLength(), gap.getWidth())
                    << "connector to the next node";
                EXPECT_TRUE (inkColumns (image, gap.withY (140), juce::Colour (kPanelGround)).isEmpty());
            }
        }
    }
}
} // namespace

namespace
{
// The editor may be closed while the length field still has the keyboard focus: the field's
// focus loss during the panel's destruction must not reach parts already destroyed.
TEST (ChordEditPopoverLifetime, DestroyedWhileTypingALength)
{
    VELMORAN_REQUIRE_DISPLAY();
    installTolerantXErrorHandler();

    juce::Component holder;
    holder.setSize (580, 335);
    auto popover = std::make_unique<ChordEditPopover>();
    holder.addAndMakeVisible (*popover);
    popover->setBounds (holder.getLocalBounds());
    int reports = 0;
    popover->onDraftChanged = [&reports] (int, const juce::String&) { ++reports; };
    popover->onApply = [&reports] (int, const juce::String&) { ++reports; };

    TestWindow window (holder);
    popover->open (0, parseProgressionToken ("C"), false);
    auto* field = dynamic_cast<juce::TextEditor*> (popover->findChildWithID ("length"));
    ASSERT_NE (field, nullptr);
    click (*field);
    typeText ("2");
    ASSERT_TRUE (field->hasKeyboardFocus (false));
    EXPECT_EQ (reports, 1);

    popover.reset();
    EXPECT_EQ (reports, 1);
}
} // namespace
