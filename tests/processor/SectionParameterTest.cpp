// The "Section" host parameter: steps that follow the section list, texts, values of texts, and
// a step count that the audio thread reads without the state lock.

#include "tests/processor/ProcessorTestSupport.h"
#include "tests/support/TestTime.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace velmoran::test;

namespace
{
// Fixture with a processor of its own for each test, so names and values set by one test don't
// reach the next.
class SectionParameterTest : public ::testing::Test
{
protected:
    // The ID has to name an existing parameter: findParameter answers null for an unknown one, and
    // the result is dereferenced at once.
    SectionParameterTest() : section (*findParameter (processor, "activeSection")) {}

    // Replaces the whole section list, so n names give n + 1 steps, the extra one being
    // Auto-Advance.
    void setNames (std::initializer_list<const char*> names) { processor.setSectionChain (makeChain (names)); }

    // Declared before the reference: members are initialised in this order, and the reference is
    // looked up in the finished processor.
    VelmoranProcessor processor;
    juce::RangedAudioParameter& section;
};
} // namespace

TEST_F (SectionParameterTest, IsADiscreteZeroToOneParameter)
{
    EXPECT_TRUE (section.isDiscrete());
    EXPECT_FALSE (section.isBoolean());
    EXPECT_EQ (section.getDefaultValue(), 0.0f);
    EXPECT_EQ (section.getNormalisableRange().start, 0.0f);
    EXPECT_EQ (section.getNormalisableRange().end, 1.0f);
    // No interval, so the range itself snaps nothing; the steps come from getNumSteps and the
    // rounding done when a value is read.
    EXPECT_EQ (section.getNormalisableRange().interval, 0.0f);

    // setValue stores what it is given, unclamped.
    section.setValue (1.7f);
    EXPECT_EQ (section.getValue(), 1.7f);
}

TEST_F (SectionParameterTest, TextsOfValues)
{
    // The unnamed middle section is shown by its one-based position, as "Section 2".
    setNames ({ "Intro", "", "Outro" });
    EXPECT_EQ (section.getNumSteps(), 4);

    // Four steps make the step 3 x value, rounded and limited to 0..3. 0.5 gives 1.5, so step 2
    // ("Outro"); 0.49 gives 1.47, so step 1; 3.0 gives 9, limited to 3; -0.2 gives -0.6, which
    // ends at step 0.
    const std::vector<std::pair<float, juce::String>> cases {
        { 0.0f, "Intro" },        { 0.5f, "Outro" }, { 0.49f, "Section 2" },
        { 1.0f, "Auto-Advance" }, { -0.2f, "Intro" }, { 3.0f, "Auto-Advance" },
    };

    // The maximum length of 3 is passed on purpose: the texts are expected whole, not cut to
    // "Aut".
    for (const auto& [value, text] : cases)
        EXPECT_EQ (section.getText (value, 3), text) << value;

    EXPECT_EQ (section.getAllValueStrings().joinIntoString ("|"), "Intro|Section 2|Outro|Auto-Advance");
}

TEST_F (SectionParameterTest, NamesAreShownTrimmed)
{
    setNames ({ "  Verse  " });
    EXPECT_EQ (section.getText (0.0f, 100), "Verse");
}

TEST_F (SectionParameterTest, ValuesOfTexts)
{
    setNames ({ "Intro", "", "Outro" });

    // A text's value is its step / 3. Names match without regard to case or outer spaces, and the
    // empty text matches the unnamed section. Otherwise leading digits count as a one-based
    // position: "2nd" is step 1, so 1/3, and "9" is limited to the last step. "Section 2" is only
    // a display text, not a stored name, so it ends at 0 like "Bridge".
    const std::vector<std::pair<juce::String, float>> cases {
        { "outro", 2.0f / 3.0f },     { "  Outro  ", 2.0f / 3.0f }, { "auto-advance", 1.0f },
        { "2", 1.0f / 3.0f },         { "2nd", 1.0f / 3.0f },       { "9", 1.0f },
        { "0", 0.0f },                { "Bridge", 0.0f },           { "Section 2", 0.0f },
        { "", 1.0f / 3.0f },          { "-3", 0.0f },
    };

    for (const auto& [text, value] : cases)
        EXPECT_FLOAT_EQ (section.getValueForText (text), value) << "'" << text << "'";
}

TEST_F (SectionParameterTest, RepeatedNamesPickTheFirst)
{
    // Five steps: the first "Verse" is step 1, so 1/4; the second would give 0.5.
    setNames ({ "A", "Verse", "Verse", "B" });
    EXPECT_FLOAT_EQ (section.getValueForText ("verse"), 0.25f);
}

TEST_F (SectionParameterTest, EmptyListHasOnlyAutoAdvance)
{
    // With one step, steps - 1 is 0 and can't serve as a divisor, so "Auto-Advance" has the value
    // 0 here instead of 1.
    EXPECT_EQ (section.getNumSteps(), 1);
    EXPECT_EQ (section.getText (0.3f, 100), "Auto-Advance");
    EXPECT_EQ (section.getAllValueStrings().joinIntoString ("|"), "Auto-Advance");
    EXPECT_EQ (section.getValueForText ("Auto-Advance"), 0.0f);
    EXPECT_EQ (section.getValueForText ("1"), 0.0f);
}

TEST_F (SectionParameterTest, StoredValueIsNotRescaledWhenTheListGrows)
{
    setNames ({ "A", "B" });
    section.setValue (0.5f);
    EXPECT_EQ (section.getCurrentValueAsText(), "B");

    {
        // An edit made the way the editor makes it: under the lock, then the mirror rebuilt.
        const juce::ScopedLock lock (processor.stateLock);
        processor.persistentState.sectionChain = makeChain ({ "A", "B", "C", "D" });
        processor.rebuildStateTreeLocked();
    }

    // The stored 0.5 is now read against five steps: 0.5 x 4 = 2 is "C", where 0.5 x 2 = 1 was
    // "B".
    EXPECT_EQ (section.getNumSteps(), 5);
    EXPECT_EQ (section.getCurrentValueAsText(), "C");
}

TEST_F (SectionParameterTest, StepCountNeedsNoStateLock)
{
    setNames ({ "A", "B", "C" });

    // The first promise tells the test that the lock is really held, the second tells the holder
    // to let go. Without the first, the step count could be read before the lock was taken and
    // prove nothing.
    std::promise<void> locked;
    std::promise<void> release;
    std::thread holder ([&] {
        const juce::ScopedLock lock (processor.stateLock);
        locked.set_value();
        release.get_future().wait();
    });
    locked.get_future().wait();

    // With another thread holding the state lock the step count is still answered.
    auto steps = std::async (std::launch::async, [&] { return section.getNumSteps(); });
    const auto answered =
        steps.wait_for (velmoran::test::waitLimit (std::chrono::seconds (3))) == std::future_status::ready;

    // Release and join come before the assertion, which returns on failure: destroying a joinable
    // thread ends the program, and the future's destructor waits for a call that may need the
    // lock.
    release.set_value();
    holder.join();

    ASSERT_TRUE (answered);
    EXPECT_EQ (steps.get(), 4);
}

TEST_F (SectionParameterTest, ProcessorReportsStepsValueAndStepAsTheEditorMirrorsThem)
{
    struct Case
    {
        int sections;
        float value;
        int expectedStep;
    };
    // The step is (steps - 1) x value rounded, halves to even, limited to the steps; the last
    // step (the section count) is Auto-Advance; one step (no sections) is always step 0.
    const Case cases[] = { { 0, 0.7f, 0 },  { 3, 0.0f, 0 },  { 3, 1.0f / 3.0f, 1 }, { 3, 0.5f, 2 },
                           { 3, 1.0f, 3 },  { 3, 1.6f, 3 },  { 3, -0.4f, 0 },      { 1, 0.25f, 0 },
                           { 1, 0.75f, 1 }, { 2, 0.75f, 2 } };

    ASSERT_TRUE (processor.hasSectionParameter());

    for (const auto& c : cases)
    {
        SectionMode::SectionChain chain;
        for (int i = 0; i < c.sections; ++i)
            chain.sections.push_back (makeSection ("S" + juce::String (i), "C"));
        processor.setSectionChain (chain);
        section.setValue (c.value);

        EXPECT_EQ (processor.getSectionParameterNumSteps(), c.sections + 1);
        // The value is reported as stored, so 1.6 stays 1.6 while its step is limited to 3.
        EXPECT_EQ (processor.getSectionParameterValue(), c.value);
        EXPECT_EQ (processor.getSectionParameterStep(), c.expectedStep) << c.sections << " sections, " << c.value;
    }
}
