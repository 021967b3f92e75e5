/*
 * Gives components memory from pools by size and turns changes of the enabled flag into matched
 * onEnable and onDisable calls. A freed block goes back to the list of its size class and is
 * handed out again from there; sizes above the pool limit use the ordinary heap. Behaviours keep a
 * ready answer to whether they may run, and pass routines and delayed calls to the engine with
 * themselves as owner, which is how all of one behaviour's calls can be cancelled together.
 */
#include "platform/core/Component.h"

#include <mutex>
#include <vector>

#include <sanitizer/asan_interface.h>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace talon {

namespace {
constexpr std::size_t kPoolAlign = 16;
constexpr std::size_t kMaxPooled = 1024;
constexpr std::size_t kChunkBytes = 64 * 1024;

// Size-class pools. Never freed: components may be deleted during static destruction.
// Free blocks are poisoned for AddressSanitizer, so a use after removal is still caught.
struct ComponentPools {
    struct Pool {
        std::vector<void*> free;
        char* next = nullptr;
        char* end = nullptr;
    };
    std::mutex mutex;
    // Indexed by size in steps of 16 bytes, so 1024 bytes is class 64 and the array needs 65
    // entries.
    Pool pools[kMaxPooled / kPoolAlign + 1];
    std::vector<void*> chunks; // keeps every chunk reachable for the leak checker
};
ComponentPools& componentPools() {
    static ComponentPools* p = new ComponentPools();
    return *p;
}
} // namespace

void* Component::operator new(std::size_t size) {
    // The delete operator makes the same test; the two must agree, or a heap block would end up in
    // a pool.
    if (size > kMaxPooled) return ::operator new(size);
    // Rounds up: 40 bytes become class 3, a block of 48.
    std::size_t cls = (size + kPoolAlign - 1) / kPoolAlign;
    std::size_t bytes = cls * kPoolAlign;
    ComponentPools& all = componentPools();
    std::lock_guard lock(all.mutex);
    auto& pool = all.pools[cls];
    void* p = nullptr;
    if (!pool.free.empty()) {
        p = pool.free.back();
        pool.free.pop_back();
    } else {
        // What is left of the old chunk is too small for a block and stays unused: 48-byte blocks
        // fill 65520 of 65536 bytes.
        if (!pool.next || pool.next + bytes > pool.end) {
            pool.next = static_cast<char*>(::operator new(kChunkBytes));
            pool.end = pool.next + kChunkBytes;
            all.chunks.push_back(pool.next);
            ASAN_POISON_MEMORY_REGION(pool.next, kChunkBytes);
        }
        p = pool.next;
        pool.next += bytes;
    }
    // Only the requested size is opened, so the padding up to the block's end stays poisoned.
    ASAN_UNPOISON_MEMORY_REGION(p, size);
    return p;
}

// The virtual destructor makes the size here that of the complete object even when deleting
// through a base pointer, so the block returns to the class it came from.
void Component::operator delete(void* p, std::size_t size) {
    if (!p) return;
    if (size > kMaxPooled) {
        ::operator delete(p);
        return;
    }
    std::size_t cls = (size + kPoolAlign - 1) / kPoolAlign;
    // Poisoned before it joins the free list; afterwards another thread could already own the
    // block.
    ASAN_POISON_MEMORY_REGION(p, cls * kPoolAlign);
    ComponentPools& all = componentPools();
    std::lock_guard lock(all.mutex);
    all.pools[cls].free.push_back(p);
}

Transform& Component::transform() const {
    return gameObject_->transform();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::setEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    // Refreshed before the callbacks, so code in onEnable or onDisable already finds the new
    // state.
    refreshState();
    if (!gameObject_ || !gameObject_->activeInHierarchy() || removing_) return;
    if (value && !enabledCalled_) {
        // Set before the call: if onEnable disables the component again, the nested call sees the
        // flag and delivers the matching onDisable.
        enabledCalled_ = true;
        onEnable();
    } else if (!value && enabledCalled_) {
        enabledCalled_ = false;
        onDisable();
    }
}

void Behaviour::refreshState() {
    runnable_ = enabled() && gameObject().activeInHierarchy() && !isRemoving();
}

RoutineHandle Behaviour::startRoutine(Routine routine) {
    // The enabled flag is not asked, so a disabled behaviour on an active object can still start
    // routines.
    if (!gameObject().activeInHierarchy() || isRemoving()) {
        Log::warning(logLine("Routine not started: object '", gameObject().name(), "' is inactive"));
        return {};
    }
    return Engine::current().startRoutine(*this, std::move(routine));
}
void Behaviour::stopRoutine(const RoutineHandle& handle) {
    Engine::current().stopRoutine(handle);
}
void Behaviour::stopAllRoutines() {
    Engine::current().stopRoutinesOf(this);
}

std::uint64_t Behaviour::invoke(std::function<void()> fn, float delay) {
    // The -1 fills the place of the period for a call that does not repeat.
    return Engine::current().invoke(*this, std::move(fn), delay, -1.0f);
}
std::uint64_t Behaviour::invokeRepeating(std::function<void()> fn, float firstDelay, float period) {
    return Engine::current().invoke(*this, std::move(fn), firstDelay, period);
}
void Behaviour::cancelInvoke(std::uint64_t id) {
    Engine::current().cancelInvoke(id);
}
void Behaviour::cancelAllInvokes() {
    Engine::current().cancelInvokesOf(this);
}
bool Behaviour::isInvoking() const {
    return Engine::current().isInvoking(this);
}

} // namespace talon
