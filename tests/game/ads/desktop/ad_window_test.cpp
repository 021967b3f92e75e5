// The stand-in networks' ads in the desktop window (Xvfb): the interstitial's close
// button appears after its time and closes it, a rewarded video can be skipped or
// watched to its reward, and while an ad shows the game under it gets no presses.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "game/ads/AdsSequence.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/sdl/Desktop.h"
#include "platform/sdk/AdNetworks.h"
#include "tests/support/SdlEvents.h"

namespace talon::test {
namespace {

int rewards = 0;
void countReward() {
    ++rewards;
}

class AdWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display; run under xvfb-run";
        AdsSequence::instance = nullptr;
        AdsSequence::onRewardedVideoAdCompletedEvent.clear();
        rewards = 0;
        AdsSequence::onRewardedVideoAdCompletedEvent.subscribe(EventHandler::of(&countReward));
        RuntimeOptions o = RuntimeOptions::forTests();
        o.headless = false;
        rt = std::make_unique<Runtime>(o);
        ASSERT_TRUE(rt->start("GamePlay"));
        AdNetwork& kesto = *rt->ads().network("kesto");
        kesto.config().initDelay = 0.0;
        kesto.config().latency = 0.1;
        kesto.config().videoSeconds = 1.0;
        kesto.config().closeButtonAfter = 1.0;
    }
    void TearDown() override {
        AdsSequence::onRewardedVideoAdCompletedEvent.clear();
        rt.reset();
        AdsSequence::instance = nullptr;
    }
    // The quest's instruction screen is up; the sequencer gets Kesto for every occasion.
    void run(int frames, std::function<void(int)> script) {
        DesktopOptions d;
        d.frames = frames;
        d.vsync = false;
        d.beforeFrame = [&](int f) {
            if (f == 2) {
                AdsSequence& seq = *AdsSequence::instance;
                seq.InspectorInterstitialAdsInit({"KESTOADS"}, 1);
                seq.InspectorRewardAdsInit({"KESTOADSREWARDEDVIDEO"}, 3);
                std::vector<std::string> ids(16, "");
                ids[5] = "game-k";
                seq.AdsIdsInit(ids);
            }
            script(f);
        };
        ASSERT_EQ(runDesktop(*rt, d), 0);
    }
    void press(glm::vec2 at) {
        push(mouse(true, at));
        push(mouse(false, at));
    }
    bool confirmed() { return !rt->engine().findByPath("Canvas/InstructionPanel")->activeSelf(); }
    bool showing() { return rt->ads().showing().has_value(); }
    std::unique_ptr<Runtime> rt;
    // On 1280 x 720: the ad's close (or skip) button, and the Start button of the quest's instruction screen.
    const glm::vec2 closeButton{1150, 88};
    const glm::vec2 startButton{640, 520};
};

TEST_F(AdWindowTest, TheInterstitialClosesOnlyWithItsButtonOnceItIsUp) {
    bool confirmedUnderTheAd = true, shownAfterEarlyPress = false, closed = false;
    run(200, [&](int f) {
        if (f == 40) AdsSequence::instance->ShowInterstitialAds(1);
        if (f == 45) push(mouse(true, startButton));
        if (f == 47) push(mouse(false, startButton));
        if (f == 50) {
            confirmedUnderTheAd = confirmed();
            press(closeButton); // before the button is up
        }
        if (f == 55) shownAfterEarlyPress = showing();
        if (f == 120) press(closeButton);
        if (f == 125) closed = !showing();
        if (f == 130) push(mouse(true, startButton));
        if (f == 132) push(mouse(false, startButton));
    });
    EXPECT_FALSE(confirmedUnderTheAd) << "the ad takes the presses";
    EXPECT_TRUE(shownAfterEarlyPress);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(confirmed()) << "with the ad gone the game gets its presses again";
}

TEST_F(AdWindowTest, ARewardedVideoIsSkippedOrWatchedToItsReward) {
    bool skippedClosed = false;
    int rewardsAfterSkip = -1, rewardsAtEnd = -1;
    bool openAfterTheEnd = false;
    run(260, [&](int f) {
        if (f == 40) AdsSequence::instance->ShowRewardedAds(3);
        if (f == 50) press(closeButton); // the skip button
        if (f == 55) {
            skippedClosed = !showing();
            rewardsAfterSkip = rewards;
        }
        if (f == 100) AdsSequence::instance->ShowRewardedAds(3);
        if (f == 200) {
            rewardsAtEnd = rewards;
            openAfterTheEnd = showing();
            press(closeButton);
        }
    });
    EXPECT_TRUE(skippedClosed);
    EXPECT_EQ(rewardsAfterSkip, 0);
    EXPECT_EQ(rewardsAtEnd, 1) << "the reward comes when the video has run its length";
    EXPECT_TRUE(openAfterTheEnd) << "the player closes it";
    EXPECT_FALSE(showing());
    EXPECT_EQ(rewards, 1);
}

} // namespace
} // namespace talon::test
