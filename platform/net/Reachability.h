// Is the internet reachable? A setting can force the answer ("on"/"off"); in "auto" the
// answer is whether any network interface other than loopback is up and running.
#pragma once
#include <optional>
#include <string_view>

struct ifaddrs;

namespace talon {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

class Reachability {
  public:
    enum class Mode { Auto, On, Off };

    // Thread-safe. The owner of the settings maps the "reachability" setting onto this.
    static void setMode(Mode mode);
    static Mode mode();
    // "auto", "on" or "off" (any letter case); nullopt for anything else.
    static std::optional<Mode> parseMode(std::string_view text);

    // A desktop has no carrier network, so a reachable one is always via the local network.
    static NetworkReachability status();
    static bool internetReachable() { return status() != NetworkReachability::NotReachable; }

    // The interface test of "auto" over a getifaddrs list.
    static bool anyExternalInterfaceUp(const ifaddrs* list);
};

} // namespace talon
