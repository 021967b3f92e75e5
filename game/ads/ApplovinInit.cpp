#include "game/ads/ApplovinInit.h"

#include "game/ads/AdsSequence.h"
#include "platform/core/GameObject.h"

namespace talon {

void ApplovinInit::initialize(const std::string& key) {
    if (!sdk()) return;
    sdk()->initialize(key, false);
    // The SDK sends its messages to this object; nothing of the game handles them.
    if (AdsSequence::instance) sdk()->setMetadata("listener", AdsSequence::instance->gameObject().name());
    sdk()->load(defaultZone, AdFormat::Interstitial);
}

ShowAttempt ApplovinInit::ShowInterstitial() {
    if (sdk() && sdk()->isReady(defaultZone)) return sdk()->show(defaultZone);
    return false;
}

} // namespace talon
