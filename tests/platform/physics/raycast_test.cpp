/*
 * Casts rays into small scenes and compares the hits with positions worked out by hand. The scenes
 * cover the nearest hit, layer and trigger filters, compound bodies, terrain, scaled shapes and
 * rejected terrain data. Most queries run straight after the objects are made, with no step
 * between, so new colliders must be visible to a ray at once. Steps are run where a test is about
 * what the simulation picks up later, such as a changed scale or repaired heights.
 */
#include <cmath>

#include "PhysicsFixture.h"

using namespace talon;
using namespace talon::testing;

namespace {

struct RaycastTest : PhysicsTest {};

// Compares by the length of the difference, so tol is a distance in space and not a limit per
// axis. A NaN in either vector fails, because the comparison is then false.
void expectNear(const glm::vec3& a, const glm::vec3& b, float tol) {
    EXPECT_LT(glm::length(a - b), tol)
        << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
}

} // namespace

TEST_F(RaycastTest, RayHitsTheNearestColliderWithPointAndNormal) {
    GameObject& near = object("near", glm::vec3(5, 0, 0));
    BoxCollider& nearBox = box(near);
    GameObject& mid = object("mid", glm::vec3(10, 0, 0));
    SphereCollider& midSphere = sphere(mid, 1.0f);
    GameObject& far = object("far", glm::vec3(15, 0, 0));
    far.transform().setEulerAngles(glm::vec3(0, 45, 0));
    BoxCollider& farBox = box(far, glm::vec3(2.0f));

    auto hit = Physics::Raycast(glm::vec3(0), glm::vec3(2, 0, 0)); // length of the direction does not matter
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider.get(), &nearBox);
    expectNear(hit->point, glm::vec3(4.5f, 0, 0), 1e-3f);
    expectNear(hit->normal, glm::vec3(-1, 0, 0), 1e-3f);
    // The unit box at x = 5 has its near face at 4.5. The direction has length 2, yet the distance
    // is in world units and not in multiples of the direction.
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);

    // The face is 4.5 away, so a limit of 4.4 ends just before it. The last of these three rays
    // has no direction at all and must give no hit.
    EXPECT_FALSE(Physics::Raycast(glm::vec3(0), glm::vec3(1, 0, 0), 4.4f)) << "too short";
    EXPECT_FALSE(Physics::Raycast(glm::vec3(0), glm::vec3(-1, 0, 0)));
    EXPECT_FALSE(Physics::Raycast(glm::vec3(0), glm::vec3(0)));

    // Off the first box's edge: the sphere, hit 0.6 above the axis.
    hit = Physics::Raycast(glm::vec3(0, 0.6f, 0), glm::vec3(1, 0, 0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider.get(), &midSphere);
    // At height 0.6 the unit sphere's surface is sqrt(1 - 0.36) = 0.8 before its centre, so the
    // hit is at x = 9.2 and the normal is (-0.8, 0.6, 0).
    float dx = std::sqrt(1.0f - 0.36f);
    expectNear(hit->point, glm::vec3(10 - dx, 0.6f, 0), 2e-3f);
    expectNear(hit->normal, glm::vec3(-dx, 0.6f, 0), 2e-3f);

    // Above the others: a face of the box turned by 45 degrees.
    hit = Physics::Raycast(glm::vec3(0, 0.9f, 0.5f), glm::vec3(1, 0, 0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider.get(), &farBox);
    expectNear(hit->normal, glm::normalize(glm::vec3(-1, 0, 1)), 1e-3f);
    // The turned box of side 2 has its front edge at 15 - 1.414 = 13.586. At z = 0.5 the 45 degree
    // face lies 0.5 further on, at 14.086. The sphere is missed because 0.9² + 0.5² = 1.06 is more
    // than its radius squared.
    expectNear(hit->point, glm::vec3(15 - std::sqrt(2.0f) + 0.5f, 0.9f, 0.5f), 2e-3f);

    auto all = Physics::RaycastAll(glm::vec3(0), glm::vec3(1, 0, 0));
    // One hit per collider, nearest first, although the sphere and the far box lie behind the near
    // one.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].collider.get(), &nearBox);
    EXPECT_EQ(all[1].collider.get(), &midSphere);
    EXPECT_EQ(all[2].collider.get(), &farBox);
    EXPECT_NEAR(all[1].distance, 9.0f, 1e-3f);
}

TEST_F(RaycastTest, LayersAndTriggersFilterHits) {
    GameObject& glass = object("glass", glm::vec3(3, 0, 0));
    box(glass);
    glass.setLayer(Layers::IgnoreRaycast);
    GameObject& zone = object("zone", glm::vec3(6, 0, 0));
    BoxCollider& zoneBox = box(zone, glm::vec3(1.0f), true);
    GameObject& wall = object("wall", glm::vec3(9, 0, 0));
    BoxCollider& wallBox = box(wall);
    GameObject& enemy = object("enemy", glm::vec3(12, 0, 0));
    BoxCollider& enemyBox = box(enemy);
    enemy.setLayer(Layers::nameToLayer("Enemy"));

    auto hit = Physics::Raycast(glm::vec3(0), glm::vec3(1, 0, 0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider.get(), &zoneBox) << "the default mask skips Ignore Raycast; triggers are hit";

    Physics::queriesHitTriggers = false;
    hit = Physics::Raycast(glm::vec3(0), glm::vec3(1, 0, 0));
    // The flag is shared by all queries, so it is put back before the assertion. A failing ASSERT
    // returns from the test and would leave it false for the tests that follow.
    Physics::queriesHitTriggers = true;
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider.get(), &wallBox);

    hit = Physics::Raycast(glm::vec3(0), glm::vec3(1, 0, 0), Physics::Infinity, Layers::DefaultRaycastMask,
                           TriggerQuery::Ignore);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider.get(), &wallBox);

    // Naming the layer finds the glass, so it was the default mask that passed over it and not a
    // missing collider.
    hit = Physics::Raycast(glm::vec3(0), glm::vec3(1, 0, 0), Physics::Infinity,
                           Layers::mask({"Ignore Raycast"}));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject().name(), "glass");

    // The zone at 6 and the wall at 9 stand in front, but their layer is not in the mask, so the
    // ray goes on to 12.
    hit = Physics::Raycast(glm::vec3(0), glm::vec3(1, 0, 0), Physics::Infinity, Layers::mask({"Enemy"}));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider.get(), &enemyBox);
}

// The parts of a body: a ray names the part it meets, not just the body.
TEST_F(RaycastTest, RayNamesThePartOfABodyItHits) {
    GameObject& root = object("creature", glm::vec3(0, 0, 0));
    body(root, false, false);
    BoxCollider& torso = box(root, glm::vec3(2, 1, 1));
    GameObject& head = object("head", glm::vec3(0), &root.transform());
    head.transform().setLocalPosition(glm::vec3(2, 0.5f, 0));
    SphereCollider& headSphere = sphere(head, 0.5f);
    head.setLayer(Layers::nameToLayer("Enemy"));

    auto hit = Physics::Raycast(glm::vec3(2, 5, 0), glm::vec3(0, -1, 0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider.get(), &headSphere);
    // The head has no Rigidbody of its own; the hit reports the one on its parent.
    EXPECT_EQ(hit->rigidbody(), root.getComponent<Rigidbody>());
    // The head's centre is at height 0.5 and its radius is 0.5, so its top is at 1. The torso ends
    // at x = 1 and is not under this ray.
    expectNear(hit->point, glm::vec3(2, 1, 0), 1e-3f);
    hit = Physics::Raycast(glm::vec3(0, 5, 0), glm::vec3(0, -1, 0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider.get(), &torso);
    hit = Physics::Raycast(glm::vec3(2, 5, 0), glm::vec3(0, -1, 0), Physics::Infinity,
                           Layers::mask({"Default"}));
    EXPECT_FALSE(hit) << "the head's layer is masked out, the torso is not below";

    // Starting inside a collider does not report it.
    hit = Physics::Raycast(glm::vec3(0, 0, 0), glm::vec3(0, -1, 0), 10.0f);
    EXPECT_FALSE(hit);
}

// Rays down onto a terrain meet it at the heightfield's height, also where a cell's two
// triangles meet, under translation and scale.
TEST_F(RaycastTest, RayMeetsTerrainAtItsHeight) {
    struct Case {
        glm::vec3 origin;
        glm::vec3 scale;
    };
    for (const Case& c :
         {Case{glm::vec3(-50, -3, -40), glm::vec3(1)}, Case{glm::vec3(10, 2, 5), glm::vec3(2, 0.5f, 1.5f)}}) {
        GameObject& ground = object("ground", c.origin);
        ground.transform().setLocalScale(c.scale);
        auto& terrain = ground.addComponent<TerrainCollider>();
        // The resolution counts samples along a side, so 65 of them make 64 cells of 100 / 64 =
        // 1.5625 by 80 / 64 = 1.25. The probe steps below are not multiples of these, so the rays
        // fall at varied places within the cells.
        terrain.resolution = 65;
        terrain.size = glm::vec2(100.0f, 80.0f);
        terrain.amplitude = 12.0f;
        terrain.featureSize = 10.0f;
        terrain.seed = 42;
        const Heightfield& f = terrain.heightfield();
        ASSERT_TRUE(f.valid());
        // A nearly flat terrain would pass the height checks without proving much, so some relief
        // is required first.
        EXPECT_GT(f.maxHeight() - f.minHeight(), 3.0f);
        int checked = 0;
        for (float lx = 0.3f; lx < 100.0f; lx += 7.37f)
            for (float lz = 0.2f; lz < 80.0f; lz += 5.91f) {
                glm::vec3 top = ground.transform().transformPoint(glm::vec3(lx, 50.0f, lz));
                auto hit = Physics::Raycast(top, glm::vec3(0, -1, 0));
                ASSERT_TRUE(hit) << lx << ", " << lz;
                EXPECT_EQ(hit->collider.get(), &terrain);
                // The ground is scaled and moved but not turned, so a local height of 4 in the
                // second case is 2 + 0.5 * 4 = 4 in the world.
                float expected = c.origin.y + c.scale.y * f.heightAt(lx, lz);
                ASSERT_NEAR(hit->point.y, expected, 2e-3f) << lx << ", " << lz;
                // Normals take the inverse of the scale. Multiplying by it would tilt them the
                // wrong way when the axes differ, as in the second case.
                glm::vec3 n = glm::normalize(f.normalAt(lx, lz) / c.scale);
                EXPECT_GT(glm::dot(hit->normal, n), 0.9999f);
                ++checked;
            }
        // The loops give 14 by 14 = 196 probes, so this catches loops that were cut short.
        EXPECT_GT(checked, 150);
        // Endless ray from far above.
        auto hit =
            Physics::Raycast(ground.transform().transformPoint(glm::vec3(50, 5000, 40)), glm::vec3(0, -1, 0));
        ASSERT_TRUE(hit);
        // The tolerance is wider than above: near 5000 neighbouring floats are already about
        // 0.0005 apart.
        EXPECT_NEAR(hit->point.y, c.origin.y + c.scale.y * f.heightAt(50, 40), 5e-3f);
        // The two grounds overlap in x and z, so the first one has to go before the second is
        // probed.
        engine.destroyImmediate(ground);
    }
}

// The transform's scale applies: boxes per axis, spheres and capsules by their widest axis.
TEST_F(RaycastTest, ScaleAppliesToShapesAndBounds) {
    GameObject& parent = object("parent", glm::vec3(0, 0, 10));
    parent.transform().setLocalScale(glm::vec3(2, 1, 1));
    GameObject& crate = object("crate", glm::vec3(0), &parent.transform());
    crate.transform().setLocalScale(glm::vec3(1, 3, 1));
    BoxCollider& b = box(crate);
    b.center = glm::vec3(0.5f, 0, 0);
    GameObject& ball = object("ball", glm::vec3(10, 0, 0));
    ball.transform().setLocalScale(glm::vec3(1, 4, 2));
    SphereCollider& s = sphere(ball, 0.5f);

    Bounds bb = b.bounds();
    // Parent and child scales multiply to (2, 3, 1). The centre offset is scaled too, 0.5 * 2 = 1,
    // so the box runs from 0 to 2 in x and 1.5 either way in y.
    expectNear(bb.min, glm::vec3(0, -1.5f, 9.5f), 1e-3f);
    expectNear(bb.max, glm::vec3(2, 1.5f, 10.5f), 1e-3f);
    auto hit = Physics::Raycast(glm::vec3(5, 0, 10), glm::vec3(-1, 0, 0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider.get(), &b);
    EXPECT_NEAR(hit->point.x, 2.0f, 1e-3f);
    hit = Physics::Raycast(glm::vec3(10, 10, 0), glm::vec3(0, -1, 0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider.get(), &s);
    // The widest scale, 4, gives a radius of 0.5 * 4 = 2, which puts the top at 2.
    EXPECT_NEAR(hit->point.y, 2.0f, 1e-3f);

    // A scale changed later applies from the next step.
    crate.transform().setLocalScale(glm::vec3(1, 1, 1));
    steps(1);
    // The half height drops from 1.5 to 0.5, while x still ends at 2 because the parent's scale is
    // unchanged.
    expectNear(b.bounds().max, glm::vec3(2, 0.5f, 10.5f), 1e-3f);
}

// Bad terrain data is reported once and collides with nothing; the grid says why.
TEST_F(RaycastTest, BadTerrainIsLoggedOnceAndLeftOut) {
    GameObject& ground = object("ground");
    auto& terrain = ground.addComponent<TerrainCollider>();
    terrain.resolution = 4;
    terrain.size = glm::vec2(3.0f);
    terrain.heights = {0, 0, 0, 0, 0, 0, 0, 0, 0}; // nine values for a 4 x 4 grid
    steps(10);
    // The faulty grid stays in place for ten steps, but only one line may appear.
    EXPECT_EQ(Log::capture().count("the grid needs 16"), 1u);
    EXPECT_FALSE(terrain.inSimulation());
    EXPECT_FALSE(Physics::Raycast(glm::vec3(1, 5, 1), glm::vec3(0, -1, 0)));
    EXPECT_FALSE(terrain.heightfield().valid());

    // A new problem is a new report.
    terrain.heights.assign(16, 1.0f);
    // Going from nine values to sixteen is noticed without refresh(). Changing a single value, as
    // done further down, is not.
    terrain.heights[5] = NAN;
    steps(10);
    EXPECT_EQ(Log::capture().count("height is not finite"), 1u);
    EXPECT_FALSE(terrain.inSimulation());
    terrain.heights[5] = 1.0f;
    steps(1);
    EXPECT_FALSE(terrain.inSimulation()) << "edits to the values wait for refresh()";
    terrain.refresh();
    steps(1);
    EXPECT_TRUE(terrain.inSimulation());
    // Samples are 1 unit apart here, so this point is in the middle cell, which has the repaired
    // sample 5 as a corner.
    auto hit = Physics::Raycast(glm::vec3(1.5f, 5, 1.5f), glm::vec3(0, -1, 0));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, 1.0f, 1e-3f);
}
