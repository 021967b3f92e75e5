/*
 * Clicks buttons, opens panels and lets time pass, then checks what these small components ask of
 * the sequencer. The fixture gives entry 1 an interstitial list and entry 3 a rewarded list, both
 * with Kesto alone, so a request passed on with the right entry shows "kesto". The components
 * reach the sequencer through its static instance, and the tests count the requests in its report.
 * Banner and pop-up checks look at the ads service and at the promotion's object instead.
 */
#include "game/ads/Ad.h"
#include "game/ads/DestroyNativeBanner.h"
#include "game/ads/LoadRewarded.h"
#include "game/ads/Rewarded_ad.h"
#include "game/ads/ShowNativeBanner.h"

#include <gtest/gtest.h>

#include "game/ads/adAvailable.h"
#include "platform/core/Time.h"
#include "platform/ui/Button.h"
#include "tests/game/ads/FeedServer.h"

namespace talon::test {
namespace {

struct TriggersTest : ::testing::Test {
    AdsRun run;
    AdsSequence* seq = nullptr;

    void SetUp() override {
        seq = &run.sequencer();
        seq->InspectorInterstitialAdsInit({"KESTOADS"}, 1);
        seq->InspectorRewardAdsInit({"KESTOADSREWARDEDVIDEO"}, 3);
        seq->AdsIdsInit(feedIds());
        // Lets the ads load; a click before that would be counted as a request but show nothing.
        run.seconds(0.3);
    }
    // A panel with a button carrying the component T.
    template <typename T> T& buttonOn(GameObject& panel, const char* name = "Button") {
        GameObject& b = run.engine().createObject(name, &panel.transform());
        // The Button is added first so that T can find it on its own object.
        b.addComponent<ui::Button>();
        return b.addComponent<T>();
    }
    std::size_t requests(const std::string& kind) const {
        std::size_t n = 0;
        // The report is kept in a variable because the loop walks a reference into it; a temporary
        // could be gone before the first pass.
        Json report = seq->report();
        for (const Json& r : report["requests"])
            n += r["kind"] == kind;
        return n;
    }
    static bool click(Component& c) { return c.gameObject().getComponent<ui::Button>()->click(); }
};

TEST_F(TriggersTest, ButtonsAskTheSequencerOncePerClickHoweverOftenTheirPanelOpened) {
    GameObject& panel = run.engine().createObject("Panel");
    Ad& ad = buttonOn<Ad>(panel, "Next");
    ad.argu = 1;
    Rewarded_ad& video = buttonOn<Rewarded_ad>(panel, "Video");
    video.argu = 3;
    // With the first activation the panel opens three times. A component that added its click
    // handler each time without removing it would send three requests per click, where the checks
    // below allow one.
    for (int i = 0; i < 2; ++i) {
        panel.setActive(false);
        panel.setActive(true);
    }
    ASSERT_TRUE(click(video));
    EXPECT_EQ(requests("rewarded"), 1u);
    EXPECT_EQ(run.showing(), "kesto");
    // The rewarded video has to be closed first, or "kesto" at the end could still mean this one
    // and not the interstitial.
    run.closeAndReload();
    ASSERT_TRUE(click(ad));
    EXPECT_EQ(requests("interstitial"), 1u);
    EXPECT_EQ(seq->sceneNumb[1], 1) << "entry argu was asked for";
    EXPECT_EQ(run.showing(), "kesto");
}

// A panel component hidden by the click's own scene handler (the success panel's next
// button) still asks for its ad in that click.
struct HidePanel : Behaviour {
    TALON_COMPONENT(HidePanel)
  public:
    void Hide() { gameObject().setActive(false); }
};
// Registration lets a method be found by its name, and the listener set up below names its
// component and method as text.
TALON_REGISTER(HidePanel) {
    TALON_METHOD(Hide);
}

TEST_F(TriggersTest, AClickThatHidesItsPanelStillAsksForTheAd) {
    GameObject& panel = run.engine().createObject("Panel");
    panel.addComponent<HidePanel>();
    Ad& ad = buttonOn<Ad>(panel, "Next");
    ad.argu = 1;
    PersistentListener hide;
    hide.target = &panel;
    hide.targetPath = "Panel";
    hide.component = "HidePanel";
    hide.method = "Hide";
    // The scene handler and the component's own handler now hang on the same click. Hiding the
    // panel also disables Ad in the middle of that click, and its request must still go out.
    ad.gameObject().getComponent<ui::Button>()->onClick.addPersistent(hide);
    ASSERT_TRUE(click(ad));
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_EQ(requests("interstitial"), 1u);
    EXPECT_EQ(run.showing(), "kesto");
}

TEST_F(TriggersTest, ButtonsDoNothingWithoutALiveSequencer) {
    GameObject& panel = run.engine().createObject("Panel");
    Ad& ad = buttonOn<Ad>(panel);
    Rewarded_ad& video = buttonOn<Rewarded_ad>(panel, "Video");
    DestroyNativeBanner& close = buttonOn<DestroyNativeBanner>(panel, "Close");
    // Cleared after the buttons exist, so the check has to happen at the click. The fixture's seq
    // still points to the sequencer, which is how its report can be read below.
    AdsSequence::instance = nullptr;
    for (Component* c :
         {static_cast<Component*>(&ad), static_cast<Component*>(&video), static_cast<Component*>(&close)})
        EXPECT_TRUE(click(*c));
    EXPECT_EQ(run.showing(), "");
    EXPECT_TRUE(seq->report()["requests"].empty());
}

TEST_F(TriggersTest, PanelsShowThePopUpAndTheirBannerAndClosingRemovesEveryBanner) {
    struct Case {
        int kind;
        std::size_t banners;
    };
    for (Case c : {Case{0, 1}, Case{1, 1}, Case{2, 0}}) {
        SCOPED_TRACE("banner kind " + std::to_string(c.kind));
        std::size_t before = run.rt->ads().banners().size();
        // This banner is of another kind than the panel's own, so the two can be told apart from
        // one banner shown twice. Kind 2 shows none itself, and then this is the only one.
        seq->ShowBannerAds(c.kind == 1 ? 0 : 1); // another panel's banner, the other kind
        GameObject& panel = run.engine().createObject("Panel");
        // The panel stays closed while the component is added and its kind is set; otherwise it
        // would react to being opened before BanerArgue had its value.
        panel.setActive(false);
        panel.addComponent<ShowNativeBanner>().BanerArgue = c.kind;
        GameObject& holder = run.addPromo().gameObject();
        // The promotion gets a frame to start before the panel asks it for a pop-up.
        run.rt->step(1);
        panel.setActive(true);
        EXPECT_EQ(run.rt->ads().banners().size(), before + 1 + c.banners);
        EXPECT_TRUE(run.rt->logContains("In")) << "the pop-up was asked to show";
        run.seconds(0.3);
        EXPECT_EQ(run.rt->ads().visibleBanners().size(), 1 + c.banners);
        panel.setActive(false);
        EXPECT_TRUE(run.rt->ads().visibleBanners().empty()) << "the other panel's banner goes too";
        // Both objects go, so the next case does not meet the panel or the promotion of this one.
        run.engine().destroy(panel);
        run.engine().destroy(holder);
        run.rt->step(1);
    }
}

TEST_F(TriggersTest, TheCloseButtonRemovesBannersAndThePopUp) {
    GameObject& popup = run.addPromo().promoImage->gameObject();
    run.rt->step(1);
    // The pop-up is switched on by hand because no images were delivered that showPopUp() could
    // draw from.
    popup.setActive(true);
    seq->ShowBannerAds(1);
    run.seconds(0.3);
    GameObject& panel = run.engine().createObject("Panel");
    ASSERT_TRUE(click(buttonOn<DestroyNativeBanner>(panel)));
    EXPECT_TRUE(run.rt->ads().visibleBanners().empty());
    EXPECT_FALSE(popup.activeSelf());
}

TEST_F(TriggersTest, PreloadingComesEveryFiveSecondsOfGameTimeAFrameLaterEachTime) {
    // This flag is static, so the test sets it itself and does not depend on what ran before.
    AdsSequence::Internet_Available = true;
    run.engine().createObject("Timer").addComponent<LoadRewarded>();
    double start = Time::time();
    // Three periods take 15 seconds and three frames; the extra 0.2 seconds leave room for those
    // frames but not for a fourth period.
    run.seconds(5.0 * 3 + 0.2);
    std::vector<double> at;
    Json report = seq->report();
    for (const Json& r : report["requests"])
        if (r["kind"] == "preload") at.push_back(r["time"].get<double>() - start);
    ASSERT_EQ(at.size(), 3u);
    const double dt = run.rt->dt();
    // Each period ends one frame after its five seconds and the next is counted from there, so the
    // delay adds up: the third request is due at 15 seconds plus three frames. The tolerance is
    // one and a half frames.
    for (int k = 1; k <= 3; ++k)
        EXPECT_NEAR(at[static_cast<std::size_t>(k - 1)], 5.0 * k + k * dt, 1.5 * dt) << k;

    // Paused, the timer stands still; offline at start, it never asks.
    Time::setTimeScale(0.0f);
    run.seconds(6);
    Time::setTimeScale(1.0f);
    AdsSequence::Internet_Available = false;
    run.seconds(6);
    // Neither the six paused seconds nor the six offline ones may add to the three requests from
    // before.
    EXPECT_EQ(requests("preload"), 3u);
}

TEST_F(TriggersTest, TheRewardedButtonIsInteractableFromItsFirstFrame) {
    // The pairs mix failed, loaded and other states of the two networks; the button must come out
    // the same for each.
    const char* statuses[][2] = {
        {"Failed", "Failed"}, {"Failed", "called"}, {"Loaded", "Failed"}, {"Failed", "Loaded"}};
    for (auto& s : statuses) {
        SCOPED_TRACE(std::string(s[0]) + "/" + s[1]);
        adAvailable::KestoRewardLoaded = s[0];
        adAvailable::AdmobRewardLoaded = s[1];
        GameObject& b = run.engine().createObject("Video");
        // Starts switched off, so finding it on after one frame shows that the component did it.
        b.addComponent<ui::Button>().interactable = false;
        b.addComponent<adAvailable>();
        run.rt->step(1);
        EXPECT_TRUE(b.getComponent<ui::Button>()->interactable);
    }
}

} // namespace
} // namespace talon::test
