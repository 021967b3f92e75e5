/*
 * Calls the sequencer directly, without a feed, and checks which network answers each request.
 * Most tests keep one order: hand over the lists, then the identifiers that initialise the
 * networks, then wait 0.3 seconds for ads to load, and only then make requests. The report keeps
 * the positions each request tried and its outcome, while showing() names the network on screen;
 * closeAndReload() clears the ad before the next request. The other tests cover completion
 * handlers, the single lasting sequencer, the offline start-up and banners.
 */
#include "game/ads/AdsSequence.h"

#include <gtest/gtest.h>

#include "game/ads/ChartboostInit.h"
#include "platform/store/PreferenceStore.h"
#include "tests/game/ads/AdsFixture.h"

namespace talon::test {
namespace {

// The positions an interstitial or rewarded request tried, and what it ended with.
struct Walk {
    std::vector<int> tried;
    std::string outcome;
};
// Needs at least one earlier request, because back() has no meaning on an empty array.
Walk lastWalk(const AdsSequence& seq) {
    Json r = seq.report()["requests"].back();
    Walk w;
    for (const Json& a : r["tried"])
        w.tried.push_back(a["position"].get<int>());
    w.outcome = r["outcome"].get<std::string>();
    return w;
}

TEST(AdsSequenceRotation, InterstitialRequestsResumeAfterTheNetworkTriedLast) {
    // List [AdMob, Chartboost, Kesto]; fill rates make networks never or always ready.
    struct Request {
        std::string shown; // "" when nothing shows
        std::vector<int> tried;
    };
    struct Case {
        const char* name;
        double admob, chartboost, kesto;
        std::vector<Request> requests;
    };
    // With only A ready, request 1 shows position 0. Request 2 starts at 1, finds 1 and 2 not
    // ready and ends there without going round to 0. Request 3 starts at 0 again. In the first
    // case both requests start at 0, because the one before ended at the last position.
    const Case cases[] = {
        {"A and B never ready, C ready", 0, 0, 1, {{"kesto", {0, 1, 2}}, {"kesto", {0, 1, 2}}}},
        {"all ready", 1, 1, 1, {{"admob", {0}}, {"chartboost", {1}}, {"kesto", {2}}, {"admob", {0}}}},
        {"only A ready", 1, 0, 0, {{"admob", {0}}, {"", {1, 2}}, {"admob", {0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsRun run;
        // The rates are set before AdsIdsInit(), because loading begins there and a later change
        // would miss the first load.
        run.net("admob").config().fillRate = c.admob;
        run.net("chartboost").config().fillRate = c.chartboost;
        run.net("kesto").config().fillRate = c.kesto;
        AdsSequence& seq = run.sequencer();
        seq.InspectorInterstitialAdsInit({"ADMOBINTERSTITIAL", "CHARTBOOST", "KESTOADS"}, 1);
        seq.AdsIdsInit(feedIds());
        seq.CBinit->cacheInterstitial(); // nothing is cached at initialisation
        run.seconds(0.3);
        for (std::size_t i = 0; i < c.requests.size(); ++i) {
            SCOPED_TRACE("request " + std::to_string(i + 1));
            seq.ShowInterstitialAds(1);
            EXPECT_EQ(run.showing(), c.requests[i].shown);
            EXPECT_EQ(lastWalk(seq).tried, c.requests[i].tried);
            // The run flag is true exactly when the request put an ad on screen.
            EXPECT_EQ(seq.run, !c.requests[i].shown.empty());
            run.closeAndReload();
        }
    }
}

TEST(AdsSequenceRotation, AFailedAttemptEndsTheRequestAndTheNextStartsAfterIt) {
    AdsRun run;
    AdsSequence& seq = run.sequencer();
    seq.InspectorInterstitialAdsInit({"ADMOBINTERSTITIAL", "KESTOADS"}, 0);
    std::vector<std::string> ids = feedIds();
    ids[0] = ""; // AdMob is never initialised: its show attempt fails
    seq.AdsIdsInit(ids);
    run.seconds(0.3);

    // A network that is not ready is passed over, but one whose show attempt fails ends the
    // request. So request 1 stops at position 0 although Kesto could show, request 2 starts at 1
    // and shows it, and request 3 goes back to 0 and fails again.
    const std::vector<std::pair<std::string, std::vector<int>>> expected = {
        {"", {0}}, {"kesto", {1}}, {"", {0}}, {"kesto", {1}}};
    for (const auto& [shown, tried] : expected) {
        seq.ShowInterstitialAds(0);
        EXPECT_EQ(run.showing(), shown);
        EXPECT_EQ(lastWalk(seq).tried, tried);
        run.closeAndReload();
    }
    EXPECT_EQ(seq.report()["requests"][0]["outcome"], "ended at a failed attempt");
}

TEST(AdsSequenceRotation, EntriesWithoutAListShowNothing) {
    AdsRun run;
    AdsSequence& seq = run.sequencer();
    seq.InspectorInterstitialAdsInit({"KESTOADS"}, 0);
    seq.AdsIdsInit(feedIds());
    run.seconds(0.3);
    // Entry 3 exists but was given no interstitials; 7 and -1 lie outside the five entries. All
    // three must end the same way, without an index out of range.
    for (int entry : {3, 7, -1}) {
        seq.ShowInterstitialAds(entry);
        EXPECT_EQ(run.showing(), "") << entry;
        EXPECT_EQ(lastWalk(seq).outcome, "no list");
    }
    // An entry that is requested writes its own number at its index, so ten values of -1 mean that
    // none of the three got that far.
    EXPECT_EQ(seq.sceneNumb, std::vector<int>(10, -1)) << "no entry was requested";

    // After the offline start-up entry 3 has an interstitial list too.
    seq.InspectorInterstitialAdsInit_Withoutnet();
    seq.ShowInterstitialAds(3);
    // The offline list is drawn at random, so the test does not fix which network is tried, only
    // that there is a list to walk.
    EXPECT_NE(lastWalk(seq).outcome, "no list");
    EXPECT_EQ(seq.sceneNumb[3], 3);
}

TEST(AdsSequenceRewarded, EveryRequestWalksFromTheHead) {
    struct Case {
        const char* name;
        std::vector<std::string> list;
        bool admobInitialised;
        std::string shown;
        std::vector<int> tried;
    };
    // Being passed over and failing differ here as well: Audience Network at position 0 lets the
    // walk go on to 1, while an AdMob without an identifier ends it at 0 although Kesto is next.
    const Case cases[] = {
        {"Audience Network rewarded is passed over",
         {"FACEBOOKREWARDED", "ADMOBREWARDEDVIDEO"},
         true,
         "admob",
         {0, 1}},
        {"Kesto first", {"KESTOADSREWARDEDVIDEO", "ADMOBREWARDEDVIDEO"}, true, "kesto", {0}},
        {"an uninitialised AdMob ends the walk",
         {"ADMOBREWARDEDVIDEO", "KESTOADSREWARDEDVIDEO"},
         false,
         "",
         {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsRun run;
        AdsSequence& seq = run.sequencer();
        seq.InspectorRewardAdsInit(c.list, 3);
        std::vector<std::string> ids = feedIds();
        // Index 1 is the AdMob rewarded unit, and leaving it empty is what keeps AdMob from being
        // ready for rewarded requests.
        if (!c.admobInitialised) ids[1] = "";
        seq.AdsIdsInit(ids);
        run.seconds(0.3);
        // The second request must try the same positions as the first; interstitial requests would
        // start further on.
        for (int request = 0; request < 2; ++request) {
            seq.ShowRewardedAds(3);
            EXPECT_EQ(run.showing(), c.shown);
            EXPECT_EQ(lastWalk(seq).tried, c.tried);
            run.closeAndReload();
        }
    }
}

TEST(AdsSequenceRewarded, HandlersAreCalledOncePerRegistration) {
    AdsRun run;
    AdsSequence& seq = run.sequencer();
    int calls = 0;
    // A lambda converts to a plain function pointer only if it captures nothing, so it reaches the
    // local count through this static pointer. The pointer is set on the next line and not in its
    // initialiser, because that would run once and keep the address of an old variable if the test
    // were repeated.
    static int* counter = nullptr;
    counter = &calls;
    void (*handler)() = [] { ++*counter; };
    Event& event = AdsSequence::onRewardedVideoAdCompletedEvent;

    seq.onRewardedVideoAdCompleted(); // nobody listens: nothing happens
    // Adding the same handler twice makes two registrations, so one raise counts 2.
    event.subscribe(EventHandler::of(handler));
    event.subscribe(EventHandler::of(handler));
    seq.onRewardedVideoAdCompleted();
    EXPECT_EQ(calls, 2);
    // Removing takes away one registration and not both: the next raise adds 1 and the count
    // becomes 3.
    event.unsubscribe(EventHandler::of(handler));
    seq.onRewardedVideoAdCompleted();
    EXPECT_EQ(calls, 3);
    event.unsubscribe(EventHandler::of(handler));
    event.unsubscribe(EventHandler::of(handler)); // not registered: no change
    seq.onRewardedVideoAdCompleted();
    EXPECT_EQ(calls, 3);
}

// A handler that changes the list during a raise changes only later raises.
struct Listener {
    std::vector<std::string>* trace;
    std::string name;
    Listener* other = nullptr;
    Listener* added = nullptr;
    void onVideo() {
        trace->push_back(name);
        Event& event = AdsSequence::onRewardedVideoAdCompletedEvent;
        if (other) event.unsubscribe(EventHandler::of(other, &Listener::onVideo));
        if (added) event.subscribe(EventHandler::of(added, &Listener::onVideo));
        // Each change is made once; otherwise every later raise would subscribe the added listener
        // again.
        other = added = nullptr;
    }
};

TEST(AdsSequenceRewarded, ARaiseKeepsTheListItRead) {
    AdsRun run;
    AdsSequence& seq = run.sequencer();
    std::vector<std::string> trace;
    Listener b{&trace, "b"}, c{&trace, "c"};
    // During its first call a removes b and adds c.
    Listener a{&trace, "a", &b, &c};
    Event& event = AdsSequence::onRewardedVideoAdCompletedEvent;
    event.subscribe(EventHandler::of(&a, &Listener::onVideo));
    event.subscribe(EventHandler::of(&b, &Listener::onVideo));

    // The raise works through the list as it was at the start, [a, b], so b is still called and c
    // is not yet. The next raise reads [a, c].
    seq.onRewardedVideoAdCompleted();
    EXPECT_EQ(trace, (std::vector<std::string>{"a", "b"}))
        << "b was removed during the raise, but still called";
    trace.clear();
    seq.onRewardedVideoAdCompleted();
    EXPECT_EQ(trace, (std::vector<std::string>{"a", "c"}));
}

TEST(AdsSequenceLifecycle, TheFirstSequencerLivesOnAndLaterCopiesGo) {
    AdsRun run;
    AdsSequence& first = run.sequencer();
    EXPECT_EQ(AdsSequence::instance.get(), &first);
    GameObject& copy = run.engine().createObject("Ads copy");
    copy.addComponent<AdsSequence>();
    // The steps give the copy time to start, find that a sequencer exists and be removed.
    run.rt->step(2);
    EXPECT_FALSE(run.engine().findByName("Ads copy", true)) << "the copy removes itself";
    EXPECT_EQ(AdsSequence::instance.get(), &first);
    ASSERT_TRUE(run.rt->start("Loading"));
    run.rt->step(1);
    EXPECT_EQ(AdsSequence::instance.get(), &first) << "it survives a scene change";
}

TEST(AdsSequenceLifecycle, FeedIdentifiersAreSavedAndOnlyNamedNetworksInitialised) {
    AdsRun run;
    AdsSequence& seq = run.sequencer();
    std::vector<std::string> ids = feedIds();
    ids[4] = "";  // AppLovin
    ids[13] = ""; // Vungle
    seq.AdsIdsInit(ids);
    PreferenceStore& prefs = run.rt->prefs();
    // All sixteen values are saved, the empty ones too: the default "missing" would give away a
    // key that was skipped.
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(prefs.getString("ID_" + std::to_string(n), "missing"), ids[static_cast<std::size_t>(n)])
            << n;
    EXPECT_EQ(seq.AdIdList.ChartboostAppSignature, "id-12");
    EXPECT_EQ(seq.AdIdList.FacebookRewardedUnitId, "") << "indexes 8 to 10 are stored only";

    EXPECT_EQ(run.net("kesto").appId(), "id-5");
    EXPECT_EQ(run.net("chartboost").appId(), "id-11");
    EXPECT_EQ(run.net("applovin").initializeCalls(), 0);
    EXPECT_EQ(run.net("vungle").initializeCalls(), 0);
    // No time passes after AdsIdsInit(), so the Loading state shows that it starts these loads
    // itself.
    EXPECT_EQ(run.net("admob").state("id-0"), AdPlacementState::Loading);
    EXPECT_EQ(run.net("audience").state("id-7"), AdPlacementState::Loading);
}

TEST(AdsSequenceLifecycle, OfflineStartUpUsesTheSavedIdentifiersAndBuiltInLists) {
    AdsRun run;
    // Only two identifiers are saved, and just the networks they belong to are to be started.
    run.rt->prefs().setString("ID_5", "saved-kesto");
    run.rt->prefs().setString("ID_0", "saved-admob");
    AdsSequence& seq = run.sequencer();
    seq.InspectorInterstitialAdsInit_Withoutnet();
    seq.InspectorRewardAdsInit_Withoutnet();
    seq.InspectorNativeAdsInit_Withoutnet();
    seq.AdsIdsInit_withoutNet();

    for (int e = 0; e < 5; ++e) {
        const auto& list =
            seq.scenesArray[static_cast<std::size_t>(e)].interstialScene.interstitialAndVideoDetails;
        ASSERT_TRUE(list) << e;
        ASSERT_EQ(list->size(), 4u);
        // The lists are drawn at random, so the test checks their length and the range 0 to 4 and
        // not their content.
        for (auto v : *list)
            EXPECT_TRUE(static_cast<int>(v) >= 0 && static_cast<int>(v) <= 4) << "Vungle is never drawn";
    }
    // Unlike the interstitials, the rewarded and native lists are fixed, so they can be compared
    // name by name.
    EXPECT_EQ(seq.report()["entries"][3]["rewarded"],
              Json::array({"KESTOADSREWARDEDVIDEO", "ADMOBREWARDEDVIDEO", "FACEBOOKREWARDED"}));
    EXPECT_EQ(seq.report()["entries"][3]["native"], Json::array({"FacebookNative", "AdmobNative"}));
    EXPECT_EQ(run.net("kesto").appId(), "saved-kesto");
    EXPECT_EQ(run.net("admob").state("saved-admob"), AdPlacementState::Loading);
    EXPECT_EQ(run.net("chartboost").initializeCalls(), 0) << "nothing saved for it";
}

TEST(AdsSequenceBanners, BannerKindsUseTheSavedUnit) {
    AdsRun run;
    // AdsIdsInit() is not called in this test, so the unit can only come from the preferences.
    run.rt->prefs().setString("ID_2", "saved-banner");
    AdsSequence& seq = run.sequencer();
    seq.ShowBannerAds(0);
    seq.ShowBannerAds(1);
    seq.ShowBannerAds(2);
    const auto& banners = run.rt->ads().banners();
    // Kind 0 gives a banner at a custom position and kind 1 one at the top; kind 2 is accepted but
    // leaves no record.
    ASSERT_EQ(banners.size(), 2u) << "kind 2 requests nothing";
    EXPECT_EQ(banners[0].placement, "saved-banner");
    EXPECT_EQ(banners[0].position, BannerPosition::Custom);
    EXPECT_EQ(banners[1].placement, "saved-banner");
    EXPECT_EQ(banners[1].position, BannerPosition::Top);
    EXPECT_EQ(banners[1].width, 0) << "full width";
    run.seconds(0.3);
    EXPECT_EQ(run.rt->ads().visibleBanners().size(), 2u);
    // One call removes both banners, whichever kind asked for them.
    seq.DestroyBannerAds();
    EXPECT_TRUE(run.rt->ads().visibleBanners().empty());
}

} // namespace
} // namespace talon::test
