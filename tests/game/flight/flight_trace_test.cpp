// A minute of play in the shipped play scene, driven through the driver as a player
// would fly it: take-off, cruise, climbs, dives, turns, a carry and a drop, a descent
// landing, walking and a second take-off. Every frame is traced: the bird never hangs
// between states, never lands unasked, is drawn moving in every frame it flies, and
// stays inside the world.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/flight/FlightController.h"
#include "game/flight/WorldBounds.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/input/InputMap.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/runtime/Driver.h"
#include "platform/runtime/Runtime.h"
#include "tests/support/DriverSession.h"

namespace talon::test {
namespace {

glm::vec3 vec(const Json& j) {
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

class FlightTrace : public ::testing::Test, protected DriverSession {
  protected:
    void axis(const char* name, float v) { send({{"cmd", "axis"}, {"name", name}, {"value", v}}); }
    void key(int code, const char* action) { send({{"cmd", "key"}, {"code", code}, {"action", action}}); }

    struct Sample {
        bool flying, grounded, soaring, picked;
        glm::vec3 position, drawn;
        float speed;
    };
    // The drawn pose through the driver; the rest straight from the components, which
    // keeps a minute of frames quick.
    Sample sample() {
        Sample s;
        const FlightController& f = *bird->getComponent<FlightController>();
        s.flying = f.isFlying;
        s.grounded = f.isGrounded;
        s.soaring = f.soaring;
        s.picked = f.Picked;
        s.position = bird->transform().position();
        s.drawn = vec(send({{"cmd", "call"},
                            {"tag", "Player"},
                            {"component", "PoseInterpolation"},
                            {"method", "renderPosition"},
                            {"args", Json::array()}})["value"]);
        s.speed = glm::length(bird->getComponent<Rigidbody>()->velocity());
        return s;
    }

    // One frame, traced.
    void frame() {
        send({{"cmd", "step"}, {"frames", 1}});
        Sample s = sample();
        ++frames;
        std::string at = phase + " at frame " + std::to_string(frames);
        // Hanging between states: neither flying nor on the ground, or a take-off that
        // never ends, for longer than a take-off or a landing takes.
        bool between = (!s.flying && !s.grounded) || (s.flying && s.soaring);
        betweenFrames = between && !handingBack() ? betweenFrames + 1 : 0;
        if (betweenFrames == 60 * 3) stuck.push_back(at);
        // A landing the player did not ask for: descending with N is the only way down.
        if (last.flying && !s.flying && s.grounded && !descending) landings.push_back(at);
        // Drawn moving in every frame the bird flies at speed.
        if (s.flying && last.flying && s.speed > 1.0f) {
            ++flyingFrames;
            if (glm::distance(s.drawn, last.drawn) < 1e-4f) stillDrawn.push_back(at);
            if (glm::distance(s.position, last.position) < 1e-4f) ++stillSimulated;
        }
        glm::vec4 box = bounds->inner();
        glm::vec3 p = s.position;
        if (p.x < box.x || p.x > box.z || p.z < box.y || p.z > box.w || p.y > bounds->ceiling ||
            p.y < bounds->surfaceHeight(p.x, p.z))
            outside.push_back(at);
        last = s;
    }
    void seconds(float t) {
        for (int i = 0, n = static_cast<int>(std::lround(t * 60.0f)); i < n; ++i)
            frame();
    }
    // Frames until the condition holds; false after the time limit.
    template <typename F> bool until(F cond, float limit) {
        for (int i = 0, n = static_cast<int>(limit * 60.0f); i < n; ++i) {
            frame();
            if (cond(last)) return true;
        }
        return false;
    }
    // The interaction code owns the bird for a second after a pick-up or a drop.
    bool handingBack() const { return !bird->getComponent<FlightController>()->enabled() || handBack > 0; }
    float yaw() {
        return vec(send({{"cmd", "get"}, {"tag", "Player"}, {"property", "rotation"}})["value"]).y;
    }

    GameObject* bird = nullptr;
    WorldBounds* bounds = nullptr;
    std::string phase;
    Sample last{};
    int frames = 0, betweenFrames = 0, flyingFrames = 0, stillSimulated = 0, handBack = 0;
    bool descending = false;
    std::vector<std::string> stuck, landings, stillDrawn, outside;
};

TEST_F(FlightTrace, AMinuteOfFlightWithoutStuckStatesLandingsOrStillFrames) {
    // The branch quest, so that the bird can carry.
    send({{"cmd", "prefs"}, {"op", "set"}, {"key", "currentQuest"}, {"type", "int"}, {"value", 2}});
    send({{"cmd", "load"}, {"scene", "GamePlay"}});
    send({{"cmd", "click"}, {"path", "Canvas/InstructionPanel/ConfirmButton"}});
    bird = rt.engine().findWithTag("Player");
    ASSERT_NE(bird, nullptr);
    bounds = bird->getComponent<WorldBounds>();
    ASSERT_NE(bounds, nullptr);
    ASSERT_TRUE(bounds->hasWorld());
    last = sample();

    phase = "take-off";
    send({{"cmd", "button"}, {"name", "Jump"}, {"action", "tap"}});
    ASSERT_TRUE(until([](const Sample& s) { return s.flying && !s.soaring; }, 4.0f)) << phase;

    phase = "cruise";
    axis("Vertical", 1.0f);
    seconds(3.0f);
    axis("Vertical", 0.0f);
    EXPECT_GT(last.speed, 12.0f);

    phase = "climb";
    key(KeyCode::U, "down");
    axis("Vertical", 0.5f);
    seconds(5.0f);
    key(KeyCode::U, "up");

    phase = "turn right";
    float before = yaw();
    axis("Horizontal", 1.0f);
    seconds(2.5f);
    axis("Horizontal", 0.0f);
    EXPECT_GT(std::abs(yaw() - before), 90.0f);

    phase = "dive";
    axis("Vertical", 1.0f);
    key(KeyCode::N, "down");
    descending = true;
    float high = last.position.y;
    seconds(1.5f);
    key(KeyCode::N, "up");
    seconds(0.1f);
    descending = false;
    EXPECT_LT(last.position.y, high - 6.0f);

    phase = "turn left and climb";
    axis("Horizontal", -1.0f);
    key(KeyCode::U, "down");
    seconds(3.0f);
    axis("Horizontal", 0.0f);
    key(KeyCode::U, "up");

    phase = "pick up";
    // A branch in the bird's path.
    GameObject& branch = rt.engine().createObject("Branch");
    branch.setTag("Pickable");
    branch.addComponent<BoxCollider>().size = glm::vec3(3.0f);
    branch.getComponent<BoxCollider>()->isTrigger = true;
    branch.addComponent<Rigidbody>().isKinematic = true;
    branch.transform().setPosition(bird->transform().position() + bird->transform().forward() * 1.0f);
    seconds(0.1f);
    key(KeyCode::P, "tap");
    ASSERT_TRUE(until([](const Sample& s) { return s.picked; }, 1.0f)) << phase;
    handBack = 1;
    ASSERT_TRUE(
        until([&](const Sample& s) { return bird->getComponent<FlightController>()->enabled(); }, 3.0f));
    seconds(0.2f);
    handBack = 0;

    phase = "carry";
    axis("Vertical", 1.0f);
    axis("Horizontal", 0.6f);
    seconds(3.0f);
    axis("Horizontal", 0.0f);
    EXPECT_EQ(branch.transform().parent()->gameObject().name(), "PickPoint");

    phase = "drop";
    key(KeyCode::F, "tap");
    ASSERT_TRUE(until([](const Sample& s) { return !s.picked; }, 1.0f)) << phase;
    handBack = 1;
    ASSERT_TRUE(
        until([&](const Sample& s) { return bird->getComponent<FlightController>()->enabled(); }, 3.0f));
    seconds(0.2f);
    handBack = 0;
    // Steering is back.
    before = yaw();
    axis("Horizontal", 1.0f);
    seconds(1.0f);
    axis("Horizontal", 0.0f);
    EXPECT_GT(std::abs(yaw() - before), 30.0f) << "no steering after the drop";

    phase = "descent landing";
    axis("Vertical", -1.0f);
    seconds(1.5f);
    axis("Vertical", 0.0f);
    key(KeyCode::N, "down");
    descending = true;
    ASSERT_TRUE(until([](const Sample& s) { return s.grounded; }, 20.0f)) << phase;
    key(KeyCode::N, "up");
    seconds(1.5f);
    descending = false;
    EXPECT_TRUE(last.grounded);
    EXPECT_FALSE(last.flying);

    phase = "walk";
    glm::vec3 from = last.position;
    axis("Vertical", 1.0f);
    seconds(3.0f);
    axis("Vertical", 0.0f);
    EXPECT_GT(glm::distance(last.position, from), 2.0f) << "the stick does not walk the bird";
    EXPECT_TRUE(last.grounded);

    phase = "second take-off";
    send({{"cmd", "button"}, {"name", "Jump"}, {"action", "tap"}});
    ASSERT_TRUE(until([](const Sample& s) { return s.flying && !s.soaring; }, 4.0f)) << phase;

    phase = "cruise on";
    axis("Vertical", 1.0f);
    axis("Horizontal", 0.3f);
    seconds(std::max(2.0f, 60.0f - frames / 60.0f));
    EXPECT_GE(frames, 60 * 60);

    auto list = [](const std::vector<std::string>& v) {
        std::string s;
        for (std::size_t i = 0; i < v.size() && i < 5; ++i)
            s += v[i] + "; ";
        return s;
    };
    EXPECT_TRUE(stuck.empty()) << "stuck: " << list(stuck);
    EXPECT_TRUE(landings.empty()) << "landed unasked: " << list(landings);
    EXPECT_TRUE(stillDrawn.empty()) << stillDrawn.size() << " still frames: " << list(stillDrawn);
    EXPECT_TRUE(outside.empty()) << "outside the world: " << list(outside);
    // The physics pose alone stands still in about one flying frame in six.
    EXPECT_GT(flyingFrames, 60 * 30);
    EXPECT_GT(stillSimulated, flyingFrames / 10);
}

} // namespace
} // namespace talon::test
