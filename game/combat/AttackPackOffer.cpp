/*
 * Registers a consumable pack with the currency store, then checks in each frame whether to show
 * its buy button. offered is the one test behind both the button and Buy, so a purchase follows
 * the same conditions as the display.
 */
#include "game/combat/AttackPackOffer.h"

#include "game/combat/PlayerSpecialAttack.h"
#include "game/quests/QuestManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/store/CurrencyStore.h"

namespace talon {

void AttackPackOffer::awake() {
    // An id the store already knows is left as it is, so the product keeps its first price and
    // count.
    if (CurrencyStore* store = CurrencyStore::current())
        if (!store->product(productId))
            store->addConsumable({productId, CurrencyStore::coins, price, usageCount});
}

bool AttackPackOffer::offered() const {
    CurrencyStore* store = CurrencyStore::current();
    PlayerSpecialAttack* special = PlayerSpecialAttack::ins.get();
    const ConsumableProduct* p = store ? store->product(productId) : nullptr;
    // The price compared is the registered product's, not this component's field. With the default
    // lowStock of 2 the offer shows at 1 attack left or none.
    return p && special && special->remainaingAttacks < lowStock && store->balance(p->currency) >= p->price;
}

void AttackPackOffer::update() {
    bool on = offered();
    if (buyBtn && buyBtn->activeSelf() != on) buyBtn->setActive(on);
}

void AttackPackOffer::Buy() {
    CurrencyStore* store = CurrencyStore::current();
    // The offer is tested again here because stock or coins may have changed since the button was
    // last updated.
    if (!offered() || !store || !store->buyConsumable(productId)) return;
    Log::info("special attacks bought with coins");
    if (QuestManager::ins) QuestManager::ins->UpdateScore(0);
    // Brings the button up to date at once instead of in the next frame.
    update();
}

TALON_REGISTER(AttackPackOffer) {
    TALON_FIELD(buyBtn);
    TALON_FIELD(productId);
    TALON_FIELD(price);
    TALON_FIELD(usageCount);
    TALON_FIELD(lowStock);
    TALON_METHOD(Buy);
}
} // namespace talon
