// Static ground from a heightfield whose grid starts at the object's origin. The
// heights come from the `heights` field (resolution x resolution values, row by row
// along X) or, when that is empty, from the seeded generator fields. A terrain is
// always static, even under a rigid body; it follows its transform.
//
// Edits to the fields are picked up on the next physics step (the height values
// themselves only on refresh() or setHeightfield(), since comparing them every step
// would cost more than it saves).
#pragma once
#include <memory>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/Heightfield.h"

namespace talon {

class TerrainCollider : public Collider {
    TALON_COMPONENT(TerrainCollider)
  public:
    int resolution = 65;
    glm::vec2 size{64.0f, 64.0f};
    std::vector<float> heights;
    // Generator, used while heights is empty.
    int seed = 1;
    float amplitude = 0.0f;
    float featureSize = 16.0f;

    // The grid physics uses; the renderer draws the same one.
    const Heightfield& heightfield() const;
    std::shared_ptr<const Heightfield> sharedHeightfield() const;
    // Replaces the fields with this grid.
    void setHeightfield(const Heightfield& field);
    // Rebuilds the grid from the fields.
    void refresh();

    ColliderShape shape() const override;
    std::string shapeProblem() const override;

  private:
    struct Inputs {
        int resolution = 0;
        glm::vec2 size{0.0f};
        std::size_t heightCount = 0;
        int seed = 0;
        float amplitude = 0.0f;
        float featureSize = 0.0f;
        bool operator==(const Inputs&) const = default;
    };
    Inputs inputs() const;
    void build() const;

    mutable std::shared_ptr<const Heightfield> field_;
    mutable Inputs built_;
    mutable std::uint64_t revision_ = 0;
    mutable bool forceRebuild_ = false;
};

} // namespace talon
