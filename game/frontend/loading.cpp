/*
 * Fills a progress bar and then leaves for the play scene. The two are independent: loadPlay waits
 * a fixed second before loading "GamePlay", while update moves the bar without measuring real
 * progress.
 */
#include "game/frontend/loading.h"

#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/core/SceneManager.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace talon {

void loading::start() {
    startRoutine(loadPlay());
}

Routine loading::loadPlay() {
    co_await wait(1.0f);
    Engine::current().scenes().loadScene("GamePlay");
}

void loading::update() {
    // The step is per frame, not per second, so the bar's speed follows the frame rate.
    if (LoadingBar && LoadingBar->fillAmount() <= 0.9f)
        LoadingBar->setFillAmount(LoadingBar->fillAmount() + 0.1f);
}

void loading::showTips() {
    if (Tips.empty() || !tipsTextField) return;
    tipsTextField->text = Tips[static_cast<std::size_t>(Random::range(0, static_cast<int>(Tips.size())))];
}

TALON_REGISTER(loading) {
    TALON_FIELD(tipsPnl);
    TALON_FIELD(LoadingBar);
    TALON_FIELD(tipsTextField);
    TALON_FIELD(Tips);
    TALON_METHOD(showTips);
}

} // namespace talon
