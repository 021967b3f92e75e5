/*
 * Runs the frame and carries out changes to the object tree in such a way that callbacks may
 * create, remove or stop things while the engine's lists are being walked. New objects come in
 * through adopt, which registers and links them and hands the roots to activateSubtree; their
 * behaviours then sit in four lists that the frame loops walk by index. Removal goes the other
 * way: destroy queues, processRemovals runs the callbacks and unlinks, and purgeObjects frees the
 * memory once no loop is running. Routines and invocations are likewise only flagged when stopped
 * and are erased after their walk. Cached finds compare their number with structureVersion_ and
 * are rebuilt when it differs.
 */
#include "platform/core/Engine.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"

namespace talon {

namespace {
// The engine built last. Each engine remembers the one before it and puts it back when destroyed,
// so nested engines must go in reverse order of creation.
Engine* currentEngine = nullptr;
// Slack for comparing clocks that are sums of many small steps: a moment missed by a rounding
// error still counts as reached instead of slipping by a whole frame or step.
constexpr double kTimeEpsilon = 1e-6;
} // namespace

Engine::Engine() {
    previous_ = currentEngine;
    currentEngine = this;
    // Handle 0 holds the objects that survive scene loads.
    auto keep = std::make_unique<Scene>();
    keep->handle = 0;
    keep->name = "DontDestroyOnLoad";
    // Must be the first scene added: dontDestroyOnLoad and the fallback in activeScene take
    // loadedScenes_.front() to be handle 0.
    loadedScenes_.push_back(std::move(keep));
    activeScene_ = newSceneHandle("Untitled", -1);
    scenes_ = std::make_unique<SceneManager>(*this);
}

// Callbacks still find a working engine here: the systems and currentEngine stay in place until
// every object has been removed and freed. Scenes go in reverse order, so the surviving objects of
// handle 0 are removed last.
Engine::~Engine() {
    destroying_ = true;
    // Remove every object with its callbacks, roots last-created first.
    for (auto it = loadedScenes_.rbegin(); it != loadedScenes_.rend(); ++it) {
        // Moved out first because removeObjectNow erases the root from its scene's list, which
        // would upset a loop running over that same list.
        auto roots = std::move((*it)->roots);
        (*it)->roots.clear();
        for (auto r = roots.rbegin(); r != roots.rend(); ++r)
            removeObjectNow(**r);
    }
    purgeObjects();
    routines_.clear();
    invocations_.clear();
    scenes_.reset();
    objects_.clear();
    systemOrder_.clear();
    systems_.clear();
    currentEngine = previous_;
}

// Requires a living engine, since the pointer is not tested; code that may run without one asks
// currentOrNull.
Engine& Engine::current() {
    return *currentEngine;
}
Engine* Engine::currentOrNull() {
    return currentEngine;
}

void Engine::addSystem(std::type_index t, std::unique_ptr<EngineSystem> s) {
    auto it = systems_.find(t);
    // A second system for the same type replaces the first. Its pointer has to leave the order
    // now, because the assignment at the end destroys the old system.
    if (it != systems_.end()) std::erase(systemOrder_, it->second.get());
    Phase p = s->phase();
    // upper_bound lands behind the systems of equal phase, which keeps the order of adding. With
    // phases Input, Simulation, Simulation, Render, a new Simulation system goes in at index 3,
    // before Render.
    auto at = std::upper_bound(systemOrder_.begin(), systemOrder_.end(), p,
                               [](Phase a, const EngineSystem* b) { return a < b->phase(); });
    systemOrder_.insert(at, s.get());
    systems_[t] = std::move(s);
}

// ---------------------------------------------------------------- scenes

int Engine::newSceneHandle(std::string name, int buildIndex) {
    auto s = std::make_unique<Scene>();
    // Handles count upwards and are not reused, so an old handle finds no scene rather than a
    // newer one.
    s->handle = nextSceneHandle_++;
    s->name = std::move(name);
    s->buildIndex = buildIndex;
    int h = s->handle;
    loadedScenes_.push_back(std::move(s));
    return h;
}

Scene* Engine::sceneByHandle(int handle) {
    for (auto& s : loadedScenes_)
        if (s->handle == handle) return s.get();
    return nullptr;
}

Scene& Engine::activeScene() {
    Scene* s = sceneByHandle(activeScene_);
    // Once the active scene has been unloaded its handle finds nothing, and the scene of surviving
    // objects stands in.
    return s ? *s : *loadedScenes_.front();
}

void Engine::unloadScene(int handle) {
    Scene* s = sceneByHandle(handle);
    // Unknown handles are ignored, and handle 0 cannot be unloaded.
    if (!s || handle == 0) return;
    auto roots = std::move(s->roots);
    s->roots.clear();
    for (auto r = roots.rbegin(); r != roots.rend(); ++r)
        removeObjectNow(**r);
    purgeObjects();
    // The scene goes only after its objects, because removeObjectNow and the callbacks it runs may
    // still look it up by handle.
    std::erase_if(loadedScenes_, [&](const std::unique_ptr<Scene>& p) { return p->handle == handle; });
    compactBehaviours();
}

// ---------------------------------------------------------------- objects

GameObject& Engine::createObject(std::string name, Transform* parent) {
    auto go = std::make_unique<GameObject>(std::move(name));
    GameObject& ref = *go;
    std::vector<std::unique_ptr<GameObject>> list;
    list.push_back(std::move(go));
    // One object takes the same way in as a loaded scene, so it is registered, linked and
    // activated before this returns. Under a parent it joins the parent's scene, not the active
    // one.
    adopt(std::move(list), {&ref}, parent ? parent->gameObject().sceneHandle() : activeScene_, parent);
    return ref;
}

// Makes the object visible to the finds and enters its behaviours in the lists. No awake or
// onEnable runs here; adopt leaves those until every object of the batch is registered.
void Engine::registerLive(GameObject& go, int sceneHandle) {
    go.live_ = true;
    go.scene_ = sceneHandle;
    structureChanged();
    for (auto& c : go.components_)
        if (auto* b = c->asBehaviour()) registerBehaviour(*b);
}

void Engine::listAdd(int list, Behaviour& b) {
    auto& l = lists_[list];
    // The slot is the index in this list, and it lets listRemove go straight to the entry without
    // a search.
    b.slots_[list] = static_cast<std::uint32_t>(l.items.size());
    l.items.push_back(&b);
}

void Engine::listRemove(int list, Behaviour& b) {
    auto& l = lists_[list];
    std::size_t slot = b.slots_[list];
    // The test makes a repeated removal harmless: after the first one the slot is UINT32_MAX,
    // which is beyond the end of the list. Blanking the entry keeps the other indexes valid until
    // compactBehaviours runs.
    if (slot < l.items.size() && l.items[slot] == &b) {
        l.items[slot] = nullptr;
        l.dirty = true;
    }
    b.slots_[list] = UINT32_MAX;
}

// Every behaviour starts in all four lists. It leaves StartList when started, and each of the
// others once the matching noUpdate_, noFixed_ or noLate_ flag is found set after a call.
void Engine::registerBehaviour(Behaviour& b) {
    for (int i = 0; i < ListCount; ++i)
        listAdd(i, b);
    b.refreshState();
}

void Engine::unregisterBehaviour(Behaviour& b) {
    for (int i = 0; i < ListCount; ++i)
        listRemove(i, b);
}

void Engine::adopt(std::vector<std::unique_ptr<GameObject>> objects, const std::vector<GameObject*>& roots,
                   int sceneHandle, Transform* parent) {
    std::vector<GameObject*> raw;
    raw.reserve(objects.size());
    for (auto& o : objects) {
        // Plain pointers are kept because the owning ones move into objects_, and the callbacks
        // further down may make that vector grow.
        raw.push_back(o.get());
        objects_.push_back(std::move(o));
    }
    // All are registered before any callback, so an awake that searches by name or type also finds
    // objects later in the batch.
    for (GameObject* go : raw)
        registerLive(*go, sceneHandle);
    Scene* scene = sceneByHandle(sceneHandle);
    for (GameObject* r : roots) {
        if (parent) {
            // setParent would run activation too early; link by hand.
            r->transform_->parent_ = parent;
            parent->children_.push_back(r->transform_);
            r->transform_->markDirty();
        } else if (scene) {
            scene->roots.push_back(r);
        }
    }
    // Creation and enable callbacks for all objects before any first-frame callback.
    for (GameObject* r : roots) {
        // Under an inactive parent nothing is activated now; activateSubtree reaches these objects
        // when the parent becomes active.
        bool parentActive =
            !r->transform_->parent() || r->transform_->parent()->gameObject().activeInHierarchy_;
        if (parentActive && r->activeSelf_) activateSubtree(*r);
    }
}

void Engine::activateSubtree(GameObject& root) {
    // Depth-first: the object's components, then its children.
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        if (!go->activeSelf_ || go->removing_) continue;
        Transform* p = go->transform_->parent();
        // Tested when the object is taken off the stack, since a callback may have deactivated the
        // parent after its children were pushed.
        if (p && !p->gameObject().activeInHierarchy_) continue;
        if (go->activeInHierarchy_) {
            // already active: only descend
        } else {
            go->activeInHierarchy_ = true;
            structureChanged();
            // Every component learns of the new activity before the first callback, so callbacks
            // see the whole object in one state.
            for (auto& c : go->components_)
                c->refreshState();
            // An index is used because a callback may add components and move the vector.
            // componentAttached has already awoken those and set their flags, so the loop does not
            // call them twice.
            for (std::size_t i = 0; i < go->components_.size(); ++i) {
                Component* c = go->components_[i].get();
                if (c->removing_) continue;
                if (!c->awoken_) {
                    // Set before the call and not cleared on deactivation: awake runs once in a
                    // component's life, while onEnable runs again after each onDisable.
                    c->awoken_ = true;
                    c->awake();
                    if (!go->activeInHierarchy_) break; // the callback deactivated it
                }
                if (c->enabled_ && !c->enabledCalled_) {
                    c->enabledCalled_ = true;
                    c->onEnable();
                    if (!go->activeInHierarchy_) break;
                }
            }
            forEachSystem([go](EngineSystem& s) { s.objectActivityChanged(*go); });
            if (!go->activeInHierarchy_) continue;
        }
        auto& ch = go->transform_->children_;
        // Pushed in reverse so that the first child is popped, and so activated, first.
        for (auto it = ch.rbegin(); it != ch.rend(); ++it)
            stack.push_back(&(*it)->gameObject());
    }
}

void Engine::deactivateSubtree(GameObject& root, bool) {
    std::vector<GameObject*> order;
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        // An inactive object is skipped together with its children, which are inactive because of
        // it.
        if (!go->activeInHierarchy_) continue;
        order.push_back(go);
        auto& ch = go->transform_->children_;
        for (auto it = ch.rbegin(); it != ch.rend(); ++it)
            stack.push_back(&(*it)->gameObject());
    }
    // The list was completed before any callback, so an onDisable that changes the tree does not
    // disturb the walk that collected it.
    for (GameObject* go : order) {
        go->activeInHierarchy_ = false;
        structureChanged();
        for (auto& c : go->components_)
            c->refreshState();
        for (auto& c : go->components_) {
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->onDisable();
            }
            // Routines end with deactivation and do not resume later. Invocations are left alone;
            // runInvocations holds them until the object is active again.
            if (auto* b = c->asBehaviour()) stopRoutinesOf(b);
        }
        forEachSystem([go](EngineSystem& s) { s.objectActivityChanged(*go); });
    }
}

void Engine::componentAttached(GameObject& go, Component& c) {
    structureChanged();
    if (auto* b = c.asBehaviour()) registerBehaviour(*b);
    // On an inactive object the callbacks wait for activateSubtree, which finds awoken_ still
    // false.
    if (go.activeInHierarchy_) {
        c.awoken_ = true;
        c.awake();
        // Everything is tested again because awake may have deactivated the object, disabled or
        // removed the component, or already caused its onEnable.
        if (go.activeInHierarchy_ && c.enabled_ && !c.enabledCalled_ && !c.removing_) {
            c.enabledCalled_ = true;
            c.onEnable();
        }
    }
}

void Engine::rootChanged(GameObject& go) {
    Scene* s = sceneByHandle(go.scene_);
    if (!s) return;
    // Erasing before adding prevents a double entry; an object that stays a root moves to the end
    // of the list.
    std::erase(s->roots, &go);
    if (!go.transform_->parent()) s->roots.push_back(&go);
    // A child takes the scene of its new parent.
    if (go.transform_->parent()) {
        // The whole subtree takes over the handle, so that unloading the new scene and later calls
        // of rootChanged look in the right place. A detached object keeps the scene it had.
        int h = go.transform_->root().gameObject().scene_;
        std::vector<GameObject*> stack{&go};
        while (!stack.empty()) {
            GameObject* g = stack.back();
            stack.pop_back();
            g->scene_ = h;
            for (Transform* c : g->transform_->children_)
                stack.push_back(&c->gameObject());
        }
    }
}

void Engine::dontDestroyOnLoad(GameObject& go) {
    // The whole tree is kept, even when called for a child, because a child cannot outlive the
    // removal of its root.
    GameObject& root = go.transform_->root().gameObject();
    if (root.scene_ == 0) return;
    if (Scene* s = sceneByHandle(root.scene_)) std::erase(s->roots, &root);
    loadedScenes_.front()->roots.push_back(&root);
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        g->scene_ = 0;
        for (Transform* c : g->transform_->children_)
            stack.push_back(&c->gameObject());
    }
}

void Engine::destroy(GameObject& go, float delay) {
    // Only queued, so the object stays usable for the rest of the frame. The due moment is in
    // scaled time: a delay of 2 at time 5 gives 7, and while the time scale is 0 that moment does
    // not come nearer. Negative delays count as 0.
    removals_.push_back({Ref<Object>(static_cast<Object*>(&go)), true, time_.time + std::max(0.0f, delay)});
}
void Engine::destroy(Component& c, float delay) {
    // The engine reaches parents and children through transform_ without testing it, so an object
    // must keep its transform.
    if (dynamic_cast<Transform*>(&c)) {
        Log::warning("A transform cannot be removed from its object");
        return;
    }
    removals_.push_back({Ref<Object>(static_cast<Object*>(&c)), false, time_.time + std::max(0.0f, delay)});
}
void Engine::destroyImmediate(GameObject& go) {
    // The callbacks run at once, but within a callback loop the two calls below do nothing and the
    // memory stays until a later purge.
    removeObjectNow(go);
    purgeObjects();
    compactBehaviours();
}

// While a callback loop walks the behaviour lists, removals only blank their slots:
// compacting would shift the entries under the loop (one skipped, another run twice)
// and freeing would pull the running behaviour's memory away. Both wait for the loop.
struct Engine::IterationGuard {
    Engine& e;
    // A count rather than a flag, so the end of an inner loop does not release memory that an
    // outer one still walks.
    explicit IterationGuard(Engine& engine) : e(engine) { ++e.iterating_; }
    ~IterationGuard() { --e.iterating_; }
};

void Engine::processRemovals() {
    std::vector<PendingRemoval> due;
    std::vector<PendingRemoval> later;
    for (auto& r : removals_) {
        if (!r.target) continue;
        (r.due <= time_.time + kTimeEpsilon ? due : later).push_back(r);
    }
    // Put back before any callback runs: a destroy() made from onDisable or onDestroy then joins
    // this queue and is handled in the next frame, even with no delay.
    removals_ = std::move(later);
    for (auto& r : due) {
        if (!r.target) continue; // removed with its parent already
        if (r.isObject)
            removeObjectNow(*static_cast<GameObject*>(r.target.get()));
        else
            removeComponentNow(*static_cast<Component*>(r.target.get()));
    }
    purgeObjects();
    compactBehaviours();
}

void Engine::removeComponentNow(Component& c) {
    if (c.removing_) return;
    GameObject& go = c.gameObject();
    // Set first, so that a callback removing the same component again returns at the top.
    c.removing_ = true;
    structureChanged();
    c.refreshState();
    if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        c.onDisable();
    }
    if (c.awoken_) c.onDestroy();
    if (auto* b = c.asBehaviour()) {
        stopRoutinesOf(b);
        cancelInvokesOf(b);
        unregisterBehaviour(*b);
    }
    // Told while the component still exists, so that a system can let go of what it holds for it.
    for (EngineSystem* s : systemOrder_)
        s->componentRemoved(c);
    // This frees the component right away, unlike whole objects, which wait for purgeObjects.
    // processRemovals gets here after the callback loops have ended.
    std::erase_if(go.components_, [&](const std::unique_ptr<Component>& p) { return p.get() == &c; });
    structureChanged();
}

// Works in passes over the whole subtree: mark, onDisable, onDestroy, unlink. Each pass finishes
// before the next, so no component is destroyed while another in the subtree still awaits its
// onDisable.
void Engine::removeObjectNow(GameObject& root) {
    if (root.removing_) return;
    // Collect the subtree, parents before children.
    std::vector<GameObject*> order;
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        order.push_back(g);
        for (Transform* c : g->transform_->children_)
            stack.push_back(&c->gameObject());
    }
    // Marked before any callback, so the finds leave these objects out and a nested removal of one
    // of them returns at once.
    for (GameObject* g : order)
        g->removing_ = true;
    structureChanged();
    if (root.activeInHierarchy_ && !destroying_) {
        for (GameObject* g : order) {
            if (!g->activeInHierarchy_) continue;
            for (auto& c : g->components_)
                if (c->enabledCalled_) {
                    c->enabledCalled_ = false;
                    c->onDisable();
                }
        }
    } else if (destroying_) {
        // At teardown the activity of the objects is not considered; a component that had its
        // onEnable gets its onDisable.
        for (GameObject* g : order)
            for (auto& c : g->components_)
                if (c->enabledCalled_) {
                    c->enabledCalled_ = false;
                    c->onDisable();
                }
    }
    for (GameObject* g : order) {
        g->activeInHierarchy_ = false;
        for (auto& c : g->components_) {
            c->removing_ = true;
            c->refreshState();
            // A component whose object was never active has had no awake and gets no onDestroy,
            // yet the systems below still hear of its removal.
            if (c->awoken_) c->onDestroy();
            if (auto* b = c->asBehaviour()) {
                stopRoutinesOf(b);
                cancelInvokesOf(b);
                unregisterBehaviour(*b);
            }
            for (EngineSystem* s : systemOrder_)
                s->componentRemoved(*c);
        }
    }
    // Unlink from the parent or the scene's roots.
    if (Transform* p = root.transform_->parent_) {
        std::erase(p->children_, root.transform_);
    } else if (Scene* s = sceneByHandle(root.scene_)) {
        std::erase(s->roots, &root);
    }
    // Unlink everything now; the objects are freed together in purgeObjects().
    for (GameObject* g : order) {
        // With all links cut, no transform in the subtree refers to another, so the order in which
        // they are freed does not matter.
        g->transform_->children_.clear();
        g->transform_->parent_ = nullptr;
        g->live_ = false;
    }
    objectsDirty_ = true;
    structureChanged();
}

void Engine::purgeObjects() {
    // While a callback loop runs, objectsDirty_ stays set and a later call does the work.
    if (!objectsDirty_ || iterating_ > 0) return;
    objectsDirty_ = false;
    std::vector<std::unique_ptr<GameObject>> dead;
    // The stable form keeps the survivors in order, which the finds rely on for their first match:
    // A, B (removed), C becomes A, C.
    auto keep = std::stable_partition(objects_.begin(), objects_.end(),
                                      [](const std::unique_ptr<GameObject>& g) { return !g->removing_; });
    for (auto it = keep; it != objects_.end(); ++it)
        dead.push_back(std::move(*it));
    objects_.erase(keep, objects_.end());
    // Puts the finds' lists out of date before the memory goes, since they hold plain pointers.
    structureChanged();
    // Freed only after objects_ is whole again, so a destructor that looks at the engine sees just
    // the survivors.
    dead.clear();
}

void Engine::compactBehaviours() {
    if (iterating_ > 0) return;
    for (int k = 0; k < ListCount; ++k) {
        auto& l = lists_[k];
        if (!l.dirty) continue;
        l.dirty = false;
        // Entries slide down in order over the blanks, and each learns its new slot: A, blank, B
        // becomes A in slot 0 and B in slot 1. The write index cannot pass the read index, so no
        // unread entry is overwritten.
        std::size_t w = 0;
        for (std::size_t r = 0; r < l.items.size(); ++r) {
            Behaviour* b = l.items[r];
            if (!b) continue;
            b->slots_[k] = static_cast<std::uint32_t>(w);
            l.items[w++] = b;
        }
        l.items.resize(w);
    }
}

// ---------------------------------------------------------------- finding

const std::vector<GameObject*>& Engine::foundWithTag(std::string_view tag) const {
    auto it = foundTags_.find(std::string(tag));
    if (it == foundTags_.end()) it = foundTags_.emplace(std::string(tag), FoundWithTag{}).first;
    FoundWithTag& f = it->second;
    // Nothing relevant has changed since the list was made, so it is given out as it is. A new
    // entry has version 0 and the engine starts at 1, so the first question builds it.
    if (f.version == structureVersion_) return f.items;
    f.version = structureVersion_;
    f.items.clear();
    for (auto& go : objects_)
        if (go->live_ && !go->removing_ && go->activeInHierarchy_ && go->tag_ == tag)
            f.items.push_back(go.get());
    return f.items;
}
GameObject* Engine::findWithTag(std::string_view tag) const {
    const std::vector<GameObject*>& found = foundWithTag(tag);
    return found.empty() ? nullptr : found.front();
}
std::vector<GameObject*> Engine::findAllWithTag(std::string_view tag) const {
    // Returned as a copy, so the caller may create or remove objects while walking it; the kept
    // list would be rebuilt by the next find.
    return foundWithTag(tag);
}
GameObject* Engine::findByName(std::string_view name, bool includeInactive) const {
    for (auto& go : objects_)
        if (go->live_ && !go->removing_ && (includeInactive || go->activeInHierarchy_) && go->name_ == name)
            return go.get();
    return nullptr;
}
GameObject* Engine::findByPath(std::string_view path) const {
    if (path.empty()) return nullptr;
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    // "A/B/C" splits into "A" for the root and "B/C" for the search below it; a path without a
    // slash leaves this empty.
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    // Active scene first, then the others in load order.
    std::vector<const Scene*> order;
    for (auto& s : loadedScenes_)
        if (s->handle == activeScene_) order.push_back(s.get());
    for (auto& s : loadedScenes_)
        if (s->handle != activeScene_) order.push_back(s.get());
    for (const Scene* s : order)
        for (GameObject* r : s->roots) {
            if (r->removing_ || r->name_ != first) continue;
            if (rest.empty()) return r;
            // A root with the right name but without the rest of the path does not end the search,
            // as another root may share its name.
            if (Transform* t = r->transform_->find(rest)) return &t->gameObject();
        }
    return nullptr;
}
Component* Engine::findComponentByTypeName(std::string_view typeName, bool includeInactive) const {
    for (auto& go : objects_)
        if (go->live_ && !go->removing_ && (includeInactive || go->activeInHierarchy_))
            if (Component* c = go->getComponentByName(typeName)) return c;
    return nullptr;
}
// Inactive objects are found as well; only those being removed are left out.
GameObject* Engine::findById(InstanceId id) const {
    for (auto& go : objects_)
        if (go->instanceId() == id && !go->removing_) return go.get();
    return nullptr;
}

// ---------------------------------------------------------------- frame loop

void Engine::runFrame(float unscaledDt) {
    // A frame time that is negative, infinite or not a number would spoil the clocks for good, so
    // it counts as 0.
    if (!std::isfinite(unscaledDt) || unscaledDt < 0.0f) unscaledDt = 0.0f;
    time_.frameCount++;
    time_.unscaledDeltaTime = unscaledDt;
    time_.unscaledTime += unscaledDt;
    // Only scaled time is clamped. With a maximum of 0.1 and a time scale of 2, a frame of 0.5 s
    // adds 0.2 to time but 0.5 to unscaledTime.
    float clamped = std::min(unscaledDt, time_.maximumDeltaTime);
    time_.deltaTime = clamped * time_.timeScale;
    time_.time += time_.deltaTime;

    scenes_->applyPending();
    // First-frame callbacks come before the fixed steps, so that a new object's start
    // precedes its first physics step and every trigger message.
    runStarts();
    runFixedSteps();
    forEachSystem([](EngineSystem& s) { s.sampleInput(); });
    runUpdates();
    runRoutines(false);
    runInvocations();
    runLateUpdates();
    processRemovals();
    forEachSystem([](EngineSystem& s) { s.endFrame(); });
}

int Engine::stepCap() const {
    // Enough steps for the longest frame at this time scale, so physics keeps pace with
    // game time; the cap only stops the spiral of death beyond that.
    double longest = static_cast<double>(time_.maximumDeltaTime) * time_.timeScale;
    // With a maximum of 0.1 s, a time scale of 2 and steps of 0.02 s, the longest frame is 0.2 s,
    // which takes 10 steps, plus one to spare: 11. Subtracting the epsilon keeps a quotient just
    // above 10 from being rounded up to 11 first.
    int cover = static_cast<int>(std::ceil(longest / time_.fixedDeltaTime - kTimeEpsilon)) + 1;
    return std::max(time_.maxStepsPerFrame, cover);
}

void Engine::runFixedSteps() {
    int steps = 0;
    int cap = stepCap();
    double fdt = time_.fixedDeltaTime;
    const double frameTime = time_.time;
    // Time short of a full step is carried over. From fixedTime 0.04 with steps of 0.02 and a
    // frame time of 0.09, steps run to 0.06 and 0.08, and 0.01 is left for the next frame.
    while (time_.fixedTime + fdt <= frameTime + kTimeEpsilon) {
        if (steps >= cap) {
            time_.fixedTime = frameTime; // drop the backlog
            break;
        }
        ++steps;
        time_.fixedTime += fdt;
        // Inside a step the clock reads the step's time.
        time_.time = time_.fixedTime;
        time_.inFixedStep = true;
        {
            IterationGuard guard(*this);
            auto& fixedItems = lists_[FixedList].items;
            // The count is taken before the loop, so behaviours added by a callback wait for the
            // next step. Indexes stay valid when such an addition makes the vector grow.
            std::size_t n = fixedItems.size();
            for (std::size_t i = 0; i < n; ++i) {
                Behaviour* b = fixedItems[i];
                if (!b || !b->runnable_ || !b->started_) continue;
                b->fixedUpdate();
                if (b->noFixed_) listRemove(FixedList, *b);
            }
        }
        forEachSystem([this](EngineSystem& s) { s.fixedStep(time_.fixedDeltaTime); });
        runRoutines(true);
        time_.inFixedStep = false;
        // Restored after each step, so the loop condition and the rest of the frame see the
        // frame's time again.
        time_.time = frameTime;
    }
    compactBehaviours();
}

void Engine::startBehaviour(Behaviour& b) {
    // Marked and taken off the list before the call, so start runs once even if it sets off
    // another look at the same behaviour.
    b.started_ = true;
    listRemove(StartList, b);
    b.start();
}

void Engine::runStarts() {
    {
        IterationGuard guard(*this);
        auto& items = lists_[StartList].items;
        std::size_t n = items.size();
        for (std::size_t i = 0; i < n; ++i) {
            Behaviour* b = items[i];
            // A behaviour that cannot run yet keeps its entry and is looked at again in the next
            // pass, two of which run per frame.
            if (b && b->runnable_ && !b->started_) startBehaviour(*b);
        }
    }
    compactBehaviours();
}

void Engine::runUpdates() {
    // First-frame callbacks of everything that became due since the fixed steps.
    runStarts();
    IterationGuard guard(*this);
    auto& items = lists_[UpdateList].items;
    std::size_t n = items.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = items[i];
        if (!b || !b->runnable_) continue;
        if (!b->started_) { // enabled during this frame's callbacks
            startBehaviour(*b);
            // start may have disabled or removed its own behaviour, which must then get no update.
            if (!b->runnable_) continue;
        }
        b->update();
        // Only blanks the entry; the list is compacted later in the frame, by processRemovals.
        if (b->noUpdate_) listRemove(UpdateList, *b);
    }
}

void Engine::runLateUpdates() {
    IterationGuard guard(*this);
    auto& items = lists_[LateList].items;
    std::size_t n = items.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = items[i];
        // A behaviour first enabled during this frame's updates may not have started yet; it waits
        // for its start rather than getting lateUpdate first.
        if (!b || !b->runnable_ || !b->started_) continue;
        b->lateUpdate();
        if (b->noLate_) listRemove(LateList, *b);
    }
}

// ---------------------------------------------------------------- routines

RoutineHandle Engine::startRoutine(Behaviour& owner, Routine routine) {
    if (!routine) return {};
    auto s = std::make_shared<RoutineState>();
    // From here the state is responsible for the coroutine, which is destroyed when it finishes or
    // is stopped.
    s->handle = routine.release();
    s->handle.promise().state = s.get();
    s->owner = Ref<Behaviour>(&owner);
    s->ownerRaw = &owner;
    // Listed before the first run, so that stopRoutinesOf finds it if that run deactivates the
    // owner.
    routines_.push_back(s);
    // Runs up to the first wait within this call, not in the next frame.
    resumeRoutine(*s);
    return RoutineHandle(s);
}

RoutineHandle Engine::startChildRoutine(RoutineState& parent, Routine routine, bool& finishedAtOnce) {
    auto s = std::make_shared<RoutineState>();
    s->handle = routine.release();
    s->handle.promise().state = s.get();
    s->owner = parent.owner;
    s->ownerRaw = parent.ownerRaw;
    // A weak link, so that a waiting child does not keep its parent's state alive.
    s->parent = parent.weak_from_this();
    routines_.push_back(s);
    resumeRoutine(*s);
    // Tells the caller that there is nothing to wait for. The parent is not resumed from inside
    // this call, because it has already run in this frame or the clock is in a fixed step.
    finishedAtOnce = s->done;
    if (s->done) s->parent.reset();
    return RoutineHandle(s);
}

void Engine::resumeRoutine(RoutineState& s) {
    if (s.done || s.stopped || !s.handle) return;
    s.lastResumeFrame = time_.frameCount;
    auto& p = s.handle.promise();
    // The old wait is cleared so that the routine can set a new one while it runs. If it sets
    // none, runRoutines treats it as waiting for the next frame.
    p.waitKind = WaitKind::None;
    p.until = nullptr;
    p.child.reset();
    s.running = true;
    s.handle.resume();
    s.running = false;
    // A coroutine must not be destroyed while it executes. If the routine was stopped during its
    // own run, the stop only set this flag, and the destruction happens here.
    if (s.stopped) {
        s.handle.destroy();
        s.handle = {};
        return;
    }
    if (s.handle.done()) finishRoutine(s);
}

void Engine::finishRoutine(RoutineState& s) {
    s.done = true;
    if (s.handle) {
        s.handle.destroy();
        s.handle = {};
    }
    // A parent last resumed in frame 10 goes on in frame 12 if the child finishes then. If it
    // already ran in frame 12, or the child finished in a fixed step, a later runRoutines(false)
    // finds the child done and resumes it.
    std::shared_ptr<RoutineState> parent = s.parent.lock();
    s.parent.reset();
    // The parent goes on in the same frame unless it already ran in it.
    if (parent && !parent->done && !parent->stopped && parent->lastResumeFrame != time_.frameCount &&
        !time_.inFixedStep)
        resumeRoutine(*parent);
}

void Engine::runRoutines(bool fixed) {
    // Routines started during the walk are left for the next one; startRoutine has already run
    // them to their first wait.
    std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n && i < routines_.size(); ++i) {
        // A copy, because resuming may add routines and move the vector.
        std::shared_ptr<RoutineState> s = routines_[i];
        if (s->done || s->stopped || !s->handle) continue;
        if (!s->owner || !s->ownerRaw->gameObject().activeInHierarchy()) {
            s->stopped = true;
            continue;
        }
        auto& p = s->handle.promise();
        bool due = false;
        // Waits for a fixed step are answered only in the fixed pass and all others only in the
        // frame pass, so a condition is tested at most once per frame.
        switch (p.waitKind) {
        case WaitKind::FixedStep:
            due = fixed;
            break;
        case WaitKind::Seconds:
            due = !fixed && time_.time + kTimeEpsilon >= p.waitTarget;
            break;
        case WaitKind::Realtime:
            // Measured in unscaled time, so this wait goes on while the time scale is 0.
            due = !fixed && time_.unscaledTime + kTimeEpsilon >= p.waitTarget;
            break;
        case WaitKind::NextFrame:
        case WaitKind::None:
            due = !fixed;
            break;
        case WaitKind::Until:
            due = !fixed && (!p.until || p.until());
            break;
        case WaitKind::Routine:
            // A stopped child releases its parent just as a finished one does; otherwise the
            // parent would wait for ever.
            due = !fixed && (!p.child || p.child->done || p.child->stopped);
            break;
        }
        if (!due) continue;
        // The fixed pass is exempt, so a routine waiting for fixed steps can go on in every step
        // of a long frame.
        if (!fixed && s->lastResumeFrame == time_.frameCount) continue; // once per frame
        resumeRoutine(*s);
    }
    std::erase_if(routines_, [](const std::shared_ptr<RoutineState>& s) {
        return s->done || (s->stopped && !s->running);
    });
}

void Engine::stopRoutine(const RoutineHandle& h) {
    auto s = h.lock();
    if (!s || s->done) return;
    s->stopped = true;
    // A routine stopping itself is still running here, so its destruction is left to
    // resumeRoutine.
    if (!s->running && s->handle) {
        s->handle.destroy();
        s->handle = {};
    }
}

void Engine::stopRoutinesOf(const Behaviour* owner) {
    for (auto& s : routines_) {
        // Child routines carry their parent's ownerRaw and so are stopped along with it. Entries
        // stay in the list until the next runRoutines.
        if (s->ownerRaw != owner || s->done || s->stopped) continue;
        s->stopped = true;
        if (!s->running && s->handle) {
            s->handle.destroy();
            s->handle = {};
        }
    }
}

// ---------------------------------------------------------------- invocations

std::uint64_t Engine::invoke(Behaviour& owner, std::function<void()> fn, float delay, float period) {
    Invocation inv;
    inv.id = nextInvocationId_++;
    inv.owner = Ref<Behaviour>(&owner);
    inv.ownerRaw = &owner;
    // The first call comes after delay and later ones every period: at time 3 with delay 0.5 and
    // period 1, at 3.5, 4.5 and so on. Without a positive period it is called once.
    inv.due = time_.time + std::max(0.0f, delay);
    inv.period = period;
    inv.fn = std::move(fn);
    invocations_.push_back(std::move(inv));
    return invocations_.back().id;
}

void Engine::cancelInvoke(std::uint64_t id) {
    for (auto& i : invocations_)
        if (i.id == id) i.cancelled = true;
}
void Engine::cancelInvokesOf(const Behaviour* owner) {
    for (auto& i : invocations_)
        if (i.ownerRaw == owner) i.cancelled = true;
}
bool Engine::isInvoking(const Behaviour* owner) const {
    // A single invocation is marked cancelled before its function runs, so inside that function it
    // no longer counts.
    for (auto& i : invocations_)
        if (i.ownerRaw == owner && !i.cancelled) return true;
    return false;
}

void Engine::skipPastNow(Invocation& inv) const {
    // The period must be positive. Due at 1.0 with period 0.5 and time 2.2, it is 1.2 behind:
    // floor(2.4) + 1 = 3 periods bring it to 2.5, still on the original beat. The epsilon makes a
    // beat that falls exactly now count as passed.
    double behind = time_.time + kTimeEpsilon - inv.due;
    if (behind >= 0.0) inv.due += inv.period * (std::floor(behind / inv.period) + 1.0);
}

void Engine::runInvocations() {
    std::size_t n = invocations_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Invocation& inv = invocations_[i];
        if (inv.cancelled) continue;
        if (!inv.owner) {
            inv.cancelled = true;
            continue;
        }
        bool due = time_.time + kTimeEpsilon >= inv.due;
        if (!inv.ownerRaw->gameObject().activeInHierarchy()) {
            // A repeater keeps its beat while held: the beats that fall meanwhile pass.
            if (due && inv.period > 0.0) skipPastNow(inv);
            // A single invocation that came due while held stays in the list and is called in the
            // first frame in which its object is active again.
            continue;
        }
        if (!due) continue;
        if (inv.period > 0.0)
            skipPastNow(inv); // at most one call per frame, however long the frame
        else
            inv.cancelled = true;
        auto fn = inv.fn; // the call may add invocations and move the vector
        fn();
    }
    // Erased after the loop, so that the indexes above stay valid while functions cancel one
    // another.
    std::erase_if(invocations_, [](const Invocation& i) { return i.cancelled; });
}

} // namespace talon
