// The AppLovin interstitial adapter: preloads once at initialisation.
#pragma once
#include "game/ads/AdAdapter.h"

namespace talon {

class ApplovinInit : public AdAdapter {
  public:
    static constexpr const char* defaultZone = "default";
    ApplovinInit() : AdAdapter("applovin") {}

    void initialize(const std::string& key);
    ShowAttempt ShowInterstitial();
};

} // namespace talon
