// What every network adapter shares: its network's SDK (a stand-in from platform/sdk),
// a lifetime token so SDK callbacks never reach an adapter that is gone, and the test
// mode switch of the live sequencer.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/sdk/AdNetworks.h"

namespace talon {

// The answer of a show attempt: true when an ad is now showing, false when none could
// be, nullopt when the attempt failed (an adapter used before its network was set up);
// a failed attempt ends the sequencer's request.
using ShowAttempt = std::optional<bool>;

class AdAdapter {
  public:
    explicit AdAdapter(const char* network);
    virtual ~AdAdapter() = default;
    AdAdapter(const AdAdapter&) = delete;
    AdAdapter& operator=(const AdAdapter&) = delete;

    // The network's SDK; nullptr when the run has no stand-in networks.
    AdNetwork* sdk() const { return sdk_; }

  protected:
    // The live sequencer's Test_Ads at the moment of the call (false without one).
    static bool testMode();
    // Calls `fn` for the SDK's events while this adapter lives, instead of the function
    // an earlier call gave.
    void listen(std::function<void(const AdEvent&)> fn);

  private:
    AdNetwork* sdk_ = nullptr;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace talon
