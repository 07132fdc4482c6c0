/*
 * Runs the settings store against real files in scratch folders, often comparing the file byte for
 * byte, so that member order, number format and stray bytes all count. The fixture supplies a
 * folder, a store on it and helpers that plant or read the file without going through the store.
 * The tests go from plain reads and changes to content and calls that must be refused with the
 * file left as it was. The last ones cover the path, the lock name and two threads that write
 * through separate stores.
 */
#include "kit/ui/SettingsStore.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace juce
{
// Readable failure messages for the framework's values.
inline void PrintTo (const var& value, std::ostream* stream)
{
    *stream << JSON::toString (value, true).toStdString();
}
// GoogleTest finds PrintTo by argument-dependent lookup, so both overloads must stand in namespace
// juce, where var and File are declared.
inline void PrintTo (const File& file, std::ostream* stream)
{
    *stream << file.getFullPathName().toStdString();
}
} // namespace juce

namespace
{
// The tests compare countSupersededFiles() with a literal 3, so a name added or removed here
// changes those checks too.
const char* const kSupersededFiles[] = {"telemetry.json", "update-check.json", "ui_scale.json"};

juce::var makeObject (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    // The object is reference counted, and the var made from it below takes over its lifetime. Its
    // properties keep the order of the list, which matters where a test compares bytes.
    auto* object = new juce::DynamicObject();
    for (const auto& [name, value] : members)
        object->setProperty (name, value);
    return juce::var (object);
}

class SettingsStoreTest : public ::testing::Test
{
protected:
    // Members are initialised in the order of declaration, and each of these needs the one before
    // it: the store takes base, and file asks the store for its path.
    juce::File base = velmoran::test::makeScratchFolder ("settings");
    tarvik::SettingsStore store{"TARVIK/Velmoran", base};
    juce::File file = store.getSettingsFile();

    void writeFile (const juce::String& text) const
    {
        // A test that plants its file first has no folder yet. The arguments below ask for no
        // Unicode header and, with a null line ending, leave line breaks alone, so the file holds
        // exactly the given text.
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
    }

    // The raw bytes, so that a byte-order mark or a closing line break would show.
    std::string fileBytes() const
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return {static_cast<const char*> (data.getData()), data.getSize()};
    }

    void createSupersededFiles() const
    {
        // The settings folder must exist by now, so callers make it first. A failing ASSERT_TRUE
        // leaves only this helper, not the test that called it.
        for (auto* name : kSupersededFiles)
            ASSERT_TRUE (file.getSiblingFile (name).replaceWithText ("{}"));
    }

    int countSupersededFiles() const
    {
        int count = 0;
        for (auto* name : kSupersededFiles)
            count += file.getSiblingFile (name).exists() ? 1 : 0;
        return count;
    }
};

TEST_F (SettingsStoreTest, MissingFileReadsAsDefaultsAndFirstChangeCreatesIt)
{
    EXPECT_TRUE (store.getSection ("ui").isVoid());
    EXPECT_TRUE (store.getProperty ("ui", "scale").isVoid());
    EXPECT_EQ (store.getDoubleProperty ("ui", "scale", 1.0), 1.0);
    EXPECT_FALSE (file.getParentDirectory().exists()) << "reads never create anything";

    ASSERT_TRUE (store.setProperty ("ui", "scale", 1.25));

    EXPECT_EQ (file, base.getChildFile ("TARVIK").getChildFile ("Velmoran").getChildFile ("settings.json"));
    // A new file gets the changed section first and "schema" after it. Where "schema" is already
    // present it keeps its place, as the next test shows.
    EXPECT_EQ (fileBytes(), R"({"ui": {"scale": 1.25}, "schema": 1})");
    EXPECT_EQ (store.getDoubleProperty ("ui", "scale", 1.0), 1.25);
    // One entry means settings.json alone, so no lock file lies beside it either.
    EXPECT_EQ (file.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1)
        << "no temporary file is left behind";
}

TEST_F (SettingsStoreTest, ChangesKeepEveryOtherMemberInPlace)
{
    // The first save must turn the 7 into 1 and leave "schema" in first place. "note" and "list"
    // are not sections and must come through unchanged.
    writeFile (
        R"({"schema": 7, "note": "kept", "ui": {"scale": 2.0}, "list": [1, 2], "telemetry": {"telemetry_enabled": true}})");

    ASSERT_TRUE (store.setSection ("updates", makeObject ({{"latest_version", "1.3.5"}, {"update_available", false}})));
    EXPECT_EQ (
        fileBytes(),
        R"({"schema": 1, "note": "kept", "ui": {"scale": 2.0}, "list": [1, 2], "telemetry": {"telemetry_enabled": true}, )"
        R"("updates": {"latest_version": "1.3.5", "update_available": false}})");

    ASSERT_TRUE (store.setProperty ("ui", "scale", 1.5));
    ASSERT_TRUE (store.updateSection ("telemetry",
                                      [] (juce::DynamicObject& section)
                                      {
                                          EXPECT_TRUE (section.getProperty ("telemetry_enabled"));
                                          section.setProperty ("last_ping_date", "2024-05-01");
                                      }));
    // setSection replaces a section as a whole: "latest_version" is gone afterwards, though
    // "updates" keeps its place. updateSection, in contrast, hands the stored members to the
    // callback, and those it does not change stay.
    ASSERT_TRUE (store.setSection ("updates", makeObject ({{"update_available", true}})));

    EXPECT_EQ (
        fileBytes(),
        R"({"schema": 1, "note": "kept", "ui": {"scale": 1.5}, "list": [1, 2], )"
        R"("telemetry": {"telemetry_enabled": true, "last_ping_date": "2024-05-01"}, "updates": {"update_available": true}})");
    EXPECT_EQ (store.getProperty ("telemetry", "last_ping_date"), juce::var ("2024-05-01"));
    EXPECT_TRUE (store.getSection ("note").isVoid()) << "a member that is not an object is no section";
    EXPECT_TRUE (store.getProperty ("ui", "missing").isVoid());
}

TEST_F (SettingsStoreTest, SectionThatIsNotAnObjectIsReplacedByOne)
{
    for (const auto* member : {"3", "\"text\"", "[1]", "null", "true"})
    {
        SCOPED_TRACE (member);
        const auto original = juce::String (R"({"ui": )") + member + "}";

        writeFile (original);
        EXPECT_TRUE (store.getSection ("ui").isVoid());
        EXPECT_EQ (store.getDoubleProperty ("ui", "scale", 1.0), 1.0);
        ASSERT_TRUE (store.setProperty ("ui", "scale", 1.0));
        EXPECT_EQ (fileBytes(), R"({"ui": {"scale": 1.0}, "schema": 1})");

        // The save above has turned "ui" into an object, so the bad value is planted again for the
        // second way of writing.
        writeFile (original);
        ASSERT_TRUE (store.updateSection ("ui",
                                          [] (juce::DynamicObject& section)
                                          {
                                              EXPECT_EQ (section.getProperties().size(), 0);
                                              section.setProperty ("a", 1);
                                          }));
        EXPECT_EQ (fileBytes(), R"({"ui": {"a": 1}, "schema": 1})");
    }
}

TEST_F (SettingsStoreTest, DoublePropertyConvertsOnlyJsonNumbers)
{
    // 5000000000 does not fit in 32 bits, so wider integers must convert as well. A var holding
    // "1.5" or true would turn into 1.5 or 1.0 by itself, yet here both must give the fallback.
    writeFile (R"({"ui": {"int": 2, "big": 5000000000, "fraction": 0.75, "negative": -1.5,)"
               R"( "numberText": "1.5", "flag": true, "nothing": null, "list": [1]}})");

    const struct
    {
        const char* key;
        double expected;
    } cases[] = {
        {"int", 2.0},  {"big", 5.0e9},   {"fraction", 0.75}, {"negative", -1.5}, {"numberText", 9.0},
        {"flag", 9.0}, {"nothing", 9.0}, {"list", 9.0},      {"absent", 9.0},
    };

    // The fallback 9.0 equals none of the stored numbers, so it cannot be mistaken for a value
    // that was read.
    for (const auto& c : cases)
        EXPECT_EQ (store.getDoubleProperty ("ui", c.key, 9.0), c.expected) << c.key;

    EXPECT_EQ (store.getDoubleProperty ("otherSection", "int", 9.0), 9.0);
}

TEST_F (SettingsStoreTest, RejectedCallsLeaveTheFileUntouched)
{
    // Without "schema", so that any rewrite would show.
    const std::string original = R"({"ui": {"scale": 2.0}})";
    writeFile (original);

    EXPECT_FALSE (store.setSection ("ui", 3));
    EXPECT_FALSE (store.setSection ("ui", "text"));
    EXPECT_FALSE (store.setSection ("ui", juce::Array<juce::var>{1, 2}));
    EXPECT_FALSE (store.setSection ("ui", {}));
    EXPECT_FALSE (store.updateSection ("ui", nullptr));
    EXPECT_EQ (fileBytes(), original);
}

TEST_F (SettingsStoreTest, EmptyStoreNameNeverTouchesAFile)
{
    const tarvik::SettingsStore unnamed ("", base);
    const auto unnamedFile = unnamed.getSettingsFile();
    // The path is still formed, just without a subfolder. A good file is placed exactly there, so
    // the void reads below show that the store does not look, not that it found nothing.
    ASSERT_EQ (unnamedFile, base.getChildFile ("settings.json"));
    ASSERT_TRUE (unnamedFile.replaceWithText (R"({"ui": {"scale": 2.0}})"));

    EXPECT_TRUE (unnamed.getSection ("ui").isVoid());
    EXPECT_TRUE (unnamed.getProperty ("ui", "scale").isVoid());
    EXPECT_EQ (unnamed.getDoubleProperty ("ui", "scale", 1.0), 1.0);
    EXPECT_FALSE (unnamed.setSection ("ui", makeObject ({{"scale", 3.0}})));
    EXPECT_FALSE (unnamed.setProperty ("ui", "scale", 3.0));
    EXPECT_FALSE (
        unnamed.updateSection ("ui", [] (juce::DynamicObject& section) { section.setProperty ("scale", 3.0); }));

    EXPECT_EQ (unnamedFile.loadFileAsString(), R"({"ui": {"scale": 2.0}})");
}

// A file that exists but holds no readable object must survive the next change of one
// section: replacing it would erase every other section (consent, scale, export folders).
TEST_F (SettingsStoreTest, UnusableFileIsNeverOverwritten)
{
    std::string deepObject = R"({"ui": {"scale": 2.0}, "deep": )";
    for (int i = 0; i < 100000; ++i)
        deepObject += R"({"a": )";

    // Some of these are not valid JSON, while others, such as 42 or the array, parse well but have
    // no object at the top. Both kinds must be refused alike.
    const std::string unusable[] = {
        "not json", R"({"telemetry": {"telemetry_enabled": true}, "ui": )", R"([{"ui": {"scale": 2.0}}])", R"("text")",
        "42",
        // Nesting deeper than a recursive parser survives, and text that is not UTF-8.
        R"({"ui": {"scale": 2.0}, "deep": )" + std::string (100000, '['), deepObject,
        "{\"ui\": {\"scale\": 2.0, \"name\": \"\xff\xfe\"}}",
    };

    for (const auto& text : unusable)
    {
        // Two of the texts nest 100000 levels deep, so the trace keeps only the first 60
        // characters.
        SCOPED_TRACE (text.substr (0, 60));
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
        createSupersededFiles();

        EXPECT_TRUE (store.getSection ("ui").isVoid());
        EXPECT_EQ (store.getDoubleProperty ("ui", "scale", 1.0), 1.0);
        EXPECT_FALSE (store.setSection ("ui", makeObject ({{"scale", 1.5}})));
        EXPECT_FALSE (store.setProperty ("ui", "scale", 1.5));
        EXPECT_FALSE (store.updateSection ("ui", [] (juce::DynamicObject&)
                                           { ADD_FAILURE() << "no update on an unusable file"; }));

        EXPECT_EQ (fileBytes(), text);
        EXPECT_EQ (countSupersededFiles(), 3) << "a failed save removes nothing";
    }
}

TEST_F (SettingsStoreTest, SettingsPathThatIsAFolderFailsEveryChange)
{
    // A folder at the file's own path can be neither read nor replaced as a file. createDirectory
    // also makes the parent folder, which the superseded files need.
    ASSERT_TRUE (file.createDirectory());
    createSupersededFiles();

    EXPECT_TRUE (store.getSection ("ui").isVoid());
    EXPECT_FALSE (store.setProperty ("ui", "scale", 1.5));
    EXPECT_TRUE (file.isDirectory());
    EXPECT_EQ (countSupersededFiles(), 3);
}

TEST_F (SettingsStoreTest, EmptyFileHoldsNothingToLose)
{
    for (const auto* text : {"", " \n"})
    {
        writeFile (text);
        ASSERT_TRUE (store.setProperty ("ui", "scale", 1.0));
        EXPECT_EQ (fileBytes(), R"({"ui": {"scale": 1.0}, "schema": 1})");
    }
}

TEST_F (SettingsStoreTest, AByteOrderMarkFromATextEditorIsPassedOver)
{
    // The three bytes before the brace are the UTF-8 byte-order mark. The save below writes the
    // file without them.
    const std::string text = "\xef\xbb\xbf{\"ui\": {\"scale\": 2.0}, \"schema\": 1}";
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));

    EXPECT_EQ (store.getDoubleProperty ("ui", "scale", 1.0), 2.0);
    ASSERT_TRUE (store.setProperty ("ui", "scale", 1.5));
    EXPECT_EQ (fileBytes(), R"({"ui": {"scale": 1.5}, "schema": 1})");
}

TEST_F (SettingsStoreTest, FolderThatCannotBeCreatedFailsTheSave)
{
    // A plain file stands at the first part of the store's path, so the folder below it cannot be
    // made, whatever the user's permissions are.
    ASSERT_TRUE (base.getChildFile ("TARVIK").replaceWithText ("a file where the folder belongs"));

    EXPECT_FALSE (store.setProperty ("ui", "scale", 1.5));
    EXPECT_FALSE (store.updateSection ("ui", [] (juce::DynamicObject&) {}));
    EXPECT_TRUE (store.getSection ("ui").isVoid());
}

TEST_F (SettingsStoreTest, GoodSaveRemovesTheSupersededFilesOnly)
{
    writeFile (R"({"ui": {"scale": 2.0}})");
    createSupersededFiles();
    const auto unrelated = file.getSiblingFile ("other.json");
    ASSERT_TRUE (unrelated.replaceWithText ("{}"));

    ASSERT_TRUE (store.setProperty ("ui", "scale", 1.5));

    EXPECT_EQ (countSupersededFiles(), 0);
    EXPECT_TRUE (unrelated.existsAsFile());
}

TEST (SettingsStorePath, StoreNameIsAFolderPathBelowTheConfigurationFolder)
{
    // The configuration folder comes from the home folder, never from the environment variable.
    const auto previous = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    ::setenv ("XDG_CONFIG_HOME", velmoran::test::makeScratchFolder ("elsewhere").getFullPathName().toRawUTF8(), 1);

    const auto expected = juce::File ("~").getChildFile (".config/TARVIK/Velmoran/settings.json");

    // Leading, trailing and doubled separators drop out and a backslash counts as a slash, so
    // "TARVIK\/Velmoran" still has just two parts.
    for (const auto* name : {"TARVIK/Velmoran", "/TARVIK/Velmoran", "TARVIK/Velmoran/", "TARVIK//Velmoran",
                             "\\TARVIK\\Velmoran", "TARVIK\\/Velmoran"})
        EXPECT_EQ (tarvik::SettingsStore (name).getSettingsFile(), expected) << name;

    EXPECT_EQ (tarvik::SettingsStore ("Tarvik/MidiExport").getSettingsFile(),
               juce::File ("~").getChildFile (".config/Tarvik/MidiExport/settings.json"));

    ::setenv ("XDG_CONFIG_HOME", previous.toRawUTF8(), 1);
}

TEST (SettingsStorePath, LockNameIsTheHexadecimalHashOfThePath)
{
    // The expected names are written out, so any change in how the hash is taken fails here. The
    // second has 15 digits where the others have 16, because the number is printed without
    // padding.
    const struct
    {
        const char* base;
        const char* storeName;
        const char* lockName;
    } cases[] = {
        {"/", "a", "tarvik-settings-61f12c701bb54344"},
        {"/", "g", "tarvik-settings-1e9d9ed392eec3a"}, // no leading zero
        {"/x", "TARVIK/Velmoran", "tarvik-settings-5e52a9ff6802753a"},
        {"/", "M\xc3\xbcsik/Velmoran", "tarvik-settings-73a0fe6176ee11d6"}, // code points, not bytes
    };

    // juce::String takes a plain char pointer as ASCII; CharPointer_UTF8 makes the two bytes
    // \xc3\xbc one character.
    for (const auto& c : cases)
        EXPECT_EQ (tarvik::SettingsStore (juce::CharPointer_UTF8 (c.storeName), juce::File (c.base)).getLockName(),
                   juce::String (c.lockName))
            << c.storeName;
}

TEST (SettingsStoreThreads, TwoStoresOfOneNameKeepBothChanges)
{
    const auto base = velmoran::test::makeScratchFolder ("threads");
    constexpr int kRounds = 40;

    auto writer = [&] (const char* section)
    {
        const tarvik::SettingsStore own ("Tarvik/MidiExport", base);
        // Each round overwrites "round", so the check for 40 at the end shows that whatever the
        // other thread saved later carried this section along.
        for (int i = 1; i <= kRounds; ++i)
            EXPECT_TRUE (own.setProperty (section, "round", i));
    };

    std::thread first (writer, "first");
    std::thread second (writer, "second");
    first.join();
    second.join();

    const tarvik::SettingsStore reader ("Tarvik/MidiExport", base);
    EXPECT_EQ (reader.getProperty ("first", "round"), juce::var (kRounds));
    EXPECT_EQ (reader.getProperty ("second", "round"), juce::var (kRounds));
}
} // namespace
