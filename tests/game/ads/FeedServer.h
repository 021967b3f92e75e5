// A local HTTP server on a free port of 127.0.0.1 that serves set bodies by path, and
// a run that downloads the ad feed from it: sequencer, pop-up and Reader on objects
// built in code.
#pragma once
#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "game/ads/Promo_Image.h"
#include "game/ads/Reader.h"
#include "platform/media/ImageCodec.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "tests/game/ads/AdsFixture.h"

namespace talon::test {

class FeedServer {
  public:
    FeedServer() {
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            requested_.push_back(req.path);
            auto it = bodies_.find(req.path);
            if (it == bodies_.end()) {
                res.status = 404;
                return;
            }
            res.set_content(it->second.first, it->second.second);
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop() before the server runs is lost, and the join would wait for ever.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!server_.is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        if (!server_.is_running()) throw std::runtime_error("the feed test server did not start");
    }
    ~FeedServer() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    void serve(const std::string& path, std::string body, std::string type = "text/xml") {
        std::lock_guard lock(mutex_);
        bodies_[path] = {std::move(body), std::move(type)};
    }
    std::vector<std::string> requested() {
        std::lock_guard lock(mutex_);
        return requested_;
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    static std::string feedPath() { return "/AdsXML/org.talon.game.xml"; }

  private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::map<std::string, std::pair<std::string, std::string>> bodies_;
    std::vector<std::string> requested_;
};

// A small picture as PNG bytes.
inline std::string pngBytes(std::uint8_t shade) {
    Image image;
    image.width = 4;
    image.height = 2;
    image.rgba.assign(4 * 2 * 4, shade);
    EncodeResult png = encodePng(image);
    return std::string(png.bytes.begin(), png.bytes.end());
}

struct FeedRun : AdsRun {
    AdsSequence* seq = nullptr;
    Promo_Image* promo = nullptr;
    Reader* reader = nullptr;

    explicit FeedRun(const std::string& server, std::filesystem::path dataDir = {})
        : AdsRun({"configServer=" + server, "reachability=on", "packageId=org.talon.game"},
                 std::move(dataDir)) {}

    // The scene: the sequencer, the pop-up with its image and tap button, and the Reader.
    void open() {
        seq = &engine().createObject("Ads").addComponent<AdsSequence>();
        seq->Test_Ads = false;
        promo = &addPromo();
        promo->promoImage->gameObject().addComponent<ui::Button>();
        reader = &engine().createObject("Feed").addComponent<Reader>();
        rt->step(4); // first frame, download, hand-over, image downloads
        seconds(0.5);
    }
    Json entry(int e) const { return seq->report()["entries"][e]; }
};

} // namespace talon::test
