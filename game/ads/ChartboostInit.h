// The Chartboost interstitial adapter: everything at the home-screen location; caches
// after a close and after a show that found nothing cached.
#pragma once
#include "game/ads/AdAdapter.h"

namespace talon {

class ChartboostInit : public AdAdapter {
  public:
    static constexpr const char* location = "Home Screen";
    ChartboostInit() : AdAdapter("chartboost") {}

    void cbInit(const std::string& appId, const std::string& appSignature);
    ShowAttempt showintertstial();
    void cacheInterstitial();
    // Shows at once without asking whether anything is cached.
    bool showNow();
};

} // namespace talon
