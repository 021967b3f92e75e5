// Draws one procedural mesh with the object's transform. Shapes are unit sized and
// centred on the object (box 1 m, sphere 1 m across, capsule and cylinder 2 m tall
// with radius 0.5, cone 1 m tall on its base, plane 10 m square facing +Y); scale the
// object to size them. "Terrain" draws the TerrainCollider's heightfield of the same
// object; "Bird" (nose along +Z, wings along X) and "Creature" (a four-legged animal
// standing at y = 0 facing +Z) are low-poly figures assembled from parts.
#pragma once
#include "platform/render/Renderer.h"

namespace talon {

enum class MeshKind { Box, Sphere, Capsule, Cylinder, Cone, Plane, Terrain, Bird, Creature };

class MeshRenderer final : public Renderer {
    TALON_COMPONENT(MeshRenderer)
  public:
    MeshKind mesh = MeshKind::Box;
};

template <> struct EnumNames<MeshKind> {
    static constexpr std::array names{"Box",   "Sphere",  "Capsule", "Cylinder", "Cone",
                                      "Plane", "Terrain", "Bird",    "Creature"};
};

} // namespace talon
