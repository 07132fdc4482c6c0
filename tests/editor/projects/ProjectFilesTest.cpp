// Project files on their own: the file text, identities, envelope checks, listing and naming.

#include "editor/projects/ProjectEnvelope.h"
#include "editor/projects/ProjectFiles.h"
#include "tests/editor/projects/ProjectTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace velmoran::test;

// The expected text comes from the framework's own writer instead of a fixed string, so spacing,
// number format and escapes are all held to that writer.
TEST (ProjectJsonText, IsTheFrameworksSingleLineFormForAscii)
{
    // Covers a number too large for 32 bits, empty containers, an empty key, escapes in both keys
    // and values, control characters, a small exponent and an empty array at the top level.
    const auto values = {
        juce::JSON::parse (R"({"a": [1, -2, 3000000000, 0.5, true, false, null, [], {}], "b": {"c": "d"}, "": ""})"),
        juce::JSON::parse (R"(["quote \" slash \\ tab \t cr \r lf \n bell \u0007 del \u007f", {"k\"ey": 1e-7}])"),
        juce::JSON::parse ("[]"),
    };

    // The arguments ask for a single line and up to 15 decimal places. With other settings the two
    // texts could differ in line breaks or in digits.
    for (const auto& value : values)
        EXPECT_EQ (projectJsonText (value), juce::JSON::toString (value, true, 15));
}

// The name mixes characters of one, two, three and four UTF-8 bytes, and non-ASCII text also
// stands in a key and inside a nested array, so keys and values are both covered.
TEST (ProjectJsonText, WritesCharactersOutsideAsciiAsUtf8)
{
    const auto name = utf8 ("Caf\xc3\xa9 \xe2\x98\x95 \xf0\x9f\x8e\xb9 \xe5\x92\x8c\xe9\x9f\xb3");
    auto* object = new juce::DynamicObject();
    // The var takes over the object and frees it, so the raw pointer may be used as long as value
    // lives.
    juce::var value (object);
    object->setProperty ("name", name);
    object->setProperty (juce::Identifier (utf8 ("cl\xc3\xa9")), juce::Array<juce::var> { name, 1 });

    const auto text = projectJsonText (value);
    EXPECT_EQ (text, "{\"name\": \"" + name + "\", \"" + utf8 ("cl\xc3\xa9") + "\": [\"" + name + "\", 1]}");
    EXPECT_FALSE (text.contains ("\\u"));
    // Compared as text, because two vars that hold separate objects are not equal even when their
    // members are. This shows that the raw characters parse back to the same content.
    EXPECT_EQ (juce::JSON::toString (juce::JSON::parse (text), true), juce::JSON::toString (value, true));
}

// The format is checked, not the kind of UUID: the all-zero one passes. Either case of letter and
// surrounding blanks or tabs are accepted, while missing dashes, braces, a digit too few or too
// many and a letter beyond f are not.
TEST (ProjectIdentity, AnyDashedUuidInEitherCase)
{
    struct Case
    {
        const char* text;
        bool valid;
    };

    // The case starting "0f8fad5bd-9cb" has the right length of 36, but its first dash is at index
    // 9 instead of 8, so a check of length and characters alone would let it through.
    const Case cases[] {
        { "0f8fad5b-d9cb-469f-a165-70867728950e", true },
        { "0F8FAD5B-D9CB-469F-A165-70867728950E", true },
        { "  0f8fad5b-d9cb-469f-a165-70867728950e \t", true },
        { "00000000-0000-0000-0000-000000000000", true },
        { "0f8fad5bd9cb469fa16570867728950e", false },
        { "0f8fad5b-d9cb-469f-a165-70867728950", false },
        { "0f8fad5b-d9cb-469f-a165-70867728950ef", false },
        { "0f8fad5b-d9cb-469f-a165-70867728950g", false },
        { "0f8fad5bd-9cb-469f-a165-70867728950e", false },
        { "{0f8fad5b-d9cb-469f-a165-70867728950}", false },
        { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isValidProjectId (c.text), c.valid) << c.text;

    // New ids are lower case, which the tests of overwriting use to tell a new id from a kept
    // upper-case one.
    const auto fresh = makeProjectId();
    EXPECT_TRUE (isValidProjectId (fresh));
    EXPECT_EQ (fresh, fresh.toLowerCase());
    EXPECT_NE (fresh, makeProjectId());
}

TEST (ProjectEnvelope, MembersInFileOrderWithTheTimeOfSaving)
{
    // The id is not a valid one, and the envelope is built all the same: creating does not check,
    // loading does.
    const auto envelope = createProjectEnvelope ("id", "Name", "", juce::JSON::parse ("{}"));
    // The property set keeps the order in which members were added, which is also the order in the
    // file. The reference points into envelope, so envelope must outlive it.
    const auto& properties = envelope.getDynamicObject()->getProperties();
    const char* order[] { "format", "version", "projectId", "plugin", "name", "description", "savedAt", "project" };

    // Stops here if a member is missing or added, before the loop reads by index.
    ASSERT_EQ (properties.size(), 8);

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (properties.getName (i).toString(), order[i]);

    EXPECT_EQ (envelope["format"].toString(), "tarvik-plugin-project");
    // The type matters as well as the value, since the load check refuses 2.0 and "2".
    EXPECT_TRUE (envelope["version"].isInt());
    EXPECT_EQ (static_cast<int> (envelope["version"]), 2);
    EXPECT_EQ (envelope["plugin"].toString(), "Velmoran");
    EXPECT_TRUE (isSavedAtText (envelope["savedAt"].toString())) << envelope["savedAt"].toString();
}

// Each case takes a good envelope, spoils one member and expects the message for that member.
// Afterwards two members are spoiled at once to fix the order of the checks.
TEST (ProjectEnvelope, FirstFailingLoadCheckWins)
{
    struct Case
    {
        const char* key;
        const char* json; // replaces the member; null removes it
        const char* message;
    };

    // The format and plug-in names are compared with case. A name or time made of blanks counts as
    // missing. The description may be empty but must be text, and the project must be an object,
    // not an array or a string holding JSON.
    const Case cases[] {
        { "format", nullptr, "Not an TARVIK project" },
        { "format", "\"Tarvik-Plugin-Project\"", "Not an TARVIK project" },
        { "version", "2.0", "Unsupported project version" },
        { "version", "\"2\"", "Unsupported project version" },
        { "version", "true", "Unsupported project version" },
        { "version", "1", "Unsupported project version" },
        { "plugin", "\"velmoran\"", "Project belongs to another plugin" },
        { "projectId", "\"not-an-id\"", "Project ID is missing or invalid" },
        { "projectId", nullptr, "Project ID is missing or invalid" },
        { "name", "\"  \"", "Project name is missing" },
        { "name", "7", "Project name is missing" },
        { "description", "null", "Project description is invalid" },
        { "description", nullptr, "Project description is invalid" },
        { "savedAt", "\" \"", "Project timestamp is missing" },
        { "savedAt", "20260101", "Project timestamp is missing" },
        { "project", "[]", "Project data is missing" },
        { "project", "\"{}\"", "Project data is missing" },
    };

    for (const auto& c : cases)
    {
        // Made anew for each case, because the change below is made in the envelope's own object
        // and would carry over to the next case.
        auto envelope = createProjectEnvelope (makeProjectId(), "Song", "", juce::JSON::parse ("{}"));
        // Shows that the envelope passes untouched, so the error that follows comes from the one
        // changed member.
        ASSERT_TRUE (checkProjectEnvelope (envelope).wasOk());

        // A null pointer removes the member, while the text "null" leaves it in place with a null
        // value; the description is tried both ways. fromString is used because parse() refuses
        // bare values such as 7 or true.
        if (c.json == nullptr)
            envelope.getDynamicObject()->removeProperty (c.key);
        else
            envelope.getDynamicObject()->setProperty (c.key, juce::JSON::fromString (c.json));

        EXPECT_EQ (checkProjectEnvelope (envelope).getErrorMessage(), c.message)
            << c.key << " " << (c.json ? c.json : "");
    }

    // Both the plug-in and the identity are wrong: the plug-in is checked first.
    auto envelope = createProjectEnvelope ("x", "Song", "", juce::JSON::parse ("{}"));
    envelope.getDynamicObject()->setProperty ("plugin", "Other");
    EXPECT_EQ (checkProjectEnvelope (envelope).getErrorMessage(), "Project belongs to another plugin");

    // Without an object at the top there are no members to check, so the general message comes
    // first.
    for (const auto* text : { "[]", "\"text\"", "null" })
        EXPECT_EQ (checkProjectEnvelope (juce::JSON::fromString (text)).getErrorMessage(), "Invalid project file");
}

// Looser than the load check: a version of 2.0 or "2" still lets the identity be kept. The id is
// trimmed but its case is not changed. A different version, another plug-in or a broken id gives
// an empty result, meaning there is no identity to keep.
TEST (ProjectEnvelope, OverwritesReuseTheIdentityOfAnyVersionTwoEnvelope)
{
    const juce::String upper = "0F8FAD5B-D9CB-469F-A165-70867728950E";

    struct Case
    {
        const char* version;
        const char* plugin;
        const char* projectId;
        bool reused;
    };

    const Case cases[] {
        { "2", "Velmoran", "0F8FAD5B-D9CB-469F-A165-70867728950E", true },
        { "2.0", "Velmoran", "0F8FAD5B-D9CB-469F-A165-70867728950E", true },
        { "\"2\"", "Velmoran", " 0F8FAD5B-D9CB-469F-A165-70867728950E ", true },
        { "3", "Velmoran", "0F8FAD5B-D9CB-469F-A165-70867728950E", false },
        { "2", "Other", "0F8FAD5B-D9CB-469F-A165-70867728950E", false },
        { "2", "Velmoran", "0F8FAD5B", false },
    };

    for (const auto& c : cases)
    {
        // The project data is left void, which does not stop the id from being reused.
        auto envelope = createProjectEnvelope (c.projectId, "Song", "", {});
        envelope.getDynamicObject()->setProperty ("version", juce::JSON::fromString (c.version));
        envelope.getDynamicObject()->setProperty ("plugin", c.plugin);
        EXPECT_EQ (reusableProjectId (envelope), c.reused ? upper : juce::String()) << c.version << c.plugin;
    }

    EXPECT_EQ (reusableProjectId (juce::JSON::parse ("[]")), "");
}

//==============================================================================
class ProjectFolderTest : public ::testing::Test
{
protected:
    // Declared before folder, whose initialiser creates the project folder under this temporary
    // home. The framework builds a new fixture for each test, so no files pass from one to the
    // next.
    ScopedTestHome home;
    juce::File folder = makeProjectFolder();
};

TEST_F (ProjectFolderTest, FolderLivesInTheApplicationDataFolder)
{
    EXPECT_EQ (getProjectDirectory(), home.home().getChildFile (".config/TARVIK/Velmoran/projects"));
    // A folder that does not exist gives an empty list, not an error, so callers can list before
    // the first save.
    EXPECT_TRUE (getSortedProjectFiles (home.home().getChildFile ("missing")).empty());
}

TEST_F (ProjectFolderTest, ListsJsonFilesInNaturalOrderOfTheirNames)
{
    writeFile (folder.getChildFile ("Song 10.json"), R"({"name": "Song 10"})");
    writeFile (folder.getChildFile ("song 3.json"), R"({"name": "song 3", "description": " third "})");
    writeFile (folder.getChildFile ("Song 2.json"), R"({"name": " Song 2 "})");
    // The file name sorts early and the stored name last, which sets the order of files apart from
    // the order of entries.
    writeFile (folder.getChildFile ("a.json"), R"({"name": "Zebra"})");
    writeFile (folder.getChildFile (".hidden.json"), R"({"name": "Hidden"})");
    writeFile (folder.getChildFile ("Notes.JSON"), R"({"name": "Notes"})");
    writeFile (folder.getChildFile ("notes.json.bak"), R"({"name": "Backup"})");
    // A folder with a matching extension is neither listed nor searched, so inner.json must not
    // show up either.
    folder.getChildFile ("folder.json").createDirectory();
    writeFile (folder.getChildFile ("folder.json/inner.json"), R"({"name": "Inner"})");

    // The target has another extension, so the link is listed for its own name while its content
    // comes from the target.
    const auto outside = makeScratchFolder ("outside").getChildFile ("linked target.txt");
    writeFile (outside, R"({"name": "Linked"})");
    ASSERT_TRUE (outside.createSymbolicLink (folder.getChildFile ("link.json"), false));

    juce::StringArray names;

    for (const auto& file : getSortedProjectFiles (folder))
        names.add (file.getFileName());

    // Letters are compared without case and digits as numbers, so "song 3" falls between "Song 2"
    // and "Song 10". Notes.JSON is absent because the extension is matched with case.
    EXPECT_EQ (names.joinIntoString ("|"), ".hidden.json|a.json|link.json|Song 2.json|song 3.json|Song 10.json");

    juce::StringArray display;

    // The entries are sorted again by stored name, trimmed like the description: a.json moves to
    // the end as "Zebra" and .hidden.json stands under H.
    for (const auto& entry : makeProjectEntries (getSortedProjectFiles (folder)))
        display.add (entry.name + "=" + entry.description);

    EXPECT_EQ (display.joinIntoString ("|"), "Hidden=|Linked=|Song 2=|song 3=third|Song 10=|Zebra=");
}

// A file whose name cannot be read is shown under its file name without the extension, and its
// description is empty. A name that is a number is turned into text, hence "42".
TEST_F (ProjectFolderTest, DamagedFilesShowTheirFileNameAndStayAsTheyAre)
{
    const auto files = writeDamagedFiles (folder);

    for (const auto& [file, expectedName] : std::vector<std::pair<juce::File, juce::String>> {
             { files.damaged, "damaged" },
             { files.empty, "empty" },
             { files.binary, "binary" },
             { files.huge, "huge" },
             { files.array, "array" },
             { files.numberName, "42" },
             { files.pipe, "pipe" },
         })
    {
        EXPECT_EQ (getProjectDisplayName (file), expectedName) << file.getFileName();
        EXPECT_EQ (getProjectDescription (file), "") << file.getFileName();
    }

    // Damaged files stay in the list, so the user can still see them.
    EXPECT_EQ (makeProjectEntries (getSortedProjectFiles (folder)).size(), 7u);
    files.expectUnchanged();
}

TEST_F (ProjectFolderTest, NamesBecomeFilesInsideTheFolderOnly)
{
    struct Case
    {
        juce::String name;
        juce::String fileName; // empty: refused
    };

    const auto longName = juce::String::repeatedString ("x", 300);
    const auto longAccents = juce::String::repeatedString (utf8 ("\xc3\xa9"), 300);
    const auto emoji = utf8 ("Caf\xc3\xa9 \xf0\x9f\x8e\xb9");

    // The last dot and what follows give way to ".json": "Take 1.5" becomes "Take 1.json" and
    // "..." becomes "...json". Characters that file names may not hold are dropped first, so "/.."
    // shrinks to ".." and is refused. Long names are cut to 128 characters, and further if the
    // bytes require it: 125 accented letters of 2 bytes plus 5 for ".json" make exactly 255.
    const Case cases[] {
        { "Demo", "Demo.json" },
        { "  Demo  ", "Demo.json" },
        { "Take 1.5", "Take 1.json" },
        { "a/b", "ab.json" },
        { "x\"#@,;:<>*^|?\\/y", "xy.json" },
        { "???", "" },
        { "   ", "" },
        { ".", "" },
        { "..", "" },
        { " .. ", "" },
        { "/..", "" },
        { "...", "...json" },
        { "~", "~.json" },
        { "~root", "~root.json" },
        { ".hidden", ".json" },
        { longName, juce::String::repeatedString ("x", 128) + ".json" },
        { emoji, emoji + ".json" },
        { longAccents, juce::String::repeatedString (utf8 ("\xc3\xa9"), 125) + ".json" },
    };

    for (const auto& c : cases)
    {
        const auto file = defaultProjectFileForName (folder, c.name);

        if (c.fileName.isEmpty())
        {
            // A default File stands for a refusal. Callers have to test for it before writing.
            EXPECT_EQ (file, juce::File()) << c.name;
            continue;
        }

        // The result sits directly in the folder, so separators, dots and a leading tilde in a
        // name cannot lead out of it.
        EXPECT_EQ (file.getParentDirectory(), folder) << c.name;
        EXPECT_EQ (file.getFileName(), c.fileName) << c.name;
        // Common file systems limit a name to 255 bytes, not characters, so the length is measured
        // in UTF-8.
        EXPECT_LE (file.getFileName().getNumBytesAsUTF8(), 255u) << c.name;
    }
}
} // namespace
