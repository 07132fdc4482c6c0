// A message-thread callback that its owner stops on another thread: the stop waits for a
// callback under way only, and nothing runs after it.

#include "kit/services/MessageThreadCallback.h"

#include "tests/editor/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using velmoran::test::pumpMessages;
using velmoran::test::runMessagesFor;

// The test's thread acts as the message thread and runs callbacks only while it pumps messages, so
// each test decides when a callback can meet a stop() from a second thread. Both tests count the
// calls, and afterwards pump for a while to give a late callback its chance to show up.
TEST (MessageThreadCallback, AStopOnAnotherThreadWaitsForTheCallbackUnderWayAndNothingRunsAfterIt)
{
    std::atomic<int> calls{0};
    std::atomic<bool> stopReturned{false}, stopReturnedDuringTheCallback{false};
    std::thread owner;
    std::unique_ptr<tarvik::MessageThreadCallback> callback;

    callback = std::make_unique<tarvik::MessageThreadCallback> (
        [&]
        {
            // A second call must not assign to owner again, since replacing a std::thread that is
            // still joinable terminates the program.
            if (++calls > 1)
                return;

            owner = std::thread (
                [&]
                {
                    callback->stop();
                    stopReturned = true;
                });

            // Gives stop() ample time to return too early; the flag is read while the callback is
            // still running.
            std::this_thread::sleep_for (std::chrono::milliseconds (300));
            stopReturnedDuringTheCallback = stopReturned.load();
        });

    callback->triggerAsync();
    pumpMessages();
    owner.join();

    EXPECT_EQ (calls.load(), 1);
    EXPECT_FALSE (stopReturnedDuringTheCallback.load());

    callback->triggerAsync();
    callback->startTimer (1);
    runMessagesFor (50);
    EXPECT_EQ (calls.load(), 1) << "a callback ran after the stop";
}

TEST (MessageThreadCallback, ARequestOrATimerTickStoppedBeforeItCameDoesNothing)
{
    std::atomic<int> calls{0};
    tarvik::MessageThreadCallback callback ([&] { ++calls; });

    callback.triggerAsync();
    callback.startTimer (1);
    // Sleeping without pumping leaves the request and the timer ticks undelivered when stop()
    // comes.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));

    std::thread ([&] { callback.stop(); }).join();
    runMessagesFor (50);
    EXPECT_EQ (calls.load(), 0);
}
