// What a host learns about the plug-in's parameters: their range types, every value at the
// start and whenever it asks, and the framework's own change reports in those types.

#include "Lv2TestAtoms.h"
#include "ReportingTestProcessor.h"

#include "plugin/ParameterReporter.h"

#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>

#include <gtest/gtest.h>

#include <variant>

namespace
{
using velmoran::lv2client::ParameterReporter;
using velmoran::test::AtomBuffer;
using velmoran::test::ReportingTestProcessor;
using velmoran::test::UridMap;

constexpr const char* kPluginUri = "urn:test:plugin";

// Builds the property URI in the form the reporter uses, so "toggle" becomes
// "urn:test:plugin:toggle". unmap relies on the same form to turn a reported property back into
// its id.
std::string uriOf (const char* id)
{
    return std::string (kPluginUri) + ":" + id;
}

// One sequence event flattened to text, so that a whole block of output can be compared as a list
// and a mismatch prints legibly.
struct Event
{
    int64_t frame = 0;
    std::string what; // "midi 90 3c 64", "set <property> Bool 1", ...

    bool operator== (const Event&) const = default;
};

// GoogleTest uses this operator to print an Event when a comparison fails; without it the message
// would show raw bytes.
std::ostream& operator<< (std::ostream& out, const Event& event)
{
    return out << event.frame << ": " << event.what;
}

class ParameterReporterTest : public ::testing::Test
{
protected:
    std::string unmap (LV2_URID urid)
    {
        for (const auto* uri : {LV2_ATOM__Bool, LV2_ATOM__Int, LV2_ATOM__Float})
            if (map.map (uri) == urid)
                return std::string (uri).substr (std::string (LV2_ATOM_PREFIX).size());
        // "other" belongs to no parameter of the processor; it stands for a property the reporter
        // cannot look up.
        for (const auto* id : {"toggle", "choice", "amount", "other"})
            if (map.map (uriOf (id)) == urid)
                return id;
        return "?";
    }

    // The framework's output of a block: a sequence with these events.
    void writeFrameworkOutput (
        AtomBuffer& buffer,
        const std::vector<std::pair<int64_t, std::variant<std::vector<uint8_t>, std::pair<const char*, float>>>>&
            events)
    {
        auto* forge = &buffer.forge;
        LV2_Atom_Forge_Frame sequence;
        // Unit 0 means the events' times count audio frames. The sequence stays open until its pop
        // at the end, and the forge adds the size of everything written meanwhile to its header.
        lv2_atom_forge_sequence_head (forge, &sequence, 0);
        for (const auto& [frame, body] : events)
        {
            // A time stamp must come directly before each event's atom, because the two together
            // form one LV2_Atom_Event.
            lv2_atom_forge_frame_time (forge, frame);
            if (const auto* bytes = std::get_if<std::vector<uint8_t>> (&body))
            {
                // This writes only the header with the unpadded size; the write that follows adds
                // the bytes and pads them to an 8-byte boundary, where the next event has to
                // start.
                lv2_atom_forge_atom (forge, static_cast<uint32_t> (bytes->size()), map.map (LV2_MIDI__MidiEvent));
                lv2_atom_forge_write (forge, bytes->data(), static_cast<uint32_t> (bytes->size()));
            }
            else
            {
                const auto& [id, value] = std::get<std::pair<const char*, float>> (body);
                LV2_Atom_Forge_Frame object;
                lv2_atom_forge_object (forge, &object, 0, map.map (LV2_PATCH__Set));
                lv2_atom_forge_key (forge, map.map (LV2_PATCH__property));
                lv2_atom_forge_urid (forge, map.map (uriOf (id)));
                lv2_atom_forge_key (forge, map.map (LV2_PATCH__value));
                // The value is forged as a float whatever the parameter's kind, which gives
                // completeOutput something to convert for toggles and choices.
                lv2_atom_forge_float (forge, value);
                // Frames close in reverse order of opening, so the object must be popped before
                // the next event begins and before the sequence itself.
                lv2_atom_forge_pop (forge, &object);
            }
        }
        lv2_atom_forge_pop (forge, &sequence);
    }

    // Reads a sequence back as Events in stored order without sorting, so comparisons also check
    // where the reporter placed its events.
    std::vector<Event> eventsOf (const LV2_Atom_Sequence& sequence)
    {
        std::vector<Event> events;
        // The sequence's own atom size ends the walk, so a header left with a wrong size after
        // events are inserted would show up as missing or extra events.
        for (const auto* e = lv2_atom_sequence_begin (&sequence.body);
             !lv2_atom_sequence_is_end (&sequence.body, sequence.atom.size, e); e = lv2_atom_sequence_next (e))
        {
            std::ostringstream what;
            if (e->body.type == map.map (LV2_MIDI__MidiEvent))
            {
                what << "midi";
                const auto* bytes = static_cast<const uint8_t*> (LV2_ATOM_BODY_CONST (&e->body));
                // Bytes are printed in decimal: 0x90, 60, 110 reads "midi 144 60 110".
                for (uint32_t i = 0; i < e->body.size; ++i)
                    what << ' ' << static_cast<int> (bytes[i]);
            }
            else
            {
                // Whatever is not MIDI is taken for an object holding both patch:property and
                // patch:value. A key that is absent leaves its pointer null, and both are
                // dereferenced below.
                const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&e->body);
                const LV2_Atom* property = nullptr;
                const LV2_Atom* value = nullptr;
                lv2_atom_object_get (object, map.map (LV2_PATCH__property), &property, map.map (LV2_PATCH__value),
                                     &value, 0);
                what << "set " << unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body) << ' '
                     << unmap (value->type) << ' ';
                // Bool and Int atoms both carry a 32-bit integer, so one branch prints either. The
                // type name printed before the value keeps them apart.
                if (value->type == map.map (LV2_ATOM__Float))
                    what << *static_cast<const float*> (LV2_ATOM_BODY_CONST (value));
                else
                    what << *static_cast<const int32_t*> (LV2_ATOM_BODY_CONST (value));
            }
            events.push_back ({e->time.frames, what.str()});
        }
        return events;
    }

    // The values the tests set before asking for a report, in the order the processor adds its
    // parameters. They differ from the defaults (true, 2 and 0.25), so a report made from defaults
    // would not match.
    const std::vector<Event> fullReport{
        {0, "set toggle Bool 0"}, {0, "set choice Int 3"}, {0, "set amount Float 0.75"}};

    // The feature's handle points at this map, so the map has to outlive its users. Reporters are
    // locals of the test bodies and are gone before the fixture's members.
    UridMap map;
    ReportingTestProcessor processor;
};
} // namespace

TEST_F (ParameterReporterTest, DescribesEachParameterWithTheRangeOfItsKind)
{
    // One line per parameter, in the order they were added: property URI, a space, the range
    // type's URI and a line break.
    EXPECT_EQ (velmoran::lv2client::describeParameterTypes (processor, kPluginUri),
               "urn:test:plugin:toggle http://lv2plug.in/ns/ext/atom#Bool\n"
               "urn:test:plugin:choice http://lv2plug.in/ns/ext/atom#Int\n"
               "urn:test:plugin:amount http://lv2plug.in/ns/ext/atom#Float\n");
}

TEST_F (ParameterReporterTest, TheFirstBlockReportsEveryValueAheadOfTheFrameworksOutput)
{
    ParameterReporter reporter (processor, map.feature(), kPluginUri);
    *processor.toggle = false;
    *processor.choice = 3;
    *processor.amount = 0.75f;

    AtomBuffer output (map);
    // The framework's own event for "choice" is there to show that the report does not replace it:
    // "set choice Int 3" is expected twice, once from each source.
    writeFrameworkOutput (output, {{0, std::pair{"choice", 3.0f}},
                                   {1, std::vector<uint8_t>{0x90, 60, 110}},
                                   {7, std::vector<uint8_t>{0x80, 60, 0}}});
    reporter.completeOutput (output.sequence(), static_cast<uint32_t> (output.storage.size() * 8));

    auto expected = fullReport;
    expected.insert (expected.end(), {{0, "set choice Int 3"}, {1, "midi 144 60 110"}, {7, "midi 128 60 0"}});
    EXPECT_EQ (eventsOf (output.sequence()), expected);

    // Later blocks carry only what the framework wrote.
    output.clear();
    // Clearing also rewinds the forge; without that the new sequence would be written behind the
    // old one while sequence() still read the start of the buffer.
    writeFrameworkOutput (output, {{2, std::vector<uint8_t>{0x90, 62, 110}}});
    reporter.completeOutput (output.sequence(), static_cast<uint32_t> (output.storage.size() * 8));
    EXPECT_EQ (eventsOf (output.sequence()), (std::vector<Event>{{2, "midi 144 62 110"}}));
}

TEST_F (ParameterReporterTest, APatchGetForThePluginAsksForAnotherReport)
{
    ParameterReporter reporter (processor, map.feature(), kPluginUri);
    *processor.toggle = false;
    *processor.choice = 3;
    *processor.amount = 0.75f;

    AtomBuffer output (map);
    // This block uses up the report every new reporter owes, so that any report seen in the loop
    // below comes from a request.
    writeFrameworkOutput (output, {});
    reporter.completeOutput (output.sequence(), static_cast<uint32_t> (output.storage.size() * 8));

    struct Message
    {
        const char* what;
        const char* type;
        const char* subject;
        bool asksForReport;
    };
    const Message messages[]{
        {"patch:Get without subject", LV2_PATCH__Get, nullptr, true},
        {"patch:Get for the plug-in", LV2_PATCH__Get, kPluginUri, true},
        {"patch:Get for something else", LV2_PATCH__Get, "urn:test:elsewhere", false},
        {"patch:Set", LV2_PATCH__Set, nullptr, false},
    };

    for (const auto& message : messages)
    {
        SCOPED_TRACE (message.what);
        AtomBuffer input (map);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object (&input.forge, &object, 0, map.map (message.type));
        if (message.subject != nullptr)
        {
            lv2_atom_forge_key (&input.forge, map.map (LV2_PATCH__subject));
            lv2_atom_forge_urid (&input.forge, map.map (message.subject));
        }
        lv2_atom_forge_pop (&input.forge, &object);

        EXPECT_EQ (reporter.isReportRequest (input.atom()), message.asksForReport);
        // Recognising a request and scheduling the report are separate calls, and the caller has
        // to join them as done here.
        if (reporter.isReportRequest (input.atom()))
            reporter.requestReport();

        output.clear();
        writeFrameworkOutput (output, {});
        reporter.completeOutput (output.sequence(), static_cast<uint32_t> (output.storage.size() * 8));
        // Messages that ask for nothing must leave the block empty, which also shows that the
        // report of an earlier request was not sent twice.
        EXPECT_EQ (eventsOf (output.sequence()), message.asksForReport ? fullReport : std::vector<Event>{});
    }
}

TEST_F (ParameterReporterTest, AReportThatDoesNotFitWaitsForABlockWithRoom)
{
    ParameterReporter reporter (processor, map.feature(), kPluginUri);
    *processor.toggle = false;
    *processor.choice = 3;
    *processor.amount = 0.75f;

    AtomBuffer output (map);
    writeFrameworkOutput (output, {{4, std::vector<uint8_t>{0x90, 60, 110}}});
    const std::vector<Event> block{{4, "midi 144 60 110"}};
    // The atom's size leaves out its own 8-byte header, so that is added. Here the sequence body
    // has 8 bytes and the padded MIDI event 24, giving 8 + 32 = 40 bytes in use.
    const auto used = static_cast<uint32_t> (sizeof (LV2_Atom) + output.sequence().atom.size);

    // The 16 spare bytes would hold only one event's time stamp and atom header, while a single
    // patch:Set as forged above takes 72. The block must come through unchanged, with no partial
    // report, and the report must stay pending.
    reporter.completeOutput (output.sequence(), used + 16);
    EXPECT_EQ (eventsOf (output.sequence()), block);
    EXPECT_TRUE (reporter.isReportPending());

    // The same sequence is completed again with the full capacity, so the waiting report now goes
    // in front of the event already there.
    reporter.completeOutput (output.sequence(), static_cast<uint32_t> (output.storage.size() * 8));
    auto expected = fullReport;
    expected.insert (expected.end(), block.begin(), block.end());
    EXPECT_EQ (eventsOf (output.sequence()), expected);
    EXPECT_FALSE (reporter.isReportPending());
}

TEST_F (ParameterReporterTest, FrameworkReportsTakeTheirParametersTypes)
{
    ParameterReporter reporter (processor, map.feature(), kPluginUri);
    AtomBuffer output (map);
    writeFrameworkOutput (output, {});
    reporter.completeOutput (output.sequence(), static_cast<uint32_t> (output.storage.size() * 8));

    output.clear();
    // All four events arrive as floats. The three known parameters take their own types, and
    // "other" keeps both its place and its Float type.
    writeFrameworkOutput (output, {{0, std::pair{"toggle", 1.0f}},
                                   {0, std::pair{"choice", 2.0f}},
                                   {0, std::pair{"amount", 0.5f}},
                                   {0, std::pair{"other", 4.0f}}});
    reporter.completeOutput (output.sequence(), static_cast<uint32_t> (output.storage.size() * 8));
    EXPECT_EQ (
        eventsOf (output.sequence()),
        (std::vector<Event>{
            {0, "set toggle Bool 1"}, {0, "set choice Int 2"}, {0, "set amount Float 0.5"}, {0, "set other Float 4"}}));
}
