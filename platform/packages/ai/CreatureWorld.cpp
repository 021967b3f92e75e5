#include "platform/packages/ai/CreatureWorld.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/packages/ai/EnemyAI.h"
#include "platform/physics/TerrainCollider.h"

namespace talon {

CreatureWorld::CreatureWorld() = default;
CreatureWorld::~CreatureWorld() = default;

CreatureWorld& CreatureWorld::current() {
    return Engine::current().system<CreatureWorld>();
}

void CreatureWorld::add(EnemyAI& ai) {
    if (std::find(creatures_.begin(), creatures_.end(), &ai) == creatures_.end()) creatures_.push_back(&ai);
}

void CreatureWorld::remove(EnemyAI& ai) {
    auto it = std::find(creatures_.begin(), creatures_.end(), &ai);
    if (it != creatures_.end()) creatures_.erase(it);
}

void CreatureWorld::refreshScene() {
    Engine& engine = Engine::current();
    int scene = engine.activeScene().handle;
    if (terrain_ && terrainScene_ == scene) return;
    terrainScene_ = scene;
    terrain_ = engine.findObjectOfType<TerrainCollider>();
}

void CreatureWorld::beginFrame() {
    std::uint64_t frame = Time::frameCount();
    if (steppedFrame_ == frame) return;
    steppedFrame_ = frame;
    refreshScene();
    float dt = Time::deltaTime();
    if (dt <= 0.0f) return;
    for (EnemyAI* ai : creatures_) {
        if (ai->flying || ai->isDead() || !ai->moving_) continue;
        Transform& t = ai->transform();
        glm::vec3 p = t.position();
        glm::vec3 to = ai->dest_ - p;
        to.y = 0.0f;
        float d = glm::length(to);
        float stepLen = ai->speed_ * dt;
        glm::vec3 next = p;
        if (d <= stepLen || d < 1e-4f) {
            next.x = ai->dest_.x;
            next.z = ai->dest_.z;
            ai->moving_ = false;
        } else {
            next += to / d * stepLen;
        }
        next.y = groundHeight(next);
        ai->placeOnGround(next, (next - p) / dt);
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
}

bool CreatureWorld::walkablePoint(const glm::vec3& p, float, glm::vec3& out) {
    out = glm::vec3(p.x, groundHeight(p), p.z);
    return true;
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
