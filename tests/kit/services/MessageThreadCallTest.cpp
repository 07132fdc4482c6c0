// Running work on the message thread from another thread, and releasing objects there.

#include "kit/services/MessageThreadCall.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

TEST (MessageThreadCall, RunsOnTheMessageThreadAndWaits)
{
    std::atomic<bool> ranOnMessageThread { false };
    std::atomic<bool> returned { false };
    std::atomic<bool> finishedBeforeReturn { false };

    std::thread caller ([&] {
        tarvik::callOnMessageThreadAndWait ([&] {
            ranOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        });
        finishedBeforeReturn = ranOnMessageThread.load();
        returned = true;
    });

    while (! returned.load())
        juce::dispatchNextMessageOnSystemQueue (true);

    caller.join();
    EXPECT_TRUE (ranOnMessageThread.load());
    EXPECT_TRUE (finishedBeforeReturn.load());
}

TEST (MessageThreadCall, RunsDirectlyOnTheMessageThread)
{
    bool ran = false;
    tarvik::callOnMessageThreadAndWait ([&] { ran = true; });
    EXPECT_TRUE (ran);
}

TEST (MessageThreadCall, StalledMessageThreadFallsBackToTheCaller)
{
    std::atomic<int> runs { 0 };
    std::thread caller ([&] { tarvik::callOnMessageThreadAndWait ([&] { ++runs; }, 100); });
    caller.join();
    EXPECT_EQ (runs.load(), 1);

    // The withdrawn call does nothing when the message thread gets to it later.
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
    EXPECT_EQ (runs.load(), 1);
}

TEST (MessageThreadCall, AnObjectReleasedDuringAMessageGoesOnlyAfterIt)
{
    // The message under way may be a timer's or an asynchronous callback's that is about to
    // reach the object.
    struct Flagged
    {
        std::atomic<bool>& gone;
        ~Flagged() { gone = true; }
    };

    std::atomic<bool> gone{false}, goneDuringTheMessage{true};

    juce::MessageManager::callAsync (
        [&]
        {
            std::thread ([&] { tarvik::releaseOnMessageThread (std::unique_ptr<Flagged> (new Flagged{gone})); }).join();
            goneDuringTheMessage = gone.load();
        });

    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }

    EXPECT_FALSE (goneDuringTheMessage.load());
    EXPECT_TRUE (gone.load());
}
