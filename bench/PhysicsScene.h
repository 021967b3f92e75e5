// The physics benchmarks' world: a 200 m terrain, centred on the origin, with boxes,
// spheres and capsules dropped onto it from a seeded generator.
#pragma once
#include <memory>
#include <random>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/TerrainCollider.h"

namespace talon::bench {

struct PhysicsScene {
    static constexpr float kWorld = 200.0f;

    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::vector<Rigidbody*> bodies;
    TerrainCollider* terrain = nullptr;
    std::mt19937 rng{1234};

    PhysicsScene() {
        GameObject& ground = engine->createObject("ground");
        ground.transform().setPosition(glm::vec3(-kWorld / 2, 0, -kWorld / 2));
        terrain = &ground.addComponent<TerrainCollider>();
        terrain->resolution = 129;
        terrain->size = glm::vec2(kWorld);
        terrain->amplitude = 8.0f;
        terrain->featureSize = 25.0f;
        terrain->seed = 3;
    }

    float uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }
    float groundAt(float x, float z) {
        return terrain->heightfield().heightAt(x + kWorld / 2, z + kWorld / 2);
    }

    // Bodies 1 to 6 m above the ground within 60 m of the centre, a third of each shape.
    void dropBodies(int count) {
        for (int i = 0; i < count; ++i) {
            float x = uniform(-60, 60), z = uniform(-60, 60);
            GameObject& go = engine->createObject("body");
            go.transform().setPosition(glm::vec3(x, groundAt(x, z) + uniform(1, 6), z));
            switch (i % 3) {
            case 0:
                go.addComponent<BoxCollider>().size = glm::vec3(uniform(0.4f, 1.2f));
                break;
            case 1:
                go.addComponent<SphereCollider>().radius = uniform(0.2f, 0.6f);
                break;
            default:
                go.addComponent<CapsuleCollider>().radius = 0.3f;
                break;
            }
            bodies.push_back(&go.addComponent<Rigidbody>());
        }
    }

    // One fixed step with every body kept awake, so each step simulates all of them.
    void step() {
        for (Rigidbody* rb : bodies)
            rb->wakeUp();
        engine->runFrame(engine->time().fixedDeltaTime);
    }
};

} // namespace talon::bench
