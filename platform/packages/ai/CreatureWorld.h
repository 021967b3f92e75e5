// What the creatures of a scene share: the ground they stand on, the crowd that moves
// the ground creatures, the bird they sense, and the death sequences that run on after
// a body is gone. One per engine (it outlives scene loads, so the navigation mesh of a
// scene is built once per content); the first creature creates it.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"

namespace talon {

class EnemyAI;
class TerrainCollider;
class NavMesh;
class Crowd;

class CreatureWorld : public EngineSystem {
  public:
    Phase phase() const override { return Phase::Simulation; }
    CreatureWorld();
    ~CreatureWorld() override;

    static CreatureWorld& current();

    // Every enabled creature, in the order they were enabled.
    const std::vector<EnemyAI*>& creatures() const { return creatures_; }
    void add(EnemyAI& ai);
    void remove(EnemyAI& ai);

    // Once per frame, before the first creature thinks: moves the crowd.
    void beginFrame();
    // The first live object with the tag, found once per frame.
    GameObject* target(const std::string& tag);

    // Ground height below p: the scene's terrain, or the plane y = 0 without one.
    float groundHeight(const glm::vec3& p);
    // Ground creatures: where to go and how fast. Zero speed stops.
    void requestMove(EnemyAI& ai, const glm::vec3& dest, float speed);
    // The nearest point a ground creature can stand on within range of p.
    bool walkablePoint(const glm::vec3& p, float range, glm::vec3& out);

    // The navigation of the active scene; null while it has none (ground creatures
    // stand still then).
    const NavMesh* navMesh() const { return navMesh_.get(); }
    Crowd* crowd() const { return crowd_.get(); }

    // Creatures striking at the target now.
    int attackersOf(const GameObject& target) const;

    // Starts the death sequence of a creature whose health reached zero.
    void beginDeath(EnemyAI& ai);
    std::size_t dyingCount() const { return dying_.size(); }

    void endFrame() override;

  private:
    struct Dying {
        Ref<EnemyAI> ai;
        int scene = 0;
        int phase = 0; // 0 falling, 1 until "Dead", 2..4 the waits, then counted
        double due = 0.0;
    };
    void refreshScene();
    void buildNavigation();
    void attach(EnemyAI& ai);
    void detach(EnemyAI& ai);
    void moveCrowd(float dt);
    void advanceDeaths();

    std::vector<EnemyAI*> creatures_;
    std::vector<Dying> dying_;
    std::uint64_t steppedFrame_ = UINT64_MAX;
    std::uint64_t targetFrame_ = UINT64_MAX;
    std::vector<std::pair<std::string, Ref<GameObject>>> targets_;
    Ref<TerrainCollider> terrain_;
    int terrainScene_ = -1;
    std::shared_ptr<const NavMesh> navMesh_;
    std::unique_ptr<Crowd> crowd_;
};

} // namespace talon
