// A breakable door: three flags (closed, broken forwards, broken backwards) copied
// into its animation controller's bools of the same names every physics step; the
// door's animations do the rest. DoorSound plays the break sound once, not
// restarting it while it plays. The scene sets the flags and calls DoorSound.
#pragma once
#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace talon {

class Animator;
class AudioSource;

class DoorController : public Behaviour {
    TALON_COMPONENT(DoorController)
  public:
    bool breakDoorForward = false;
    bool breakDoorBackward = false;
    bool closedDoor = false; // set on the first frame
    Ref<AudioSource> audio;  // the door's own when not set
    AudioClip doorBreak;

    void start() override;
    void update() override {}
    void fixedUpdate() override;
    void DoorSound();

    Animator* animator() const { return _animator.get(); }

  private:
    Routine breakSound();
    Ref<Animator> _animator;
};

} // namespace talon
