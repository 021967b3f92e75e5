/*
 * Compares the coin balance with the previous frame's reading in last_ and sends one label for the
 * whole rise, however many coins it holds.
 */
#include "game/effects/CoinFlyOuts.h"

#include "game/effects/SceneEffects.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"
#include "platform/store/CurrencyStore.h"
#include "platform/ui/Text.h"

namespace talon {

namespace {
int coins() {
    CurrencyStore* c = CurrencyStore::current();
    return c ? c->balance(CurrencyStore::coins) : 0;
}
} // namespace

void CoinFlyOuts::start() {
    // Taking the first reading here keeps coins already owned from flying out as new.
    last_ = coins();
}

void CoinFlyOuts::update() {
    int now = coins();
    if (now > last_) send(now - last_);
    // Falls are recorded too: after spending 30 of 100 coins, earning 10 shows "+10".
    last_ = now;
}

void CoinFlyOuts::send(int amount) {
    if (!flyOut) return;
    // Without a set parent the labels become siblings of this object.
    Transform* under = parent ? &parent->transform() : transform().parent();
    GameObject* go = Instantiate(flyOut, glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f), under);
    if (!go) return;
    go->setActive(true);
    for (ui::Text* text : go->getComponentsInChildren<ui::Text>(true)) // the label and its shadow
        text->text = "+" + std::to_string(amount);
    if (auto* fly = go->getComponent<SOMobileFXFlyOutGUI>(); fly && counter) fly->animatedObject = counter;
}

TALON_REGISTER(CoinFlyOuts) {
    TALON_FIELD(flyOut);
    TALON_FIELD(parent);
    TALON_FIELD(counter);
}

} // namespace talon
