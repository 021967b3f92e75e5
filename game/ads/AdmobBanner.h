// The AdMob banner adapter: a fixed-size banner at a set position and a full-width
// banner at the top. Destroying hides and destroys both views but keeps the references.
#pragma once
#include "game/ads/AdAdapter.h"

namespace talon {

struct AdSize {
    int width = 0, height = 0; // 0 width: the full width of the screen
};

class AdmobBanner : public AdAdapter {
  public:
    static constexpr const char* testUnit = "ca-app-pub-3940256099942544/6300978111";
    AdmobBanner() : AdAdapter("admob") {}

    // Banner views by the SDK's banner number; 0 until requested.
    int bannerView = 0;
    int bannerViewloading = 0;
    std::optional<AdSize> adSize;

    void RequestBanner(const std::string& id);
    void RequestBannerLoding(const std::string& id);
    void DestroyBanner();
};

} // namespace talon
