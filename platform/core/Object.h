// Base of everything the engine can remove (scene objects and components), and
// Ref<T>, the handle every other piece of code keeps instead of a raw pointer.
#pragma once
#include <cstdint>
#include <memory>
#include <type_traits>

namespace talon {

using InstanceId = std::int64_t;

// Shared between an object and every Ref to it; outlives the object.
struct LiveToken {
    void* object = nullptr;
    InstanceId id = 0;
    bool alive = true;
};

class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    InstanceId instanceId() const { return token_->id; }
    const std::shared_ptr<LiveToken>& liveToken() const { return token_; }

  private:
    // The id lives in the token to keep objects small: the frame loop walks them.
    std::shared_ptr<LiveToken> token_;
};

// A handle to an object or component. It tests false once the target has been
// removed, so "is it live?" is one test. Dereferencing a dead Ref is a bug; get()
// returns nullptr instead.
template <typename T> class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target) {
            token_ = static_cast<const Object*>(target)->liveToken();
            ptr_ = target;
        }
    }
    Ref(T& target) : Ref(&target) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : token_(other.token()), ptr_(other.rawUnchecked()) {}

    bool live() const { return token_ && token_->alive; }
    explicit operator bool() const { return live(); }
    T* get() const { return live() ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    void reset() {
        token_.reset();
        ptr_ = nullptr;
    }

    template <typename U> bool operator==(const Ref<U>& other) const { return get() == other.get(); }
    bool operator==(std::nullptr_t) const { return !live(); }
    bool operator==(const T* other) const { return get() == other; }

    // Dynamic cast to another type; empty when the target is not a U.
    template <typename U> Ref<U> as() const { return Ref<U>(dynamic_cast<U*>(get())); }

    const std::shared_ptr<LiveToken>& token() const { return token_; }
    T* rawUnchecked() const { return ptr_; }

  private:
    std::shared_ptr<LiveToken> token_;
    T* ptr_ = nullptr;
};

} // namespace talon
