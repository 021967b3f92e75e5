// The Audience Network interstitial adapter: the next ad is created and loaded at the
// impression of the current one. Once an ad has loaded, isLoaded stays true.
#pragma once
#include <cstdint>

#include "game/ads/AdAdapter.h"

namespace talon {

class FacebookInit : public AdAdapter {
  public:
    static constexpr const char* testPlacement = "VID_HD_16_9_46S_APP_INSTALL#YOUR_PLACEMENT_ID";
    FacebookInit() : AdAdapter("audience") {}

    // The SDK's interstitial object: its placement; empty when there is none.
    std::optional<std::string> interstitialAd;
    bool isLoaded = false;
    std::string Unit_id;

    void Init_Fb(const std::string& id);
    ShowAttempt ShowInterstitial();

  private:
    std::uint64_t object_ = 0; // events of disposed ad objects are not ours
};

} // namespace talon
