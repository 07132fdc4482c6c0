/*
 * Supplies the scripted owner and the file handling that the bridge tests share. A request is
 * written as a JSON file into the instance's requests folder, one hand-driven tick lets the bridge
 * read it and call back into the owner, and the answer is read from the responses folder. A test
 * can change the owner's failure flags and the clock between ticks, but the restore path and
 * revision reporting are fixed when the bridge is made. The folder and request helpers need a
 * bridge, since they ask it for its instance id.
 */
#include "McpTestSupport.h"

#include "kit/mcp/McpJson.h"

namespace velmoran::test
{
FakeOwner::FakeOwner() : document (makeProject ({"A", "B"}))
{
    description.product = "Velmoran";
    description.pluginVersion = "1.3.4";
}

// An empty name list gives an empty array, which structureCheck accepts and strictCheck refuses.
// The active index is stored as given, whatever the section count.
juce::var FakeOwner::makeProject (std::initializer_list<const char*> sectionNames, int activeIndex)
{
    juce::Array<juce::var> sections;

    for (auto* name : sectionNames)
    {
        auto section = juce::DynamicObject::Ptr (new juce::DynamicObject());
        section->setProperty ("name", name);
        section->setProperty ("bars", 4);
        sections.add (juce::var (section.get()));
    }

    auto project = juce::DynamicObject::Ptr (new juce::DynamicObject());
    project->setProperty ("activeSectionIndex", activeIndex);
    project->setProperty ("sectionPlaybackMode", "loopSection");
    project->setProperty ("sections", sections);
    return juce::var (project.get());
}

juce::Result FakeOwner::structureCheck (const juce::var& project)
{
    if (project.getDynamicObject() == nullptr || !project["sections"].isArray())
        return juce::Result::fail ("Project needs a sections array");

    return juce::Result::ok();
}

juce::Result FakeOwner::strictCheck (const juce::var& project)
{
    if (auto shape = structureCheck (project); shape.failed())
        return shape;

    auto* sections = project["sections"].getArray();

    if (sections->isEmpty())
        return juce::Result::fail ("Project needs at least one section");

    // Stops at the first bad section and counts from one: a missing name at index 1 gives "Section
    // 2 needs a name". An empty name passes, as it is still a string.
    for (int i = 0; i < sections->size(); ++i)
        if (!sections->getReference (i)["name"].isString())
            return juce::Result::fail ("Section " + juce::String (i + 1) + " needs a name");

    return juce::Result::ok();
}

// The callbacks hold a pointer to this owner, so it must stay in place and outlive the bridge that
// gets the config.
Bridge::Config FakeOwner::makeConfig (bool withRestore)
{
    Bridge::Config config;

    config.exportJson = [this]
    {
        ++exportCount;

        if (failExport)
            return juce::var ("not an object");

        // The document goes out as a deep copy, so later changes to it cannot reach into an export
        // already handed out.
        return exportOverride.has_value() ? *exportOverride : document.clone();
    };

    config.validateJson = [this] (const juce::var& project)
    {
        ++validateCount;

        if (whileValidating)
            whileValidating();

        return strictCheck (project);
    };

    config.applyJson = [this] (const juce::var& project)
    {
        ++applyCount;

        if (failApply)
            return juce::Result::fail (applyError);

        if (auto checked = strictCheck (project); checked.failed())
            return checked;

        document = project.clone();
        ++revision;

        // The apply still reports success while the stored mode differs from the one asked for,
        // e.g. "advanceSections" for "loopSection"; the bridge answers this with APPLY_MISMATCH.
        if (storeSomethingElse)
            document.getDynamicObject()->setProperty ("sectionPlaybackMode", "advanceSections");

        return juce::Result::ok();
    };

    config.describe = [this] { return description; };
    config.onApplied = [this] (const juce::String& changeId) { appliedChangeIds.add (changeId); };

    // Left unset otherwise, which sends an undo through applyJson and its strict check.
    if (withRestore)
    {
        config.restoreJson = [this] (const juce::var& project)
        {
            ++restoreCount;

            if (failRestore)
                return juce::Result::fail ("Restore refused");

            if (auto shape = structureCheck (project); shape.failed())
                return shape;

            document = project.clone();
            ++revision;
            return juce::Result::ok();
        };
    }

    if (reportsRevision)
        config.documentRevision = [this] { return revision; };

    return config;
}

void FakeOwner::edit (const juce::var& project)
{
    document = project.clone();
    ++revision;
}

//==============================================================================
void BridgeFixture::SetUp()
{
    home = std::make_unique<ScopedTestHome>();
}

void BridgeFixture::TearDown()
{
    // The bridge goes first, while the test home that holds its folders still exists.
    bridge.reset();
    home.reset();
}

void BridgeFixture::makeBridge (bool withRestore)
{
    // A second call builds the new bridge before the old one is destroyed; reset the pointer first
    // where the two must not overlap.
    bridge = std::make_unique<Bridge> (owner.makeConfig (withRestore), clock.function());
    // Ticks are driven by hand so that every step happens at a known time.
    Access::stopTimer (*bridge);
}

void BridgeFixture::tick()
{
    Access::tick (*bridge);
}

juce::File BridgeFixture::instanceFolder() const
{
    return Bridge::getDefaultInstancesDirectory().getChildFile (bridge->getInstanceId());
}

juce::File BridgeFixture::requestsFolder() const
{
    return instanceFolder().getChildFile ("requests");
}

juce::File BridgeFixture::responsesFolder() const
{
    return instanceFolder().getChildFile ("responses");
}

juce::var BridgeFixture::makeRequest (const juce::String& requestId, const juce::String& operation) const
{
    auto request = juce::DynamicObject::Ptr (new juce::DynamicObject());
    request->setProperty ("format", "tarvik-mcp-request");
    request->setProperty ("version", 1);
    request->setProperty ("requestId", requestId);
    request->setProperty ("instanceId", bridge->getInstanceId());
    request->setProperty ("operation", operation);
    // Read straight from the field, so advancePerReading does not move the clock here. A request
    // made at 1700000000000 expires 60 s later, at 1700000060000.
    request->setProperty ("createdAtMs", clock.ms);
    request->setProperty ("expiresAtMs", clock.ms + 60000);
    return juce::var (request.get());
}

void BridgeFixture::writeRequestFile (const juce::String& fileName, const juce::var& request) const
{
    writeRawRequest (fileName, juce::JSON::toString (request));
}

void BridgeFixture::writeRawRequest (const juce::String& fileName, const juce::String& text) const
{
    requestsFolder().createDirectory();
    ASSERT_TRUE (requestsFolder().getChildFile (fileName).replaceWithText (text, false, false, nullptr));
}

juce::var BridgeFixture::readResponse (const juce::String& requestId) const
{
    // A missing or unparsable file gives a void value, which expectOk and expectError report as
    // "no response".
    return juce::JSON::parse (responsesFolder().getChildFile (requestId + ".json"));
}

juce::var BridgeFixture::send (const juce::var& request)
{
    const auto requestId = request["requestId"].toString();
    writeRequestFile (requestId + ".json", request);
    tick();
    return readResponse (requestId);
}

juce::var BridgeFixture::send (const juce::String& requestId, const juce::String& operation,
                               std::initializer_list<std::pair<const char*, juce::var>> members)
{
    return send (withMembers (makeRequest (requestId, operation), members));
}

juce::int64 BridgeFixture::revision() const
{
    // The bridge's own number, separate from owner.revision: after one outside edit the bridge can
    // be at 2 while the owner is at 1.
    return Access::current (*bridge).revision;
}

juce::var BridgeFixture::currentJson() const
{
    return Access::current (*bridge).json;
}

//==============================================================================
juce::var withMembers (const juce::var& object, std::initializer_list<std::pair<const char*, juce::var>> members)
{
    // Changes a clone, so the given value can be reused. It must hold an object; a member that
    // already exists is overwritten.
    auto copy = object.clone();

    for (auto& [name, value] : members)
        copy.getDynamicObject()->setProperty (name, value);

    return copy;
}

void expectError (const juce::var& response, const juce::String& code, const juce::String& message)
{
    // Without this check a missing response would pass the three negative checks below, since
    // absent members read as false or void.
    ASSERT_TRUE (response.isObject()) << "no response";
    EXPECT_FALSE ((bool)response["ok"]);
    EXPECT_EQ (response["errorCode"].toString(), code);
    EXPECT_EQ (response["errorMessage"].toString(), message);
    EXPECT_FALSE ((bool)response["contentChanged"]);
    EXPECT_TRUE (response["project"].isVoid());
}

void expectOk (const juce::var& response)
{
    ASSERT_TRUE (response.isObject()) << "no response";
    EXPECT_TRUE ((bool)response["ok"]) << response["errorCode"].toString() << ": "
                                       << response["errorMessage"].toString();
    EXPECT_EQ (response["errorCode"].toString(), "");
}

juce::String nextRequestId (int& counter)
{
    return "req-" + juce::String (counter++);
}

juce::String textOf (const juce::var& value)
{
    // Two vars holding objects compare by pointer, so separate copies of one document match only
    // through their text.
    juce::var canonical;
    tarvik::McpJson::canonicalise (value, canonical);
    return tarvik::McpJson::toText (canonical);
}
} // namespace velmoran::test
