/*
 * Drives the promotion pop-up against a test feed server and checks what it caches, draws and
 * opens. The fixture serves three small images, builds a run and adds the promotion to it;
 * deliver() then stands in for the feed by handing over store links and image addresses and
 * letting run time pass for the downloads. Results are read back from the saved preferences, the
 * cache folder and the pop-up's own state. The last test needs no run and checks how a cache file
 * name is taken from an address.
 */
#include "game/ads/Promo_Image.h"

#include <gtest/gtest.h>

#include "platform/media/DataFolder.h"
#include "platform/net/Device.h"
#include "platform/store/PreferenceStore.h"
#include "tests/game/ads/FeedServer.h"
#include "tests/support/TempDir.h"

namespace talon::test {

struct PromoTest : ::testing::Test {
    FeedServer server;
    std::unique_ptr<AdsRun> run;
    Promo_Image* promo = nullptr;

    void SetUp() override {
        // The byte 40 * i + 10 gives the images shades 10, 50 and 90, so shade() can tell which of
        // them is on show.
        for (int i = 0; i < 3; ++i)
            server.serve("/img/p" + std::to_string(i) + ".png",
                         pngBytes(static_cast<std::uint8_t>(40 * i + 10)), "image/png");
        open();
    }
    // A run of the game with the promotion on an object of its own; data names the
    // save folder, so that a later run finds what an earlier one saved.
    void open(const std::filesystem::path& data = {}) {
        // The old run goes before the next one is built, so two runs never overlap on one data
        // folder. From here until it is set again, promo points to an object that is gone.
        run.reset();
        run = std::make_unique<AdsRun>(std::vector<std::string>{}, data);
        promo = &run->addPromo();
        run->rt->step(1);
    }
    std::string img(int i) const { return server.base() + "/img/p" + std::to_string(i) + ".png"; }
    std::vector<std::string> images(int n) const {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i)
            out.push_back(img(i));
        return out;
    }
    static std::vector<std::string> stores(int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i)
            out.push_back("https://store.example.org/apps/game" + std::to_string(i));
        return out;
    }
    // The two lists are matched by position, and their lengths may differ. The half second is
    // there so that downloads have ended when the caller looks at the results.
    void deliver(const std::vector<std::string>& s, const std::vector<std::string>& i) {
        promo->PromoLinks(s, i);
        run->seconds(0.5);
    }
    PreferenceStore& prefs() { return run->rt->prefs(); }
    bool shown() const { return promo->promoImage->gameObject().activeSelf(); }
    // Needs a sprite with pixels, so tests call it after asserting shown().
    int shade() const { return promo->promoImage->sprite.pixels->rgba[0]; }
};

TEST_F(PromoTest, ImagesAreCachedOnceAsPngInTheirOwnFolder) {
    deliver(stores(3), images(3));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(prefs().getString("ImageName_" + std::to_string(i)), "p" + std::to_string(i) + ".png");
        EXPECT_EQ(prefs().getString("imgLink" + std::to_string(i)), img(i));
    }
    auto folder = Promo_Image::cache();
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->root(), run->rt->dataFolder().root() / Promo_Image::cacheFolder);
    auto bytes = folder->readFile("p1.png");
    ASSERT_TRUE(bytes);
    // A PNG file starts with one byte outside ASCII and then the letters PNG, hence the comparison
    // from index 1.
    EXPECT_EQ(bytes->substr(1, 3), "PNG");

    // The feed swaps the first two images: the cached files stay, the links follow the feed.
    server.serve("/img/p0.png", pngBytes(200), "image/png");
    std::vector<std::string> swapped = images(2);
    std::swap(swapped[0], swapped[1]);
    deliver(stores(2), swapped);
    EXPECT_EQ(prefs().getString("ImageName_0"), "p0.png") << "a cached position keeps its file";
    promo->showPopUp();
    ASSERT_TRUE(shown());
    // Position 0 still shows p0.png with shade 10 and position 1 p1.png with shade 50, although
    // the addresses have changed places.
    EXPECT_EQ(shade(), promo->random_No == 0 ? 10 : 50) << "the old picture of the position shows";
}

TEST_F(PromoTest, AShorterImageListEndsTheHandOverBeforeAnyDownload) {
    // Store link 2 is saved although no image belongs to it, and so are the image links up to the
    // end of the shorter list. Downloads would come after that point, so there is neither a saved
    // image name nor a request for an image.
    deliver(stores(3), images(2));
    EXPECT_EQ(prefs().getString("storeLink2"), stores(3)[2]);
    EXPECT_EQ(prefs().getString("imgLink1"), img(1));
    EXPECT_FALSE(prefs().hasKey("ImageName_0"));
    for (const auto& path : server.requested())
        EXPECT_EQ(path.find("/img/"), std::string::npos) << path;
}

TEST_F(PromoTest, AnAddressWithoutAFileNameIsNotCachedAndTheRestAre) {
    // At this first delivery the server has nothing at the two odd addresses. The second delivery
    // finds real images there, so the names that stay empty are due to the naming rule and not to
    // a failed download.
    deliver(stores(3), {server.base() + "/img/", img(1), server.base() + "/img/.hidden"});
    server.serve("/img/", pngBytes(1), "image/png");
    server.serve("/img/.hidden", pngBytes(2), "image/png");
    deliver(stores(3), {server.base() + "/img/", img(1), server.base() + "/img/.hidden"});
    EXPECT_EQ(prefs().getString("ImageName_0"), "");
    EXPECT_EQ(prefs().getString("ImageName_1"), "p1.png") << "later positions are still fetched";
    EXPECT_EQ(prefs().getString("ImageName_2"), "");
}

TEST_F(PromoTest, DrawsSkipOpenedLinksWithinTheBudget) {
    promo->showPopUp(); // before any feed: nothing
    EXPECT_FALSE(shown());
    deliver(stores(3), images(3));
    // Setting the marks by hand stands for earlier taps on positions 0 and 1, which leaves
    // position 2 as the only one that may show.
    prefs().setInt("Imageclick_0", 1);
    prefs().setInt("Imageclick_1", 1);
    int shows = 0;
    for (int call = 0; call < 40; ++call) {
        int before = promo->clicked;
        // Closing first makes shown() report on this call and not on a pop-up left over from the
        // one before.
        promo->destroyPopUp();
        promo->showPopUp();
        if (shown()) {
            ++shows;
            EXPECT_EQ(promo->random_No, 2) << "only the unopened link shows";
        }
        // Below 3, one call may raise the count several times while it draws again. From 3 on it
        // may add one at most, and then it shows nothing: a call that starts at 4 ends either at 4
        // or at 5 with the pop-up hidden.
        if (before >= 3) EXPECT_LE(promo->clicked - before, 1) << "past the budget a call gives up at once";
        if (promo->clicked > before && before >= 3) EXPECT_FALSE(shown());
    }
    // Without these two checks the loop could pass with no image ever shown or with the budget
    // never reached.
    EXPECT_GT(shows, 0);
    EXPECT_GE(promo->clicked, 3);
}

TEST_F(PromoTest, ATapOpensTheStorePageOnceAndTheMarkLasts) {
    TempDir data;
    // Shade 90 replaces the fixture's 10. The new data folder has no cached file, so the picture
    // on show has to come from this download.
    server.serve("/img/p0.png", pngBytes(90), "image/png");
    open(data.path());
    deliver(stores(1), images(1));
    promo->showPopUp();
    ASSERT_TRUE(shown());
    EXPECT_EQ(shade(), 90);
    // The argument does not choose the page; the address opened is the store link of the image on
    // show.
    promo->playLink("ignored");
    EXPECT_FALSE(shown());
    EXPECT_EQ(Device::openedUrls(), std::vector<std::string>{"https://store.example.org/apps/game0"});
    promo->showPopUp();
    EXPECT_FALSE(shown()) << "the only image's link was opened";

    // A later run: the mark is saved, so the image is not drawn.
    open(data.path());
    deliver(stores(1), images(1));
    promo->showPopUp();
    EXPECT_FALSE(shown());
}

TEST(PromoCacheName, OnlyPlainNamesFromTheLastSegment) {
    struct Case {
        const char* address;
        std::optional<std::string> name;
    };
    // The name is the text after the last slash, or the whole address if it has none. It is
    // refused when it is empty, starts with a dot, or holds a percent escape, a backslash or a
    // query. "prefs.db" passes, because the cache has a folder of its own apart from the store.
    const Case cases[] = {
        {"https://cdn.example.org/promo/kite.png", "kite.png"},
        {"https://cdn.example.org/promo/prefs.db", "prefs.db"},
        {"https://cdn.example.org/promo/", std::nullopt},
        {"https://cdn.example.org/promo/..", std::nullopt},
        {"https://cdn.example.org/promo/.profile", std::nullopt},
        {"https://cdn.example.org/a%2F..%2Fb.png", std::nullopt},
        {"https://cdn.example.org/a\\..\\b.png", std::nullopt},
        {"https://cdn.example.org/img.png?x=1", std::nullopt},
        {"kite.png", "kite.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Promo_Image::cacheName(c.address), c.name) << c.address;
}

} // namespace talon::test
