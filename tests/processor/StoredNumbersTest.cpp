// Numbers in saved host state: any text reads as a number or 0, a number too long for an int
// saturates instead of wrapping round to some other, valid-looking value.

#include "processor/StoredNumbers.h"
#include "tests/processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace velmoran::test;

namespace
{
constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();
} // namespace

TEST (StoredNumbers, TextsReadAsTheFrameworkReadsThemButSaturate)
{
    // Leading spaces are skipped and reading stops at the first character that isn't a digit. Only
    // a minus counts as a sign, so "+5" is 0. The long numbers sit on both sides of the int
    // limits: 4294967297 is 2^32 + 1 and would wrap round to 1.
    const std::pair<const char*, int> cases[] = {
        {"12", 12},
        {"  -7x", -7},
        {"007", 7},
        {"", 0},
        {"abc", 0},
        {"+5", 0},
        {"2147483647", kMax},
        {"2147483648", kMax},
        {"4294967297", kMax},
        {"-2147483648", kMin},
        {"-2147483649", kMin},
        {"99999999999999999999999999", kMax},
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (StoredNumbers::intFromText (text), expected) << text;

    // Converting a double outside int's range is undefined in C++, so the limit has to be applied
    // before the cast. NaN lies on neither side and reads as 0.
    EXPECT_EQ (StoredNumbers::intFromVar (juce::var (1.0e300)), kMax);
    EXPECT_EQ (StoredNumbers::intFromVar (juce::var (-1.0e300)), kMin);
    EXPECT_EQ (StoredNumbers::intFromVar (juce::var (std::numeric_limits<double>::quiet_NaN())), 0);
    // The low 32 bits of 2^40 are all zero, so plain truncation would give 0.
    EXPECT_EQ (StoredNumbers::intFromVar (juce::var (static_cast<juce::int64> (1) << 40)), kMax);
    EXPECT_EQ (StoredNumbers::intFromVar (juce::var (-3)), -3);

    // A number is true when it isn't 0, even at the lower limit; words are compared without case
    // or outer spaces.
    EXPECT_TRUE (StoredNumbers::boolFromVar (juce::var ("-2147483648")));
    EXPECT_TRUE (StoredNumbers::boolFromVar (juce::var ("4294967296"))) << "not wrapped round to 0";
    EXPECT_TRUE (StoredNumbers::boolFromVar (juce::var (" Yes ")));
    EXPECT_FALSE (StoredNumbers::boolFromVar (juce::var ("0")));
    EXPECT_FALSE (StoredNumbers::boolFromVar (juce::var ("no")));
}

TEST (StoredNumbers, AHostStateWithOverlongNumbersRestoresWithoutPickingOtherValues)
{
    // 4294967297 wraps round to 1 (Bass) in the framework's reader; saturated, it is no mode
    // at all and the document falls back to All.
    VelmoranProcessor source;
    // Starting from a state the processor wrote keeps the other fields valid, so only the four
    // attributes changed below are under test.
    auto xml = blobXml (saveState (source));
    ASSERT_NE (xml, nullptr);
    auto* document = xml->getChildByName ("PersistentState");
    ASSERT_NE (document, nullptr);
    document->setAttribute ("outputLayerMode", "4294967297");
    document->setAttribute ("selectedSectionViewIndex", "-2147483648");
    document->setAttribute ("bodyLegato", "-2147483648");
    document->setAttribute ("moodBars", "99999999999999999999");

    VelmoranProcessor modern;
    const auto modernBlob = makeBlob (xml->toString (juce::XmlElement::TextFormat().singleLine()));
    modern.setStateInformation (modernBlob.getData(), static_cast<int> (modernBlob.getSize()));
    const auto restored = modern.copyPersistentState();
    EXPECT_EQ (restored.outputLayerMode, 0);
    EXPECT_EQ (restored.selectedSectionViewIndex, -1) << "read without overflow, then limited";
    EXPECT_TRUE (restored.bodyLegato);
    // Saturated but not limited further, unlike the view index above.
    EXPECT_EQ (restored.moodBars, kMax);

    // The older form has its fields directly on the root element, with no PersistentState child,
    // so it is restored along another path that must saturate as well.
    juce::XmlElement legacy ("Velmoran");
    legacy.setAttribute ("progression", "C G");
    legacy.setAttribute ("outputLayerMode", "4294967297");
    legacy.setAttribute ("bassOctave", "-99999999999");
    VelmoranProcessor older;
    const auto legacyBlob = makeBlob (legacy.toString (juce::XmlElement::TextFormat().singleLine()));
    older.setStateInformation (legacyBlob.getData(), static_cast<int> (legacyBlob.getSize()));
    const auto migrated = older.copyPersistentState();
    EXPECT_EQ (migrated.outputLayerMode, 0);
    // Migration keeps the saturated octave as it is.
    EXPECT_EQ (migrated.bassOctave, kMin);
}
