// The play scene's world as it is drawn: the terrain's shading turns smoothly, with no
// fold where the light jumps from one side of a line to the other.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/render/Mesh.h"
#include "platform/runtime/Driver.h"
#include "platform/runtime/Runtime.h"

namespace talon::test {
namespace {

// Neighbouring samples lie 8 m apart; the steepest turn of the hills between two of
// them stays well under this, and a fold (two slopes meeting along a line, such as
// the mountains round the valley meeting at a corner) is far over it.
constexpr float maxTurnDegrees = 25.0f;

TEST(WorldLook, TheTerrainsShadingHasNoFold) {
    Runtime rt(RuntimeOptions::forTests());
    Driver driver(rt);
    ASSERT_TRUE(driver.handle({{"cmd", "load"}, {"scene", "GamePlay"}}).value("ok", false));
    GameObject* ground = rt.engine().findByPath("Terrain");
    ASSERT_NE(ground, nullptr);
    auto* terrain = ground->getComponent<TerrainCollider>();
    ASSERT_NE(terrain, nullptr);
    const Heightfield& field = terrain->heightfield();
    ASSERT_TRUE(field.valid());
    Mesh mesh = Mesh::terrain(field);
    const int nx = field.resolutionX(), nz = field.resolutionZ();
    ASSERT_EQ(mesh.vertices.size(), static_cast<std::size_t>(nx * nz));
    auto normal = [&](int ix, int iz) {
        return mesh.vertices[static_cast<std::size_t>(iz * nx + ix)].normal;
    };
    float worst = 0.0f;
    glm::ivec2 where{0};
    for (int iz = 0; iz + 1 < nz; ++iz)
        for (int ix = 0; ix + 1 < nx; ++ix)
            for (glm::ivec2 to :
                 {glm::ivec2(ix + 1, iz), glm::ivec2(ix, iz + 1), glm::ivec2(ix + 1, iz + 1)}) {
                float c = std::clamp(glm::dot(normal(ix, iz), normal(to.x, to.y)), -1.0f, 1.0f);
                float turn = glm::degrees(std::acos(c));
                if (turn > worst) {
                    worst = turn;
                    where = {ix, iz};
                }
            }
    EXPECT_LT(worst, maxTurnDegrees) << "at sample " << where.x << ", " << where.y;
}

} // namespace
} // namespace talon::test
