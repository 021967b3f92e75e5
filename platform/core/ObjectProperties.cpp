/*
 * Maps property names to a getter and, where the value can be changed, a setter, both speaking
 * JSON. Getters pass vectors and rotations through the codecs, so the caller's context decides
 * whether numbers are rounded. Setters check or convert the value first and touch the object only
 * once that has worked. Lookups return pointers into the constant table, so these stay valid and
 * callers share the same entries.
 */
#include "platform/core/ObjectProperties.h"

#include <array>

#include "platform/core/Layers.h"

namespace talon {

namespace {

Json vec3(const glm::vec3& v, const WriteContext& ctx) {
    return Codec<glm::vec3>::write(v, ctx);
}
Json euler(const glm::quat& q, const WriteContext& ctx) {
    return Codec<glm::quat>::write(q, ctx);
}
bool readVec3(const Json& j, glm::vec3& v) {
    return detail::readFloatArray(j, &v[0], 3);
}
bool readEuler(const Json& j, glm::quat& q) {
    // The rotation codec ignores its context and reports failure through its result, so an empty
    // one will do.
    ReadContext ctx;
    return Codec<glm::quat>::read(j, q, ctx);
}

// An entry with neither flag, such as "parent", can only be queried. "name" is Stored alone: it
// has a setter for loading, yet settable() is false for it.
constexpr unsigned kStoredSettable = ObjectProperty::Stored | ObjectProperty::Settable;
constexpr std::string_view kVector = "[x, y, z]";
constexpr std::string_view kEuler = "Euler degrees [x, y, z]";

// The size must equal the number of entries: a spare slot would compile as an entry with an empty
// name and a null getter.
const std::array<ObjectProperty, 12> kProperties{{
    {"name", ObjectProperty::Stored, "a text",
     [](const GameObject& go, const WriteContext&) -> Json { return go.name(); },
     [](GameObject& go, const Json& v) {
         if (!v.is_string()) return false;
         go.setName(v.get<std::string>());
         return true;
     }},
    {"tag", kStoredSettable, "a text",
     [](const GameObject& go, const WriteContext&) -> Json { return go.tag(); },
     [](GameObject& go, const Json& v) {
         if (!v.is_string()) return false;
         go.setTag(v.get<std::string>());
         return true;
     }},
    {"layer", kStoredSettable, "a number 0..31 or a layer name",
     [](const GameObject& go, const WriteContext&) -> Json { return go.layer(); },
     [](GameObject& go, const Json& v) {
         // A negative result is a refusal, and returning here leaves the current layer in place.
         int layer = Layers::fromJson(v);
         if (layer < 0) return false;
         go.setLayer(layer);
         return true;
     }},
    {"active", kStoredSettable, "a boolean",
     [](const GameObject& go, const WriteContext&) -> Json { return go.activeSelf(); },
     [](GameObject& go, const Json& v) {
         // Only a JSON true or false passes; the numbers 0 and 1 are refused.
         if (!v.is_boolean()) return false;
         go.setActive(v.get<bool>());
         return true;
     }},
    {"activeInHierarchy", 0, "a boolean",
     [](const GameObject& go, const WriteContext&) -> Json { return go.activeInHierarchy(); }, nullptr},
    {"position", ObjectProperty::Settable, kVector,
     [](const GameObject& go, const WriteContext& ctx) { return vec3(go.transform().position(), ctx); },
     [](GameObject& go, const Json& v) {
         // Read into a local because readVec3 stores elements as it goes: for [1, 2, null] it has
         // already written two numbers when it fails.
         glm::vec3 p;
         if (!readVec3(v, p)) return false;
         go.transform().setPosition(p);
         return true;
     }},
    {"rotation", ObjectProperty::Settable, kEuler,
     [](const GameObject& go, const WriteContext& ctx) { return euler(go.transform().rotation(), ctx); },
     [](GameObject& go, const Json& v) {
         glm::quat q;
         // The value arrives as Euler degrees and q is assigned only when all three numbers were
         // read.
         if (!readEuler(v, q)) return false;
         go.transform().setRotation(q);
         return true;
     }},
    {"localPosition", kStoredSettable, kVector,
     [](const GameObject& go, const WriteContext& ctx) { return vec3(go.transform().localPosition(), ctx); },
     [](GameObject& go, const Json& v) {
         glm::vec3 p;
         if (!readVec3(v, p)) return false;
         go.transform().setLocalPosition(p);
         return true;
     }},
    {"localRotation", kStoredSettable, kEuler,
     [](const GameObject& go, const WriteContext& ctx) { return euler(go.transform().localRotation(), ctx); },
     [](GameObject& go, const Json& v) {
         glm::quat q;
         if (!readEuler(v, q)) return false;
         go.transform().setLocalRotation(q);
         return true;
     }},
    {"localScale", kStoredSettable, kVector,
     [](const GameObject& go, const WriteContext& ctx) { return vec3(go.transform().localScale(), ctx); },
     [](GameObject& go, const Json& v) {
         glm::vec3 s;
         if (!readVec3(v, s)) return false;
         go.transform().setLocalScale(s);
         return true;
     }},
    {"parent", 0, "an object path",
     [](const GameObject& go, const WriteContext&) -> Json {
         const Transform* p = go.transform().parent();
         // An object without a parent answers null, which a reader can tell apart from any path.
         return p ? Json(p->gameObject().path()) : Json(nullptr);
     },
     nullptr},
    {"children", 0, "object paths",
     [](const GameObject& go, const WriteContext&) -> Json {
         Json a = Json::array();
         // A child being removed may still be in the transform's list, so it is filtered out here.
         for (Transform* c : go.transform().children())
             if (!c->gameObject().isRemoving()) a.push_back(c->gameObject().path());
         return a;
     },
     nullptr},
}};

} // namespace

std::span<const ObjectProperty> objectProperties() {
    return kProperties;
}

// Names match exactly, case included. "position" finds the world entry here, not the local one.
const ObjectProperty* findObjectProperty(std::string_view name) {
    for (const ObjectProperty& p : kProperties)
        if (p.name == name) return &p;
    return nullptr;
}

// When reading an older stored pose, ask this before findObjectProperty: both know "position" and
// "rotation", but only this one gives the local entries. "scale" has no table entry of its own, so
// it is found only here.
const ObjectProperty* legacyPoseKey(std::string_view key) {
    if (key == "position") return findObjectProperty("localPosition");
    if (key == "rotation") return findObjectProperty("localRotation");
    if (key == "scale") return findObjectProperty("localScale");
    return nullptr;
}

} // namespace talon
