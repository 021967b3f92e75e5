// The vegetation-sway package: plants that carry a VegetationSway bend and shake in
// the wind in the vertex shader. The wind is the record of type "FV_Wind" on the
// object named "FV_WindZone" (its Wind_Intensity, Angle_Multipler and Shake_Distance),
// read by name so the package needs nothing of the game; without that object,
// nothing sways.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace talon {

class Engine;
class GameObject;

// The wind of a frame as the shader takes it.
struct Wind {
    bool blowing = false;
    float intensity = 0.0f;       // Wind_Intensity
    float angleMultiplier = 0.0f; // Angle_Multipler: how far plants lean in it
    float shakeDistance = 0.0f;   // Shake_Distance: how far their tops shake
    glm::vec2 direction{1.0f, 0.0f};
    float time = 0.0f; // seconds of game time
};

class VegetationSway : public Component {
    TALON_COMPONENT(VegetationSway)
  public:
    float bend = 1.0f; // how readily this plant gives to the wind (0 stands still)

    // The wind of the running scene at its current game time.
    static Wind current(const Engine& engine);
};

} // namespace talon
