/*
 * Tests the status reported under forced modes, the parsing of mode names, and the scan that looks
 * for a usable interface. The scan is given hand-built ifaddrs lists, so its results do not depend
 * on the machine's network.
 */
#include "platform/net/Reachability.h"

#include <gtest/gtest.h>

#include <ifaddrs.h>
#include <net/if.h>

using namespace talon;

TEST(Reachability, ForcedModesWin) {
    Reachability::setMode(Reachability::Mode::Off);
    EXPECT_EQ(Reachability::status(), NetworkReachability::NotReachable);
    EXPECT_FALSE(Reachability::internetReachable());
    Reachability::setMode(Reachability::Mode::On);
    EXPECT_EQ(Reachability::status(), NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_TRUE(Reachability::internetReachable());
    // The mode is shared by the whole process, so it must not stay forced for later tests.
    Reachability::setMode(Reachability::Mode::Auto);

    EXPECT_EQ(Reachability::parseMode("off"), Reachability::Mode::Off);
    EXPECT_EQ(Reachability::parseMode("ON"), Reachability::Mode::On);
    EXPECT_EQ(Reachability::parseMode("auto"), Reachability::Mode::Auto);
    // An unknown word gives nullopt, not a default mode.
    EXPECT_EQ(Reachability::parseMode("yes"), std::nullopt);
}

TEST(Reachability, AutoNeedsAnInterfaceOtherThanLoopbackUpAndRunning) {
    auto entry = [](const char* name, unsigned flags) {
        // Zeroing leaves ifa_next null, which ends the list unless the caller links another entry.
        ifaddrs i{};
        i.ifa_name = const_cast<char*>(name);
        i.ifa_flags = flags;
        return i;
    };
    struct Case {
        const char* name;
        unsigned flags;
        bool reachable;
    };
    const Case cases[] = {
        {"cable unplugged", IFF_UP, false},
        {"running but down", IFF_RUNNING, false},
        {"up and running", IFF_UP | IFF_RUNNING, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Loopback is up and running in each case, so a scan that counted it would wrongly report
        // the first two as reachable.
        ifaddrs loopback = entry("lo", IFF_UP | IFF_RUNNING | IFF_LOOPBACK);
        ifaddrs eth = entry("eth0", c.flags);
        loopback.ifa_next = &eth;
        EXPECT_EQ(Reachability::anyExternalInterfaceUp(&loopback), c.reachable);
    }
    EXPECT_FALSE(Reachability::anyExternalInterfaceUp(nullptr));
}
