// The recommended tempo as the header shows it.

#include "editor/BpmText.h"

#include <gtest/gtest.h>

TEST (BpmText, NormalisesTempoTexts)
{
    const std::pair<const char*, const char*> cases[] = {
        {"70-90 BPM", "70-90"},
        {"120 bpm", "120"},
        {"90 to 70", "70-90"},
        {"100-100", "100"},
        {"no tempo", ""},
        {"0", ""},
        {"120-90 bpm", "90-120"},
        {"  85  BPM ", "85"},
        {"60\xe2\x80\x93"
         "80",
         "60-80"},
        {"0-95", "95"},
        {"", ""},
        {"70-80-90", "70-80"},
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (bpmTextForEditor (juce::String::fromUTF8 (text)), juce::String (expected)) << text;
}

TEST (BpmText, KeepsOnlyTheDigits)
{
    EXPECT_EQ (digitsFromText ("a1b2 3"), "123");
    EXPECT_EQ (digitsFromText ("none"), "");
}

// Tempo texts come from saved sessions and the AI client: any text reads as a tempo or as
// nothing, exactly, however long its numbers and however many of them.
TEST (BpmText, HugeAndHostileTextsReadExactly)
{
    const auto longRun = juce::String::repeatedString ("9", 100000);
    const auto moreThanInt64 = juce::String ("18446744073709551617"); // 2^64 + 1

    const std::pair<juce::String, juce::String> cases[] = {
        {moreThanInt64 + " BPM", moreThanInt64},
        {"9223372036854775808-90", "90-9223372036854775808"},
        {"100000000000000000000-99999999999999999999", "99999999999999999999-100000000000000000000"},
        {"0000120-00090", "90-120"},
        {"000", ""},
        {"-5", "5"},
        {juce::String::fromUTF8 ("\xef\xbc\x91\xef\xbc\x92\xef\xbc\x90"),
         ""}, // full-width digits are no decimal digits
        {juce::String::repeatedString ("-", 50000) + "80" + juce::String::repeatedString ("-", 50000) + "60", "60-80"},
        {juce::String::repeatedString (juce::String::fromUTF8 ("\xe2\x80\x94"), 20000) + "70", "70"},
        {juce::String::repeatedString (" to ", 20000) + "88 to 66", "66-88"},
        {juce::String::repeatedString ("x", 200000), ""},
        {longRun, longRun},
        {longRun + "-1", "1-" + longRun},
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (bpmTextForEditor (text), expected) << text.substring (0, 60);

    EXPECT_EQ (digitsFromText (longRun + "a"), longRun);
}
