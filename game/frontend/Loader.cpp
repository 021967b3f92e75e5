/*
 * Drives the loading screen in two strands: start() picks a tip and starts the routine that begins
 * the background load, while update() fills the bar frame by frame. They meet in async: the
 * routine creates the load with activation held back, and update() releases it once the bar is
 * full.
 */
#include "game/frontend/Loader.h"

#include <cmath>

#include "game/quests/SavedState.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace talon {

void Loader::start() {
    TipsController();
    startRoutine(iSceneActivation());
}

void Loader::TipsController() {
    int r = Random::range(0, static_cast<int>(TipsTxt.size()));
    if (r >= static_cast<int>(TipsTxt.size())) return; // no tips at all
    const Ref<ui::Text>& tip = TipsTxt[static_cast<std::size_t>(r)];
    if (tip && !tip->gameObject().activeSelf()) tip->gameObject().setActive(true);
}

Routine Loader::iSceneActivation() {
    co_await wait(0.1f);
    PreferenceStore* prefs = PreferenceStore::current();
    bool tutorialPending = !prefs || prefs->getInt(SavedState::tutorial, 0) != 1;
    // A missing store or an unset flag counts as pending; with UseTutorial off the flag has no
    // effect.
    const std::string& target = UseTutorial && tutorialPending ? Tutorial : levelToLoad;
    async = Engine::current().scenes().loadSceneAsync(target);
    // Held at once, so a load that finishes early cannot switch scenes before the bar is full.
    async->allowSceneActivation = false;
}

void Loader::update() {
    if (!fillImage) return;
    if (fillImage->fillAmount() < 1.0f) {
        // At the default speed of 0.2 an empty bar takes about 5 seconds.
        fillImage->setFillAmount(fillImage->fillAmount() + Time::deltaTime() * speed);
        if (auto* percent = fillImage->gameObject().getComponentInChildren<ui::Text>(true)) {
            int shown = static_cast<int>(std::floor(fillImage->fillAmount() * 100.0f));
            percent->text = std::to_string(shown) + "%";
        }
    }
    // async stays empty until the routine's short wait is over, hence the check.
    if (fillImage->fillAmount() >= 1.0f && async) async->allowSceneActivation = true;
}

TALON_REGISTER(Loader) {
    TALON_FIELD(txtTip);
    TALON_FIELD(UseTutorial);
    TALON_FIELD(tips);
    TALON_FIELD(TipsTxt);
    TALON_FIELD(levelToLoad);
    TALON_FIELD(Tutorial);
    TALON_FIELD(fillImage);
    TALON_FIELD(speed);
    TALON_METHOD(TipsController);
    r.addMethod<void>("iSceneActivation", [](Loader& l) { l.startRoutine(l.iSceneActivation()); });
}

} // namespace talon
