/*
 * Keeps one current interstitial and replaces it as soon as it makes its impression. Init_Fb makes
 * the new ad current, listens for its events and requests the load; the Loaded event sets the flag
 * that ShowInterstitial reads.
 */
#include "game/ads/FacebookInit.h"

#include "game/ads/AdsSequence.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace talon {

void FacebookInit::Init_Fb(const std::string& id) {
    interstitialAd.reset(); // the current ad object is disposed
    Unit_id = testMode() ? testPlacement : id;
    std::string placement = Unit_id;
    interstitialAd = placement;
    // Numbers the ad objects so that a handler can tell its own from a later one. If the handler
    // holds 1 and an impression calls Init_Fb, object_ becomes 2 and that handler ignores further
    // events, even though the placement text is the same.
    std::uint64_t object = ++object_;
    if (!sdk()) return;
    if (AdsSequence::instance)
        sdk()->setMetadata("registeredWith", AdsSequence::instance->gameObject().name());
    listen([this, object, placement](const AdEvent& e) {
        if (object != object_ || e.placement != placement) return;
        if (e.kind == AdEventKind::Loaded) {
            isLoaded = true;
        } else if (e.kind == AdEventKind::FailedToLoad) {
            Log::info(e.message);
        } else if (e.kind == AdEventKind::Impression) {
            Init_Fb(Unit_id);
            Log::info("show");
        }
    });
    sdk()->load(placement, AdFormat::Interstitial);
}

ShowAttempt FacebookInit::ShowInterstitial() {
    if (isLoaded) {
        Log::info("2");
        // The current object may still be loading: the SDK then shows nothing.
        if (sdk() && interstitialAd) sdk()->show(*interstitialAd);
        return true;
    }
    // Nothing has loaded yet, so the ad is created anew with the identifier kept from the last
    // Init_Fb, and this request reports false.
    Init_Fb(Unit_id);
    return false;
}

} // namespace talon
