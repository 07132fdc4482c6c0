// Following one section through the changes other code makes to the list.

#include "editor/chord/SectionFollower.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using SectionMode::SectionChain;
using SectionMode::SectionData;

// Checks that a follower started on one index of a section chain can still say where that section
// sits after the chain has been altered directly. Both tests build a fresh three-section chain,
// call start, mutate the chain and then call follow, which answers with the present index or -1.
// The order of calls matters, because follow judges a change against what the follower last
// recognised. One test tries single changes from a fresh start, the other carries one follower
// through a series of them.
SectionData section (const char* name, const char* progression)
{
    SectionData data;
    data.name = name;
    data.progression = progression;
    return data;
}

// A "C Am F G", B "F G Em Am", C "Dm G C".
SectionChain threeSections()
{
    return {{section ("A", "C Am F G"), section ("B", "F G Em Am"), section ("C", "Dm G C")}};
}
} // namespace

TEST (SectionFollower, FindsTheSectionThroughRenamesReordersAndEditsAndLosesItOnlyWhenItIsGone)
{
    struct Case
    {
        const char* change;
        std::function<void (SectionChain&)> apply;
        int expected; // where section A (followed from index 0) is afterwards
    };
    // Binding the lambda to a const reference keeps it alive to the end of the test, so the cases
    // below may capture it by reference.
    const auto& rename = [] (SectionChain& c, int i, const char* name) { c.sections[(size_t)i].name = name; };
    // Rotating left by one turns A B C into B C A, which is why the reordered case expects 2.
    const Case cases[] = {
        {"nothing", [] (SectionChain&) {}, 0},
        {"reordered",
         [] (SectionChain& c) { std::rotate (c.sections.begin(), c.sections.begin() + 1, c.sections.end()); }, 2},
        {"renamed", [&] (SectionChain& c) { rename (c, 0, "Verse"); }, 0},
        {"renamed and moved",
         [&] (SectionChain& c)
         {
             rename (c, 0, "Verse");
             std::swap (c.sections[0], c.sections[1]);
         },
         1},
        {"voicing edited and moved",
         [] (SectionChain& c)
         {
             c.sections[0].bodyVoicing = "Jazz";
             std::swap (c.sections[0], c.sections[2]);
         },
         2},
        {"renamed and edited in place",
         [&] (SectionChain& c)
         {
             rename (c, 0, "Intro");
             c.sections[0].bassOctave = 2;
         },
         0},
        {"a copy appended", [] (SectionChain& c) { c.sections.push_back (c.sections[0]); }, 0},
        {"deleted", [] (SectionChain& c) { c.sections.erase (c.sections.begin()); }, -1},
        {"replaced by another at its place", [] (SectionChain& c) { c.sections[0] = section ("Outro", "Em C"); }, -1},
        {"the list emptied", [] (SectionChain& c) { c.sections.clear(); }, -1},
    };

    for (const auto& c : cases)
    {
        auto chain = threeSections();
        SectionFollower follower;
        follower.start (chain, 0);
        c.apply (chain);

        // A lost section gives -1 but does not end the following; isFollowing stays true in the -1
        // cases too.
        EXPECT_EQ (follower.follow (chain), c.expected) << c.change;
        EXPECT_TRUE (follower.isFollowing()) << c.change;
    }
}

TEST (SectionFollower, FollowsChangesOneAtATimeAndAGoneSectionStaysGone)
{
    auto chain = threeSections();
    SectionFollower follower;
    follower.start (chain, 1); // B

    // Each change alone is recognised; all three at once would not be.
    chain.sections[1].name = "Chorus";
    // This call is needed between the changes: it lets the follower take in the new name before
    // the section also moves.
    EXPECT_EQ (follower.follow (chain), 1);
    std::swap (chain.sections[0], chain.sections[1]);
    EXPECT_EQ (follower.follow (chain), 0);
    chain.sections[0].progression = "F G C";
    chain.sections[0].bodyVoicing = "Jazz";
    EXPECT_EQ (follower.follow (chain), 0);

    // This copy still holds the section at index 0, exactly as last recognised, so only the loss
    // in between can explain the second -1.
    const auto before = chain;
    chain.sections.erase (chain.sections.begin());
    EXPECT_EQ (follower.follow (chain), -1);
    EXPECT_EQ (follower.follow (before), -1) << "once gone, a section coming back is another one";

    follower.stop();
    EXPECT_FALSE (follower.isFollowing());
    follower.start (chain, 5);
    EXPECT_FALSE (follower.isFollowing()) << "no section at that index";
}
