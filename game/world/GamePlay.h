// The bird's interaction controller: turns contact with tagged volumes into the bird's
// actions in the world and holds the quest's progress counters. Only what the quest
// manager needs of it is here so far: the cameras, the action state and bar, the
// buttons that shutPanals hides, and the counters.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"

namespace talon {

namespace ui {
class Image;
}
class QuestManager;

class GamePlay : public Behaviour {
    TALON_COMPONENT(GamePlay)
  public:
    Ref<GameObject> mainCam;
    Ref<GameObject> EatCam;
    // Its local position and rotation are the eat camera's rest pose.
    Ref<Transform> eatCamInitialPos;
    Ref<GameObject> eat;
    Ref<GameObject> pickBtn;
    Ref<GameObject> dropBtn;
    Ref<ui::Image> ActionBar;
    bool Action = false;
    bool picked = false;

    // The quest's progress; static so that they outlive scene loads. The quest
    // manager resets them.
    static inline int EatCount = 0;
    static inline int DropCount = 0;
    static inline int FindCount = 0;
    static inline int CheckPoint = 0;

    void start() override;

    // Hides the action buttons and every play control.
    void shutPanals();

  private:
    friend struct GamePlayReflection;
    Ref<QuestManager> questManager;
};

} // namespace talon
