// The engine: owns every scene object, runs the frame loop, keeps time, runs timed
// routines and scheduled invocations, and hosts the systems (physics, input, store,
// rendering) that plug into fixed points of a frame.
//
// One frame:
//  1. apply a requested scene change (or an allowed asynchronous one whose load is done);
//     first-frame callbacks of behaviours that are due
//  2. fixed steps of 0.02 s scaled time, capped per frame: physics-step callbacks, the
//     systems' fixed step (physics, triggers), routines waiting for a fixed step; the
//     cap covers the longest frame (maximumDeltaTime), and the clock reads the step's time
//  3. systems sample input
//  4. first-frame callbacks, then frame callbacks
//  5. due routines and scheduled invocations
//  6. after-update callbacks
//  7. due removals, then the systems' end of frame (render, store commit)
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"
#include "platform/core/Time.h"

namespace talon {

class SceneManager;
struct TemplateAsset;

// Where a system stands in the frame. Every hook (fixed step, input sampling, end of
// frame) runs the systems in phase order, and in the order they were added within a
// phase, so the frame never depends on which system happened to be created first.
enum class Phase { Input, Simulation, Animation, Audio, Render, Commit };

class EngineSystem {
  public:
    virtual ~EngineSystem() = default;
    virtual Phase phase() const { return Phase::Simulation; }
    virtual void fixedStep(float dt) {}
    virtual void sampleInput() {}
    virtual void endFrame() {}
    virtual void componentRemoved(Component& c) {}
    virtual void objectActivityChanged(GameObject& go) {}
};

struct Scene {
    int handle = 0;
    std::string name;
    int buildIndex = -1;
    std::vector<GameObject*> roots;
};

class Engine {
  public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static Engine* currentOrNull();

    // --- frame loop
    void runFrame(float unscaledDt);
    TimeState& time() { return time_; }
    const TimeState& time() const { return time_; }

    // --- objects
    // A new empty object, live at once in the active scene (or under parent).
    GameObject& createObject(std::string name = "GameObject", Transform* parent = nullptr);
    // Removal happens at the end of the frame (after delay seconds of scaled time).
    void destroy(GameObject& go, float delay = 0.0f);
    void destroy(Component& c, float delay = 0.0f);
    // Removes at once, with callbacks. For tests and engine internals.
    void destroyImmediate(GameObject& go);
    void dontDestroyOnLoad(GameObject& go);

    // Active objects with the tag, in object order; kept like the type finds.
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    GameObject* findByName(std::string_view name, bool includeInactive = false) const;
    // "A/B/C" from a root of any loaded scene; first match in child order; inactive too.
    GameObject* findByPath(std::string_view path) const;
    // Both finds answer from a list per type that is made again only after the objects,
    // their activity or their components changed (see structureVersion), so a caller
    // may ask every frame.
    template <typename T> T* findObjectOfType(bool includeInactive = false) const {
        const std::vector<void*>& found = foundOfType<T>(includeInactive);
        return found.empty() ? nullptr : static_cast<T*>(found.front());
    }
    template <typename T> std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        const std::vector<void*>& found = foundOfType<T>(includeInactive);
        std::vector<T*> out;
        out.reserve(found.size());
        for (void* p : found)
            out.push_back(static_cast<T*>(p));
        return out;
    }
    // Changes whenever an object is made live or removed, becomes active or inactive in
    // the hierarchy, gains or loses a component, or gets another tag.
    std::uint64_t structureVersion() const { return structureVersion_; }
    Component* findComponentByTypeName(std::string_view typeName, bool includeInactive = false) const;
    GameObject* findById(InstanceId id) const;
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

    // --- scenes
    SceneManager& scenes() { return *scenes_; }
    Scene& activeScene();
    Scene* sceneByHandle(int handle);
    const std::vector<std::unique_ptr<Scene>>& loadedScenes() const { return loadedScenes_; }

    // --- systems
    template <typename S> S& system() {
        auto it = systems_.find(std::type_index(typeid(S)));
        if (it != systems_.end()) return static_cast<S&>(*it->second);
        auto s = std::make_unique<S>();
        S& ref = *s;
        addSystem(std::type_index(typeid(S)), std::move(s));
        return ref;
    }
    template <typename S> S* findSystem() const {
        auto it = systems_.find(std::type_index(typeid(S)));
        return it == systems_.end() ? nullptr : static_cast<S*>(it->second.get());
    }
    template <typename S> void setSystem(std::unique_ptr<S> s) {
        addSystem(std::type_index(typeid(S)), std::move(s));
    }

    // --- routines and invocations (use the Behaviour members)
    RoutineHandle startRoutine(Behaviour& owner, Routine routine);
    RoutineHandle startChildRoutine(RoutineState& parent, Routine routine, bool& finishedAtOnce);
    void stopRoutine(const RoutineHandle& h);
    void stopRoutinesOf(const Behaviour* owner);
    std::uint64_t invoke(Behaviour& owner, std::function<void()> fn, float delay, float period);
    void cancelInvoke(std::uint64_t id);
    void cancelInvokesOf(const Behaviour* owner);
    bool isInvoking(const Behaviour* owner) const;
    std::size_t routineCount() const { return routines_.size(); }

    // --- internal: used by GameObject, the scene loader and templates
    void registerLive(GameObject& go, int sceneHandle);
    void activateSubtree(GameObject& root);
    void deactivateSubtree(GameObject& root, bool wasActive);
    void componentAttached(GameObject& go, Component& c);
    void tagChanged() { structureChanged(); }
    void rootChanged(GameObject& go);
    // Stages objects built outside the engine (scene loads, templates) and makes them
    // live: creation and enable callbacks after all are registered.
    void adopt(std::vector<std::unique_ptr<GameObject>> objects, const std::vector<GameObject*>& roots,
               int sceneHandle, Transform* parent);
    int newSceneHandle(std::string name, int buildIndex);
    void unloadScene(int handle);
    void setActiveScene(int handle) { activeScene_ = handle; }

  private:
    struct PendingRemoval {
        Ref<Object> target;
        bool isObject;
        double due;
    };
    struct Invocation {
        std::uint64_t id;
        Ref<Behaviour> owner;
        const Behaviour* ownerRaw;
        double due;
        double period; // < 0: once
        std::function<void()> fn;
        bool cancelled = false;
    };

    void addSystem(std::type_index t, std::unique_ptr<EngineSystem> s);
    void structureChanged() { ++structureVersion_; }
    // The components of type T in object order, then component order, as T* held as void*.
    struct FoundOfType {
        std::uint64_t version = 0;
        std::vector<void*> items;
    };
    template <typename T> const std::vector<void*>& foundOfType(bool includeInactive) const {
        FoundOfType& f = found_[includeInactive ? 1 : 0][std::type_index(typeid(T))];
        if (f.version == structureVersion_) return f.items;
        f.version = structureVersion_;
        f.items.clear();
        for (auto& go : objects_)
            if (go->live_ && !go->removing_ && (includeInactive || go->activeInHierarchy_))
                for (auto& c : go->components_)
                    if (!c->isRemoving())
                        if (T* t = GameObject::as<T>(c.get())) f.items.push_back(t);
        return f.items;
    }
    // Runs a hook on every system in phase order. A hook may create a system (a
    // component enabled by a click makes its world); the walk goes over the systems
    // there were when it began.
    template <typename Fn> void forEachSystem(Fn&& fn) {
        std::vector<EngineSystem*> order = systemOrder_;
        for (EngineSystem* s : order)
            fn(*s);
    }
    struct IterationGuard;
    int stepCap() const;
    void runFixedSteps();
    void runStarts();
    void runUpdates();
    void runRoutines(bool fixed);
    void resumeRoutine(RoutineState& s);
    void finishRoutine(RoutineState& s);
    void runInvocations();
    void skipPastNow(Invocation& inv) const;
    void runLateUpdates();
    void processRemovals();
    void removeObjectNow(GameObject& go);
    void purgeObjects();
    void removeComponentNow(Component& c);
    void compactBehaviours();
    void registerBehaviour(Behaviour& b);
    void startBehaviour(Behaviour& b);

    TimeState time_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    // Behaviours by callback: 0 first-frame pending, 1 frame, 2 physics step, 3 after-update.
    // Each behaviour remembers its slot in every list, so removal is O(1).
    struct BehaviourList {
        std::vector<Behaviour*> items;
        bool dirty = false;
    };
    enum { StartList = 0, UpdateList = 1, FixedList = 2, LateList = 3, ListCount = 4 };
    BehaviourList lists_[ListCount];
    void listAdd(int list, Behaviour& b);
    void listRemove(int list, Behaviour& b);
    void unregisterBehaviour(Behaviour& b);
    std::vector<PendingRemoval> removals_;
    std::vector<std::shared_ptr<RoutineState>> routines_;
    std::vector<Invocation> invocations_;
    std::uint64_t nextInvocationId_ = 1;
    std::unordered_map<std::type_index, std::unique_ptr<EngineSystem>> systems_;
    std::vector<EngineSystem*> systemOrder_;
    std::unique_ptr<SceneManager> scenes_;
    std::vector<std::unique_ptr<Scene>> loadedScenes_;
    int activeScene_ = 1;
    int nextSceneHandle_ = 1;
    bool destroying_ = false;
    bool objectsDirty_ = false;
    std::uint64_t structureVersion_ = 1; // the finds' lists start at 0: out of date
    mutable std::unordered_map<std::type_index, FoundOfType> found_[2];
    struct FoundWithTag {
        std::uint64_t version = 0;
        std::vector<GameObject*> items;
    };
    mutable std::unordered_map<std::string, FoundWithTag> foundTags_;
    const std::vector<GameObject*>& foundWithTag(std::string_view tag) const;
    int iterating_ = 0; // callback loops running over the behaviour lists
    Engine* previous_ = nullptr;
};

} // namespace talon
