/*
 * Loads a scene from inline JSON, runs one physics step, then looks the objects up by name and
 * checks that the authored values took effect. Some checks read component fields back. Others look
 * at the result in the simulation: how far a body moved and where rays meet the shapes.
 */
#include <nlohmann/json.hpp>

#include "PhysicsFixture.h"
#include "platform/core/SceneManager.h"

using namespace talon;
using namespace talon::testing;

namespace {
struct SceneFileTest : PhysicsTest {};
} // namespace

// Scene files author every physics component by its field names.
TEST_F(SceneFileTest, PhysicsComponentsLoadFromASceneFile) {
    Json doc = Json::parse(R"({"name": "Field", "objects": [
        {"name": "ground", "localPosition": [-8, 0, -8], "components": [
            {"type": "TerrainCollider", "resolution": 17, "size": [16, 16], "amplitude": 2, "featureSize": 4, "seed": 5}]},
        {"name": "crate", "localPosition": [0, 10, 0], "components": [
            {"type": "BoxCollider", "size": [1, 2, 1], "center": [0, 0.5, 0]},
            {"type": "Rigidbody", "mass": 2, "drag": 0, "useGravity": false, "isKinematic": false,
             "constraints": 112, "velocity": [1, 0, 0]}]},
        {"name": "zone", "localPosition": [0, 10, 0], "components": [
            {"type": "SphereCollider", "isTrigger": true, "radius": 3}]},
        {"name": "pole", "localPosition": [5, 10, 0], "components": [
            {"type": "CapsuleCollider", "radius": 0.2, "height": 3, "direction": 2, "enabled": false}]}
    ]})");
    ASSERT_TRUE(engine.scenes().loadSceneFromJson(doc, "Field"));
    steps(1);
    // A successful load is not enough here: the log must also hold neither of these phrases.
    EXPECT_FALSE(Log::capture().contains("unknown field"));
    EXPECT_FALSE(Log::capture().contains("expects"));

    auto* crate = engine.findByName("crate");
    ASSERT_TRUE(crate);
    auto* rb = crate->getComponent<Rigidbody>();
    EXPECT_FLOAT_EQ(rb->mass, 2.0f);
    EXPECT_TRUE(rb->freezeRotation());
    // One step at 1 m/s without drag covers 0.02 m. The height stays at 10 because the scene turns
    // gravity off for this body.
    EXPECT_NEAR(crate->transform().position().x, 0.02f, 1e-4f) << "the authored velocity moves it";
    EXPECT_NEAR(crate->transform().position().y, 10.0f, 1e-4f);
    // The zone's sphere surrounds the crate and reaches up to about y 13, so without
    // TriggerQuery::Ignore the ray could stop there first. The crate's top is 10 + 0.5 (center) +
    // 1 (half of size y) = 11.5.
    auto hit = Physics::Raycast(glm::vec3(0.2f, 20, 0), glm::vec3(0, -1, 0), Physics::Infinity,
                                Layers::DefaultRaycastMask, TriggerQuery::Ignore);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, 11.5f, 1e-3f) << "center and size";

    auto* zone = engine.findByName("zone");
    EXPECT_TRUE(zone->getComponent<SphereCollider>()->isTrigger);
    auto* pole = engine.findByName("pole")->getComponent<CapsuleCollider>();
    EXPECT_EQ(pole->direction, 2);
    EXPECT_FALSE(pole->inSimulation()) << "authored disabled";

    auto* terrain = engine.findByName("ground")->getComponent<TerrainCollider>();
    const Heightfield& f = terrain->heightfield();
    EXPECT_EQ(f.resolutionX(), 17);
    EXPECT_GT(f.maxHeight(), f.minHeight());
    // The ground's origin is at (-8, 0, -8), so world (-4, -4) is (4, 4) in the heightfield's own
    // frame, and heights need no offset.
    hit = Physics::Raycast(glm::vec3(-4, 20, -4), glm::vec3(0, -1, 0));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, f.heightAt(4, 4), 1e-3f);
}
