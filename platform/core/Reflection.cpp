/*
 * Holds the component types by name and answers lookups that follow base types by name, from the
 * derived type upwards. Registration fills the TypeInfo that declare returns; loaders and tools
 * then find a type and use the functions stored in its fields and methods. The helpers here
 * convert float arrays and rotations to and from JSON for the codecs.
 */
#include "platform/core/Reflection.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/Transform.h"

namespace talon {

namespace detail {
std::string jsonKind(const Json& j) {
    switch (j.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "an integer";
    case Json::value_t::number_float:
        return "a number";
    case Json::value_t::string:
        return "a text";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::object:
        return "an object";
    default:
        return "a value";
    }
}
bool readFloatArray(const Json& j, float* out, int n) {
    if (!j.is_array() || static_cast<int>(j.size()) != n) return false;
    for (int i = 0; i < n; ++i) {
        if (!j[i].is_number()) return false;
        double d = j[i].get<double>();
        // Written as a negated <= so that NaN fails too. A number such as 1e39 is refused before
        // the cast, since it does not fit a float.
        if (!(std::abs(d) <= std::numeric_limits<float>::max())) return false;
        out[i] = static_cast<float>(d);
    }
    return true;
}
Json writeFloatArray(const float* v, int n, bool exact) {
    Json a = Json::array();
    for (int i = 0; i < n; ++i) {
        double d = static_cast<double>(v[i]);
        // The float 0.1 widens to about 0.100000001; rounding to five places gives 0.1 again.
        if (!exact) d = std::round(d * 1e5) / 1e5;
        // A value such as -0.000001 rounds to -0.0, which compares equal to 0.0 and is replaced by
        // it.
        if (d == 0.0) d = 0.0; // no "-0"
        a.push_back(d);
    }
    return a;
}
} // namespace detail

Json WriteContext::ref(const GameObject* go) const {
    if (!go) return nullptr;
    // A caller's own naming takes precedence over the object's path.
    if (reference) return reference(go);
    return go->path();
}

Json Codec<glm::quat>::write(const glm::quat& q, const WriteContext& ctx) {
    glm::vec3 e = Transform::toEuler(q);
    return detail::writeFloatArray(&e[0], 3, ctx.exact);
}
bool Codec<glm::quat>::read(const Json& j, glm::quat& q, ReadContext&) {
    glm::vec3 e;
    if (!detail::readFloatArray(j, &e[0], 3)) return false;
    q = Transform::euler(e);
    return true;
}

Registry& Registry::instance() {
    static Registry r;
    return r;
}

TypeInfo& Registry::declare(std::string name) {
    // Declaring a name again returns the same TypeInfo. Each sits behind a unique_ptr in a map, so
    // references to it survive later declarations.
    auto& slot = types_[name];
    if (!slot) {
        slot = std::make_unique<TypeInfo>();
        slot->name = std::move(name);
    }
    return *slot;
}

const TypeInfo* Registry::find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second.get();
}

std::vector<const FieldInfo*> Registry::fields(const TypeInfo& t) const {
    // Base fields first, in declaration order; a derived field of the same name wins.
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* c = &t; c; c = c->base.empty() ? nullptr : find(c->base)) {
        // Stops if the base names form a loop. A base that is not registered also ends the walk,
        // because find gives nullptr.
        if (std::find(chain.begin(), chain.end(), c) != chain.end()) break;
        chain.push_back(c);
    }
    std::vector<const FieldInfo*> out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const FieldInfo& f : (*it)->fields) {
            auto same =
                std::find_if(out.begin(), out.end(), [&](const FieldInfo* o) { return o->name == f.name; });
            // Replacing in place keeps the base's position: base fields enabled, a and derived
            // fields enabled, b give enabled, a, b, with enabled taken from the derived type.
            if (same != out.end())
                *same = &f;
            else
                out.push_back(&f);
        }
    return out;
}

const FieldInfo* Registry::field(const TypeInfo& t, std::string_view name) const {
    // Starts at the derived type, so its field hides a base field of the same name, in agreement
    // with fields.
    for (const TypeInfo* c = &t; c; c = c->base.empty() ? nullptr : find(c->base))
        for (const FieldInfo& f : c->fields)
            if (f.name == name) return &f;
    return nullptr;
}

const MethodInfo* Registry::method(const TypeInfo& t, std::string_view name) const {
    for (const TypeInfo* c = &t; c; c = c->base.empty() ? nullptr : find(c->base))
        for (const MethodInfo& m : c->methods)
            if (m.name == name) return &m;
    return nullptr;
}

const StaticInfo* Registry::staticField(const TypeInfo& t, std::string_view name) const {
    for (const StaticInfo& s : t.statics)
        if (s.name == name) return &s;
    return nullptr;
}

const TypeInfo* Registry::typeOf(const Component& c) const {
    // Gives nullptr when the component's type name was never declared.
    return find(c.typeName());
}

std::vector<std::string> Registry::typeNames() const {
    std::vector<std::string> out;
    // The map is ordered by key, so the names come out sorted whatever the order of registration.
    for (auto& [k, v] : types_)
        out.push_back(k);
    return out;
}

} // namespace talon
