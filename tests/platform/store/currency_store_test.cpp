/*
 * Runs a CurrencyStore on top of a PreferenceStore backed by a temporary file, and checks
 * balances, consumables, shop items and catalog loading. Many checks compare two views: the wallet
 * in memory, and a second store opened on the same file, which shows what was committed while the
 * first is still open. Tests that look for a log message clear the shared capture just before the
 * call that should produce it.
 */
#include "platform/core/Log.h"
#include "platform/store/CurrencyStore.h"
#include "platform/store/PreferenceStore.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace talon;
using talon::test::TempDir;

namespace {

struct CurrencyFixture : ::testing::Test {
    TempDir dir;
    // Members are built in declaration order: the folder, then the path inside it, then the store
    // that opens the path. Destruction runs in reverse, so the store closes before its folder
    // object goes.
    std::filesystem::path file = dir / "prefs.db";
    PreferenceStore prefs{file};

    // The balance a later run would see: reads what is committed on disk right now.
    int balanceOnDisk(int starting = -12345) {
        // Opens its own store, so values only held in memory by `prefs` do not show. The odd
        // default of -12345 is a balance no test expects, so a missing record cannot pass for a
        // real one.
        PreferenceStore other(file);
        return CurrencyStore(other, starting).balance(CurrencyStore::coins);
    }
    bool recordOnDisk() { return PreferenceStore(file).hasKey(CurrencyStore::recordKey); }
};

} // namespace

TEST_F(CurrencyFixture, EveryChangeIsSavedAndCommittedAtOnce) {
    CurrencyStore wallet(prefs, 100);
    EXPECT_EQ(wallet.balance("coins"), 100);
    EXPECT_FALSE(prefs.hasKey("data")); // nothing to save before the first change

    struct Step {
        const char* what;
        bool add;
        int amount;
        int expected;
    };
    // The steps share one wallet and build on each other: 100 + 50 = 150, 150 - 40 = 110, set to
    // 30, 30 - 45 = -15. Reordering them changes the expected values.
    const Step steps[] = {
        {"add", true, 50, 150},
        {"spend", true, -40, 110},
        {"set", false, 30, 30},
        {"below zero", true, -45, -15}, // callers check affordability themselves
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.add)
            wallet.add("coins", s.amount);
        else
            wallet.set("coins", s.amount);
        EXPECT_EQ(wallet.balance("coins"), s.expected);
        EXPECT_EQ(balanceOnDisk(), s.expected); // no commitFrame needed
    }
    EXPECT_EQ(wallet.balance("gems"), 0);
    EXPECT_EQ(CurrencyStore(prefs, 999).balance("coins"), -15); // the record wins over the starting balance
}

TEST_F(CurrencyFixture, ConsumablesAreChargedOnlyWhenAffordable) {
    CurrencyStore wallet(prefs, 299);
    // A price of 300 against 299 coins puts the first purchase one coin short, and the single coin
    // added later makes it exactly affordable.
    wallet.addConsumable({"AttackPack3", "coins", 300, 3});
    std::vector<std::string> bought;
    int listener = wallet.addPurchaseListener([&](const ConsumableProduct& p) { bought.push_back(p.id); });

    EXPECT_FALSE(wallet.buyConsumable("AttackPack3"));
    EXPECT_EQ(wallet.balance("coins"), 299);
    EXPECT_EQ(wallet.consumableCount("AttackPack3"), 0);
    EXPECT_TRUE(bought.empty());

    wallet.add("coins", 1);
    EXPECT_TRUE(wallet.buyConsumable("AttackPack3"));
    EXPECT_EQ(wallet.balance("coins"), 0);
    EXPECT_EQ(wallet.consumableCount("AttackPack3"), 3);
    EXPECT_EQ(bought, std::vector<std::string>{"AttackPack3"});
    EXPECT_EQ(balanceOnDisk(), 0);

    EXPECT_TRUE(wallet.useConsumable("AttackPack3", 2));
    EXPECT_FALSE(wallet.useConsumable("AttackPack3", 2)); // only one left: nothing taken
    EXPECT_EQ(wallet.consumableCount("AttackPack3"), 1);
    {
        PreferenceStore other(file);
        EXPECT_EQ(CurrencyStore(other).consumableCount("AttackPack3"), 1);
    }

    Log::capture().clear();
    EXPECT_FALSE(wallet.buyConsumable("NoSuchProduct"));
    EXPECT_TRUE(Log::capture().contains("NoSuchProduct"));

    // A listener that moves the uses elsewhere takes them back at once, from inside the purchase.
    wallet.removePurchaseListener(listener);
    // The uses must be credited before listeners run, and the wallet must accept calls from inside
    // the purchase. One use was left, so the count goes 1 + 3 - 3 = 1; had the listener's call
    // been refused, it would stay at 4.
    wallet.addPurchaseListener([&](const ConsumableProduct& p) { wallet.useConsumable(p.id, p.usageCount); });
    wallet.set("coins", 300);
    EXPECT_TRUE(wallet.buyConsumable("AttackPack3"));
    EXPECT_EQ(wallet.consumableCount("AttackPack3"), 1);
    EXPECT_EQ(bought.size(), 1u); // the removed listener heard nothing
}

TEST_F(CurrencyFixture, WipeKeepsTheBalanceInMemoryUntilTheNextChangeWritesItBack) {
    CurrencyStore wallet(prefs, 0);
    wallet.add("coins", 1000);
    // The wipe goes through the preference store, behind the wallet's back, and needs the commit
    // to reach the disk.
    prefs.deleteAll();
    prefs.commitFrame();
    EXPECT_EQ(wallet.balance("coins"), 1000);
    EXPECT_FALSE(recordOnDisk());

    wallet.add("coins", 10);
    EXPECT_TRUE(recordOnDisk());
    EXPECT_EQ(balanceOnDisk(), 1010);
}

TEST_F(CurrencyFixture, MalformedRecordStartsWithTheStartingBalance) {
    // In order: text that does not parse, a top level that is no object, a balance of the wrong
    // type, a number too large for an int, and balances that are no object.
    const char* records[] = {"{not json", "[1, 2]", R"({"balances": {"coins": "many"}})",
                             R"({"balances": {"coins": 1e40}})", R"({"balances": 5})"};
    for (const char* record : records) {
        SCOPED_TRACE(record);
        prefs.setString("data", record);
        Log::capture().clear();
        CurrencyStore wallet(prefs, 42);
        EXPECT_EQ(wallet.balance("coins"), 42);
        EXPECT_TRUE(Log::capture().contains("currency store:"));
    }
}

TEST_F(CurrencyFixture, ShopItemsAreIndexedWithinTheirGroup) {
    CurrencyStore wallet(prefs);
    EXPECT_EQ(wallet.addShopItem("NestRock", "nests"), 0);
    EXPECT_EQ(wallet.addShopItem("Bird1", "birds"), 0);
    EXPECT_EQ(wallet.addShopItem("NestTree", "nests"), 1);
    auto nests = wallet.shopItems("nests");
    ASSERT_EQ(nests.size(), 2u);
    EXPECT_EQ(nests[1].name, "NestTree");
    // Positions count per group: NestTree is the third item added but the second in its group,
    // hence 1.
    EXPECT_EQ(wallet.shopItemIndex("NestTree", "nests"), 1);
    EXPECT_EQ(wallet.shopItemIndex("NestTree", "birds"), std::nullopt);
}

TEST_F(CurrencyFixture, CatalogConfiguresItemsAndProductsAndDropsMalformedEntries) {
    CurrencyStore wallet(prefs, 500);
    auto catalog = nlohmann::json::parse(R"({
        "items": [{"name": "NestRock", "group": "nests"}, {"group": "nests"}, {"name": "NestTree", "group": "nests"}, 7],
        "consumables": [
            {"id": "AttackPack3", "price": 300, "usageCount": 3},
            {"price": 10},
            {"id": "Negative", "price": -5},
            {"id": "Textual", "price": "300"},
            {"id": "NoPrice"}
        ]})");
    Log::capture().clear();
    EXPECT_FALSE(wallet.loadCatalog(catalog));
    // Two items are dropped (one without a name, and the bare 7) and four consumables (no id,
    // negative price, text price, no price): 2 + 4 = 6. Good entries between them must still load,
    // although the call returns false.
    EXPECT_TRUE(Log::capture().contains("dropped 6 malformed catalog entries"));
    EXPECT_EQ(wallet.shopItemIndex("NestTree", "nests"), 1);
    EXPECT_EQ(wallet.allShopItems().size(), 2u);
    for (const char* id : {"Negative", "Textual", "NoPrice"})
        EXPECT_EQ(wallet.product(id), nullptr) << id;
    ASSERT_NE(wallet.product("AttackPack3"), nullptr);
    // The catalog entry names no currency, so this checks the default.
    EXPECT_EQ(wallet.product("AttackPack3")->currency, "coins");
    EXPECT_TRUE(wallet.buyConsumable("AttackPack3"));
    EXPECT_EQ(wallet.balance("coins"), 200);
    EXPECT_FALSE(wallet.loadCatalog(nlohmann::json::array()));
}
