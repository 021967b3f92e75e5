// Shows its object on the minimap as a dot of its colour (creatures by kind, say).
#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.h"

namespace talon {

class MinimapIcon : public Behaviour {
    TALON_COMPONENT(MinimapIcon)
  public:
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    // Dot size in layout pixels.
    float size = 6.0f;
    // Beyond the map's radius the dot stays on the map's edge, towards its object (a
    // goal), instead of leaving the map.
    bool keepOnEdge = false;

    // Every enabled icon on an active object, in the order they were enabled.
    static const std::vector<MinimapIcon*>& all();

    void onEnable() override;
    void onDisable() override;
};

} // namespace talon
