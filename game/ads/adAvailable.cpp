/*
 * Turns two shared status texts into the button's interactable flag on each update; it only ever
 * sets the flag to true, so a later change of the texts does not disable the button.
 */
#include "game/ads/adAvailable.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/ui/Button.h"

namespace talon {

void adAvailable::update() {
    auto* button = gameObject().getComponent<ui::Button>();
    if (!button) return;
    if (KestoRewardLoaded == "Loaded" || AdmobRewardLoaded == "Loaded") button->interactable = true;
    if (KestoRewardLoaded == "Failed" && (AdmobRewardLoaded == "Failed" || AdmobRewardLoaded == "called"))
        button->interactable = true;
}

TALON_REGISTER(adAvailable) {
    TALON_STATIC(KestoRewardLoaded);
    TALON_STATIC(AdmobRewardLoaded);
}

} // namespace talon
