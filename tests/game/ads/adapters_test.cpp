#include <gtest/gtest.h>

#include <algorithm>

#include "game/ads/AdmobBanner.h"
#include "game/ads/AdmobInit.h"
#include "game/ads/AdmobrewardedInit.h"
#include "game/ads/ApplovinInit.h"
#include "game/ads/ChartboostInit.h"
#include "game/ads/FacebookInit.h"
#include "game/ads/FbAnalytics.h"
#include "game/ads/KestoInit.h"
#include "game/ads/Vungle_Ads.h"
#include "platform/core/Log.h"
#include "platform/media/DataFolder.h"
#include "platform/sdk/AnalyticsSdk.h"
#include "tests/game/ads/AdsFixture.h"

namespace talon::test {
namespace {

// The event is given a plain function, which cannot capture the fixture, so the count lives at
// file scope and SetUp() sets it back to zero.
int completions = 0;
void countCompletion() {
    ++completions;
}

// The member run is constructed before SetUp() is called, and its constructor clears the
// completion event. The subscription therefore has to be made in SetUp(); made earlier, it would
// be wiped.
struct AdaptersTest : ::testing::Test {
    AdsRun run;
    void SetUp() override {
        completions = 0;
        AdsSequence::onRewardedVideoAdCompletedEvent.subscribe(EventHandler::of(&countCompletion));
    }
};

// What each adapter hands its network in and out of test mode.
TEST_F(AdaptersTest, TestModeSwitchesTheIdentifiersEachAdapterGivesItsNetwork) {
    // One adapter call and what must follow from it. The check gets the whole run, because it
    // looks at the networks as well as the adapter, and the flag tells it which identifier to
    // expect.
    struct Case {
        const char* name;
        std::function<void(AdsSequence&)> act;
        std::function<void(AdsRun&, bool testMode)> check;
    };
    // No time is stepped between act and check. With a latency of 0.1 s a load that act started is
    // therefore still Loading, and None means that no load was started for that placement. A step
    // in between would break these expectations.
    const Case cases[] = {
        {"AdMob interstitial", [](AdsSequence& s) { s.admob->RequestInterstitial("unit-i"); },
         [](AdsRun& r, bool t) {
             EXPECT_EQ(r.net("admob").state(t ? AdmobInit::testUnit : "unit-i"), AdPlacementState::Loading);
             EXPECT_EQ(r.net("admob").metadata().at("request.color_bg"), "9B30FF");
         }},
        {"AdMob rewarded: the feed unit to start, the test unit to preload",
         [](AdsSequence& s) {
             // Initialising loads the feed's unit in both modes. Loadreward() adds a load of the
             // test unit in test mode only, yet the availability string reads "called" afterwards
             // either way.
             s.admobrewarded->initialize("unit-r");
             s.admobrewarded->Loadreward();
         },
         [](AdsRun& r, bool t) {
             EXPECT_EQ(r.net("admob").state("unit-r"), AdPlacementState::Loading);
             EXPECT_EQ(r.net("admob").state(AdmobrewardedInit::testUnit),
                       t ? AdPlacementState::Loading : AdPlacementState::None);
             EXPECT_EQ(adAvailable::AdmobRewardLoaded, "called");
         }},
        {"AdMob banners: the test unit for the fixed banner only",
         [](AdsSequence& s) {
             s.admobBanner->RequestBanner("unit-b");
             s.admobBanner->RequestBannerLoding("unit-b");
         },
         [](AdsRun& r, bool t) {
             // Banners are listed in the order of the requests, so index 0 is the fixed banner and
             // index 1 the loading one. The size is asserted first because the lines below index
             // into the list.
             const auto& b = r.rt->ads().banners();
             ASSERT_EQ(b.size(), 2u);
             EXPECT_EQ(b[0].placement, t ? AdmobBanner::testUnit : "unit-b");
             EXPECT_EQ(b[0].width, 250);
             EXPECT_EQ(b[0].x, 30);
             EXPECT_EQ(b[0].y, 250);
             EXPECT_EQ(b[1].placement, "unit-b");
         }},
        {"Kesto: the SDK's test flag and the consent metadata in test mode only",
         [](AdsSequence& s) { s.kesto->initialize("game-k"); },
         [](AdsRun& r, bool t) {
             EXPECT_EQ(r.net("kesto").appId(), "game-k");
             EXPECT_EQ(r.net("kesto").testMode(), t);
             EXPECT_EQ(r.net("kesto").metadata().count("gdpr.consent"), t ? 1u : 0u);
         }},
        {"Audience Network: the documented test placement", [](AdsSequence& s) { s.fb->Init_Fb("place-f"); },
         [](AdsRun& r, bool t) {
             const char* used = t ? FacebookInit::testPlacement : "place-f";
             // The check has no sequencer argument, so it goes through the static instance, which
             // is set once the sequencer has had its first frame.
             EXPECT_EQ(AdsSequence::instance->fb->Unit_id, used);
             EXPECT_EQ(r.net("audience").state(used), AdPlacementState::Loading);
         }},
        {"Vungle: the built-in application and placement, consent outside test mode",
         [](AdsSequence& s) { s.vungle_init->init("app-v", "place-v"); },
         [](AdsRun& r, bool t) {
             Vungle_Ads& v = *AdsSequence::instance->vungle_init;
             // In test mode both arguments of init() are passed over for the adapter's own values.
             // The placement in use is written back to placementID, so the state lookup below
             // works in either mode.
             EXPECT_EQ(r.net("vungle").appId(), t ? v.appID : "app-v");
             EXPECT_EQ(v.placementID, t ? v.placementID1 : "place-v");
             EXPECT_EQ(r.net("vungle").state(v.placementID), AdPlacementState::Loading);
             EXPECT_EQ(r.net("vungle").metadata().count("consent"), t ? 0u : 1u);
         }},
        {"AppLovin: no switch", [](AdsSequence& s) { s.applovin->initialize("key-a"); },
         [](AdsRun& r, bool) {
             EXPECT_EQ(r.net("applovin").appId(), "key-a");
             EXPECT_FALSE(r.net("applovin").testMode());
             EXPECT_EQ(r.net("applovin").state(ApplovinInit::defaultZone), AdPlacementState::Loading);
         }},
        {"Chartboost: no switch, nothing cached at initialisation",
         [](AdsSequence& s) { s.CBinit->cbInit("app-c", "sig-c"); },
         [](AdsRun& r, bool) {
             EXPECT_EQ(r.net("chartboost").appId(), "app-c");
             EXPECT_FALSE(r.net("chartboost").testMode());
             EXPECT_EQ(r.net("chartboost").state(ChartboostInit::location), AdPlacementState::None);
         }},
    };
    for (const Case& c : cases)
        for (bool testMode : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (testMode ? ", test mode" : ", live"));
            // Each case and mode gets its own run, so no load or identifier carries over. Building
            // and destroying it also resets the statics, including the subscription made in
            // SetUp(), so completions cannot be counted in this test.
            AdsRun fresh;
            AdsSequence& seq = fresh.sequencer(testMode);
            // The sequencer's first frame must not have set up the network by itself, or the
            // checks could pass without the adapter call.
            ASSERT_TRUE(fresh.net("vungle").appId().empty());
            c.act(seq);
            c.check(fresh, testMode);
        }
    EXPECT_FALSE(AdsRun().net("vungle").config().creative.empty())
        << "settings give the networks their creatives";
}

TEST_F(AdaptersTest, KestoAnnouncesOnlyVideosWatchedToTheEnd) {
    AdsSequence& seq = run.sequencer();
    seq.kesto->initialize("game-k");
    run.seconds(0.3);
    ASSERT_EQ(seq.kesto->ShowRewardedAd("rewardedVideo"), true);
    ASSERT_TRUE(run.rt->ads().skipVideo());
    run.closeAndReload();
    EXPECT_EQ(completions, 0) << "skipped";
    ASSERT_EQ(seq.kesto->ShowRewardedAd("rewardedVideo"), true);
    // The video ends after 1.0 s and the next load takes 0.1 s, so 1.2 s covers both. The
    // Loadreward() below can then report "Loaded" without more time passing.
    run.seconds(1.2); // headless, the video runs to its end and closes
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(run.showing(), "");
    seq.kesto->Loadreward();
    EXPECT_EQ(adAvailable::KestoRewardLoaded, "Loaded") << "the SDK loaded the next one by itself";
}

TEST_F(AdaptersTest, AdmobRewardComesWithTheRewardCallbackNotTheClose) {
    AdsSequence& seq = run.sequencer();
    run.rt->ads().network("admob")->config().finishVideos = true;
    seq.admobrewarded->initialize("unit-r");
    // If this call added a second reward handler, the one finished video below would count as two
    // completions.
    seq.admobrewarded->initialize("unit-r"); // a second delivery of identifiers
    run.seconds(0.3);
    EXPECT_EQ(adAvailable::AdmobRewardLoaded, "Loaded");
    ASSERT_EQ(seq.admobrewarded->ShowAdmob(), true);
    ASSERT_TRUE(run.rt->ads().finishVideo());
    // A frame is stepped before each count is read, so a callback that the SDK puts off to the
    // next frame is counted as well.
    run.rt->step(1);
    EXPECT_EQ(completions, 1) << "once per video, however often the adapter was initialised";
    EXPECT_TRUE(run.rt->ads().showing()) << "the player still has the video open";
    run.rt->ads().closeShowing();
    run.rt->step(1);
    EXPECT_EQ(completions, 1) << "closing raises nothing";
    run.seconds(0.3);
    EXPECT_TRUE(run.net("admob").isReady("unit-r")) << "the next video was fetched while this one played";
}

TEST_F(AdaptersTest, AdaptersUsedBeforeTheirNetworkWasSetUpFail) {
    AdsSequence& seq = run.sequencer();
    // The result is optional: an adapter that was never initialised answers with no value, which
    // differs from the false of an adapter that merely has no ad yet.
    EXPECT_EQ(seq.admob->ShowAdmob(), std::nullopt);
    EXPECT_EQ(seq.admobrewarded->ShowAdmob(), std::nullopt);
    seq.admobrewarded->Loadreward();
    EXPECT_EQ(adAvailable::AdmobRewardLoaded, "Failed") << "outside test mode nothing changes";
    seq.kesto->Loadreward();
    EXPECT_EQ(adAvailable::KestoRewardLoaded, "Failed") << "no rewarded request yet";
}

TEST_F(AdaptersTest, AudienceNetworkAnswersShownOnceAnAdHasLoaded) {
    AdsSequence& seq = run.sequencer();
    seq.fb->Init_Fb("place-f");
    EXPECT_EQ(seq.fb->ShowInterstitial(), false);
    run.seconds(0.3);
    ASSERT_EQ(seq.fb->ShowInterstitial(), true);
    run.rt->step(1); // the impression creates and loads the next ad at once
    EXPECT_TRUE(run.rt->logContains("show"));
    // A load started from here on needs 5 s, far more than the 0.3 s that closeAndReload() lets
    // pass, so it cannot be ready for the second show.
    run.net("audience").config().latency = 5.0;
    run.closeAndReload();
    // The result tells that an ad has loaded at some time, not that one appeared. Code that needs
    // to know whether an ad is on screen has to look at the network's state instead.
    EXPECT_EQ(seq.fb->ShowInterstitial(), true) << "true again while the next ad still loads";
    EXPECT_EQ(run.showing(), "") << "but nothing shows";
}

TEST_F(AdaptersTest, VunglePlaysTheFirstPlacementWithAnAd) {
    AdsSequence& seq = run.sequencer();
    Vungle_Ads& v = *seq.vungle_init;
    // With a fill rate of zero every load fails, so init() leaves the main placement without an
    // ad.
    run.net("vungle").config().fillRate = 0.0;
    v.init("app-v", "place-v");
    run.seconds(0.3);
    EXPECT_EQ(v.ShowVungle_intrst(), false);
    run.seconds(0.3); // the main placement is asked for again, and fails again
    // The rate may rise only after the retry above has failed. Raised earlier, the retry would be
    // filled and the main placement would play instead of the second one.
    run.net("vungle").config().fillRate = 1.0;
    // The load goes straight to the network, past the adapter, so that placementID2 alone has an
    // ad when the adapter looks through its placements.
    run.net("vungle").load(v.placementID2, AdFormat::Interstitial);
    run.seconds(0.3);
    ASSERT_EQ(v.ShowVungle_intrst(), true);
    EXPECT_EQ(run.rt->ads().showing()->placement, v.placementID2);
    run.closeAndReload();
    EXPECT_TRUE(run.net("vungle").isReady(v.placementID2)) << "a finished placement loads again";
    EXPECT_TRUE(v.adInited);
}

// The sequencer outlives the scenes and each scene's feed initialises the adapters
// again: each event is still handled once.
TEST_F(AdaptersTest, AnAdapterInitialisedAgainHandlesEachEventOnce) {
    AdsSequence& seq = run.sequencer();
    // Counts the log lines that equal the message exactly, reading the log anew at each call, so
    // the result is a running total and not the number since the last call.
    auto told = [&] {
        auto lines = run.rt->logLines();
        return std::count(lines.begin(), lines.end(), "SDK initialized");
    };
    // All three calls come before any time passes, so they are pending together when the network
    // answers. A handler added per call would log the message three times.
    for (int feed = 0; feed < 3; ++feed)
        seq.vungle_init->init("app-v", "place-v");
    run.seconds(1.0);
    EXPECT_EQ(told(), 1);
    seq.vungle_init->init("app-v", "place-v"); // initialised already: told again at once
    run.seconds(0.1);
    // The total is one line from the first round and one from the repeated init(). Handlers piling
    // up over the four calls would have added more than one here.
    EXPECT_EQ(told(), 2);
}

TEST_F(AdaptersTest, BannerViewsAreDestroyedAgainAndReplacedWithoutDestroying) {
    AdsSequence& seq = run.sequencer();
    AdmobBanner& b = *seq.admobBanner;
    b.RequestBanner("unit-b");
    b.RequestBanner("unit-b");
    run.seconds(0.3);
    // This refers to the live list, so the destroy calls made further down show up in it.
    // Destroyed banners stay listed, which lets the test still read their counters by index.
    const auto& banners = run.rt->ads().banners();
    ASSERT_EQ(banners.size(), 2u);
    EXPECT_EQ(b.bannerView, banners[1].id) << "only the newer one is referenced";
    EXPECT_EQ(run.rt->ads().visibleBanners().size(), 2u) << "two fixed banners exist";
    // The adapter keeps its reference after destroying the view, so the second call reaches the
    // same banner. The first banner's reference was overwritten by the second request, and the
    // adapter can no longer reach it.
    b.DestroyBanner();
    b.DestroyBanner();
    EXPECT_EQ(banners[1].destroyCalls, 2) << "the same view is destroyed again";
    EXPECT_FALSE(banners[0].destroyed) << "the replaced one was never destroyed";
}

TEST(FbAnalyticsTest, ReportsQuestResultsOnceTheSdkIsAvailable) {
    struct Case {
        const char* status;
        // Whether a game_start event is expected. The two level events are logged under either
        // status, so the totals are three and two.
        bool gameStart;
    };
    for (Case c : {Case{"Available", true}, Case{"UnavailableMissing", false}}) {
        SCOPED_TRACE(c.status);
        AdsRun run({std::string("analyticsStatus=") + c.status});
        FbAnalytics& fa = run.engine().createObject("Analytics").addComponent<FbAnalytics>();
        run.rt->step(2);
        EXPECT_EQ(FbAnalytics::f_base.get(), &fa);
        fa.LogLevelSuccess("Level: 3", 250);
        fa.LogLevelFail("Level: 4", 0);
        const auto& events = run.rt->analytics().events();
        ASSERT_EQ(events.size(), c.gameStart ? 3u : 2u);
        // A game_start event takes index 0 and moves the success event to index 1; without it the
        // success event comes first.
        const AnalyticsEvent& success = events[c.gameStart ? 1 : 0];
        EXPECT_EQ(success.name, "level_success");
        EXPECT_EQ(success.params, (Json{{"level_name", "Level: 3"}, {"Score", 250}}));
        EXPECT_EQ(events.back().name, "level_fail");
        // Every event is a JSON line in the data folder.
        auto file = run.rt->dataFolder().readFile(AnalyticsSdk::fileName);
        ASSERT_TRUE(file);
        EXPECT_EQ(std::count(file->begin(), file->end(), '\n'), static_cast<long>(events.size()));
        // The file is compared as text, so here the order of the keys matters: Score stands before
        // level_name because capitals sort first. The comparison of params above does not depend
        // on order.
        EXPECT_NE(file->find(R"({"name":"level_fail","params":{"Score":0,"level_name":"Level: 4"}})"),
                  std::string::npos);
        // The static would otherwise still refer to this round's component when the next round
        // starts with a new runtime.
        FbAnalytics::f_base = nullptr;
    }
}

// Hours of play log events without end: memory keeps the latest, the file every one.
TEST(FbAnalyticsTest, MemoryKeepsTheLatestEventsAndTheFileEveryOne) {
    AdsRun run({});
    AnalyticsSdk& sdk = run.rt->analytics();
    // Events logged while the runtime started are in the file too, so they are added to the
    // expected line count at the end.
    const std::size_t before = sdk.events().size();
    // More than twice the limit, so that memory has to drop events well beyond the first time it
    // fills. If the limit were 100, this would log 203 events, numbered 0 to 202.
    const std::size_t logged = 2 * AnalyticsSdk::kKeptEvents + 3;
    for (std::size_t i = 0; i < logged; ++i)
        sdk.logEvent("tick", {{"i", i}});
    // Only the upper bound is checked, which leaves open how many old events are dropped at a
    // time. The two checks below show that the newest survive, in order and without a gap.
    EXPECT_LE(sdk.events().size(), AnalyticsSdk::kKeptEvents);
    EXPECT_EQ(sdk.events().back().params, (Json{{"i", logged - 1}}));
    EXPECT_EQ(sdk.events()[sdk.events().size() - 2].params, (Json{{"i", logged - 2}}));
    auto file = run.rt->dataFolder().readFile(AnalyticsSdk::fileName);
    ASSERT_TRUE(file);
    EXPECT_EQ(std::count(file->begin(), file->end(), '\n'), static_cast<long>(before + logged));
}

} // namespace
} // namespace talon::test
