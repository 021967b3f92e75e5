/*
 * Checks that a minimap appears with its canvas, follows the tagged player, keeps its zoom and
 * turns nearby icons into dots. The fixture makes a fresh preference file current before the
 * engine is built, so a map made in a test can read and save its zoom there. Map points are
 * offsets from the target divided by the radius, so 1 is the edge of the map.
 */
#include "platform/packages/Minimap.h"

#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/packages/MinimapIcon.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Canvas.h"
#include "tests/support/TempDir.h"

namespace talon::test {
namespace {

struct MinimapTest : ::testing::Test {
    TempDir data;
    std::unique_ptr<PreferenceStore> prefs;
    std::unique_ptr<Engine> engine;
    void SetUp() override {
        prefs = std::make_unique<PreferenceStore>(data / "prefs.db");
        PreferenceStore::setCurrent(prefs.get());
        engine = std::make_unique<Engine>();
    }
    // The engine goes first, while the store is still current. The pointer is then cleared before
    // the fixture's members, the store among them, are destroyed.
    void TearDown() override {
        engine.reset();
        PreferenceStore::setCurrent(nullptr);
    }
    Minimap& map() {
        GameObject& go = engine->createObject("MiniMap");
        go.addComponent<ui::Canvas>();
        return go.addComponent<Minimap>();
    }
};

TEST_F(MinimapTest, ShownExactlyWhileItsCanvasIsEnabledAndActive) {
    Minimap& m = map();
    EXPECT_TRUE(m.visible());
    m.gameObject().getComponent<ui::Canvas>()->setEnabled(false);
    EXPECT_FALSE(m.visible());
    m.Show();
    EXPECT_TRUE(m.visible());
    m.gameObject().setActive(false);
    EXPECT_FALSE(m.visible());
    m.gameObject().setActive(true);
    m.Hide();
    EXPECT_FALSE(m.visible());
    EXPECT_FALSE(m.gameObject().getComponent<ui::Canvas>()->enabled());
}

TEST_F(MinimapTest, FollowsThePlayerAndTurnsWithIt) {
    GameObject& bird = engine->createObject("Bird");
    bird.setTag("Player");
    bird.transform().setPosition({100.0f, 30.0f, 200.0f});
    Minimap& m = map();
    m.radius = 50.0f;
    // The test sets no target itself: this frame gives the map its chance to find the object
    // tagged Player.
    engine->runFrame(1.0f / 60.0f);
    ASSERT_EQ(m.target.get(), &bird.transform());

    // The point is 25 units ahead on a radius of 50, so it lies 25 / 50 = 0.5 up the map.
    glm::vec2 ahead = m.mapPoint(bird.transform().position() + bird.transform().forward() * 25.0f);
    EXPECT_NEAR(ahead.x, 0.0f, 1e-4f);
    EXPECT_NEAR(ahead.y, 0.5f, 1e-4f);
    bird.transform().setEulerAngles({0.0f, 90.0f, 0.0f});
    ahead = m.mapPoint(bird.transform().position() + bird.transform().forward() * 50.0f);
    EXPECT_NEAR(ahead.x, 0.0f, 1e-4f);
    EXPECT_NEAR(ahead.y, 1.0f, 1e-4f);

    m.rotateWithTarget = false;
    glm::vec2 east = m.mapPoint(bird.transform().position() + glm::vec3(50.0f, 0.0f, 0.0f));
    EXPECT_NEAR(east.x, 1.0f, 1e-4f);
    EXPECT_NEAR(east.y, 0.0f, 1e-4f);
}

TEST_F(MinimapTest, ZoomIsClampedAndKeptAcrossRuns) {
    Minimap& m = map();
    m.Zoom(0.5f);
    EXPECT_FLOAT_EQ(m.radius, 75.0f);
    m.Zoom(100.0f);
    EXPECT_FLOAT_EQ(m.radius, m.maxRadius);
    // A negative factor must leave the radius alone. Clamping the product would have given
    // minRadius instead.
    m.Zoom(-1.0f);
    EXPECT_FLOAT_EQ(m.radius, m.maxRadius);
    m.Zoom(0.01f);
    EXPECT_FLOAT_EQ(m.radius, m.minRadius);
    EXPECT_FLOAT_EQ(map().radius, m.minRadius) << "a new map reads the saved zoom";
}

TEST_F(MinimapTest, ShowsTheIconsWithinItsRadiusWhereTheyStand) {
    GameObject& bird = engine->createObject("Bird");
    bird.setTag("Player");
    Minimap& m = map();
    m.radius = 100.0f;
    m.rotateWithTarget = false;
    engine->runFrame(1.0f / 60.0f);
    auto icon = [&](const char* name, glm::vec3 at, glm::vec4 colour) -> MinimapIcon& {
        GameObject& go = engine->createObject(name);
        go.transform().setPosition(at);
        MinimapIcon& i = go.addComponent<MinimapIcon>();
        i.color = colour;
        return i;
    };
    icon("Hare", {50, 0, 0}, {1, 1, 0, 1});
    icon("Far", {0, 0, 150}, {1, 0, 0, 1});
    MinimapIcon& wolf = icon("Wolf", {0, 0, -80}, {1, 0, 0, 1});
    // Hare lies at 50 / 100 = 0.5 and Wolf at -80 / 100 = -0.8. Far would be at 1.5, past the
    // edge, so it gives no dot.
    std::vector<Minimap::Dot> dots = m.dots();
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_NEAR(dots[0].point.x, 0.5f, 1e-5f);
    EXPECT_EQ(dots[0].color, glm::vec4(1, 1, 0, 1));
    EXPECT_NEAR(dots[1].point.y, -0.8f, 1e-5f);
    wolf.setEnabled(false);
    EXPECT_EQ(m.dots().size(), 1u);
    wolf.gameObject().setActive(false);
    wolf.setEnabled(true);
    EXPECT_EQ(m.dots().size(), 1u) << "an inactive object shows no dot";
    // A goal beyond the radius stays on the edge, towards it.
    MinimapIcon& goal = icon("Goal", {-300, 0, 150}, {1, 0.8f, 0.2f, 1});
    goal.keepOnEdge = true;
    dots = m.dots();
    // Divided by the radius the goal is at (-3, 1.5). Dividing both by the larger size, 3, gives
    // (-1, 0.5), so the direction is kept and the edge is a square, not a circle.
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_NEAR(dots[1].point.x, -1.0f, 1e-5f);
    EXPECT_NEAR(dots[1].point.y, 0.5f, 1e-5f);
}

} // namespace
} // namespace talon::test
