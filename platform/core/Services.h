// The services of a running game in one hub: the host (Runtime) fills it as it makes
// them and empties it as it ends them, and each service's current() reads its entry.
// Empty entries mean "not running here" (tests, tools), and callers skip what needs it.
#pragma once
#include <atomic>

namespace talon {

class Settings;
class DataFolder;
class PreferenceStore;
class CurrencyStore;
class WebClient;
class AdNetworks;
class AnalyticsSdk;

struct Services {
    Settings* settings = nullptr;
    DataFolder* dataFolder = nullptr;
    PreferenceStore* prefs = nullptr;
    CurrencyStore* currency = nullptr;
    std::atomic<WebClient*> web{nullptr}; // read from the transfer thread too
    AdNetworks* ads = nullptr;
    AnalyticsSdk* analytics = nullptr;

    static Services& hub();
};

} // namespace talon
