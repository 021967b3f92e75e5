// Stand-in ad networks: one engine behind six configured networks, so the game's
// mediation can be seen, tested and tuned without the real SDKs. A network initialises
// after a delay, loads with latency, fills or fails by its fill rate with an error code,
// and shows one full-screen ad at a time (interstitial or rewarded video); banners are
// strips at the top or bottom, native ads only load. Callbacks are queued and delivered
// on the frame loop by pump(), as an SDK's callbacks bridged onto the main thread are.
// Headless, a shown ad closes itself at the configured time; in the window the player
// closes it (the desktop draws it from showing()).
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace talon {

enum class AdFormat { Interstitial, Rewarded, Banner, Native };
enum class AdEventKind {
    Initialized,
    Loaded,
    FailedToLoad,
    Opened,
    Impression,
    Rewarded,
    Finished,
    Skipped,
    Closed
};
enum class AdPlacementState { None, Loading, Ready, Showing };
enum class BannerPosition { Top, Bottom, Custom };

const char* adFormatName(AdFormat f);
const char* adEventName(AdEventKind k);
const char* adPlacementStateName(AdPlacementState s);

struct AdEvent {
    AdEventKind kind;
    std::string placement;
    std::string message; // error code of a failed load
    int bannerId = 0;
};

// How one network behaves; settings "adNetworks" -> name -> these keys.
struct AdNetworkConfig {
    double initDelay = 0.5; // seconds from initialize to the Initialized callback
    double latency = 1.0;   // seconds from a load to its Loaded / FailedToLoad callback
    double fillRate = 1.0;  // share of loads that fill, 0..1
    std::string errorCode = "NO_FILL";
    double closeAfter = 5.0;       // headless: an interstitial closes itself after this long
    double closeButtonAfter = 3.0; // window: the interstitial's close button appears after this long
    double videoSeconds = 8.0;     // length of a rewarded video
    bool finishVideos = true;      // headless: a video runs to its end (true) or is skipped at half
    std::string creative;          // image under content/ads/; empty: the network's own colour

    // Reads the keys present in `j`; unknown keys and wrong types give texts in `errors`.
    void apply(const nlohmann::json& j, std::vector<std::string>& errors);
    nlohmann::json toJson() const;
};

class AdNetworks;

// What the network is showing full-screen, for the window and the driver.
struct ShowingAd {
    std::string network;
    std::string placement;
    AdFormat format = AdFormat::Interstitial;
    std::string creative;
    double startedAt = 0.0;
    double elapsed = 0.0; // seconds shown so far
    double closeButtonAfter = 0.0;
    double videoSeconds = 0.0;
    bool videoDone = false; // finished or skipped: the close button shows
    bool testMode = false;
};

struct Banner {
    int id = 0;
    std::string network;
    std::string placement;
    int width = 320, height = 50; // 0 width: full width of the screen
    BannerPosition position = BannerPosition::Bottom;
    int x = 0, y = 0; // Custom position, pixels from the top left
    bool loaded = false;
    bool hidden = false;
    bool destroyed = false;
    int hideCalls = 0;
    int destroyCalls = 0;
};

class AdNetwork {
  public:
    AdNetwork(std::string name, AdNetworks& owner);

    const std::string& name() const { return name_; }
    AdNetworkConfig& config() { return config_; }
    const AdNetworkConfig& config() const { return config_; }

    // --- the SDK surface
    // Initialized arrives after initDelay. Calling it again restarts nothing but is
    // counted (the inspector shows how often a network was initialised).
    void initialize(const std::string& appId, bool testMode);
    bool initialized() const { return initialized_; }
    bool testMode() const { return testMode_; }
    const std::string& appId() const { return appId_; }
    int initializeCalls() const { return initializeCalls_; }

    // Asks for an ad; Loaded or FailedToLoad after latency (counted from the end of
    // the initialisation when that is still running; a load starts one if none ran).
    // A placement that is loading or ready is left as it is.
    void load(const std::string& placement, AdFormat format);
    bool isReady(const std::string& placement) const;
    AdPlacementState state(const std::string& placement) const;
    // Shows a ready ad full-screen: false when it is not ready or another ad shows.
    bool show(const std::string& placement);

    // Banners: created hidden-until-loaded; Loaded (with the banner's id) after latency.
    int createBanner(const std::string& placement, int width, int height, BannerPosition position, int x = 0,
                     int y = 0);
    void loadBanner(int id);
    void hideBanner(int id);
    void destroyBanner(int id);

    // Listeners are called on the frame loop while `owner` lives.
    void listen(std::weak_ptr<void> owner, std::function<void(const AdEvent&)> fn);

    // Arbitrary settings the SDK was given ("gdpr consent", "user consent"), for tests.
    void setMetadata(const std::string& key, const std::string& value);
    const std::map<std::string, std::string>& metadata() const { return metadata_; }

    // Placements the SDK keeps loaded by itself: after initialisation, after each close
    // and again after a failed load (the network of this name manages its own loading).
    void setAutoLoad(std::vector<std::pair<std::string, AdFormat>> placements);

    const std::string& lastError() const { return lastError_; }
    nlohmann::json describe() const;

  private:
    friend class AdNetworks;
    struct Placement {
        AdPlacementState state = AdPlacementState::None;
        AdFormat format = AdFormat::Interstitial;
        std::uint64_t generation = 0;
        bool reloadAfterShow = false; // a load asked for while the ad showed
    };
    void deliver(const AdEvent& e);
    void finishLoad(const std::string& placement, std::uint64_t generation);
    void record(const std::string& what, const std::string& placement, const std::string& outcome);
    void startInit();
    void initDone();
    void autoLoad(const std::string& placement, double delay);
    std::vector<std::pair<std::string, AdFormat>> autoLoad_;

    std::string name_;
    AdNetworks& owner_;
    AdNetworkConfig config_;
    bool initializing_ = false;
    bool initialized_ = false;
    double initDoneAt_ = 0.0;
    bool testMode_ = false;
    std::string appId_;
    int initializeCalls_ = 0;
    std::map<std::string, Placement> placements_;
    std::map<std::string, std::string> metadata_;
    std::string lastError_;
    struct Listener {
        std::weak_ptr<void> owner;
        std::function<void(const AdEvent&)> fn;
    };
    std::vector<Listener> listeners_;
};

class AdNetworks {
  public:
    // The six stand-ins, in this order.
    static constexpr const char* names[] = {"admob", "applovin", "chartboost", "audience", "kesto", "vungle"};

    // `settings` is the "adNetworks" object: "defaults" and one object per network.
    explicit AdNetworks(const nlohmann::json& settings = {}, std::uint64_t seed = 1, bool headless = true);

    AdNetwork* network(std::string_view name);
    std::vector<AdNetwork*> all();

    // Runs callbacks that are due at `now` (seconds of unscaled time), in order.
    void pump(double now);
    double now() const { return now_; }

    // --- the full-screen ad and its controls (the player in the window, the driver headless)
    const std::optional<ShowingAd>& showing() const { return showing_; }
    // Closes the ad showing. A video still running counts as skipped. False when none shows.
    bool closeShowing();
    // Ends the running video as watched to the end / as skipped; false when no video runs.
    bool finishVideo();
    bool skipVideo();
    // Whether the window's close button is up (time passed, or the video ended).
    bool closeButtonShown() const;

    const std::vector<Banner>& banners() const { return banners_; }
    // Banners that are on the screen: loaded, not hidden, not destroyed.
    std::vector<const Banner*> visibleBanners() const;

    // The last requests of every network (load, show, banner) with their outcomes.
    struct Request {
        double time;
        std::string network, what, placement, outcome;
    };
    const std::deque<Request>& requests() const { return requests_; }
    nlohmann::json describe() const;

    bool headless() const { return headless_; }

    static AdNetworks* current();
    static void setCurrent(AdNetworks* networks);

  private:
    friend class AdNetwork;
    void schedule(double delay, std::function<void()> fn);
    bool draw(double rate);
    void endVideo(bool finished);
    void closeNow();
    AdNetwork& ofShowing();

    std::vector<std::unique_ptr<AdNetwork>> networks_;
    struct Pending {
        double due;
        std::uint64_t seq;
        std::function<void()> fn;
    };
    std::vector<Pending> pending_;
    std::uint64_t seq_ = 0;
    double now_ = 0.0;
    std::mt19937_64 rng_;
    bool headless_ = true;
    std::optional<ShowingAd> showing_;
    std::uint64_t showSerial_ = 0;
    std::vector<Banner> banners_;
    std::deque<Request> requests_;
};

} // namespace talon
