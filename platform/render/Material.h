// How a surface looks: a colour (alpha below 1 blends) and whether light and fog act
// on it. Scene files write it as a record: {"color": [r, g, b, a], "unlit": false}.
#pragma once
#include <string>

#include <glm/glm.hpp>

#include "platform/core/Reflection.h"

namespace talon {

struct Material {
    static constexpr const char* recordName = "Material";
    std::string name;
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    // Emitted colour added after lighting (glowing markers, water highlights).
    glm::vec3 emission{0.0f};
    // Drawn at full colour with no light or fog (icons, markers).
    bool unlit = false;

    static void reflect(RecordFields<Material>& f) {
        f.field("name", &Material::name);
        f.field("color", &Material::color);
        f.field("emission", &Material::emission);
        f.field("unlit", &Material::unlit);
    }
};

} // namespace talon
