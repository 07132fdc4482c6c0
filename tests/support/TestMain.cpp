// Shared main of every test executable: the tests never see the real home folder, and the
// framework's message manager exists on the main thread.

#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        velmoran::test::ScopedTestHome home;
        juce::ScopedJuceInitialiser_GUI framework;
        result = RUN_ALL_TESTS();
    }

    velmoran::test::scratchRoot().deleteRecursively();
    return result;
}
