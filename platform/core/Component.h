// Components are attached to scene objects. Behaviours add an enabled flag and the
// callbacks the frame loop makes: creation, enable, disable, first frame, every
// frame, every physics step, after all updates, trigger enter / stay / leave, removal.
// A component of an object that is inactive in the hierarchy gets none of them.
#pragma once
#include <string_view>

#include <cstdint>
#include <functional>

#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace talon {

class GameObject;
class Transform;
class Collider;
class Engine;

// Declares the type name that the registry, scene files and the driver use, and lets
// the type's TALON_REGISTER body name its private members. The address of the name is
// the class's key: one per class that declares itself here, compared without a string.
#define TALON_COMPONENT(Name)                                                                                \
    friend struct TalonReflect_##Name;                                                                       \
                                                                                                             \
  public:                                                                                                    \
    using TalonSelf = Name;                                                                                  \
    static constexpr std::string_view staticTypeName = #Name;                                                \
    std::string_view typeName() const override {                                                             \
        return staticTypeName;                                                                               \
    }                                                                                                        \
    const void* typeKey() const override {                                                                   \
        return &staticTypeName;                                                                              \
    }

class Component : public Object {
  public:
    ~Component() override = default;
    // Components of one size come from one pool, so the frame loop walks memory that
    // sits together instead of jumping across the heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);
    virtual std::string_view typeName() const = 0;
    // The key of the nearest class up from this one's own that declares itself a component
    // (null when none does).
    virtual const void* typeKey() const { return nullptr; }

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    bool isRemoving() const { return removing_; }

    // Every component gets these, even those that are not behaviours (colliders need them).
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    // The enabled flag. Behaviours and colliders use it; for others it stays true.
    bool enabled() const { return enabled_; }
    void setEnabled(bool value);
    // enabled and its object active in the hierarchy
    bool isActiveAndEnabled() const;
    // Called when the enabled flag, activity or removal state changes.
    virtual void refreshState() {}
    // This component as a behaviour, or null (the frame loop and the physics ask this
    // often; a dynamic_cast costs far more).
    Behaviour* asBehaviour();
    const Behaviour* asBehaviour() const;

  private:
    friend class GameObject;
    friend class Engine;
    friend class Behaviour;
    GameObject* gameObject_ = nullptr;
    bool behaviour_ = false;
    bool awoken_ = false;
    bool enabledCalled_ = false; // onEnable delivered and not yet matched by onDisable
    bool removing_ = false;
    bool enabled_ = true;
};

class Behaviour : public Component {
  public:
    Behaviour() { behaviour_ = true; }
    // The frame loop skips a behaviour whose class does not override update,
    // lateUpdate or fixedUpdate, and the physics one that does not override
    // onTriggerStay (the defaults mark themselves unused), so do not call these base
    // versions from an override.
    virtual void start() {}
    virtual void update() { noUpdate_ = true; }
    virtual void fixedUpdate() { noFixed_ = true; }
    virtual void lateUpdate() { noLate_ = true; }
    virtual void onTriggerEnter(Collider& other) {}
    virtual void onTriggerStay(Collider& other) { noStay_ = true; }
    virtual void onTriggerExit(Collider& other) {}
    // False once the default onTriggerStay has run: this class does not listen for stays.
    bool hearsStays() const { return !noStay_; }

    // Timed routines belong to a behaviour; they stop when its object is removed or
    // deactivated. Starting one on an inactive object logs and does nothing.
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(const RoutineHandle& handle);
    void stopAllRoutines();

    // Scheduled invocations, in scaled time. They are held (not lost) while the object
    // is inactive and cancelled when the behaviour is removed.
    std::uint64_t invoke(std::function<void()> fn, float delay);
    std::uint64_t invokeRepeating(std::function<void()> fn, float firstDelay, float period);
    void cancelInvoke(std::uint64_t id);
    void cancelAllInvokes();
    bool isInvoking() const;

  private:
    friend class Engine;
    void refreshState() override;
    bool started_ = false;
    bool runnable_ = false; // enabled, active in the hierarchy, not being removed
    bool noUpdate_ = false;
    bool noFixed_ = false;
    bool noLate_ = false;
    bool noStay_ = false;
    std::uint32_t slots_[4] = {UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX};
};

inline Behaviour* Component::asBehaviour() {
    return behaviour_ ? static_cast<Behaviour*>(this) : nullptr;
}
inline const Behaviour* Component::asBehaviour() const {
    return behaviour_ ? static_cast<const Behaviour*>(this) : nullptr;
}

} // namespace talon
