/*
 * Forwards a button click to the shared AdsSequence with argu as the entry, and does nothing while
 * no sequencer exists.
 */
#include "game/ads/Rewarded_ad.h"

#include "game/ads/AdsSequence.h"
#include "platform/core/Reflection.h"

namespace talon {

void Rewarded_ad::OnButtonClick() {
    if (AdsSequence::instance) AdsSequence::instance->ShowRewardedAds(argu);
}

TALON_REGISTER(Rewarded_ad) {
    r.field("argu", &Rewarded_ad::argu);
    r.method("OnButtonClick", &Rewarded_ad::OnButtonClick);
}

} // namespace talon
