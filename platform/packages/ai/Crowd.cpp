/*
 * Runs ground creatures as agents of one Detour crowd over a shared navigation mesh. A caller adds
 * an agent, keeps the returned index, gives it targets with moveTo, and reads position and
 * velocity after update has advanced the whole crowd. Start points and destinations are first
 * snapped to the mesh within searchBox. If the crowd cannot be set up, crowd_ stays null and the
 * calls do nothing or return -1, false or zero.
 */
#include "platform/packages/ai/Crowd.h"

#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include "platform/packages/ai/NavMesh.h"

namespace talon {

namespace {

// How far around a point the nearest walkable ground is looked for.
const glm::vec3 searchBox(4.0f, 30.0f, 4.0f);

dtCrowdAgentParams agentParams(float radius, float height, float speed) {
    dtCrowdAgentParams p{};
    p.radius = radius;
    p.height = height;
    p.maxAcceleration = 12.0f;
    p.maxSpeed = speed;
    // Both ranges scale with body size: a radius of 0.5 looks 6 units around for neighbours and
    // walls, and 15 units ahead for shortcuts.
    p.collisionQueryRange = radius * 12.0f;
    p.pathOptimizationRange = radius * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = 1;
    p.queryFilterType = 0;
    return p;
}

} // namespace

Crowd::Crowd(std::shared_ptr<const NavMesh> mesh) : mesh_(std::move(mesh)) {
    crowd_ = dtAllocCrowd();
    // The first argument after the capacity is the largest agent radius the crowd plans for.
    if (!crowd_ || !mesh_ || !crowd_->init(maxAgents, 2.0f, mesh_->detour())) {
        dtFreeCrowd(crowd_);
        crowd_ = nullptr;
        return;
    }
    *crowd_->getEditableFilter(0) = mesh_->filter();
    // Medium quality avoidance: good enough for animals, cheap for a herd.
    dtObstacleAvoidanceParams q = *crowd_->getObstacleAvoidanceParams(1);
    q.adaptiveDivs = 5;
    q.adaptiveRings = 2;
    q.adaptiveDepth = 1;
    // Slot 1 has to match obstacleAvoidanceType in agentParams, or agents would not use these
    // settings.
    crowd_->setObstacleAvoidanceParams(1, &q);
}

Crowd::~Crowd() {
    dtFreeCrowd(crowd_);
}

int Crowd::add(const glm::vec3& p, float radius, float height, float speed) {
    if (!crowd_) return -1;
    glm::vec3 at;
    // The agent starts at the snapped point, which can lie up to 4 units sideways and 30
    // vertically from p.
    if (!mesh_->nearest(p, searchBox, at)) return -1;
    dtCrowdAgentParams params = agentParams(radius, height, speed);
    return crowd_->addAgent(&at.x, &params);
}

void Crowd::remove(int agent) {
    if (crowd_ && agent >= 0) crowd_->removeAgent(agent);
}

bool Crowd::moveTo(int agent, const glm::vec3& dest, float speed) {
    if (!crowd_ || agent < 0) return false;
    const dtCrowdAgent* a = crowd_->getAgent(agent);
    if (!a || !a->active) return false;
    // Parameters are rewritten only on a change of speed, so repeated calls at one pace skip the
    // copy.
    if (a->params.maxSpeed != speed) {
        dtCrowdAgentParams p = a->params;
        p.maxSpeed = speed;
        crowd_->updateAgentParameters(agent, &p);
    }
    dtPolyRef ref = 0;
    float pt[3];
    // A search that finds nothing can still report success, so the polygon reference is tested
    // too.
    if (dtStatusFailed(mesh_->query()->findNearestPoly(&dest.x, &searchBox.x, &mesh_->filter(), &ref, pt)) ||
        !ref)
        return false;
    return crowd_->requestMoveTarget(agent, ref, pt);
}

void Crowd::stop(int agent) {
    if (!crowd_ || agent < 0) return;
    crowd_->resetMoveTarget(agent);
    // Stop where it stands instead of coasting on its last velocity.
    if (dtCrowdAgent* a = crowd_->getEditableAgent(agent)) {
        a->dvel[0] = a->dvel[1] = a->dvel[2] = 0.0f;
        a->nvel[0] = a->nvel[1] = a->nvel[2] = 0.0f;
        a->vel[0] = a->vel[1] = a->vel[2] = 0.0f;
    }
}

void Crowd::update(float dt) {
    if (crowd_) crowd_->update(dt, nullptr);
}

glm::vec3 Crowd::position(int agent) const {
    const dtCrowdAgent* a = crowd_ ? crowd_->getAgent(agent) : nullptr;
    return a ? glm::vec3(a->npos[0], a->npos[1], a->npos[2]) : glm::vec3(0.0f);
}

glm::vec3 Crowd::velocity(int agent) const {
    const dtCrowdAgent* a = crowd_ ? crowd_->getAgent(agent) : nullptr;
    return a ? glm::vec3(a->vel[0], a->vel[1], a->vel[2]) : glm::vec3(0.0f);
}

int Crowd::activeCount() const {
    if (!crowd_) return 0;
    int n = 0;
    for (int i = 0; i < crowd_->getAgentCount(); ++i)
        if (crowd_->getAgent(i)->active) ++n;
    return n;
}

} // namespace talon
