// The look of a scene: sky gradient, ambient light, distance fog and the one
// directional light (the sun). A scene holds at most one in use: the first active
// one; scenes without one get the defaults below.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace talon {

enum class FogMode { Linear, Exponential, ExponentialSquared };

class RenderSettings final : public Component {
    TALON_COMPONENT(RenderSettings)
  public:
    // The sky: zenith colour, horizon colour, and the colour below the horizon.
    glm::vec3 skyTopColor{0.30f, 0.52f, 0.85f};
    glm::vec3 skyHorizonColor{0.72f, 0.83f, 0.93f};
    glm::vec3 skyGroundColor{0.45f, 0.50f, 0.45f};
    glm::vec3 ambientLight{0.38f, 0.40f, 0.45f};

    bool fog = true;
    FogMode fogMode = FogMode::Linear;
    glm::vec3 fogColor{0.72f, 0.83f, 0.93f};
    float fogDensity = 0.01f;       // exponential modes
    float fogStartDistance = 60.0f; // linear mode
    float fogEndDistance = 400.0f;

    // The direction sunlight travels in (world space; normalised when used).
    glm::vec3 sunDirection{-0.35f, -0.80f, 0.45f};
    glm::vec3 sunColor{1.0f, 0.96f, 0.88f};
    float sunIntensity = 1.0f;

    // The settings of the running scene: the first active one, else the defaults.
    // The first enabled settings on an active object, or the defaults.
    static const RenderSettings& active();
    void onEnable() override;
    void onDisable() override;
    // 0 (no fog) .. 1 (all fog) at a distance from the eye.
    float fogAmount(float distance) const;
};

template <> struct EnumNames<FogMode> {
    static constexpr std::array names{"Linear", "Exponential", "ExponentialSquared"};
};

} // namespace talon
