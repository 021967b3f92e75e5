/*
 * Turns the configuration feed into calls on AdsSequence and Promo_Image. start builds the address
 * in seturl, which also sets AdsSequence::Internet_Available, the flag LoadRewarded polls;
 * SendRequest then starts WaitForRequest, which parses the body into the shared xmlObj and calls
 * getIDs. getIDs hands over the promotion links, then the ad lists, and the identifiers last, only
 * when the network block lacks no attribute. A failed download takes the sequencer's offline calls
 * instead.
 */
#include "game/ads/Reader.h"

#include <array>

#include "game/ads/AdsSequence.h"
#include "game/ads/Promo_Image.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/Settings.h"
#include "platform/net/Reachability.h"
#include "platform/net/WebClient.h"

namespace talon {

namespace {

// The identifier attributes by their index in Adids; index 6 has none.
constexpr std::array<const char*, 16> idAttributes{"AdmobInterstitialAdUnitID",
                                                   "AdmobRewardedVideoAdUnitID",
                                                   "AdmobBannerAdUnitID",
                                                   "AdmobNativeAdUnitID",
                                                   "ApplovinID",
                                                   "KestoadsAppID",
                                                   nullptr,
                                                   "FacebookInterstitialUnitId",
                                                   "FacebookRewardedUnitId",
                                                   "FacebookNativeId",
                                                   "FacebookBannerId",
                                                   "ChartboostAppID",
                                                   "ChartboostAppSignature",
                                                   "VungleID",
                                                   "VunglePlacementId",
                                                   "AdmobAppID"};

// Outside text in the log, shortened and without line breaks or control characters.
std::string printable(std::string_view s, std::size_t max = 300) {
    std::string out;
    // Reading the bytes as unsigned keeps those from 0x80 up, the parts of UTF-8 letters; as
    // negative signed values they would count as below 0x20 and become spaces.
    for (unsigned char c : s.substr(0, max))
        out += (c >= 0x20 && c != 0x7f) ? static_cast<char>(c) : ' ';
    if (s.size() > max) out += "...";
    return out;
}

} // namespace

std::vector<std::string> Reader::split(const std::string& value) {
    std::vector<std::string> out;
    std::size_t from = 0;
    // The text after the last comma is always added, so the result has at least one piece: "a,,b"
    // gives "a", "" and "b", and an empty value gives one empty string. Keeping the gaps keeps
    // each later piece at its index, by which store and image links are paired.
    for (;;) {
        std::size_t comma = value.find(',', from);
        out.push_back(value.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) return out;
        from = comma + 1;
    }
}

void Reader::start() {
    seturl();
    Adids.assign(16, std::string());
}

void Reader::seturl() {
    Settings* s = Settings::current();
    std::string server = s ? s->getString("configServer") : std::string();
    std::string package = s ? s->getString("packageId") : std::string();
    url = server + "/AdsXML/" + package + ".xml";
    if (server.empty()) {
        // No configuration server in the settings: this run has no feed, as offline.
        Log::info("Reader: no configuration server is set");
        Log::info("Internet Not Available...");
        AdsSequence::Internet_Available = false;
        return;
    }
    NetworkReachability r = Reachability::status();
    if (r == NetworkReachability::ReachableViaLocalAreaNetwork ||
        r == NetworkReachability::ReachableViaCarrierDataNetwork) {
        SendRequest();
        // This follows the kind of connection, not the download: if the request fails later, the
        // flag stays true.
        AdsSequence::Internet_Available = true;
    } else {
        Log::info("Internet Not Available...");
        AdsSequence::Internet_Available = false;
    }
}

void Reader::SendRequest() {
    WebClient* web = WebClient::current();
    if (!web) return;
    Settings* s = Settings::current();
    int cap =
        s ? s->getInt("feedMaxBytes", static_cast<int>(defaultMaxBytes)) : static_cast<int>(defaultMaxBytes);
    // The cap is raised to at least 1 before the cast, because a negative setting such as -5 would
    // turn into a huge unsigned limit.
    startRoutine(WaitForRequest(web->getText(url, {}, static_cast<std::size_t>(std::max(cap, 1)))));
}

Routine Reader::WaitForRequest(std::shared_ptr<WebRequest> download) {
    co_await waitUntil([download] { return download->done(); });
    if (!download->succeeded()) {
        Log::info("Error");
        Log::info("Reader: " + printable(download->error()));
        if (AdsSequence* seq = AdsSequence::instance.get()) {
            seq->InspectorInterstitialAdsInit_Withoutnet();
            seq->InspectorRewardAdsInit_Withoutnet();
            seq->InspectorNativeAdsInit_Withoutnet();
            seq->AdsIdsInit_withoutNet();
        }
        co_return;
    }
    Log::info(printable(download->text()));
    XmlParseResult parsed = XmlDocument::parse(download->text());
    if (!parsed) {
        Log::warning("Reader: the feed is not well-formed XML: " + printable(parsed.error));
        co_return;
    }
    // Set only after a successful parse, so a malformed feed leaves the earlier document in place.
    // The nodes getIDs reads belong to this document and stay valid while it is held.
    xmlObj = std::make_shared<const XmlDocument>(std::move(*parsed.document));
    getIDs();
}

void Reader::getIDs() {
    if (!xmlObj) return;
    std::vector<const XmlNode*> blocks = xmlObj->root().childrenNamed("IDs");
    Log::info("IDs: " + std::to_string(blocks.size()) + " element(s)");
    // Adids is a registered field and may have another size by now, so it is sized again before
    // the loop below writes to it by index.
    if (Adids.size() != 16) Adids.assign(16, std::string());
    for (const XmlNode* ids : blocks) {
        // The promotion block: anything missing ends it, and the network block follows.
        const std::string* stores = ids->findAttribute("storeLink");
        const std::string* images = ids->findAttribute("imgLinks");
        if (stores && images && Promo_Image::ins)
            Promo_Image::ins->PromoLinks(split(*stores), split(*images));

        // The network block, in order; what comes before a missing attribute is delivered.
        AdsSequence* seq = AdsSequence::instance.get();
        if (!seq) continue;
        struct List {
            const char* attribute;
            int entry;
            int kind; // 0 interstitial, 1 rewarded, 2 native
        };
        // The middle number is the sequencer's entry, which does not follow the order here:
        // LoadingScene1 fills interstitial entry 4, and onReward and onNative each fill entry 3 of
        // their own kind. If OnFailure is missing, entries 0 and 1 are already delivered, and the
        // rest of the block, identifiers included, is left out.
        const List lists[] = {{"MainMenu", 0, 0},      {"OnSuccess", 1, 0}, {"OnFailure", 2, 0},
                              {"LoadingScene1", 4, 0}, {"onReward", 3, 1},  {"onNative", 3, 2}};
        bool complete = true;
        for (const List& l : lists) {
            const std::string* v = ids->findAttribute(l.attribute);
            if (!v) {
                complete = false;
                break;
            }
            if (l.kind == 0)
                seq->InspectorInterstitialAdsInit(split(*v), l.entry);
            else if (l.kind == 1)
                seq->InspectorRewardAdsInit(split(*v), l.entry);
            else
                seq->InspectorNativeAdsInit(split(*v), l.entry);
        }
        if (!complete) continue;
        // A missing identifier ends the loop: without the one at index 4, Adids 0 to 3 hold new
        // values, the later ones keep theirs, and AdsIdsInit is not called. Index 6 is passed over
        // and does not count as missing.
        for (std::size_t i = 0; i < idAttributes.size() && complete; ++i) {
            if (!idAttributes[i]) continue;
            const std::string* v = ids->findAttribute(idAttributes[i]);
            if (!v)
                complete = false;
            else
                Adids[i] = *v;
        }
        if (complete) seq->AdsIdsInit(Adids);
    }
}

TALON_REGISTER(Reader) {
    TALON_FIELD(url);
    TALON_FIELD(result);
    TALON_FIELD(Adids);
    TALON_METHOD(seturl);
    TALON_METHOD(SendRequest);
    TALON_METHOD(getIDs);
}

} // namespace talon
