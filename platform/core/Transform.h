// Position, rotation and scale of a scene object, relative to its parent.
#pragma once
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Component.h"

namespace talon {

enum class Space { Self, World };

class Transform final : public Component {
    TALON_COMPONENT(Transform)
  public:
    glm::vec3 localPosition() const { return localPosition_; }
    glm::quat localRotation() const { return localRotation_; }
    glm::vec3 localScale() const { return localScale_; }
    void setLocalPosition(const glm::vec3& p);
    void setLocalRotation(const glm::quat& q);
    void setLocalScale(const glm::vec3& s);
    // Euler angles in degrees (x pitch, y yaw, z roll; applied z, x, y like most engines).
    glm::vec3 localEulerAngles() const;
    void setLocalEulerAngles(const glm::vec3& degrees);

    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 lossyScale() const;
    void setPosition(const glm::vec3& p);
    void setRotation(const glm::quat& q);
    glm::vec3 eulerAngles() const;
    void setEulerAngles(const glm::vec3& degrees);

    glm::mat4 localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const;
    glm::vec3 transformPoint(const glm::vec3& p) const;
    glm::vec3 inverseTransformPoint(const glm::vec3& p) const;
    glm::vec3 transformDirection(const glm::vec3& d) const;
    glm::vec3 inverseTransformDirection(const glm::vec3& d) const;

    glm::vec3 forward() const; // +Z
    glm::vec3 up() const;      // +Y
    glm::vec3 right() const;   // +X
    void setForward(const glm::vec3& f);

    void translate(const glm::vec3& delta, Space space = Space::Self);
    void rotate(const glm::vec3& eulerDegrees, Space space = Space::Self);
    void rotate(const glm::vec3& axis, float degrees, Space space = Space::Self);
    void rotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees);
    void lookAt(const glm::vec3& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0));
    void lookAt(const Transform& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0));

    Transform* parent() const { return parent_; }
    // Keeps the world pose when worldPositionStays is true.
    void setParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const { return children_; }
    std::size_t childCount() const { return children_.size(); }
    Transform* child(std::size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    Transform* find(std::string_view path) const; // child path "A/B"
    bool isChildOf(const Transform& other) const;
    Transform& root();
    int siblingIndex() const;

    // Bumped on every change of this transform or an ancestor; physics uses it to
    // notice that a kinematic body was moved.
    std::uint64_t version() const;

    static glm::quat euler(const glm::vec3& degrees);
    static glm::vec3 toEuler(const glm::quat& q);

  private:
    friend class GameObject;
    friend class Engine;
    void markDirty();

    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    mutable std::uint64_t version_ = 0;
    mutable bool worldDirty_ = true;
    mutable glm::mat4 world_{1.0f};
};

} // namespace talon
