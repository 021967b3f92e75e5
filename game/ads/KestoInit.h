// The Kesto network adapter: interstitials from the default placement and rewarded
// videos whose show result announces a completed video. The SDK loads by itself.
#pragma once
#include "game/ads/AdAdapter.h"

namespace talon {

enum class ShowResult { Finished, Skipped, Failed };

class KestoInit : public AdAdapter {
  public:
    static constexpr const char* defaultPlacement = "video";
    KestoInit();

    // The placement of the last rewarded request; empty until the first one.
    std::optional<std::string> Zone;

    void initialize(const std::string& gameId);
    ShowAttempt Show();
    ShowAttempt ShowRewardedAd(const std::string& zone);
    void HandleShowResult(ShowResult result);
    void Loadreward();

  private:
    std::optional<std::string> awaitingResult_; // the placement shown with a result callback
};

} // namespace talon
