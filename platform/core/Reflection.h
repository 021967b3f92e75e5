// The one registry of component types: their names, fields and public operations.
// The scene loader, the driver and the inspector all read it; nothing else repeats it.
//
//   TALON_REGISTER(QuestManager) {
//       TALON_FIELD(currentQuest);
//       TALON_METHOD(StartGame);
//       TALON_STATIC(ins);
//   }
//
// Each name is the member's own; TALON_FIELD(m, FieldFlag::ReadOnly) adds flags. The body may name private
// members: TALON_COMPONENT makes it a friend. An overloaded operation, a name other than the member's or an
// accessor pair goes through r.method / r.addMethod / r.property by hand.
//
// Values cross the registry as JSON: numbers, booleans, texts; vectors as [x,y,z];
// rotations as Euler degrees; references as object paths (null when empty or dead);
// arrays as arrays; enumerations by name; records as objects.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace talon {

using Json = nlohmann::json;
struct TemplateAsset;

// ---------------------------------------------------------------- contexts

// Reading values from a scene file, a template or the driver. References are
// resolved later (after every object of the load exists) or at once.
class ReadContext {
  public:
    // Resolves an object path; set by whoever reads.
    std::function<GameObject*(const std::string& path)> resolve;
    std::function<std::shared_ptr<const TemplateAsset>(const std::string& name)> loadTemplate;
    bool deferReferences = false;
    // Where we are, for error lines: "GamePlay.json: object 'Canvas/Panel', QuestManager.quests"
    std::string where;
    std::vector<std::string> errors;

    void error(const std::string& message) {
        errors.push_back(where.empty() ? message : where + ": " + message);
    }
    void later(std::function<void()> fn) {
        if (deferReferences)
            deferred_.push_back(std::move(fn));
        else
            fn();
    }
    void runDeferred() {
        auto list = std::move(deferred_);
        deferred_.clear();
        for (auto& f : list)
            f();
    }

  private:
    std::vector<std::function<void()>> deferred_;
};

// Writing values; references become paths, or "@/..." inside a subtree being cloned.
class WriteContext {
  public:
    std::function<Json(const GameObject* target)> reference;
    // Numbers as they are. Off, vectors and rotations are rounded to 1e-5 so that
    // driver answers read cleanly and compare byte for byte; cloning turns it on.
    bool exact = false;
    Json ref(const GameObject* go) const;
};

// ---------------------------------------------------------------- codecs

template <typename T, typename = void> struct Codec; // specialised below for every supported field type

template <typename E> struct EnumNames; // specialise: static constexpr std::array names{"A", "B"};

template <typename T, typename = void> struct HasReflect : std::false_type {};
template <typename T> struct HasReflect<T, std::void_t<decltype(T::reflect)>> : std::true_type {};

namespace detail {
std::string jsonKind(const Json& j);
bool readFloatArray(const Json& j, float* out, int n);
Json writeFloatArray(const float* v, int n, bool exact = false);
} // namespace detail

template <> struct Codec<bool> {
    static std::string typeName() { return "bool"; }
    static Json write(const bool& v, const WriteContext&) { return v; }
    static bool read(const Json& j, bool& v, ReadContext&) {
        if (!j.is_boolean()) return false;
        v = j.get<bool>();
        return true;
    }
};

template <typename T> struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static std::string typeName() { return "int"; }
    static Json write(const T& v, const WriteContext&) { return v; }
    // A number that does not fit T does not read: no wrapping, no out-of-range casts.
    static bool read(const Json& j, T& v, ReadContext&) {
        using Limits = std::numeric_limits<T>;
        if (j.is_number_unsigned()) {
            auto u = j.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(Limits::max())) return false;
            v = static_cast<T>(u);
            return true;
        }
        if (j.is_number_integer()) {
            auto i = j.get<std::int64_t>();
            if (i < static_cast<std::int64_t>(Limits::min()) ||
                (i > 0 && static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(Limits::max())))
                return false;
            v = static_cast<T>(i);
            return true;
        }
        if (j.is_number_float()) {
            double d = j.get<double>();
            // 2^digits is exactly one past the largest value, also for 64-bit types.
            double end = std::ldexp(1.0, Limits::digits);
            if (!(d >= (Limits::is_signed ? -end : 0.0) && d < end) || d != std::trunc(d)) return false;
            v = static_cast<T>(d);
            return true;
        }
        return false;
    }
};

template <typename T> struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static std::string typeName() { return "float"; }
    static Json write(const T& v, const WriteContext&) { return v; }
    static bool read(const Json& j, T& v, ReadContext&) {
        if (!j.is_number()) return false;
        double d = j.get<double>();
        if (!(std::abs(d) <= static_cast<double>(std::numeric_limits<T>::max()))) return false;
        v = static_cast<T>(d);
        return true;
    }
};

template <> struct Codec<std::string> {
    static std::string typeName() { return "string"; }
    static Json write(const std::string& v, const WriteContext&) { return v; }
    static bool read(const Json& j, std::string& v, ReadContext&) {
        if (!j.is_string()) return false;
        v = j.get<std::string>();
        return true;
    }
};

template <int N> struct VecCodec {
    using V = glm::vec<N, float, glm::defaultp>;
    static std::string typeName() { return "vec" + std::to_string(N); }
    static Json write(const V& v, const WriteContext& ctx) {
        return detail::writeFloatArray(&v[0], N, ctx.exact);
    }
    static bool read(const Json& j, V& v, ReadContext&) { return detail::readFloatArray(j, &v[0], N); }
};
template <> struct Codec<glm::vec2> : VecCodec<2> {};
template <> struct Codec<glm::vec3> : VecCodec<3> {};
template <> struct Codec<glm::vec4> : VecCodec<4> {};

template <> struct Codec<glm::quat> {
    static std::string typeName() { return "rotation"; }
    static Json write(const glm::quat& q, const WriteContext&);
    static bool read(const Json& j, glm::quat& q, ReadContext&);
};

template <typename E> struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static std::string typeName() { return "enum"; }
    static Json write(const E& v, const WriteContext&) {
        auto i = static_cast<std::size_t>(v);
        const auto& names = EnumNames<E>::names;
        if (i < names.size()) return names[i];
        return static_cast<long long>(i);
    }
    static bool read(const Json& j, E& v, ReadContext&) {
        const auto& names = EnumNames<E>::names;
        if (j.is_string()) {
            for (std::size_t i = 0; i < names.size(); ++i)
                if (j.get<std::string>() == names[i]) {
                    v = static_cast<E>(i);
                    return true;
                }
            return false;
        }
        if (j.is_number_integer()) {
            long long i = j.get<long long>();
            if (i < 0 || i >= static_cast<long long>(names.size())) return false;
            v = static_cast<E>(i);
            return true;
        }
        return false;
    }
};

// References to objects and components. On reading, the path is resolved through
// the context (later, during loads); a component reference takes the first
// component of that type on the object.
template <typename T> struct Codec<Ref<T>> {
    static std::string typeName() {
        if constexpr (std::is_same_v<T, GameObject>)
            return "GameObject";
        else
            return std::string(T::staticTypeName);
    }
    static Json write(const Ref<T>& r, const WriteContext& ctx) {
        if (!r) return nullptr;
        if constexpr (std::is_same_v<T, GameObject>)
            return ctx.ref(r.get());
        else
            return ctx.ref(&r->gameObject());
    }
    static bool read(const Json& j, Ref<T>& r, ReadContext& ctx) {
        if (j.is_null()) {
            r.reset();
            return true;
        }
        if (!j.is_string()) return false;
        std::string path = j.get<std::string>();
        std::string where = ctx.where;
        ctx.later([&r, path, where, &ctx] {
            GameObject* go = ctx.resolve ? ctx.resolve(path) : nullptr;
            if (!go) {
                ctx.errors.push_back(where + ": reference '" + path + "' resolves to nothing");
                return;
            }
            if constexpr (std::is_same_v<T, GameObject>) {
                r = Ref<GameObject>(go);
            } else {
                T* c = go->getComponent<T>();
                if (!c) {
                    ctx.errors.push_back(where + ": object '" + path + "' has no " +
                                         std::string(T::staticTypeName));
                    return;
                }
                r = Ref<T>(c);
            }
        });
        return true;
    }
};

template <typename T> struct Codec<std::vector<T>> {
    static std::string typeName() { return Codec<T>::typeName() + "[]"; }
    static Json write(const std::vector<T>& v, const WriteContext& ctx) {
        Json a = Json::array();
        for (const auto& e : v)
            a.push_back(Codec<T>::write(e, ctx));
        return a;
    }
    static bool read(const Json& j, std::vector<T>& v, ReadContext& ctx) {
        if (!j.is_array()) return false;
        // Sized once, so deferred reference fills keep valid element addresses.
        v.clear();
        v.resize(j.size());
        for (std::size_t i = 0; i < j.size(); ++i)
            if (!Codec<T>::read(j[i], v[i], ctx)) return false;
        return true;
    }
};

// Records: plain structs with   static void reflect(RecordFields<T>& f) { f.field("x", &T::x); }
template <typename T> class RecordFields {
  public:
    struct Entry {
        std::string name;
        std::string type;
        std::function<Json(const T&, const WriteContext&)> write;
        std::function<bool(const Json&, T&, ReadContext&)> read;
    };
    template <typename M> RecordFields& field(std::string name, M T::*member) {
        entries.push_back(
            {name, Codec<M>::typeName(),
             [member](const T& t, const WriteContext& c) { return Codec<M>::write(t.*member, c); },
             [member](const Json& j, T& t, ReadContext& c) { return Codec<M>::read(j, t.*member, c); }});
        return *this;
    }
    std::vector<Entry> entries;
};

template <typename T> const RecordFields<T>& recordFields() {
    static const RecordFields<T> fields = [] {
        RecordFields<T> f;
        T::reflect(f);
        return f;
    }();
    return fields;
}

template <typename T>
struct Codec<T, std::enable_if_t<HasReflect<T>::value && !std::is_base_of_v<Component, T>>> {
    static std::string typeName() { return T::recordName; }
    static Json write(const T& v, const WriteContext& ctx) {
        Json o = Json::object();
        for (const auto& e : recordFields<T>().entries)
            o[e.name] = e.write(v, ctx);
        return o;
    }
    static bool read(const Json& j, T& v, ReadContext& ctx) {
        if (!j.is_object()) return false;
        const auto& entries = recordFields<T>().entries;
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool found = false;
            for (const auto& e : entries)
                if (e.name == it.key()) {
                    found = true;
                    if (!e.read(it.value(), v, ctx)) {
                        ctx.error("field '" + it.key() + "' of " + std::string(T::recordName) + " expects " +
                                  e.type + ", got " + detail::jsonKind(it.value()));
                    }
                }
            if (!found) ctx.error("unknown field '" + it.key() + "' of " + std::string(T::recordName));
        }
        return true;
    }
};

// ---------------------------------------------------------------- registry

// Per-field flags. ReadOnly: scene files and the driver may read the field but not set it.
enum class FieldFlag : unsigned { None = 0, ReadOnly = 1u << 0 };
constexpr FieldFlag operator|(FieldFlag a, FieldFlag b) {
    return static_cast<FieldFlag>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool hasFlag(FieldFlag set, FieldFlag f) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(f)) != 0;
}

struct FieldInfo {
    std::string name;
    std::string type;
    std::function<Json(const Component&, const WriteContext&)> get;
    std::function<bool(Component&, const Json&, ReadContext&)> set;
    // Reads the value into a scratch copy: validates a write without changing anything.
    std::function<bool(const Json&, ReadContext&)> check;
    FieldFlag flags = FieldFlag::None;
    // A titled separator the inspector draws before the field (empty title: a plain
    // line); set by TypeBuilder::separator on the field listed next.
    bool separated = false;
    std::string separator;
};

struct MethodInfo {
    std::string name;
    std::vector<std::string> params;
    std::string result; // empty: none
    // Arguments as a JSON array; returns false with a reason on a bad argument.
    std::function<bool(Component&, const Json& args, Json& result, ReadContext& ctx)> call;
    // Reads the arguments without calling.
    std::function<bool(const Json& args, ReadContext& ctx)> check;
};

struct StaticInfo {
    std::string name;
    std::string type;
    std::function<Json(const WriteContext&)> get;
    std::function<bool(const Json&, ReadContext&)> set;
    std::function<bool(const Json&, ReadContext&)> check;
};

struct TypeInfo {
    std::string name;
    std::string base;
    std::function<std::unique_ptr<Component>()> create; // empty for abstract types
    std::function<bool(const Component&)> isInstance;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    std::vector<StaticInfo> statics;
};

class Registry {
  public:
    static Registry& instance();
    TypeInfo& declare(std::string name);
    const TypeInfo* find(std::string_view name) const;
    // Fields, methods and statics including those of base types.
    std::vector<const FieldInfo*> fields(const TypeInfo& t) const;
    const FieldInfo* field(const TypeInfo& t, std::string_view name) const;
    const MethodInfo* method(const TypeInfo& t, std::string_view name) const;
    const StaticInfo* staticField(const TypeInfo& t, std::string_view name) const;
    // The registered type of a component (its most derived registered name).
    const TypeInfo* typeOf(const Component& c) const;
    std::vector<std::string> typeNames() const;

  private:
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> types_;
};

namespace detail {
template <typename Tuple, std::size_t... I>
bool readArgs(const Json& args, Tuple& t, ReadContext& ctx, std::index_sequence<I...>) {
    bool ok = true;
    ((ok = ok && Codec<std::decay_t<std::tuple_element_t<I, Tuple>>>::read(args[I], std::get<I>(t), ctx)),
     ...);
    return ok;
}
// References resolve at once here: a deferred fill would outlive the scratch value.
template <typename V> bool checkValue(const Json& j, ReadContext& ctx) {
    bool defer = ctx.deferReferences;
    ctx.deferReferences = false;
    V scratch{};
    bool ok = Codec<V>::read(j, scratch, ctx);
    ctx.deferReferences = defer;
    return ok;
}
} // namespace detail

template <typename T> class TypeBuilder {
  public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <typename B> TypeBuilder& base() {
        info_.base = std::string(B::staticTypeName);
        return *this;
    }

    template <typename M>
    TypeBuilder& field(std::string name, M T::*member, FieldFlag flags = FieldFlag::None) {
        FieldInfo f{name,
                    Codec<M>::typeName(),
                    [member](const Component& c, const WriteContext& w) {
                        return Codec<M>::write(static_cast<const T&>(c).*member, w);
                    },
                    [member](Component& c, const Json& j, ReadContext& r) {
                        return Codec<M>::read(j, static_cast<T&>(c).*member, r);
                    },
                    &detail::checkValue<M>,
                    flags,
                    false,
                    {}};
        if (hasFlag(flags, FieldFlag::ReadOnly)) {
            f.set = [](Component&, const Json&, ReadContext& r) {
                r.error("the field is read-only");
                return false;
            };
            f.check = [](const Json&, ReadContext& r) {
                r.error("the field is read-only");
                return false;
            };
        }
        push(std::move(f));
        return *this;
    }

    // The next field listed opens a group under this title in the inspector.
    TypeBuilder& separator(std::string title) {
        pendingSeparator_ = std::move(title);
        return *this;
    }

    // A field behind accessors (the enabled flag, private state the driver may read).
    template <typename V>
    TypeBuilder& property(std::string name, std::function<V(const T&)> get,
                          std::function<void(T&, const V&)> set) {
        push({name,
              Codec<V>::typeName(),
              [get](const Component& c, const WriteContext& w) {
                  return Codec<V>::write(get(static_cast<const T&>(c)), w);
              },
              [set](Component& c, const Json& j, ReadContext& r) {
                  if (!set) return false;
                  V v{};
                  if (!Codec<V>::read(j, v, r)) return false;
                  set(static_cast<T&>(c), v);
                  return true;
              },
              set ? std::function<bool(const Json&, ReadContext&)>(&detail::checkValue<V>)
                  : std::function<bool(const Json&, ReadContext&)>(),
              set ? FieldFlag::None : FieldFlag::ReadOnly,
              false,
              {}});
        return *this;
    }

    template <typename R, typename... A> TypeBuilder& method(std::string name, R (T::*fn)(A...)) {
        return addMethod<R, A...>(std::move(name), [fn](T& t, A... a) -> R { return (t.*fn)(a...); });
    }
    template <typename R, typename... A> TypeBuilder& method(std::string name, R (T::*fn)(A...) const) {
        return addMethod<R, A...>(std::move(name), [fn](T& t, A... a) -> R { return (t.*fn)(a...); });
    }

    // fn is called as fn(T&, A...) -> R.
    template <typename R, typename... A, typename F> TypeBuilder& addMethod(std::string name, F fn) {
        MethodInfo m;
        m.name = name;
        m.params = {Codec<std::decay_t<A>>::typeName()...};
        if constexpr (!std::is_void_v<R>) m.result = Codec<std::decay_t<R>>::typeName();
        m.check = [](const Json& args, ReadContext& ctx) {
            if (!args.is_array() || args.size() != sizeof...(A)) return false;
            bool defer = ctx.deferReferences;
            ctx.deferReferences = false;
            std::tuple<std::decay_t<A>...> values{};
            bool ok = detail::readArgs(args, values, ctx, std::index_sequence_for<A...>{});
            ctx.deferReferences = defer;
            return ok;
        };
        m.call = [fn](Component& c, const Json& args, Json& result, ReadContext& ctx) {
            constexpr std::size_t n = sizeof...(A);
            if (!args.is_array() || args.size() != n) {
                ctx.error("expects " + std::to_string(n) + " argument(s)");
                return false;
            }
            std::tuple<std::decay_t<A>...> values{};
            if (!detail::readArgs(args, values, ctx, std::index_sequence_for<A...>{})) {
                ctx.error("argument of the wrong type");
                return false;
            }
            T& self = static_cast<T&>(c);
            if constexpr (std::is_void_v<R>) {
                std::apply([&](auto&&... v) { fn(self, v...); }, values);
            } else {
                WriteContext w;
                result = Codec<std::decay_t<R>>::write(
                    std::apply([&](auto&&... v) { return fn(self, v...); }, values), w);
            }
            return true;
        };
        info_.methods.push_back(std::move(m));
        return *this;
    }

    template <typename V> TypeBuilder& staticField(std::string name, V* ptr) {
        info_.statics.push_back({name, Codec<V>::typeName(),
                                 [ptr](const WriteContext& w) { return Codec<V>::write(*ptr, w); },
                                 [ptr](const Json& j, ReadContext& r) { return Codec<V>::read(j, *ptr, r); },
                                 &detail::checkValue<V>});
        return *this;
    }

  private:
    void push(FieldInfo f) {
        if (pendingSeparator_) {
            f.separated = true;
            f.separator = std::move(*pendingSeparator_);
            pendingSeparator_.reset();
        }
        info_.fields.push_back(std::move(f));
    }
    TypeInfo& info_;
    std::optional<std::string> pendingSeparator_;
};

template <typename T> bool registerType(void (*reflect)(TypeBuilder<T>&)) {
    TypeInfo& info = Registry::instance().declare(std::string(T::staticTypeName));
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        info.create = [] { return std::unique_ptr<Component>(new T()); };
    info.isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    TypeBuilder<T> b(info);
    b.property("enabled", std::function<bool(const T&)>([](const T& t) { return t.enabled(); }),
               std::function<void(T&, const bool&)>([](T& t, const bool& v) { t.setEnabled(v); }));
    reflect(b);
    return true;
}

// The registration of T. The body is a member of a struct that TALON_COMPONENT(T)
// befriends, so it must stand in the namespace of T.
#define TALON_REGISTER(T)                                                                                    \
    struct TalonReflect_##T {                                                                                \
        using Self = T;                                                                                      \
        static void run(::talon::TypeBuilder<T>& r);                                                         \
    };                                                                                                       \
    [[maybe_unused]] static const bool talonRegistered_##T =                                                 \
        ::talon::registerType<T>(&TalonReflect_##T::run);                                                    \
    void TalonReflect_##T::run([[maybe_unused]] ::talon::TypeBuilder<T>& r)

// Inside a TALON_REGISTER body: register a member under its own name.
#define TALON_FIELD(m, ...) r.field(#m, &Self::m __VA_OPT__(, ) __VA_ARGS__)
#define TALON_METHOD(m) r.method(#m, &Self::m)
#define TALON_STATIC(m) r.staticField(#m, &Self::m)

} // namespace talon
