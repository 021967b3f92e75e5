/*
 * Keeps one AdMob interstitial loaded for the sequencer to show. A request picks the unit,
 * installs a listener and loads; closing the ad, or a show attempt that finds nothing ready, loads
 * the same unit again.
 */
#include "game/ads/AdmobInit.h"

#include "platform/core/Log.h"

namespace talon {

std::map<std::string, std::string> AdmobInit::CreateAdRequest() {
    return {{"tagForChildDirectedTreatment", "false"}, {"color_bg", "9B30FF"}};
}

void AdmobInit::RequestInterstitial(const std::string& id) {
    std::string unit = id;
    if (testMode()) {
        Log::info("Admob interstial Test_Ads");
        unit = testUnit;
    }
    interstitial = unit;
    // The listener captures its own number: after a second request object_ is 2, so an event
    // reaching a listener with number 1 is dropped. The unit test drops events of other placements
    // on the same network.
    std::uint64_t object = ++object_;
    listen([this, object, unit](const AdEvent& e) {
        if (object != object_ || e.placement != unit) return;
        switch (e.kind) {
        case AdEventKind::Loaded:
            Log::info("HandleInterstitialLoaded event received");
            break;
        case AdEventKind::FailedToLoad:
            Log::info("HandleInterstitialFailedToLoad event received with message: " + e.message);
            break;
        case AdEventKind::Opened:
            Log::info("HandleInterstitialOpened event received");
            break;
        case AdEventKind::Closed:
            Log::info("HandleInterstitialClosed event received");
            loadRequest();
            break;
        default:
            break;
        }
    });
    loadRequest();
}

void AdmobInit::loadRequest() {
    if (!sdk() || !interstitial) return;
    for (const auto& [k, v] : CreateAdRequest())
        sdk()->setMetadata("request." + k, v);
    sdk()->load(*interstitial, AdFormat::Interstitial);
}

// No request yet or no SDK is a failed attempt; an ad not ready gives false, so the sequencer can
// try the next network.
ShowAttempt AdmobInit::ShowAdmob() {
    if (!interstitial || !sdk()) return std::nullopt;
    if (sdk()->isReady(*interstitial)) return sdk()->show(*interstitial);
    loadRequest();
    return false;
}

} // namespace talon
