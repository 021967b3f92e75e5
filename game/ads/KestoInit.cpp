/*
 * Shows plain and rewarded videos and turns the SDK's end-of-video events into a reward.
 * ShowRewardedAd notes the placement it is waiting on, the listener set in the constructor matches
 * events against it, and a Finished event goes through HandleShowResult to the sequencer.
 */
#include "game/ads/KestoInit.h"

#include "game/ads/AdsSequence.h"
#include "game/ads/adAvailable.h"
#include "platform/core/Log.h"

namespace talon {

KestoInit::KestoInit() : AdAdapter("kesto") {
    listen([this](const AdEvent& e) {
        // Show never sets awaitingResult_, so a plain video finishing while no rewarded one is
        // awaited earns nothing.
        if (!awaitingResult_ || e.placement != *awaitingResult_) return;
        if (e.kind == AdEventKind::Finished) {
            // Cleared before the result is passed on, so a second Finished event, or the Closed
            // that follows, finds nothing awaited and one video is rewarded once.
            awaitingResult_.reset();
            HandleShowResult(ShowResult::Finished);
        } else if (e.kind == AdEventKind::Skipped) {
            awaitingResult_.reset();
            HandleShowResult(ShowResult::Skipped);
        } else if (e.kind == AdEventKind::Closed) {
            awaitingResult_.reset();
        }
    });
}

void KestoInit::initialize(const std::string& gameId) {
    if (!sdk()) return;
    if (testMode()) {
        Log::info("Kesto ads in test mode");
        sdk()->initialize(gameId, true);
        sdk()->setMetadata("gdpr.consent", "true");
    } else {
        sdk()->initialize(gameId, false);
    }
}

ShowAttempt KestoInit::Show() {
    if (sdk() && sdk()->isReady(defaultPlacement)) return sdk()->show(defaultPlacement);
    return false;
}

ShowAttempt KestoInit::ShowRewardedAd(const std::string& zone) {
    // Kept even when the show fails below, because Loadreward asks about the last requested
    // placement.
    Zone = zone;
    if (!sdk() || !sdk()->isReady(zone)) return false;
    bool shown = sdk()->show(zone);
    if (shown) awaitingResult_ = zone;
    return shown;
}

void KestoInit::HandleShowResult(ShowResult result) {
    if (result == ShowResult::Finished && AdsSequence::instance)
        AdsSequence::instance->onRewardedVideoAdCompleted();
}

void KestoInit::Loadreward() {
    // Before the first rewarded request there is no placement to ask about.
    bool ready = sdk() && Zone && sdk()->isReady(*Zone);
    // "Failed" also covers a missing SDK and a placement that is merely not ready yet.
    adAvailable::KestoRewardLoaded = ready ? "Loaded" : "Failed";
}

} // namespace talon
