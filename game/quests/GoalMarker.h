// Shows the way to the current quest's goal: a pin over the goal while it is on the
// screen, an arrow at the screen's edge pointing towards it while it is not, with the
// distance in metres. The goal follows what the quest still needs: the allies, the
// nest or the seller it asks to visit, the drop point while the bird carries something,
// a body or an item to carry, a body to eat, then the nearest living creature.
#pragma once
#include <optional>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/ui/Fwd.h"
#include "platform/ui/RectTransform.h"

namespace talon {

class QuestManager;

class GoalMarker : public Behaviour {
    TALON_COMPONENT(GoalMarker)
  public:
    Ref<ui::Image> icon;      // sprite "ui/GoalPin" on screen, "ui/GoalArrow<0..7>" at the edge
    Ref<ui::Text> distance;   // "120 m"
    float edgeMargin = 56.0f; // layout pixels from the screen's edge for the arrow
    Ref<GameObject> beacon;   // a world object (with a minimap icon) kept on the goal
    // The HUD's widgets the arrow stays off (while they show), besides the on-screen
    // touch controls: at the edge it steps in towards the middle until clear of them.
    std::vector<Ref<GameObject>> keepClear;

    // Where the marker goes for a goal at a screen point (x, y from the top left, z the
    // depth; negative behind the camera): on it when it is on the screen, else on the
    // edge towards it. direction is -1 on the goal, else 0..7 clockwise from the right.
    struct Placement {
        glm::vec2 pixel;
        int direction;
    };
    static Placement place(glm::vec3 screenPoint, glm::vec2 screen, float margin);
    // The point nearest `at` where the marker's footprint (a rectangle relative to its
    // point) lies on the screen and overlaps none of the rectangles (of two equally
    // near, the one towards the middle); `at` when there is none.
    static glm::vec2 clearOf(glm::vec2 at, glm::vec2 screen, const ui::Rect& footprint,
                             std::span<const ui::Rect> keepOut);
    // The world position of the current goal for the bird at `from`; none while no quest runs.
    static std::optional<glm::vec3> goal(const QuestManager& quests, glm::vec3 from);

    void lateUpdate() override;

  private:
    void showParts(bool on);
    // Where the HUD is this frame, in the canvas's layout pixels.
    std::vector<ui::Rect> keepOutRects(glm::vec2 screen, float scale) const;
};

} // namespace talon
