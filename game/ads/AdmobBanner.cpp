/*
 * Creates and loads two kinds of AdMob banner and removes both together. The SDK's number for each
 * view is the only link to it, so a request stores that number before loading. Without an SDK no
 * view is created or removed.
 */
#include "game/ads/AdmobBanner.h"

#include "platform/core/Log.h"

namespace talon {

void AdmobBanner::RequestBanner(const std::string& id) {
    adSize = AdSize{250, 50};
    std::string unit = id;
    if (testMode()) {
        Log::info("Admob banner Test_Ads");
        unit = testUnit;
    }
    if (!sdk()) return;
    // An earlier view is replaced without being destroyed.
    bannerView = sdk()->createBanner(unit, adSize->width, adSize->height, BannerPosition::Custom, 30, 250);
    sdk()->loadBanner(bannerView);
}

void AdmobBanner::RequestBannerLoding(const std::string& id) {
    if (!sdk()) return;
    bannerViewloading = sdk()->createBanner(id, 0, 50, BannerPosition::Top);
    sdk()->loadBanner(bannerViewloading);
}

void AdmobBanner::DestroyBanner() {
    Log::info("destroyed");
    if (!sdk()) return;
    // Number 0 marks a view that was never requested, so it is skipped.
    for (int view : {bannerView, bannerViewloading})
        if (view) {
            sdk()->hideBanner(view);
            sdk()->destroyBanner(view);
        }
}

} // namespace talon
