/*
 * Runs HTTP GETs on one worker thread and hands the results to the thread that calls pump(). A
 * request goes from submit() through submitted_ to the worker, which drives it as a Transfer and
 * puts an Outcome in finished_; pump() then copies that into the request and runs its callback.
 * The mutex guards the queues and the stop flag, not the requests. The worker reads only fields
 * that are set before queuing and not changed afterwards, so a request's results need no lock.
 */
#include "platform/net/WebClient.h"

#include "platform/core/Services.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include <curl/curl.h>

namespace talon {

namespace {

// curl's global setup must come before other use of the library and is done once, however many
// clients are built.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

struct WebClient::Transfer {
    std::shared_ptr<WebRequest> request; // held only; the worker reads the copies below
    std::string url;
    WebRequestKind kind = WebRequestKind::Text;
    CURL* easy = nullptr;
    std::string body;
    std::size_t cap = 0;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};

    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        // body never grows past cap, so the subtraction can't wrap. With a cap of 1000 and 900
        // bytes held, a chunk of 100 is taken and one of 101 aborts the transfer.
        if (n > t->cap - t->body.size()) {
            t->tooLarge = true;
            return 0; // a short write aborts the transfer
        }
        try {
            // An exception must not travel through curl's C code, so running out of memory becomes
            // a short write too. tooLarge stays false, and the request gets curl's own error text.
            t->body.append(data, n);
        } catch (...) {
            return 0;
        }
        return n;
    }
};

WebClient::WebClient(WebClientOptions options) : options_(std::move(options)) {
    initCurlOnce();
    CURLM* multi = curl_multi_init();
    // Without a multi handle no worker starts, and submit() fails each request with "web client
    // unavailable".
    if (!multi) {
        Log::error("web client: cannot create a transfer handle");
        return;
    }
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, options_.maxHostConnections);
    curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, options_.maxTotalConnections);
    // Set before the thread starts, because run() reads multi_ without the lock.
    multi_ = multi;
    worker_ = std::thread([this] { run(); });
}

WebClient::~WebClient() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // The worker must be joined before the multi handle is destroyed, since it uses that handle
    // until it leaves its loop. The wakeup cuts short a poll that could otherwise last a second.
    if (multi_) {
        curl_multi_wakeup(static_cast<CURLM*>(multi_));
        worker_.join();
        curl_multi_cleanup(static_cast<CURLM*>(multi_));
    }
    // Transfers that finished but were never pumped keep their real result; the loop after this
    // marks only requests that are still pending as shut down.
    std::lock_guard lock(mutex_);
    for (auto& outcome : finished_)
        apply(outcome);
    for (auto& r : inFlight_) {
        if (r->state_ == WebRequestState::Pending) {
            r->state_ = WebRequestState::Error;
            r->error_ = "shut down";
        }
        r->callback_ = nullptr; // may hold the request itself
    }
    // Clears the process-wide pointer only if it still names this client, so a newer client set in
    // the meantime stays in place.
    WebClient* self = this;
    Services::hub().web.compare_exchange_strong(self, nullptr);
}

std::shared_ptr<WebRequest> WebClient::getText(std::string url, WebCallback onDone, std::size_t maxBytes) {
    return submit(std::move(url), WebRequestKind::Text, std::move(onDone), maxBytes);
}

std::shared_ptr<WebRequest> WebClient::getImage(std::string url, WebCallback onDone) {
    return submit(std::move(url), WebRequestKind::Image, std::move(onDone));
}

// Moves a finished transfer's results into its request.
void WebClient::apply(Outcome& outcome) {
    WebRequest& r = *outcome.request;
    r.status_ = outcome.status;
    r.body_ = std::move(outcome.body);
    r.error_ = std::move(outcome.error);
    r.image_ = std::move(outcome.image);
    r.imageError_ = std::move(outcome.imageError);
    r.state_ = r.error_.empty() ? WebRequestState::Done : WebRequestState::Error;
}

std::shared_ptr<WebRequest> WebClient::submit(std::string url, WebRequestKind kind, WebCallback onDone,
                                              std::size_t maxBytes) {
    auto request = std::make_shared<WebRequest>();
    request->maxBytes_ = maxBytes;
    request->url_ = std::move(url);
    request->kind_ = kind;
    request->callback_ = std::move(onDone);
    {
        std::lock_guard lock(mutex_);
        // Added even when the client is unavailable, so the failure is counted as pending and
        // delivered by pump() like any other result.
        inFlight_.push_back(request);
        if (!multi_ || stopping_) {
            Outcome outcome;
            outcome.request = request;
            outcome.error = "web client unavailable";
            finished_.push_back(std::move(outcome));
            finishedSignal_.notify_all();
            return request;
        }
        submitted_.push_back(request);
    }
    // The worker may be sleeping in its poll; without this the request could wait up to a second
    // before it starts.
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    return request;
}

void WebClient::pump() {
    std::vector<Outcome> ready;
    {
        std::lock_guard lock(mutex_);
        // Takes the whole batch and drops it from inFlight_ before the first callback runs.
        // Callbacks run without the lock, so they may submit new requests; whatever finishes
        // meanwhile waits for the next pump().
        ready.swap(finished_);
        for (const auto& outcome : ready)
            std::erase(inFlight_, outcome.request);
    }
    for (auto& outcome : ready) {
        apply(outcome);
        WebRequest& r = *outcome.request;
        if (!r.callback_) continue;
        // Moved out of the request first, so a callback that holds its own request doesn't keep it
        // alive in a cycle.
        WebCallback callback = std::move(r.callback_);
        r.callback_ = nullptr;
        try {
            callback(r);
        } catch (const std::exception& e) {
            Log::error("web request callback for " + r.url_ + " threw: " + e.what());
        }
    }
}

// Delivers nothing itself; pump() must follow. With nothing in flight it waits out the full time
// and returns false.
bool WebClient::waitForFinished(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return finishedSignal_.wait_for(lock, timeout, [&] { return !finished_.empty(); });
}

std::size_t WebClient::pendingCount() const {
    std::lock_guard lock(mutex_);
    return inFlight_.size();
}

WebClient* WebClient::current() {
    return Services::hub().web.load();
}

void WebClient::setCurrent(WebClient* client) {
    Services::hub().web.store(client);
}

void WebClient::startTransfer(void* multiHandle, std::shared_ptr<WebRequest> request,
                              std::vector<std::unique_ptr<Transfer>>& active) {
    auto* multi = static_cast<CURLM*>(multiHandle);
    auto t = std::make_unique<Transfer>();
    t->url = request->url_;
    t->kind = request->kind_;
    t->request = std::move(request);
    // A request can lower the limit but not raise it: with the default 16 MiB, 4096 gives 4096,
    // while 0 or 32 MiB gives 16 MiB.
    t->cap = t->request->maxBytes_ ? std::min(t->request->maxBytes_, options_.maxBodyBytes)
                                   : options_.maxBodyBytes;
    t->easy = curl_easy_init();
    if (!t->easy) {
        Outcome outcome;
        outcome.request = t->request;
        outcome.error = "cannot create a transfer";
        std::lock_guard lock(mutex_);
        finished_.push_back(std::move(outcome));
        finishedSignal_.notify_all();
        return;
    }
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, t->url.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    // Only web schemes, for the first address and for every redirect target.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, options_.maxRedirects);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connectTimeout.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.totalTimeout.count()));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps curl from using signals for time-outs, which doesn't suit a program with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Refuses early when the server announces a larger body; onBody catches the rest.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->cap));
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_USERAGENT, options_.userAgent.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    // curl keeps this pointer and the error buffer for the whole transfer. They stay valid because
    // the Transfer lives on the heap: when active grows or shrinks, only the owning pointers move.
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    const CURLMcode added = curl_multi_add_handle(multi, e);
    if (added != CURLM_OK) {
        Outcome outcome;
        outcome.request = t->request;
        outcome.error = curl_multi_strerror(added);
        curl_easy_cleanup(e);
        std::lock_guard lock(mutex_);
        finished_.push_back(std::move(outcome));
        finishedSignal_.notify_all();
        return;
    }
    active.push_back(std::move(t));
}

WebClient::Outcome WebClient::finishTransfer(Transfer& t, int code) {
    Outcome outcome;
    outcome.request = t.request;
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    outcome.status = status;
    const auto result = static_cast<CURLcode>(code);
    // Tested first because a body stopped by onBody reaches here as a plain write error, which
    // would hide the real cause.
    if (t.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        outcome.error = "too large (limit " + std::to_string(t.cap) + " bytes)";
    } else if (result != CURLE_OK) {
        outcome.error = t.errorText[0] ? std::string(t.errorText) : std::string(curl_easy_strerror(result));
    } else if (status >= 400) {
        outcome.error = "HTTP " + std::to_string(status);
    }
    // A time-out with status 0 returns here without a body, while a 404 goes on and keeps its page
    // as text.
    if (!outcome.error.empty() && status < 400) return outcome; // no usable body
    outcome.body = std::move(t.body);
    // Decoding runs on the worker without the lock, so a large picture holds up other transfers
    // but not the frame loop. Error pages are not decoded.
    if (outcome.error.empty() && t.kind == WebRequestKind::Image) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(outcome.body.data());
        ImageResult decoded = decodeImage({bytes, outcome.body.size()}, options_.imageLimits);
        if (decoded)
            outcome.image = std::move(decoded.image);
        else
            outcome.imageError = std::move(decoded.error);
    }
    return outcome;
}

void WebClient::run() {
    auto* multi = static_cast<CURLM*>(multi_);
    std::vector<std::unique_ptr<Transfer>> active;
    for (;;) {
        std::deque<std::shared_ptr<WebRequest>> incoming;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            incoming.swap(submitted_);
        }
        for (auto& request : incoming)
            startTransfer(multi, std::move(request), active);

        int running = 0;
        curl_multi_perform(multi, &running);

        std::vector<Outcome> outcomes;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            // The message dies with the handle's removal: copy what is needed first.
            CURL* easy = message->easy_handle;
            const CURLcode code = message->data.result;
            curl_multi_remove_handle(multi, easy);
            auto it =
                std::find_if(active.begin(), active.end(), [&](const auto& t) { return t->easy == easy; });
            if (it == active.end()) {
                curl_easy_cleanup(easy);
                continue;
            }
            // Must come before the handle is freed, because finishTransfer() reads the HTTP status
            // from it.
            outcomes.push_back(finishTransfer(**it, code));
            curl_easy_cleanup(easy);
            active.erase(it);
        }
        if (!outcomes.empty()) {
            std::lock_guard lock(mutex_);
            for (auto& outcome : outcomes)
                finished_.push_back(std::move(outcome));
            finishedSignal_.notify_all();
        }
        // Sleeps until there is socket activity, a curl timer is due, a wakeup arrives or a second
        // passes. A wakeup sent before the poll begins makes it return at once, so none is lost.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Transfers cut off by the stop produce no Outcome; the destructor marks their requests as
    // shut down. Each handle leaves the multi handle before it is freed.
    for (auto& t : active) {
        curl_multi_remove_handle(multi, t->easy);
        curl_easy_cleanup(t->easy);
    }
}

} // namespace talon
