// The portable project: strict validation with its exact messages, export, and apply with
// its effects on the document, the sync identity and the outside-change counter.

#include "kit/mcp/McpJson.h"
#include "processor/PortableProject.h"
#include "tests/kit/mcp/McpBridgeAccess.h"
#include "tests/processor/JsonTestSupport.h"
#include "tests/processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velmoran::test;

namespace
{
// Puts a processor through validating, exporting, applying and restoring portable projects,
// starting from one well-formed three-section document. The table test edits a freshly parsed copy
// for each case through the small accessors, while the later tests move whole documents in and out
// and compare state snapshots, the outside-change count and the document revision. The sections
// cover optional fields both present and absent: Intro alone has a bpm, Outro has no scale, and
// Verse has its shimmer Off with no octave. Verse, at index 1, is the active section and the one
// that most cases damage.
constexpr const char* kValidProject = R"({
  "activeSectionIndex": 1,
  "sectionPlaybackMode": "advanceSections",
  "sections": [
    { "name": "Intro", "progression": "C F G C", "scale": "C Major", "bpm": 96,
      "bass_voicing": "Smooth", "body_voicing": "Pianist", "shimmer_voicing": "Jazz",
      "arrangement": { "bass_legato": false, "body_legato": true, "shimmer_legato": true,
                       "bass_add_octave": true, "bass_add_fifth": false, "body_add_root": true,
                       "body_add_fifth": false, "body_with_shimmer": false,
                       "bass_octave": -1, "body_octave": 0, "shimmer_mode": "Top", "shimmer_octave": 2 } },
    { "name": "Verse", "progression": "Am:2 F G", "scale": "A Minor",
      "bass_voicing": "Bassist", "body_voicing": "Guitarist", "shimmer_voicing": "None",
      "arrangement": { "bass_legato": true, "body_legato": false, "shimmer_legato": false,
                       "bass_add_octave": false, "bass_add_fifth": true, "body_add_root": false,
                       "body_add_fifth": true, "body_with_shimmer": true,
                       "bass_octave": 1, "body_octave": -2, "shimmer_mode": "Off" } },
    { "name": "Outro", "progression": "F G C:2",
      "bass_voicing": "First Inversion", "body_voicing": "Smooth", "shimmer_voicing": "Smooth",
      "arrangement": { "bass_legato": false, "body_legato": true, "shimmer_legato": true,
                       "bass_add_octave": false, "bass_add_fifth": false, "body_add_root": true,
                       "body_add_fifth": true, "body_with_shimmer": false,
                       "bass_octave": 0, "body_octave": 0, "shimmer_mode": "Halo", "shimmer_octave": -4 } }
  ]
})";

// Malformed text yields a void var instead of an exception, so a typing slip in a test's JSON
// shows up later as a null object in the accessors below.
juce::var parse (const juce::String& json)
{
    return juce::JSON::parse (json);
}

// Parses anew on each call. Copies of a juce::var share their objects and arrays by reference, so
// handing out copies of one parsed project would let one case's damage leak into the next.
juce::var validProject()
{
    return parse (kValidProject);
}

// Needs a project whose root is still an object, since the pointer is dereferenced unchecked. The
// reference stays valid as long as the var keeps that object.
juce::DynamicObject& top (juce::var& project)
{
    return *project.getDynamicObject();
}

// Returns the array held inside the project, not a copy, so clear, add and set change the document
// under test. It must not be used once "sections" has been replaced by something else.
juce::Array<juce::var>& sections (juce::var& project)
{
    return *top (project).getProperty ("sections").getArray();
}

// The index counts from 0 while the validation messages count from 1: damage to index 1 is
// reported as "Section 2". The index must exist and hold an object.
juce::DynamicObject& section (juce::var& project, int index)
{
    return *sections (project).getReference (index).getDynamicObject();
}

// Reaches through section(), so the same conditions apply, and the "arrangement" key must still
// hold an object.
juce::DynamicObject& arrangement (juce::var& project, int index)
{
    return *section (project, index).getProperty ("arrangement").getDynamicObject();
}

// The trim removes the last separator, because a progression that ends in white space is refused
// before its tokens are counted. For example, "C " repeated 256 times becomes 256 tokens with 255
// blanks between them.
juce::String repeated (const juce::String& text, int count)
{
    return juce::String::repeatedString (text, count).trimEnd();
}

// One row of the validation table: a single edit to the valid project and the message it must lead
// to.
struct ValidationCase
{
    // Printed when the case fails, which is how a failing row is found, since all rows share the
    // same two expectations.
    const char* description;
    // Takes the var by reference so that a case can replace the whole root, as the array case
    // does, as well as edit something inside it.
    std::function<void (juce::var&)> change;
    const char* expectedMessage; // empty: the project passes
};

// GoogleTest builds a new fixture object for each test, so the absolute counter values expected
// below, such as 1 after one apply, don't depend on which tests ran before.
class PortableProjectTest : public ::testing::Test
{
protected:
    VelmoranProcessor processor;
};
} // namespace

// Pins the order of the checks as well as the wording. Clearing the sections also leaves
// activeSectionIndex 1 out of range, yet the count message must win. Two rows break two rules at
// once: body_legato is reported ahead of body_with_shimmer, and a missing bass_octave in Outro is
// reported ahead of a bad chord in Intro, because structure is checked for the whole project
// before chords are recognised.
TEST_F (PortableProjectTest, ValidationReportsTheFirstProblemWithItsExactMessage)
{
    // Rows sit on both sides of the limits. Lengths are in UTF-8 bytes: 128 two-byte characters
    // make 256 and pass, 129 make 258 and fail. Tabs and line breaks separate tokens too, so 200 +
    // 57 gives 257, one too many. Integers must be integers by type, hence 1.0 is refused. Null
    // counts as absent for the playback mode and for the octave of an Off shimmer, but not for
    // scale. The 32-section row adds 29 re-parsed copies of Intro, so repeated names pass.
    const std::vector<ValidationCase> cases {
        { "the valid project", [] (juce::var&) {}, "" },
        { "an array", [] (juce::var& p) { p = parse ("[1, 2]"); }, "Portable project contains unsupported fields." },
        { "an unknown top-level key", [] (juce::var& p) { top (p).setProperty ("projectId", "x"); },
          "Portable project contains unsupported fields." },

        { "no sections", [] (juce::var& p) { sections (p).clear(); }, "Portable project must contain 1 to 32 sections." },
        { "sections not an array", [] (juce::var& p) { top (p).setProperty ("sections", "Intro"); },
          "Portable project must contain 1 to 32 sections." },
        { "33 sections", [] (juce::var& p) { while (sections (p).size() < 33) sections (p).add (parse (juce::JSON::toString (sections (p)[0]))); },
          "Portable project must contain 1 to 32 sections." },
        { "exactly 32 sections", [] (juce::var& p) { while (sections (p).size() < 32) sections (p).add (parse (juce::JSON::toString (sections (p)[0]))); }, "" },

        { "activeSectionIndex missing", [] (juce::var& p) { top (p).removeProperty ("activeSectionIndex"); },
          "Portable project activeSectionIndex is invalid." },
        { "activeSectionIndex 1.0", [] (juce::var& p) { top (p).setProperty ("activeSectionIndex", 1.0); },
          "Portable project activeSectionIndex is invalid." },
        { "activeSectionIndex as text", [] (juce::var& p) { top (p).setProperty ("activeSectionIndex", "1"); },
          "Portable project activeSectionIndex is invalid." },
        { "activeSectionIndex equal to the count", [] (juce::var& p) { top (p).setProperty ("activeSectionIndex", 3); },
          "Portable project activeSectionIndex is invalid." },
        { "activeSectionIndex negative", [] (juce::var& p) { top (p).setProperty ("activeSectionIndex", -1); },
          "Portable project activeSectionIndex is invalid." },

        { "playback mode capitalised", [] (juce::var& p) { top (p).setProperty ("sectionPlaybackMode", "LoopSection"); },
          "Portable project sectionPlaybackMode is invalid." },
        { "playback mode a number", [] (juce::var& p) { top (p).setProperty ("sectionPlaybackMode", 1); },
          "Portable project sectionPlaybackMode is invalid." },
        { "playback mode null", [] (juce::var& p) { top (p).setProperty ("sectionPlaybackMode", juce::var()); }, "" },
        { "playback mode missing", [] (juce::var& p) { top (p).removeProperty ("sectionPlaybackMode"); }, "" },

        { "the general voicing key", [] (juce::var& p) { section (p, 1).setProperty ("voicing", "Smooth"); },
          "Section 2 contains unsupported fields." },
        { "a section that is text", [] (juce::var& p) { sections (p).set (2, "Outro"); },
          "Section 3 contains unsupported fields." },

        { "name with a leading space", [] (juce::var& p) { section (p, 1).setProperty ("name", " Verse"); },
          "Section 2 has an invalid name." },
        { "name of blanks", [] (juce::var& p) { section (p, 1).setProperty ("name", "   "); }, "Section 2 has an invalid name." },
        { "name missing", [] (juce::var& p) { section (p, 1).removeProperty ("name"); }, "Section 2 has an invalid name." },
        { "name a number", [] (juce::var& p) { section (p, 1).setProperty ("name", 7); }, "Section 2 has an invalid name." },
        { "name of 257 bytes", [] (juce::var& p) { section (p, 1).setProperty ("name", juce::String::repeatedString ("v", 257)); },
          "Section 2 has an invalid name." },
        { "name of 256 bytes in two-byte characters", [] (juce::var& p) { section (p, 1).setProperty ("name", juce::String::repeatedString (juce::String::charToString (0xe9), 128)); }, "" },
        { "name of 258 bytes in two-byte characters", [] (juce::var& p) { section (p, 1).setProperty ("name", juce::String::repeatedString (juce::String::charToString (0xe9), 129)); },
          "Section 2 has an invalid name." },

        { "progression with a trailing space", [] (juce::var& p) { section (p, 1).setProperty ("progression", "Am F G "); },
          "Section Verse has an invalid progression." },
        { "progression missing", [] (juce::var& p) { section (p, 1).removeProperty ("progression"); },
          "Section Verse has an invalid progression." },
        { "progression of 16385 bytes", [] (juce::var& p) { section (p, 1).setProperty ("progression", juce::String::repeatedString ("C", 16385)); },
          "Section Verse has an invalid progression." },
        { "256 tokens", [] (juce::var& p) { section (p, 1).setProperty ("progression", repeated ("C ", 256)); }, "" },
        { "257 tokens separated by tabs and line breaks", [] (juce::var& p) { section (p, 1).setProperty ("progression", repeated ("C\t", 200) + "\r\n" + repeated ("C\n", 57)); },
          "Section Verse contains too many chords." },

        { "scale with a lower-case root", [] (juce::var& p) { section (p, 1).setProperty ("scale", "c Major"); }, "" },
        { "scale with a flat root", [] (juce::var& p) { section (p, 1).setProperty ("scale", "Bb Dorian"); }, "" },
        { "scale name with a blank", [] (juce::var& p) { section (p, 1).setProperty ("scale", "D Pent. Minor"); }, "" },
        { "scale empty", [] (juce::var& p) { section (p, 1).setProperty ("scale", ""); },
          "Section scale must be a non-empty string when provided." },
        { "scale a number", [] (juce::var& p) { section (p, 1).setProperty ("scale", 5); },
          "Section scale must be a non-empty string when provided." },
        { "scale null", [] (juce::var& p) { section (p, 1).setProperty ("scale", juce::var()); },
          "Section scale must be a non-empty string when provided." },
        { "scale of 257 bytes", [] (juce::var& p) { section (p, 1).setProperty ("scale", "C " + juce::String::repeatedString ("x", 255)); },
          "Scale name is too long." },
        { "a bare root", [] (juce::var& p) { section (p, 1).setProperty ("scale", "C"); },
          "Scale must contain a root note and recognized scale name." },
        { "root H", [] (juce::var& p) { section (p, 1).setProperty ("scale", "H Major"); }, "Scale is not recognized by Velmoran." },
        { "scale name in lower case", [] (juce::var& p) { section (p, 1).setProperty ("scale", "C major"); },
          "Scale is not recognized by Velmoran." },
        { "a three-character root", [] (juce::var& p) { section (p, 1).setProperty ("scale", "C#m Minor"); },
          "Scale is not recognized by Velmoran." },
        { "two blanks after the root", [] (juce::var& p) { section (p, 1).setProperty ("scale", "C  Major"); },
          "Scale must use a single space between its root and scale name." },
        { "a leading blank", [] (juce::var& p) { section (p, 1).setProperty ("scale", " C Major"); },
          "Scale must use a single space between its root and scale name." },

        { "bpm 0", [] (juce::var& p) { section (p, 1).setProperty ("bpm", 0); }, "Section BPM must be an integer from 1 to 999." },
        { "bpm 1000", [] (juce::var& p) { section (p, 1).setProperty ("bpm", 1000); }, "Section BPM must be an integer from 1 to 999." },
        { "bpm 120.5", [] (juce::var& p) { section (p, 1).setProperty ("bpm", 120.5); }, "Section BPM must be an integer from 1 to 999." },
        { "bpm as text", [] (juce::var& p) { section (p, 1).setProperty ("bpm", "120"); }, "Section BPM must be an integer from 1 to 999." },
        { "bpm 999", [] (juce::var& p) { section (p, 1).setProperty ("bpm", 999); }, "" },

        { "a voicing in lower case", [] (juce::var& p) { section (p, 1).setProperty ("bass_voicing", "smooth"); },
          "Section bass_voicing is invalid." },
        { "body voicing missing", [] (juce::var& p) { section (p, 1).removeProperty ("body_voicing"); },
          "Section body_voicing is invalid." },
        { "shimmer voicing a number", [] (juce::var& p) { section (p, 1).setProperty ("shimmer_voicing", 2); },
          "Section shimmer_voicing is invalid." },

        { "arrangement missing", [] (juce::var& p) { section (p, 1).removeProperty ("arrangement"); }, "Section arrangement is required." },
        { "arrangement an array", [] (juce::var& p) { section (p, 1).setProperty ("arrangement", parse ("[]")); },
          "Section arrangement is required." },
        { "an unknown arrangement key", [] (juce::var& p) { arrangement (p, 1).setProperty ("swing", true); },
          "Arrangement contains unsupported fields." },
        { "the first bad flag in table order",
          [] (juce::var& p) { arrangement (p, 1).setProperty ("body_with_shimmer", 1); arrangement (p, 1).removeProperty ("body_legato"); },
          "Arrangement body_legato must be boolean." },
        { "a flag as text", [] (juce::var& p) { arrangement (p, 1).setProperty ("bass_add_fifth", "true"); },
          "Arrangement bass_add_fifth must be boolean." },
        { "bass octave 5", [] (juce::var& p) { arrangement (p, 1).setProperty ("bass_octave", 5); },
          "Arrangement bass_octave must be an integer from -4 to 4." },
        { "body octave 1.0", [] (juce::var& p) { arrangement (p, 1).setProperty ("body_octave", 1.0); },
          "Arrangement body_octave must be an integer from -4 to 4." },
        { "shimmer mode in lower case", [] (juce::var& p) { arrangement (p, 1).setProperty ("shimmer_mode", "top"); },
          "Arrangement shimmer_mode is invalid." },
        { "shimmer Off with an octave", [] (juce::var& p) { arrangement (p, 1).setProperty ("shimmer_octave", 0); },
          "Arrangement shimmer_octave must be omitted when shimmer is Off." },
        { "shimmer Off with a null octave", [] (juce::var& p) { arrangement (p, 1).setProperty ("shimmer_octave", juce::var()); }, "" },
        { "shimmer Top without an octave", [] (juce::var& p) { arrangement (p, 0).removeProperty ("shimmer_octave"); },
          "Arrangement shimmer_octave must be an integer from -4 to 4." },
        { "shimmer Top with a null octave", [] (juce::var& p) { arrangement (p, 0).setProperty ("shimmer_octave", juce::var()); },
          "Arrangement shimmer_octave must be an integer from -4 to 4." },
        { "shimmer Halo with octave -5", [] (juce::var& p) { arrangement (p, 2).setProperty ("shimmer_octave", -5); },
          "Arrangement shimmer_octave must be an integer from -4 to 4." },

        { "one unrecognised token twice", [] (juce::var& p) { section (p, 1).setProperty ("progression", "Am Xq F Xq"); },
          "Section Verse: invalid chord progression token: Xq" },
        { "several unrecognised tokens in order of first appearance",
          [] (juce::var& p) { section (p, 1).setProperty ("progression", "Hm Am Xq Hm F"); },
          "Section Verse: invalid chord progression tokens: Hm, Xq" },
        { "three and a half bars", [] (juce::var& p) { section (p, 1).setProperty ("progression", "Am:2 F:1.5"); },
          "Section Verse: chord durations must total an integer number of bars" },
        { "a structural error after a bad progression (pass 1 first)",
          [] (juce::var& p) { section (p, 0).setProperty ("progression", "C Xq"); arrangement (p, 2).removeProperty ("bass_octave"); },
          "Arrangement bass_octave must be an integer from -4 to 4." },
    };

    // The expectations are non-fatal, so one wrong message doesn't hide the results of the rows
    // after it.
    for (const auto& testCase : cases)
    {
        // Starts over from the valid project, which keeps a case's edit as the sole difference
        // from a document known to pass.
        auto project = validProject();
        testCase.change (project);
        // Messages use the section's number until its name has been accepted and the name
        // afterwards: a bad name gives "Section 2", a bad progression gives "Section Verse".
        const auto result = processor.validatePortableProject (project);

        // Success is tested separately so that an unexpected refusal prints its reason. In the
        // other branch a project that wrongly passes has an empty message, which differs from the
        // expected text and fails as well.
        if (juce::String (testCase.expectedMessage).isEmpty())
            EXPECT_TRUE (result.wasOk()) << testCase.description << ": " << result.getErrorMessage();
        else
            EXPECT_EQ (result.getErrorMessage(), juce::String (testCase.expectedMessage)) << testCase.description;
    }
}

// Tokens without their own duration take the text passed as second argument, so the same chords
// can pass or fail depending on the document.
TEST_F (PortableProjectTest, ProgressionCheckUsesTheDocumentsDefaultDuration)
{
    // None of the three chords carries a duration, so the total is three times the default.
    auto section = makeSection ("Bridge", "C F G");
    // 3 chords x 1 bar = 3 bars, a whole number.
    EXPECT_TRUE (VelmoranProcessor::validatePortableSectionProgression (section, "1").wasOk());
    // 3 x 0.5 = 1.5 bars, which is refused. The message has no "Section Bridge:" in front; the
    // project-level messages in the table do carry such a prefix.
    EXPECT_EQ (VelmoranProcessor::validatePortableSectionProgression (section, "0.5").getErrorMessage(),
               juce::String ("chord durations must total an integer number of bars"));

    // An empty progression is refused with the same message about the total, not accepted as zero
    // bars.
    section.progression = "";
    EXPECT_EQ (VelmoranProcessor::validatePortableSectionProgression (section, "1").getErrorMessage(),
               juce::String ("chord durations must total an integer number of bars"));
}

// Export reports the document as it stands and doesn't repair it, so its result may be something
// that validation refuses.
TEST_F (PortableProjectTest, ExportWritesTheSelectionAsStoredAndFailsValidationWhenIncomplete)
{
    auto chain = makeChain ({ "Intro", "Verse" });
    // Only Verse loses its progression, which lets the last expectation tell by name which section
    // was refused.
    chain.sections[1].progression = "";
    processor.setSectionChain (chain);
    // -1 stands for no selection and has to come out of the export unchanged, not raised to 0.
    processor.setSelectedSectionViewIndex (-1);

    auto exported = processor.exportPortableProject();
    EXPECT_EQ (static_cast<int> (top (exported).getProperty ("activeSectionIndex")), -1);
    // The test never sets a playback mode, so this is the mode a new processor starts with.
    EXPECT_EQ (top (exported).getProperty ("sectionPlaybackMode").toString(), juce::String ("loopSection"));
    // An empty progression is left out of the section altogether instead of being written as an
    // empty string.
    EXPECT_FALSE (section (exported, 1).hasProperty ("progression"));
    // The project now has two faults, and the index is checked before the contents of the
    // sections, so the index is what gets reported.
    EXPECT_EQ (processor.validatePortableProject (exported).getErrorMessage(),
               juce::String ("Portable project activeSectionIndex is invalid."));

    // Mending the index in the exported var uncovers the second fault, the missing progression in
    // Verse.
    top (exported).setProperty ("activeSectionIndex", 0);
    EXPECT_EQ (processor.validatePortableProject (exported).getErrorMessage(),
               juce::String ("Section Verse has an invalid progression."));
}

// Follows one apply from the JSON text to the stored state, reading the values of Verse because
// activeSectionIndex is 1.
TEST_F (PortableProjectTest, ApplyReplacesTheDocumentButKeepsTheSyncIdentity)
{
    // Taken before the apply, since the instance's sync ID and mode can only be checked against
    // what they were.
    const auto before = processor.copyPersistentState();
    const auto result = processor.applyPortableProject (validProject());
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    const auto after = processor.copyPersistentState();
    // Fatal, because sections[1] is read further down and would be out of bounds in a shorter
    // chain.
    ASSERT_EQ (after.sectionChain.sections.size(), 3u);
    EXPECT_EQ (after.selectedSectionViewIndex, 1);
    EXPECT_EQ (after.sectionPlaybackMode, SectionMode::SectionPlaybackMode::advanceSections);

    // The selected section becomes the edited one; bass motion and base octave take the defaults.
    EXPECT_EQ (after.progression, juce::String ("Am:2 F G"));
    // The scale "A Minor" is split at its single space into the root "A" and the scale name
    // "Minor".
    EXPECT_EQ (after.currentRootKey, juce::String ("A"));
    EXPECT_EQ (after.currentScaleName, juce::String ("Minor"));
    // Voicing names are stored as numbers: for Verse, "Bassist" in the bass becomes 5, "Guitarist"
    // in the body becomes 3 and "None" in the shimmer becomes 0. inversionType must hold the same
    // 3 as the body voicing.
    EXPECT_EQ (after.bassVoicing, 5);
    EXPECT_EQ (after.bodyVoicing, 3);
    EXPECT_EQ (after.inversionType, 3);
    EXPECT_EQ (after.shimmerVoicing, 0);
    EXPECT_TRUE (after.bassLegato);
    EXPECT_EQ (after.bodyOctave, -2);
    // The JSON has no key for the bass motion or the base octave, so these can't have come from
    // the project.
    EXPECT_EQ (after.sectionChain.sections[1].bassMotion, juce::String ("Balanced"));
    EXPECT_EQ (after.sectionChain.sections[1].baseOctave, 3);

    // The project carries no sync fields, and applying one must not give the instance a new
    // identity.
    EXPECT_EQ (after.syncInstanceId, before.syncInstanceId);
    EXPECT_EQ (after.syncMode, before.syncMode);
    // One successful apply counts once, however many sections and fields it replaced.
    EXPECT_EQ (processor.getExternalChangeCount(), 1u);
}

// An apply must be all or nothing, so both attempts start from a document whose loss would show.
TEST_F (PortableProjectTest, FailedApplyChangesNothing)
{
    // This call doesn't count as an outside change: the counter is still expected to be 0 at the
    // end.
    processor.setSectionChain (makeChain ({ "Intro", "Verse" }));
    const auto before = processor.copyPersistentState();

    auto broken = validProject();
    // The bad chord is in the last section, so Intro and Verse are fine by themselves. An apply
    // that stored sections one at a time would already have changed the document before reaching
    // Outro.
    section (broken, 2).setProperty ("progression", "C Xq");
    EXPECT_EQ (processor.applyPortableProject (broken).getErrorMessage(),
               juce::String ("Section Outro: invalid chord progression token: Xq"));
    // For an array root, apply gives a different message from validatePortableProject, which
    // speaks of unsupported fields.
    EXPECT_EQ (processor.applyPortableProject (parse ("[]")).getErrorMessage(),
               juce::String ("Portable project must be an object."));

    // Compares the whole persistent state, sync ID included, after both failed attempts.
    EXPECT_TRUE (sameDocument (processor.copyPersistentState(), before));
    EXPECT_EQ (processor.getExternalChangeCount(), 0u);
}

TEST_F (PortableProjectTest, ExportAfterApplyGivesBackTheAppliedProject)
{
    auto project = validProject();
    arrangement (project, 1).setProperty ("shimmer_octave", juce::var()); // null counts as absent
    ASSERT_TRUE (processor.applyPortableProject (project).wasOk());

    // The untouched project has no shimmer_octave in Verse, so the null set above must not come
    // back in the export as a key.
    auto canonical = validProject();
    EXPECT_TRUE (sameJson (processor.exportPortableProject(), canonical)) << juce::JSON::toString (processor.exportPortableProject());

    // A second apply of the export is a no-op for the document, but still counts.
    const auto before = processor.copyPersistentState();
    // Applying the processor's own export is accepted by strict validation here, because this
    // document is complete.
    ASSERT_TRUE (processor.applyPortableProject (processor.exportPortableProject()).wasOk());
    EXPECT_TRUE (sameDocument (processor.copyPersistentState(), before));
    // The counter follows successful applies, not differences in content: two applies make 2
    // although the second changed nothing.
    EXPECT_EQ (processor.getExternalChangeCount(), 2u);
}

// Restore accepts incomplete documents where apply would not, but it still needs a shape it can
// read.
TEST_F (PortableProjectTest, RestoreTakesBackAnOwnExportThatStrictValidationRefuses)
{
    // The bridge's undo puts back what this instance exported before an edit; a document with
    // an empty section and no selection exports a project that validation refuses.
    auto chain = makeChain ({ "Intro", "Verse" });
    chain.sections[1].progression = "";
    processor.setSectionChain (chain);
    processor.setSelectedSectionViewIndex (-1);
    const auto before = processor.copyPersistentState();
    const auto exported = processor.exportPortableProject();
    // Guards the premise: if strict validation accepted this export, the rest would no longer show
    // that restore is the more lenient of the two.
    ASSERT_TRUE (processor.validatePortableProject (exported).failed());

    // Replaces the document with three other sections, so that a restore which did nothing would
    // be noticed.
    ASSERT_TRUE (processor.applyPortableProject (validProject()).wasOk());
    const auto restored = processor.restorePortableProject (exported);
    ASSERT_TRUE (restored.wasOk()) << restored.getErrorMessage();

    const auto after = processor.copyPersistentState();
    EXPECT_EQ (after.sectionChain.sections, before.sectionChain.sections);
    // The missing selection comes back as -1 as well, not as the first section.
    EXPECT_EQ (after.selectedSectionViewIndex, -1);
    EXPECT_EQ (after.sectionPlaybackMode, before.sectionPlaybackMode);
    // The restore counts as an outside change just as the apply before it did.
    EXPECT_EQ (processor.getExternalChangeCount(), 2u);

    // A shape it cannot read changes nothing.
    EXPECT_TRUE (processor.restorePortableProject (parse ("{\"activeSectionIndex\": 0}")).failed());
    EXPECT_TRUE (processor.restorePortableProject (parse ("{\"sections\": [7]}")).failed());
    EXPECT_EQ (processor.copyPersistentState().sectionChain.sections, before.sectionChain.sections);

    // A new document's export has no sections at all.
    ASSERT_TRUE (processor.restorePortableProject (parse ("{\"activeSectionIndex\": -1, \"sections\": []}")).wasOk());
    EXPECT_TRUE (processor.copyPersistentState().sectionChain.sections.empty());
}

// Ties two things together: each listed way of changing the document must raise the revision, and
// a bridge refresh after it must yield the new document's text.
TEST_F (PortableProjectTest, EveryDocumentChangeMovesTheRevisionAndTheBridgeAnswersFromTheNewDocument)
{
    using Access = tarvik::McpPluginBridgeTestAccess;
    auto& bridge = *processor.getMcpBridge();
    // With the timer stopped, the explicit refresh calls below decide when the bridge renews its
    // copy, so the outcome doesn't depend on timing.
    Access::stopTimer (bridge);

    // Exports at the time of the call and puts the result in canonical form, so that it can be
    // compared with the bridge's text as a plain string.
    const auto exportedText = [this]
    {
        juce::var canonical;
        tarvik::McpJson::canonicalise (processor.exportPortableProject(), canonical);
        return tarvik::McpJson::toText (canonical);
    };

    // Taken while the document is still new and has no sections, so it must go back through
    // restore; apply would refuse the empty list.
    const auto earlierExport = processor.exportPortableProject();
    // The second processor lives only inside this lambda. What remains is its saved state, as a
    // host would hand back from another session.
    const auto otherSession = []
    {
        VelmoranProcessor other;
        other.setSectionChain (makeChain ({ "Restored" }));
        return saveState (other);
    }();

    // The order matters, as each entry works on the document left by the one before: index 1 can
    // be selected because the first entry made two sections. The lambdas capture by reference and
    // so must run within this test. An ASSERT inside one leaves that lambda only, not the whole
    // test.
    const std::vector<std::pair<const char*, std::function<void()>>> changes {
        { "the section list", [&] { processor.setSectionChain (makeChain ({ "Intro", "Verse" })); } },
        { "the selected section", [&] { processor.setSelectedSectionViewIndex (1); } },
        { "a field written the editor's way",
          [&]
          {
              // The lock covers the field write and the rebuild together, so another thread that
              // takes it can't meet the new mode beside the old tree.
              const juce::ScopedLock lock (processor.stateLock);
              processor.persistentState.sectionPlaybackMode = SectionMode::SectionPlaybackMode::advanceSections;
              processor.rebuildStateTreeLocked();
          } },
        { "the edited section", [&] { processor.applySection (makeSection ("Edited", "Dm G C")); } },
        { "a portable project", [&] { ASSERT_TRUE (processor.applyPortableProject (validProject()).wasOk()); } },
        { "an own export put back", [&] { ASSERT_TRUE (processor.restorePortableProject (earlierExport).wasOk()); } },
        { "a host state restore",
          [&] { processor.setStateInformation (otherSession.getData(), static_cast<int> (otherSession.getSize())); } },
    };

    // Gives the bridge a copy of the starting document, so the refreshes in the loop have
    // something outdated to replace.
    ASSERT_TRUE (Access::refresh (bridge).wasOk());

    for (auto& [name, change] : changes)
    {
        SCOPED_TRACE (name);
        // Read right before the change, because the revision carries on rising from one entry to
        // the next.
        const auto before = processor.getDocumentRevision();
        change();
        // Asks for a rise, not a rise of exactly one, so a change that moves the revision several
        // times is fine.
        EXPECT_GT (processor.getDocumentRevision(), before);

        ASSERT_TRUE (Access::refresh (bridge).wasOk());
        // The expected text is exported after the change, so a bridge still holding the previous
        // document fails here.
        EXPECT_EQ (Access::current (bridge).text, exportedText());
    }

    // Reading the document leaves the revision where it was.
    const auto settled = processor.getDocumentRevision();
    processor.copyPersistentState();
    processor.exportPortableProject();
    processor.describeForBridge();
    EXPECT_EQ (processor.getDocumentRevision(), settled);
}
