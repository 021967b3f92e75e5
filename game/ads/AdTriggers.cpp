/*
 * Connects buttons, panels and a timer to the live ad sequencer. Button components add a click
 * listener while enabled, and a click becomes one or two calls on the sequencer; the panel
 * component acts on enable and disable themselves. The sequencer is looked up at the moment of
 * each call, so a component does nothing with it while none is live.
 */
#include "game/ads/AdTriggers.h"

#include "game/ads/AdsSequence.h"
#include "game/ads/Promo_Image.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/ui/Button.h"

namespace talon {

namespace {

// Adds `click` to the object's button; the run-time handlers go again on disable
// (handlers wired in the scene data stay).
template <typename T> void hook(T& c) {
    // An object without a button is left alone. The listener keeps a Ref and tests it at each
    // click, since the component may be gone by then.
    if (auto* b = c.gameObject().template getComponent<ui::Button>()) {
        Ref<T> self(&c);
        b->onClick.addListener([self] {
            if (self) self->OnButtonClick();
        });
    }
}
// Clearing on disable pairs with hook on enable: without it, each new enable would add another
// handler and one click would request several ads.
void unhook(const Component& c) {
    if (auto* b = c.gameObject().getComponent<ui::Button>()) b->onClick.removeAllListeners();
}

} // namespace

void Ad::onEnable() {
    hook(*this);
}
void Ad::onDisable() {
    unhook(*this);
}
void Ad::OnButtonClick() {
    if (AdsSequence::instance) AdsSequence::instance->ShowInterstitialAds(argu);
}

void Rewarded_ad::onEnable() {
    hook(*this);
}
void Rewarded_ad::onDisable() {
    unhook(*this);
}
void Rewarded_ad::OnButtonClick() {
    if (AdsSequence::instance) AdsSequence::instance->ShowRewardedAds(argu);
}

void DestroyNativeBanner::onEnable() {
    hook(*this);
}
void DestroyNativeBanner::onDisable() {
    unhook(*this);
}
void DestroyNativeBanner::OnButtonClick() {
    if (!AdsSequence::instance) return;
    AdsSequence::instance->DestroyBannerAds();
    // The pop-up is closed in here; DestroyBannerAds alone leaves it open.
    AdsSequence::instance->NativeDestroy();
}

void ShowNativeBanner::onEnable() {
    if (Promo_Image::ins) Promo_Image::ins->showPopUp();
    if (AdsSequence::instance) AdsSequence::instance->ShowBannerAds(BanerArgue);
}

// The call names no kind, so both banner views go, whichever one this panel requested.
void ShowNativeBanner::onDisable() {
    if (Promo_Image::ins) Promo_Image::ins->destroyPopUp();
    if (AdsSequence::instance) AdsSequence::instance->DestroyBannerAds();
}

// Replaces the declared 10 seconds, so the first preload request comes about 5 seconds after the
// start.
void LoadRewarded::start() {
    interval = 5.0f;
}

// The test comes before the subtraction: the frame that resets the interval subtracts nothing.
void LoadRewarded::update() {
    if (interval > 0.0f) {
        interval -= Time::deltaTime();
        return;
    }
    // The countdown restarts before the network test, so while offline the next try is again 5
    // seconds away. Overshoot is dropped: a timer at -0.01 restarts at 5, not 4.99.
    interval = 5.0f;
    if (AdsSequence::Internet_Available && AdsSequence::instance) AdsSequence::instance->LoadRewarded();
}

// Takes time off the same countdown as update but never fires the request itself.
void LoadRewarded::ConvertTimer() {
    interval -= Time::deltaTime();
}

TALON_REGISTER(Ad) {
    TALON_FIELD(argu);
    TALON_METHOD(OnButtonClick);
}
TALON_REGISTER(Rewarded_ad) {
    TALON_FIELD(argu);
    TALON_METHOD(OnButtonClick);
}
TALON_REGISTER(ShowNativeBanner) {
    TALON_FIELD(Nativeargu);
    TALON_FIELD(BanerArgue);
}
TALON_REGISTER(DestroyNativeBanner) {
    TALON_METHOD(OnButtonClick);
}
TALON_REGISTER(LoadRewarded) {
    TALON_FIELD(interval);
    TALON_METHOD(ConvertTimer);
}

} // namespace talon
