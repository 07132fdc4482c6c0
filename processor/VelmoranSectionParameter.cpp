/*
 * Translates between the host's normalised value, a step index and the text shown for it. The
 * value itself lives in one atomic that the host side writes and reads, while the texts are worked
 * out on demand from a fresh copy of the section chain, so they follow renamed, added and removed
 * sections. Text to value and value to text share the same numbering: sections from 0, then one
 * step past the last section.
 */
#include "processor/VelmoranSectionParameter.h"

#include "processor/VelmoranProcessor.h"

#include <cstdlib>

namespace
{
juce::String stepText (const SectionMode::SectionChain& chain, int index)
{
    // With no sections index 0 already lands here, so the only step reads Auto-Advance.
    if (index >= static_cast<int> (chain.sections.size()))
        return VelmoranSectionParameter::kAutoAdvanceText;

    const auto name = chain.sections[static_cast<size_t> (index)].name.trim();
    return name.isNotEmpty() ? name : "Section " + juce::String (index + 1);
}

float valueOfStep (int step, int sectionCount)
{
    // Keeps the division below from dividing by zero.
    if (sectionCount < 1)
        return 0.0f;

    // With 4 sections step 1 gives 0.25; step 4 and anything above it give 1.0.
    return static_cast<float> (juce::jmin (step, sectionCount)) / static_cast<float> (sectionCount);
}
} // namespace

VelmoranSectionParameter::VelmoranSectionParameter (VelmoranProcessor& owner)
    : juce::RangedAudioParameter (juce::ParameterID { kParameterId, 1 }, "Section"), processor (owner)
{
}

VelmoranSectionParameter::~VelmoranSectionParameter() = default;

float VelmoranSectionParameter::getValue() const
{
    // Relaxed order is enough because no other data is published through this value.
    return value.load (std::memory_order_relaxed);
}

void VelmoranSectionParameter::setValue (float newValue)
{
    value.store (newValue, std::memory_order_relaxed);
}

float VelmoranSectionParameter::getDefaultValue() const
{
    return 0.0f;
}

int VelmoranSectionParameter::getNumSteps() const
{
    return processor.getSectionCountForAudio() + 1;
}

bool VelmoranSectionParameter::isDiscrete() const
{
    return true;
}

bool VelmoranSectionParameter::isBoolean() const
{
    return false;
}

juce::String VelmoranSectionParameter::getText (float normalisedValue, int) const
{
    const auto chain = processor.getSectionChain();
    const auto count = static_cast<int> (chain.sections.size());
    auto index = 0;

    // Rounds to the nearest step: with 4 sections 0.3 becomes 1.2 and so index 1, the second
    // section. The limit holds values outside 0 to 1 at the ends.
    if (count > 0)
        index = juce::jlimit (0, count, juce::roundToInt (static_cast<float> (count) * normalisedValue));

    return stepText (chain, index);
}

juce::StringArray VelmoranSectionParameter::getAllValueStrings() const
{
    const auto chain = processor.getSectionChain();
    juce::StringArray texts;

    // Runs one index past the last section, which stepText turns into the Auto-Advance entry.
    for (int i = 0; i <= static_cast<int> (chain.sections.size()); ++i)
        texts.add (stepText (chain, i));

    return texts;
}

float VelmoranSectionParameter::getValueForText (const juce::String& text) const
{
    const auto chain = processor.getSectionChain();
    const auto count = static_cast<int> (chain.sections.size());
    const auto trimmed = text.trim();

    // Tested before the names, so this text means the last step even if a section bears it as a
    // name.
    if (trimmed.equalsIgnoreCase (kAutoAdvanceText))
        return valueOfStep (count, count);

    // Names go before numbers, and the first of several equal names wins.
    for (int i = 0; i < count; ++i)
        if (chain.sections[static_cast<size_t> (i)].name.trim().equalsIgnoreCase (trimmed))
            return valueOfStep (i, count);

    // The leading decimal number names a section counting from 1, as the C library reads it.
    const auto number = std::strtol (trimmed.toRawUTF8(), nullptr, 10);
    // With 4 sections "3" gives step 2 and so 0.5, while "9" is capped at step 4, Auto-Advance.
    // The cap is applied before the narrowing to int.
    if (number > 0)
        return valueOfStep (static_cast<int> (juce::jmin<long> (number - 1, count)), count);

    return 0.0f;
}

const juce::NormalisableRange<float>& VelmoranSectionParameter::getNormalisableRange() const
{
    // Static because the caller receives a reference that must outlive the call.
    static const juce::NormalisableRange<float> range { 0.0f, 1.0f };
    return range;
}
