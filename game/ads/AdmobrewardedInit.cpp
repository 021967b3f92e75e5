/*
 * Loads and shows AdMob rewarded videos and passes a earned reward on to the sequencer. Events
 * also keep a shared status text, "Loaded" or "Failed", which the sequencer reads on its timer to
 * decide whether to call Loadreward again. Opening a video already requests the next one, so
 * loading runs alongside playing.
 */
#include "game/ads/AdmobrewardedInit.h"

#include "game/ads/AdmobInit.h"
#include "game/ads/AdsSequence.h"
#include "game/ads/adAvailable.h"
#include "platform/core/Log.h"

namespace talon {

void AdmobrewardedInit::initialize(const std::string& id) {
    adID = id;
    Requestrewarded(id);
    // Once per adapter: handlers added again at every delivery of identifiers would
    // pay one watched video several times over.
    if (subscribed_) return;
    subscribed_ = true;
    listen([this](const AdEvent& e) {
        // The set keeps earlier units too, so a video from a previous identifier still pays its
        // reward, while events for placements this adapter never requested are ignored.
        if (units_.count(e.placement)) handle(e);
    });
}

void AdmobrewardedInit::Requestrewarded(const std::string& id) {
    rewarded = id;
    units_.insert(id);
    if (!sdk()) return;
    for (const auto& [k, v] : AdmobInit::CreateAdRequest())
        sdk()->setMetadata("request." + k, v);
    sdk()->load(id, AdFormat::Rewarded);
}

void AdmobrewardedInit::Loadreward() {
    // Test mode requests the test unit on each call. Otherwise a request goes out only if the last
    // unit is not ready, and before the first request the call leaves the status unchanged.
    if (testMode()) {
        Log::info("Admob Rewarded Test_Ads");
        Requestrewarded(testUnit);
    } else {
        if (!rewarded) return;
        if (!sdk() || !sdk()->isReady(*rewarded)) Requestrewarded(adID);
    }
    // Moves the status off "Failed", so the sequencer's timer does not ask again until another
    // failure is reported.
    adAvailable::AdmobRewardLoaded = "called";
}

// Nothing is shown on the call that finds no video ready; it starts a load for a later attempt and
// returns false.
ShowAttempt AdmobrewardedInit::ShowAdmob() {
    if (!rewarded || !sdk()) return std::nullopt;
    if (sdk()->isReady(*rewarded)) return sdk()->show(*rewarded);
    Requestrewarded(adID);
    return false;
}

void AdmobrewardedInit::handle(const AdEvent& e) {
    switch (e.kind) {
    case AdEventKind::Loaded:
        Log::info("HandlerewardedLoaded event received");
        adAvailable::AdmobRewardLoaded = "Loaded";
        break;
    case AdEventKind::FailedToLoad:
        Log::info("HandlerewardedFailedToLoad event received with message: " + e.message);
        adAvailable::AdmobRewardLoaded = "Failed";
        break;
    case AdEventKind::Opened:
        Log::info("HandlerewardedOpened event received");
        // The next video is fetched while this one plays.
        Requestrewarded(adID);
        break;
    case AdEventKind::Rewarded:
        if (AdsSequence::instance) AdsSequence::instance->onRewardedVideoAdCompleted();
        break;
    case AdEventKind::Closed:
        Log::info("HandlerewardedClosed event received");
        break;
    default:
        break;
    }
}

} // namespace talon
