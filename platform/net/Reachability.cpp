/*
 * Answers whether a network can be used, from a forced mode or from the machine's interface list.
 * The mode is one atomic shared by all callers. In Auto, each status call reads the interfaces
 * afresh and caches nothing.
 */
#include "platform/net/Reachability.h"

#include <atomic>
#include <cctype>
#include <string>

#include <ifaddrs.h>
#include <net/if.h>

namespace talon {

namespace {
std::atomic<Reachability::Mode> currentMode{Reachability::Mode::Auto};
}

void Reachability::setMode(Mode mode) {
    currentMode.store(mode);
}

Reachability::Mode Reachability::mode() {
    return currentMode.load();
}

// The whole text must match after lower-casing; nothing is trimmed, so "ON" is accepted and " on"
// is not.
std::optional<Reachability::Mode> Reachability::parseMode(std::string_view text) {
    std::string lower;
    for (char c : text)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "auto") return Mode::Auto;
    if (lower == "on") return Mode::On;
    if (lower == "off") return Mode::Off;
    return std::nullopt;
}

bool Reachability::anyExternalInterfaceUp(const ifaddrs* list) {
    // Both flags must be set: an interface that is enabled but has no link is up without running,
    // and doesn't count.
    constexpr unsigned wanted = IFF_UP | IFF_RUNNING;
    for (const ifaddrs* i = list; i; i = i->ifa_next)
        if ((i->ifa_flags & wanted) == wanted && !(i->ifa_flags & IFF_LOOPBACK)) return true;
    return false;
}

NetworkReachability Reachability::status() {
    switch (mode()) {
    case Mode::On:
        return NetworkReachability::ReachableViaLocalAreaNetwork;
    case Mode::Off:
        return NetworkReachability::NotReachable;
    case Mode::Auto:
        break;
    }
    ifaddrs* list = nullptr;
    // When the list can't be read, the answer is not reachable, and there is nothing to free.
    if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
    const bool up = anyExternalInterfaceUp(list);
    freeifaddrs(list);
    return up ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

} // namespace talon
