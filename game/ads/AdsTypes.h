// The sequencer's records: the network enumerations (their names are the feed's
// keywords), the per-occasion holders of network lists, and the identifier record.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Reflection.h"

namespace talon {

// None is -1, so the real placements count from 0: MainMenu is 0, OnSuccess is 3 and onReward is
// 7. Inserting a value in the middle renumbers those after it.
enum class AdsPlacement {
    None = -1,
    MainMenu,
    SelectionScene,
    FinalScene,
    OnSuccess,
    OnFailure,
    Gameplay,
    LoadingScene1,
    onReward
};

// The values from 0 up must stand in the order of interstitialNames, because the lookup casts an
// array index straight to the enumeration. CHARTBOOST is 4 here and must be entry 4 there. A new
// network goes at the same position in both, and the array's size grows with it.
enum class MyInterstitialAdsMediation {
    EMPTY = -1,
    FACEBOOKINTERSTITIAL,
    KESTOADS,
    ADMOBINTERSTITIAL,
    APPLOVININTERSTITIAL,
    CHARTBOOST,
    VUNGLEINTERSTITIAL
};
// Kept in step with rewardedNames in the same way: ADMOBREWARDEDVIDEO is 1 here and entry 1 there.
enum class MyRewardedVideoAdsMediation {
    EMPTY = -1,
    KESTOADSREWARDEDVIDEO,
    ADMOBREWARDEDVIDEO,
    FACEBOOKREWARDED
};
// Kept in step with nativeNames; EMPTY has no entry there because the names begin at value 0.
enum class MyNativeAdsMediation { EMPTY = -1, FacebookNative, AdmobNative };
enum class MyBannerAdsMediation { EMPTY = -1, AdmobBanner, FacebookBanner, ApplovinBanner };

// Names of the values from 0 up, as the feed spells them.
inline constexpr std::array<std::string_view, 6> interstitialNames{
    "FACEBOOKINTERSTITIAL", "KESTOADS",   "ADMOBINTERSTITIAL",
    "APPLOVININTERSTITIAL", "CHARTBOOST", "VUNGLEINTERSTITIAL"};
inline constexpr std::array<std::string_view, 3> rewardedNames{"KESTOADSREWARDEDVIDEO", "ADMOBREWARDEDVIDEO",
                                                               "FACEBOOKREWARDED"};
inline constexpr std::array<std::string_view, 2> nativeNames{"FacebookNative", "AdmobNative"};

// The value whose name is exactly `name`; value 0 for anything else ("EMPTY", a blank,
// a misspelling, a leading space).
template <typename E, std::size_t N>
E mediationValue(const std::array<std::string_view, N>& names, std::string_view name) {
    // The comparison is exact and case-sensitive, and the index found is the value:
    // "ADMOBINTERSTITIAL" is entry 2 and gives ADMOBINTERSTITIAL, "admobinterstitial" matches
    // nothing.
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name) return static_cast<E>(i);
    // Value 0 is a real network in each of the enumerations named above, so "EMPTY" looked up in
    // interstitialNames gives FACEBOOKINTERSTITIAL and not the -1 value.
    return static_cast<E>(0);
}
// The way back from value to name. It does not mirror the lookup for EMPTY: -1 becomes "EMPTY"
// here, but that text read again gives value 0.
template <typename E, std::size_t N>
std::string mediationName(const std::array<std::string_view, N>& names, E value) {
    int i = static_cast<int>(value);
    // The range is tested on the signed number before the cast to size_t; -1 cast first would
    // become a huge index. Values past the end of the array also give "EMPTY".
    return i >= 0 && i < static_cast<int>(N) ? std::string(names[static_cast<std::size_t>(i)]) : "EMPTY";
}

// The optional tells a list that was never set from one that was set but is empty, so test it
// before reading the vector. The three holders below follow the same rule.
struct InterstitialAds {
    std::optional<std::vector<MyInterstitialAdsMediation>> interstitialAndVideoDetails;
};
struct RewardedAds {
    std::optional<std::vector<MyRewardedVideoAdsMediation>> RewardedVideoDetails;
};
struct NativeAds {
    std::optional<std::vector<MyNativeAdsMediation>> NativeDetails;
};
struct BannerAds {
    std::optional<std::vector<MyBannerAdsMediation>> bannerDetail;
};

// The lists for one occasion, one holder per kind of ad. A fresh record has placeholderName 0,
// which is MainMenu and not None, and no list set in its holders.
struct AdScene {
    AdsPlacement placeholderName = static_cast<AdsPlacement>(0);
    InterstitialAds interstialScene;
    RewardedAds rewardedScene;
    BannerAds* bannerScene = nullptr; // never created
    NativeAds nativeAdScene;
};

// Identifiers are kept as plain text and start empty. A new one needs both a member and a line in
// reflect, or it stays unknown to whatever handles the record by field name.
struct AdNetworkIDs {
    static constexpr const char* recordName = "AdNetworkIDs";
    std::string ChartboostAppID;
    std::string ChartboostAppSignature;
    std::string AdmobAppID;
    std::string AdmobBannerAdUnitID;
    std::string AdmobInterstitialAdUnitID;
    std::string AdmobRewardedVideoAdUnitID;
    std::string AdmobNativeAdUnitID;
    std::string KestoadsAppID;
    std::string ApplovinID;
    std::string FacebookBannerId;
    std::string FacebookInterstitialUnitId;
    std::string FacebookRewardedUnitId;
    std::string FacebookNativeId;
    std::string StartappApplicationId;
    std::string KidozPubId;
    std::string KidozSecToken;
    std::string VungleID;
    std::string VunglePlacementId;

    // Pairs each key with a pointer to its member. The keys equal the member names, and renaming a
    // member must leave its key alone if existing data is still to match.
    static void reflect(RecordFields<AdNetworkIDs>& f) {
        f.field("ChartboostAppID", &AdNetworkIDs::ChartboostAppID);
        f.field("ChartboostAppSignature", &AdNetworkIDs::ChartboostAppSignature);
        f.field("AdmobAppID", &AdNetworkIDs::AdmobAppID);
        f.field("AdmobBannerAdUnitID", &AdNetworkIDs::AdmobBannerAdUnitID);
        f.field("AdmobInterstitialAdUnitID", &AdNetworkIDs::AdmobInterstitialAdUnitID);
        f.field("AdmobRewardedVideoAdUnitID", &AdNetworkIDs::AdmobRewardedVideoAdUnitID);
        f.field("AdmobNativeAdUnitID", &AdNetworkIDs::AdmobNativeAdUnitID);
        f.field("KestoadsAppID", &AdNetworkIDs::KestoadsAppID);
        f.field("ApplovinID", &AdNetworkIDs::ApplovinID);
        f.field("FacebookBannerId", &AdNetworkIDs::FacebookBannerId);
        f.field("FacebookInterstitialUnitId", &AdNetworkIDs::FacebookInterstitialUnitId);
        f.field("FacebookRewardedUnitId", &AdNetworkIDs::FacebookRewardedUnitId);
        f.field("FacebookNativeId", &AdNetworkIDs::FacebookNativeId);
        f.field("StartappApplicationId", &AdNetworkIDs::StartappApplicationId);
        f.field("KidozPubId", &AdNetworkIDs::KidozPubId);
        f.field("KidozSecToken", &AdNetworkIDs::KidozSecToken);
        f.field("VungleID", &AdNetworkIDs::VungleID);
        f.field("VunglePlacementId", &AdNetworkIDs::VunglePlacementId);
    }
};

} // namespace talon
