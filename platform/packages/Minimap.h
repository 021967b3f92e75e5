// The minimap: a top-down view of the world around a target, drawn on its own
// canvas. The map shows exactly while that canvas is enabled and active, so showing
// and hiding it is the canvas's enabled flag. Its zoom is kept in the preference store.
#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"
#include "platform/ui/Fwd.h"

namespace talon {

class Minimap : public Behaviour {
    TALON_COMPONENT(Minimap)
  public:
    static constexpr const char* zoomKey = "Minimap.Zoom";

    // What the map is centred on; the object tagged "Player" when not set.
    Ref<Transform> target;
    // World metres from the centre to the map's edge.
    float radius = 150.0f;
    bool rotateWithTarget = true;
    float minRadius = 25.0f;
    float maxRadius = 600.0f;

    // The canvas on this object.
    ui::Canvas* canvas() const;
    bool visible() const;
    void Show();
    void Hide();

    // Scales the radius by factor (clamped) and saves it.
    void Zoom(float factor);
    // A world position on the map: (0, 0) the centre, length 1 the edge, +y ahead.
    glm::vec2 mapPoint(const glm::vec3& world) const;

    // The icons (MinimapIcon) within the map's radius, where they stand on it.
    struct Dot {
        glm::vec2 point;
        glm::vec4 color;
        float size;
    };
    std::vector<Dot> dots() const;

    void awake() override;
    void start() override;

  private:
    Transform* centre() const;
};

} // namespace talon
