/*
 * Turns a JSON document into an AnimatorController and hands finished controllers out by name.
 * Building runs in a fixed order: parameters first, then the base layer's states and transitions
 * from the top level of the document, then the upper layers. Names are resolved to indices on the
 * way, so whatever is referred to must already be in place. A helper that meets bad input fills an
 * error text and returns false, or null, and the half-built controller is dropped. Finished
 * controllers sit in one process-wide cache behind a mutex, filled by add() from memory and by
 * load() from content files.
 */
#include "platform/anim/AnimatorController.h"
#include "platform/core/JsonText.h"

#include <fstream>
#include <map>
#include <mutex>

#include "platform/core/Content.h"
#include "platform/core/Log.h"

namespace talon {

namespace {

using Json = nlohmann::json;

// Holds controllers registered from code apart from those read from content, so load() can prefer
// the former. The mutex guards both maps. std::less<> lets find() take a string_view without
// building a std::string.
struct Cache {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> added;
    std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> loaded;
};
// The function-local static is built on first use, so the cache works even when called during
// another file's static initialisation.
Cache& cache() {
    static Cache c;
    return c;
}

// Leaves op untouched when the text is unknown. Whether an operator suits the parameter's type is
// checked later, in parseCondition().
bool parseOp(const std::string& s, ConditionOp& op) {
    static const std::map<std::string, ConditionOp> ops = {
        {"==", ConditionOp::Equal},      {"!=", ConditionOp::NotEqual},     {">", ConditionOp::Greater},
        {"<", ConditionOp::Less},        {">=", ConditionOp::GreaterEqual}, {"<=", ConditionOp::LessEqual},
        {"set", ConditionOp::TriggerSet}};
    auto it = ops.find(s);
    if (it == ops.end()) return false;
    op = it->second;
    return true;
}

} // namespace

// Linear search by exact name, -1 when absent. Parsing refuses duplicate names, so in a parsed
// controller the first match is the only one. Conditions store this index, so reordering the
// parameters afterwards would make them point at the wrong one.
int AnimatorController::parameterIndex(std::string_view n) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == n) return static_cast<int>(i);
    return -1;
}

int AnimatorController::layerIndex(std::string_view n) const {
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (layers[i].name == n) return static_cast<int>(i);
    return -1;
}

// Indices are local to the layer: the same state name may exist in several layers with a different
// index in each.
int AnimatorLayer::stateIndex(std::string_view n) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int>(i);
    return -1;
}

namespace {

// Must run before any transitions are parsed, because conditions look their parameters up in c. A
// document without parameters is fine and gives an empty list.
bool parseParameters(const Json& doc, AnimatorController& c, std::string& error) {
    // The two branches differ in value category, so the result is a temporary copy; binding it to
    // a const reference keeps it alive to the end of the function. The same pattern recurs below.
    const Json& params = doc.contains("parameters") ? doc["parameters"] : Json::array();
    if (!params.is_array()) {
        error = "'parameters' is not an array";
        return false;
    }
    for (const Json& p : params) {
        if (!p.is_object() || !p.contains("name") || !p["name"].is_string()) {
            error = "a parameter without a name";
            return false;
        }
        AnimatorParameter ap;
        ap.name = p["name"].get<std::string>();
        // A missing type means float. A type that is present but not a string makes value() throw,
        // which fromJson() turns into an error.
        std::string type = p.value("type", std::string("float"));
        if (type == "float") {
            ap.type = AnimatorParameterType::Float;
            const Json& d = p.contains("default") ? p["default"] : Json(0.0);
            if (!d.is_number()) {
                error = "parameter '" + ap.name + "': default is not a number";
                return false;
            }
            ap.defaultFloat = d.get<float>();
        } else if (type == "bool") {
            ap.type = AnimatorParameterType::Bool;
            const Json& d = p.contains("default") ? p["default"] : Json(false);
            if (!d.is_boolean()) {
                error = "parameter '" + ap.name + "': default is not a bool";
                return false;
            }
            ap.defaultBool = d.get<bool>();
        } else if (type == "trigger") {
            ap.type = AnimatorParameterType::Trigger;
        } else {
            error = "parameter '" + ap.name + "': unknown type '" + type + "'";
            return false;
        }
        // Has to come before the push_back, or the parameter would find itself and count as a
        // duplicate.
        if (c.parameterIndex(ap.name) >= 0) {
            error = "parameter '" + ap.name + "' declared twice";
            return false;
        }
        c.parameters.push_back(std::move(ap));
    }
    return true;
}

// Reads the states of one layer; doc is the whole document for the base layer and the layer's own
// object for an upper one. The transitions of that layer can be parsed only after this, since they
// refer to states by index.
bool parseStates(const Json& doc, AnimatorLayer& layer, std::string& error) {
    const Json& states = doc.contains("states") ? doc["states"] : Json::array();
    // A missing list becomes an empty array and is refused here too, so a parsed layer has at
    // least one state.
    if (!states.is_array() || states.empty()) {
        error = "'states' must be a non-empty array";
        return false;
    }
    for (const Json& s : states) {
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) {
            error = "a state without a name";
            return false;
        }
        AnimatorState st;
        st.name = s["name"].get<std::string>();
        // Caught here rather than left to fromJson() so that the message can name the state. at()
        // also throws when an event lacks its time or name, so that case ends in the same message.
        try {
            // Without a clip the state's own name is used: a state "Run" plays the clip "Run".
            st.clip = s.value("clip", st.name);
            st.length = s.value("length", 1.0f);
            st.loop = s.value("loop", false);
            st.speed = s.value("speed", 1.0f);
            st.rootMotion = s.value("rootMotion", false);
            if (s.contains("events")) {
                if (!s["events"].is_array()) {
                    error = "state '" + st.name + "': 'events' is not an array";
                    return false;
                }
                for (const Json& e : s["events"])
                    st.events.push_back({e.at("time").get<float>(), e.at("name").get<std::string>()});
            }
        } catch (const Json::exception&) {
            error = "state '" + st.name + "': a value of the wrong type";
            return false;
        }
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // lengths.
        if (!(st.length > 0.0f)) {
            error = "state '" + st.name + "': length must be above 0";
            return false;
        }
        if (layer.stateIndex(st.name) >= 0) {
            error = "state '" + st.name + "' declared twice";
            return false;
        }
        layer.states.push_back(std::move(st));
    }
    // Checked after the loop, when the states are all known, so the default may be any of them.
    // Without this member the layer keeps its initial defaultState.
    if (doc.contains("defaultState")) {
        if (!doc["defaultState"].is_string() ||
            layer.stateIndex(doc["defaultState"].get<std::string>()) < 0) {
            error = "'defaultState' names no state";
            return false;
        }
        layer.defaultState = layer.stateIndex(doc["defaultState"].get<std::string>());
    }
    return true;
}

// Resolves one condition to a parameter index, an operator and a threshold, and checks that the
// three fit the parameter's type. The text in where goes in front of each message to tell which
// transition is at fault.
bool parseCondition(const Json& cj, const AnimatorController& c, const std::string& where,
                    AnimatorCondition& cond, std::string& error) {
    if (!cj.is_object() || !cj.contains("param") || !cj["param"].is_string()) {
        error = where + "a condition without 'param'";
        return false;
    }
    std::string pname = cj["param"].get<std::string>();
    cond.parameter = c.parameterIndex(pname);
    if (cond.parameter < 0) {
        error = where + "unknown parameter '" + pname + "'";
        return false;
    }
    const auto& p = c.parameters[static_cast<std::size_t>(cond.parameter)];
    // The default operator depends on the type: a trigger needs only its name, while bools and
    // floats are compared with "==".
    std::string op = cj.value("op", std::string(p.type == AnimatorParameterType::Trigger ? "set" : "=="));
    if (!parseOp(op, cond.op)) {
        error = where + "unknown op '" + op + "'";
        return false;
    }
    bool ok = true;
    switch (p.type) {
    case AnimatorParameterType::Trigger:
        ok = cond.op == ConditionOp::TriggerSet;
        break;
    case AnimatorParameterType::Bool:
        // A bool has no order, so only equality tests pass. The value may be left out and then
        // counts as true.
        ok = (cond.op == ConditionOp::Equal || cond.op == ConditionOp::NotEqual) &&
             (!cj.contains("value") || cj["value"].is_boolean());
        // Bools are compared as 0 or 1. For example {"param": "grounded"} becomes Equal with
        // threshold 1, and adding "value": false makes the threshold 0. Testing ok first keeps
        // value() from throwing on a value that is not a bool.
        cond.threshold = ok && cj.value("value", true) ? 1.0f : 0.0f;
        break;
    case AnimatorParameterType::Float:
        // Unlike a bool, a float has no default value to compare with, so "value" is required.
        ok = cond.op != ConditionOp::TriggerSet && cj.contains("value") && cj["value"].is_number();
        if (ok) cond.threshold = cj["value"].get<float>();
        break;
    }
    if (!ok) {
        error = where + "condition on '" + pname + "' does not fit its type";
        return false;
    }
    return true;
}

// Needs the layer's states and the controller's parameters in place. Transitions are kept in
// document order.
bool parseTransitions(const Json& doc, const AnimatorController& c, AnimatorLayer& layer,
                      std::string& error) {
    const Json& transitions = doc.contains("transitions") ? doc["transitions"] : Json::array();
    if (!transitions.is_array()) {
        error = "'transitions' is not an array";
        return false;
    }
    for (const Json& t : transitions) {
        if (!t.is_object() || !t.contains("from") || !t.contains("to") || !t["from"].is_string() ||
            !t["to"].is_string()) {
            error = "a transition without 'from' and 'to'";
            return false;
        }
        AnimatorTransition tr;
        std::string from = t["from"].get<std::string>(), to = t["to"].get<std::string>();
        std::string where = "transition " + from + " -> " + to + ": ";
        // "Any" is a reserved source stored as -1; otherwise both ends are state indices. With the
        // states Idle and Run, "Run" to "Idle" gives from 1 and to 0. A state that is itself
        // called "Any" could be a target but not a source.
        tr.from = from == "Any" ? -1 : layer.stateIndex(from);
        tr.to = layer.stateIndex(to);
        // Since -1 also means "not found", the source counts as unknown only when the text was not
        // "Any".
        if ((from != "Any" && tr.from < 0) || tr.to < 0) {
            error = "transition " + from + " -> " + to + " names an unknown state";
            return false;
        }
        if (t.contains("exitTime")) {
            if (!t["exitTime"].is_number()) {
                error = where + "exitTime is not a number";
                return false;
            }
            tr.exitTime = t["exitTime"].get<float>();
        }
        tr.canTransitionToSelf = t.value("canTransitionToSelf", false);
        if (t.contains("duration")) {
            // is_number() comes first because get<float>() would throw on a string. Zero is
            // allowed; the negated test refuses NaN as well as negative values.
            if (!t["duration"].is_number() || !(t["duration"].get<float>() >= 0.0f)) {
                error = where + "duration is not a number of seconds";
                return false;
            }
            tr.duration = t["duration"].get<float>();
        }
        const Json& conds = t.contains("conditions") ? t["conditions"] : Json::array();
        if (!conds.is_array()) {
            error = where + "'conditions' is not an array";
            return false;
        }
        for (const Json& cj : conds) {
            AnimatorCondition cond;
            if (!parseCondition(cj, c, where, cond, error)) return false;
            tr.conditions.push_back(cond);
        }
        // Neither conditions nor an exit time: the state plays once, then moves on.
        if (tr.conditions.empty() && !tr.exitTime) tr.exitTime = 1.0f;
        layer.transitions.push_back(std::move(tr));
    }
    return true;
}

// An upper layer's own settings: its name, weight, blending and mask.
bool parseLayerSettings(const Json& l, const AnimatorController& c, AnimatorLayer& layer,
                        std::string& error) {
    if (!l.is_object() || !l.contains("name") || !l["name"].is_string()) {
        error = "a layer without a name";
        return false;
    }
    layer.name = l["name"].get<std::string>();
    std::string where = "layer '" + layer.name + "': ";
    // Compares with the layers already added, including the base layer, so an upper layer cannot
    // be called "Base Layer".
    if (c.layerIndex(layer.name) >= 0) {
        error = "layer '" + layer.name + "' declared twice";
        return false;
    }
    if (l.contains("weight")) {
        if (!l["weight"].is_number() ||
            !(l["weight"].get<float>() >= 0.0f && l["weight"].get<float>() <= 1.0f)) {
            error = where + "weight must be a number from 0 to 1";
            return false;
        }
        layer.weight = l["weight"].get<float>();
    }
    const Json& b = l.contains("blending") ? l["blending"] : Json("override");
    // A blending value that is not a string becomes an empty one, which matches neither mode and
    // so gets the same message as a misspelt mode.
    std::string blending = b.is_string() ? b.get<std::string>() : std::string();
    if (blending == "override") {
        layer.blending = AnimatorLayerBlending::Override;
    } else if (blending == "additive") {
        layer.blending = AnimatorLayerBlending::Additive;
    } else {
        error = where + "blending must be \"override\" or \"additive\"";
        return false;
    }
    if (l.contains("mask")) {
        if (!l["mask"].is_array()) {
            error = where + "'mask' is not an array of node names";
            return false;
        }
        // Node names are only checked for being non-empty strings; no model is at hand here to
        // compare them with.
        for (const Json& n : l["mask"]) {
            if (!n.is_string() || n.get<std::string>().empty()) {
                error = where + "'mask' is not an array of node names";
                return false;
            }
            layer.mask.push_back(n.get<std::string>());
        }
    }
    return true;
}

} // namespace

namespace {

// Assembles the controller step by step and returns it as a pointer to const, so holders sharing
// it cannot change it. May throw Json::exception; fromJson() is the caller that catches it.
std::shared_ptr<const AnimatorController> buildController(const Json& doc, std::string name,
                                                          std::string& error) {
    auto c = std::make_shared<AnimatorController>();
    c->name = std::move(name);
    if (!doc.is_object()) {
        error = "the document is not an object";
        return nullptr;
    }
    if (!parseParameters(doc, *c, error)) return nullptr;
    AnimatorLayer base;
    base.name = "Base Layer";
    if (!parseStates(doc, base, error) || !parseTransitions(doc, *c, base, error)) return nullptr;
    // Added before the upper layers are read, which makes the base layer index 0 and lets the
    // duplicate name check see it.
    c->layers.push_back(std::move(base));
    if (doc.contains("layers")) {
        if (!doc["layers"].is_array()) {
            error = "'layers' is not an array";
            return nullptr;
        }
        for (const Json& l : doc["layers"]) {
            AnimatorLayer layer;
            if (!parseLayerSettings(l, *c, layer, error)) return nullptr;
            // The state and transition parsers do not know which layer they work on, so their
            // message is collected apart and prefixed with the layer's name.
            std::string inner;
            if (!parseStates(l, layer, inner) || !parseTransitions(l, *c, layer, inner)) {
                error = "layer '" + layer.name + "': " + inner;
                return nullptr;
            }
            c->layers.push_back(std::move(layer));
        }
    }
    return c;
}

} // namespace

std::shared_ptr<const AnimatorController> AnimatorController::fromJson(const Json& doc, std::string name,
                                                                       std::string& error) {
    // Optional members read with a default throw when present with another type.
    try {
        // On success error is left as it was; callers should test the returned pointer, not the
        // text.
        return buildController(doc, std::move(name), error);
    } catch (const Json::exception& e) {
        error = std::string("a value of the wrong type (") + e.what() + ")";
        return nullptr;
    }
}

// Registers a controller under a name without touching the content files. A document that fails to
// parse leaves an earlier entry of that name in place, while one that parses replaces it. The
// error pointer may be null.
bool AnimatorController::add(std::string name, const Json& doc, std::string* error) {
    std::string why;
    // The name is copied here, not moved, because it is needed again as the map key. Parsing
    // happens before the lock is taken, so other threads are not held up by it.
    auto c = fromJson(doc, name, why);
    if (!c) {
        if (error) *error = why;
        return false;
    }
    std::lock_guard lock(cache().mutex);
    cache().added[name] = std::move(c);
    return true;
}

// Empties the cache only: controllers still held through a shared_ptr live on. Afterwards load()
// reads files again, and controllers registered with add() must be added anew.
void AnimatorController::clearCache() {
    std::lock_guard lock(cache().mutex);
    cache().added.clear();
    cache().loaded.clear();
}

// Looks in the cache first, then reads the content file. Returns null for an empty name silently
// and for other failures with a log line. Failures are not cached, so a later call tries the file
// again.
std::shared_ptr<const AnimatorController> AnimatorController::load(std::string_view name) {
    if (name.empty()) return nullptr;
    {
        std::lock_guard lock(cache().mutex);
        // Registered controllers are searched first, so one added from code hides a content file
        // of the same name, even one loaded earlier.
        if (auto it = cache().added.find(name); it != cache().added.end()) return it->second;
        if (auto it = cache().loaded.find(name); it != cache().loaded.end()) return it->second;
    }
    // Names come from scene files: keep them to one plain file name.
    if (!Content::plainName(name)) {
        Log::error("animator controller name '" + std::string(name) + "' is not a plain name");
        return nullptr;
    }
    auto path = Content::file("animators", name);
    std::string error;
    auto doc = Content::json(path, error);
    if (!doc) {
        Log::error("animator controller '" + std::string(name) + "': " + error);
        return nullptr;
    }
    auto c = fromJson(*doc, std::string(name), error);
    if (!c) {
        Log::error("animator controller " + path.string() + ": " + error);
        return nullptr;
    }
    // The lock was not held while reading and parsing. Two threads asking for the same new name
    // may both build it; each gets a valid controller, and the last one stored stays in the cache.
    std::lock_guard lock(cache().mutex);
    cache().loaded[std::string(name)] = c;
    return c;
}

} // namespace talon
