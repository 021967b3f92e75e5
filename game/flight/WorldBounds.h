// Keeps the bird inside the world: a soft wall near the terrain's edge slows it and
// turns it back towards the middle, a hard edge stops it, a floor keeps it above the
// terrain's surface and a ceiling caps its height. Without it a bird flies over the
// rim, sinks below the terrain's level outside it and comes back under the ground.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace talon {

class FlightController;
class Rigidbody;
class TerrainCollider;

class WorldBounds : public Behaviour {
    TALON_COMPONENT(WorldBounds)
  public:
    // The world's ground; the first terrain of the scene when not set.
    Ref<TerrainCollider> terrain;
    float edgeMargin = 12.0f;    // the hard edge, this far inside the terrain's edge
    float wallWidth = 80.0f;     // depth of the soft wall inside the hard edge
    float turnRate = 90.0f;      // degrees per second of turning back, deep in the wall
    float ceiling = 250.0f;      // highest world height
    float floorClearance = 0.1f; // lowest height of the origin above the surface

    void start() override;
    void update() override;
    void fixedUpdate() override;

    bool hasWorld() const;
    // A point moved inside the hard edge, at least clearance above the surface and
    // below the ceiling. Points are returned as they are when there is no terrain.
    glm::vec3 keepInside(glm::vec3 p, float clearance) const;
    // How deep a point is in the soft wall (0 outside it, 1 at the hard edge), and the
    // level direction back towards the middle.
    float wallDepth(glm::vec3 p, glm::vec3& inward) const;
    float surfaceHeight(float x, float z) const;
    // The world's box within the hard edge: (min x, min z, max x, max z).
    glm::vec4 inner() const;

  private:
    Ref<FlightController> flight_;
    Ref<Rigidbody> body_;
};

} // namespace talon
