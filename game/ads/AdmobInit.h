// The AdMob interstitial adapter: one interstitial object per request, reloaded after
// every close and after a show that found nothing loaded.
#pragma once
#include <cstdint>
#include <map>

#include "game/ads/AdAdapter.h"

namespace talon {

class AdmobInit : public AdAdapter {
  public:
    static constexpr const char* testUnit = "ca-app-pub-3940256099942544/1033173712";
    AdmobInit() : AdAdapter("admob") {}

    // The SDK's interstitial object: the ad unit it was created for; empty until RequestInterstitial.
    std::optional<std::string> interstitial;

    void initialize(const std::string& id) { RequestInterstitial(id); }
    void RequestInterstitial(const std::string& id);
    ShowAttempt ShowAdmob();
    // The request's settings: child-directed treatment false and the "color_bg" extra.
    static std::map<std::string, std::string> CreateAdRequest();

  private:
    void loadRequest();
    std::uint64_t object_ = 0; // events of earlier interstitial objects are not ours
};

} // namespace talon
