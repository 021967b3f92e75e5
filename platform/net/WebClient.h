// Web requests for text and images. Transfers run on one worker thread (libcurl's multi
// interface); results are taken up on the frame loop by pump(), so a request's state and
// its callback only ever change or run on the thread that calls pump().
#pragma once
#include "platform/media/ImageCodec.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace talon {

enum class WebRequestKind { Text, Image };
enum class WebRequestState { Pending, Done, Error };

class WebRequest;
using WebCallback = std::function<void(WebRequest&)>;

class WebRequest {
  public:
    const std::string& url() const { return url_; }
    WebRequestKind kind() const { return kind_; }
    WebRequestState state() const { return state_; }
    // Finished, successfully or not: what a routine waits for.
    bool done() const { return state_ != WebRequestState::Pending; }
    bool succeeded() const { return state_ == WebRequestState::Done; }

    // HTTP status of the last response; 0 when none arrived.
    long status() const { return status_; }
    // Response body (also kept for error statuses).
    const std::string& text() const { return body_; }
    // Empty unless state() is Error: a transport failure, time-out, "too large", or an
    // HTTP status of 400 and above ("HTTP 404").
    const std::string& error() const { return error_; }

    // Image requests that succeeded: the decoded picture, or nullptr with imageError()
    // when the body is not an image the decoders accept. A body that is not an image is
    // not a transfer error, so state() stays Done.
    const Image* image() const { return image_ ? &*image_ : nullptr; }
    const std::string& imageError() const { return imageError_; }

  private:
    friend class WebClient;
    std::string url_;
    WebRequestKind kind_ = WebRequestKind::Text;
    WebRequestState state_ = WebRequestState::Pending;
    long status_ = 0;
    std::string body_;
    std::string error_;
    std::optional<Image> image_;
    std::string imageError_;
    WebCallback callback_;
    std::size_t maxBytes_ = 0;
};

struct WebClientOptions {
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds totalTimeout{30000};
    std::size_t maxBodyBytes = 16u << 20; // per request; beyond it the transfer is aborted
    long maxRedirects = 5;
    long maxHostConnections = 4;
    long maxTotalConnections = 16;
    std::string userAgent = "talon";
    ImageLimits imageLimits;
};

class WebClient {
  public:
    explicit WebClient(WebClientOptions options = {});
    // Stops the worker and aborts transfers. Requests still in flight end as Error
    // ("shut down") without their callbacks running.
    ~WebClient();
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    // Plain GETs. Never completes synchronously: the result arrives in a later pump().
    // maxBytes (0: the client's limit) caps this request's body below the client's limit.
    std::shared_ptr<WebRequest> getText(std::string url, WebCallback onDone = {}, std::size_t maxBytes = 0);
    // The body is decoded on the worker, so the frame loop gets a ready Image.
    std::shared_ptr<WebRequest> getImage(std::string url, WebCallback onDone = {});

    // Once per frame on the frame loop: moves finished requests to Done or Error and runs
    // their callbacks, in completion order.
    void pump();
    // Blocks until at least one finished request waits for pump(), or the time-out passes.
    // For headless runs and tests that must not spin.
    bool waitForFinished(std::chrono::milliseconds timeout);
    // Requests not yet handed over by pump().
    std::size_t pendingCount() const;

    const WebClientOptions& options() const { return options_; }

    // The process-wide client, set by its owner (the engine); nullptr when there is none.
    static WebClient* current();
    static void setCurrent(WebClient* client);

  private:
    struct Outcome {
        std::shared_ptr<WebRequest> request;
        long status = 0;
        std::string body;
        std::string error;
        std::optional<Image> image;
        std::string imageError;
    };
    struct Transfer;

    std::shared_ptr<WebRequest> submit(std::string url, WebRequestKind kind, WebCallback onDone,
                                       std::size_t maxBytes = 0);
    void run();
    void startTransfer(void* multi, std::shared_ptr<WebRequest> request,
                       std::vector<std::unique_ptr<Transfer>>& active);
    Outcome finishTransfer(Transfer& transfer, int code);
    static void apply(Outcome& outcome);

    const WebClientOptions options_;
    mutable std::mutex mutex_;
    std::condition_variable finishedSignal_;
    std::deque<std::shared_ptr<WebRequest>> submitted_;
    std::vector<Outcome> finished_;
    std::vector<std::shared_ptr<WebRequest>> inFlight_; // every request not yet pumped
    bool stopping_ = false;
    void* multi_ = nullptr; // CURLM*, kept opaque so game code never sees curl
    std::thread worker_;
};

} // namespace talon
