// Root motion for the bird's animator. Our clips carry no movement curves, so the
// root movement each clip brings (the lift of the take-off, walking, the glide of a
// landing) is authored here per clip name. While the animator's root motion is on,
// the playing clip drives the rigid body; with it off, the flight controller does.
#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"

namespace talon {

class Animator;
class Rigidbody;

struct RootMotionClip {
    static constexpr const char* recordName = "RootMotionClip";
    std::string clip;
    // Metres per second in the bird's own axes. A zero y leaves the vertical motion
    // to physics, so the bird still falls under gravity while walking.
    glm::vec3 velocity{0.0f};
    // Degrees per second per unit of the turn parameter.
    float turnSpeed = 0.0f;
    static void reflect(RecordFields<RootMotionClip>& f) {
        f.field("clip", &RootMotionClip::clip)
            .field("velocity", &RootMotionClip::velocity)
            .field("turnSpeed", &RootMotionClip::turnSpeed);
    }
};

class FlightRootMotion : public Behaviour {
    TALON_COMPONENT(FlightRootMotion)
  public:
    Ref<Animator> animator;
    Ref<Rigidbody> body;
    std::string turnParameter = "Turn";
    // Clips not listed hold the bird still (apart from falling).
    std::vector<RootMotionClip> clips;

    void start() override;
    void fixedUpdate() override;

    const RootMotionClip* find(const std::string& clip) const;
};

} // namespace talon
