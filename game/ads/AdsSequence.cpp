/*
 * Decides which ad network answers each request to show an ad. Lists of networks per entry and the
 * network identifiers come from a caller or from offline substitutes, and the identifiers start
 * the adapters that start() creates. A show request walks its entry's list until an ad shows, an
 * attempt fails or the list ends. Interstitial requests also remember the position last tried, so
 * the next one moves on. Interstitial, rewarded and preload calls leave records in a short log,
 * which the report returns as JSON together with the lists and saved identifiers.
 */
#include "game/ads/AdsSequence.h"

#include "game/ads/AdmobBanner.h"
#include "game/ads/AdmobInit.h"
#include "game/ads/AdmobrewardedInit.h"
#include "game/ads/ApplovinInit.h"
#include "game/ads/ChartboostInit.h"
#include "game/ads/FacebookInit.h"
#include "game/ads/KestoInit.h"
#include "game/ads/Promo_Image.h"
#include "game/ads/Vungle_Ads.h"
#include "game/ads/adAvailable.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/core/Settings.h"
#include "platform/core/Time.h"
#include "platform/sdk/MediationReport.h"
#include "platform/store/PreferenceStore.h"

namespace talon {

namespace {

// The marker vectors are indexed by entry number, so kMarkers must not fall below kEntries.
constexpr int kEntries = 5;
constexpr int kMarkers = 10;
constexpr std::size_t kRequestLog = 16;

// Builds the storage keys "ID_0" to "ID_15". Saving, offline loading, banners and the report share
// them, so a changed format would lose identifiers already stored.
std::string idKey(int n) {
    return "ID_" + std::to_string(n);
}

PreferenceStore* prefs() {
    return PreferenceStore::current();
}

std::string outcomeOf(const ShowAttempt& a) {
    return !a ? "failed" : *a ? "showing" : "not ready";
}

} // namespace

AdsSequence::AdsSequence() = default;
AdsSequence::~AdsSequence() = default;

// The first sequencer becomes the live one and survives scene changes; a later copy destroys its
// own object. A copy still runs the rest of this method, but only on its own fields.
void AdsSequence::awake() {
    if (!instance) {
        instance = this;
        Engine::current().dontDestroyOnLoad(gameObject());
    } else if (instance.get() != this) {
        Engine::current().destroy(gameObject());
    }
    // A release build switches the networks' test mode off by setting.
    if (Settings* s = Settings::current(); s && s->has("adTestMode")) Test_Ads = s->getBool("adTestMode");
    // Entries start without lists, which is different from having empty ones: a request on them is
    // recorded as "no list".
    scenesArray.assign(kEntries, AdScene{});
    sceneNumb.assign(kMarkers, 0);
    Sub_scene.assign(kMarkers, 0);
}

// All adapters are created together here, so the other methods can test one pointer, admob or
// kesto, to know that the rest exist.
void AdsSequence::start() {
    if (instance.get() != this) return; // a copy that came with a later scene is on its way out
    admobBanner = std::make_unique<AdmobBanner>();
    admob = std::make_unique<AdmobInit>();
    kesto = std::make_unique<KestoInit>();
    applovin = std::make_unique<ApplovinInit>();
    fb = std::make_unique<FacebookInit>();
    admobrewarded = std::make_unique<AdmobrewardedInit>();
    CBinit = std::make_unique<ChartboostInit>();
    vungle_init = std::make_unique<Vungle_Ads>();
    // -1 equals no entry number, so each entry's first request begins at position 0. With the
    // zeros from awake, entry 0 would already count as requested.
    sceneNumb.assign(kMarkers, -1);
    Sub_scene.assign(kMarkers, -1);
    // The callback captures this object, which is why onDestroy has to take it back.
    MediationReport::setSource([this] { return report(); });
    Log::info("Start");
}

// Only the live sequencer clears the source; a discarded copy must not remove the live one's
// report.
void AdsSequence::onDestroy() {
    if (instance.get() == this) MediationReport::setSource({});
}

// ---------------------------------------------------------------- loading

void AdsSequence::InspectorInterstitialAdsInit(const std::vector<std::string>& adsName, int index) {
    // An index outside the entries is ignored, which also covers calls made before awake has sized
    // the array.
    if (index < 0 || index >= static_cast<int>(scenesArray.size())) return;
    std::vector<MyInterstitialAdsMediation> list;
    for (const auto& name : adsName)
        list.push_back(mediationValue<MyInterstitialAdsMediation>(interstitialNames, name));
    // Replaces the entry's whole list. With no names given the list exists but is empty, so a
    // request ends as "nothing shown" instead of "no list". The position last tried is kept, and
    // the next request fits it to the new length.
    scenesArray[static_cast<std::size_t>(index)].interstialScene.interstitialAndVideoDetails =
        std::move(list);
}

void AdsSequence::InspectorRewardAdsInit(const std::vector<std::string>& adsName, int index) {
    if (index < 0 || index >= static_cast<int>(scenesArray.size())) return;
    std::vector<MyRewardedVideoAdsMediation> list;
    for (const auto& name : adsName)
        list.push_back(mediationValue<MyRewardedVideoAdsMediation>(rewardedNames, name));
    scenesArray[static_cast<std::size_t>(index)].rewardedScene.RewardedVideoDetails = std::move(list);
}

void AdsSequence::InspectorNativeAdsInit(const std::vector<std::string>& adsName, int index) {
    if (index < 0 || index >= static_cast<int>(scenesArray.size())) return;
    std::vector<MyNativeAdsMediation> list;
    for (const auto& name : adsName)
        list.push_back(mediationValue<MyNativeAdsMediation>(nativeNames, name));
    scenesArray[static_cast<std::size_t>(index)].nativeAdScene.NativeDetails = std::move(list);
}

void AdsSequence::AdsIdsInit(const std::vector<std::string>& given) {
    std::vector<std::string> id = given;
    // Makes every index up to 15 valid: missing identifiers become empty and extra ones are
    // dropped. If three are given, positions 3 to 15 are empty and the networks they belong to are
    // not started.
    id.resize(16);
    AdIdList.AdmobInterstitialAdUnitID = id[0];
    AdIdList.AdmobRewardedVideoAdUnitID = id[1];
    AdIdList.AdmobBannerAdUnitID = id[2];
    AdIdList.AdmobNativeAdUnitID = id[3];
    AdIdList.ApplovinID = id[4];
    AdIdList.KestoadsAppID = id[5];
    AdIdList.StartappApplicationId = id[6];
    AdIdList.FacebookInterstitialUnitId = id[7];
    // Positions 8 to 10 fill no field, but they are saved below with the others.
    AdIdList.ChartboostAppID = id[11];
    AdIdList.ChartboostAppSignature = id[12];
    AdIdList.VungleID = id[13];
    AdIdList.VunglePlacementId = id[14];
    AdIdList.AdmobAppID = id[15];
    // All 16 keys are written, empty ones included, so an identifier absent from this delivery
    // does not survive from an earlier one.
    if (PreferenceStore* p = prefs())
        for (int n = 0; n < 16; ++n)
            p->setString(idKey(n), id[static_cast<std::size_t>(n)]);
    initNetworks(false);
}

// Restores the identifiers that AdsIdsInit saved and starts the networks from them. The numbers
// must match the positions used there, including the gap from 8 to 10.
void AdsSequence::AdsIdsInit_withoutNet() {
    // Without a store every identifier is empty, so no network is started.
    auto saved = [](int n) { return prefs() ? prefs()->getString(idKey(n)) : std::string(); };
    AdIdList.AdmobInterstitialAdUnitID = saved(0);
    AdIdList.AdmobRewardedVideoAdUnitID = saved(1);
    AdIdList.AdmobBannerAdUnitID = saved(2);
    AdIdList.AdmobNativeAdUnitID = saved(3);
    AdIdList.ApplovinID = saved(4);
    AdIdList.KestoadsAppID = saved(5);
    AdIdList.StartappApplicationId = saved(6);
    AdIdList.FacebookInterstitialUnitId = saved(7);
    AdIdList.ChartboostAppID = saved(11);
    AdIdList.ChartboostAppSignature = saved(12);
    AdIdList.VungleID = saved(13);
    AdIdList.VunglePlacementId = saved(14);
    AdIdList.AdmobAppID = saved(15);
    initNetworks(true);
}

// A network is initialised only when its identifier is not empty. The offline order
// initialises the Audience Network fifth, the feed order last.
void AdsSequence::initNetworks(bool offline) {
    if (!admob) return; // before the first frame there are no adapters yet
    const AdNetworkIDs& ids = AdIdList;
    auto audience = [&] {
        if (!ids.FacebookInterstitialUnitId.empty()) fb->Init_Fb(ids.FacebookInterstitialUnitId);
    };
    if (!ids.AdmobInterstitialAdUnitID.empty()) admob->RequestInterstitial(ids.AdmobInterstitialAdUnitID);
    if (!ids.AdmobRewardedVideoAdUnitID.empty()) admobrewarded->initialize(ids.AdmobRewardedVideoAdUnitID);
    if (!ids.KestoadsAppID.empty()) kesto->initialize(ids.KestoadsAppID);
    if (!ids.ApplovinID.empty()) applovin->initialize(ids.ApplovinID);
    if (offline) audience();
    // Only the app ID decides whether the network starts; the signature is passed on even when
    // empty. The Vungle placement below is treated the same way.
    if (!ids.ChartboostAppID.empty()) CBinit->cbInit(ids.ChartboostAppID, ids.ChartboostAppSignature);
    if (!ids.VungleID.empty()) {
        if (!offline) Log::info(ids.VunglePlacementId);
        vungle_init->init(ids.VungleID, ids.VunglePlacementId);
    }
    if (!offline) audience();
}

// Gives each entry four networks for use without a feed, replacing any list it had. The draws are
// independent, so a network can appear more than once in a list.
void AdsSequence::InspectorInterstitialAdsInit_Withoutnet() {
    for (int e = 0; e < kEntries && e < static_cast<int>(scenesArray.size()); ++e) {
        std::vector<MyInterstitialAdsMediation> list;
        for (int i = 0; i < 4; ++i) {
            // 0 to 4 inclusive: Vungle is never drawn.
            auto v = static_cast<MyInterstitialAdsMediation>(Random::range(0, 5));
            Log::info(mediationName(interstitialNames, v));
            list.push_back(v);
        }
        scenesArray[static_cast<std::size_t>(e)].interstialScene.interstitialAndVideoDetails =
            std::move(list);
    }
}

// Only entry 3 receives a rewarded list. Its order is the order of attempts: Kesto first, then
// AdMob; the last one is passed over by ShowRewardedAds.
void AdsSequence::InspectorRewardAdsInit_Withoutnet() {
    if (scenesArray.size() <= 3) return;
    scenesArray[3].rewardedScene.RewardedVideoDetails = std::vector<MyRewardedVideoAdsMediation>{
        MyRewardedVideoAdsMediation::KESTOADSREWARDEDVIDEO, MyRewardedVideoAdsMediation::ADMOBREWARDEDVIDEO,
        MyRewardedVideoAdsMediation::FACEBOOKREWARDED};
}

// Fills the same entry 3 with a fixed native list, leaving its rewarded and interstitial lists as
// they are.
void AdsSequence::InspectorNativeAdsInit_Withoutnet() {
    if (scenesArray.size() <= 3) return;
    scenesArray[3].nativeAdScene.NativeDetails = std::vector<MyNativeAdsMediation>{
        MyNativeAdsMediation::FacebookNative, MyNativeAdsMediation::AdmobNative};
}

// ---------------------------------------------------------------- requests

ShowAttempt AdsSequence::tryInterstitial(MyInterstitialAdsMediation network) {
    // Before start() there are no adapters to call, so the attempt counts as failed and ends the
    // request.
    if (!admob) return std::nullopt;
    switch (network) {
    case MyInterstitialAdsMediation::FACEBOOKINTERSTITIAL:
        return fb->ShowInterstitial();
    case MyInterstitialAdsMediation::KESTOADS:
        return kesto->Show();
    case MyInterstitialAdsMediation::ADMOBINTERSTITIAL:
        Log::info("3");
        return admob->ShowAdmob();
    case MyInterstitialAdsMediation::APPLOVININTERSTITIAL:
        return applovin->ShowInterstitial();
    case MyInterstitialAdsMediation::CHARTBOOST:
        return CBinit->showintertstial();
    case MyInterstitialAdsMediation::VUNGLEINTERSTITIAL:
        Log::info("5");
        return vungle_init->ShowVungle_intrst();
    // A value without an adapter is a failed attempt, so it stops the walk and the networks after
    // it are not tried in this request.
    default:
        return std::nullopt;
    }
}

// The first request of an entry walks its list from position 0; every later one starts
// one after the network tried last (wrapping past the end) and walks only to the end.
void AdsSequence::ShowInterstitialAds(int S_no) {
    RequestRecord rec{Time::unscaledTime(), "interstitial", S_no, {}, "nothing shown"};
    // The range test comes first because the list test indexes the array with the same number.
    // Either case is recorded, so a request that could not start still appears in the report.
    if (S_no < 0 || S_no >= static_cast<int>(scenesArray.size()) ||
        !scenesArray[static_cast<std::size_t>(S_no)].interstialScene.interstitialAndVideoDetails) {
        rec.outcome = "no list";
        remember(std::move(rec));
        return;
    }
    const auto& list =
        *scenesArray[static_cast<std::size_t>(S_no)].interstialScene.interstitialAndVideoDetails;
    int L = static_cast<int>(list.size());
    std::size_t e = static_cast<std::size_t>(S_no);
    // Allows the jump to the remembered position only once per request; after it the loop advances
    // by ++j alone.
    SneAssign = true;
    int j = 0;
    while (j < L) {
        run = false;
        // With four networks and position 1 tried last, this request tries 2 and 3 and then stops.
        // If 3 was last, the step to 4 wraps to 0 and all four may be tried. The wrap also brings
        // a position left from a longer list back into range.
        if (SneAssign && sceneNumb[e] == S_no) {
            Sub_scene[e] += 1;
            if (Sub_scene[e] >= L) Sub_scene[e] = 0;
            j = Sub_scene[e];
            SneAssign = false;
            k = static_cast<int>(list[static_cast<std::size_t>(j)]);
            Log::info("False");
        } else {
            k = static_cast<int>(list[static_cast<std::size_t>(j)]);
            Adnumb = 0;
        }
        // Both markers are set before the attempt, so a network that fails is still stepped past
        // next time. In a first request they also send the second pass into the branch above,
        // which moves from 0 to 1, exactly where ++j had put j.
        sceneNumb[e] = S_no;
        Sub_scene[e] = j;
        ShowAttempt shown = tryInterstitial(static_cast<MyInterstitialAdsMediation>(k));
        rec.attempts.push_back({mediationName(interstitialNames, static_cast<MyInterstitialAdsMediation>(k)),
                                j, outcomeOf(shown)});
        if (endsWalk(shown, rec, run)) break;
        ++j;
    }
    remember(std::move(rec));
}

// Turns an attempt into the decision to stop. A failure stops and leaves ran as the caller set it;
// true stops as "shown"; false goes on and leaves the outcome text alone, so a list that runs out
// keeps "nothing shown".
bool AdsSequence::endsWalk(const ShowAttempt& attempt, RequestRecord& rec, bool& ran) {
    if (!attempt) {
        rec.outcome = "ended at a failed attempt";
        return true;
    }
    ran = *attempt;
    if (ran) rec.outcome = "shown";
    return ran;
}

void AdsSequence::ShowRewardedAds(int i) {
    RequestRecord rec{Time::unscaledTime(), "rewarded", i, {}, "nothing shown"};
    // Missing adapters are recorded as "no list" too, since admob is part of the same test.
    if (i < 0 || i >= static_cast<int>(scenesArray.size()) ||
        !scenesArray[static_cast<std::size_t>(i)].rewardedScene.RewardedVideoDetails || !admob) {
        rec.outcome = "no list";
        remember(std::move(rec));
        return;
    }
    // Unlike interstitials, each request starts at position 0, so the list's order is a fixed
    // priority. Working on a copy keeps the loop valid if the entry's list is replaced during a
    // call.
    const auto list = *scenesArray[static_cast<std::size_t>(i)].rewardedScene.RewardedVideoDetails;
    for (std::size_t j = 0; j < list.size(); ++j) {
        runRewarded = false;
        // Starting from false lets a network with no branch below fall through to the next one; an
        // empty value would end the request.
        ShowAttempt shown = false;
        if (list[j] == MyRewardedVideoAdsMediation::KESTOADSREWARDEDVIDEO)
            shown = kesto->ShowRewardedAd("rewardedVideo");
        else if (list[j] == MyRewardedVideoAdsMediation::ADMOBREWARDEDVIDEO)
            shown = admobrewarded->ShowAdmob();
        rec.attempts.push_back(
            {mediationName(rewardedNames, list[j]), static_cast<int>(j),
             list[j] == MyRewardedVideoAdsMediation::FACEBOOKREWARDED ? "skipped" : outcomeOf(shown)});
        if (endsWalk(shown, rec, runRewarded)) break;
    }
    remember(std::move(rec));
}

void AdsSequence::ShowBannerAds(int i) {
    if (!admobBanner) return;
    // The unit comes from the store, not from AdIdList, so it is the identifier last saved under
    // "ID_2", and empty without a store. Kinds other than 0 and 1 request nothing.
    std::string unit = prefs() ? prefs()->getString(idKey(2)) : std::string();
    if (i == 0) {
        Log::info(unit);
        admobBanner->RequestBanner(unit);
    } else if (i == 1) {
        admobBanner->RequestBannerLoding(unit);
    }
}

void AdsSequence::DestroyBannerAds() {
    if (admobBanner) admobBanner->DestroyBanner();
}

// The banners removed belong to the live sequencer, even if the call is made on another object.
void AdsSequence::NativeDestroy() {
    if (Promo_Image::ins) Promo_Image::ins->destroyPopUp();
    if (instance) instance->DestroyBannerAds();
}

void AdsSequence::ShowNativeAds(int) {}

void AdsSequence::charboost() {
    if (CBinit) CBinit->showNow();
}

bool AdsSequence::IsRewardedVideoAvailable(int) {
    return true;
}

void AdsSequence::LoadRewarded() {
    // Recorded before any network is asked, so the outcome shows the states that the tests below
    // act on. The entry number is always 3.
    remember({Time::unscaledTime(),
              "preload",
              3,
              {},
              "Kesto " + adAvailable::KestoRewardLoaded + ", AdMob " + adAvailable::AdmobRewardLoaded});
    if (!kesto) return;
    // Only "Failed" leads to a new load. A status of "called" or "Loaded" is left alone, so the
    // timer does not repeat a request that is still pending or already met.
    if (adAvailable::KestoRewardLoaded == "Failed") kesto->Loadreward();
    if (adAvailable::AdmobRewardLoaded == "Failed") admobrewarded->Loadreward();
}

// Reached from the AdMob adapter's reward event; the raised event lets listeners grant the reward
// without knowing the network.
void AdsSequence::onRewardedVideoAdCompleted() {
    onRewardedVideoAdCompletedEvent.raise();
}

// ---------------------------------------------------------------- the inspector's view

void AdsSequence::remember(RequestRecord r) {
    // The newest record goes to the back and the oldest leaves from the front, so the 17th record
    // pushes out the first and the report lists them in time order.
    requests_.push_back(std::move(r));
    while (requests_.size() > kRequestLog)
        requests_.pop_front();
}

Json AdsSequence::report() const {
    static const char* occasions[] = {"main menu", "quest success", "quest failure", "rewarded and native",
                                      "loading screen"};
    Json entries = Json::array();
    for (std::size_t e = 0; e < scenesArray.size(); ++e) {
        const AdScene& s = scenesArray[e];
        // Null stands for an entry that was never given a list, and an empty array for a list
        // without networks; the report keeps the two apart.
        Json inter = nullptr, reward = nullptr, native = nullptr;
        if (s.interstialScene.interstitialAndVideoDetails) {
            inter = Json::array();
            for (auto v : *s.interstialScene.interstitialAndVideoDetails)
                inter.push_back(mediationName(interstitialNames, v));
        }
        if (s.rewardedScene.RewardedVideoDetails) {
            reward = Json::array();
            for (auto v : *s.rewardedScene.RewardedVideoDetails)
                reward.push_back(mediationName(rewardedNames, v));
        }
        if (s.nativeAdScene.NativeDetails) {
            native = Json::array();
            for (auto v : *s.nativeAdScene.NativeDetails)
                native.push_back(mediationName(nativeNames, v));
        }
        // "requested" uses the same comparison as ShowInterstitialAds, so it tells whether the
        // next request resumes after "cursor" or starts at 0. The size tests let the report be
        // built with short or empty marker vectors.
        entries.push_back({{"entry", e},
                           {"occasion", e < std::size(occasions) ? occasions[e] : ""},
                           {"interstitial", inter},
                           {"rewarded", reward},
                           {"native", native},
                           {"requested", sceneNumb.size() > e && sceneNumb[e] == static_cast<int>(e)},
                           {"cursor", Sub_scene.size() > e ? Sub_scene[e] : -1}});
    }
    Json reqs = Json::array();
    for (const RequestRecord& r : requests_) {
        Json tried = Json::array();
        for (const Attempt& a : r.attempts)
            tried.push_back({{"network", a.network}, {"position", a.position}, {"outcome", a.outcome}});
        reqs.push_back({{"time", r.time},
                        {"kind", r.kind},
                        {"entry", r.entry},
                        {"tried", tried},
                        {"outcome", r.outcome}});
    }
    Json saved = Json::object();
    // A key never saved is reported as null, while an identifier saved empty appears as an empty
    // string.
    for (int n = 0; n < 16; ++n)
        saved[idKey(n)] = prefs() && prefs()->hasKey(idKey(n)) ? Json(prefs()->getString(idKey(n))) : Json();
    return {{"testMode", Test_Ads},
            {"internetAvailable", Internet_Available},
            {"entries", entries},
            {"requests", reqs},
            {"savedIds", saved},
            {"rewardedStatus",
             {{"KestoRewardLoaded", adAvailable::KestoRewardLoaded},
              {"AdmobRewardLoaded", adAvailable::AdmobRewardLoaded}}}};
}

TALON_REGISTER(AdsSequence) {
    TALON_FIELD(Test_Ads);
    TALON_FIELD(AdIdList);
    TALON_FIELD(run);
    TALON_FIELD(runRewarded);
    TALON_FIELD(sceneNumb);
    TALON_FIELD(Sub_scene);
    TALON_FIELD(Adnumb);
    TALON_FIELD(SneAssign);
    TALON_FIELD(k);
    TALON_STATIC(initialize);
    TALON_STATIC(Internet_Available);
    TALON_STATIC(instance);
    TALON_METHOD(InspectorInterstitialAdsInit);
    TALON_METHOD(InspectorRewardAdsInit);
    TALON_METHOD(InspectorNativeAdsInit);
    TALON_METHOD(AdsIdsInit);
    TALON_METHOD(InspectorInterstitialAdsInit_Withoutnet);
    TALON_METHOD(InspectorRewardAdsInit_Withoutnet);
    TALON_METHOD(InspectorNativeAdsInit_Withoutnet);
    TALON_METHOD(AdsIdsInit_withoutNet);
    TALON_METHOD(ShowInterstitialAds);
    TALON_METHOD(ShowRewardedAds);
    TALON_METHOD(ShowBannerAds);
    TALON_METHOD(DestroyBannerAds);
    TALON_METHOD(NativeDestroy);
    TALON_METHOD(ShowNativeAds);
    TALON_METHOD(charboost);
    TALON_METHOD(IsRewardedVideoAvailable);
    TALON_METHOD(LoadRewarded);
    TALON_METHOD(onRewardedVideoAdCompleted);
}

} // namespace talon
