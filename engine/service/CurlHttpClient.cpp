// libcurl behind the HTTP client. The network thread owns every curl handle; the main thread owns
// every request object. They meet only through the waiting lists (under a mutex) and the task
// queue, so a request's reference count and callback are never touched off the main thread.
#include "engine/service/CurlHttpClient.h"

#include <curl/curl.h>

#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/base/TaskQueue.h"
#include "engine/service/Settings.h"

namespace engine {

namespace {

// What the network thread needs of a request: copies, so the request object stays main-thread.
struct Transfer {
    // Key into Core::pending, by which the answer finds its request again on the main thread.
    std::uint64_t id = 0;
    // Tells which slot to give back at the end: the single queued one or one of the immediate
    // ones.
    bool queued = false;
    std::string url;
    bool post = false;
    // curl does not copy the POST body, so it has to live here until the transfer ends.
    std::string body;
    std::size_t limit = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    // curl writes into this buffer and into data through raw pointers, so a Transfer stays at one
    // heap address and only its unique_ptr moves.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::vector<char> data;
    bool tooLarge = false;

    // The handle goes first because it still refers to the header list.
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }
};

// The result in plain values, which can cross to the main thread without any curl handle.
struct Outcome {
    bool succeed = false;
    long code = 0;
    std::vector<char> data;
    std::string error;
};

std::size_t writeBody(char* bytes, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::size_t length = size * count;
    // An answer of exactly the limit passes; one byte more fails. With a limit of 100 and 90 bytes
    // stored, a chunk of 10 is kept and a chunk of 11 aborts.
    if (transfer->data.size() + length > transfer->limit) {
        transfer->tooLarge = true;
        return 0;  // aborts the transfer
    }
    transfer->data.insert(transfer->data.end(), bytes, bytes + length);
    return length;
}

// Rounds to the nearest millisecond: 0.0127 s gives 12.7 + 0.5 = 13.2, cut to 13.
long milliseconds(double seconds) {
    return static_cast<long>(seconds * 1000.0 + 0.5);
}

double positiveSeconds(const Settings& settings, const char* key, double fallback) {
    double value = settings.getDouble(key, fallback);
    // Both ends are excluded, so 0, negative values and 86400 fall back to the default. NaN fails
    // both comparisons and does the same.
    if (value > 0 && value < 86400) return value;
    log::warnOnce(std::string("http-setting:") + key,
                  std::string("settings: ") + key + " must be a positive number of seconds");
    return fallback;
}

}  // namespace

HttpClientOptions HttpClientOptions::fromSettings(const Settings& settings) {
    HttpClientOptions options;
    options.connectTimeoutSeconds =
        positiveSeconds(settings, "http_connect_timeout", options.connectTimeoutSeconds);
    options.transferTimeoutSeconds =
        positiveSeconds(settings, "http_transfer_timeout", options.transferTimeoutSeconds);
    options.caFile = settings.getString("http_ca_file");
    return options;
}

// State shared by the client, the network thread and the tasks waiting in the queue. Each holds a
// shared_ptr, so a task that runs after the client is gone still finds a live Core.
struct CurlHttpClient::Core {
    Core(TaskQueue& queue, HttpClientOptions opts) : completions(queue), options(std::move(opts)) {
        // With a limit of 0 the loop in run() would never start an immediate transfer.
        if (options.maxConcurrentTransfers == 0) options.maxConcurrentTransfers = 1;
    }

    // Only a reference: the queue must outlive the network thread, which posts to it until it is
    // joined.
    TaskQueue& completions;
    HttpClientOptions options;
    CURLM* multi = nullptr;
    std::thread thread;

    // Shared between the main thread and the network thread.
    std::mutex mutex;
    std::deque<std::unique_ptr<Transfer>> immediateWaiting;
    std::deque<std::unique_ptr<Transfer>> queuedWaiting;
    bool stopping = false;

    // Network thread only.
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> running;
    std::size_t runningImmediate = 0;
    bool queuedRunning = false;

    // Main thread only.
    HttpClient* owner = nullptr;
    // Keeps each request alive from enqueue() until deliver() or shutdown().
    std::unordered_map<std::uint64_t, RefPtr<HttpRequest>> pending;
    std::uint64_t nextId = 1;
    bool shut = false;

    void run(const std::shared_ptr<Core>& self);
    void start(std::unique_ptr<Transfer> transfer, const std::shared_ptr<Core>& self);
    void finish(CURL* easy, CURLcode result, const std::shared_ptr<Core>& self);
    void post(std::uint64_t id, Outcome outcome, const std::shared_ptr<Core>& self);
    void deliver(std::uint64_t id, Outcome outcome);
};

// Body of the network thread. Each round takes what may start, lets curl work, hands finished
// transfers to finish() and then sleeps until there is traffic, a wake-up or one second has
// passed.
void CurlHttpClient::Core::run(const std::shared_ptr<Core>& self) {
    for (;;) {
        std::vector<std::unique_ptr<Transfer>> starting;
        {
            std::lock_guard lock(mutex);
            if (stopping) break;
            // The slot is counted as soon as a transfer leaves its list; start() gives it back if
            // no handle can be made, otherwise finish() does. The queued transfer has a slot of
            // its own, so a limit of 16 allows 17 at once.
            while (runningImmediate < options.maxConcurrentTransfers && !immediateWaiting.empty()) {
                starting.push_back(std::move(immediateWaiting.front()));
                immediateWaiting.pop_front();
                ++runningImmediate;
            }
            if (!queuedRunning && !queuedWaiting.empty()) {
                starting.push_back(std::move(queuedWaiting.front()));
                queuedWaiting.pop_front();
                queuedRunning = true;
            }
        }
        // Started after the lock is released, so the main thread does not wait for curl's setup
        // when it enqueues.
        for (auto& transfer : starting) start(std::move(transfer), self);

        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        bool finished = false;
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            // Both values are passed by value, which matters because finish() removes the handle
            // from the multi and that invalidates the message.
            finish(message->easy_handle, message->data.result, self);
            finished = true;
        }
        // A finished transfer may let a waiting one start: look again before sleeping.
        if (!finished) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Handles must leave the multi before clear() destroys the transfers and, with them, the
    // handles.
    for (auto& [easy, transfer] : running) curl_multi_remove_handle(multi, easy);
    running.clear();
}

void CurlHttpClient::Core::start(std::unique_ptr<Transfer> transfer,
                                 const std::shared_ptr<Core>& self) {
    transfer->limit = options.maxResponseBytes;
    CURL* easy = curl_easy_init();
    if (!easy) {
        Outcome outcome;
        outcome.error = "cannot start a transfer";
        if (transfer->queued)
            queuedRunning = false;
        else
            --runningImmediate;
        post(transfer->id, std::move(outcome), self);
        return;
    }
    transfer->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, transfer->url.c_str());
    // Keeps curl from using signals for time-outs, which do not suit a process with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(options.connectTimeoutSeconds));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, milliseconds(options.transferTimeoutSeconds));
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    // Certificates are checked against the system's store unless a CA file is named.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, options.caFile.c_str());
    if (transfer->post) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // The explicit size lets a body contain zero bytes; otherwise curl would measure it with
        // strlen.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(transfer->body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->body.data());
        // No "Expect: 100-continue" round trip for larger bodies.
        transfer->headers = curl_slist_append(nullptr, "Expect:");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    curl_multi_add_handle(multi, easy);
    // From here the map owns the transfer. The pointers given to curl stay valid because only the
    // unique_ptr is moved.
    running.emplace(easy, std::move(transfer));
}

void CurlHttpClient::Core::finish(CURL* easy, CURLcode result, const std::shared_ptr<Core>& self) {
    auto it = running.find(easy);
    if (it == running.end()) return;
    std::unique_ptr<Transfer> transfer = std::move(it->second);
    running.erase(it);
    // The handle leaves the multi while the local transfer still owns it; it is cleaned up when
    // this method returns, after the last use of easy and errorBuffer.
    curl_multi_remove_handle(multi, easy);
    if (transfer->queued)
        queuedRunning = false;
    else
        --runningImmediate;

    Outcome outcome;
    // Success means that the exchange completed, not that the server agreed: a 404 arrives here
    // with succeed true and code 404.
    if (result == CURLE_OK) {
        outcome.succeed = true;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &outcome.code);
        outcome.data = std::move(transfer->data);
    } else if (transfer->tooLarge) {
        outcome.error = "answer larger than " + std::to_string(transfer->limit) + " bytes";
    } else {
        // The buffer holds the more detailed text but may be left empty; then the generic text for
        // the code is used.
        outcome.error =
            transfer->errorBuffer[0] ? transfer->errorBuffer : curl_easy_strerror(result);
    }
    post(transfer->id, std::move(outcome), self);
}

void CurlHttpClient::Core::post(std::uint64_t id, Outcome outcome,
                                const std::shared_ptr<Core>& self) {
    // Capturing self keeps the Core alive until the task has run or been dropped, even if the
    // client is destroyed first.
    completions.post([self, id, outcome = std::move(outcome)]() mutable {
        self->deliver(id, std::move(outcome));
    });
}

void CurlHttpClient::Core::deliver(std::uint64_t id, Outcome outcome) {
    auto it = pending.find(id);
    if (it == pending.end()) return;  // the client was shut down meanwhile
    // Taken out of the map before the callback runs, so the callback may send again or shut the
    // client down without disturbing this entry, and the request lives until the end of this
    // method.
    RefPtr<HttpRequest> request = std::move(it->second);
    pending.erase(it);
    // A copy, so that a callback may clear or replace itself while it runs.
    HttpRequest::ResponseCallback callback = request->getResponseCallback();
    if (!callback) return;
    auto* response = new HttpResponse(request.get());
    response->setSucceed(outcome.succeed);
    response->setResponseCode(outcome.code);
    response->setResponseData(std::move(outcome.data));
    response->setErrorBuffer(std::move(outcome.error));
    callback(owner, response);
    // Gives up the reference held here; a callback that wants the response for longer must take
    // its own.
    response->release();
}

CurlHttpClient::CurlHttpClient(TaskQueue& completions, HttpClientOptions options)
    : core_(std::make_shared<Core>(completions, std::move(options))) {
    static std::once_flag curlReady;
    // curl's global setup has to happen once per process, before a network thread uses the
    // library.
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    core_->owner = this;
    core_->multi = curl_multi_init();
    if (!core_->multi) {
        log::warn("http: cannot start the network (curl_multi_init failed)");
        // With shut set and no multi, later sends are dropped with a warning and shutdown()
        // returns at once.
        core_->shut = true;
        return;
    }
    // The thread gets its own shared_ptr, copied before it starts, so it does not touch the client
    // object.
    core_->thread = std::thread([core = core_] { core->run(core); });
}

CurlHttpClient::~CurlHttpClient() {
    shutdown();
}

// The order matters: set the flag, wake the thread, join it, and only then free the multi it was
// using. After the join the waiting lists need no lock. A second call returns early because multi
// is null by then.
void CurlHttpClient::shutdown() {
    Core& core = *core_;
    if (core.shut && !core.multi) return;
    core.shut = true;
    {
        std::lock_guard lock(core.mutex);
        core.stopping = true;
    }
    if (core.multi) curl_multi_wakeup(core.multi);
    if (core.thread.joinable()) core.thread.join();
    core.immediateWaiting.clear();
    core.queuedWaiting.clear();
    if (core.multi) curl_multi_cleanup(core.multi);
    core.multi = nullptr;
    // Tasks already in the queue will find no entry in deliver() and return without a callback.
    core.pending.clear();
    core.owner = nullptr;
}

// Includes transfers that have finished on the network but whose task the main thread has not yet
// run.
std::size_t CurlHttpClient::pendingCount() const {
    return core_->pending.size();
}

// Sent this way, requests run one at a time in the order given; sendImmediate() lets them overlap.
void CurlHttpClient::send(HttpRequest* request) {
    enqueue(request, true);
}

void CurlHttpClient::sendImmediate(HttpRequest* request) {
    enqueue(request, false);
}

void CurlHttpClient::enqueue(HttpRequest* request, bool queued) {
    if (!request) return;
    Core& core = *core_;
    if (core.shut) {
        log::warn("http: the client is shut down; dropped " + request->getUrl());
        return;
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->id = core.nextId++;
    transfer->queued = queued;
    transfer->url = request->getUrl();
    transfer->post = request->getRequestType() == HttpRequest::Type::POST;
    if (transfer->post)
        transfer->body.assign(request->getRequestData().begin(), request->getRequestData().end());
    // Registered before the network thread can see the transfer, so an answer always has an entry
    // to look up.
    core.pending.emplace(transfer->id, RefPtr<HttpRequest>(request));
    {
        std::lock_guard lock(core.mutex);
        (queued ? core.queuedWaiting : core.immediateWaiting).push_back(std::move(transfer));
    }
    curl_multi_wakeup(core.multi);
}

}  // namespace engine
