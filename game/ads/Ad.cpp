/*
 * Turns a button click into an interstitial request to the live sequencer; without one, nothing
 * happens.
 */
#include "game/ads/Ad.h"

#include "game/ads/AdsSequence.h"
#include "platform/core/Reflection.h"

namespace talon {

void Ad::OnButtonClick() {
    if (AdsSequence::instance) AdsSequence::instance->ShowInterstitialAds(argu);
}

TALON_REGISTER(Ad) {
    r.field("argu", &Ad::argu);
    r.method("OnButtonClick", &Ad::OnButtonClick);
}

} // namespace talon
