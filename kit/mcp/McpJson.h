#pragma once

#include <juce_core/juce_core.h>

namespace tarvik::McpJson
{

/** True for a plain JSON object (a juce::DynamicObject); false for arrays and anything else. */
bool isObject (const juce::var& value);

/** Sorts object members by name and turns whole finite doubles into 64-bit integers, so that
    equal projects give equal text; fails for values that JSON cannot carry. */
juce::Result canonicalise (const juce::var& value, juce::var& result);

/** The framework's multi-line JSON text with at most 15 decimal places (CR LF line breaks). */
juce::String toText (const juce::var& value);

/** The canonical object again, holding its own toText(): written out later (inside a response,
    at any indentation) it copies that text instead of formatting the whole tree anew. Neither
    it nor anything inside it may be changed afterwards; a clone() is a plain object again. */
juce::var withCanonicalText (const juce::var& canonicalObject, const juce::String& text);

/** The text's size in UTF-8 bytes, found at memory speed. */
size_t utf8Size (const juce::String& text);

/** SHA-256 of the text's UTF-8 bytes as 64 lower-case hexadecimal digits. */
juce::String contentRevision (const juce::String& text);

/** Not empty, at most 128 characters, no leading "." and only A-Z a-z 0-9 . _ - */
bool isSafeIdentifier (const juce::String& text);

bool readStringProperty (const juce::var& object, const juce::Identifier& name, juce::String& result);

/** Only JSON integers count: doubles (1.0 included) and every other type are refused. */
bool readIntegerProperty (const juce::var& object, const juce::Identifier& name, juce::int64& result);

} // namespace tarvik::McpJson
