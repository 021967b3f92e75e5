#include "platform/core/Object.h"

#include <atomic>

namespace talon {

namespace {
std::atomic<InstanceId> nextId{1};
}

Object::Object() : id_(nextId++), token_(std::make_shared<LiveToken>()) { token_->object = this; }

Object::~Object() {
    token_->alive = false;
    token_->object = nullptr;
}

} // namespace talon
