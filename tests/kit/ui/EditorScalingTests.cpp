// The editor's UI scale: window sizes, limits, the preset menu and the saved scale.

#include "kit/ui/EditorScaling.h"

#include "tests/editor/support/MessageLoop.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using tarvik::EditorScaling;
using tarvik::EditorScalingConfig;
using tarvik::SettingsStore;

// These tests run the scaling against a bare component and constrainer, then read the results from
// the component's bounds, the constrainer's limits, the button text and the settings store. The
// fixture and the scaling under test each open the store by this one name, so a test can plant a
// scale beforehand and read back what was written. A saved scale has to be in the store before
// start(), which picks it up and sizes the editor. After that, applyScale() resizes at once, while
// saving waits for the timer, a flush or destruction.
constexpr const char* kStoreName = "TARVIK/ScalingTest";

// An editor window stand-in with its own constrainer, in a fresh HOME per test.
struct ScalingFixture : public testing::Test
{
    // Declared first, so the temporary HOME is in place before the store is constructed and
    // outlasts the members below it.
    velmoran::test::ScopedTestHome home;
    juce::Component editor;
    juce::ComponentBoundsConstrainer constrainer;
    SettingsStore store{kStoreName};

    // The scaling takes the editor and constrainer by reference. Tests keep the returned pointer
    // in a local, which is destroyed before the fixture's members.
    std::unique_ptr<EditorScaling> makeScaling (EditorScalingConfig config = {})
    {
        return std::make_unique<EditorScaling> (editor, constrainer, kStoreName, config);
    }

    std::unique_ptr<EditorScaling> startScaling (EditorScalingConfig config = {})
    {
        auto scaling = makeScaling (config);
        scaling->start();
        return scaling;
    }

    juce::var savedScale() const { return store.getProperty ("ui", "scale"); }
};

struct SavedScaleCase
{
    const char* name;
    // Typed as var so that a case can also hold text or a boolean, not just a number.
    juce::var saved; // void: nothing saved
    int width;
    int height;
    const char* text;
};

class SavedScale : public ScalingFixture, public testing::WithParamInterface<SavedScaleCase>
{
};

TEST_P (SavedScale, OpensTheEditorAtTheSavedSizeOrTheDefault)
{
    const auto& param = GetParam();
    if (!param.saved.isVoid())
    {
        // Must come before startScaling(), because the saved value is read while starting.
        ASSERT_TRUE (store.setProperty ("ui", "scale", param.saved));
    }

    auto scaling = startScaling();

    EXPECT_EQ (editor.getWidth(), param.width);
    EXPECT_EQ (editor.getHeight(), param.height);
    EXPECT_EQ (scaling->getButtonText(), juce::String (param.text));
}

// The two limits behave differently: 3.0 falls back to the default 600 x 860, while 0.2 is raised
// to the minimum 0.5, giving 300 x 430. The text "1.5" is refused rather than converted, otherwise
// the width would be 900. The case names become part of the test names, so they may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (EditorScaling, SavedScale,
                          testing::Values (SavedScaleCase{"Nothing", juce::var(), 600, 860, "UI 100%"},
                                           SavedScaleCase{"Preset", 1.15, 690, 989, "UI 115%"},
                                           SavedScaleCase{"Largest", 2.0, 1200, 1720, "UI 200%"},
                                           SavedScaleCase{"AboveMaximum", 3.0, 600, 860, "UI 100%"},
                                           SavedScaleCase{"BelowMinimum", 0.2, 300, 430, "UI 50%"},
                                           SavedScaleCase{"Zero", 0.0, 600, 860, "UI 100%"},
                                           SavedScaleCase{"Negative", -1.0, 600, 860, "UI 100%"},
                                           SavedScaleCase{"Text", "1.5", 600, 860, "UI 100%"},
                                           SavedScaleCase{"Boolean", true, 600, 860, "UI 100%"}),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST_F (ScalingFixture, EveryPresetGivesItsWindowSize)
{
    struct Preset
    {
        double scale;
        int width;
        int height;
    };
    const Preset presets[] = {{0.75, 450, 645},  {0.9, 540, 774},  {1.0, 600, 860},    {1.15, 690, 989},
                              {1.25, 750, 1075}, {1.5, 900, 1290}, {1.75, 1050, 1505}, {2.0, 1200, 1720}};

    auto scaling = startScaling();

    for (const auto& preset : presets)
    {
        scaling->applyScale (preset.scale);
        EXPECT_EQ (editor.getWidth(), preset.width) << preset.scale;
        EXPECT_EQ (editor.getHeight(), preset.height) << preset.scale;
        EXPECT_EQ (scaling->getButtonText(), "UI " + juce::String (juce::roundToInt (preset.scale * 100)) + "%");
    }
}

TEST_F (ScalingFixture, StartSetsTheLimitsAndAspectRatioAndKeepsThePosition)
{
    editor.setTopLeftPosition (30, 40);
    auto scaling = makeScaling();

    // Nothing is applied before the editor starts the scaling.
    scaling->applyScale (1.5);
    // The component was never given a size, so a width of 0 shows that the call above left it
    // alone.
    EXPECT_EQ (editor.getWidth(), 0);
    EXPECT_FALSE (scaling->isReady());

    scaling->start();
    EXPECT_TRUE (scaling->isReady());
    // The limits are the default 600 x 860 times the smallest and largest scale: 0.5 gives 300 x
    // 430 and 2.0 gives 1200 x 1720.
    EXPECT_EQ (constrainer.getMinimumWidth(), 300);
    EXPECT_EQ (constrainer.getMaximumWidth(), 1200);
    EXPECT_EQ (constrainer.getMinimumHeight(), 430);
    EXPECT_EQ (constrainer.getMaximumHeight(), 1720);
    EXPECT_DOUBLE_EQ (constrainer.getFixedAspectRatio(), 600.0 / 860.0);
    // The 1.5 requested before start() is dropped, not remembered; otherwise the size here would
    // be 900 x 1290.
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (30, 40, 600, 860));
    EXPECT_FALSE (scaling->isApplying());
}

TEST_F (ScalingFixture, ShowsThePercentOfTheActualWidth)
{
    auto scaling = startScaling();

    // 661 / 600 is about 1.1017, so the label rounds to 110% while getCurrentScale() keeps the
    // unrounded ratio.
    scaling->applyScale (661.0 / 600.0);

    EXPECT_EQ (editor.getWidth(), 661);
    EXPECT_EQ (scaling->getButtonText(), "UI 110%");
    EXPECT_DOUBLE_EQ (scaling->getCurrentScale(), 661.0 / 600.0);
}

TEST_F (ScalingFixture, PresetMenuListsTicksAndLimitsThePresets)
{
    EditorScalingConfig config;
    // Lies between the presets 0.75 and 0.9, so exactly one item, 75%, must be disabled yet still
    // listed.
    config.minScale = 0.8;
    ASSERT_TRUE (store.setProperty ("ui", "scale", 1.15));
    auto scaling = startScaling (config);

    struct Item
    {
        int id;
        juce::String text;
        bool enabled;
        bool ticked;
    };
    std::vector<Item> items;
    const auto menu = scaling->createPresetMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back ({item.itemID, item.text, item.isEnabled, item.isTicked});
    }

    ASSERT_EQ (items.size(), 8u);
    const int percents[] = {75, 90, 100, 115, 125, 150, 175, 200};
    for (size_t i = 0; i < items.size(); ++i)
    {
        // Item ids are 1000 plus the percent, for example 1115 for 115%.
        EXPECT_EQ (items[i].id, 1000 + percents[i]);
        EXPECT_EQ (items[i].text, juce::String (percents[i]) + "%");
        EXPECT_EQ (items[i].enabled, percents[i] >= 80) << percents[i];
        EXPECT_EQ (items[i].ticked, percents[i] == 115) << percents[i];
    }

    // A width one pixel off a preset ticks nothing.
    scaling->applyScale (601.0 / 600.0);
    // 601 / 600 still rounds to 100%, so the tick cannot be decided from the rounded percent on
    // the button.
    const auto offPreset = scaling->createPresetMenu();
    for (juce::PopupMenu::MenuItemIterator it (offPreset); it.next();)
        EXPECT_FALSE (it.getItem().isTicked) << it.getItem().text;
}

TEST_F (ScalingFixture, SavesTheLastScaleOnFlushAndAtDestruction)
{
    auto scaling = startScaling();
    scaling->applyScale (1.25);
    scaling->applyScale (1.5);
    scaling->flushSettings();
    EXPECT_EQ (savedScale(), juce::var (1.5));

    // A change that the timer has not written yet is written when the editor closes.
    scaling->applyScale (0.75);
    // No messages are dispatched in this test, so the timer cannot fire and the store still holds
    // the flushed value.
    EXPECT_EQ (savedScale(), juce::var (1.5));
    scaling.reset();
    EXPECT_EQ (savedScale(), juce::var (0.75));
}

TEST_F (ScalingFixture, TheTimerSavesOnceTheScaleHasRestedForAQuarterSecond)
{
    auto scaling = startScaling();
    // Starting also schedules a save of the default scale. Waiting for it gives a known stored
    // value, so that a later write can be told apart from this one.
    ASSERT_TRUE (velmoran::test::waitUntil ([&] { return savedScale() == juce::var (1.0); }, 2000));

    // A drag applies scale after scale; only the last is written, once it has rested.
    const auto firstChange = juce::Time::getMillisecondCounter();
    auto lastChange = firstChange;
    for (const auto scale : {1.1, 1.2, 1.3})
    {
        // Read before the change is applied, so the time measured at the end is never shorter than
        // the real rest.
        lastChange = juce::Time::getMillisecondCounter();
        scaling->applyScale (scale);
        velmoran::test::runMessagesFor (60);
    }
    // Three steps of 60 ms take about 180 ms, less than the 250 ms rest, so the store must still
    // hold 1.0.
    EXPECT_EQ (savedScale(), juce::var (1.0))
        << "written " << (juce::Time::getMillisecondCounter() - firstChange) << " ms into the drag";

    ASSERT_TRUE (velmoran::test::waitUntil ([&] { return savedScale() == juce::var (1.3); }, 2000));
    // Shows that each change restarts the wait. Counted from the first change, the save would come
    // about 130 ms after the last one (250 - 120) and fail here. The unsigned subtraction stays
    // correct when the millisecond counter wraps.
    EXPECT_GE (juce::Time::getMillisecondCounter() - lastChange, 250u);
}

TEST_F (ScalingFixture, NothingIsWrittenBeforeStart)
{
    auto scaling = makeScaling();
    scaling->flushSettings();
    scaling.reset();
    // Checks for the file itself, since neither the flush nor the destructor may create it when
    // start() was never called.
    EXPECT_FALSE (store.getSettingsFile().exists());
}

TEST_F (ScalingFixture, AFailedWriteIsRetried)
{
    auto scaling = startScaling();
    scaling->applyScale (1.75);

    // A folder in place of the settings file makes every write fail.
    const auto file = store.getSettingsFile();
    // Works only while no settings file exists at this path, which holds because the timer has had
    // no chance to run since start().
    ASSERT_TRUE (file.createDirectory());
    scaling->flushSettings();
    EXPECT_TRUE (savedScale().isVoid());

    ASSERT_TRUE (file.deleteRecursively());
    // No new scale is applied in between, so this passes only if the failed flush left 1.75 marked
    // as unsaved.
    scaling->flushSettings();
    EXPECT_EQ (savedScale(), juce::var (1.75));
}
} // namespace
