/*
 * Builds the ground's height grid on demand and shares it as an immutable object. Access goes
 * through sharedHeightfield(), which compares a snapshot of the fields with the one from the last
 * build and rebuilds when they differ. Each new grid raises revision_, which shape() passes on.
 */
#include "platform/physics/TerrainCollider.h"

#include "platform/core/Reflection.h"

namespace talon {

TerrainCollider::Inputs TerrainCollider::inputs() const {
    return Inputs{resolution, size, heights.size(), seed, amplitude, featureSize};
}

void TerrainCollider::build() const {
    if (!heights.empty())
        field_ = std::make_shared<const Heightfield>(resolution, resolution, size, heights);
    else
        field_ = std::make_shared<const Heightfield>(Heightfield::generate(
            resolution, size, amplitude, featureSize, static_cast<std::uint32_t>(seed)));
    built_ = inputs();
    forceRebuild_ = false;
    ++revision_;
}

const Heightfield& TerrainCollider::heightfield() const {
    // The reference lasts only while someone owns the grid, and a later rebuild replaces field_;
    // hold the shared pointer to keep a grid across edits.
    return *sharedHeightfield();
}

std::shared_ptr<const Heightfield> TerrainCollider::sharedHeightfield() const {
    if (!field_ || forceRebuild_ || !(inputs() == built_)) build();
    return field_;
}

void TerrainCollider::setHeightfield(const Heightfield& field) {
    resolution = field.resolutionX();
    size = field.size();
    heights = field.heights();
    field_ = std::make_shared<const Heightfield>(field);
    // Taken after the fields are assigned, so the next access finds them equal and keeps this
    // grid.
    built_ = inputs();
    forceRebuild_ = false;
    ++revision_;
}

void TerrainCollider::refresh() {
    forceRebuild_ = true;
}

ColliderShape TerrainCollider::shape() const {
    // Run first for its side effect: a pending rebuild changes revision_.
    sharedHeightfield();
    ColliderShape s;
    s.kind = ColliderShape::Kind::Terrain;
    s.revision = revision_;
    return s;
}

std::string TerrainCollider::shapeProblem() const {
    return heightfield().problem();
}

TALON_REGISTER(TerrainCollider) {
    r.base<Collider>();
    TALON_FIELD(resolution);
    TALON_FIELD(size);
    TALON_FIELD(heights);
    TALON_FIELD(seed);
    TALON_FIELD(amplitude);
    TALON_FIELD(featureSize);
}

} // namespace talon
