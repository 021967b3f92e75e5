// Events.
//
// Event: a process-wide multicast event with argument-less handlers. Subscribe and
// unsubscribe replace the whole handler list (copy-on-write), so a raise that is
// running keeps calling the list it read; the same handler subscribed twice is called
// twice; unsubscribing removes the last registration equal to the given handler
// (same target object and same operation) and does nothing when none is registered.
// A handler on a scene object or component holds it through its live token: once the
// target is removed the handler is skipped and leaves the list, even if the target
// never unsubscribed and its memory now holds another component.
//
// BoundEvent: persistent listeners from scene files (target object, component type,
// operation, arguments), called through the registry, plus run-time listeners;
// removing the run-time listeners leaves the persistent ones. An event that calls
// itself through its listeners (a button whose click clicks it again) is refused past
// kMaxReentry nested calls with a log line, instead of recursing until the stack ends.
#pragma once
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Reflection.h"

namespace talon {

class EventHandler {
  public:
    EventHandler() = default;
    // A member operation of an object: equal to another with the same object and operation.
    template <typename T> static EventHandler of(T* target, void (T::*op)()) {
        EventHandler h;
        h.target_ = target;
        static_assert(sizeof(op) <= sizeof(h.op_));
        std::memcpy(h.op_, &op, sizeof(op));
        h.opSize_ = sizeof(op);
        if constexpr (std::is_base_of_v<Object, T>) {
            h.token_ = static_cast<const Object*>(target)->liveToken();
            h.fn_ = [ref = Ref<T>(target), op] {
                if (T* t = ref.get()) (t->*op)();
            };
        } else {
            h.fn_ = [target, op] { (target->*op)(); };
        }
        return h;
    }
    // A free function: equal to another with the same function.
    static EventHandler of(void (*fn)()) {
        EventHandler h;
        h.target_ = nullptr;
        std::memcpy(h.op_, &fn, sizeof(fn));
        h.opSize_ = sizeof(fn);
        h.fn_ = fn;
        return h;
    }
    bool operator==(const EventHandler& o) const {
        return target_ == o.target_ && token_ == o.token_ && opSize_ == o.opSize_ &&
               std::memcmp(op_, o.op_, opSize_) == 0;
    }
    // False once the target object or component has been removed.
    bool live() const { return !token_ || token_->alive; }
    void operator()() const {
        if (fn_) fn_();
    }
    const void* target() const { return target_; }

  private:
    const void* target_ = nullptr;
    std::shared_ptr<LiveToken> token_; // set for targets the engine can remove
    unsigned char op_[2 * sizeof(void*)] = {};
    std::size_t opSize_ = 0;
    std::function<void()> fn_;
};

class Event {
  public:
    void subscribe(const EventHandler& h) {
        auto next = std::make_shared<std::vector<EventHandler>>(*list_);
        next->push_back(h);
        list_ = std::move(next);
    }
    void unsubscribe(const EventHandler& h) {
        const auto& cur = *list_;
        for (std::size_t i = cur.size(); i-- > 0;)
            if (cur[i] == h) {
                auto next = std::make_shared<std::vector<EventHandler>>(cur);
                next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
                list_ = std::move(next);
                return;
            }
    }
    // Reads the list once and calls it in subscription order; handlers whose target is
    // gone are skipped, then dropped.
    void raise() {
        std::shared_ptr<const std::vector<EventHandler>> snapshot = list_;
        bool dead = false;
        for (const auto& h : *snapshot) {
            if (h.live())
                h();
            else
                dead = true;
        }
        if (dead) dropDead();
    }
    std::size_t size() const { return list_->size(); }
    bool empty() const { return list_->empty(); }
    void clear() { list_ = std::make_shared<const std::vector<EventHandler>>(); }

  private:
    void dropDead() {
        auto next = std::make_shared<std::vector<EventHandler>>(*list_);
        std::erase_if(*next, [](const EventHandler& h) { return !h.live(); });
        list_ = std::move(next);
    }
    std::shared_ptr<const std::vector<EventHandler>> list_ =
        std::make_shared<const std::vector<EventHandler>>();
};

struct PersistentListener {
    Ref<GameObject> target;
    std::string targetPath; // as written, for messages
    std::string component;
    std::string method;
    Json args = Json::array();
};

class BoundEvent {
  public:
    void addListener(std::function<void()> fn) { runtime_.push_back(std::move(fn)); }
    void removeAllListeners() { runtime_.clear(); }
    void addPersistent(PersistentListener l) { persistent_.push_back(std::move(l)); }
    const std::vector<PersistentListener>& persistent() const { return persistent_; }
    std::size_t runtimeCount() const { return runtime_.size(); }
    // Persistent listeners first (in scene order), then run-time ones.
    void invoke() const;

    static constexpr int kMaxReentry = 4;

  private:
    std::vector<PersistentListener> persistent_;
    std::vector<std::function<void()>> runtime_;
};

template <> struct Codec<BoundEvent> {
    static std::string typeName() { return "event"; }
    static Json write(const BoundEvent& e, const WriteContext& ctx);
    static bool read(const Json& j, BoundEvent& e, ReadContext& ctx);
};

} // namespace talon
