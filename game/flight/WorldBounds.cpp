/*
 * Limits a flying or walking body to a box over the terrain, in two stages. In update() a flying
 * bird that is in the soft wall and not yet heading inward is yawed towards the middle. In
 * fixedUpdate() the outward velocity is faded, and a position still outside the limits is put
 * back. Both work from the same box, inner(), and keepInside() serves other callers, such as the
 * camera rig, with the same limits.
 */
#include "game/flight/WorldBounds.h"

#include <algorithm>
#include <cmath>

#include "game/flight/FlightController.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/TerrainCollider.h"

namespace talon {

void WorldBounds::start() {
    if (!terrain) terrain = Ref<TerrainCollider>(Engine::current().findObjectOfType<TerrainCollider>());
    flight_ = Ref<FlightController>(gameObject().getComponent<FlightController>());
    body_ = Ref<Rigidbody>(gameObject().getComponent<Rigidbody>());
}

bool WorldBounds::hasWorld() const {
    return terrain && terrain->heightfield().valid();
}

// Needs hasWorld() to be true, as it reads the terrain unchecked; so does surfaceHeight().
glm::vec4 WorldBounds::inner() const {
    glm::vec3 o = terrain->transform().position();
    glm::vec2 size = terrain->heightfield().size();
    // The margin is capped at half the size so that min never passes max, which std::clamp
    // requires. A terrain 20 wide with a margin of 12 gets 10, and the box shrinks to its middle
    // line.
    float m = std::min({edgeMargin, size.x * 0.5f, size.y * 0.5f});
    return {o.x + m, o.z + m, o.x + size.x - m, o.z + size.y - m};
}

float WorldBounds::surfaceHeight(float x, float z) const {
    glm::vec3 o = terrain->transform().position();
    return o.y + terrain->heightfield().heightAt(x - o.x, z - o.z);
}

glm::vec3 WorldBounds::keepInside(glm::vec3 p, float clearance) const {
    if (!hasWorld()) return p;
    glm::vec4 box = inner();
    p.x = std::clamp(p.x, box.x, box.z);
    p.z = std::clamp(p.z, box.y, box.w);
    // The order matters: x and z are clamped first because the height is sampled there, and the
    // floor comes after the ceiling so that it wins where the ground rises above the ceiling.
    p.y = std::min(p.y, ceiling);
    p.y = std::max(p.y, surfaceHeight(p.x, p.z) + clearance);
    return p;
}

float WorldBounds::wallDepth(glm::vec3 p, glm::vec3& inward) const {
    inward = glm::vec3(0.0f);
    if (!hasWorld() || wallWidth <= 0.0f) return 0.0f;
    glm::vec4 box = inner();
    // Depth past the inner side of the wall along each axis, signed towards the middle.
    auto depth = [&](float v, float lo, float hi) {
        // With lo = 12 and a wall of 80, a point at 52 gives (92 - 52) / 80 = 0.5. Past the hard
        // edge it stays at 1.
        if (v < lo + wallWidth) return std::min(1.0f, (lo + wallWidth - v) / wallWidth);
        if (v > hi - wallWidth) return -std::min(1.0f, (v - (hi - wallWidth)) / wallWidth);
        return 0.0f;
    };
    inward = {depth(p.x, box.x, box.z), 0.0f, depth(p.z, box.y, box.w)};
    // The depth is taken before normalising, so in a corner the deeper axis counts. Outside the
    // wall inward stays zero, since normalising it would divide by zero.
    float d = std::max(std::abs(inward.x), std::abs(inward.z));
    if (d > 0.0f) inward = glm::normalize(inward);
    return d;
}

void WorldBounds::update() {
    // Turning back: only while flying, and only while still heading out of the world.
    FlightController* f = flight_.get();
    if (!f || !f->isFlying) return;
    Transform& t = transform();
    glm::vec3 inward;
    float d = wallDepth(t.position(), inward);
    if (d <= 0.0f) return;
    glm::vec3 heading = t.forward();
    heading.y = 0.0f;
    // Flying straight up or down leaves no level heading to turn.
    if (glm::length(heading) < 1e-4f) return;
    heading = glm::normalize(heading);
    // A dot above 0.5 means within 60 degrees of inward, which is good enough to leave the
    // steering to the player.
    if (glm::dot(heading, inward) > 0.5f) return;
    float side = heading.z * inward.x - heading.x * inward.z; // which way round is shorter
    float angle = std::acos(std::clamp(glm::dot(heading, inward), -1.0f, 1.0f));
    // Half way into the wall the default rate gives 45 degrees per second. The cap at the
    // remaining angle prevents overshooting.
    float turn = std::min(glm::degrees(angle), turnRate * d * Time::deltaTime());
    t.rotateAround(t.position(), {0.0f, 1.0f, 0.0f}, side >= 0.0f ? turn : -turn);
}

void WorldBounds::fixedUpdate() {
    // The last word on the velocity before the physics step moves the body.
    Rigidbody* b = body_.get();
    if (!b || b->isKinematic || !hasWorld()) return;
    Transform& t = transform();
    glm::vec3 p = t.position();
    glm::vec3 v = b->velocity();
    glm::vec3 inward;
    wallDepth(p, inward);
    glm::vec4 box = inner();
    // In the wall the outward part of the motion fades to nothing at the hard edge.
    auto soften = [&](float& vel, float pos, float lo, float hi) {
        // Only outward motion is scaled: 20 from the hard edge in a wall of 80 keeps a quarter of
        // it, and motion back inward keeps its full speed.
        if (vel < 0.0f && pos < lo + wallWidth) vel *= std::clamp((pos - lo) / wallWidth, 0.0f, 1.0f);
        if (vel > 0.0f && pos > hi - wallWidth) vel *= std::clamp((hi - pos) / wallWidth, 0.0f, 1.0f);
    };
    soften(v.x, p.x, box.x, box.z);
    soften(v.z, p.z, box.y, box.w);
    float floor = surfaceHeight(p.x, p.z) + floorClearance;
    if (p.y <= floor && v.y < 0.0f) v.y = 0.0f;
    if (p.y >= ceiling && v.y > 0.0f) v.y = 0.0f;
    if (v != b->velocity()) b->setVelocity(v);
    glm::vec3 inside = keepInside(p, floorClearance);
    // The small tolerance avoids rewriting the position for rounding differences alone.
    if (glm::distance(inside, p) > 1e-4f) t.setPosition(inside);
}

TALON_REGISTER(WorldBounds) {
    TALON_FIELD(terrain);
    TALON_FIELD(edgeMargin);
    TALON_FIELD(wallWidth);
    TALON_FIELD(turnRate);
    TALON_FIELD(ceiling);
    TALON_FIELD(floorClearance);
}

} // namespace talon
