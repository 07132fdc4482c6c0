// Velmoran in Ardour, headless (ardour7-lua, Ardour's own engine on its JACK backend) on a
// JACK server of the test's own: a session with a MIDI track holding the plug-in, the demo
// document loaded as a preset, two parameters set through Ardour's property controls, rolled
// for eight bars while our JACK client records the track's output. Then the session is saved,
// closed and loaded again and rolled once more. Both rolls must play the notes the test host
// plays for the same document and parameters, within one JACK period; the saved session holds
// the document and the parameters; Ardour offers the toggles as switches and the choices as
// integer steps. (Ardour 7.3's property controls show only what the host itself set: it keeps
// no property value across a reload and never applies the plug-in's reported values to them,
// so their values after the reload are printed but cannot be checked.)

#include "DemoDocument.h"
#include "Lv2TestHost.h"
#include "PluginStateText.h"
#include "RealHostSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

using namespace velmoran::e2e;

namespace
{
constexpr const char* kUri = "urn:tarvik:velmoran";
constexpr int kFramesPerBar = 96000; // 4 beats at 120 bpm, 48 kHz

// The session, step by step; it prints what the test reads back.
std::string sessionScript (const std::filesystem::path& sessionFolder)
{
    return R"LUA(
local slowdown = )LUA" +
           std::to_string (velmoran::test::slowdown()) + R"LUA(
local function fail (what) print ("FAILED " .. what) os.exit (1) end
local function waitFor (condition, seconds)
  local deadline = os.time () + seconds * slowdown
  while not condition () do
    if os.time () > deadline then return false end
    ARDOUR.LuaAPI.usleep (10000)
  end
  return true
end

-- Ardour's property controls carry the parameters' labels; their IDs are Ardour's URIDs.
local function properties (processor)
  local found = {}
  for id = 1, 4000 do
    local control = processor:to_automatable ():automation_control (Evoral.Parameter (8, 0, id), false)
    if not control:isnil () then found[control:desc ().label] = control end
  end
  return found
end

local function roll (session, bars)
  session:request_locate (0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
  if not waitFor (function () return session:transport_sample () == 0 end, 10) then fail ("locate") end
  ARDOUR.LuaAPI.usleep (300000)
  session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
  if not waitFor (function () return session:transport_sample () >= bars * )LUA" +
           std::to_string (kFramesPerBar) + R"LUA( end, 60) then fail ("roll") end
  session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
  if not waitFor (function () return not session:transport_rolling () end, 10) then fail ("stop") end
  ARDOUR.LuaAPI.usleep (500000)
end

AudioEngine:set_backend ("JACK", "", "")
local folder, name = ")LUA" +
           sessionFolder.string() + R"LUA(", "velmoran"

-- Each step keeps its objects local: Ardour closes a session cleanly only when the script
-- holds no track or plug-in of it any more.
local function build (session)
  local tracks = session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1), ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
    true, ARDOUR.PluginInfo (), nil, nil, 1, "Velmoran", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
  local track = tracks:front ()
  local processor = ARDOUR.LuaAPI.new_plugin (session, ")LUA" +
           kUri + R"LUA(", ARDOUR.PluginType.LV2, "")
  if processor:isnil () then fail ("plug-in") end
  track:add_processor_by_index (processor, 0, nil, true)

  local plugin = processor:to_insert ():plugin (0)
  local preset = plugin:preset_by_label (")LUA" +
           velmoran::lv2host::kDemoPresetLabel + R"LUA(")
  if not preset or not plugin:load_preset (preset) then fail ("preset") end

  local controls = properties (processor)
  controls["Output Layer"]:set_value (4, PBD.GroupControlDisposition.NoGroup)
  controls["Bass Legato"]:set_value (1, PBD.GroupControlDisposition.NoGroup)

  if track:output ():nth (0):connect ("velmoran-recorder:in") ~= 0 then fail ("connect") end
end

local function report (session)
  local route = session:route_by_name ("Velmoran")
  route:output ():nth (0):connect ("velmoran-recorder:in")
  for label, control in pairs (properties (route:nth_plugin (0))) do
    local d = control:desc ()
    print (string.format ("PROPERTY %s|%s|%s|%g|%g|%g", label, tostring (d.toggled), tostring (d.integer_step), d.lower, d.upper, control:get_value ()))
  end
end

local session = create_session (folder, name, 48000)
if not session then fail ("session") end
build (session)
collectgarbage ()
-- The plug-in compiles its document in the background: nothing tells when it is done.
ARDOUR.LuaAPI.usleep (math.floor (1000000 * slowdown))
roll (session, 8)
print ("ROLLED 1")
session:save_state ("", false, false, false, false, false)
session = nil
collectgarbage ()
close_session ()

session = load_session (folder, name)
if not session then fail ("reload") end
report (session)
collectgarbage ()
ARDOUR.LuaAPI.usleep (math.floor (2000000 * slowdown))
roll (session, 2)
print ("ROLLED 2")
session = nil
collectgarbage ()
close_session ()
print ("DONE")
)LUA";
}

// The track's notes, cut into rolls: within a roll a chord changes at least every bar (two
// seconds); between the rolls lie the save and the reload, several seconds without a note.
std::vector<std::vector<MidiEvent>> rollsOf (const std::vector<MidiEvent>& recorded)
{
    constexpr jack_nframes_t longestSilenceWithinARoll = 3 * 48000;
    std::vector<std::vector<MidiEvent>> rolls;
    for (const auto& event : recorded)
    {
        const auto kind = event.bytes[0] & 0xf0;
        if (kind != 0x80 && kind != 0x90)
            continue; // Ardour's own controllers at a stop
        if (rolls.empty() || event.cycle - rolls.back().back().cycle > longestSilenceWithinARoll)
            rolls.emplace_back();
        rolls.back().push_back (event);
    }
    return rolls;
}

// The demo document with the two parameters the session sets through Ardour's controls.
std::string demoWithParameters (const std::string& demoState)
{
    auto root = velmoran::lv2host::stateRootOf (demoState);
    auto* document = root->getChildByName ("PersistentState");
    document->setAttribute ("outputLayerMode", 4); // Bass + Body
    document->setAttribute ("bassLegato", true);
    return velmoran::lv2host::withStateRoot (demoState, *root);
}

// What the test host plays from the first beat for as many cycles as the roll lasted, then stops.
std::vector<TimedMessage> expectedRoll (const std::string& state, const std::vector<MidiEvent>& roll,
                                        std::string& error)
{
    const auto rollingCycles = (roll.back().cycle - roll.front().cycle) / kPeriod;
    std::vector<CycleLog> cycles;
    for (jack_nframes_t i = 0; i <= rollingCycles; ++i)
        cycles.push_back ({roll.front().cycle + i * kPeriod, i < rollingCycles, i * kPeriod});
    return playThroughTestHost (state, cycles, {}, TempoMap{}, error);
}
} // namespace

TEST (Ardour, PlaysTheDemoDocumentAndKeepsDocumentAndParametersAcrossSaveAndReload)
{
    ASSERT_TRUE (std::filesystem::exists (VELMORAN_ARDOUR_LUA))
        << "ardour7-lua is missing: scripts/install-packages.sh --tests installs Ardour";
    const auto folder = std::filesystem::temp_directory_path() / "ardour-e2e";
    std::filesystem::create_directories (folder / "presets");

    // The demo document as an LV2 preset, which Ardour lists for the plug-in.
    std::string error;
    velmoran::lv2host::TestHost saver (VELMORAN_BUNDLE_DIR);
    ASSERT_TRUE (saver.load (kUri, error) && saver.instantiate (kSampleRate, kPeriod, error)) << error;
    const auto demoState = velmoran::lv2host::withDemoDocument (saver.saveState());
    ASSERT_TRUE (saver.restoreState (demoState, error)) << error;
    ASSERT_TRUE (saver.saveStateToFolder ((folder / "presets" / "velmoran-demo.lv2").string(), error,
                                          velmoran::lv2host::kDemoPresetLabel))
        << error;
    saver.destroy();

    JackServer server;
    ASSERT_TRUE (server.start (folder.string(), error)) << error;
    JackRig rig;
    ASSERT_TRUE (rig.open (server.name(), TempoMap{}, error)) << error;

    const auto script = folder / "session.lua";
    std::ofstream (script) << sessionScript (folder / "session");

    auto environment = server.clientEnvironment();
    environment["LV2_PATH"] =
        std::filesystem::path (VELMORAN_BUNDLE_DIR).parent_path().string() + ":" + (folder / "presets").string();
    HostProcess ardour;
    // Line-buffered, so that its progress is in the log while it runs.
    ASSERT_TRUE (ardour.start ({"stdbuf", "-oL", VELMORAN_ARDOUR_LUA, script.string()}, environment,
                               (folder / "ardour.log").string(), error))
        << error;
    const auto status = ardour.waitForExit (velmoran::test::waitLimit (std::chrono::seconds (30)));
    const auto log = ardour.output();
    ASSERT_TRUE (status.has_value() && log.find ("DONE") != std::string::npos) << "Ardour did not finish the session\n"
                                                                               << log << "\nJACK server:\n"
                                                                               << server.log();

    const auto recorded = rig.recorded();
    const auto rolls = rollsOf (recorded);
    ASSERT_EQ (rolls.size(), 2u) << log << "\n"
                                 << [&]
    {
        std::string text;
        for (const auto& e : recorded)
            text += std::to_string (e.cycle) + "+" + std::to_string (e.offset) + " " + std::to_string (e.bytes[0]) +
                    " " + std::to_string (e.bytes[1]) + "\n";
        return text;
    }();

    // Eight bars, then two more after the reload, as the test host plays them.
    for (size_t i = 0; i < rolls.size(); ++i)
    {
        SCOPED_TRACE (i == 0 ? "eight bars" : "two bars after the reload");
        const auto expected = expectedRoll (demoWithParameters (demoState), rolls[i], error);
        ASSERT_TRUE (error.empty()) << error;
        EXPECT_GT (expected.size(), i == 0 ? 100u : 20u);
        EXPECT_GE (rolls[i].back().cycle - rolls[i].front().cycle, (i == 0 ? 8 : 2) * kFramesPerBar - kPeriod);
        const auto heard = heardFrom (rolls[i], rolls[i].front().cycle);
        EXPECT_EQ (compareByChannel (heard, expected, kPeriod), "");
        EXPECT_EQ (soundingAtEnd (heard), "") << "notes still sound after the stop";
    }

    // The session keeps the document and the parameters in the plug-in's own state.
    std::string savedState;
    for (const auto& entry : std::filesystem::recursive_directory_iterator (folder / "session" / "plugins"))
        if (entry.path().filename() == "state.ttl")
            savedState.assign (std::istreambuf_iterator<char> (std::ifstream (entry.path()).rdbuf()), {});
    const auto root = velmoran::lv2host::stateRootOf (savedState);
    ASSERT_NE (root, nullptr) << "no plug-in state in the saved session";
    const auto* document = root->getChildByName ("PersistentState");
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getIntAttribute ("outputLayerMode"), 4);
    EXPECT_TRUE (document->getBoolAttribute ("bassLegato"));
    // Every host parameter as the plug-in keeps it: the two set in Ardour, the rest as they were.
    const std::pair<const char*, int> parameters[]{{"syncMode", 0},      {"outputLayerMode", 4}, {"bassLegato", 1},
                                                   {"bodyLegato", 1},    {"shimmerLegato", 1},   {"bodyVoicing", 2},
                                                   {"shimmerVoicing", 2}};
    for (const auto& [id, value] : parameters)
    {
        const auto* entry = root->getChildByAttribute ("id", id);
        ASSERT_NE (entry, nullptr) << id;
        EXPECT_EQ (juce::roundToInt (entry->getDoubleAttribute ("value")), value) << id;
    }
    std::vector<juce::String> sections;
    if (const auto* chain = document->getChildByName ("Sections")->getChildByName ("SectionChain"))
        for (const auto* section : chain->getChildIterator())
            sections.push_back (section->getStringAttribute ("progression"));
    EXPECT_EQ (sections, (std::vector<juce::String>{velmoran::lv2host::kDemoSections[0].progression,
                                                    velmoran::lv2host::kDemoSections[1].progression}));

    // Ardour shows the toggles as switches and the choices as integer steps over their ranges.
    std::map<std::string, std::string> properties;
    static const std::regex property (R"(PROPERTY ([^|]+)\|(\w+)\|(\w+)\|([-0-9.e]+)\|([-0-9.e]+)\|)");
    for (std::sregex_iterator it (log.begin(), log.end(), property), end; it != end; ++it)
        properties[(*it)[1]] = (*it)[2].str() + " " + (*it)[3].str() + " " + (*it)[4].str() + ".." + (*it)[5].str();
    const std::map<std::string, std::string> expectedProperties{
        {"Sync Mode", "false true 0..2"},       {"Output Layer", "false true 0..6"},
        {"Bass Legato", "true false 0..1"},     {"Body Legato", "true false 0..1"},
        {"Shimmer Legato", "true false 0..1"},  {"Body Voicing", "false true 0..6"},
        {"Shimmer Voicing", "false true 0..6"}, {"Section", "false false 0..1"},
    };
    EXPECT_EQ (properties, expectedProperties) << log;
}
