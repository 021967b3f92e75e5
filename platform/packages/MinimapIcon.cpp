/*
 * Keeps one list of enabled icons for the whole process: onEnable() appends and onDisable()
 * removes, so the pointers that all() hands to Minimap::dots() are listed only between those two
 * calls.
 */
#include "platform/packages/MinimapIcon.h"

#include <algorithm>

#include "platform/core/Reflection.h"

namespace talon {

namespace {

std::vector<MinimapIcon*>& icons() {
    static std::vector<MinimapIcon*> list;
    return list;
}

} // namespace

const std::vector<MinimapIcon*>& MinimapIcon::all() {
    return icons();
}

void MinimapIcon::onEnable() {
    icons().push_back(this);
}

void MinimapIcon::onDisable() {
    auto& list = icons();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

TALON_REGISTER(MinimapIcon) {
    TALON_FIELD(color);
    TALON_FIELD(size);
    TALON_FIELD(keepOnEdge);
}

} // namespace talon
