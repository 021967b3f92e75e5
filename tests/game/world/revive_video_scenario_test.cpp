// The revive offer's video through the driver and the stand-in networks, in the shipped
// play scene: a video watched to the end revives, a skipped one pays nothing, and a
// network without fill leaves the offer up with nothing paid.
#include <gtest/gtest.h>

#include "platform/runtime/Driver.h"
#include "platform/runtime/Runtime.h"
#include "tests/support/DriverSession.h"

namespace talon::test {
namespace {

struct Scenario : DriverSession {
    Scenario()
        : DriverSession([] {
              RuntimeOptions o = RuntimeOptions::forTests();
              // The feed cannot be fetched: the sequencer starts on the saved identifiers.
              o.settingsOverrides = {"configServer=http://127.0.0.1:9"};
              return o;
          }()) {}
    float health() {
        return value({{"cmd", "get"},
                      {"type", "PlayerHealth"},
                      {"component", "PlayerHealth"},
                      {"field", "currentHealth"}})
            .get<float>();
    }
    void pref(const char* key, const char* text) {
        send({{"cmd", "prefs"}, {"op", "set"}, {"key", key}, {"type", "string"}, {"value", text}});
    }
};

TEST(ReviveVideo, FinishedSkippedAndNoFill) {
    enum Ending { finish, skip, noFill };
    struct Case {
        const char* what;
        Ending ending;
        bool revived;
    } cases[] = {{"watched to the end", finish, true}, {"skipped", skip, false}, {"no fill", noFill, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario s;
        s.send({{"cmd", "prefs"}, {"op", "set"}, {"key", "Tutorial"}, {"type", "int"}, {"value", 1}});
        s.pref("ID_1", "unit-r"); // the rewarded unit of one network
        s.pref("ID_5", "game-k"); // and the application of the other
        s.pref("ID_15", "app-a");
        if (c.ending == noFill)
            for (const char* n : {"kesto", "admob"})
                s.send({{"cmd", "ad_network"}, {"network", n}, {"set", {{"fillRate", 0}}}});
        s.send({{"cmd", "load"}, {"scene", "GamePlay"}});
        s.send({{"cmd", "step"}, {"frames", 5}});
        s.send({{"cmd", "click"}, {"path", "Canvas/InstructionPanel/ConfirmButton"}});
        s.send({{"cmd", "step"}, {"seconds", 3}}); // the networks start and load
        s.send({{"cmd", "coins"}, {"set", 120}});
        s.send({{"cmd", "call"},
                {"type", "PlayerHealth"},
                {"component", "PlayerHealth"},
                {"method", "DamagePlayer"},
                {"args", {103}}});
        s.send({{"cmd", "step"}, {"frames", 2}});
        ASSERT_TRUE(s.shown("Canvas/RevivePnl"));
        float down = s.health();
        ASSERT_LE(down, 0.0f);

        ASSERT_TRUE(s.send({{"cmd", "click"}, {"path", "Canvas/RevivePnl/ReviveVideoButton"}})["clicked"]);
        s.send({{"cmd", "step"}, {"frames", 2}});
        Json showing = s.send({{"cmd", "ads"}})["showing"];
        EXPECT_EQ(showing.is_null(), c.ending == noFill) << showing.dump();
        if (c.ending != noFill) {
            EXPECT_EQ(showing["format"], "rewarded");
            s.send({{"cmd", "ad_video"}, {"action", c.ending == finish ? "finish" : "skip"}});
            s.send({{"cmd", "step"}, {"frames", 2}});
            s.send({{"cmd", "ad_close"}});
        }
        s.send({{"cmd", "step"}, {"frames", 10}});

        EXPECT_EQ(s.shown("Canvas/RevivePnl"), !c.revived);
        float timeScale = s.send({{"cmd", "time"}})["timeScale"].get<float>();
        EXPECT_EQ(timeScale, c.revived ? 1.0f : 0.0f);
        if (c.revived)
            EXPECT_NEAR(s.health(), down + 40.0f, 1.0f); // 40 of the 100 starting points
        else
            EXPECT_EQ(s.health(), down);
        EXPECT_EQ(s.send({{"cmd", "coins"}})["value"], 120);
        EXPECT_EQ(s.value({{"cmd", "get"}, {"name", "Bird"}, {"property", "tag"}}),
                  c.revived ? "Player" : "Untagged");
    }
}

} // namespace
} // namespace talon::test
