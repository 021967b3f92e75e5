/*
 * Builds the nest toggles once and marks the saved one. build first gives the currency store any
 * listed items it lacks, then creates one toggle per shop item unless the scene already has some,
 * and finally sets every toggle from the saved index. That index is a position among the group's
 * NestShopItem components, the same order NestShopItem uses when it saves a choice.
 */
#include "game/quests/NestChooser.h"

#include "game/quests/NestShopItem.h"
#include "game/quests/SavedState.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/store/CurrencyStore.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace talon {

void NestChooser::awake() {
    if (!group) group = gameObject().getComponentInChildren<ui::ToggleGroup>(true);
    build();
}

void NestChooser::build() {
    if (built_ || !group) return;
    built_ = true;
    GameObject& groupObj = group->gameObject();

    CurrencyStore* store = CurrencyStore::current();
    if (store)
        for (const std::string& name : items)
            if (!store->shopItemIndex(name, itemGroup)) store->addShopItem(name, itemGroup);

    // Items authored in the scene stand as they are; otherwise one per shop item.
    if (groupObj.getComponentsInChildren<NestShopItem>(true).empty() && store && itemTemplate) {
        std::vector<ShopItem> shop = store->shopItems(itemGroup);
        for (std::size_t k = 0; k < shop.size(); ++k) {
            GameObject* go = Engine::current().scenes().instantiate(itemTemplate, &groupObj.transform());
            if (!go) break;
            go->setName(shop[k].name);
            NestShopItem* item = go->getComponent<NestShopItem>();
            if (!item) item = &go->addComponent<NestShopItem>();
            item->itemName = shop[k].name;
            if (ui::Text* label = go->getComponentInChildren<ui::Text>(true)) label->text = shop[k].name;
            // Centres the row on the parent: three items with spacing 160 stand at -160, 0 and
            // 160.
            if (auto* rect = go->getComponent<ui::RectTransform>())
                rect->anchoredPosition.x =
                    (static_cast<float>(k) - 0.5f * static_cast<float>(shop.size() - 1)) * spacing;
        }
    }

    PreferenceStore* prefs = PreferenceStore::current();
    int saved = prefs ? prefs->getInt(SavedState::nest) : 0;
    // Collected again because the items may have just been created above.
    std::vector<NestShopItem*> all = groupObj.getComponentsInChildren<NestShopItem>(true);
    // A saved nest without an item marks the first, the nest the quest start shows then.
    if (saved < 0 || saved >= static_cast<int>(all.size())) {
        Log::warning("NestChooser: saved nest " + std::to_string(saved) + " has no item; marking 0");
        saved = 0;
    }
    // The saved choice is on and nothing else; no notification, as nothing was chosen.
    for (std::size_t k = 0; k < all.size(); ++k)
        if (ui::Toggle* t = all[k]->toggle()) {
            // The group must be set, since an item without one reports index -1 and its selection
            // is ignored.
            if (!t->group) t->setGroup(group.get());
            t->setIsOnWithoutNotify(static_cast<int>(k) == saved);
        }
}

TALON_REGISTER(NestChooser) {
    TALON_FIELD(itemGroup);
    TALON_FIELD(items);
    TALON_FIELD(itemTemplate);
    TALON_FIELD(group);
    TALON_FIELD(spacing);
}

} // namespace talon
