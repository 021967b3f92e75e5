// The AdMob rewarded-video adapter: the SDK's one shared rewarded object, preloaded by
// the sequencer's timer; the reward callback announces a completed video.
#pragma once
#include <set>

#include "game/ads/AdAdapter.h"

namespace talon {

class AdmobrewardedInit : public AdAdapter {
  public:
    static constexpr const char* testUnit = "ca-app-pub-3940256099942544/5224354917";
    AdmobrewardedInit() : AdAdapter("admob") {}

    // The shared rewarded object: the ad unit of its last request; empty until the first one.
    std::optional<std::string> rewarded;
    std::string adID;

    void initialize(const std::string& id);
    void Requestrewarded(const std::string& id);
    void Loadreward();
    ShowAttempt ShowAdmob();

  private:
    void handle(const AdEvent& e);
    bool subscribed_ = false;
    std::set<std::string> units_; // every unit the shared object has loaded
};

} // namespace talon
