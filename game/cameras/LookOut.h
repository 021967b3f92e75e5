// A look-out point: while the bird stands in its zone a scope button shows, and the
// button looks through the look-out's scope camera (a CameraScopeController with its
// zoom slider): the main camera gives way to it until the back button.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace talon {

class Collider;

class LookOut : public Behaviour {
    TALON_COMPONENT(LookOut)
  public:
    Ref<GameObject> scopeButton; // shown while the bird is in the zone
    Ref<GameObject> scopeCamera; // the scope camera's object
    Ref<GameObject> scopePanel;  // its zoom slider and back button
    Ref<GameObject> mainCamera;  // the camera it takes over from

    void start() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
    void Look();
    void Back();
    bool looking() const { return looking_; }

  private:
    static bool isBird(const Collider& c);
    int inside_ = 0;
    bool looking_ = false;
};

} // namespace talon
