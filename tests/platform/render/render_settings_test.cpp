// Render records from scene files, and the fog curve.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"

using namespace talon;

namespace {

TEST(RenderSettingsTest, SceneFilesSetEveryRenderField) {
    Engine engine;
    // Emptying the captured log first keeps lines of earlier tests out of the failure message
    // below.
    Log::capture().clear();
    Json doc = Json::parse(R"({"name": "Look", "objects": [
      {"name": "Sky", "components": [{"type": "RenderSettings", "fogMode": "Exponential", "fogDensity": 0.05,
        "skyTopColor": [0.1, 0.2, 0.3], "sunDirection": [0, -1, 0]}]},
      {"name": "Eye", "tag": "MainCamera", "components": [{"type": "Camera", "fieldOfView": 35, "farClipPlane": 500}]},
      {"name": "Hawk", "components": [{"type": "MeshRenderer", "mesh": "Bird",
        "material": {"color": [0.5, 0.25, 0.1, 1], "unlit": true}}]}
    ]})");
    ASSERT_TRUE(engine.scenes().loadSceneFromJson(doc, "Look"));
    EXPECT_EQ(engine.scenes().lastLoadErrors(), 0u) << ::testing::PrintToString(Log::capture().lines());

    const RenderSettings& s = RenderSettings::active();
    // The address shows which component active() picked: the one on the Sky object, not a set of
    // defaults.
    EXPECT_EQ(&s.gameObject(), engine.findByName("Sky"));
    EXPECT_EQ(s.fogMode, FogMode::Exponential);
    EXPECT_FLOAT_EQ(s.skyTopColor.z, 0.3f);
    // An assertion, because the next lines follow the pointer.
    ASSERT_NE(Camera::main(), nullptr);
    EXPECT_FLOAT_EQ(Camera::main()->fieldOfView, 35.0f);
    EXPECT_FLOAT_EQ(Camera::main()->farClipPlane, 500.0f);
    auto* mr = engine.findByName("Hawk")->getComponent<MeshRenderer>();
    ASSERT_NE(mr, nullptr);
    EXPECT_EQ(mr->mesh, MeshKind::Bird);
    EXPECT_FLOAT_EQ(mr->material.color.g, 0.25f);
    EXPECT_TRUE(mr->material.unlit);
    EXPECT_TRUE(mr->isVisible());
    engine.findByName("Hawk")->setActive(false);
    // The renderer itself was not touched; its object going inactive is enough to make it
    // invisible.
    EXPECT_FALSE(mr->isVisible());

    // Without a RenderSettings in the scene the defaults apply.
    engine.findByName("Sky")->setActive(false);
    EXPECT_NE(&RenderSettings::active(), &s);
    EXPECT_TRUE(RenderSettings::active().fog);
}

TEST(RenderSettingsTest, FogAmountByMode) {
    RenderSettings s;
    s.fogStartDistance = 10.0f;
    s.fogEndDistance = 30.0f;
    s.fogDensity = 0.1f;
    // Linear fog runs from 10 to 30, so a distance of 20 gives (20 - 10) / (30 - 10) = 0.5, with 0
    // before the start and 1 past the end. Exponential at 10 has 0.1 * 10 = 1 in the exponent. The
    // squared mode gives the same there, but at 20 the product is 2 and its square 4.
    struct Case {
        FogMode mode;
        bool on;
        float distance;
        float expected;
    } cases[] = {
        {FogMode::Linear, true, 5.0f, 0.0f},
        {FogMode::Linear, true, 20.0f, 0.5f},
        {FogMode::Linear, true, 100.0f, 1.0f},
        {FogMode::Exponential, true, 10.0f, 1.0f - std::exp(-1.0f)},
        {FogMode::ExponentialSquared, true, 10.0f, 1.0f - std::exp(-1.0f)},
        {FogMode::ExponentialSquared, true, 20.0f, 1.0f - std::exp(-4.0f)},
        {FogMode::Linear, false, 100.0f, 0.0f},
    };
    for (const Case& c : cases) {
        s.fogMode = c.mode;
        // The last case switches fog off at distance 100, where the linear mode would otherwise
        // give 1.
        s.fog = c.on;
        EXPECT_NEAR(s.fogAmount(c.distance), c.expected, 1e-5f)
            << EnumNames<FogMode>::names[static_cast<int>(c.mode)] << " at " << c.distance;
    }
    // End before start: a wall at the end distance.
    s.fog = true;
    s.fogMode = FogMode::Linear;
    // The start is now 50 and the end still 30, so the usual division would have a negative span.
    // The distances 29 and 31 lie just either side of the end and must give exactly 0 and 1.
    s.fogStartDistance = 50.0f;
    EXPECT_EQ(s.fogAmount(29.0f), 0.0f);
    EXPECT_EQ(s.fogAmount(31.0f), 1.0f);
}

} // namespace
