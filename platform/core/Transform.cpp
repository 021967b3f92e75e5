/*
 * Stores the pose relative to the parent and derives world values by walking up parent_. World
 * setters convert their argument into the parent's space and end in the local setters, whose
 * markDirty() invalidates the cached matrices of the whole subtree. localToWorldMatrix() rebuilds
 * the cache on the next read, while rotation() and lossyScale() are computed afresh. New code that
 * writes a local field must call markDirty() too, or descendants keep stale matrices.
 */
#include "platform/core/Transform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "platform/core/GameObject.h"

namespace talon {

namespace {
std::uint64_t globalVersion = 0;

glm::vec3 safeNormalize(const glm::vec3& v, const glm::vec3& fallback) {
    float len = glm::length(v);
    return len > 1e-8f ? v / len : fallback;
}
} // namespace

// The rightmost factor acts first. toEuler() picks its matrix elements to suit this product, so
// the order can only change in both places.
glm::quat Transform::euler(const glm::vec3& d) {
    glm::vec3 r = glm::radians(d);
    glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

glm::vec3 Transform::toEuler(const glm::quat& qIn) {
    // Inverse of euler(): R = Ry * Rx * Rz.
    glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // m[col][row]
    float sx = -m[2][1];
    // Rounding can push the sine just past 1, where asin() returns NaN.
    sx = std::clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // With pitch near 90 or -90 degrees, yaw and roll turn about the same axis and cannot be
        // told apart, so roll becomes 0 and yaw takes up the whole turn: (90, 30, 10) comes back
        // as about (90, 20, 0).
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    glm::vec3 e = glm::degrees(glm::vec3(x, y, z));
    // Brings the angles into 0 up to 360, so -30 reads 330, and snaps rounding noise on either
    // side of 0 to exactly 0.
    for (int i = 0; i < 3; ++i) {
        if (e[i] < 0.0f) e[i] += 360.0f;
        if (e[i] >= 360.0f) e[i] -= 360.0f;
        if (std::abs(e[i]) < 1e-4f || std::abs(e[i] - 360.0f) < 1e-4f) e[i] = 0.0f;
    }
    return e;
}

// Does not stop at a node that is already dirty, because its descendants still need a new version
// for this change.
void Transform::markDirty() {
    worldDirty_ = true;
    version_ = ++globalVersion;
    for (Transform* c : children_)
        c->markDirty();
}

std::uint64_t Transform::version() const {
    return version_;
}

void Transform::setLocalPosition(const glm::vec3& p) {
    localPosition_ = p;
    markDirty();
}
void Transform::setLocalRotation(const glm::quat& q) {
    localRotation_ = glm::normalize(q);
    markDirty();
}
void Transform::setLocalScale(const glm::vec3& s) {
    localScale_ = s;
    markDirty();
}
glm::vec3 Transform::localEulerAngles() const {
    return toEuler(localRotation_);
}
void Transform::setLocalEulerAngles(const glm::vec3& d) {
    setLocalRotation(euler(d));
}

glm::mat4 Transform::localToWorldMatrix() const {
    // A clean node implies clean ancestors, since markDirty() reaches the whole subtree, so the
    // cached matrix can be returned without asking the parent.
    if (worldDirty_) {
        glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                          glm::scale(glm::mat4(1.0f), localScale_);
        world_ = parent_ ? parent_->localToWorldMatrix() * local : local;
        worldDirty_ = false;
    }
    return world_;
}
glm::mat4 Transform::worldToLocalMatrix() const {
    return glm::inverse(localToWorldMatrix());
}

glm::vec3 Transform::position() const {
    return glm::vec3(localToWorldMatrix()[3]);
}
glm::quat Transform::rotation() const {
    return parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
}
// Multiplies per axis and ignores rotation between levels: a child turned 90 degrees about z under
// a parent scaled (2, 1, 1) reports (2, 1, 1), although its own y axis is the stretched one.
glm::vec3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void Transform::setPosition(const glm::vec3& p) {
    setLocalPosition(parent_ ? glm::vec3(parent_->worldToLocalMatrix() * glm::vec4(p, 1.0f)) : p);
}
void Transform::setRotation(const glm::quat& q) {
    setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}
glm::vec3 Transform::eulerAngles() const {
    return toEuler(rotation());
}
void Transform::setEulerAngles(const glm::vec3& d) {
    setRotation(euler(d));
}

glm::vec3 Transform::transformPoint(const glm::vec3& p) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::inverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::transformDirection(const glm::vec3& d) const {
    return rotation() * d;
}
glm::vec3 Transform::inverseTransformDirection(const glm::vec3& d) const {
    return glm::inverse(rotation()) * d;
}

glm::vec3 Transform::forward() const {
    return rotation() * glm::vec3(0, 0, 1);
}
glm::vec3 Transform::up() const {
    return rotation() * glm::vec3(0, 1, 0);
}
glm::vec3 Transform::right() const {
    return rotation() * glm::vec3(1, 0, 0);
}
void Transform::setForward(const glm::vec3& f) {
    lookAt(position() + f);
}

void Transform::translate(const glm::vec3& delta, Space space) {
    setPosition(position() + (space == Space::Self ? rotation() * delta : delta));
}

// Multiplying on the right turns about the object's own axes, on the left about the world's.
void Transform::rotate(const glm::vec3& eulerDegrees, Space space) {
    glm::quat q = euler(eulerDegrees);
    if (space == Space::Self)
        setLocalRotation(localRotation_ * q);
    else
        setRotation(q * rotation());
}

void Transform::rotate(const glm::vec3& axis, float degrees, Space space) {
    glm::vec3 a = safeNormalize(axis, glm::vec3(0, 1, 0));
    glm::quat q = glm::angleAxis(glm::radians(degrees), a);
    if (space == Space::Self)
        setLocalRotation(localRotation_ * q);
    else
        setRotation(q * rotation());
}

void Transform::rotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees) {
    glm::vec3 a = safeNormalize(axis, glm::vec3(0, 1, 0));
    glm::quat q = glm::angleAxis(glm::radians(degrees), a);
    glm::vec3 p = position();
    setPosition(point + q * (p - point));
    setRotation(q * rotation());
}

void Transform::lookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    glm::vec3 dir = target - position();
    if (glm::length(dir) < 1e-8f) return;
    dir = glm::normalize(dir);
    glm::vec3 up = safeNormalize(worldUp, glm::vec3(0, 1, 0));
    // With up nearly parallel to dir, the cross product below shrinks towards zero and has no
    // usable direction, so another axis stands in: Z, or X when dir itself is close to Z.
    if (std::abs(glm::dot(dir, up)) > 0.9999f)
        up = std::abs(dir.z) < 0.9f ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);
    // Left-handed basis with +Z forward, matching forward() above.
    glm::vec3 right = glm::normalize(glm::cross(up, dir));
    glm::vec3 realUp = glm::cross(dir, right);
    glm::mat3 basis(right, realUp, dir);
    setRotation(glm::quat_cast(basis));
}
void Transform::lookAt(const Transform& target, const glm::vec3& worldUp) {
    lookAt(target.position(), worldUp);
}

void Transform::setParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_ || newParent == this) return;
    if (newParent && newParent->isChildOf(*this)) return; // would make a cycle
    // The world pose has to be read before relinking, as these getters go through parent_.
    glm::vec3 wp = position();
    glm::quat wr = rotation();
    glm::vec3 ws = lossyScale();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        glm::vec3 ps = parent_ ? parent_->lossyScale() : glm::vec3(1.0f);
        // World scale 2 under a parent of scale 4 becomes local 0.5. A zero parent scale cannot be
        // divided out, so the world value is kept.
        localScale_ = glm::vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                                ps.z != 0 ? ws.z / ps.z : ws.z);
        worldDirty_ = true;
        setRotation(wr);
        setPosition(wp);
    }
    // Also serves the case without worldPositionStays, where the local values stay but the world
    // matrices change.
    markDirty();
    gameObject().onParentChanged();
}

// Takes the first child with a matching name at each step and does not go back: with two children
// called A, "A/B" looks only in the first. An empty path returns this transform.
Transform* Transform::find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->gameObject().name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

bool Transform::isChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return *t;
}

int Transform::siblingIndex() const {
    if (!parent_) return 0;
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
}

} // namespace talon
