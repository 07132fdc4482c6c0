#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace tarvik
{
/** One message from the user to the maker's support endpoint. An empty projectJson means
    that no project is attached. */
struct SupportRequest
{
    juce::String replyEmail;
    juce::String message;
    juce::String product;
    juce::String productName;
    juce::String version;
    juce::String platform;
    juce::String format;
    juce::String projectJson;
};

/** The outcome of a support request, as the user sees it. */
struct SupportResponse
{
    bool ok = false;
    int statusCode = 0; // 0 when no answer arrived
    juce::String message;
    juce::String requestId;
};

/** Sends support requests, one at a time, each as one POST on a worker thread named
    "TarvikSupportRequest", and hands every outcome to the message thread.

    cancel() aborts the request under way at once, whatever stage it is in: the worker's
    connection is closed, its outcome is never delivered, and the client accepts the next
    request straight away. A cancelled worker winds down by itself within about a second;
    nothing waits for it, not even the destructor: the worker is handed to the framework's
    shut-down list and joined there if it is still running at shut-down.
*/
class SupportRequestClient
{
public:
    struct Config
    {
        juce::String endpointUrl; // empty: every request fails without touching the network
        int timeoutMs = 10000;    // connection time-out; also the longest silence and the answer's time
    };

    explicit SupportRequestClient (Config config);
    ~SupportRequestClient();

    /** Message thread: starts the request; false when one is already under way or there is
        no callback. The callback runs once, on the message thread, after send has returned,
        unless the request is cancelled first. */
    bool send (SupportRequest request, std::function<void (const SupportResponse&)> onComplete);

    /** Message thread: aborts the request under way, if any; never waits. */
    void cancel();

    /** A request has been sent and is neither answered nor cancelled yet. */
    bool isRequestInFlight() const;

    static juce::String getPlatformName() { return "linux"; }

private:
    class Worker;

    const Config config;
    std::unique_ptr<Worker> worker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SupportRequestClient)
};
} // namespace tarvik
