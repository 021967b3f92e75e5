// A scene object: name, tag, layer, active flag, a transform and components.
#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Transform.h"

namespace talon {

class Engine;

class GameObject final : public Object {
  public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t);
    bool compareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int l) { layer_ = l; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Runs enable callbacks (and first-time creation callbacks) or disable callbacks
    // on every object of the subtree whose hierarchy state changes.
    void setActive(bool value);

    Transform& transform() { return *transform_; }
    const Transform& transform() const { return *transform_; }

    // Adds a component; on an active object its creation and enable callbacks run at once.
    template <typename T, typename... Args> T& addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    Component& attach(std::unique_ptr<Component> c);

    // The component as a T, or null. A final component class that declares itself is
    // known by its key (nothing can derive from it), which is much cheaper than a cast
    // that walks the class tree or a type comparison that compares names.
    template <typename T> static T* as(Component* c) {
        if constexpr (std::is_final_v<T> && std::is_base_of_v<Component, T> && ownsKey<T>())
            return c->typeKey() == &T::staticTypeName ? static_cast<T*>(c) : nullptr;
        else if constexpr (std::is_final_v<T> && std::is_base_of_v<Component, T>)
            return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
        else
            return dynamic_cast<T*>(c);
    }
    template <typename T> static constexpr bool ownsKey() {
        if constexpr (requires { typename T::TalonSelf; })
            return std::is_same_v<typename T::TalonSelf, T>;
        else
            return false;
    }
    template <typename T> T* getComponent() const {
        for (auto& c : components_)
            if (!c->isRemoving())
                if (auto* t = as<T>(c.get())) return t;
        return nullptr;
    }
    template <typename T> std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->isRemoving())
                if (auto* t = as<T>(c.get())) out.push_back(t);
        return out;
    }
    template <typename T> T* getComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || activeInHierarchy_)
            if (T* t = getComponent<T>()) return t;
        for (Transform* c : transform_->children())
            if (T* t = c->gameObject().getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <typename T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    template <typename T> T* getComponentInParent() const {
        for (const Transform* t = transform_; t; t = t->parent())
            if (T* c = t->gameObject().getComponent<T>()) return c;
        return nullptr;
    }
    Component* getComponentByName(std::string_view typeName) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Scene bookkeeping
    int sceneHandle() const { return scene_; }
    bool isRemoving() const { return removing_; }
    // Registered with the engine: its callbacks run (staged objects are not yet).
    bool isLive() const { return live_; }
    // Slash-joined names from the root, as the driver and scene files name objects.
    std::string path() const;

  private:
    friend class Engine;
    friend class Transform;
    template <typename T> void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (includeInactive || activeInHierarchy_)
            for (auto& c : components_)
                if (!c->isRemoving())
                    if (auto* t = as<T>(c.get())) out.push_back(t);
        for (Transform* c : transform_->children())
            c->gameObject().collectInChildren<T>(out, includeInactive);
    }
    void onParentChanged();
    void refreshHierarchy(bool parentActive);

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false; // true once the engine has made it live and active
    bool live_ = false;              // registered with the engine and its callbacks running
    bool removing_ = false;
    int scene_ = 0;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
};

} // namespace talon
