#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace juce
{
// Failure messages show paths instead of object bytes.
inline void PrintTo (const File& file, std::ostream* stream)
{
    *stream << file.getFullPathName().quoted().toStdString();
}

inline void PrintTo (const String& text, std::ostream* stream)
{
    *stream << text.quoted().toStdString();
}

inline void PrintTo (const StringArray& texts, std::ostream* stream)
{
    *stream << "{ " << texts.joinIntoString (", ").toStdString() << " }";
}
} // namespace juce
