// The currency store: balances of named currencies ("coins"), the shop items that
// choosers are built on, and consumable products bought with a currency. Its state is
// one JSON record under the preference key "data", saved and flushed at every change.
#pragma once
#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talon {

class PreferenceStore;

struct ShopItem {
    std::string name;
    std::string group; // the chooser the item belongs to
    int index = 0;     // position among the items of its group
};

struct ConsumableProduct {
    std::string id;
    std::string currency = "coins";
    int price = 0;
    int usageCount = 1; // uses that one purchase grants
};

class CurrencyStore {
  public:
    static constexpr const char* recordKey = "data";
    static constexpr const char* coins = "coins";

    // Reads the saved record; a fresh install (or an unreadable record) starts with
    // startingCoins (the "startingCoins" setting) and nothing else.
    CurrencyStore(PreferenceStore& prefs, int startingCoins = 0);
    ~CurrencyStore();
    CurrencyStore(const CurrencyStore&) = delete;
    CurrencyStore& operator=(const CurrencyStore&) = delete;

    int balance(std::string_view currency) const;
    // Adds a signed amount (negative spends; the caller checks affordability).
    void add(std::string_view currency, int amount);
    void set(std::string_view currency, int value);

    // Adds the shop items and products of a catalog (content data):
    //   {"items": [{"name": "NestRock", "group": "nests"}, ...],
    //    "consumables": [{"id": "AttackPack3", "price": 300, "usageCount": 3, "currency": "coins"}, ...]}
    // Malformed entries are dropped with a log line; returns false if any was.
    bool loadCatalog(const nlohmann::json& catalog);

    // Shop items are configured by the game (from content), in order.
    int addShopItem(std::string name, std::string group = {});
    std::vector<ShopItem> shopItems(std::string_view group) const;
    const std::vector<ShopItem>& allShopItems() const { return items_; }
    std::optional<int> shopItemIndex(std::string_view name, std::string_view group = {}) const;
    void clearShopItems() { items_.clear(); }

    // Products are configured by the game; configuring an id again replaces it.
    void addConsumable(ConsumableProduct product);
    const ConsumableProduct* product(std::string_view id) const;
    // Charges the price and credits the usage count only if the balance suffices;
    // otherwise charges nothing and returns false.
    bool buyConsumable(std::string_view productId);
    int consumableCount(std::string_view productId) const;
    // Takes uses back; false (and no change) when fewer are held.
    bool useConsumable(std::string_view productId, int uses = 1);

    // Called after each successful purchase, with the product bought.
    using PurchaseListener = std::function<void(const ConsumableProduct&)>;
    int addPurchaseListener(PurchaseListener listener);
    void removePurchaseListener(int id);

    // Writes the record under "data" now and flushes the preference store; for
    // callers that erased the preference store and must not lose the balance.
    void save();

    // The store of this run, set by its owner; may be null.
    static CurrencyStore* current();
    static void setCurrent(CurrencyStore* store);

  private:
    void load(int startingCoins);

    PreferenceStore& prefs_;
    std::map<std::string, int, std::less<>> balances_;
    std::map<std::string, int, std::less<>> consumables_;
    std::vector<ShopItem> items_;
    std::vector<ConsumableProduct> products_;
    std::vector<std::pair<int, PurchaseListener>> listeners_;
    int nextListener_ = 1;
};

} // namespace talon
