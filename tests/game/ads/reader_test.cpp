/*
 * Serves XML feeds from a test server, lets a run download them and checks what reaches the
 * sequencer, the preferences and the networks. The helpers build a feed from attribute text, and a
 * case varies it by leaving out, emptying or repeating parts. After open() the checks read lists
 * through entry(), identifiers under the ID_ keys and start-up calls from each network. Further
 * tests cover a failed download, a start without a connection and feeds made to be awkward. Runs
 * that are given the same data folder share saved state, which the offline test relies on.
 */
#include "game/ads/Reader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/media/DataFolder.h"
#include "platform/net/Device.h"
#include "platform/store/PreferenceStore.h"
#include "tests/game/ads/FeedServer.h"
#include "tests/support/TempDir.h"

namespace talon::test {
namespace {

// MainMenu, OnSuccess, OnFailure and LoadingScene1 become the interstitial lists of entries 0, 1,
// 2 and 4; onReward and onNative become the rewarded and native lists of entry 3. The space at the
// end lets more attributes be appended directly.
const char* kLists =
    R"(MainMenu="KESTOADS,ADMOBINTERSTITIAL" OnSuccess="CHARTBOOST" OnFailure="VUNGLEINTERSTITIAL" )"
    R"(LoadingScene1="APPLOVININTERSTITIAL" onReward="ADMOBREWARDEDVIDEO,KESTOADSREWARDEDVIDEO" )"
    R"(onNative="AdmobNative" )";

// The fifteen identifier attributes, each "v-" and its index; `without` leaves one out.
std::string idAttributes(const std::string& without = {}, const std::string& emptied = {}) {
    // The place in this array is the number in the saved key, so the order matters: AdmobAppID at
    // place 15 belongs to ID_15. Index 6 has no attribute, and the null keeps the later names at
    // their right numbers.
    const char* names[] = {"AdmobInterstitialAdUnitID",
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
    std::string out;
    for (int i = 0; i < 16; ++i) {
        // The null test has to come first, since a null pointer cannot be compared with or turned
        // into a string.
        if (!names[i] || names[i] == without) continue;
        // An emptied attribute is still present, as in KestoadsAppID="", and that differs from one
        // left out: the first skips one network, the second drops all identifiers of the block.
        out += std::string(names[i]) + "=\"" + (names[i] == emptied ? "" : "v-" + std::to_string(i)) + "\" ";
    }
    return out;
}

// The extra text goes after the first IDs block but inside the root element, which is where a
// second block has to stand to be read.
std::string feed(const std::string& idsAttributes, const std::string& more = {}) {
    return "<?xml version=\"1.0\"?>\n<Feed><IDs " + idsAttributes + "/>" + more + "</Feed>";
}

struct ReaderTest : ::testing::Test {
    FeedServer server;
};

TEST_F(ReaderTest, DeliversWhatEachFeedCarries) {
    struct Case {
        const char* name;
        std::string body;
        std::function<void(FeedRun&)> check;
    };
    // Looks at the first identifier only, whose absence also shows that nothing was saved before
    // reading stopped.
    auto savedIds = [](FeedRun& r) { return r.rt->prefs().hasKey("ID_0"); };
    const Case cases[] = {
        {"a whole feed", feed(kLists + idAttributes()),
         [&](FeedRun& r) {
             EXPECT_EQ(r.entry(0)["interstitial"], Json::array({"KESTOADS", "ADMOBINTERSTITIAL"}));
             EXPECT_EQ(r.entry(4)["interstitial"], Json::array({"APPLOVININTERSTITIAL"}));
             EXPECT_EQ(r.entry(3)["interstitial"], nullptr) << "the feed gives entry 3 no interstitials";
             EXPECT_EQ(r.entry(3)["rewarded"], Json::array({"ADMOBREWARDEDVIDEO", "KESTOADSREWARDEDVIDEO"}));
             EXPECT_EQ(r.entry(3)["native"], Json::array({"AdmobNative"}));
             EXPECT_EQ(r.rt->prefs().getString("ID_12"), "v-12");
             // The default "missing" tells a key saved as empty from one that was never saved; a
             // plain getString() would give an empty string for both.
             EXPECT_EQ(r.rt->prefs().getString("ID_6", "missing"), "") << "index 6 is saved empty";
             EXPECT_EQ(r.net("kesto").appId(), "v-5");
             EXPECT_TRUE(AdsSequence::Internet_Available);
         }},
        {"a space after a comma and EMPTY",
         feed(std::string(R"(MainMenu="ADMOBINTERSTITIAL, CHARTBOOST" OnSuccess="EMPTY" OnFailure="" )"
                          R"(LoadingScene1="KESTOADS,,KESTOADS" onReward="" onNative="" )") +
              idAttributes()),
         [](FeedRun& r) {
             // The text is split at commas and not trimmed, so the second piece is " CHARTBOOST"
             // with its space. That matches no known name and becomes FACEBOOKINTERSTITIAL, the
             // result for every interstitial piece that is not recognised here, including EMPTY
             // and an empty one.
             EXPECT_EQ(r.entry(0)["interstitial"],
                       Json::array({"ADMOBINTERSTITIAL", "FACEBOOKINTERSTITIAL"}));
             EXPECT_EQ(r.entry(1)["interstitial"], Json::array({"FACEBOOKINTERSTITIAL"}));
             EXPECT_EQ(r.entry(2)["interstitial"], Json::array({"FACEBOOKINTERSTITIAL"}))
                 << "empty: one piece";
             // Two commas in a row make three pieces, and the empty one in the middle keeps its
             // position in the list.
             EXPECT_EQ(r.entry(4)["interstitial"],
                       Json::array({"KESTOADS", "FACEBOOKINTERSTITIAL", "KESTOADS"}));
             // An empty rewarded list also counts as one unrecognised piece, but its fallback is
             // the Kesto rewarded video.
             EXPECT_EQ(r.entry(3)["rewarded"], Json::array({"KESTOADSREWARDEDVIDEO"}));
         }},
        {"an empty identifier skips its network", feed(kLists + idAttributes("", "KestoadsAppID")),
         [](FeedRun& r) {
             EXPECT_EQ(r.rt->prefs().getString("ID_5", "missing"), "");
             // The empty identifier concerns Kesto alone; Chartboost, whose identifiers come
             // later, is still initialised.
             EXPECT_EQ(r.net("kesto").initializeCalls(), 0);
             EXPECT_EQ(r.net("chartboost").initializeCalls(), 1);
         }},
        {"no signature: every list, no identifiers", feed(kLists + idAttributes("ChartboostAppSignature")),
         [&](FeedRun& r) {
             // The native list is the last one read, so finding it shows that all lists were
             // handed over before the missing signature was noticed. The identifiers go as a set:
             // even ID_0, which comes long before the signature at index 12, is not saved.
             EXPECT_EQ(r.entry(3)["native"], Json::array({"AdmobNative"}));
             EXPECT_FALSE(savedIds(r));
             for (AdNetwork* n : r.rt->ads().all())
                 EXPECT_EQ(n->initializeCalls(), 0) << n->name();
         }},
        {"a missing list ends the network block there",
         feed(
             R"(MainMenu="KESTOADS" OnSuccess="CHARTBOOST" LoadingScene1="KESTOADS" onReward="" onNative="" )" +
             idAttributes()),
         [&](FeedRun& r) {
             // OnFailure is the missing list. OnSuccess is read before it and arrives, while
             // LoadingScene1 and the identifiers come after it and do not, although the feed has
             // them.
             EXPECT_EQ(r.entry(1)["interstitial"], Json::array({"CHARTBOOST"}));
             EXPECT_EQ(r.entry(4)["interstitial"], nullptr);
             EXPECT_FALSE(savedIds(r));
         }},
        {"two blocks: the second replaces the first",
         feed(kLists + idAttributes(),
              "<IDs " + std::string(R"(MainMenu="CHARTBOOST" OnSuccess="" OnFailure="" )") +
                  R"(LoadingScene1="" onReward="" onNative="" )" + idAttributes() + "/>"),
         [](FeedRun& r) {
             // The list holds CHARTBOOST alone, so a later block replaces an entry and does not
             // add to it.
             EXPECT_EQ(r.entry(0)["interstitial"], Json::array({"CHARTBOOST"}));
             EXPECT_EQ(r.net("kesto").initializeCalls(), 2) << "initialised once per block";
         }},
        {"blocks elsewhere and unknown children are ignored",
         "<Feed><Other MainMenu=\"KESTOADS\"/><Wrap><IDs " + std::string(kLists) + idAttributes() +
             "/></Wrap></Feed>",
         [&](FeedRun& r) {
             // One element has another name and the other is an IDs block one level too deep; only
             // IDs blocks directly under the root count.
             EXPECT_EQ(r.entry(0)["interstitial"], nullptr);
             EXPECT_FALSE(savedIds(r));
         }},
        {"malformed XML delivers nothing, not even the offline start-up",
         "<Feed><IDs MainMenu=\"KESTOADS\"></Feed>",
         [&](FeedRun& r) {
             // The offline start-up would give all five entries a list, so five empty ones show
             // that it did not run either.
             for (int e = 0; e < 5; ++e)
                 EXPECT_EQ(r.entry(e)["interstitial"], nullptr) << e;
             // This member is static, so a document left by an earlier case would show up here.
             EXPECT_FALSE(Reader::xmlObj);
         }},
        {"an attribute named twice is malformed", feed(std::string(R"(MainMenu="A" MainMenu="B" )") + kLists),
         [&](FeedRun& r) { EXPECT_EQ(r.entry(0)["interstitial"], nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The body has to be in place before open(), which starts the download. Each case gets a
        // new run, so identifiers saved by one cannot show up in the checks of the next.
        server.serve(FeedServer::feedPath(), c.body);
        FeedRun run(server.base());
        run.open();
        c.check(run);
    }
    EXPECT_EQ(server.requested().front(), FeedServer::feedPath());
}

TEST_F(ReaderTest, ADownloadErrorStartsTheSequencerOffline) {
    // Declared before the runs, so the folder is removed only after they have closed.
    TempDir data;
    {
        // An earlier run saved the feed's identifiers.
        server.serve(FeedServer::feedPath(), feed(kLists + idAttributes()));
        // The inner block closes this run before the second one opens the same folder.
        FeedRun first(server.base(), data.path());
        first.open();
    }
    server.serve("/unused", "");
    FeedServer down; // serves nothing: every request is a 404
    FeedRun run(down.base(), data.path());
    run.open();
    EXPECT_TRUE(run.rt->logContains("Error"));
    // The feed saved no lists, and its own had one or two names. Four names in every entry can
    // therefore only be the built-in lists.
    for (int e = 0; e < 5; ++e)
        EXPECT_EQ(run.entry(e)["interstitial"].size(), 4u) << "offline lists for every entry, " << e;
    EXPECT_EQ(run.entry(3)["rewarded"].size(), 3u);
    // The failing server delivers no identifiers, so these values must have been kept since the
    // first run.
    EXPECT_EQ(run.net("kesto").appId(), "v-5") << "from the saved identifiers";
    EXPECT_EQ(run.net("vungle").appId(), "v-13");
}

TEST_F(ReaderTest, OfflineAtStartRequestsNothingAndFallsBackToNothing) {
    server.serve(FeedServer::feedPath(), feed(kLists + idAttributes()));
    AdsRun run({"configServer=" + server.base(), "reachability=off"});
    // With an identifier saved, an offline start-up would initialise Kesto. Without this line the
    // zero count at the end would prove nothing.
    run.rt->prefs().setString("ID_5", "saved");
    // The sequencer is created before the Reader so that it exists when the Reader starts.
    run.engine().createObject("Ads").addComponent<AdsSequence>();
    run.engine().createObject("Feed").addComponent<Reader>();
    run.seconds(1);
    EXPECT_TRUE(server.requested().empty());
    EXPECT_TRUE(run.rt->logContains("Internet Not Available..."));
    EXPECT_FALSE(AdsSequence::Internet_Available);
    EXPECT_EQ(run.net("kesto").initializeCalls(), 0) << "no offline start-up without a failed download";
}

TEST_F(ReaderTest, AHostileFeedChangesNothingOutsideTheCacheAndOpensNothing) {
    // The cases share one folder, so each check of its content also covers what the cases before
    // it left behind.
    TempDir data;
    const std::string base = server.base();
    std::string deep;
    // The 5000 elements are never closed, which makes the text malformed as well as deep.
    for (int i = 0; i < 5000; ++i)
        deep += "<a>";
    // One entity points to a local file. The other repeats a ten-letter entity eight times and
    // would expand to 80 letters.
    const std::string entities = "<!DOCTYPE Feed [<!ENTITY x SYSTEM \"file:///etc/passwd\">"
                                 "<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>";
    struct Case {
        const char* name;
        std::string body;
    };
    // In the last case four store links and four image addresses pair up by position: position 1,
    // for instance, joins the javascript link with prefs.db, the only address whose last segment
    // is a usable name.
    const Case cases[] = {
        {"a 10 MB body", std::string(10u << 20, '<')},
        {"deep nesting", "<Feed>" + deep + "</Feed>"},
        {"entity tricks", entities + feed(R"(MainMenu="&x;&b;" )")},
        {"hostile promotion addresses and links",
         feed(
             R"(storeLink="file:///etc/passwd,javascript:alert(1),https://store.example/ok,https://store.example/d" )"
             "imgLinks=\"" +
             base + "/img/..," + base + "/img/prefs.db," + base + "/img/a%2F..%2Fescape.png," + base +
             "/img/" + "\" " + kLists + idAttributes())},
    };
    // These are real images, so a file missing from the cache was refused for its name and not for
    // its content.
    server.serve("/img/..", pngBytes(10), "image/png");
    server.serve("/img/prefs.db", pngBytes(20), "image/png");
    server.serve("/img/a%2F..%2Fescape.png", pngBytes(30), "image/png");
    std::filesystem::path outside =
        data.path().parent_path() / (data.path().filename().string() + "-escape.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.serve(FeedServer::feedPath(), c.body);
        {
            // The block around this run closes it before the folder is listed and the store is
            // opened again below.
            FeedRun run(base, data.path());
            run.open();
            // Tapping the pop-up, wherever it is, opens no address that is not the web.
            for (int draw = 0; draw < 4; ++draw) {
                // Which image is drawn is left to chance, so several draws give more than one link
                // the opportunity to be tapped.
                run.promo->showPopUp();
                run.promo->playLink("");
            }
            for (const std::string& url : Device::openedUrls())
                EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
        }
        // Only the store (with its lock), the analytics log and the cache folder are in the data folder.
        for (const auto& entry : std::filesystem::directory_iterator(data.path())) {
            std::string name = entry.path().filename().string();
            EXPECT_TRUE(name.rfind("prefs.db", 0) == 0 || name == PreferenceStore::lockFileName ||
                        name == "analytics.jsonl" || name == Promo_Image::cacheFolder)
                << name;
        }
        EXPECT_FALSE(std::filesystem::exists(outside));
        PreferenceStore reopened(data.path() / "prefs.db");
        EXPECT_TRUE(reopened.persistent()) << "the store is still a store";
    }
    // "prefs.db" is a plain name: it was cached, in the cache folder, and nothing else was.
    std::vector<std::string> cached;
    // The folder is listed once, after all cases, so the exact comparison below covers everything
    // they cached together.
    for (const auto& entry : std::filesystem::directory_iterator(data.path() / Promo_Image::cacheFolder))
        cached.push_back(entry.path().filename().string());
    EXPECT_EQ(cached, std::vector<std::string>{"prefs.db"});
    PreferenceStore prefs(data.path() / "prefs.db");
    EXPECT_EQ(prefs.getString("ImageName_1"), "prefs.db");
    EXPECT_EQ(prefs.getString("ImageName_0"), "") << "\"..\" is no name";
    // This address has escaped slashes in its last segment, which therefore is no plain name.
    EXPECT_EQ(prefs.getString("ImageName_2"), "");
}

} // namespace
} // namespace talon::test
