// The one place through which the game shows ads. It lives for the whole process, owns
// one adapter per network, and keeps per ad occasion (entries 0 to 4: main menu, quest
// success, quest failure, rewarded and native, loading screen) the ordered network
// lists from the feed or the offline start-up. A watched rewarded video is announced
// through the static onRewardedVideoAdCompletedEvent.
#pragma once
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "game/ads/AdAdapter.h"
#include "game/ads/AdsTypes.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Object.h"

namespace talon {

class AdmobInit;
class AdmobrewardedInit;
class KestoInit;
class ApplovinInit;
class FacebookInit;
class AdmobBanner;
class ChartboostInit;
class Vungle_Ads;

class AdsSequence : public Behaviour {
    TALON_COMPONENT(AdsSequence)
  public:
    AdsSequence();
    ~AdsSequence() override;

    bool Test_Ads = false;
    std::vector<AdScene> scenesArray;
    InterstitialAds Intads;
    AdNetworkIDs AdIdList;
    static inline Event onRewardedVideoAdCompletedEvent;
    static inline bool initialize = false;
    static inline bool Internet_Available = false;
    bool run = false;
    bool runRewarded = false;
    std::vector<int> sceneNumb;
    std::vector<int> Sub_scene;
    int Adnumb = 0;
    std::unique_ptr<AdmobInit> admob;
    std::unique_ptr<AdmobrewardedInit> admobrewarded;
    std::unique_ptr<KestoInit> kesto;
    std::unique_ptr<ApplovinInit> applovin;
    std::unique_ptr<FacebookInit> fb;
    std::unique_ptr<AdmobBanner> admobBanner;
    std::unique_ptr<ChartboostInit> CBinit;
    std::unique_ptr<Vungle_Ads> vungle_init;
    static inline Ref<AdsSequence> instance;
    bool SneAssign = false;
    int k = 0;

    void awake() override;
    void start() override;
    void onDestroy() override;

    // --- loading (the feed and the offline start-up)
    void InspectorInterstitialAdsInit(const std::vector<std::string>& adsName, int index);
    void InspectorRewardAdsInit(const std::vector<std::string>& adsName, int index);
    void InspectorNativeAdsInit(const std::vector<std::string>& adsName, int index);
    void AdsIdsInit(const std::vector<std::string>& id);
    void InspectorInterstitialAdsInit_Withoutnet();
    void InspectorRewardAdsInit_Withoutnet();
    void InspectorNativeAdsInit_Withoutnet();
    void AdsIdsInit_withoutNet();

    // --- requests
    void ShowInterstitialAds(int S_no);
    void ShowRewardedAds(int i);
    void ShowBannerAds(int i);
    void DestroyBannerAds();
    void NativeDestroy();
    void ShowNativeAds(int i);
    void charboost();
    bool IsRewardedVideoAvailable(int index);
    void LoadRewarded();
    void onRewardedVideoAdCompleted();

    // What the mediation inspector shows of the sequencer.
    Json report() const;

  private:
    ShowAttempt tryInterstitial(MyInterstitialAdsMediation network);
    void initNetworks(bool offline);
    struct Attempt {
        std::string network;
        int position;
        std::string outcome;
    };
    struct RequestRecord {
        double time;
        std::string kind;
        int entry;
        std::vector<Attempt> attempts;
        std::string outcome;
    };
    // Whether an attempt ends the walk down a request's list, noting how: a failed
    // attempt ends it, so does a shown ad (ran is set); not ready goes on.
    static bool endsWalk(const ShowAttempt& attempt, RequestRecord& rec, bool& ran);
    void remember(RequestRecord r);
    std::deque<RequestRecord> requests_;
};

} // namespace talon
