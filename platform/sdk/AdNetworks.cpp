/*
 * Simulates ad networks inside the process: loads that take time and may fail, full-screen ads,
 * banners, and the events a game listens for. AdNetworks owns what the networks share: the clock,
 * the queue of delayed work, the random numbers, the single full-screen slot, the banners and the
 * request log. Each AdNetwork keeps its own placements and listeners. Delayed work runs only
 * inside pump, so time moves just as the caller says. A placement goes from load through
 * finishLoad to ready, then show fills the slot, and closeNow empties it and may start the next
 * load.
 */
#include "platform/sdk/AdNetworks.h"

#include "platform/core/Services.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"

namespace talon {

namespace {

// The log keeps this many of the newest requests; record drops the oldest beyond it.
constexpr std::size_t kRequestLog = 64;

} // namespace

const char* adFormatName(AdFormat f) {
    switch (f) {
    case AdFormat::Interstitial:
        return "interstitial";
    case AdFormat::Rewarded:
        return "rewarded";
    case AdFormat::Banner:
        return "banner";
    case AdFormat::Native:
        return "native";
    }
    return "?";
}

// The table is indexed by the enum's value, so its order has to follow AdEventKind; a new kind
// needs its name at the same place.
const char* adEventName(AdEventKind k) {
    static const char* names[] = {"Initialized", "Loaded",   "FailedToLoad", "Opened", "Impression",
                                  "Rewarded",    "Finished", "Skipped",      "Closed"};
    return names[static_cast<int>(k)];
}

// Indexed like adEventName, so the order has to follow AdPlacementState.
const char* adPlacementStateName(AdPlacementState s) {
    static const char* names[] = {"none", "loading", "ready", "showing"};
    return names[static_cast<int>(s)];
}

// ---------------------------------------------------------------- config

void AdNetworkConfig::apply(const nlohmann::json& j, std::vector<std::string>& errors) {
    // Merges into the current values: keys that are absent keep what they had, and a bad value
    // adds an error while the good ones around it still apply. That lets the constructor lay one
    // object over another.
    if (!j.is_object()) {
        errors.push_back("expects an object");
        return;
    }
    // Called only with a key just met in j, so the lookup finds it. Both bounds are allowed; a
    // value of -1 is reported and leaves out unchanged.
    auto seconds = [&](const std::string& key, double& out) {
        const auto& v = j[key];
        if (v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() >= 0.0 &&
            v.get<double>() <= 3600.0)
            out = v.get<double>();
        else
            errors.push_back(key + " must be a number of seconds from 0 to 3600");
    };
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        const auto& v = it.value();
        if (k == "initDelay")
            seconds(k, initDelay);
        else if (k == "latency")
            seconds(k, latency);
        else if (k == "closeAfter")
            seconds(k, closeAfter);
        else if (k == "closeButtonAfter")
            seconds(k, closeButtonAfter);
        else if (k == "videoSeconds")
            seconds(k, videoSeconds);
        else if (k == "fillRate") {
            if (v.is_number() && v.get<double>() >= 0.0 && v.get<double>() <= 1.0)
                fillRate = v.get<double>();
            else
                errors.push_back("fillRate must be a number from 0 to 1");
        } else if (k == "errorCode" || k == "creative") {
            if (v.is_string())
                (k == "errorCode" ? errorCode : creative) = v.get<std::string>();
            else
                errors.push_back(k + " must be a text");
        } else if (k == "finishVideos") {
            if (v.is_boolean())
                finishVideos = v.get<bool>();
            else
                errors.push_back("finishVideos must be true or false");
        } else {
            // Reported instead of ignored, so that a misspelt key in the settings is noticed.
            errors.push_back("unknown key " + k);
        }
    }
}

// Writes the same keys that apply accepts, so the result can be read back by it.
nlohmann::json AdNetworkConfig::toJson() const {
    return {{"initDelay", initDelay},       {"latency", latency},
            {"fillRate", fillRate},         {"errorCode", errorCode},
            {"closeAfter", closeAfter},     {"closeButtonAfter", closeButtonAfter},
            {"videoSeconds", videoSeconds}, {"finishVideos", finishVideos},
            {"creative", creative}};
}

// ---------------------------------------------------------------- one network

AdNetwork::AdNetwork(std::string name, AdNetworks& owner) : name_(std::move(name)), owner_(owner) {}

// May be called again. After initialisation it only announces Initialized once more; during it the
// call is just noted, and the one announcement already on its way serves both. The newest id and
// mode replace the earlier ones.
void AdNetwork::initialize(const std::string& appId, bool testMode) {
    ++initializeCalls_;
    appId_ = appId;
    testMode_ = testMode;
    record("initialize", appId, testMode ? "test mode" : "live");
    if (initialized_) {
        // Queued rather than delivered here, so the listeners run from pump and not in the middle
        // of the caller's own call.
        owner_.schedule(0.0, [this] { deliver({AdEventKind::Initialized, {}, {}}); });
        return;
    }
    if (initializing_) return;
    startInit();
}

void AdNetwork::startInit() {
    initializing_ = true;
    // Kept so that loads asked for before initialisation is done can add the remaining wait to
    // their own.
    initDoneAt_ = owner_.now() + config_.initDelay;
    owner_.schedule(config_.initDelay, [this] { initDone(); });
}

void AdNetwork::initDone() {
    initializing_ = false;
    initialized_ = true;
    // The listeners hear of it before the automatic loads start. If one of them loads a listed
    // placement itself, the loop's request finds it already loading and changes nothing.
    deliver({AdEventKind::Initialized, {}, {}});
    for (const auto& [placement, format] : autoLoad_)
        load(placement, format);
}

// Starts nothing by itself: the list is used when initialisation finishes, after a failed load and
// after an ad closes.
void AdNetwork::setAutoLoad(std::vector<std::pair<std::string, AdFormat>> placements) {
    autoLoad_ = std::move(placements);
}

// Does nothing for a placement that is not on the list; such a placement loads again only when
// asked.
void AdNetwork::autoLoad(const std::string& placement, double delay) {
    for (const auto& [name, format] : autoLoad_)
        if (name == placement) {
            AdFormat f = format;
            owner_.schedule(delay, [this, placement, f] { load(placement, f); });
        }
}

// Starts a load only from the idle state. The answer comes later as a Loaded or FailedToLoad
// event; a request that finds a load under way or an ad ready is only logged and brings no second
// event.
void AdNetwork::load(const std::string& placement, AdFormat format) {
    Placement& p = placements_[placement];
    if (p.state == AdPlacementState::Showing) {
        // The ad on screen cannot be replaced, so the wish is remembered and closeNow carries it
        // out. The new format does not touch the showing ad, which has its own copy.
        p.reloadAfterShow = true;
        p.format = format;
        record("load", placement, "after the ad showing");
        return;
    }
    if (p.state == AdPlacementState::Loading || p.state == AdPlacementState::Ready) {
        record("load", placement, std::string("already ") + adPlacementStateName(p.state));
        return;
    }
    // An SDK that was never initialised starts itself on its first request.
    if (!initialized_ && !initializing_) {
        startInit();
    }
    p.state = AdPlacementState::Loading;
    p.format = format;
    // Numbers this load, so that finishLoad can tell its own timer from one left by an earlier
    // load.
    std::uint64_t generation = ++p.generation;
    // What is left of the initialisation, then the latency. With initialisation due at 2 s, a
    // request at 0.5 s and a latency of 1 s, the wait is 1.5 + 1 = 2.5 s and the load ends at 3 s.
    // Once initialised the first part is zero.
    double wait = std::max(0.0, initDoneAt_ - owner_.now()) + config_.latency;
    record("load", placement, std::string("loading ") + adFormatName(format));
    owner_.schedule(wait, [this, placement, generation] { finishLoad(placement, generation); });
}

void AdNetwork::finishLoad(const std::string& placement, std::uint64_t generation) {
    Placement& p = placements_[placement];
    if (p.generation != generation || p.state != AdPlacementState::Loading) return;
    // The state is changed before the event goes out in both branches, so a listener may show the
    // ad, or load again, right from its callback.
    if (owner_.draw(config_.fillRate)) {
        p.state = AdPlacementState::Ready;
        record("loaded", placement, "filled");
        deliver({AdEventKind::Loaded, placement, {}});
    } else {
        p.state = AdPlacementState::None;
        lastError_ = config_.errorCode;
        record("loaded", placement, "error " + config_.errorCode);
        deliver({AdEventKind::FailedToLoad, placement, config_.errorCode});
        // Waits at least a second even with a latency of zero; otherwise a placement that never
        // fills would be tried again on nearly every pump.
        autoLoad(placement, std::max(config_.latency, 1.0));
    }
}

bool AdNetwork::isReady(const std::string& placement) const {
    return state(placement) == AdPlacementState::Ready;
}

AdPlacementState AdNetwork::state(const std::string& placement) const {
    // A lookup that does not insert, so asking about an unknown placement leaves no entry behind.
    auto it = placements_.find(placement);
    return it == placements_.end() ? AdPlacementState::None : it->second.state;
}

// Returns true when the ad has taken the slot, which the networks share: an ad of one network
// blocks the others. A refusal is logged and sends no event.
bool AdNetwork::show(const std::string& placement) {
    if (owner_.showing_) {
        record("show", placement, "refused: another ad is showing");
        return false;
    }
    auto it = placements_.find(placement);
    if (it == placements_.end() || it->second.state != AdPlacementState::Ready) {
        record("show", placement, "not ready");
        return false;
    }
    it->second.state = AdPlacementState::Showing;
    ShowingAd ad;
    ad.network = name_;
    ad.placement = placement;
    // Any format other than rewarded is shown as an interstitial.
    ad.format = it->second.format == AdFormat::Rewarded ? AdFormat::Rewarded : AdFormat::Interstitial;
    ad.creative = config_.creative;
    ad.startedAt = owner_.now();
    ad.closeButtonAfter = config_.closeButtonAfter;
    ad.videoSeconds = config_.videoSeconds;
    ad.testMode = testMode_;
    owner_.showing_ = ad;
    // Identifies this showing, so that a timer set for it cannot close a later ad.
    std::uint64_t serial = ++owner_.showSerial_;
    record("show", placement, std::string("showing ") + adFormatName(ad.format));
    // Sent from a later pump, so the caller has its answer before the first event. Being queued
    // ahead of the closing timers below, these events also come first when both are due at the
    // same time.
    owner_.schedule(0.0, [this, placement] {
        deliver({AdEventKind::Opened, placement, {}});
        deliver({AdEventKind::Impression, placement, {}});
    });
    // Without a screen nobody can press a close button, so timers play the viewer's part.
    if (owner_.headless()) {
        AdNetworks& o = owner_;
        if (ad.format == AdFormat::Interstitial) {
            o.schedule(config_.closeAfter, [&o, serial] {
                if (o.showing_ && o.showSerial_ == serial) o.closeNow();
            });
        } else {
            bool finish = config_.finishVideos;
            // A video that is not to be finished is skipped halfway: of 30 s, it plays 15.
            double at = finish ? config_.videoSeconds : config_.videoSeconds * 0.5;
            o.schedule(at, [&o, serial, finish] {
                if (!o.showing_ || o.showSerial_ != serial) return;
                // The video ends before the ad closes, because endVideo needs the slot still
                // filled and listeners expect the reward or the skip ahead of Closed.
                o.endVideo(finish);
                o.closeNow();
            });
        }
    }
    return true;
}

int AdNetwork::createBanner(const std::string& placement, int width, int height, BannerPosition position,
                            int x, int y) {
    Banner b;
    // Ids are positions plus one. Banners are only marked as destroyed and never removed, so id -
    // 1 stays the index of the same banner for good.
    b.id = static_cast<int>(owner_.banners_.size()) + 1;
    b.network = name_;
    b.placement = placement;
    b.width = std::max(0, width);
    b.height = std::max(1, height);
    b.position = position;
    b.x = x;
    b.y = y;
    owner_.banners_.push_back(b);
    record("banner", placement, "created #" + std::to_string(b.id));
    return b.id;
}

// Unknown and destroyed ids are ignored. The wait is worked out as in load, and each call makes
// its own draw; a failed banner is not retried by itself.
void AdNetwork::loadBanner(int id) {
    if (id < 1 || id > static_cast<int>(owner_.banners_.size())) return;
    Banner& b = owner_.banners_[static_cast<std::size_t>(id - 1)];
    if (b.destroyed) return;
    if (!initialized_ && !initializing_) {
        startInit();
    }
    std::string placement = b.placement;
    double wait = std::max(0.0, initDoneAt_ - owner_.now()) + config_.latency;
    owner_.schedule(wait, [this, id, placement] {
        // Looked up again by id instead of keeping the reference from above: the list may have
        // grown and the banner may have been destroyed while the load was waiting.
        Banner& banner = owner_.banners_[static_cast<std::size_t>(id - 1)];
        if (banner.destroyed) return;
        if (owner_.draw(config_.fillRate)) {
            banner.loaded = true;
            record("banner", placement, "#" + std::to_string(id) + " filled");
            deliver({AdEventKind::Loaded, placement, {}, id});
        } else {
            lastError_ = config_.errorCode;
            record("banner", placement, "#" + std::to_string(id) + " error " + config_.errorCode);
            deliver({AdEventKind::FailedToLoad, placement, config_.errorCode, id});
        }
    });
}

void AdNetwork::hideBanner(int id) {
    if (id < 1 || id > static_cast<int>(owner_.banners_.size())) return;
    Banner& b = owner_.banners_[static_cast<std::size_t>(id - 1)];
    b.hidden = true;
    ++b.hideCalls;
}

void AdNetwork::destroyBanner(int id) {
    if (id < 1 || id > static_cast<int>(owner_.banners_.size())) return;
    Banner& b = owner_.banners_[static_cast<std::size_t>(id - 1)];
    // The entry stays, for the sake of the ids. Repeated calls are counted, so describe can show a
    // banner destroyed twice.
    b.destroyed = true;
    ++b.destroyCalls;
    record("banner", b.placement, "#" + std::to_string(id) + " destroyed");
}

// There is no call to stop listening: a listener lasts as long as the object behind its owner, and
// deliver drops it afterwards.
void AdNetwork::listen(std::weak_ptr<void> owner, std::function<void(const AdEvent&)> fn) {
    listeners_.push_back({std::move(owner), std::move(fn)});
}

void AdNetwork::setMetadata(const std::string& key, const std::string& value) {
    metadata_[key] = value;
}

void AdNetwork::deliver(const AdEvent& e) {
    std::erase_if(listeners_, [](const Listener& l) { return l.owner.expired(); });
    // A listener may add listeners (a second initialisation); it sees this event's list.
    std::vector<Listener> list = listeners_;
    for (const Listener& l : list)
        if (auto alive = l.owner.lock()) l.fn(e);
}

void AdNetwork::record(const std::string& what, const std::string& placement, const std::string& outcome) {
    owner_.requests_.push_back({owner_.now(), name_, what, placement, outcome});
    while (owner_.requests_.size() > kRequestLog)
        owner_.requests_.pop_front();
}

nlohmann::json AdNetwork::describe() const {
    nlohmann::json places = nlohmann::json::object();
    for (const auto& [name, p] : placements_)
        places[name] = adPlacementStateName(p.state);
    return {{"name", name_},
            {"initialized", initialized_},
            {"initializing", initializing_},
            {"initializeCalls", initializeCalls_},
            {"appId", appId_},
            {"testMode", testMode_},
            {"placements", places},
            {"lastError", lastError_},
            {"metadata", metadata_},
            {"config", config_.toJson()}};
}

// ---------------------------------------------------------------- the networks

AdNetworks::AdNetworks(const nlohmann::json& settings, std::uint64_t seed, bool headless)
    : rng_(seed ^ 0x6164736e6574ull), headless_(headless) {
    // Each network lives behind its own pointer, so its address stays fixed while the list grows;
    // queued callbacks and callers of network() hold on to that address.
    for (const char* n : names)
        networks_.push_back(std::make_unique<AdNetwork>(n, *this));
    // The list of names has to contain this one, since network() gives null for a name it does not
    // know.
    network("kesto")->setAutoLoad({{"video", AdFormat::Interstitial}, {"rewardedVideo", AdFormat::Rewarded}});
    if (settings.is_null()) return;
    if (!settings.is_object()) {
        Log::warning("settings: adNetworks must be an object; the stand-in networks keep their defaults");
        return;
    }
    auto applyTo = [](AdNetwork& n, const nlohmann::json& j, const std::string& where) {
        std::vector<std::string> errors;
        n.config().apply(j, errors);
        for (const auto& e : errors)
            Log::warning("settings: adNetworks." + where + ": " + e);
    };
    // The shared values go in before the loop below, wherever they stand in the object. With a
    // latency of 2 in the defaults and 0.5 for one network, that network ends up with 0.5 and the
    // others with 2.
    if (settings.contains("defaults"))
        for (auto& n : networks_)
            applyTo(*n, settings["defaults"], "defaults");
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        if (it.key() == "defaults") continue;
        if (AdNetwork* n = network(it.key()))
            applyTo(*n, it.value(), it.key());
        else
            Log::warning("settings: adNetworks: no stand-in network named " + it.key());
    }
}

// Null for an unknown name. The names are compared exactly, with case.
AdNetwork* AdNetworks::network(std::string_view name) {
    for (auto& n : networks_)
        if (n->name() == name) return n.get();
    return nullptr;
}

std::vector<AdNetwork*> AdNetworks::all() {
    std::vector<AdNetwork*> out;
    for (auto& n : networks_)
        out.push_back(n.get());
    return out;
}

// Only queues the work, even with no delay; a negative delay counts as zero. The sequence number
// settles ties and lets pump tell old entries from new ones.
void AdNetworks::schedule(double delay, std::function<void()> fn) {
    pending_.push_back({now_ + std::max(0.0, delay), seq_++, std::move(fn)});
}

// Certain outcomes take no number from the generator, so a rate of 0 or 1 leaves the sequence for
// the other draws unchanged. The number is at least 0 and below 1, so a rate of 0.3 succeeds in
// about 3 of 10 draws.
bool AdNetworks::draw(double rate) {
    if (rate >= 1.0) return true;
    if (rate <= 0.0) return false;
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < rate;
}

void AdNetworks::pump(double now) {
    // The clock never runs backwards; an earlier time than the last one leaves it where it is.
    now_ = std::max(now_, now);
    if (showing_) {
        // The elapsed time moves only here, so the close button appears at a pump, not between
        // two. In headless mode the video's end is left to the timer set by show, which may skip
        // it.
        showing_->elapsed = now_ - showing_->startedAt;
        // A video that has run its length has been watched to the end.
        if (showing_->format == AdFormat::Rewarded && !showing_->videoDone &&
            showing_->elapsed >= showing_->videoSeconds && !headless_)
            endVideo(true);
    }
    // Only what was queued before this pump: a callback that queues at once waits a frame.
    std::uint64_t horizon = seq_;
    // Searches afresh each round because the work it runs may add entries. The earliest goes
    // first, then the one queued first: entries due at 2.0 (7th), 1.5 (9th) and 1.5 (8th) run as
    // 8th, 9th, 7th. The small margin allows for rounding: 0.1 + 0.2 is slightly more than 0.3 and
    // still runs at 0.3.
    for (;;) {
        auto best = pending_.end();
        for (auto it = pending_.begin(); it != pending_.end(); ++it)
            if (it->seq < horizon && it->due <= now_ + 1e-9 &&
                (best == pending_.end() || it->due < best->due ||
                 (it->due == best->due && it->seq < best->seq)))
                best = it;
        if (best == pending_.end()) break;
        // Moved out and erased before the call, since the work may queue more and so make the
        // iterator invalid.
        auto fn = std::move(best->fn);
        pending_.erase(best);
        fn();
    }
}

// Only for use while an ad is showing; the name was stored by the network itself, so the lookup
// finds it.
AdNetwork& AdNetworks::ofShowing() {
    return *network(showing_->network);
}

// Takes effect once per ad and does not close it.
void AdNetworks::endVideo(bool finished) {
    if (!showing_ || showing_->format != AdFormat::Rewarded || showing_->videoDone) return;
    // Set before any event goes out, so a listener that ends the video from its callback cannot
    // cause a second reward.
    showing_->videoDone = true;
    AdNetwork& n = ofShowing();
    // A copy, because a listener may close the ad between two events and so clear the slot this
    // text lives in.
    std::string placement = showing_->placement;
    n.record("video", placement, finished ? "finished" : "skipped");
    if (finished) {
        n.deliver({AdEventKind::Rewarded, placement, {}});
        n.deliver({AdEventKind::Finished, placement, {}});
    } else {
        n.deliver({AdEventKind::Skipped, placement, {}});
    }
}

void AdNetworks::closeNow() {
    if (!showing_) return;
    AdNetwork& n = ofShowing();
    std::string placement = showing_->placement;
    // Emptied before the listeners hear of it, so that one may show the next ad from its Closed
    // callback.
    showing_.reset();
    auto& p = n.placements_[placement];
    p.state = AdPlacementState::None;
    n.record("close", placement, "closed");
    if (p.reloadAfterShow) {
        p.reloadAfterShow = false;
        // A load asked for during the show starts before Closed is sent, so a listener that asks
        // again finds it already loading.
        n.load(placement, p.format);
    }
    n.deliver({AdEventKind::Closed, placement, {}});
    // Queued for a later pump. If the placement is loading by then, the request is only logged.
    n.autoLoad(placement, 0.0);
}

bool AdNetworks::closeShowing() {
    if (!showing_) return false;
    // Closing a video before its end counts as skipping it: listeners get Skipped and then Closed,
    // without a reward.
    if (showing_->format == AdFormat::Rewarded && !showing_->videoDone) endVideo(false);
    closeNow();
    return true;
}

// Ends the video but leaves the ad on screen, now with its close button; closing is a separate
// step. False when there is no unfinished video.
bool AdNetworks::finishVideo() {
    if (!showing_ || showing_->format != AdFormat::Rewarded || showing_->videoDone) return false;
    endVideo(true);
    return true;
}

bool AdNetworks::skipVideo() {
    if (!showing_ || showing_->format != AdFormat::Rewarded || showing_->videoDone) return false;
    endVideo(false);
    return true;
}

bool AdNetworks::closeButtonShown() const {
    if (!showing_) return false;
    // A rewarded ad offers no button until its video has ended, by being watched or skipped; an
    // interstitial offers it after its set delay.
    if (showing_->format == AdFormat::Rewarded) return showing_->videoDone;
    return showing_->elapsed >= showing_->closeButtonAfter;
}

std::vector<const Banner*> AdNetworks::visibleBanners() const {
    std::vector<const Banner*> out;
    // A banner has to be filled first, so one that was created but never loaded is not listed.
    for (const Banner& b : banners_)
        if (b.loaded && !b.hidden && !b.destroyed) out.push_back(&b);
    return out;
}

nlohmann::json AdNetworks::describe() const {
    nlohmann::json nets = nlohmann::json::array();
    for (const auto& n : networks_)
        nets.push_back(n->describe());
    // Stays null when no ad is showing, so the "showing" key is present either way.
    nlohmann::json show = nullptr;
    if (showing_)
        show = {{"network", showing_->network},
                {"placement", showing_->placement},
                {"format", adFormatName(showing_->format)},
                {"elapsed", showing_->elapsed},
                {"videoDone", showing_->videoDone},
                {"closeButton", closeButtonShown()}};
    nlohmann::json banners = nlohmann::json::array();
    for (const Banner& b : banners_)
        banners.push_back({{"id", b.id},
                           {"network", b.network},
                           {"placement", b.placement},
                           {"width", b.width},
                           {"height", b.height},
                           {"position", b.position == BannerPosition::Top      ? "top"
                                        : b.position == BannerPosition::Bottom ? "bottom"
                                                                               : "custom"},
                           {"loaded", b.loaded},
                           {"hidden", b.hidden},
                           {"destroyed", b.destroyed},
                           {"destroyCalls", b.destroyCalls}});
    nlohmann::json reqs = nlohmann::json::array();
    for (const Request& r : requests_)
        reqs.push_back({{"time", r.time},
                        {"network", r.network},
                        {"what", r.what},
                        {"placement", r.placement},
                        {"outcome", r.outcome}});
    return {{"networks", nets}, {"showing", show}, {"banners", banners}, {"requests", reqs}};
}

// The pointer lives in the services hub, so the networks can be reached without being passed
// along; it is whatever setCurrent stored last.
AdNetworks* AdNetworks::current() {
    return Services::hub().ads;
}
void AdNetworks::setCurrent(AdNetworks* networks) {
    Services::hub().ads = networks;
}

} // namespace talon
