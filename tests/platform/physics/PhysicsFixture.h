// Small scenes built in code for the physics tests: one frame is one physics step.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/TerrainCollider.h"

namespace talon::testing {

// Writes every trigger call it gets as "<own object>:<kind>:<other object>@<step>".
class TriggerLog : public Behaviour {
    TALON_COMPONENT(TriggerLog)
  public:
    // Borrowed, not owned. While it is null note() writes nothing, but the counters below still
    // run.
    std::vector<std::string>* journal = nullptr;
    std::function<void(Collider&)> onEnter;
    int enters = 0, stays = 0, exits = 0;

    // An entry reads like "bird:enter:coin@3". With a journal set, the current engine must already
    // have a PhysicsWorld, since the step number comes from it.
    void note(const char* kind, Collider& other) {
        if (journal)
            journal->push_back(gameObject().name() + ":" + kind + ":" + other.gameObject().name() + "@" +
                               std::to_string(Engine::current().findSystem<PhysicsWorld>()->stepCount()));
    }
    void onTriggerEnter(Collider& other) override {
        // Counting and writing come before the callback, so onEnter already sees this call in
        // both.
        ++enters;
        note("enter", other);
        if (onEnter) onEnter(other);
    }
    void onTriggerStay(Collider& other) override {
        ++stays;
        note("stay", other);
    }
    void onTriggerExit(Collider& other) override {
        ++exits;
        note("exit", other);
    }
};

struct PhysicsTest : ::testing::Test {
    Engine engine;
    std::vector<std::string> journal;

    // The capture is reached through a static call and outlives a single test, so lines left by an
    // earlier one would spoil the counts. Lines logged while the engine member was built go too.
    void SetUp() override { Log::capture().clear(); }

    // One physics step per frame.
    void steps(int n) {
        // A frame as long as the fixed step makes n frames n steps. The tests rely on 0.02 s, so
        // 50 steps are one second.
        for (int i = 0; i < n; ++i)
            engine.runFrame(engine.time().fixedDeltaTime);
    }
    PhysicsWorld& world() { return engine.system<PhysicsWorld>(); }

    // position is local to the parent, if any.
    GameObject& object(const std::string& name, glm::vec3 position = glm::vec3(0.0f),
                       Transform* parent = nullptr) {
        GameObject& go = engine.createObject(name, parent);
        // Set after parenting, so the value is an offset from the parent. For a root object it is
        // the world position.
        go.transform().setLocalPosition(position);
        return go;
    }
    BoxCollider& box(GameObject& go, glm::vec3 size = glm::vec3(1.0f), bool trigger = false) {
        auto& b = go.addComponent<BoxCollider>();
        b.size = size;
        b.isTrigger = trigger;
        return b;
    }
    SphereCollider& sphere(GameObject& go, float radius = 0.5f, bool trigger = false) {
        auto& s = go.addComponent<SphereCollider>();
        s.radius = radius;
        s.isTrigger = trigger;
        return s;
    }
    Rigidbody& body(GameObject& go, bool kinematic = false, bool gravity = true) {
        auto& rb = go.addComponent<Rigidbody>();
        // The flags are set before the next frame runs, so the body's first step already uses
        // them.
        rb.isKinematic = kinematic;
        rb.useGravity = gravity;
        return rb;
    }
    TriggerLog& logger(GameObject& go) {
        auto& l = go.addComponent<TriggerLog>();
        // Loggers made here share one journal, which keeps the order of calls across objects.
        l.journal = &journal;
        return l;
    }
    // The search is tied to position 0, so a name later in an entry does not match. Entries keep
    // their order, and "a" also finds those of "ab"; add the colon to name one object.
    std::vector<std::string> entriesOf(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& e : journal)
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        return out;
    }
};

} // namespace talon::testing
