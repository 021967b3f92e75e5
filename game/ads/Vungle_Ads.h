// The Vungle interstitial adapter: a main placement and two built-in ones (settings),
// each loaded again when its ad has finished.
#pragma once
#include "game/ads/AdAdapter.h"

namespace talon {

class Vungle_Ads : public AdAdapter {
  public:
    Vungle_Ads();

    std::string appID;
    std::string placementID;
    std::string placementID1;
    std::string placementID2;
    bool adInited = false;

    void init(const std::string& id, const std::string& placementId);
    void loadVungle(const std::string& P, const std::string& P1 = {}, const std::string& P2 = {});
    ShowAttempt ShowVungle_intrst();

  private:
    void hookEvents();
};

} // namespace talon
