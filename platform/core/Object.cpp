/*
 * Gives each object a token with its address and a unique id, and marks that token dead on
 * destruction so that surviving Refs test false.
 */
#include "platform/core/Object.h"

#include <atomic>

namespace talon {

namespace {
std::atomic<InstanceId> nextId{1};
}

Object::Object() : token_(std::make_shared<LiveToken>()) {
    token_->object = this;
    token_->id = nextId++;
}

Object::~Object() {
    token_->alive = false;
    token_->object = nullptr;
}

} // namespace talon
