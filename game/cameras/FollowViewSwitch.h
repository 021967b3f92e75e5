// The play camera's two views: the close follow (a DunkleosteusCameraScript, quick to
// keep up) and the wide, slow one (a FrogCameraScript on the same camera, which lets
// the bird run ahead and swing through turns). Tab or the view button switches; the
// choice is saved, so the next quest keeps it.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace talon {

class DunkleosteusCameraScript;
class FrogCameraScript;
namespace ui {
class Text;
}

class FollowViewSwitch : public Behaviour {
    TALON_COMPONENT(FollowViewSwitch)
  public:
    Ref<DunkleosteusCameraScript> closeView;
    Ref<FrogCameraScript> wideView;
    Ref<ui::Text> label; // names the view the button switches to

    void start() override;
    void update() override;
    void Toggle();
    bool wide() const { return wide_; }

  private:
    void apply();
    bool wide_ = false;
};

} // namespace talon
