// Ground creatures on the navigation mesh: around water and solid things, a mesh built
// once per content, and a scene without ground.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/packages/ai/CreatureWorld.h"
#include "platform/packages/ai/Crowd.h"
#include "platform/packages/ai/EnemyAI.h"
#include "platform/packages/ai/NavMesh.h"
#include "platform/packages/ai/NavMeshSurface.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/TerrainCollider.h"

namespace talon::test {
namespace {

constexpr float dt = 1.0f / 60.0f;
// Holds x and z of the world, so lake.y is a z coordinate.
const glm::vec2 lake(20.0f, 0.0f);
constexpr float lakeRadius = 12.0f;
// Between the pond floor at -3 and the field at 0, so only the pond lies under water.
constexpr float waterLevel = -1.0f;

// 128 m of flat ground around the origin with a pond east of it (3 m deep, below the
// water line) and a solid block, the "home", to the west.
struct Valley : ::testing::Test {
    Engine engine;
    GameObject* home = nullptr;
    EnemyAI::AttackHook savedAttack = EnemyAI::attackLanded;

    void SetUp() override {
        Random::seed(11);
        Log::capture().clear();
        EnemyAI::attackLanded = nullptr;
        GameObject& field = engine.createObject("Terrain");
        field.transform().setPosition({-64, 0, -64});
        TerrainCollider& t = field.addComponent<TerrainCollider>();
        t.resolution = 65;
        t.size = {128, 128};
        t.heights.assign(65 * 65, 0.0f);
        for (int iz = 0; iz < 65; ++iz)
            for (int ix = 0; ix < 65; ++ix) {
                // Points are 128 / 64 = 2 m apart; ix = 42, iz = 32 is the lake's centre at (20,
                // 0). Points nearer than 12 m drop to -3, so along the x axis the bank slopes up
                // between 10 and 12 m from the centre.
                glm::vec2 p(-64.0f + ix * 2.0f, -64.0f + iz * 2.0f);
                if (glm::length(p - lake) < lakeRadius) t.heights[iz * 65 + ix] = -3.0f;
            }
        t.refresh();
        engine.createObject("Navigation").addComponent<NavMeshSurface>().waterLevel = waterLevel;
        home = &engine.createObject("Home");
        // The position is the middle of the box, so it fills x -26 to -18, y 0 to 6 and z -4 to 4.
        home->transform().setPosition({-22, 3, 0});
        home->addComponent<BoxCollider>().size = {8, 6, 8};
    }
    void TearDown() override { EnemyAI::attackLanded = savedAttack; }

    EnemyAI& creature(glm::vec3 at, bool prey) {
        GameObject& go = engine.createObject(prey ? "Hare" : "Wolf");
        go.setTag("Respawn");
        go.transform().setPosition(at);
        auto c = std::make_unique<EnemyAI>();
        c->flees = prey;
        c->runSpeed = 6.0f;
        // The wolf starts 44 m from the bird and has to go round the pond, so both radii are well
        // above that.
        c->sightRadius = 60.0f;
        c->giveUpRadius = 80.0f;
        return static_cast<EnemyAI&>(go.attach(std::move(c)));
    }
    GameObject& bird(glm::vec3 at) {
        GameObject& b = engine.createObject("Bird");
        b.setTag("Player");
        b.transform().setPosition(at);
        return b;
    }
    static bool inWater(const glm::vec3& p) {
        // Stops 2 m short of the rim, so the sloping bank does not count as water.
        return glm::length(glm::vec2(p.x, p.z) - lake) < lakeRadius - 2.0f;
    }
    bool inHome(const glm::vec3& p) const {
        glm::vec3 c = home->transform().position();
        return std::abs(p.x - c.x) < 4.0f && std::abs(p.z - c.z) < 4.0f;
    }
    // Runs for the given time; the number of frames any creature stood in the water or the home.
    int trespasses(double seconds, const std::vector<EnemyAI*>& who) {
        int bad = 0;
        // Passing dt gives dt / dt = 1 frame exactly. The count goes up per creature, so two
        // trespassers in one frame add 2.
        for (int i = 0; i < static_cast<int>(seconds / dt); ++i) {
            engine.runFrame(dt);
            for (EnemyAI* ai : who) {
                glm::vec3 p = ai->transform().position();
                if (inWater(p) || inHome(p)) ++bad;
            }
        }
        return bad;
    }
};

// A straight line would trespass in both cases: between x = 44 and 0 the pond covers 8 to 32, and
// west of the hare at -12 the home fills -18 to -26. Arrival past -28 means the hare has got round
// behind it. Without the arrival check, a creature that stood still would pass.
TEST_F(Valley, NoCreatureWalksIntoTheWaterOrThroughTheHome) {
    struct Case {
        const char* name;
        glm::vec3 creature;
        bool prey;
        glm::vec3 bird;
        std::function<bool(EnemyAI&)> arrived;
    };
    const Case cases[] = {
        {"a wolf chasing across the pond",
         {44, 0, 0},
         false,
         {0, 0, 0},
         [](EnemyAI& ai) { return ai.state == CreatureState::Attack; }},
        {"a hare fleeing towards the home",
         {-12, 0, 0.5f},
         true,
         {-6, 0, 0},
         [](EnemyAI& ai) { return ai.transform().position().x < -28.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnemyAI& ai = creature(c.creature, c.prey);
        ai.transform().setForward(c.bird - c.creature);
        GameObject& b = bird(c.bird);
        int bad = 0;
        bool arrived = false;
        for (int i = 0; i < 20 * 60 && !arrived; ++i) {
            // One frame at a time, so the loop ends on the frame of arrival, or after 20 s.
            bad += trespasses(dt, {&ai});
            arrived = c.arrived(ai);
        }
        EXPECT_TRUE(arrived) << "at " << ai.transform().position().x << ", " << ai.transform().position().z;
        EXPECT_EQ(bad, 0);
        // Removed at once, so the next case does not find this bird as well.
        engine.destroyImmediate(ai.gameObject());
        engine.destroyImmediate(b);
    }
}

TEST_F(Valley, AHerdWandersWithoutTrespassingOrStackingUp) {
    std::vector<EnemyAI*> herd;
    for (int i = 0; i < 12; ++i) {
        EnemyAI& h = creature({-6.0f + (i % 4) * 3.0f, 0, -4.0f + (i / 4) * 3.0f}, true);
        // The herd starts at x -6 to 3, so 30 m takes in both the home and the pond.
        h.wanderRadius = 30.0f;
        herd.push_back(&h);
    }
    glm::vec3 start = herd[0]->transform().position();
    EXPECT_EQ(trespasses(90.0, herd), 0);
    EXPECT_GT(glm::length(herd[0]->transform().position() - start), 1.0f) << "they wander";
    EXPECT_EQ(engine.system<CreatureWorld>().crowd()->activeCount(), 12);
    for (std::size_t i = 0; i < herd.size(); ++i)
        for (std::size_t j = i + 1; j < herd.size(); ++j)
            EXPECT_GT(glm::length(herd[i]->transform().position() - herd[j]->transform().position()), 0.5f);
}

TEST_F(Valley, TheMeshIsBuiltOncePerContent) {
    creature({0, 0, 0}, true);
    engine.runFrame(dt);
    const NavMesh* first = engine.system<CreatureWorld>().navMesh();
    ASSERT_NE(first, nullptr);
    EXPECT_GT(first->polygonCount(), 0);
    glm::vec3 out;
    EXPECT_FALSE(first->nearest({lake.x, -3, lake.y}, {2, 5, 2}, out)) << "no mesh in the pond";
    EXPECT_TRUE(first->nearest({5, 0, 5}, {2, 5, 2}, out));

    NavMeshInput in;
    in.terrain = engine.findObjectOfType<TerrainCollider>()->sharedHeightfield();
    in.origin = {-64, 0, -64};
    std::string error;
    // The counter is shared by the process, so only the difference matters. This input lacks the
    // scene's water level and home, so it needs a build of its own; the second call with equal
    // content returns the same mesh.
    int built = NavMesh::buildCount();
    auto a = NavMesh::cached(in, error);
    auto b = NavMesh::cached(in, error);
    EXPECT_EQ(a, b);
    EXPECT_EQ(NavMesh::buildCount(), built + 1);
    in.settings.waterLevel = waterLevel;
    // The same box as the home. The terrain has not changed, yet the new water level and obstacle
    // must lead to another mesh.
    in.obstacles.push_back({{-26, 0, -4}, {-18, 6, 4}});
    EXPECT_NE(NavMesh::cached(in, error).get(), a.get()) << "other content, other mesh";
}

// The bird 1 m away gives the hare cause to run, but without terrain there is no mesh to run on.
// It stays at exactly its start for 5 s, and the reason is logged once, not in each of the 300
// frames.
TEST(NavigationWithoutGround, GroundCreaturesStandStillAndSayWhy) {
    Engine engine;
    Log::capture().clear();
    GameObject& go = engine.createObject("Hare");
    go.setTag("Respawn");
    go.transform().setPosition({1, 0, 1});
    go.addComponent<EnemyAI>().flees = true;
    GameObject& b = engine.createObject("Bird");
    b.setTag("Player");
    b.transform().setPosition({2, 0, 1});
    for (int i = 0; i < 300; ++i)
        engine.runFrame(dt);
    EXPECT_EQ(go.transform().position(), glm::vec3(1, 0, 1));
    EXPECT_TRUE(Log::capture().contains("no navigation mesh"));
    EXPECT_EQ(Log::capture().count("no navigation mesh"), 1u);
}

} // namespace
} // namespace talon::test
