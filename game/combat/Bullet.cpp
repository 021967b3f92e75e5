/*
 * Moves its object forward a fixed step per frame until a timer or a contact removes it.
 */
#include "game/combat/Bullet.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/SceneManager.h"
#include "platform/physics/Collider.h"

namespace talon {

void Bullet::start() {
    // The removal is booked at the start, so a bullet that meets nothing still goes away.
    Destroy(gameObject(), 10.0f);
}

void Bullet::update() {
    transform().translate(glm::vec3(0.0f, 0.0f, 0.1f), Space::Self);
}

void Bullet::onTriggerEnter(Collider& other) {
    if (other.gameObject().name() != "Cube") return;
    Destroy(other.gameObject());
    Destroy(gameObject());
}

TALON_REGISTER(Bullet) {}

} // namespace talon
