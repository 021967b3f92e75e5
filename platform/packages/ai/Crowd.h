// The ground creatures of a scene as agents of one detour crowd: paths over the
// navigation mesh, local avoidance and separation.
#pragma once
#include <memory>

#include <glm/glm.hpp>

class dtCrowd;

namespace talon {

class NavMesh;

class Crowd {
  public:
    static constexpr int maxAgents = 512;

    explicit Crowd(std::shared_ptr<const NavMesh> mesh);
    ~Crowd();
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

    bool valid() const { return crowd_ != nullptr; }
    const NavMesh& mesh() const { return *mesh_; }

    // An agent standing at the walkable point nearest to p; -1 when there is none near
    // or the crowd is full.
    int add(const glm::vec3& p, float radius, float height, float speed);
    void remove(int agent);
    // Heads for the walkable point nearest dest at speed; false when there is none.
    bool moveTo(int agent, const glm::vec3& dest, float speed);
    void stop(int agent);
    void update(float dt);

    glm::vec3 position(int agent) const;
    glm::vec3 velocity(int agent) const;
    int activeCount() const;
    dtCrowd* detour() const { return crowd_; }

  private:
    std::shared_ptr<const NavMesh> mesh_;
    dtCrowd* crowd_ = nullptr;
};

} // namespace talon
