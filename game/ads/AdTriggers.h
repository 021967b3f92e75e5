// Small components the scene data put on buttons and panels so that ads appear at the
// right moments: an interstitial or a rewarded video on a button press, a banner and
// the promotion pop-up while a panel is open, their removal on a close button, and a
// timer that keeps rewarded videos preloaded. Each talks only to the live sequencer
// (and the pop-up).
#pragma once
#include "platform/core/Component.h"

namespace talon {

// Button: an interstitial of entry `argu` on every click.
class Ad : public Behaviour {
    TALON_COMPONENT(Ad)
  public:
    int argu = 0;
    void onEnable() override;
    void onDisable() override;
    void OnButtonClick();
};

// Button: a rewarded video of entry `argu` on every click.
class Rewarded_ad : public Behaviour {
    TALON_COMPONENT(Rewarded_ad)
  public:
    int argu = 0;
    void onEnable() override;
    void onDisable() override;
    void OnButtonClick();
};

// Panel: the pop-up and a banner of kind BanerArgue (0 fixed size, 1 full width at the
// top, others none) while it is enabled; both go when it is disabled.
class ShowNativeBanner : public Behaviour {
    TALON_COMPONENT(ShowNativeBanner)
  public:
    int Nativeargu = 0;
    int BanerArgue = 0;
    void onEnable() override;
    void onDisable() override;
};

// Button: removes the banners and the pop-up.
class DestroyNativeBanner : public Behaviour {
    TALON_COMPONENT(DestroyNativeBanner)
  public:
    void onEnable() override;
    void onDisable() override;
    void OnButtonClick();
};

// Asks the sequencer to preload rewarded videos every 5 seconds of game time.
class LoadRewarded : public Behaviour {
    TALON_COMPONENT(LoadRewarded)
  public:
    float interval = 10.0f;
    void start() override;
    void update() override;
    void ConvertTimer();
};

} // namespace talon
