/*
 * Prepares the SDK for interstitials, keeps a placement loaded and shows the first one that is
 * ready. init chooses the identifiers, hooks the events and loads the main placement, so it
 * belongs before the first show; a Closed event then loads the placement that was closed again.
 */
#include "game/ads/Vungle_Ads.h"

#include "platform/core/Log.h"
#include "platform/core/Settings.h"

namespace talon {

Vungle_Ads::Vungle_Ads() : AdAdapter("vungle") {
    if (Settings* s = Settings::current()) {
        appID = s->getString("vungleTestAppId");
        placementID1 = s->getString("vunglePlacement1");
        placementID2 = s->getString("vunglePlacement2");
    }
}

void Vungle_Ads::init(const std::string& id, const std::string& placementId) {
    // In test mode both arguments are ignored in favour of the values from the settings.
    if (testMode()) {
        Log::info("vungle Test_Ads");
        if (sdk()) sdk()->initialize(appID, true);
        placementID = placementID1;
        hookEvents();
        loadVungle(placementID);
        return;
    }
    if (sdk()) sdk()->initialize(id, false);
    placementID = placementId;
    hookEvents();
    loadVungle(placementID);
    if (sdk()) sdk()->setMetadata("consent", "accepted, version 1.0.0");
}

// Hooked to the SDK's events at every init, in place of the earlier init's hook.
void Vungle_Ads::hookEvents() {
    listen([this](const AdEvent& e) {
        if (e.kind == AdEventKind::Closed) {
            loadVungle(e.placement);
        } else if (e.kind == AdEventKind::Initialized) {
            adInited = true;
            Log::info("SDK initialized");
        }
    });
}

void Vungle_Ads::loadVungle(const std::string& P, const std::string&, const std::string&) {
    Log::info(placementID);
    if (sdk() && !sdk()->isReady(P)) sdk()->load(P, AdFormat::Interstitial);
}

ShowAttempt Vungle_Ads::ShowVungle_intrst() {
    // The main placement is tried first, then the two from the settings. When none is ready, the
    // main one is requested and this call still returns false.
    if (sdk())
        for (const std::string* p : {&placementID, &placementID1, &placementID2})
            if (!p->empty() && sdk()->isReady(*p)) return sdk()->show(*p);
    loadVungle(placementID);
    return false;
}

} // namespace talon
