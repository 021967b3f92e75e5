/*
 * Polls the input layer and hands the result to the FlightController on the same object. Presses
 * become one-off calls, the held climb and descend keys become a vertical input with a gate for
 * each direction, and the stick axes are stored as plain values. The controller's Move() reads
 * those fields, so nothing here moves the bird itself.
 */
#include "game/flight/FlightInputController.h"

#include <algorithm>

#include "game/flight/FlightController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"

namespace talon {

void FlightInputController::start() {
    baldEagleCharacter = Ref<FlightController>(gameObject().getComponent<FlightController>());
}

void FlightInputController::update() {
    FlightController* c = baldEagleCharacter.get();
    if (!c) return;
    if (Input::GetButtonDown(InputName::Jump)) c->Soar();

    if (Input::GetKeyDown(KeyCode::J)) c->Jump();
    if (Input::GetKeyDown(KeyCode::H)) c->Hit();
    if (Input::GetKeyDown(KeyCode::N)) c->SitDown();
    if (Input::GetKeyDown(KeyCode::U)) c->StandUp();
    if (Input::GetKeyDown(KeyCode::K)) c->Down();
    if (Input::GetKeyDown(KeyCode::R)) c->Rebirth();
    if (Input::GetKeyDown(KeyCode::G)) c->Grooming();
    if (Input::GetKeyDown(KeyCode::T)) c->TailGrooming();

    if (Input::GetButtonDown(InputName::Fire2)) c->Attack2();
    if (Input::GetKeyDown(KeyCode::V)) c->Call();

    if (Input::GetKeyDown(KeyCode::C)) c->CrouchStart();
    if (Input::GetKeyUp(KeyCode::C)) c->CrouchEnd();

    if (Input::GetKeyDown(KeyCode::R)) c->runSpeed = 2.0f;
    if (Input::GetKeyUp(KeyCode::R)) c->runSpeed = 1.0f;

    if (Input::GetButtonDown(InputName::Fire1)) c->Attack();

    float dt = Time::deltaTime();
    // N and U do two jobs: the press fires SitDown() or StandUp() above, and holding ramps upDown,
    // by default 3 per second or 0.05 in a frame of 1/60 s. Both gates are rewritten each frame,
    // so a release closes them at once.
    bool descend = Input::GetKey(KeyCode::N);
    if (descend) c->upDown = std::clamp(c->upDown - dt * upDownInputSpeed, -1.0f, 1.0f);
    c->downFly = descend;
    bool climb = Input::GetKey(KeyCode::U);
    if (climb) c->upDown = std::clamp(c->upDown + dt * upDownInputSpeed, -1.0f, 1.0f);
    c->upFly = climb;
}

void FlightInputController::fixedUpdate() {
    FlightController* c = baldEagleCharacter.get();
    if (!c) return;
    c->forwardAcceleration = Input::GetAxis(InputName::Vertical);
    // A full stick gives 0.25, which the controller's default turnSpeed of 100 makes 25 degrees
    // per second.
    c->yawVelocity = Input::GetAxis(InputName::Horizontal) * 0.25f;
}

TALON_REGISTER(FlightInputController) {
    TALON_FIELD(baldEagleCharacter);
    TALON_FIELD(upDownInputSpeed);
}

} // namespace talon
