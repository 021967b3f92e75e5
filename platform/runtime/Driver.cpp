/*
 * Runs a game from JSON commands, one to a line, and writes one JSON answer for each. run reads a
 * line, handleLine parses it, and handle finds the handler in the command table, calls it and
 * turns a thrown DriverError into an answer with "ok" false. Handlers share the helpers here:
 * typed readers for the command's members, match for finding objects by a selector, and the
 * registry for fields, methods and statics. Arguments are checked before anything is changed, so a
 * wrong command leaves the game as it was. The numbers given out by idOf live in the Driver and
 * link one command to the next.
 */
#include "platform/runtime/Driver.h"
#include "platform/core/JsonText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/ObjectProperties.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Transform.h"
#include "platform/input/InputMap.h"
#include "platform/input/ScriptedInputSource.h"
#include "platform/net/Device.h"
#include "platform/render/Camera.h"
#include "platform/runtime/Runtime.h"
#include "platform/store/CurrencyStore.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace talon {

namespace {

// Ends the command from any depth: handle catches the DriverError and sends its text as the
// answer's error, so the helpers need no error results.
[[noreturn]] void fail(std::string message) {
    throw DriverError(std::move(message));
}

// The pointer leads into c and is good only as long as c is. A key that holds null still gives a
// pointer; nullptr means the key is absent.
const Json* member(const Json& c, std::string_view key) {
    auto it = c.find(key);
    return it == c.end() ? nullptr : &*it;
}

std::string inQuotes(std::string_view s) {
    return "'" + std::string(s) + "'";
}

std::string text(const Json& c, std::string_view key) {
    const Json* v = member(c, key);
    if (!v) fail("missing \"" + std::string(key) + "\"");
    if (!v->is_string()) fail("\"" + std::string(key) + "\" must be a text, not " + detail::jsonKind(*v));
    return v->get<std::string>();
}

// A float with no fraction counts as whole, so 3.0 passes and 3.5 does not. The bound lies below
// 2^53 (about 9.007e15), up to which a double holds every whole number exactly, so the cast in
// wholeValue loses nothing.
bool isWhole(const Json& v) {
    if (v.is_number_integer()) return true;
    if (v.is_number_float()) {
        double d = v.get<double>();
        return std::isfinite(d) && std::nearbyint(d) == d && std::abs(d) < 9e15;
    }
    return false;
}

std::int64_t wholeValue(const Json& v, std::string_view what, std::int64_t lo, std::int64_t hi) {
    // Must come before the signed read below, which would wrap: 18446744073709551615 would arrive
    // there as -1 and could pass a range that includes it.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        fail(std::string(what) + " is out of range");
    if (!isWhole(v)) fail(std::string(what) + " must be a whole number, not " + detail::jsonKind(v));
    std::int64_t n = v.is_number_float() ? static_cast<std::int64_t>(v.get<double>()) : v.get<std::int64_t>();
    if (n < lo || n > hi) fail(logLine(what, " must be between ", lo, " and ", hi, ", not ", n));
    return n;
}

std::int64_t whole(const Json& c, std::string_view key, std::int64_t lo, std::int64_t hi) {
    const Json* v = member(c, key);
    if (!v) fail("missing \"" + std::string(key) + "\"");
    return wholeValue(*v, "\"" + std::string(key) + "\"", lo, hi);
}

double number(const Json& c, std::string_view key) {
    const Json* v = member(c, key);
    if (!v) fail("missing \"" + std::string(key) + "\"");
    if (!v->is_number() || !std::isfinite(v->get<double>()))
        fail("\"" + std::string(key) + "\" must be a number, not " + detail::jsonKind(*v));
    return v->get<double>();
}

// A number for a float: one that would overflow it is a wrong value, not infinity.
float floatValue(const Json& v, std::string_view what) {
    if (!v.is_number())
        fail("wrong value type: " + std::string(what) + " must be a number, not " + detail::jsonKind(v));
    double d = v.get<double>();
    // The comparison is negated so that NaN fails as well, since it compares false with
    // everything. 1e39 fails because the largest float is about 3.4e38.
    if (!(std::abs(d) <= std::numeric_limits<float>::max()))
        fail("wrong value: " + std::string(what) + " is out of the range of a float");
    return static_cast<float>(d);
}

float floatNumber(const Json& c, std::string_view key) {
    const Json* v = member(c, key);
    if (!v) fail("missing \"" + std::string(key) + "\"");
    return floatValue(*v, "\"" + std::string(key) + "\"");
}

// Only an absent key gives def. A key with another kind of value, such as 0 or "true", is an error
// and is not converted.
bool flag(const Json& c, std::string_view key, bool def) {
    const Json* v = member(c, key);
    if (!v) return def;
    if (!v->is_boolean()) fail("\"" + std::string(key) + "\" must be true or false");
    return v->get<bool>();
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts)
        out += (out.empty() ? "" : "; ") + p;
    return out;
}

// The keys that can name a target. match demands exactly one of them and uses data() as a C
// string, which works because these are literals with a terminator.
constexpr std::array<std::string_view, 5> kSelectors{"path", "id", "type", "tag", "name"};

// The type a component is addressed by, and the registered type its fields come from.
// The component of that type name, else the first one of a type derived from it; `type`
// is the registry's entry for the name (looked up once by callers that scan many objects).
Component* findComponent(const GameObject& go, std::string_view name, const TypeInfo* type) {
    // Two passes, so that an exact type name wins even when a component of a derived type sits
    // earlier on the object. Components being removed are passed over in both.
    for (auto& c : go.components())
        if (!c->isRemoving() && c->typeName() == name) return c.get();
    if (type && type->isInstance)
        for (auto& c : go.components())
            if (!c->isRemoving() && type->isInstance(*c)) return c.get();
    return nullptr;
}

Component* findComponent(const GameObject& go, std::string_view name) {
    return findComponent(go, name, Registry::instance().find(name));
}

// The component's own registered type comes first, so one addressed by a base name still offers
// the fields and methods of its derived type. The name used in the command is the fallback for a
// class without an entry.
const TypeInfo* typeFor(const Component& c, std::string_view addressedAs) {
    const TypeInfo* t = Registry::instance().typeOf(c);
    return t ? t : Registry::instance().find(addressedAs);
}

// The type and its bases, base first.
std::vector<const TypeInfo*> typeChain(const TypeInfo& t) {
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* c = &t; c; c = c->base.empty() ? nullptr : Registry::instance().find(c->base)) {
        // Stops at a type already in the chain; bases that lead back to each other would otherwise
        // loop for ever. A base that is not registered ends the chain through the null pointer.
        if (std::find(chain.begin(), chain.end(), c) != chain.end()) break;
        chain.insert(chain.begin(), c);
    }
    return chain;
}

const StaticInfo* findStatic(const TypeInfo& t, std::string_view name) {
    // The chain is base first, so it is walked backwards: a static declared again in a derived
    // class hides the one of the same name in its base.
    auto chain = typeChain(t);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (const StaticInfo* s = Registry::instance().staticField(**it, name)) return s;
    return nullptr;
}

// Gives registry reads a way to turn paths into live objects and names into templates. Both
// callbacks hold the engine by reference, so the context must not outlive it.
ReadContext readContext(Engine& engine, std::string where) {
    ReadContext ctx;
    ctx.where = std::move(where);
    ctx.deferReferences = false;
    ctx.resolve = [&engine](const std::string& path) { return engine.findByPath(path); };
    ctx.loadTemplate = [&engine](const std::string& name) { return engine.scenes().loadTemplate(name); };
    return ctx;
}

// Runs a registry write in two passes: a check on a scratch value, then the write.
// A value that does not fit changes nothing.
template <typename Check, typename Write>
void checkedWrite(Engine& engine, const std::string& where, const std::string& type, const Json& value,
                  Check check, Write write) {
    // The probe has its own error list, apart from the one for the write. A check can return true
    // and still leave errors in it, for instance from a reference inside the value, so both are
    // tested before write runs.
    ReadContext probe = readContext(engine, where);
    if (!check) fail(where + " cannot be set");
    if (!check(value, probe))
        fail("wrong value type: " + where + " expects " + type + ", got " + detail::jsonKind(value));
    if (!probe.errors.empty()) fail("wrong value: " + joined(probe.errors));
    ReadContext ctx = readContext(engine, where);
    if (!write(value, ctx)) fail(where + " cannot be set");
}

// ---------------------------------------------------------------- properties

// The object's own properties come from the one table the scene loader also reads.
const ObjectProperty& propertyNamed(std::string_view p, bool forWriting) {
    const ObjectProperty* prop = findObjectProperty(p);
    if (!prop) fail("no such property " + inQuotes(p));
    if (forWriting && !prop->settable()) fail("property " + inQuotes(p) + " cannot be set");
    return *prop;
}

Json getProperty(const GameObject& go, std::string_view p) {
    return propertyNamed(p, false).get(go, WriteContext{});
}

// Throws for a bad name and has no other result. condition uses it to refuse a property before any
// frame runs.
void checkPropertyName(std::string_view p, bool forWriting) {
    propertyNamed(p, forWriting);
}

void setProperty(GameObject& go, std::string_view p, const Json& v) {
    // Settable is tested first, so a read-only property is reported as such and not as a wrong
    // value type. For "layer" the error shows the value itself, for the others its JSON kind.
    const ObjectProperty& prop = propertyNamed(p, true);
    if (!prop.set(go, v))
        fail("wrong value type: " + std::string(p) + " expects " + std::string(prop.expects) + ", got " +
             (p == "layer" ? v.dump() : detail::jsonKind(v)));
}

// ---------------------------------------------------------------- conditions

bool compare(const Json& actual, const std::string& op, const Json& expected) {
    // Equality works on any two JSON values, and numbers compare by value, so 1 equals 1.0. The
    // four orderings below need two numbers or two texts.
    if (op == "==") return actual == expected;
    if (op == "!=") return actual != expected;
    int order;
    if (actual.is_number() && expected.is_number()) {
        double a = actual.get<double>(), b = expected.get<double>();
        order = a < b ? -1 : (a > b ? 1 : 0);
    } else if (actual.is_string() && expected.is_string()) {
        order = actual.get<std::string>().compare(expected.get<std::string>());
    } else {
        // Mixed kinds have no order: with a text against a number, "<" and ">=" are both false,
        // while "!=" is true.
        return false;
    }
    if (op == "<") return order < 0;
    if (op == "<=") return order <= 0;
    if (op == ">") return order > 0;
    // Taken as ">=" without a test, which relies on condition having refused any op outside the
    // six.
    return order >= 0;
}

// Checks the whole condition once and returns a test to call after each frame. The test keeps its
// own copies of names and values but refers to the driver, and it looks the target up anew on each
// call, because objects come and go while frames run. If several forms are given, "scene" wins,
// then "exists", "gone", "property" and last the component field.
std::function<bool()> condition(Driver& d, const Json& cond) {
    if (!cond.is_object()) fail("\"cond\" must be an object");
    Runtime& rt = d.runtime();
    if (member(cond, "scene")) {
        std::string name = text(cond, "scene");
        // A misspelt scene fails here at once instead of using up the whole time limit.
        if (rt.engine().scenes().buildIndexOf(name) < 0)
            fail("scene " + inQuotes(name) + " is not in the build");
        return [&rt, name] { return rt.engine().scenes().activeSceneName() == name; };
    }
    for (const char* key : {"exists", "gone"}) {
        if (const Json* sel = member(cond, key)) {
            if (!sel->is_object()) fail(std::string("\"") + key + "\" must be a target object");
            d.findTarget(*sel); // malformed targets fail now, not at every frame
            bool want = std::string_view(key) == "exists";
            Json s = *sel;
            return [&d, s, want] { return (d.findTarget(s) != nullptr) == want; };
        }
    }
    std::string op = text(cond, "op");
    static const std::array<std::string, 6> ops{"==", "!=", "<", "<=", ">", ">="};
    if (std::find(ops.begin(), ops.end(), op) == ops.end()) fail("unknown op " + inQuotes(op));
    const Json* value = member(cond, "value");
    if (!value) fail("missing \"value\"");
    if (op != "==" && op != "!=" && !value->is_number() && !value->is_string())
        fail("op " + op + " compares numbers or texts, not " + detail::jsonKind(*value));
    // Both sides of a comparison are normalized. A float field of 0.1 widens to
    // 0.10000000149011612 and would differ from the 0.1 of the command; after normalize both are
    // 0.1.
    Json expected = Driver::normalize(*value);
    // The condition serves as its own selector: match looks at the five selector keys and ignores
    // "op", "value" and the rest. The lookup on the next line is there for its errors; finding no
    // object yet is fine.
    Json sel = cond;
    d.findTarget(sel);
    if (member(cond, "property")) {
        std::string p = text(cond, "property");
        checkPropertyName(p, false);
        return [&d, sel, p, op, expected] {
            GameObject* go = d.findTarget(sel);
            return go && compare(Driver::normalize(getProperty(*go, p)), op, expected);
        };
    }
    std::string cname = text(cond, "component");
    std::string fname = text(cond, "field");
    const TypeInfo* t = Registry::instance().find(cname);
    if (!t) fail("unknown component type " + inQuotes(cname));
    // The field must exist on the type named in the command, so one that only a derived type has
    // is refused here, even though the test below reads through the live component's type.
    if (!Registry::instance().field(*t, fname)) fail("no such field " + inQuotes(fname) + " on " + cname);
    // A missing object, component or field makes the condition false for that frame, with "!=" as
    // well, so waiting goes on until the object is there.
    return [&d, sel, cname, fname, op, expected] {
        GameObject* go = d.findTarget(sel);
        Component* c = go ? findComponent(*go, cname) : nullptr;
        const TypeInfo* type = c ? typeFor(*c, cname) : nullptr;
        const FieldInfo* f = type ? Registry::instance().field(*type, fname) : nullptr;
        return f && compare(Driver::normalize(f->get(*c, WriteContext{})), op, expected);
    };
}

// ---------------------------------------------------------------- commands

// Clock values to the microsecond: the sum of float frame times carries digits that say nothing.
double seconds(double t) {
    // A clock at 0.0333333351 is given as 0.033333. The comparison on the next line turns a
    // negative zero into plain zero, which would otherwise print with a minus sign.
    double r = std::round(t * 1e6) / 1e6;
    return r == 0.0 ? 0.0 : r;
}

Json frameAnswer(Runtime& rt) {
    const TimeState& t = rt.engine().time();
    return {{"frame", t.frameCount}, {"time", seconds(t.time)}};
}

Json cmdStep(Driver& d, const Json& c) {
    Runtime& rt = d.runtime();
    bool byFrames = member(c, "frames") != nullptr, bySeconds = member(c, "seconds") != nullptr;
    // Equal flags mean both keys or neither, and both cases are errors.
    if (byFrames == bySeconds) fail("step takes either \"frames\" or \"seconds\"");
    int n;
    if (byFrames) {
        n = static_cast<int>(whole(c, "frames", 0, INT_MAX));
    } else {
        double s = number(c, "seconds");
        if (s < 0) fail("\"seconds\" must not be negative");
        // The number of frames must fit an int, so the quotient is tested before framesFor
        // computes it.
        if (s / rt.dt() > INT_MAX) fail("\"seconds\" is too large");
        n = rt.framesFor(s);
    }
    rt.step(n);
    return frameAnswer(rt);
}

// Tests the condition before the first frame and after each one, and answers with the number of
// frames run, 0 if it held already. Both a timeout and a game that quits are errors.
Json cmdRunUntil(Driver& d, const Json& c) {
    Runtime& rt = d.runtime();
    const Json* cond = member(c, "cond");
    if (!cond) fail("missing \"cond\"");
    double maxSeconds = number(c, "max_seconds");
    if (maxSeconds <= 0) fail("\"max_seconds\" must be positive");
    if (maxSeconds / rt.dt() > INT_MAX) fail("\"max_seconds\" is too large");
    auto holds = condition(d, *cond);
    if (holds()) return {{"frames", 0}};
    int limit = rt.framesFor(maxSeconds);
    int frames = 0;
    while (frames < limit && !rt.quitRequested()) {
        rt.runFrame();
        ++frames;
        // Tested before the loop looks at quitRequested again, so a condition that comes true in
        // the very frame in which the game quits still counts as met.
        if (holds()) return {{"frames", frames}};
    }
    if (rt.quitRequested()) fail(logLine("the game quit after ", frames, " frames"));
    fail(logLine("timeout: the condition did not hold within ", maxSeconds, " s (", frames, " frames)"));
}

Json cmdTime(Driver& d, const Json&) {
    const TimeState& t = d.runtime().engine().time();
    return {{"frame", t.frameCount},
            {"time", seconds(t.time)},
            {"unscaledTime", seconds(t.unscaledTime)},
            {"timeScale", t.timeScale},
            {"fixedDeltaTime", t.fixedDeltaTime}};
}

Json cmdFind(Driver& d, const Json& c) {
    // By default inactive objects are left out here, while commands that act on one target go
    // through findTarget, which includes them. The ids in the answer can be used as "id" in later
    // commands.
    bool inactive = flag(c, "inactive", false);
    Json list = Json::array();
    for (GameObject* go : d.matchAll(c, inactive))
        list.push_back({{"id", d.idOf(*go)}, {"path", go->path()}, {"active", go->activeInHierarchy()}});
    return {{"objects", list}};
}

Json cmdExists(Driver& d, const Json& c) {
    // An inactive object exists too; no match gives false, and a malformed target is still an
    // error.
    return {{"exists", d.findTarget(c) != nullptr}};
}

Json cmdComponents(Driver& d, const Json& c) {
    GameObject& go = d.target(c);
    Json list = Json::array();
    for (auto& comp : go.components())
        if (!comp->isRemoving()) list.push_back(std::string(comp->typeName()));
    return {{"components", list}};
}

Json cmdDescribe(Driver& d, const Json& c) {
    std::string cname = text(c, "component");
    const TypeInfo* t = nullptr;
    // With a target, the live component decides the type, so its derived fields are listed even
    // when it is addressed by a base name. Without one, the registry entry for the name is
    // described and no object is needed.
    bool hasTarget = std::any_of(kSelectors.begin(), kSelectors.end(), [&](auto k) { return member(c, k); });
    if (hasTarget) {
        Component& comp = d.component(d.target(c), c);
        t = typeFor(comp, cname);
    } else {
        t = Registry::instance().find(cname);
    }
    if (!t) fail("unknown component type " + inQuotes(cname));
    Json fields = Json::array(), methods = Json::array(), statics = Json::array();
    for (const FieldInfo* f : Registry::instance().fields(*t))
        fields.push_back({{"name", f->name}, {"type", f->type}});
    // typeChain gives bases first, so a name declared in a base and again in a derived type is
    // listed once, at the base's place.
    std::vector<std::string> seenMethods, seenStatics;
    for (const TypeInfo* ti : typeChain(*t)) {
        for (const MethodInfo& m : ti->methods)
            if (std::find(seenMethods.begin(), seenMethods.end(), m.name) == seenMethods.end()) {
                seenMethods.push_back(m.name);
                methods.push_back(m.name);
            }
        for (const StaticInfo& s : ti->statics)
            if (std::find(seenStatics.begin(), seenStatics.end(), s.name) == seenStatics.end()) {
                seenStatics.push_back(s.name);
                statics.push_back(s.name);
            }
    }
    return {{"fields", fields}, {"methods", methods}, {"statics", statics}};
}

// One of "component" and "field" is enough to pass here; if the other is missing,
// Driver::component or Driver::field reports it.
void checkPropertyOrField(const Json& c) {
    bool prop = member(c, "property") != nullptr;
    bool comp = member(c, "component") != nullptr || member(c, "field") != nullptr;
    if (prop && comp) fail("give either \"property\" or \"component\" and \"field\", not both");
    if (!prop && !comp) fail("missing \"property\" or \"component\" and \"field\"");
}

Json cmdGet(Driver& d, const Json& c) {
    checkPropertyOrField(c);
    GameObject& go = d.target(c);
    if (member(c, "property")) {
        std::string p = text(c, "property");
        checkPropertyName(p, false);
        return {{"value", getProperty(go, p)}};
    }
    Component& comp = d.component(go, c);
    const FieldInfo& f = d.field(comp, c);
    return {{"value", f.get(comp, WriteContext{})}};
}

Json cmdSet(Driver& d, const Json& c) {
    checkPropertyOrField(c);
    const Json* value = member(c, "value");
    if (!value) fail("missing \"value\"");
    GameObject& go = d.target(c);
    // An object property is checked and written in one call of its setter, whereas a component
    // field below goes through the two passes of checkedWrite.
    if (member(c, "property")) {
        setProperty(go, text(c, "property"), *value);
        return Json::object();
    }
    Component& comp = d.component(go, c);
    const FieldInfo& f = d.field(comp, c);
    std::string where = text(c, "component") + "." + f.name;
    checkedWrite(d.runtime().engine(), where, f.type, *value, f.check,
                 [&](const Json& v, ReadContext& ctx) { return f.set(comp, v, ctx); });
    return Json::object();
}

// Checks the method name, the number of arguments and then their types before the call, so that no
// method runs on arguments that do not fit. The parameter types are joined into a signature for
// the error texts.
Json cmdCall(Driver& d, const Json& c) {
    GameObject& go = d.target(c);
    Component& comp = d.component(go, c);
    std::string cname = text(c, "component");
    std::string mname = text(c, "method");
    const TypeInfo* t = typeFor(comp, cname);
    const MethodInfo* m = t ? Registry::instance().method(*t, mname) : nullptr;
    if (!m) fail("no such method " + inQuotes(mname) + " on " + cname);
    // Missing "args" means an empty array, which suits a method without parameters.
    Json args = Json::array();
    if (const Json* a = member(c, "args")) {
        if (!a->is_array()) fail("\"args\" must be an array");
        args = *a;
    }
    std::string sig;
    for (const auto& p : m->params)
        sig += (sig.empty() ? "" : ", ") + p;
    std::string where = cname + "." + mname;
    Engine& engine = d.runtime().engine();
    if (args.size() != m->params.size())
        fail(logLine(where, " takes ", m->params.size(), " argument(s) (", sig, "), got ", args.size()));
    ReadContext probe = readContext(engine, where);
    if (m->check && !m->check(args, probe)) fail("wrong argument type: " + where + " takes (" + sig + ")");
    if (!probe.errors.empty()) fail("wrong argument: " + joined(probe.errors));
    // A fresh context for the call, so that the errors reported after a failure are those of the
    // call itself.
    ReadContext ctx = readContext(engine, where);
    Json result;
    if (!m->call(comp, args, result, ctx)) fail("call failed: " + joined(ctx.errors));
    // A method with no result type answers with "ok" alone, without a "value".
    if (m->result.empty()) return Json::object();
    return {{"value", result}};
}

// Shared by reading and writing statics. The search starts at the named class and goes up its
// bases, so an inherited static can be addressed through the derived class.
const StaticInfo& staticOf(const Json& c) {
    std::string cls = text(c, "class");
    std::string fname = text(c, "field");
    const TypeInfo* t = Registry::instance().find(cls);
    if (!t) fail("unknown class " + inQuotes(cls));
    const StaticInfo* s = findStatic(*t, fname);
    if (!s) fail("no such static field " + inQuotes(fname) + " on " + cls);
    return *s;
}

Json cmdGetStatic(Driver&, const Json& c) {
    return {{"value", staticOf(c).get(WriteContext{})}};
}

Json cmdSetStatic(Driver& d, const Json& c) {
    const StaticInfo& s = staticOf(c);
    const Json* value = member(c, "value");
    if (!value) fail("missing \"value\"");
    checkedWrite(d.runtime().engine(), text(c, "class") + "." + s.name, s.type, *value, s.check,
                 [&](const Json& v, ReadContext& ctx) { return s.set(v, ctx); });
    return Json::object();
}

// Each op asks only for what it uses: "delete_all" for nothing more, "delete" for a key, "get" for
// a key and a type, and "set" for a value as well.
Json cmdPrefs(Driver& d, const Json& c) {
    PreferenceStore& prefs = d.runtime().prefs();
    std::string op = text(c, "op");
    if (op == "delete_all") {
        prefs.deleteAll();
        return Json::object();
    }
    if (op != "get" && op != "set" && op != "delete") fail("unknown prefs op " + inQuotes(op));
    std::string key = text(c, "key");
    if (op == "delete") {
        prefs.deleteKey(key);
        return Json::object();
    }
    std::string type = text(c, "type");
    if (type != "int" && type != "float" && type != "string") fail("prefs type must be int, float or string");
    if (op == "get") {
        Json v;
        if (type == "int")
            v = prefs.getInt(key);
        else if (type == "float")
            v = prefs.getFloat(key);
        else
            v = prefs.getString(key);
        // "present" says whether the key is stored at all, which the value alone cannot tell: a
        // stored 0 and a missing number could look alike.
        return {{"value", v}, {"present", prefs.hasKey(key)}};
    }
    const Json* value = member(c, "value");
    if (!value) fail("missing \"value\"");
    // The value is checked against the pref's type before the setter is called: an int pref takes
    // 3 and 3.0, but not 3.5 or 3000000000, which is above INT_MAX.
    if (type == "int") {
        prefs.setInt(key, static_cast<int>(wholeValue(*value, "an int pref", INT_MIN, INT_MAX)));
    } else if (type == "float") {
        prefs.setFloat(key, floatValue(*value, "a float pref"));
    } else {
        if (!value->is_string())
            fail("wrong value type: a string pref takes a text, not " + detail::jsonKind(*value));
        prefs.setString(key, value->get<std::string>());
    }
    return Json::object();
}

// "set" is optional. The balance is read after it, so the answer shows what the store holds and
// does not just repeat the number sent.
Json cmdCoins(Driver& d, const Json& c) {
    CurrencyStore& store = d.runtime().currency();
    if (member(c, "set"))
        store.set(CurrencyStore::coins, static_cast<int>(whole(c, "set", INT_MIN, INT_MAX)));
    return {{"value", store.balance(CurrencyStore::coins)}};
}

Json cmdScene(Driver& d, const Json&) {
    Engine& e = d.runtime().engine();
    Json loaded = Json::array();
    // Scenes with handle 0 are left out of the list.
    for (auto& s : e.loadedScenes())
        if (s->handle != 0) loaded.push_back(s->name);
    return {{"name", e.scenes().activeSceneName()}, {"loaded", loaded}};
}

Json cmdLoad(Driver& d, const Json& c) {
    Runtime& rt = d.runtime();
    SceneManager& scenes = rt.engine().scenes();
    std::string name = text(c, "scene");
    // The name becomes part of a file path below, so it has to be one of the build's scenes first.
    if (scenes.buildIndexOf(name) < 0) fail("scene " + inQuotes(name) + " is not in the build");
    // A scene file that cannot load would leave the frame run for nothing: check it first.
    std::filesystem::path file = std::filesystem::path(scenes.contentDir()) / "scenes" / (name + ".json");
    std::ifstream in(file, std::ios::binary);
    if (!in) fail("scene " + inQuotes(name) + " has no scene file");
    JsonRead read = parseJson(in);
    const Json& doc = read.value;
    if (!read.ok || !doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
        fail("scene file of " + inQuotes(name) + " is malformed");
    // Kept to recognise the load afterwards. When the active scene is loaded again its name stays
    // the same, and only a new handle shows that the load took place.
    int before = rt.engine().activeScene().handle;
    scenes.loadScene(name);
    // A plain load is applied at the start of the next frame.
    rt.runFrame();
    if (rt.engine().activeScene().handle == before || scenes.activeSceneName() != name)
        fail("scene " + inQuotes(name) + " did not become active (see the log)");
    return {{"frames", 1}};
}

Json cmdLog(Driver& d, const Json& c) {
    // Without "since" the count starts at 0, which asks for every line the log still keeps.
    std::int64_t since = member(c, "since") ? whole(c, "since", 0, INT64_MAX) : 0;
    // Line numbers count every line written; the log keeps only the latest of a long run.
    std::size_t next = 0;
    Json out = Json::array();
    for (std::string& line : d.runtime().logLinesSince(static_cast<std::size_t>(since), next))
        out.push_back(std::move(line));
    return {{"lines", out}, {"next", next}};
}

Json cmdOpened(Driver&, const Json&) {
    return {{"urls", Device::openedUrls()}};
}

// Clicks the Button component directly, with no touch or key in between; "clicked" is what click()
// returned. touch_object is the way through the input layer.
Json cmdClick(Driver& d, const Json& c) {
    GameObject& go = d.target(c);
    auto* button = go.getComponent<ui::Button>();
    if (!button) fail("no such component: " + inQuotes(go.path()) + " has no Button");
    return {{"clicked", button->click()}};
}

// ---------------------------------------------------------------- input

std::string action(const Json& c) {
    std::string a = text(c, "action");
    if (a != "down" && a != "up" && a != "tap" && a != "press")
        fail("unknown action " + inQuotes(a) + " (down, up, tap or press)");
    return a;
}

Json cmdKey(Driver& d, const Json& c) {
    int code = static_cast<int>(whole(c, "code", 1, KeyCode::MaxCode - 1));
    std::string a = action(c);
    // Only a good command installs the scripted source (the desktop has its own).
    d.runtime().scriptedInput().key(code, a);
    return Json::object();
}

Json cmdButton(Driver& d, const Json& c) {
    std::string name = text(c, "name");
    if (name.empty()) fail("\"name\" must not be empty");
    std::string a = action(c);
    d.runtime().scriptedInput().button(name, a);
    return Json::object();
}

Json cmdAxis(Driver& d, const Json& c) {
    std::string name = text(c, "name");
    if (name.empty()) fail("\"name\" must not be empty");
    // Read before scriptedInput() is called: a missing or oversized value throws here, while the
    // input source is still untouched.
    float value = floatNumber(c, "value");
    d.runtime().scriptedInput().setAxis(name, value);
    return Json::object();
}

// Fingers are numbered 0 to 9, and a command that names none uses finger 0.
int finger(const Json& c) {
    return member(c, "finger") ? static_cast<int>(whole(c, "finger", 0, 9)) : 0;
}

// Position, phase and finger are all read before scriptedInput() is called, for the same reason as
// in the key command.
Json cmdTouch(Driver& d, const Json& c) {
    glm::vec2 pixel(floatNumber(c, "x"), floatNumber(c, "y"));
    TouchPhase phase;
    std::string word = text(c, "phase");
    if (!ScriptedInputSource::parsePhase(word, phase))
        fail("unknown phase " + inQuotes(word) + " (began, moved, stationary or ended)");
    int id = finger(c);
    d.runtime().scriptedInput().touch(pixel, phase, id);
    return Json::object();
}

// Taps an object where it appears on the screen and answers with the pixel used. Widgets on a
// canvas that is not in world space use their screen rectangle; everything else, world-space
// widgets included, is projected from its position through the main camera.
Json cmdTouchObject(Driver& d, const Json& c) {
    GameObject& go = d.target(c);
    int id = finger(c);
    // A widget is touched at the middle of its rectangle on the screen.
    if (auto* rect = go.getComponent<ui::RectTransform>();
        rect && ui::Canvas::of(go) && ui::Canvas::of(go)->renderMode != ui::RenderMode::WorldSpace) {
        glm::vec2 at = rect->screenRect().center();
        d.runtime().scriptedInput().touchTap(at, id);
        return {{"x", at.x}, {"y", at.y}};
    }
    Camera* cam = Camera::main();
    if (!cam) fail("no main camera to touch through");
    glm::vec3 p = cam->WorldToScreenPoint(go.transform().position());
    // Depth is tested before the screen bounds, because a point behind the camera can still
    // project to an x and y inside the screen.
    if (p.z <= 0.0f) fail(inQuotes(go.path()) + " is behind the main camera");
    glm::vec2 size = Camera::screenSize();
    // The upper edges are exclusive: on a screen 800 wide, x runs from 0 to just under 800.
    if (p.x < 0 || p.y < 0 || p.x >= size.x || p.y >= size.y)
        fail(inQuotes(go.path()) + " is off the screen");
    d.runtime().scriptedInput().touchTap(glm::vec2(p.x, p.y), id);
    Json xy = detail::writeFloatArray(&p[0], 2); // the form a vector field reads back in
    return {{"x", xy[0]}, {"y", xy[1]}};
}

Json cmdQuit(Driver& d, const Json&) {
    // The answer to this command still goes out, since run looks at quitRequested only when it
    // comes back for the next line.
    d.runtime().quit();
    return Json::object();
}

} // namespace

// ---------------------------------------------------------------- Driver

Driver::Driver(Runtime& runtime) : runtime_(runtime) {}

// The table is a local static, so it is built on first use. Other source files add commands while
// their own statics are initialised, when a table at file level might not exist yet.
std::map<std::string, Driver::Handler, std::less<>>& Driver::commands() {
    static std::map<std::string, Handler, std::less<>> table{
        {"step", cmdStep},
        {"run_until", cmdRunUntil},
        {"time", cmdTime},
        {"find", cmdFind},
        {"exists", cmdExists},
        {"components", cmdComponents},
        {"describe", cmdDescribe},
        {"get", cmdGet},
        {"set", cmdSet},
        {"call", cmdCall},
        {"get_static", cmdGetStatic},
        {"set_static", cmdSetStatic},
        {"prefs", cmdPrefs},
        {"coins", cmdCoins},
        {"scene", cmdScene},
        {"load", cmdLoad},
        {"log", cmdLog},
        {"opened", cmdOpened},
        {"click", cmdClick},
        {"key", cmdKey},
        {"button", cmdButton},
        {"axis", cmdAxis},
        {"touch", cmdTouch},
        {"touch_object", cmdTouchObject},
        {"quit", cmdQuit},
    };
    return table;
}

void Driver::addCommand(const std::string& name, Handler handler) {
    // A name already in the table gets the new handler in place of the old one.
    commands()[name] = std::move(handler);
}

bool Driver::quitRequested() const {
    return runtime_.quitRequested();
}

// Gives an object a number on first sight and the same number from then on. Two maps are kept in
// step: ids_ from instance id to number, and objectsById_ from number back to the object.
std::int64_t Driver::idOf(const GameObject& go) {
    auto it = ids_.find(go.instanceId());
    if (it != ids_.end()) return it->second;
    std::int64_t id = nextId_++;
    ids_[go.instanceId()] = id;
    // Held through a Ref and not a plain pointer, so objectById can find out that the object has
    // gone. The cast is needed because callers may hand in a const object.
    objectsById_[id] = Ref<GameObject>(const_cast<GameObject*>(&go));
    return id;
}

// An unknown number, an object that is gone and one being removed all give nullptr, so match
// treats them alike as no match.
GameObject* Driver::objectById(std::int64_t id) const {
    auto it = objectsById_.find(id);
    if (it == objectsById_.end()) return nullptr;
    GameObject* go = it->second.get();
    return go && !go->isRemoving() ? go : nullptr;
}

std::vector<GameObject*> Driver::matchAll(const Json& sel, bool includeInactive) {
    return match(sel, includeInactive, false);
}

// Finds the objects a selector names. firstOnly stops the search at the first one kept, which is
// what findTarget needs. No match is an empty list; a malformed selector throws.
std::vector<GameObject*> Driver::match(const Json& sel, bool includeInactive, bool firstOnly) {
    if (!sel.is_object()) fail("a target is an object");
    const char* key = nullptr;
    for (auto k : kSelectors)
        if (member(sel, k)) {
            if (key) fail("give one of path, id, type, tag or name, not several");
            key = k.data();
        }
    if (!key) fail("missing target: path, id, type, tag or name");
    std::string_view k(key);
    Engine& engine = runtime_.engine();
    std::vector<GameObject*> out;
    // Every hit passes through here, so objects being removed never reach a caller, and inactive
    // ones do so only on request.
    auto keep = [&](GameObject* go) {
        if (go && !go->isRemoving() && (includeInactive || go->activeInHierarchy())) out.push_back(go);
    };
    auto done = [&] { return firstOnly && !out.empty(); };
    if (k == "id") {
        keep(objectById(whole(sel, "id", 1, INT64_MAX)));
        return out;
    }
    std::string value = text(sel, k);
    if (k == "path") {
        std::vector<std::string> parts;
        std::stringstream ss(value);
        for (std::string part; std::getline(ss, part, '/');)
            parts.push_back(part);
        // getline yields no empty part after a final slash, so "a/b/" would split like "a/b"; the
        // last character is therefore tested by itself. "/a" and "a//b" do give an empty part. An
        // empty value must stop here too, because walk reads parts[0].
        if (value.empty() || value.back() == '/' ||
            std::any_of(parts.begin(), parts.end(), [](const std::string& p) { return p.empty(); }))
            fail("path " + inQuotes(value) + " has an empty name");
        // From the roots of the active scene first, then of the other scenes in load order.
        std::vector<const Scene*> order;
        int active = engine.activeScene().handle;
        for (auto& s : engine.loadedScenes())
            if (s->handle == active) order.push_back(s.get());
        for (auto& s : engine.loadedScenes())
            if (s->handle != active) order.push_back(s.get());
        // Matches one name per level and tries every child, so with two roots called A of which
        // only the second has a B, "A/B" is still found. Inactive parents are walked through; keep
        // judges the last object alone.
        std::function<void(GameObject*, std::size_t)> walk = [&](GameObject* go, std::size_t depth) {
            if (done() || go->isRemoving() || go->name() != parts[depth]) return;
            if (depth + 1 == parts.size()) {
                keep(go);
                return;
            }
            for (Transform* c : go->transform().children())
                walk(&c->gameObject(), depth + 1);
        };
        for (const Scene* s : order)
            for (GameObject* r : s->roots)
                walk(r, 0);
        return out;
    }
    // Looked up once before the scan instead of once per object. A type without an entry leaves a
    // null pointer, and components then match by their exact name only.
    const TypeInfo* type = k == "type" ? Registry::instance().find(value) : nullptr;
    for (auto& owned : engine.objects()) {
        GameObject* go = owned.get();
        if (go->isRemoving()) continue;
        bool hit = k == "tag"    ? go->tag() == value
                   : k == "name" ? go->name() == value
                                 : findComponent(*go, value, type) != nullptr;
        if (hit) keep(go);
        if (done()) break;
    }
    return out;
}

// Inactive objects count, and with several matches the first in search order is taken. Returns
// nullptr for no match but still throws for a malformed selector.
GameObject* Driver::findTarget(const Json& sel) {
    auto all = match(sel, true, true);
    return all.empty() ? nullptr : all.front();
}

// Like findTarget, but no match is an error that names the selector used. For "type" it also tells
// a type that no object carries now from a name the registry does not know.
GameObject& Driver::target(const Json& sel) {
    GameObject* go = findTarget(sel);
    if (go) return *go;
    for (auto k : kSelectors)
        if (const Json* v = member(sel, k)) {
            if (k == "type" && !Registry::instance().find(v->get<std::string>()))
                fail("no such object: no object carries " + v->get<std::string>() +
                     " (no such component type)");
            fail("no such object: " + std::string(k) + " " +
                 v->dump(-1, ' ', false, Json::error_handler_t::replace));
        }
    fail("no such object");
}

Component& Driver::component(GameObject& go, const Json& sel) {
    std::string name = text(sel, "component");
    // The two errors below keep a misspelt type name apart from a known type that this object does
    // not have.
    if (Component* c = findComponent(go, name)) return *c;
    if (!Registry::instance().find(name)) fail("unknown component type " + inQuotes(name));
    fail("no such component: " + inQuotes(go.path()) + " has no " + name);
}

const FieldInfo& Driver::field(const Component& c, const Json& sel) {
    std::string cname = text(sel, "component");
    std::string fname = text(sel, "field");
    // The lookup uses the component's real type, while the error text keeps the name from the
    // command. The reference returned belongs to the registry.
    const TypeInfo* t = typeFor(c, cname);
    if (!t) fail("component " + cname + " is not registered");
    const FieldInfo* f = Registry::instance().field(*t, fname);
    if (!f) fail("no such field " + inQuotes(fname) + " on " + cname);
    return *f;
}

// Gives numbers the form in which they were written, for answers and for comparisons, and goes
// through arrays and objects to any depth. Whole numbers, texts and booleans come back unchanged.
Json Driver::normalize(Json value) {
    if (value.is_number_float()) {
        double d = value.get<double>();
        // JSON has no infinity or NaN, so both become null.
        if (!std::isfinite(d)) return nullptr;
        // Only values that came from a float: others already print in their shortest form.
        float f = static_cast<float>(d);
        // A double that a float cannot hold exactly did not come from one and is kept.
        // 0.10000000149011612 does fit a float, whose shortest text is "0.1", and reading that
        // back as a double gives 0.1.
        if (static_cast<double>(f) != d) return d;
        char buf[48];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
        double back = d;
        if (ec == std::errc()) std::from_chars(buf, end, back);
        // Negative zero becomes plain zero here as well.
        return back == 0.0 ? 0.0 : back;
    }
    if (value.is_array() || value.is_object())
        for (auto& v : value)
            v = normalize(std::move(v));
    return value;
}

std::string Driver::serialize(const Json& answer) {
    // Bytes that are not valid UTF-8 are replaced; with the default setting dump would throw, and
    // the caller would get no answer.
    auto dump = [](const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); };
    const Json* ok = member(answer, "ok");
    std::string out = "{\"ok\":";
    // "ok" is written first, whatever order the object keeps its keys in. If it is missing or not
    // a boolean, it is written as false.
    out += ok && ok->is_boolean() && ok->get<bool>() ? "true" : "false";
    for (auto it = answer.begin(); it != answer.end(); ++it) {
        if (it.key() == "ok") continue;
        out += "," + dump(Json(it.key())) + ":" + dump(it.value());
    }
    return out + "}";
}

// Runs one command and returns its answer; a failure becomes an answer with "ok" false. The two
// hooks frame a command that was found in the table: a malformed or unknown one returns before
// either is called, and a failed one still reaches onCommandEnded.
Json Driver::handle(const Json& command) {
    auto error = [](std::string message) { return Json{{"ok", false}, {"error", std::move(message)}}; };
    if (!command.is_object()) return error("a command is a JSON object");
    const Json* name = member(command, "cmd");
    if (!name || !name->is_string()) return error("missing \"cmd\"");
    auto& table = commands();
    auto it = table.find(name->get<std::string>());
    if (it == table.end()) return error("unknown command " + inQuotes(name->get<std::string>()));
    if (onCommandStarts) onCommandStarts(command);
    Json answer;
    try {
        answer = it->second(*this, command);
        // An answer that is not an object could not take the "ok" key set below, so it is replaced
        // by an empty one.
        if (!answer.is_object()) answer = Json::object();
        answer = normalize(std::move(answer));
        answer["ok"] = true;
    } catch (const DriverError& e) {
        answer = error(e.what());
    } catch (const std::exception& e) {
        answer = error(std::string("internal error: ") + e.what());
    }
    if (onCommandEnded) onCommandEnded(command, answer);
    return answer;
}

// Reads up to the next newline, which is dropped. A last line without a newline still counts;
// false means the input ended with nothing left to read.
bool Driver::readLine(std::istream& in, std::string& line) {
    line.clear();
    std::streambuf* buf = in.rdbuf();
    bool any = false;
    for (int ch; (ch = buf->sbumpc()) != std::char_traits<char>::eof();) {
        any = true;
        if (ch == '\n') return true;
        // Keeps at most one byte over the limit, enough for handleLine to see that the line is too
        // long. The rest is read and dropped, so memory stays bounded and the next command starts
        // on its own line.
        if (line.size() <= kMaxLineBytes) line.push_back(static_cast<char>(ch));
    }
    // Reading straight from the buffer does not touch the stream's state, so the end is recorded
    // by hand.
    in.setstate(std::ios::eofbit);
    return any;
}

std::string Driver::handleLine(std::string_view line) {
    if (line.size() > kMaxLineBytes)
        return serialize(
            Json{{"ok", false}, {"error", logLine("line longer than ", kMaxLineBytes, " bytes")}});
    // Also takes off the carriage return that a line with Windows line ends still carries.
    while (!line.empty() &&
           (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    std::size_t start = line.find_first_not_of(" \t");
    // Blank lines and comments starting with # give an empty text, which run takes as no answer to
    // write.
    if (start == std::string_view::npos || line[start] == '#') return {};
    JsonRead command = parseJson(line);
    if (!command.ok)
        return serialize(
            Json{{"ok", false},
                 {"error", command.error.rfind("nested", 0) == 0 ? command.error : "not valid JSON"}});
    return serialize(handle(command.value));
}

int Driver::run(std::istream& in, std::ostream& out) {
    std::string line;
    // quitRequested is tested before readLine, so after a quit the loop does not wait for another
    // line.
    while (!quitRequested() && readLine(in, line)) {
        std::string answer = handleLine(line);
        if (answer.empty()) continue;
        out << answer << '\n';
        // Flushed after each answer, because a program at the other end of a pipe may wait for it
        // before sending its next command.
        out.flush();
    }
    return replayStatus();
}

} // namespace talon
