/*
 * Ties the promotion pop-up and the banner to the panel's enabled state through two shared
 * instances, each tested on its own, so that a missing one does not hold back the other.
 */
#include "game/ads/ShowNativeBanner.h"

#include "game/ads/AdsSequence.h"
#include "game/ads/Promo_Image.h"
#include "platform/core/Reflection.h"

namespace talon {

void ShowNativeBanner::onEnable() {
    if (Promo_Image::ins) Promo_Image::ins->showPopUp();
    if (AdsSequence::instance) AdsSequence::instance->ShowBannerAds(BanerArgue);
}

void ShowNativeBanner::onDisable() {
    if (Promo_Image::ins) Promo_Image::ins->destroyPopUp();
    if (AdsSequence::instance) AdsSequence::instance->DestroyBannerAds();
}

TALON_REGISTER(ShowNativeBanner) {
    r.field("Nativeargu", &ShowNativeBanner::Nativeargu);
    r.field("BanerArgue", &ShowNativeBanner::BanerArgue);
}

} // namespace talon
