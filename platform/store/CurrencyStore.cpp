/*
 * Keeps balances and consumable counts in two maps, filled from the saved record at construction
 * and written back whole by save(). set() and useConsumable() save their own change, add() goes
 * through set(), and buyConsumable() edits both maps before a single save. Shop items and products
 * are not part of the record, so loadCatalog() or the add methods must supply them in each run. A
 * purchase needs its product configured first, and its listeners run last, after the new state has
 * been handed to the preference store.
 */
#include "platform/store/CurrencyStore.h"

#include "platform/core/JsonText.h"
#include "platform/core/Services.h"

#include "platform/core/Log.h"
#include "platform/store/PreferenceStore.h"

#include <algorithm>
#include <climits>
#include <nlohmann/json.hpp>

namespace talon {

namespace {

// Callers add in long long first, so a sum past the int range sticks at the limit: 2147483647 + 5
// stays 2147483647.
int clampToInt(long long v) {
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// Copies the integer members of a JSON object; anything else is dropped and counted.
std::size_t readCounts(const nlohmann::json& record, const char* member,
                       std::map<std::string, int, std::less<>>& out) {
    auto it = record.find(member);
    if (it == record.end()) return 0;
    // A member of the wrong type counts as one dropped entry, however much it holds; a missing
    // member counts as none.
    if (!it->is_object()) return 1;
    std::size_t dropped = 0;
    for (const auto& [name, value] : it->items()) {
        // The range is checked before narrowing to int. A number written as 3.0 is a float to the
        // JSON library and is dropped too.
        if (value.is_number_integer() && value.get<long long>() >= INT_MIN &&
            value.get<long long>() <= INT_MAX) {
            out[name] = value.get<int>();
        } else {
            ++dropped;
        }
    }
    return dropped;
}

} // namespace

CurrencyStore::CurrencyStore(PreferenceStore& prefs, int startingCoins) : prefs_(prefs) {
    load(startingCoins);
}

CurrencyStore::~CurrencyStore() {
    // Only the registered store clears the hub, so destroying another instance leaves the current
    // one in place.
    if (Services::hub().currency == this) Services::hub().currency = nullptr;
}

CurrencyStore* CurrencyStore::current() {
    return Services::hub().currency;
}
void CurrencyStore::setCurrent(CurrencyStore* store) {
    Services::hub().currency = store;
}

void CurrencyStore::load(int startingCoins) {
    // Set before the record is read, because readCounts() only overwrites the names it finds: with
    // startingCoins 100 and a record holding just "gems": 5, the result is 100 coins and 5 gems.
    balances_ = {{coins, startingCoins}};
    consumables_.clear();
    std::string text = prefs_.getString(recordKey);
    if (text.empty()) return;
    JsonRead read = parseJson(text);
    const nlohmann::json& record = read.value;
    if (!read.ok || !record.is_object()) {
        Log::error(logLine("currency store: saved record is not a JSON object (",
                           read.ok ? "another type" : read.error, "); starting with ", startingCoins, " ",
                           coins));
        return;
    }
    std::size_t dropped =
        readCounts(record, "balances", balances_) + readCounts(record, "consumables", consumables_);
    if (dropped > 0)
        Log::warning(logLine("currency store: dropped ", dropped, " malformed entries of the saved record"));
}

void CurrencyStore::save() {
    nlohmann::json record = {{"balances", balances_}, {"consumables", consumables_}};
    // With the replace handler, invalid UTF-8 in a name becomes a replacement character; the
    // default handler would throw and the save would be lost.
    prefs_.setString(recordKey, record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    prefs_.flush();
}

int CurrencyStore::balance(std::string_view currency) const {
    auto it = balances_.find(currency);
    return it == balances_.end() ? 0 : it->second;
}

// The result may go below zero: adding -50 to a balance of 30 stores -20.
void CurrencyStore::add(std::string_view currency, int amount) {
    if (amount == 0) return;
    set(currency, clampToInt(static_cast<long long>(balance(currency)) + amount));
}

void CurrencyStore::set(std::string_view currency, int value) {
    auto it = balances_.find(currency);
    // An unchanged value costs no write. An unknown currency set to 0 still gets an entry and a
    // save, although balance() already reports 0 for it.
    if (it != balances_.end() && it->second == value) return;
    if (it == balances_.end()) {
        balances_.emplace(std::string(currency), value);
    } else {
        it->second = value;
    }
    save();
}

bool CurrencyStore::loadCatalog(const nlohmann::json& catalog) {
    using nlohmann::json;
    // nullopt marks a malformed member. A missing optional member gives an empty string, while a
    // required one must be present and not empty.
    auto text = [](const json& entry, const char* member, bool required) -> std::optional<std::string> {
        auto it = entry.find(member);
        if (it == entry.end()) return required ? std::nullopt : std::optional<std::string>("");
        if (!it->is_string() || (required && it->get_ref<const std::string&>().empty())) return std::nullopt;
        return it->get<std::string>();
    };
    // The default is returned unchecked, so a caller can pass a negative one to recognise a
    // missing member.
    auto count = [](const json& entry, const char* member, int def) -> std::optional<int> {
        auto it = entry.find(member);
        if (it == entry.end()) return def;
        if (!it->is_number_integer() || it->get<long long>() < 0 || it->get<long long>() > INT_MAX)
            return std::nullopt;
        return it->get<int>();
    };
    if (!catalog.is_object()) {
        Log::error("currency store: catalog is not a JSON object; ignored");
        return false;
    }
    std::size_t dropped = 0;
    const json none = json::array();
    const json& items = catalog.contains("items") ? catalog["items"] : none;
    const json& products = catalog.contains("consumables") ? catalog["consumables"] : none;
    // Both lists are checked before either is read, so a catalog refused here adds nothing.
    if (!items.is_array() || !products.is_array()) {
        Log::error("currency store: catalog \"items\" and \"consumables\" must be lists; ignored");
        return false;
    }
    for (const auto& entry : items) {
        auto name = entry.is_object() ? text(entry, "name", true) : std::nullopt;
        auto group = entry.is_object() ? text(entry, "group", false) : std::nullopt;
        if (!name || !group) {
            ++dropped;
            continue;
        }
        addShopItem(std::move(*name), std::move(*group));
    }
    for (const auto& entry : products) {
        if (!entry.is_object()) {
            ++dropped;
            continue;
        }
        auto id = text(entry, "id", true);
        auto currency = text(entry, "currency", false);
        auto price = count(entry, "price", -1);
        auto uses = count(entry, "usageCount", 1);
        // A missing price arrives as -1 and is refused here; a price of 0 is accepted.
        if (!id || !currency || !price || *price < 0 || !uses) {
            ++dropped;
            continue;
        }
        addConsumable({std::move(*id), currency->empty() ? coins : std::move(*currency), *price, *uses});
    }
    if (dropped > 0) Log::warning(logLine("currency store: dropped ", dropped, " malformed catalog entries"));
    // False does not undo anything: the well-formed entries have already been added.
    return dropped == 0;
}

int CurrencyStore::addShopItem(std::string name, std::string group) {
    // Counted before the push, so the third item of "nests" gets index 2 whatever other groups
    // hold. Names are not compared, so loading the same catalog twice appends its items again.
    int index = static_cast<int>(std::count_if(items_.begin(), items_.end(),
                                               [&](const ShopItem& item) { return item.group == group; }));
    items_.push_back({std::move(name), std::move(group), index});
    return index;
}

std::vector<ShopItem> CurrencyStore::shopItems(std::string_view group) const {
    std::vector<ShopItem> out;
    for (const auto& item : items_)
        if (item.group == group) out.push_back(item);
    return out;
}

std::optional<int> CurrencyStore::shopItemIndex(std::string_view name, std::string_view group) const {
    for (const auto& item : items_)
        if (item.group == group && item.name == name) return item.index;
    return std::nullopt;
}

void CurrencyStore::addConsumable(ConsumableProduct product) {
    auto it =
        std::find_if(products_.begin(), products_.end(), [&](const auto& p) { return p.id == product.id; });
    if (it != products_.end()) {
        *it = std::move(product);
    } else {
        products_.push_back(std::move(product));
    }
}

// The pointer goes into products_: a later addConsumable() may overwrite the product or move the
// whole vector, so don't keep it.
const ConsumableProduct* CurrencyStore::product(std::string_view id) const {
    auto it = std::find_if(products_.begin(), products_.end(), [&](const auto& p) { return p.id == id; });
    return it == products_.end() ? nullptr : &*it;
}

bool CurrencyStore::buyConsumable(std::string_view productId) {
    const ConsumableProduct* p = product(productId);
    if (!p) {
        Log::warning(logLine("currency store: no product \"", productId, "\""));
        return false;
    }
    // addConsumable() does not check prices, and a negative one would pay the buyer.
    if (p->price < 0 || balance(p->currency) < p->price) return false;
    ConsumableProduct bought = *p; // listeners may reconfigure products
    // Written directly instead of through set(), so that charge and grant share one save. With 500
    // coins, a price of 300 and a usageCount of 3, the record goes straight to 200 coins and 3
    // more uses.
    balances_[bought.currency] = balance(bought.currency) - bought.price;
    int& count = consumables_[bought.id];
    count = clampToInt(static_cast<long long>(count) + bought.usageCount);
    save();
    // A copy, so that a listener may subscribe or unsubscribe while it runs.
    auto listeners = listeners_;
    // A listener removed by an earlier one is still called this time, and one added now first
    // hears of the next purchase.
    for (auto& [id, listener] : listeners)
        listener(bought);
    return true;
}

int CurrencyStore::consumableCount(std::string_view productId) const {
    auto it = consumables_.find(productId);
    return it == consumables_.end() ? 0 : it->second;
}

bool CurrencyStore::useConsumable(std::string_view productId, int uses) {
    auto it = consumables_.find(productId);
    // A negative count would add uses, so it is refused along with zero.
    if (uses <= 0 || it == consumables_.end() || it->second < uses) return false;
    it->second -= uses;
    save();
    return true;
}

int CurrencyStore::addPurchaseListener(PurchaseListener listener) {
    // Ids start at 1 and are not reused after removal, so an old id cannot remove a newer
    // listener.
    listeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void CurrencyStore::removePurchaseListener(int id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

} // namespace talon
