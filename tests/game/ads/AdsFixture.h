// A run with the sequencer on a scene object built in code, over quick stand-in
// networks: no initialisation delay, 0.1 s loads, every load filled, interstitials
// that close after 0.5 s and one-second videos.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "game/ads/AdsSequence.h"
#include "game/ads/Promo_Image.h"
#include "game/ads/Reader.h"
#include "game/ads/adAvailable.h"
#include "platform/core/Engine.h"
#include "platform/runtime/Runtime.h"
#include "platform/sdk/AdNetworks.h"
#include "platform/ui/Graphic.h"

namespace talon::test {

// The process-wide state of the ad code, as a fresh process has it.
inline void resetAdStatics() {
    AdsSequence::instance = nullptr;
    AdsSequence::Internet_Available = false;
    AdsSequence::onRewardedVideoAdCompletedEvent.clear();
    adAvailable::KestoRewardLoaded = "Failed";
    adAvailable::AdmobRewardLoaded = "Failed";
    Promo_Image::ins = nullptr;
    Reader::xmlObj.reset();
}

// "id-0" ... "id-15": a feed's identifiers.
inline std::vector<std::string> feedIds() {
    std::vector<std::string> ids;
    for (int n = 0; n < 16; ++n)
        ids.push_back("id-" + std::to_string(n));
    return ids;
}

struct AdsRun {
    std::unique_ptr<Runtime> rt;

    explicit AdsRun(std::vector<std::string> overrides = {}, std::filesystem::path dataDir = {}) {
        resetAdStatics();
        RuntimeOptions o = RuntimeOptions::forTests();
        o.settingsOverrides = std::move(overrides);
        if (!dataDir.empty()) {
            o.temporaryDataDir = false;
            o.dataDir = dataDir;
        }
        rt = std::make_unique<Runtime>(o);
        for (AdNetwork* n : rt->ads().all()) {
            n->config().initDelay = 0.0;
            n->config().latency = 0.1;
            n->config().closeAfter = 0.5;
            n->config().videoSeconds = 1.0;
        }
    }
    ~AdsRun() { resetAdStatics(); }

    Engine& engine() { return rt->engine(); }
    AdNetwork& net(const char* name) { return *rt->ads().network(name); }

    // A sequencer on its first frame, with or without test mode.
    AdsSequence& sequencer(bool testMode = false) {
        AdsSequence& s = engine().createObject("Ads").addComponent<AdsSequence>();
        s.Test_Ads = testMode;
        rt->step(1);
        return s;
    }
    void seconds(double s) { rt->stepSeconds(s); }
    // The promotion on an object of its own, its pop-up image on a child "Popup".
    Promo_Image& addPromo() {
        GameObject& holder = engine().createObject("Promo");
        GameObject& popup = engine().createObject("Popup", &holder.transform());
        ui::Image& image = popup.addComponent<ui::Image>();
        Promo_Image& promo = holder.addComponent<Promo_Image>();
        promo.promoImage = &image;
        return promo;
    }
    // The network showing a full-screen ad, "" when none.
    std::string showing() const {
        const auto& s = rt->ads().showing();
        return s ? s->network : std::string();
    }
    // Lets the ad showing close itself and the networks reload.
    void closeAndReload() {
        rt->ads().closeShowing();
        seconds(0.3);
    }
};

} // namespace talon::test
