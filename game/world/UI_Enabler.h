// A label zone under a pickable item: shows the item's world-space label while the
// bird is near and keeps it turned the way the camera looks.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace talon {

class UI_Enabler : public Behaviour {
    TALON_COMPONENT(UI_Enabler)
  public:
    // The world-space label.
    Ref<GameObject> canvas;

    void start() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerStay(Collider& other) override;
    void onTriggerExit(Collider& other) override;

  private:
    Ref<GameObject> m_Camera;
};

} // namespace talon
