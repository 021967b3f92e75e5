/*
 * Keeps a scene object's components, tag and active state, and passes changes on to the engine.
 * Each change is stored on the object first; the engine hears of it only once the object is live,
 * so a staged object can be built up without callbacks. The transform is made in the constructor
 * and stays the first component.
 */
#include "platform/core/GameObject.h"

#include "platform/core/Engine.h"

namespace talon {

GameObject::GameObject(std::string name) : name_(std::move(name)) {
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    t->gameObject_ = this;
    components_.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Components go first (they may look at the transform); the transform last.
    while (components_.size() > 1)
        components_.pop_back();
    components_.clear();
}

void GameObject::setTag(std::string t) {
    if (tag_ == t) return;
    tag_ = std::move(t);
    if (live_) Engine::current().tagChanged();
}

// The object's own flag and its state in the hierarchy differ: under an inactive parent, switching
// on or off changes only activeSelf_ and runs no callbacks.
void GameObject::setActive(bool value) {
    if (activeSelf_ == value) return;
    activeSelf_ = value;
    if (!live_) return;
    Engine& e = Engine::current();
    bool parentActive = !transform_->parent() || transform_->parent()->gameObject().activeInHierarchy_;
    if (value && parentActive)
        e.activateSubtree(*this);
    else if (!value && activeInHierarchy_)
        e.deactivateSubtree(*this, true);
}

Component& GameObject::attach(std::unique_ptr<Component> c) {
    Component& ref = *c;
    c->gameObject_ = this;
    components_.push_back(std::move(c));
    if (live_) Engine::current().componentAttached(*this, ref);
    return ref;
}

Component* GameObject::getComponentByName(std::string_view typeName) const {
    for (auto& c : components_)
        if (!c->isRemoving() && c->typeName() == typeName) return c.get();
    return nullptr;
}

// Built from the leaf upwards: "Button" becomes "Panel/Button", then "Canvas/Panel/Button".
std::string GameObject::path() const {
    std::string p = name_;
    for (Transform* t = transform_->parent(); t; t = t->parent())
        p = t->gameObject().name_ + "/" + p;
    return p;
}

void GameObject::onParentChanged() {
    if (!live_) return;
    Engine& e = Engine::current();
    e.rootChanged(*this);
    bool parentActive = !transform_->parent() || transform_->parent()->gameObject().activeInHierarchy_;
    // Compared with the current state, so a move between two active parents runs neither enable
    // nor disable callbacks.
    bool shouldBe = parentActive && activeSelf_;
    if (shouldBe && !activeInHierarchy_)
        e.activateSubtree(*this);
    else if (!shouldBe && activeInHierarchy_)
        e.deactivateSubtree(*this, true);
}

} // namespace talon
