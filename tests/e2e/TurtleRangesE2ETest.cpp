// The bundle's parameter descriptions as an RDF reader sees them: every minimum, maximum,
// default and scale-point value is a literal of the parameter's declared range type, which
// is what LV2 validators check and what hosts read.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr const char* kAtom = "http://lv2plug.in/ns/ext/atom#";
constexpr const char* kLv2 = "http://lv2plug.in/ns/lv2core#";
constexpr const char* kXsd = "http://www.w3.org/2001/XMLSchema#";
constexpr const char* kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr const char* kRdfs = "http://www.w3.org/2000/01/rdf-schema#";

struct Triple
{
    std::string subject, predicate, object, datatype; // datatype only for typed literals
};

// dsp.ttl as N-Triples, written by sordi.
std::vector<Triple> readTriples (const juce::File& turtle)
{
    juce::ChildProcess sordi;
    // Only standard output is captured, so diagnostics do not mix with the rows. If sordi cannot
    // start, the list is empty and the test's first assertion fails.
    if (!sordi.start (juce::StringArray{VELMORAN_SORDI, "-i", "turtle", "-o", "ntriples", turtle.getFullPathName()},
                      juce::ChildProcess::wantStdOut))
        return {};

    const auto text = sordi.readAllProcessOutput().toStdString();
    // Groups 1 and 3 keep their angle brackets, so a term found as an object can be looked up as a
    // subject by plain string equality, blank nodes such as _:b1 included. Group 4 matches only
    // after ^^, which leaves the datatype empty for URIs, blank nodes, and plain or
    // language-tagged strings.
    static const std::regex line (R"(^(\S+) <([^>]+)> (<[^>]+>|_:\S+|"(?:[^"\\]|\\.)*"(?:\^\^<([^>]+)>|@\S+)?) \.$)");

    std::vector<Triple> triples;
    std::istringstream lines (text);
    for (std::string row; std::getline (lines, row);)
    {
        std::smatch found;
        if (std::regex_match (row, found, line))
            triples.push_back ({found[1], found[2], found[3], found[4]});
    }
    return triples;
}

std::string uriOf (const std::string& term)
{
    return term.size() > 2 && term.front() == '<' ? term.substr (1, term.size() - 2) : term;
}

// Turtle reads a bare 1 as xsd:integer and 1.0 as xsd:decimal, so a Float parameter with the
// default 1 fails while 1.0 passes. An empty datatype is in none of these sets.
const std::map<std::string, std::set<std::string>> kLiteralTypesOfRange{
    {std::string (kAtom) + "Float",
     {std::string (kXsd) + "decimal", std::string (kXsd) + "double", std::string (kXsd) + "float"}},
    {std::string (kAtom) + "Int", {std::string (kXsd) + "integer", std::string (kXsd) + "int"}},
    {std::string (kAtom) + "Bool", {std::string (kXsd) + "boolean"}},
};
} // namespace

TEST (TurtleRanges, EveryValueOfAParameterIsALiteralOfItsRangeType)
{
    const auto triples = readTriples (juce::File (VELMORAN_BUNDLE_DIR).getChildFile ("dsp.ttl"));
    ASSERT_FALSE (triples.empty()) << "sordi read nothing";

    // Takes the subject with its angle brackets and the predicate without, as Triple stores them.
    // The returned pointers refer into triples, which must outlive them unchanged.
    const auto valuesOf = [&] (const std::string& subject, const std::string& predicate)
    {
        std::vector<const Triple*> found;
        for (const auto& t : triples)
            if (t.subject == subject && t.predicate == predicate)
                found.push_back (&t);
        return found;
    };

    int parameters = 0;
    for (const auto& typeTriple : triples)
    {
        if (typeTriple.predicate != std::string (kRdf) + "type" ||
            uriOf (typeTriple.object) != std::string (kLv2) + "Parameter")
            continue;

        const auto& parameter = typeTriple.subject;
        SCOPED_TRACE (parameter);
        ++parameters;

        const auto ranges = valuesOf (parameter, std::string (kRdfs) + "range");
        // Anything but one range ends the test here, because front() below needs an element.
        ASSERT_EQ (ranges.size(), 1u);
        const auto allowed = kLiteralTypesOfRange.find (uriOf (ranges.front()->object));
        ASSERT_NE (allowed, kLiteralTypesOfRange.end()) << "range " << ranges.front()->object;

        std::vector<const Triple*> literals;
        for (const auto* predicate : {"default", "minimum", "maximum"})
            for (const auto* value : valuesOf (parameter, std::string (kLv2) + predicate))
                literals.push_back (value);
        // A scale point takes two lookups: the parameter names a node, and that node carries the
        // rdf:value.
        for (const auto* point : valuesOf (parameter, std::string (kLv2) + "scalePoint"))
            for (const auto* value : valuesOf (point->object, std::string (kRdf) + "value"))
                literals.push_back (value);

        // Only the default is required; a parameter without minimum, maximum or scale points still
        // passes.
        EXPECT_FALSE (valuesOf (parameter, std::string (kLv2) + "default").empty()) << "no default";
        for (const auto* literal : literals)
            EXPECT_TRUE (allowed->second.count (literal->datatype) != 0)
                << uriOf (literal->predicate) << " " << literal->object << " is not a literal of " << allowed->first;
    }

    // The count keeps the test from passing when no parameter was recognised and the loop body
    // never ran.
    EXPECT_EQ (parameters, 8);
}
