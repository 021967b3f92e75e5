/*
 * Hands out template instances and takes them back through a store component that lives in the
 * active scene. Spawn takes a free instance from the list under the template's key, or
 * instantiates one and tags it with that key. Despawn reads the tag to find the list again, and an
 * object without a tag is destroyed.
 */
#include "platform/packages/ai/ObjectPool.h"

#include <map>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/physics/Collider.h"

namespace talon {

namespace {

// Marks an object that came from the pool, and which template it is.
class PooledObject : public Behaviour {
    TALON_COMPONENT(PooledObject)
  public:
    std::string key;
};

// The free instances of one scene, by template.
class PoolStore : public Behaviour {
    TALON_COMPONENT(PoolStore)
  public:
    std::map<std::string, std::vector<Ref<GameObject>>> free;

    // Creates the store on first use in a scene, so even asking for a count can add the object.
    static PoolStore& forActiveScene() {
        Engine& e = Engine::current();
        int scene = e.activeScene().handle;
        for (PoolStore* s : e.findObjectsOfType<PoolStore>(true))
            if (s->gameObject().sceneHandle() == scene) return *s;
        return e.createObject("ObjectPool").addComponent<PoolStore>();
    }
};

// The prefixes keep the two kinds of template apart: a source object with id 42 gives "object:42",
// whatever the assets are called.
std::string keyOf(const Template& t) {
    if (t.asset) return "template:" + t.asset->name;
    if (t.source) return "object:" + std::to_string(t.source->instanceId());
    return {};
}

void giveBack(GameObject& go) {
    PooledObject* tag = go.getComponent<PooledObject>();
    if (!tag) {
        Destroy(go);
        return;
    }
    go.setActive(false);
    auto& list = PoolStore::forActiveScene().free[tag->key];
    // An object given back twice is listed once, otherwise two spawns could receive the same
    // instance.
    for (const Ref<GameObject>& r : list)
        if (r == &go) return;
    list.emplace_back(&go);
}

} // namespace

GameObject* ObjectPool::Spawn(const Template& t, const glm::vec3& position, const glm::quat& rotation) {
    if (!t) {
        Log::error("ObjectPool: the template is empty");
        return nullptr;
    }
    if (!isFinite(position) || !std::isfinite(rotation.w) || !std::isfinite(rotation.x) ||
        !std::isfinite(rotation.y) || !std::isfinite(rotation.z)) {
        Log::error("ObjectPool: " + t.name + " asked for at a pose that is not finite");
        return nullptr;
    }
    std::string key = keyOf(t);
    auto& list = PoolStore::forActiveScene().free[key];
    while (!list.empty()) {
        Ref<GameObject> r = list.back();
        list.pop_back();
        // Kept instances may have been destroyed meanwhile; those are dropped and the search goes
        // on.
        if (!r || r->isRemoving()) continue;
        // The pose is set before activation. Nothing else is reset here, so other state carries
        // over from the last use.
        r->transform().setPosition(position);
        r->transform().setRotation(glm::normalize(rotation));
        r->setActive(true);
        return r.get();
    }
    GameObject* go = Engine::current().scenes().instantiate(t, position, glm::normalize(rotation));
    if (!go) return nullptr;
    go->addComponent<PooledObject>().key = key;
    go->setActive(true);
    return go;
}

void ObjectPool::Despawn(GameObject& go, float delay) {
    if (delay <= 0.0f) {
        giveBack(go);
        return;
    }
    PooledObject* tag = go.getComponent<PooledObject>();
    if (!tag) {
        Destroy(go, delay);
        return;
    }
    // The object can be gone when the delay ends, so the call holds a Ref and checks it.
    Ref<GameObject> ref(&go);
    tag->invoke(
        [ref] {
            if (ref) giveBack(*ref);
        },
        delay);
}

int ObjectPool::freeCount(const Template& t) {
    int n = 0;
    for (const Ref<GameObject>& r : PoolStore::forActiveScene().free[keyOf(t)])
        if (r && !r->isRemoving()) ++n;
    return n;
}

TALON_REGISTER(PooledObject) {
    TALON_FIELD(key);
}
TALON_REGISTER(PoolStore) {}

} // namespace talon
