/*
 * Runs the listeners of a BoundEvent and converts its persistent ones to and from JSON. Reading
 * stores target paths first and turns them into objects in a step deferred through the read
 * context. Each invoke then looks up component and method by name in the registry. A stack of
 * running events, shared by all BoundEvents, limits how deeply an event may re-enter itself.
 */
#include "platform/core/Event.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

#include <algorithm>

namespace talon {

namespace {

// The events being invoked, innermost last. Kept outside the events, so that an event
// removed by one of its own listeners is never written to after the call.
std::vector<const BoundEvent*> invoking;
bool refusedInThisChain = false; // one log line per outermost call, however wide the loop

// Keeps the stack entry for exactly the length of one call, also when a listener throws. Copying
// is off because a copy would pop an entry it never pushed.
struct Invocation {
    explicit Invocation(const BoundEvent* e) { invoking.push_back(e); }
    ~Invocation() {
        invoking.pop_back();
        if (invoking.empty()) refusedInThisChain = false;
    }
    Invocation(const Invocation&) = delete;
    Invocation& operator=(const Invocation&) = delete;
};

std::string describe(const BoundEvent& e) {
    if (e.persistent().empty()) return "an event with run-time listeners only";
    const PersistentListener& l = e.persistent().front();
    return "the event calling " + l.component + "." + l.method + " on '" + l.targetPath + "'";
}

} // namespace

void BoundEvent::invoke() const {
    // Counted per event, before this call is pushed: the outermost call finds 0 and runs, nested
    // ones find 1, 2 and 3 and run, and the next finds 4 and is dropped. Other events on the stack
    // do not count.
    if (std::count(invoking.begin(), invoking.end(), this) >= kMaxReentry) {
        if (!refusedInThisChain)
            Log::error(logLine("Event: ", describe(*this), " calls itself more than ", kMaxReentry,
                               " levels deep; the inner calls are dropped"));
        refusedInThisChain = true;
        return;
    }
    Invocation guard(this);
    // Both lists are read before any listener runs: a listener that hides the button's
    // panel (whose components then drop their run-time listeners) does not cancel the
    // rest of this click.
    auto persistent = persistent_;
    auto runtime = runtime_;
    for (const auto& l : persistent) {
        if (!l.target) {
            Log::warning(logLine("Listener target '", l.targetPath, "' is gone; ", l.component, ".", l.method,
                                 " not called"));
            continue;
        }
        const TypeInfo* t = Registry::instance().find(l.component);
        Component* c = l.target->getComponentByName(l.component);
        // A listener may name a base type: with no component of that exact name, the first one
        // that is an instance of the type takes the call.
        if (!c && t)
            for (auto& comp : l.target->components())
                if (t->isInstance(*comp)) {
                    c = comp.get();
                    break;
                }
        const MethodInfo* m = t ? Registry::instance().method(*t, l.method) : nullptr;
        if (!c || !m) {
            Log::warning(
                logLine("Listener ", l.component, ".", l.method, " not found on '", l.targetPath, "'"));
            continue;
        }
        ReadContext ctx;
        ctx.resolve = [](const std::string& p) { return Engine::current().findByPath(p); };
        Json result;
        if (!m->call(*c, l.args, result, ctx))
            for (auto& e : ctx.errors)
                Log::warning(logLine("Listener ", l.component, ".", l.method, ": ", e));
    }
    for (const auto& fn : runtime)
        fn();
}

Json Codec<BoundEvent>::write(const BoundEvent& e, const WriteContext& ctx) {
    Json a = Json::array();
    for (const auto& l : e.persistent()) {
        // A target that is gone is written as its stored path, so saving does not lose the
        // listener.
        Json target = l.target ? ctx.ref(l.target.get()) : Json(l.targetPath);
        a.push_back({{"target", target}, {"component", l.component}, {"method", l.method}, {"args", l.args}});
    }
    return a;
}

bool Codec<BoundEvent>::read(const Json& j, BoundEvent& e, ReadContext& ctx) {
    if (!j.is_array()) return false;
    e = BoundEvent();
    for (const auto& item : j) {
        if (!item.is_object() || !item.contains("target") || !item["target"].is_string() ||
            !item.contains("method") || !item["method"].is_string() || !item.contains("component") ||
            !item["component"].is_string())
            return false;
        PersistentListener l;
        l.targetPath = item["target"].get<std::string>();
        l.component = item["component"].get<std::string>();
        l.method = item["method"].get<std::string>();
        if (item.contains("args")) l.args = item["args"];
        if (!l.args.is_array()) return false;
        e.addPersistent(l);
    }
    // Targets resolve once every object of the load exists.
    std::string where = ctx.where;
    BoundEvent* ep = &e;
    // Event and context are held by address, so both must stay in place until this step has run. A
    // target that does not resolve is recorded as an error but its listener is kept, and invoke
    // then warns and skips it.
    ctx.later([ep, where, &ctx] {
        auto list = ep->persistent();
        BoundEvent rebuilt;
        for (auto& l : list) {
            GameObject* go = ctx.resolve ? ctx.resolve(l.targetPath) : nullptr;
            if (!go)
                ctx.errors.push_back(where + ": listener target '" + l.targetPath + "' resolves to nothing");
            l.target = Ref<GameObject>(go);
            rebuilt.addPersistent(l);
        }
        *ep = std::move(rebuilt);
    });
    return true;
}

} // namespace talon
