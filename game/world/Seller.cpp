/*
 * Shows the talk button when the tagged bird enters the seller's trigger zone on the ground, and
 * hides it when the bird leaves. Entry also hands this seller to the bird's GamePlay, so the offer
 * opened from the button knows its seller; once Sold is set, entry does nothing.
 */
#include "game/world/Seller.h"

#include "game/flight/FlightController.h"
#include "game/world/GamePlay.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace talon {

namespace {
// The bird's object for any of its colliders.
GameObject& ownerOf(Collider& c) {
    // Child colliders report their rigidbody's object, which is where the tag and components are
    // looked up.
    Rigidbody* rb = c.attachedRigidbody();
    return rb ? rb->gameObject() : c.gameObject();
}
} // namespace

void Seller::start() {
    if (!Player) Player = Engine::current().findWithTag("Player");
}

void Seller::onTriggerEnter(Collider& other) {
    GameObject& bird = ownerOf(other);
    if (!bird.compareTag("Player") || Sold) return;
    auto* fc = bird.getComponent<FlightController>();
    if (!fc || !fc->isGrounded) return;
    if (TalkBtn) TalkBtn->setActive(true);
    Player = &bird;
    if (auto* game = bird.getComponent<GamePlay>()) game->Seller = &gameObject();
}

void Seller::onTriggerExit(Collider& other) {
    if (ownerOf(other).compareTag("Player") && TalkBtn && TalkBtn->activeSelf()) TalkBtn->setActive(false);
}

TALON_REGISTER(Seller) {
    TALON_FIELD(TalkBtn);
    TALON_FIELD(Sold);
    TALON_FIELD(Player);
    TALON_FIELD(price);
}

} // namespace talon
