#include "platform/packages/ai/CreatureWorld.h"

#include <algorithm>
#include <optional>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/packages/ai/Crowd.h"
#include "platform/packages/ai/EnemyAI.h"
#include "platform/packages/ai/NavMesh.h"
#include "platform/packages/ai/NavMeshSurface.h"
#include "platform/physics/Collider.h"
#include "platform/physics/TerrainCollider.h"

namespace talon {

namespace {

// The world box of a collider's shape, from its transform (the collider may be on an
// object that is not shown yet, so physics has no bounds for it).
std::optional<NavMeshInput::Box> worldBox(const Collider& c) {
    ColliderShape s = c.shape();
    glm::vec3 half;
    switch (s.kind) {
    case ColliderShape::Kind::Box:
        half = s.size * 0.5f;
        break;
    case ColliderShape::Kind::Sphere:
        half = glm::vec3(s.radius);
        break;
    case ColliderShape::Kind::Capsule:
        half = glm::vec3(s.radius);
        if (s.direction >= 0 && s.direction < 3) half[s.direction] = std::max(s.radius, s.height * 0.5f);
        break;
    default:
        return std::nullopt;
    }
    glm::mat4 m = c.transform().localToWorldMatrix();
    NavMeshInput::Box b{glm::vec3(1e30f), glm::vec3(-1e30f)};
    for (int i = 0; i < 8; ++i) {
        glm::vec3 corner = s.center + glm::vec3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y,
                                                i & 4 ? half.z : -half.z);
        glm::vec3 w = glm::vec3(m * glm::vec4(corner, 1.0f));
        b.min = glm::min(b.min, w);
        b.max = glm::max(b.max, w);
    }
    if (!isFinite(b.min) || !isFinite(b.max)) return std::nullopt;
    return b;
}

} // namespace

CreatureWorld::CreatureWorld() = default;
CreatureWorld::~CreatureWorld() = default;

CreatureWorld& CreatureWorld::current() {
    return Engine::current().system<CreatureWorld>();
}

void CreatureWorld::add(EnemyAI& ai) {
    if (std::find(creatures_.begin(), creatures_.end(), &ai) == creatures_.end()) creatures_.push_back(&ai);
}

void CreatureWorld::remove(EnemyAI& ai) {
    detach(ai);
    auto it = std::find(creatures_.begin(), creatures_.end(), &ai);
    if (it != creatures_.end()) creatures_.erase(it);
}

void CreatureWorld::refreshScene() {
    Engine& engine = Engine::current();
    int scene = engine.activeScene().handle;
    if (terrainScene_ == scene && (terrain_ || !navMesh_)) return;
    terrainScene_ = scene;
    terrain_ = engine.findObjectOfType<TerrainCollider>();
    buildNavigation();
}

// The mesh of this scene's ground from the cache (built on first use) and a new crowd;
// every ground creature joins it when it next moves.
void CreatureWorld::buildNavigation() {
    for (EnemyAI* ai : creatures_)
        ai->agent_ = -1;
    crowd_.reset();
    navMesh_.reset();
    Engine& engine = Engine::current();
    NavMeshInput in;
    if (terrain_) {
        in.terrain = terrain_->sharedHeightfield();
        in.origin = terrain_->transform().position();
    }
    if (const NavMeshSurface* s = engine.findObjectOfType<NavMeshSurface>(true)) {
        in.settings.waterLevel = s->waterLevel;
        in.settings.cellSize = s->cellSize;
        in.settings.agentRadius = s->agentRadius;
        in.settings.agentHeight = s->agentHeight;
        in.settings.agentClimb = s->agentClimb;
        in.settings.maxSlope = s->maxSlope;
    }
    // Every solid collider that does not move, shown or not yet shown (the home
    // appears with a later quest and must still be walked around).
    for (Collider* c : engine.findObjectsOfType<Collider>(true)) {
        if (c->isTrigger || dynamic_cast<TerrainCollider*>(c) || c->attachedRigidbody() || !c->enabled())
            continue;
        if (c->gameObject().getComponentInParent<EnemyAI>()) continue;
        if (auto box = worldBox(*c)) in.obstacles.push_back(*box);
    }
    std::string error;
    navMesh_ = NavMesh::cached(in, error);
    if (!navMesh_) {
        Log::warning("CreatureWorld: no navigation mesh for " + engine.activeScene().name + " (" + error +
                     "); ground creatures stand still");
        return;
    }
    crowd_ = std::make_unique<Crowd>(navMesh_);
    if (!crowd_->valid()) {
        Log::warning("CreatureWorld: the crowd cannot be set up; ground creatures stand still");
        crowd_.reset();
    }
}

void CreatureWorld::attach(EnemyAI& ai) {
    if (!crowd_ || ai.agent_ >= 0 || ai.flying || ai.isDead() || ai.noAgent_) return;
    ai.agent_ = crowd_->add(ai.transform().position(), ai.radius, ai.height, std::max(ai.walkSpeed, 0.1f));
    if (ai.agent_ < 0) {
        // Off the mesh (in the water, on a roof) or the crowd is full: it stands.
        ai.noAgent_ = true;
        Log::warning("CreatureWorld: " + ai.gameObject().path() + " stands where no creature can walk");
        return;
    }
    ai.placed_ = crowd_->position(ai.agent_);
    ai.transform().setPosition(ai.placed_);
    if (ai.moving_) crowd_->moveTo(ai.agent_, ai.dest_, ai.speed_);
}

void CreatureWorld::detach(EnemyAI& ai) {
    if (crowd_ && ai.agent_ >= 0) crowd_->remove(ai.agent_);
    ai.agent_ = -1;
}

void CreatureWorld::beginFrame() {
    std::uint64_t frame = Time::frameCount();
    if (steppedFrame_ == frame) return;
    steppedFrame_ = frame;
    refreshScene();
    float dt = Time::deltaTime();
    if (dt <= 0.0f || !crowd_) return;
    moveCrowd(dt);
}

void CreatureWorld::moveCrowd(float dt) {
    for (EnemyAI* ai : creatures_) {
        if (ai->flying) continue;
        if (ai->isDead()) {
            detach(*ai);
            continue;
        }
        ai->recoverPosition();
        // Put somewhere else by hand (a driver, a respawn): the agent starts over there.
        if (ai->agent_ >= 0 && glm::length(ai->transform().position() - ai->placed_) > 1.0f) {
            detach(*ai);
            ai->noAgent_ = false;
        }
        attach(*ai);
    }
    crowd_->update(dt);
    for (EnemyAI* ai : creatures_) {
        if (ai->agent_ < 0) continue;
        glm::vec3 p = crowd_->position(ai->agent_);
        glm::vec3 v = crowd_->velocity(ai->agent_);
        if (ai->moving_ &&
            glm::length(glm::vec2(p.x - ai->dest_.x, p.z - ai->dest_.z)) < std::max(0.3f, ai->radius)) {
            ai->moving_ = false;
            crowd_->stop(ai->agent_);
        }
        ai->placed_ = p;
        ai->placeOnGround(p, v);
    }
}

GameObject* CreatureWorld::target(const std::string& tag) {
    std::uint64_t frame = Time::frameCount();
    if (targetFrame_ != frame) {
        targetFrame_ = frame;
        targets_.clear();
    }
    for (auto& [t, go] : targets_)
        if (t == tag) return go.get();
    GameObject* go = Engine::current().findWithTag(tag);
    targets_.emplace_back(tag, Ref<GameObject>(go));
    return go;
}

float CreatureWorld::groundHeight(const glm::vec3& p) {
    refreshScene();
    if (!terrain_) return 0.0f;
    const Transform& t = terrain_->transform();
    glm::vec3 local = p - t.position();
    return t.position().y + terrain_->heightfield().heightAt(local.x, local.z);
}

void CreatureWorld::requestMove(EnemyAI& ai, const glm::vec3& dest, float speed) {
    ai.dest_ = dest;
    ai.speed_ = speed;
    ai.moving_ = speed > 0.0f;
    if (!crowd_ || ai.agent_ < 0) return;
    if (!ai.moving_ || !crowd_->moveTo(ai.agent_, dest, speed)) {
        ai.moving_ = false;
        crowd_->stop(ai.agent_);
    }
}

bool CreatureWorld::walkablePoint(const glm::vec3& p, float range, glm::vec3& out) {
    refreshScene();
    if (!navMesh_) return false;
    return navMesh_->nearest(p, glm::vec3(range, 30.0f, range), out) &&
           glm::length(glm::vec2(out.x - p.x, out.z - p.z)) <= range;
}

int CreatureWorld::attackersOf(const GameObject& target) const {
    int n = 0;
    for (const EnemyAI* ai : creatures_)
        if (ai->state == CreatureState::Attack && ai->currentTarget.get() == &target) ++n;
    return n;
}

void CreatureWorld::beginDeath(EnemyAI& ai) {
    dying_.push_back({Ref<EnemyAI>(&ai), ai.gameObject().sceneHandle(), 0, 0.0});
}

void CreatureWorld::endFrame() {
    advanceDeaths();
}

// The death sequence: the body comes to rest, 0.5 s later it is tagged "Dead", then
// waits of 2 s, 2 s and 0.5 s before the death counts. It runs here rather than on the
// creature so that a body eaten or carried off in the meantime still counts; a scene
// that has gone takes its pending deaths with it.
void CreatureWorld::advanceDeaths() {
    if (dying_.empty()) return;
    Engine& engine = Engine::current();
    double now = engine.time().time;
    std::vector<Dying> still;
    for (Dying& d : dying_) {
        if (!engine.sceneByHandle(d.scene)) continue;
        bool done = false;
        while (!done) {
            if (d.phase == 0) {
                if (d.ai && !d.ai->bodyAtRest()) break;
                d.phase = 1;
                d.due = now + EnemyAI::deadTagDelay;
            } else if (now < d.due) {
                break;
            } else if (d.phase == 1) {
                if (d.ai) d.ai->gameObject().setTag("Dead");
                d.phase = 2;
                d.due = now + EnemyAI::countWaits[0];
            } else if (d.phase < 4) {
                d.due = now + EnemyAI::countWaits[d.phase - 1];
                d.phase += 1;
            } else {
                if (EnemyAI::deathCounted) EnemyAI::deathCounted(d.ai.get());
                done = true;
            }
        }
        if (!done) still.push_back(d);
    }
    dying_ = std::move(still);
}

} // namespace talon
