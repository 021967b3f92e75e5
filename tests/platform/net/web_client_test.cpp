/*
 * Runs WebClient against an httplib server on the loopback address, so no outside network is
 * needed. Transfers happen in the background, while results and callbacks reach the test through
 * pump; destroying the client ends what is still open. The fixture runs the server on its own
 * thread with one route for each kind of answer, and releases stalled handlers before it stops.
 * Tests start requests, wait, pump, and then check state, status and error text.
 */
#include "platform/net/WebClient.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

using namespace talon;
using namespace std::chrono_literals;

namespace {

// Six pixels for 3x2. Red alternates between 0 and 255, green climbs from 0 to 200 and alpha runs
// from 200 to 205, so reordered pixels or a dropped alpha channel break the comparison.
Image checkerboard() {
    Image image;
    image.width = 3;
    image.height = 2;
    for (int i = 0; i < 6; ++i) {
        const std::uint8_t v = i % 2 ? 255 : 0;
        image.rgba.insert(image.rgba.end(),
                          {v, static_cast<std::uint8_t>(40 * i), 7, static_cast<std::uint8_t>(200 + i)});
    }
    return image;
}

// A local server on a free port of 127.0.0.1.
class WebClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const EncodeResult png = encodePng(checkerboard());
        ASSERT_TRUE(png);
        // Filled before the server thread starts and not changed afterwards, so the image handler
        // can read it without a lock.
        pngBody_.assign(png.bytes.begin(), png.bytes.end());

        server_.Get("/text", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello feed", "text/xml");
        });
        server_.Get("/image.png", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(pngBody_, "image/png");
        });
        server_.Get("/notimage.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html>offline</html>", "text/html");
        });
        // The number in the path is the body size, sent with its length announced up front.
        server_.Get("/sized/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "text/plain");
        });
        server_.Get("/chunked/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
            const std::size_t total = std::stoul(req.matches[1]);
            // total is captured by value because httplib calls the provider after this handler has
            // returned and its locals are gone.
            res.set_chunked_content_provider("text/plain", [total](std::size_t, httplib::DataSink& sink) {
                const std::string piece(100, 'y');
                // Sends pieces of 100 bytes and cuts the last one to fit: 250 would go out as 100,
                // 100 and 50. A failed write, as when the client hangs up at its cap, ends the
                // transfer.
                for (std::size_t sent = 0; sent < total; sent += piece.size())
                    if (!sink.write(piece.data(), std::min(piece.size(), total - sent))) return false;
                sink.done();
                return true;
            });
        });
        server_.Get("/redirect", [](const httplib::Request& req, httplib::Response& res) {
            res.set_redirect(req.get_param_value("to"));
        });
        server_.Get("/loop",
                    [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        server_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(stallMutex_);
            // Counted under the lock and announced, so a test can wait until its request has
            // really reached the server. The same condition variable later carries the release,
            // hence notify_all and a predicate on each wait.
            ++stallsEntered_;
            stallReleased_.notify_all();
            // Bounded, so a test that fails before TearDown cannot keep the server's join waiting.
            stallReleased_.wait_for(lock, 30s, [this] { return released_; });
            res.set_content("late", "text/plain");
        });
        // Binding here and not on the server thread means port_ is known before a test calls
        // url().
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        serverThread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop() before the server runs is lost, and TearDown's join would wait for ever.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!server_.is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_TRUE(server_.is_running()) << "the test server did not start";
    }

    // The order matters: stalled handlers are released first, or the join would wait for them, up
    // to 30 seconds. googletest calls this even when SetUp failed, so the thread may never have
    // been started and joinable() has to be asked.
    void TearDown() override {
        {
            std::lock_guard lock(stallMutex_);
            released_ = true;
        }
        stallReleased_.notify_all();
        server_.stop();
        if (serverThread_.joinable()) serverThread_.join();
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Drives frames until the request is done; waits on the worker, never on a clock.
    static bool pumpUntilDone(WebClient& client, const WebRequest& request) {
        // A wait may end because another request finished, or after its second has passed, so one
        // round is not enough. The bound of 100 rounds makes a request that never completes fail
        // the test instead of hanging it.
        for (int frame = 0; frame < 100 && !request.done(); ++frame) {
            client.waitForFinished(1s);
            client.pump();
        }
        return request.done();
    }

    httplib::Server server_;
    std::thread serverThread_;
    int port_ = 0;
    std::string pngBody_;
    // Guards released_ and stallsEntered_, which the test thread and the server's handlers share.
    std::mutex stallMutex_;
    std::condition_variable stallReleased_;
    bool released_ = false;
    int stallsEntered_ = 0;
};

} // namespace

TEST_F(WebClientTest, FetchesTextImagesAndReportsErrorStatuses) {
    WebClient client;
    auto text = client.getText(url("/text"));
    auto image = client.getImage(url("/image.png"));
    auto notImage = client.getImage(url("/notimage.png"));
    // No route matches this path, so httplib answers 404 by itself.
    auto missing = client.getText(url("/missing"));
    EXPECT_FALSE(text->done()) << "results arrive only through pump";
    // Pumping for one request may deliver others too; for those pumpUntilDone returns at once.
    for (const auto* r : {text.get(), image.get(), notImage.get(), missing.get()})
        ASSERT_TRUE(pumpUntilDone(client, *r)) << r->url();

    EXPECT_EQ(text->state(), WebRequestState::Done);
    EXPECT_EQ(text->status(), 200);
    EXPECT_EQ(text->text(), "hello feed");
    EXPECT_EQ(text->error(), "");

    EXPECT_EQ(image->state(), WebRequestState::Done);
    ASSERT_NE(image->image(), nullptr) << image->imageError();
    EXPECT_EQ(*image->image(), checkerboard());

    // A page that is not a picture is a delivered response without an image.
    EXPECT_EQ(notImage->state(), WebRequestState::Done);
    EXPECT_EQ(notImage->image(), nullptr);
    EXPECT_FALSE(notImage->imageError().empty());

    // An error status ends in Error even though the server did answer, unlike the page above that
    // merely fails to decode.
    EXPECT_EQ(missing->state(), WebRequestState::Error);
    EXPECT_EQ(missing->status(), 404);
    EXPECT_EQ(missing->error(), "HTTP 404");
    EXPECT_EQ(client.pendingCount(), 0u);
}

TEST_F(WebClientTest, CallbacksRunOnlyInsidePumpOnItsThread) {
    WebClient client;
    int calls = 0;
    std::thread::id callbackThread;
    bool doneInCallback = false;
    // The lambda refers to locals declared after client and therefore destroyed before it. That
    // relies on the client running no callbacks while it is destroyed, which the shutdown test
    // checks.
    auto request = client.getText(url("/text"), [&](WebRequest& r) {
        ++calls;
        callbackThread = std::this_thread::get_id();
        doneInCallback = r.done() && r.text() == "hello feed";
    });
    // The transfer has finished here but has not been pumped, so the checks below show that
    // finishing alone delivers nothing.
    ASSERT_TRUE(client.waitForFinished(20s));
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(request->done()) << "state changes only in pump";

    client.pump();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(callbackThread, std::this_thread::get_id());
    EXPECT_TRUE(doneInCallback);
    // A second pump must not deliver the same request again.
    client.pump();
    EXPECT_EQ(calls, 1);
}

TEST_F(WebClientTest, TotalTimeoutEndsAStalledRequest) {
    WebClientOptions options;
    // Far below the 30 seconds the handler may hold the answer, so the client's own timeout has to
    // end the request.
    options.totalTimeout = 300ms;
    WebClient client(options);
    auto request = client.getText(url("/stall"));
    ASSERT_TRUE(pumpUntilDone(client, *request));
    EXPECT_EQ(request->state(), WebRequestState::Error);
    EXPECT_NE(request->error().find("timed out"), std::string::npos) << request->error();
}

TEST_F(WebClientTest, BodiesOverTheCapAreAborted) {
    WebClientOptions options;
    options.maxBodyBytes = 1000;
    WebClient client(options);
    struct Case {
        const char* path;
        bool accepted;
    };
    const Case cases[] = {
        {"/sized/1000", true},  // exactly the cap
        {"/sized/1001", false}, // announced length
        {"/chunked/1000", true},
        {"/chunked/5000", false}, // no length announced: caught while receiving
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto request = client.getText(url(c.path));
        ASSERT_TRUE(pumpUntilDone(client, *request));
        if (c.accepted) {
            EXPECT_EQ(request->state(), WebRequestState::Done) << request->error();
            // The chunked case reaches the cap in ten pieces of 100, so the running total must
            // allow exactly 1000.
            EXPECT_EQ(request->text().size(), 1000u);
        } else {
            EXPECT_EQ(request->state(), WebRequestState::Error);
            EXPECT_NE(request->error().find("too large"), std::string::npos) << request->error();
            // Bytes received before the cap was passed are not handed out as a partial body.
            EXPECT_EQ(request->text(), "");
        }
    }
}

TEST_F(WebClientTest, FollowsRedirectsOnlyToWebSchemes) {
    WebClientOptions options;
    // Gives /loop, which redirects to itself, a small number of hops before it must fail.
    options.maxRedirects = 3;
    WebClient client(options);
    struct Case {
        std::string url;
        bool followed;
        const char* errorPart = "";
    };
    // A relative and an absolute target both lead to /text. The file address given directly shows
    // that the scheme rule holds for the first address as well as for redirect targets.
    const Case cases[] = {
        {url("/redirect?to=/text"), true},
        {url("/redirect?to=") + url("/text"), true},
        {url("/redirect?to=file:///etc/hostname"), false},
        {url("/redirect?to=ftp://127.0.0.1/x"), false},
        {"file:///etc/hostname", false},
        {url("/loop"), false, "redirects"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto request = client.getText(c.url);
        ASSERT_TRUE(pumpUntilDone(client, *request));
        if (c.followed) {
            EXPECT_EQ(request->state(), WebRequestState::Done) << request->error();
            EXPECT_EQ(request->text(), "hello feed");
        } else {
            EXPECT_EQ(request->state(), WebRequestState::Error);
            EXPECT_FALSE(request->error().empty());
            EXPECT_NE(request->error().find(c.errorPart), std::string::npos) << request->error();
            EXPECT_EQ(request->text(), "");
        }
    }
}

TEST_F(WebClientTest, ShutdownAbortsTransfersWithoutRunningCallbacks) {
    // Declared outside the block so the request outlives its client and can be inspected
    // afterwards.
    std::shared_ptr<WebRequest> request;
    bool called = false;
    {
        WebClient client;
        WebClient::setCurrent(&client);
        request = client.getText(url("/stall"), [&](WebRequest&) { called = true; });
        // The server holds the transfer open: shutdown must abort it, not wait for it.
        {
            std::unique_lock lock(stallMutex_);
            // Without this wait the client could be destroyed before the transfer began, and
            // aborting a running one would go untested. The predicate also covers a handler that
            // got there first.
            ASSERT_TRUE(stallReleased_.wait_for(lock, 10s, [this] { return stallsEntered_ > 0; }))
                << "the request never reached the server";
        }
        EXPECT_EQ(WebClient::current(), &client);
    }
    // Destroying the client must also clear the current pointer, or it would dangle.
    EXPECT_EQ(WebClient::current(), nullptr);
    // Nobody pumped, so it is the client's destruction that moved the request to its final state.
    EXPECT_TRUE(request->done());
    EXPECT_EQ(request->state(), WebRequestState::Error);
    EXPECT_EQ(request->error(), "shut down");
    EXPECT_FALSE(called);
}
