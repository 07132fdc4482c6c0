/*
 * Turns a support request into JSON, posts it from a worker thread and posts the judged answer to
 * the message thread. send() creates a Worker, whose run() builds the body, performs the web
 * request and passes the answer through judgeAnswer() to complete(). cancel() only signals the
 * worker. A worker that is still running when send() or the destructor drops it goes to
 * WindingDownWorkers, so neither has to wait while a message manager exists.
 */
#include "kit/services/SupportRequestClient.h"

#include "kit/services/CancellableWebRequest.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace tarvik
{
namespace
{
constexpr int kMaximumDecimalPlaces = 15;
constexpr auto kRequestHeaders = "Accept: application/json\r\n"
                                 "Content-Type: application/json\r\n"
                                 "X-Tarvik-Client: plugin-support/1\r\n";

juce::String makeRequestBody (const SupportRequest& request)
{
    // The object is reference-counted: the var made in the return statement takes it over and
    // frees it.
    auto* object = new juce::DynamicObject();
    object->setProperty ("schema", 1);
    object->setProperty ("reply_email", request.replyEmail.trim());
    object->setProperty ("message", request.message.trim());
    object->setProperty ("product", request.product.trim().toLowerCase());
    object->setProperty ("product_name", request.productName.trim());
    object->setProperty ("version", request.version.trim());
    object->setProperty ("platform", request.platform.trim().toLowerCase());
    object->setProperty ("format", request.format.trim().toLowerCase());

    // The project travels as one string, exactly as captured.
    if (request.projectJson.isNotEmpty())
        object->setProperty ("project_json", request.projectJson);

    return juce::JSON::toString (juce::var (object), false, kMaximumDecimalPlaces);
}

// Success needs both a 2xx status and a true "ok" in the body: a 200 with {"ok": false} gives ok =
// false and "The support request could not be sent."
SupportResponse judgeAnswer (const CancellableWebRequest::Response& answer)
{
    SupportResponse response;
    response.statusCode = answer.statusCode;

    if (! answer.connected)
    {
        response.message = "Could not reach TARVIK support. Check your connection and try again.";
        return response;
    }

    // An unusable body parses to void, and looking up a property of void gives void again, so "ok"
    // reads as false and the request id as empty without a separate check.
    const auto body = answer.parseBody();
    const auto bodyIsObject = body.getDynamicObject() != nullptr;
    const auto status = answer.statusCode;

    response.ok = status >= 200 && status <= 299 && static_cast<bool> (body["ok"]);
    response.requestId = body["requestId"].toString().trim();

    if (status == 429)
        response.message = "Too many support requests. Please wait a minute and try again.";
    else if (status > 499)
        response.message = "TARVIK support is temporarily unavailable. Please try again.";
    else if (response.ok)
        response.message = "Message sent.";
    else
        response.message = "The support request could not be sent.";

    // The service's own text replaces the one chosen from the status, also for failures: a 429
    // whose body has a "message" shows that message.
    if (bodyIsObject)
        if (const auto serviceMessage = body["message"].toString().trim(); serviceMessage.isNotEmpty())
            response.message = serviceMessage;

    return response;
}

/** Cancelled workers that were still winding down when their client let go of them. The
    framework deletes this list when it shuts down, and joins whatever still runs then. */
class WindingDownWorkers : private juce::DeletedAtShutdown
{
public:
    ~WindingDownWorkers() override
    {
        for (auto& worker : workers)
            worker->stopThread (kShutdownWaitMs);

        clearSingletonInstance();
    }

    void adopt (std::unique_ptr<juce::Thread> worker)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Finished workers are dropped at each adoption, so the list does not grow with every
        // cancelled request.
        std::erase_if (workers, [] (const auto& w) { return ! w->isThreadRunning(); });
        workers.push_back (std::move (worker));
    }

    JUCE_DECLARE_SINGLETON (WindingDownWorkers, false)

private:
    // Never reached in practice: a cancelled worker ends within about a second.
    static constexpr int kShutdownWaitMs = 11000;

    std::mutex mutex;
    std::vector<std::unique_ptr<juce::Thread>> workers;
};

JUCE_IMPLEMENT_SINGLETON (WindingDownWorkers)
} // namespace

//==============================================================================
class SupportRequestClient::Worker : public juce::Thread, private juce::Thread::Listener
{
public:
    Worker (const Config& configToUse,
            SupportRequest requestToSend,
            std::function<void (const SupportResponse&)> callback)
        : juce::Thread ("TarvikSupportRequest"), config (configToUse), request (std::move (requestToSend)),
          onComplete (std::move (callback))
    {
        // Signalling the thread to exit calls exitSignalSent() on the signalling thread, which is
        // how cancel() reaches a connection that the worker is blocked on.
        addListener (this);
    }

    ~Worker() override
    {
        // Comes before removeListener(), because the exit signal sent here must still reach
        // exitSignalSent() to break off the connection. With the default time-out of 10000 ms it
        // waits up to 11000 ms.
        stopThread (config.timeoutMs + 1000);
        removeListener (this);
    }

    bool isAwaitingAnswer() const { return isThreadRunning() && ! threadShouldExit() && ! delivered.load(); }

private:
    void run() override
    {
        const auto body = makeRequestBody (request);

        // Without an endpoint the answer stays as built, not connected, and is reported as a
        // failure to reach support.
        CancellableWebRequest::Response answer;
        if (config.endpointUrl.isNotEmpty())
            answer = webRequest.perform (
                *this, juce::URL (config.endpointUrl).withPOSTData (body), true, kRequestHeaders, config.timeoutMs);

        if (threadShouldExit())
            return;

        complete (judgeAnswer (answer));
    }

    void exitSignalSent() override { webRequest.cancel(); }

    void complete (SupportResponse response)
    {
        // Raised before the callback is posted, so a callback that calls send() again is not
        // refused while this thread is still on its way out.
        delivered.store (true);
        // The callback and the response move into the message, which therefore needs nothing from
        // the worker by the time it runs.
        juce::MessageManager::callAsync ([callback = std::move (onComplete), response = std::move (response)]
                                         { callback (response); });
    }

    const Config config;
    const SupportRequest request;
    std::function<void (const SupportResponse&)> onComplete;
    std::atomic<bool> delivered{ false };
    CancellableWebRequest webRequest;
};

//==============================================================================
namespace
{
void letGo (std::unique_ptr<juce::Thread> worker)
{
    // Without a message manager a running worker is destroyed here too, and its destructor waits
    // for it.
    if (worker == nullptr || ! worker->isThreadRunning() ||
        juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return; // deleting it joins a finished thread at once

    WindingDownWorkers::getInstance()->adopt (std::move (worker));
}
} // namespace

SupportRequestClient::SupportRequestClient (Config configToUse) : config (std::move (configToUse)) {}

SupportRequestClient::~SupportRequestClient()
{
    // The worker must be signalled before it is let go, otherwise it would be adopted with its
    // request still going.
    cancel();
    letGo (std::move (worker));
}

bool SupportRequestClient::send (SupportRequest request, std::function<void (const SupportResponse&)> onComplete)
{
    if (onComplete == nullptr || isRequestInFlight())
        return false;

    // A cancelled request may still be winding down; it no longer holds the next one up.
    letGo (std::move (worker));

    worker = std::make_unique<Worker> (config, std::move (request), std::move (onComplete));
    // When the thread cannot start, the result is false and the callback never comes; the idle
    // worker does not count as in flight, so send() can be tried again.
    return worker->startThread();
}

void SupportRequestClient::cancel()
{
    if (worker != nullptr)
        worker->signalThreadShouldExit();
}

bool SupportRequestClient::isRequestInFlight() const
{
    return worker != nullptr && worker->isAwaitingAnswer();
}
} // namespace tarvik
