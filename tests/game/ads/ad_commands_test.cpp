// The driver's commands for the stand-in networks, the analytics SDK and the mediation
// inspector.
#include <gtest/gtest.h>

#include "game/ads/FbAnalytics.h"
#include "game/ads/KestoInit.h"
#include "platform/runtime/Driver.h"
#include "platform/sdk/MediationReport.h"
#include "tests/game/ads/AdsFixture.h"

namespace talon::test {
namespace {

// The driver works on the same runtime as the fixture, so a value set by a command can be read
// back through run.net(), and an ad shown by an adapter appears in the driver's answers.
TEST(AdCommands, NetworksAreTunedAndDrivenFromTheDriver) {
    AdsRun run;
    AdsSequence& seq = run.sequencer();
    Driver driver(*run.rt);
    auto ask = [&](const char* line) { return driver.handle(Json::parse(line)); };

    // Bad commands answer an error and change nothing.
    for (const char* bad :
         {R"({"cmd":"ad_network","network":"nope"})",
          R"({"cmd":"ad_network","network":"kesto","set":{"fillRate":2,"latency":3}})",
          R"({"cmd":"ad_network","network":"kesto","set":{"latency":-1}})",
          R"({"cmd":"ad_network","network":"kesto","set":{"colour":"red"}})",
          R"({"cmd":"ad_video","action":"rewind"})", R"({"cmd":"mediation","show":"yes"})"}) {
        Json a = ask(bad);
        EXPECT_FALSE(a["ok"].get<bool>()) << bad;
        EXPECT_TRUE(a["error"].is_string()) << bad;
    }
    // The second bad command pairs a fill rate of 2, which is out of range, with a latency of 3
    // that would be accepted alone. The latency is still the fixture's 0.1, so the keys are
    // checked together before one is stored.
    EXPECT_EQ(run.net("kesto").config().latency, 0.1) << "a refused set leaves every key";

    Json set = ask(R"({"cmd":"ad_network","network":"kesto","set":{"fillRate":0.5,"videoSeconds":4}})");
    ASSERT_TRUE(set["ok"].get<bool>());
    EXPECT_EQ(set["config"]["fillRate"], 0.5);
    EXPECT_EQ(run.net("kesto").config().videoSeconds, 4.0);
    // The command left a fill rate of 0.5, with which the rewarded load below could go unfilled.
    run.net("kesto").config().fillRate = 1.0;

    EXPECT_EQ(ask(R"({"cmd":"ad_video","action":"finish"})")["ended"], false) << "no video shows";
    EXPECT_EQ(ask(R"({"cmd":"ad_close"})")["closed"], false);

    seq.kesto->initialize("game-k");
    run.seconds(0.3);
    ASSERT_EQ(seq.kesto->ShowRewardedAd("rewardedVideo"), true);
    Json ads = ask(R"({"cmd":"ads"})");
    EXPECT_EQ(ads["showing"]["network"], "kesto");
    EXPECT_EQ(ads["showing"]["format"], "rewarded");
    // No time has passed since the show, so the four-second video is still running. Finishing it
    // leaves the ad open, which is why the close after it still has something to close.
    EXPECT_EQ(ask(R"({"cmd":"ad_video","action":"finish"})")["ended"], true);
    EXPECT_EQ(ask(R"({"cmd":"ad_close"})")["closed"], true);
    EXPECT_EQ(ask(R"({"cmd":"ads"})")["showing"], nullptr);

    Json report = ask(R"({"cmd":"mediation","show":true})");
    EXPECT_TRUE(MediationReport::windowOpen());
    // This flag is static and resetAdStatics() does not cover it, so it would stay open for later
    // tests.
    MediationReport::windowOpen() = false;
    EXPECT_EQ(report["sequencer"]["entries"].size(), 5u);
    EXPECT_EQ(report["networks"].size(), 6u);
    EXPECT_EQ(report["sequencer"]["savedIds"]["ID_5"], nullptr) << "nothing saved yet";
}

TEST(AdCommands, AnalyticsAnswersTheRecordedEvents) {
    AdsRun run;
    Driver driver(*run.rt);
    FbAnalytics& fa = run.engine().createObject("Analytics").addComponent<FbAnalytics>();
    run.rt->step(2);
    fa.LogLevelFail("Level: 1", 0);
    Json a = driver.handle(Json::parse(R"({"cmd":"analytics"})"));
    EXPECT_EQ(a["events"], Json::parse(R"([{"name":"game_start","params":{}},
        {"name":"level_fail","params":{"Score":0,"level_name":"Level: 1"}}])"));
    // f_base is static too and the fixture does not reset it, so it is cleared while the component
    // still exists.
    FbAnalytics::f_base = nullptr;
}

} // namespace
} // namespace talon::test
