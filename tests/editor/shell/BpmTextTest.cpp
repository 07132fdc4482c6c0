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
