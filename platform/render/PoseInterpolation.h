// Smooths what is drawn of an object that physics moves in fixed steps. Between two
// steps the renderer and the cameras see its position blended from where the last
// step started to where it ended, by the share of a step that the frame has run
// past it: drawn one step late, but moving in every frame rather than only in the
// frames that hold a step. Children (cameras on the object, carried objects) are
// drawn with the same shift. The transform itself, which game code and physics read,
// keeps the simulated pose. It smooths anything moved in physics steps, a body or an
// object that a script moves in its physics-step callback; list it before that script,
// so that it sees where the step began. A camera eased in physics steps blends its
// rotation too (blendRotation), so that its view turns in every frame.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace talon {

class Transform;

class PoseInterpolation final : public Behaviour {
    TALON_COMPONENT(PoseInterpolation)
  public:
    // A step that moved the object further than this is a placement, shown at once.
    float maxStepDistance = 5.0f;
    // Blend the object's own rotation as well (for a camera; its children are not turned).
    bool blendRotation = false;

    ~PoseInterpolation() override;
    void onEnable() override;
    void onDisable() override;
    void fixedUpdate() override;

    // Where the object is drawn this frame (its position when there is nothing to blend).
    glm::vec3 renderPosition() const;
    // How the object is turned as drawn this frame (its rotation when not blended).
    glm::quat renderRotation() const;

    // The shift from the simulated to the drawn pose for a transform: that of the
    // nearest interpolated object among it and its ancestors, zero when there is none.
    static glm::vec3 renderOffset(const Transform& t);
    // The transform's local-to-world matrix as drawn.
    static glm::mat4 renderMatrix(const Transform& t);
    // The rotation a camera on this transform is drawn with: blended when the object's
    // own interpolation blends rotation, else the transform's.
    static glm::quat renderRotation(const Transform& t);

  private:
    Routine followSteps();
    void forget();
    float share() const;

    glm::vec3 from_{0.0f}; // position as the last step began
    glm::vec3 to_{0.0f};   // position as it ended
    glm::quat fromRot_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat toRot_{1.0f, 0.0f, 0.0f, 0.0f};
    double stepEnd_ = 0.0; // fixed time at the end of that step
    bool stepping_ = false;
    bool hasStep_ = false;
    RoutineHandle routine_;
};

} // namespace talon
