/*
 * Compares two JSON values by content, going down through arrays and objects until it reaches
 * plain values.
 */
#pragma once

#include <juce_core/juce_core.h>

namespace velmoran::test
{
/** JSON values that are equal whatever the order of their object keys (the framework compares
    objects by identity). */
inline bool sameJson (const juce::var& a, const juce::var& b)
{
    if (const auto* arrayA = a.getArray())
    {
        const auto* arrayB = b.getArray();
        if (arrayB == nullptr || arrayA->size() != arrayB->size())
            return false;

        // Order counts in arrays: [1, 2] and [2, 1] differ.
        for (int i = 0; i < arrayA->size(); ++i)
            if (! sameJson (arrayA->getReference (i), arrayB->getReference (i)))
                return false;

        return true;
    }

    if (auto* objectA = a.getDynamicObject())
    {
        auto* objectB = b.getDynamicObject();
        // With equal counts, finding each key of a in b also rules out extra keys in b.
        if (objectB == nullptr || b.isArray() || objectA->getProperties().size() != objectB->getProperties().size())
            return false;

        for (const auto& property : objectA->getProperties())
            if (! objectB->hasProperty (property.name) || ! sameJson (property.value, objectB->getProperty (property.name)))
                return false;

        return true;
    }

    // The framework's comparison converts between types, so without the type checks 1 would equal
    // "1" or true.
    return a.isString() == b.isString() && a.isBool() == b.isBool() && a == b;
}
} // namespace velmoran::test
