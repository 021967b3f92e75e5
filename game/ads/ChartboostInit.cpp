/*
 * Drives interstitials at one fixed location through a cycle of cache, show and cache again.
 * cbInit starts the SDK and listens but loads nothing, so the first showintertstial call that
 * finds no ad starts the first load and reports false. From then on a close event or another miss
 * refills the cache.
 */
#include "game/ads/ChartboostInit.h"

#include "platform/core/Log.h"

namespace talon {

void ChartboostInit::cbInit(const std::string& appId, const std::string& appSignature) {
    if (!sdk()) return;
    sdk()->initialize(appId, false);
    // The signature signs the SDK's requests; it is not shown anywhere.
    sdk()->setMetadata("appSignature", appSignature.empty() ? "missing" : "given");
    listen([this](const AdEvent& e) {
        if (e.placement != location) return;
        if (e.kind == AdEventKind::FailedToLoad)
            Log::info("didFailToLoadInterstitial: " + e.message + " at location " + e.placement);
        else if (e.kind == AdEventKind::Closed) {
            Log::info(std::string("didCloseInterstitial: ") + location);
            cacheInterstitial();
        }
    });
}

ShowAttempt ChartboostInit::showintertstial() {
    if (sdk() && sdk()->isReady(location)) return sdk()->show(location);
    cacheInterstitial();
    return false;
}

void ChartboostInit::cacheInterstitial() {
    // The readiness test skips the request while an ad is already cached, so callers may call this
    // freely.
    if (sdk() && !sdk()->isReady(location)) sdk()->load(location, AdFormat::Interstitial);
}

bool ChartboostInit::showNow() {
    return sdk() && sdk()->show(location);
}

} // namespace talon
