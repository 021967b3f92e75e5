/*
 * Reacts to the bird entering a trigger by playing one clip, as long as the stored quest index is
 * 0.
 */
#include "game/world/FoodScript.h"

#include "game/quests/SavedState.h"
#include "platform/anim/ClipAnimation.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/physics/Collider.h"
#include "platform/store/PreferenceStore.h"

namespace talon {

void FoodScript::start() {
    Eat = gameObject().getComponent<ClipAnimation>();
}

void FoodScript::onTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag("Player")) return;
    PreferenceStore* prefs = PreferenceStore::current();
    // The index is read from the preferences at each entry; without a store nothing plays.
    if (prefs && prefs->getInt(SavedState::currentQuest) == 0 && Eat) Eat->Play(idleClip);
}

TALON_REGISTER(FoodScript) {
    TALON_FIELD(Eat);
}

} // namespace talon
