/*
 * A click flips the open flag and plays the matching clip at once, while a routine changes the
 * button picture after a delay.
 */
#include "game/quests/questOpenClose.h"

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace talon {

void questOpenClose::start() {
    anim = gameObject().getComponent<Animator>();
}

void questOpenClose::OpenClose() {
    bool wasOpen = isOpen;
    isOpen = !wasOpen;
    if (anim) anim->Play(wasOpen ? "QuestSlide" : "QuestSlideR");
    // The index names the new state's picture: closing an open tray passes 1, opening a closed one
    // passes 0.
    startRoutine(wait(wasOpen ? 1 : 0));
}

Routine questOpenClose::wait(int x) {
    co_await talon::wait(1.5f);
    if (x < 0 || x >= static_cast<int>(questTray.size())) {
        Log::warning("questOpenClose: no tray picture " + std::to_string(x));
        co_return;
    }
    // The button's own image reference is preferred; without one, the image component on the
    // button's object is used.
    ui::Image* image = nullptr;
    if (openCloseBtn)
        image = openCloseBtn->image ? openCloseBtn->image.get()
                                    : openCloseBtn->gameObject().getComponent<ui::Image>();
    if (image) image->sprite = questTray[x];
}

TALON_REGISTER(questOpenClose) {
    TALON_FIELD(anim);
    TALON_FIELD(isOpen);
    TALON_FIELD(questTray);
    TALON_FIELD(openCloseBtn);
    TALON_METHOD(OpenClose);
    // Calling by name has to hand the routine to startRoutine.
    r.addMethod<void, int>("wait", [](Self& q, int x) { q.startRoutine(q.wait(x)); });
}

} // namespace talon
