// A component for the runtime and driver tests: fields of every kind, operations with
// and without results, statics, and counters of what the frame loop and input gave it.
// Registered in driver_test.cpp; the scenes under tests/data/driver use it.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace talon::test {

enum class ProbeMode { Idle, Walk, Fly };

class DriverProbe : public Behaviour {
    TALON_COMPONENT(DriverProbe)
  public:
    int count = 0;
    float speed = 1.5f;
    std::string label;
    glm::vec3 offset{0.0f};
    ProbeMode mode = ProbeMode::Idle;
    Ref<GameObject> other;
    std::vector<int> list;

    int frames = 0; // frame callbacks so far
    int roll = -1;  // the last random draw
    int keyDowns = 0;
    int jumps = 0;
    int touchesBegan = 0;
    float vertical = 0.0f;
    glm::vec2 lastTouch{-1.0f};

    static int total;
    static Ref<DriverProbe> ins;

    void awake() override;
    void start() override;
    void update() override;

    void Bump();
    int Add(int a, int b);
    void Point(Ref<GameObject> target);
    void Open(std::string url);
    void Vanish(float delay);
};

} // namespace talon::test

template <> struct talon::EnumNames<talon::test::ProbeMode> {
    static constexpr std::array names{"Idle", "Walk", "Fly"};
};
