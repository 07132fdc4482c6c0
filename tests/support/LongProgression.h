#pragma once

#include <juce_core/juce_core.h>

#include <iterator>

namespace velmoran::test
{
/** A progression of rich chords (each one a full voicing search for the playable voicings)
    about that many bytes long: the size of a long session that compiles for tens of seconds. */
inline juce::String makeLongProgression (int bytes = 1200 * 1000)
{
    static constexpr const char* kChords[] { "Cmaj13#11", "Dm13#11", "G13#11", "Am13add11",
                                             "Fmaj13#11", "Bb13#11", "E13#11", "Ebm13#11" };
    juce::MemoryOutputStream text;

    for (size_t i = 0; static_cast<int> (text.getDataSize()) < bytes; ++i)
        text << kChords[i % std::size (kChords)] << ' ';

    return text.toString().trimEnd();
}

/** A progression of that many plain one-bar chords, four to five bytes each: cheap to compile,
    yet 300,000 of them make a document of about 1.4 MB. */
inline juce::String makeProgressionOfChords (int chords)
{
    static constexpr const char* kChords[] { "Cmaj7", "Am7", "Dm7", "G7" };
    juce::MemoryOutputStream text;

    for (int i = 0; i < chords; ++i)
        text << (i > 0 ? " " : "") << kChords[static_cast<size_t> (i) % std::size (kChords)];

    return text.toString();
}
} // namespace velmoran::test
