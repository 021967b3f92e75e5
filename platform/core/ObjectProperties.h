// The properties every scene object has, in one table that the scene loader, the
// serialiser, the driver and the inspector share.
//
// Two readings of the pose, one name each:
//   "position", "rotation"                         in the world
//   "localPosition", "localRotation", "localScale" relative to the parent
// Scene files and templates store the local pose. Files written before the local pose
// had its own names spell it "position", "rotation" and "scale"; the loader still reads
// those as the local pose (see legacyPoseKey), and the serialiser never writes them.
#pragma once
#include <span>
#include <string>
#include <string_view>

#include "platform/core/Reflection.h"

namespace talon {

struct ObjectProperty {
    enum Flags : unsigned {
        Stored = 1u << 0,   // read from scene files and templates, written by the serialiser
        Settable = 1u << 1, // the driver may set it
    };
    std::string_view name;
    unsigned flags;
    // What a value must be, for error lines: "<name> expects <expects>".
    std::string_view expects;
    Json (*get)(const GameObject& go, const WriteContext& ctx);
    // False when the value has the wrong type or range; the object is left as it was.
    bool (*set)(GameObject& go, const Json& value);

    bool stored() const { return (flags & Stored) != 0; }
    bool settable() const { return set && (flags & Settable) != 0; }
};

std::span<const ObjectProperty> objectProperties();
const ObjectProperty* findObjectProperty(std::string_view name);

// The stored property an older scene file's key stands for ("position" -> "localPosition"),
// or nullptr when the key is not such a spelling.
const ObjectProperty* legacyPoseKey(std::string_view key);

} // namespace talon
