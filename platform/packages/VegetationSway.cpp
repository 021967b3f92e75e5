/*
 * Gathers the wind from a named scene object into a plain Wind value, reading the record's fields
 * through reflection. current() returns early with blowing false when the zone, its record or the
 * record's type is not found, or the zone is inactive.
 */
#include "platform/packages/VegetationSway.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"

namespace talon {

namespace {

float number(const Component& record, const TypeInfo& type, std::string_view name, float fallback) {
    const FieldInfo* f = Registry::instance().field(type, name);
    // A field that is missing, unreadable or not a number gives the fallback.
    if (!f || !f->get) return fallback;
    Json v = f->get(record, WriteContext{});
    return v.is_number() ? v.get<float>() : fallback;
}

} // namespace

Wind VegetationSway::current(const Engine& engine) {
    Wind w;
    GameObject* zone = engine.findByName("FV_WindZone");
    if (!zone || !zone->activeInHierarchy()) return w;
    Component* record = zone->getComponentByName("FV_Wind");
    const TypeInfo* type = record ? Registry::instance().typeOf(*record) : nullptr;
    if (!type) return w;
    w.blowing = true;
    w.intensity = number(*record, *type, "Wind_Intensity", 0.0f);
    w.angleMultiplier = number(*record, *type, "Angle_Multipler", 0.0f);
    w.shakeDistance = number(*record, *type, "Shake_Distance", 0.0f);
    // The zone's forward, laid flat, is where the wind blows.
    glm::vec3 f = zone->transform().forward();
    glm::vec2 flat(f.x, f.z);
    // A zone facing straight up or down has no flat direction to normalize, so the default (1, 0)
    // stays.
    if (glm::length(flat) > 1e-4f) w.direction = glm::normalize(flat);
    w.time = static_cast<float>(engine.time().time);
    return w;
}

TALON_REGISTER(VegetationSway) {
    TALON_FIELD(bend);
}

} // namespace talon
