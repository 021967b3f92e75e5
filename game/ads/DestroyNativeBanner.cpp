/*
 * Handles a click by asking the live sequencer to remove the banners first and the native ad
 * second; without a sequencer the click does nothing.
 */
#include "game/ads/DestroyNativeBanner.h"

#include "game/ads/AdsSequence.h"
#include "platform/core/Reflection.h"

namespace talon {

void DestroyNativeBanner::OnButtonClick() {
    if (!AdsSequence::instance) return;
    AdsSequence::instance->DestroyBannerAds();
    AdsSequence::instance->NativeDestroy();
}

TALON_REGISTER(DestroyNativeBanner) {
    r.method("OnButtonClick", &DestroyNativeBanner::OnButtonClick);
}

} // namespace talon
