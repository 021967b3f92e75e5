/*
 * Passes the door's flags to its animator in each physics step and plays the break sound through a
 * routine. Callers only change the flags and call DoorSound; the animator sees a change at the
 * next physics step.
 */
#include "game/combat/DoorController.h"

#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Routine.h"

namespace talon {

void DoorController::start() {
    if (!audio) audio = Ref<AudioSource>(gameObject().getComponent<AudioSource>());
    _animator = Ref<Animator>(gameObject().getComponentInChildren<Animator>());
    // Overwrites whatever value was registered for the scene, so the door begins closed.
    closedDoor = true;
}

void DoorController::fixedUpdate() {
    if (!_animator) return;
    _animator->SetBool("breakDoorForward", breakDoorForward);
    _animator->SetBool("breakDoorBackward", breakDoorBackward);
    _animator->SetBool("closedDoor", closedDoor);
}

void DoorController::DoorSound() {
    // A call during playback is dropped, so repeated blows do not restart the clip.
    if (audio && audio->isPlaying()) return;
    startRoutine(breakSound());
}

Routine DoorController::breakSound() {
    if (!audio || !doorBreak) co_return;
    audio->clip = doorBreak;
    audio->Play();
    co_await WaitSeconds{doorBreak.length};
    // The source is checked again because it may have changed during the wait.
    if (audio) audio->Stop();
}

TALON_REGISTER(DoorController) {
    TALON_FIELD(breakDoorForward);
    TALON_FIELD(breakDoorBackward);
    TALON_FIELD(closedDoor);
    TALON_FIELD(audio);
    TALON_FIELD(doorBreak);
    TALON_METHOD(DoorSound);
}

} // namespace talon
