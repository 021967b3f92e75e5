/*
 * Turns a toggle being switched on into a saved and displayed nest. awake subscribes once to the
 * toggle, valueChanged passes on only the switch to on, and Select stores the item's index and
 * tells the running QuestManager.
 */
#include "game/quests/NestShopItem.h"

#include <algorithm>

#include "game/quests/QuestManager.h"
#include "game/quests/SavedState.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Toggle.h"

namespace talon {

ui::Toggle* NestShopItem::toggle() const {
    return gameObject().getComponent<ui::Toggle>();
}

int NestShopItem::indexInGroup() const {
    ui::Toggle* t = toggle();
    if (!t || !t->group) return -1;
    // Inactive items count, so hiding one does not shift the saved indices of the others.
    // Reordering items does.
    std::vector<NestShopItem*> items = t->group->gameObject().getComponentsInChildren<NestShopItem>(true);
    auto it = std::find(items.begin(), items.end(), this);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void NestShopItem::awake() {
    // A second awake must not add a second listener, or each choice would be handled twice.
    if (listening_) return;
    ui::Toggle* t = toggle();
    if (!t) {
        Log::warning("NestShopItem '" + gameObject().path() + "' has no toggle");
        return;
    }
    listening_ = true;
    // The toggle lives on the same object, so it never outlives this item by much; the
    // Ref still guards a removal of this component alone.
    t->onValueChanged.addListener([self = Ref<NestShopItem>(this)] {
        if (self) self->valueChanged();
    });
}

void NestShopItem::valueChanged() {
    ui::Toggle* t = toggle();
    if (t && t->isOn()) Select();
}

void NestShopItem::Select() {
    int index = indexInGroup();
    // Without a toggle group there is no position to save, so the old choice stands.
    if (index < 0) return;
    if (PreferenceStore* p = PreferenceStore::current()) p->setInt(SavedState::nest, index);
    if (QuestManager::ins) QuestManager::ins->UpdateNest(index);
    Log::info("Nest Set" + std::to_string(index));
}

TALON_REGISTER(NestShopItem) {
    TALON_FIELD(itemName);
    TALON_METHOD(Select);
    TALON_METHOD(indexInGroup);
}

} // namespace talon
