/*
 * Writes a document's sections as portable JSON and reads them back. Import is checked in two
 * stages: the structure first, then each section's content and chord progression; the second stage
 * and applyValidatedProject use pointers that the first has proved valid. applyOwnExport makes its
 * own, looser checks instead. The internal validators return the first problem as text, or nullopt
 * when there is none, and the public functions turn that into a juce::Result. Both apply functions
 * collect all the sections before they change the state.
 */
#include "processor/PortableProject.h"

#include "engine/ChordEngine.h"
#include "processor/DocumentNames.h"

#include <cmath>

namespace PortableProject
{
namespace
{
constexpr int kMaxSections = VelmoranProcessor::kMaxSections;
constexpr int kMaxNameBytes = SectionMode::kMaxSectionNameBytes;
constexpr int kMaxScaleBytes = 256;
constexpr int kMaxProgressionBytes = 16384;
constexpr int kMaxProgressionTokens = 256;
constexpr int kMinBpm = 1;
constexpr int kMaxBpm = 999;
constexpr int kMinOctaveOffset = -4;
constexpr int kMaxOctaveOffset = 4;
constexpr double kTicksPerBar = 512.0;
// Measured in bars, not ticks: at 512 ticks to the bar it allows a deviation of about 0.0005 tick.
constexpr double kWholeBarTolerance = 1.0e-6;

bool isObject (const juce::var& value)
{
    return value.getDynamicObject() != nullptr && ! value.isArray();
}

// Looks at names only; required keys and value types are left to the caller. A value that is not
// an object also gives false, so it is reported as having unsupported fields.
bool hasOnlyPortableProperties (const juce::var& value, const juce::StringArray& allowed)
{
    if (! isObject (value))
        return false;

    for (const auto& property : value.getDynamicObject()->getProperties())
        if (! allowed.contains (property.name.toString()))
            return false;

    return true;
}

// JSON numbers written without fraction or exponent are the only integers: 1.0 is not one.
bool readPortableInteger (const juce::var& value, juce::int64& out)
{
    if (! value.isInt() && ! value.isInt64())
        return false;

    out = static_cast<juce::int64> (value);
    return true;
}

// A missing property arrives as void and fails the type test, so a caller that does not first test
// for the key makes it required.
bool isIntegerInRange (const juce::var& value, juce::int64 minimum, juce::int64 maximum)
{
    juce::int64 number = 0;
    return readPortableInteger (value, number) && number >= minimum && number <= maximum;
}

bool hasProperty (const juce::var& object, const char* key)
{
    // Callers must already know that the value is an object, as the pointer is used without a
    // test.
    return object.getDynamicObject()->hasProperty (key);
}

// A text that must stand as written: not blank, no outer whitespace, bounded in UTF-8 bytes.
bool isTightText (const juce::var& value, int maximumBytes)
{
    if (! value.isString())
        return false;

    const auto text = value.toString();
    const auto trimmed = text.trim();
    return trimmed.isNotEmpty() && trimmed == text && static_cast<int> (text.getNumBytesAsUTF8()) <= maximumBytes;
}

// Counts each step from separator to text, so a run of separators counts once: "C", two spaces,
// "Am", a line break and "F" give 3.
int countProgressionTokens (const juce::String& text)
{
    const auto isSeparator = [] (juce::juce_wchar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };

    int count = 0;
    bool inToken = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto separator = isSeparator (*p);

        if (! separator && ! inToken)
            ++count;

        inToken = ! separator;
    }

    return count;
}

bool isPortableRoot (const juce::String& root)
{
    const auto length = root.length();

    if (length < 1 || length > 2)
        return false;

    // Only the letter is raised to upper case, not the accidental: "bb" passes as a B with a flat,
    // while "BB" is refused.
    const auto letter = juce::CharacterFunctions::toUpperCase (root[0]);

    if (letter < 'A' || letter > 'G')
        return false;

    return length == 1 || root[1] == '#' || root[1] == 'b';
}

bool isPortableScaleName (const juce::String& name)
{
    for (auto* candidate : kPortableScaleNames)
        if (name == candidate)
            return true;

    return false;
}

// The match is exact, including case, whereas validateSectionProgression looks names up ignoring
// case.
bool isVoicingName (const juce::var& value)
{
    if (! value.isString())
        return false;

    for (auto* name : kVoicingNames)
        if (value.toString() == name)
            return true;

    return false;
}

std::optional<juce::String> validateScale (const juce::var& value)
{
    if (! value.isString() || value.toString().isEmpty())
        return "Section scale must be a non-empty string when provided.";

    const auto text = value.toString();

    if (static_cast<int> (text.getNumBytesAsUTF8()) > kMaxScaleBytes)
        return "Scale name is too long.";

    const auto trimmed = text.trim();

    // Without a space there would be no scale name to split off below.
    if (! trimmed.containsChar (' '))
        return "Scale must contain a root note and recognized scale name.";

    // Splitting at the first space keeps a scale name of several words whole: "C# Harmonic Minor"
    // gives "C#" and "Harmonic Minor".
    const auto root = trimmed.upToFirstOccurrenceOf (" ", false, false);
    const auto scaleName = trimmed.fromFirstOccurrenceOf (" ", false, false).trim();

    if (! isPortableRoot (root) || ! isPortableScaleName (scaleName))
        return "Scale is not recognized by Velmoran.";

    // Trimming has hidden outer whitespace and repeated spaces up to this point. Rebuilding the
    // text exposes them: "C", two spaces and "Major" split cleanly, but the result differs from "C
    // Major".
    if (text != root + " " + scaleName)
        return "Scale must use a single space between its root and scale name.";

    return std::nullopt;
}

std::optional<juce::String> validatePortableArrangement (const juce::var& arrangement)
{
    static const juce::StringArray allowedProperties { "bass_legato",    "body_legato",    "shimmer_legato",
                                                       "bass_add_octave", "bass_add_fifth", "body_add_root",
                                                       "body_add_fifth",  "body_with_shimmer", "bass_octave",
                                                       "body_octave",     "shimmer_mode",   "shimmer_octave" };
    static const juce::StringArray booleanProperties { "bass_legato",    "body_legato",   "shimmer_legato",
                                                       "bass_add_octave", "bass_add_fifth", "body_add_root",
                                                       "body_add_fifth",  "body_with_shimmer" };
    static const juce::StringArray shimmerModes { "Off", "Top", "Color", "Halo" };

    if (! hasOnlyPortableProperties (arrangement, allowedProperties))
        return "Arrangement contains unsupported fields.";

    auto* object = arrangement.getDynamicObject();

    // getProperty returns void for a missing key, and void is not a bool, so all these flags are
    // required. The numbers 0 and 1 are refused as well.
    for (const auto& key : booleanProperties)
        if (! object->getProperty (key).isBool())
            return "Arrangement " + key + " must be boolean.";

    for (auto* key : { "bass_octave", "body_octave" })
        if (! isIntegerInRange (object->getProperty (key), kMinOctaveOffset, kMaxOctaveOffset))
            return "Arrangement " + juce::String (key) + " must be an integer from -4 to 4.";

    const auto mode = object->getProperty ("shimmer_mode");

    // StringArray::contains is case-sensitive by default, so "off" is an invalid mode and does not
    // reach the test for "Off" below.
    if (! mode.isString() || ! shimmerModes.contains (mode.toString()))
        return "Arrangement shimmer_mode is invalid.";

    // A null shimmer_octave counts as absent.
    const auto shimmerOctave = object->getProperty ("shimmer_octave");

    // Whether the octave may be there depends on the mode: it is refused with "Off" and required
    // with the others.
    if (mode.toString() == "Off")
    {
        if (! shimmerOctave.isVoid())
            return "Arrangement shimmer_octave must be omitted when shimmer is Off.";
    }
    else if (! isIntegerInRange (shimmerOctave, kMinOctaveOffset, kMaxOctaveOffset))
    {
        return "Arrangement shimmer_octave must be an integer from -4 to 4.";
    }

    return std::nullopt;
}

std::optional<juce::String> validatePortableSection (const juce::var& section, int number)
{
    static const juce::StringArray sectionProperties { "name",          "progression",  "scale",
                                                       "bpm",           "bass_voicing", "body_voicing",
                                                       "shimmer_voicing", "arrangement" };

    const auto prefix = "Section " + juce::String (number);

    if (! hasOnlyPortableProperties (section, sectionProperties))
        return prefix + " contains unsupported fields.";

    auto* object = section.getDynamicObject();
    const auto name = object->getProperty ("name");

    if (! isTightText (name, kMaxNameBytes))
        return prefix + " has an invalid name.";

    // From here the name is known to be usable, so the messages about the progression quote it
    // instead of the section's number.
    const auto namedPrefix = "Section " + name.toString().trim();
    const auto progression = object->getProperty ("progression");

    if (! isTightText (progression, kMaxProgressionBytes))
        return namedPrefix + " has an invalid progression.";

    if (countProgressionTokens (progression.toString()) > kMaxProgressionTokens)
        return namedPrefix + " contains too many chords.";

    // scale and bpm may be left out, but a key that is present must hold a valid value; null is
    // refused here, unlike for shimmer_octave.
    if (hasProperty (section, "scale"))
        if (auto problem = validateScale (object->getProperty ("scale")))
            return problem;

    if (hasProperty (section, "bpm") && ! isIntegerInRange (object->getProperty ("bpm"), kMinBpm, kMaxBpm))
        return "Section BPM must be an integer from 1 to 999.";

    for (auto* key : { "bass_voicing", "body_voicing", "shimmer_voicing" })
        if (! isVoicingName (object->getProperty (key)))
            return "Section " + juce::String (key) + " is invalid.";

    const auto arrangement = object->getProperty ("arrangement");

    // Tested separately so that a missing arrangement gets its own message; the validator below
    // would report it as unsupported fields.
    if (! isObject (arrangement))
        return "Section arrangement is required.";

    return validatePortableArrangement (arrangement);
}

std::optional<juce::String> validatePortableVelmoranProject (const juce::var& project)
{
    static const juce::StringArray projectProperties { "activeSectionIndex", "sectionPlaybackMode", "sections" };

    if (! hasOnlyPortableProperties (project, projectProperties))
        return "Portable project contains unsupported fields.";

    auto* object = project.getDynamicObject();
    const auto sections = object->getProperty ("sections");
    const auto* sectionArray = sections.getArray();

    if (sectionArray == nullptr || sectionArray->isEmpty() || sectionArray->size() > kMaxSections)
        return "Portable project must contain 1 to 32 sections.";

    // Checked after the sections because their number is the upper bound: with 3 sections, 0 to 2
    // pass. applyValidatedProject relies on this when it indexes the list without clamping.
    juce::int64 activeIndex = 0;

    if (! readPortableInteger (object->getProperty ("activeSectionIndex"), activeIndex)
        || activeIndex < 0 || activeIndex >= sectionArray->size())
        return "Portable project activeSectionIndex is invalid.";

    if (const auto mode = object->getProperty ("sectionPlaybackMode"); ! mode.isVoid())
        if (! mode.isString() || (mode.toString() != "loopSection" && mode.toString() != "advanceSections"))
            return "Portable project sectionPlaybackMode is invalid.";

    // Stops at the first faulty section; the number passed on counts from 1 for the messages.
    for (int i = 0; i < sectionArray->size(); ++i)
        if (auto problem = validatePortableSection (sectionArray->getReference (i), i + 1))
            return problem;

    return std::nullopt;
}

// Needs a project whose sections property is an array, as both pointers are used without a test.
// The reference points into the project's own data, so the project must outlive its use.
const juce::Array<juce::var>& sectionsOf (const juce::var& project)
{
    return *project.getDynamicObject()->getProperty ("sections").getArray();
}

// A null shimmer_octave counts as absent; the section reader would take it as 0.
bool readPortableSection (const juce::var& json, SectionMode::SectionData& section, juce::String& error)
{
    const auto arrangement = json.getDynamicObject()->getProperty ("arrangement");
    auto* arrangementObject = arrangement.getDynamicObject();

    // A copy is needed only when the key is present and null; in the other cases the JSON is read
    // as it stands.
    if (arrangementObject == nullptr || ! arrangementObject->hasProperty ("shimmer_octave")
        || ! arrangementObject->getProperty ("shimmer_octave").isVoid())
        return SectionMode::SectionData::fromJson (json, section, error);

    // A juce::var shares its object by reference, so removing the property directly would alter
    // the caller's project. clone makes a deep copy, nested arrangement included.
    auto copy = json.clone();
    copy.getDynamicObject()->getProperty ("arrangement").getDynamicObject()->removeProperty ("shimmer_octave");
    return SectionMode::SectionData::fromJson (copy, section, error);
}
} // namespace

//==============================================================================
bool isProjectObject (const juce::var& project)
{
    return isObject (project);
}

// Exports the state as it is, without validating it. A state with no sections gives an empty
// array, which validateStructure refuses and applyOwnExport accepts.
juce::var exportProject (const VelmoranProcessor::PersistentState& state)
{
    juce::Array<juce::var> sections;

    for (const auto& section : state.sectionChain.sections)
        sections.add (section.toJson());

    auto* object = new juce::DynamicObject();
    juce::var project (object);
    object->setProperty ("activeSectionIndex", state.selectedSectionViewIndex);
    object->setProperty ("sectionPlaybackMode", SectionMode::sectionPlaybackModeText (state.sectionPlaybackMode));
    object->setProperty ("sections", sections);
    return project;
}

juce::Result validateStructure (const juce::var& project)
{
    if (auto problem = validatePortableVelmoranProject (project))
        return juce::Result::fail (*problem);

    return juce::Result::ok();
}

juce::Result validate (const juce::var& project, const juce::String& defaultDuration)
{
    // Must come first: sectionsOf and readPortableSection below rely on the object and array types
    // it establishes.
    if (auto structure = validateStructure (project); structure.failed())
        return structure;

    const auto& sections = sectionsOf (project);

    for (int i = 0; i < sections.size(); ++i)
    {
        // A fresh section for each turn keeps values of the previous one from carrying over where
        // the JSON has no key.
        SectionMode::SectionData section;
        juce::String error;

        if (! readPortableSection (sections.getReference (i), section, error))
            return juce::Result::fail ("Section " + juce::String (i + 1) + ": " + error);

        if (auto check = validateSectionProgression (section, defaultDuration); check.failed())
            return juce::Result::fail ("Section " + section.name.trim() + ": " + check.getErrorMessage());
    }

    return juce::Result::ok();
}

juce::Result validateSectionProgression (const SectionMode::SectionData& section, const juce::String& defaultDuration)
{
    // The table positions are cast to the engine's enums below, so the order of both name tables
    // must match the enum values.
    auto bassMotion = indexOfNameIgnoringCase (kBassMotionNames, section.bassMotion);
    auto voicing = indexOfNameIgnoringCase (kVoicingNames, section.bodyVoicing);

    // An unknown name does not fail the section. The index -1 is replaced by the balanced or
    // smooth entry, as it must not reach the casts.
    if (bassMotion < 0)
        bassMotion = kBalancedBassMotionIndex;

    if (voicing < 0)
        voicing = kSmoothVoicingIndex;

    ChordEngine engine;
    const auto chords = engine.parseProgression (section.progression,
                                                 section.baseOctave,
                                                 static_cast<InversionType> (voicing),
                                                 defaultDuration,
                                                 static_cast<BassMotionMode> (bassMotion));

    if (! engine.unrecognisedTokens.isEmpty())
    {
        // Duplicates are removed with case respected, so each spelling is listed once. The count
        // that is left picks the wording: one token recorded three times is reported in the
        // singular.
        auto tokens = engine.unrecognisedTokens;
        tokens.removeDuplicates (false);
        return juce::Result::fail ("invalid chord progression token" + juce::String (tokens.size() == 1 ? ": " : "s: ")
                                   + tokens.joinIntoString (", "));
    }

    double totalTicks = 0.0;

    for (const auto& chord : chords)
        totalTicks += chord.durationTicks;

    // For example, four chords of 128 ticks make 512 ticks, or 1 bar, and pass; three make 384
    // ticks, or 0.75 bar, which is 0.25 away from the nearest whole number and fails.
    const auto bars = totalTicks / kTicksPerBar;

    // Zero needs its own test, since it is a whole number and would pass the rounding test.
    // Infinite and NaN totals are ruled out before rounding.
    if (chords.empty() || ! std::isfinite (bars) || ! (bars > 0.0)
        || std::abs (bars - std::round (bars)) >= kWholeBarTolerance)
        return juce::Result::fail ("chord durations must total an integer number of bars");

    return juce::Result::ok();
}

// Call this only with a project that validate or validateStructure has accepted: reading errors
// are ignored and the active index is used unclamped.
void applyValidatedProject (const juce::var& project, VelmoranProcessor::PersistentState& state)
{
    auto* object = project.getDynamicObject();
    std::vector<SectionMode::SectionData> sections;

    for (const auto& json : sectionsOf (project))
    {
        SectionMode::SectionData section;
        juce::String ignored;
        readPortableSection (json, section, ignored);
        sections.push_back (section);
    }

    // The result of the parse is not tested, so mode starts with a definite value.
    auto mode = SectionMode::SectionPlaybackMode::loopSection;
    SectionMode::parseSectionPlaybackMode (object->getProperty ("sectionPlaybackMode"), mode);

    const auto selected = static_cast<int> (object->getProperty ("activeSectionIndex"));

    // The chain is stored before applySectionToState runs, because the selected section is taken
    // from the state itself; the local list is empty after the move.
    state.sectionChain.sections = std::move (sections);
    state.selectedSectionViewIndex = selected;
    state.sectionPlaybackMode = mode;
    VelmoranProcessor::applySectionToState (state, state.sectionChain.sections[static_cast<size_t> (selected)]);
}
// Accepts more than validate does: property names, scales and chord progressions are not checked,
// so a document whose progression does not fill whole bars can still be restored.
juce::Result applyOwnExport (const juce::var& project, VelmoranProcessor::PersistentState& state)
{
    auto* object = project.getDynamicObject();
    const auto* list = object != nullptr ? object->getProperty ("sections").getArray() : nullptr;

    // A new document has no sections yet, and that is what undo may have to put back.
    if (list == nullptr || list->size() > VelmoranProcessor::kMaxSections)
        return juce::Result::fail ("Portable project sections are invalid.");

    // Sections are gathered in a local list, so a failure in a later one returns with the state
    // untouched.
    std::vector<SectionMode::SectionData> sections;

    for (int i = 0; i < list->size(); ++i)
    {
        const auto& json = list->getReference (i);
        SectionMode::SectionData section;
        juce::String error;

        // The object test comes first because readPortableSection uses the object pointer without
        // checking it.
        if (! json.isObject() || ! readPortableSection (json, section, error))
            return juce::Result::fail ("Section " + juce::String (i + 1) + ": " + error);

        sections.push_back (section);
    }

    auto mode = SectionMode::SectionPlaybackMode::loopSection;
    SectionMode::parseSectionPlaybackMode (object->getProperty ("sectionPlaybackMode"), mode);

    const auto stored = object->getProperty ("activeSectionIndex");
    // A missing or non-numeric index means no selection, -1. With 3 sections, 7 becomes 2; with an
    // empty list the upper limit is itself -1, so the result is -1. Unlike on import, a number
    // written as 1.0 is accepted.
    const auto selected = stored.isInt() || stored.isInt64() || stored.isDouble()
                              ? juce::jlimit (-1, static_cast<int> (sections.size()) - 1, static_cast<int> (stored))
                              : -1;

    state.sectionChain.sections = std::move (sections);
    state.selectedSectionViewIndex = selected;
    state.sectionPlaybackMode = mode;

    // Without a selection there is no section to copy from, so the state's remaining fields keep
    // their values.
    if (selected >= 0)
        VelmoranProcessor::applySectionToState (state, state.sectionChain.sections[static_cast<size_t> (selected)]);

    return juce::Result::ok();
}
} // namespace PortableProject
