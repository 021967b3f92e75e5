// Scene settings for the navigation mesh of the ground creatures: the water line and
// the sizes of the agents it is built for. A scene without one gets the defaults.
#pragma once
#include "platform/core/Component.h"

namespace talon {

class NavMeshSurface : public Behaviour {
    TALON_COMPONENT(NavMeshSurface)
  public:
    // Ground below this height is under water; creatures do not walk there.
    float waterLevel = -1e30f;
    float cellSize = 0.8f;
    float agentRadius = 0.5f;
    float agentHeight = 1.2f;
    float agentClimb = 0.6f;
    float maxSlope = 40.0f;
};

} // namespace talon
