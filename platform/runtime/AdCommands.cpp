// Driver commands of the stand-in ad networks and the analytics SDK.
#include "platform/runtime/Driver.h"
#include "platform/runtime/Runtime.h"
#include "platform/sdk/AdNetworks.h"
#include "platform/sdk/AnalyticsSdk.h"
#include "platform/sdk/MediationReport.h"

namespace talon {

namespace {

[[noreturn]] void fail(const std::string& message) {
    throw DriverError(message);
}

std::string textOf(const Json& c, const char* key) {
    if (!c.contains(key)) fail(std::string("missing \"") + key + "\"");
    if (!c[key].is_string()) fail(std::string("\"") + key + "\" must be a text");
    return c[key].get<std::string>();
}

AdNetwork& networkOf(Driver& d, const Json& c) {
    std::string name = textOf(c, "network");
    AdNetwork* n = d.runtime().ads().network(name);
    if (!n)
        fail("no stand-in network \"" + name + "\" (admob, applovin, chartboost, audience, kesto or vungle)");
    return *n;
}

// {"cmd":"analytics"}: the events recorded so far.
Json cmdAnalytics(Driver& d, const Json&) {
    Json events = Json::array();
    for (const AnalyticsEvent& e : d.runtime().analytics().events())
        events.push_back({{"name", e.name}, {"params", e.params}});
    return {{"events", events}};
}

// {"cmd":"ads"}: every network's state, the ad showing, the banners and the last requests.
Json cmdAds(Driver& d, const Json&) {
    return d.runtime().ads().describe();
}

// {"cmd":"ad_network","network":N,"set":{"fillRate":0,...}}: changes how a network behaves.
Json cmdAdNetwork(Driver& d, const Json& c) {
    AdNetwork& n = networkOf(d, c);
    if (c.contains("set")) {
        AdNetworkConfig next = n.config();
        std::vector<std::string> errors;
        next.apply(c["set"], errors);
        if (!errors.empty()) fail(errors.front());
        n.config() = next;
    }
    return {{"config", n.config().toJson()}};
}

// {"cmd":"ad_close"}: the player closes the ad showing (a running video counts as skipped).
Json cmdAdClose(Driver& d, const Json&) {
    return {{"closed", d.runtime().ads().closeShowing()}};
}

// {"cmd":"ad_video","action":"finish"|"skip"}: ends the video showing.
Json cmdAdVideo(Driver& d, const Json& c) {
    std::string action = textOf(c, "action");
    if (action != "finish" && action != "skip") fail("unknown action \"" + action + "\" (finish or skip)");
    AdNetworks& ads = d.runtime().ads();
    return {{"ended", action == "finish" ? ads.finishVideo() : ads.skipVideo()}};
}

// {"cmd":"mediation"}: the mediation inspector's report; "show": true or false opens or
// closes the inspector in the window as well.
Json cmdMediation(Driver&, const Json& c) {
    if (c.contains("show")) {
        if (!c["show"].is_boolean()) fail("\"show\" must be true or false");
        MediationReport::windowOpen() = c["show"].get<bool>();
    }
    return MediationReport::build();
}

[[maybe_unused]] const bool registered = [] {
    Driver::addCommand("analytics", cmdAnalytics);
    Driver::addCommand("ads", cmdAds);
    Driver::addCommand("ad_network", cmdAdNetwork);
    Driver::addCommand("ad_close", cmdAdClose);
    Driver::addCommand("ad_video", cmdAdVideo);
    Driver::addCommand("mediation", cmdMediation);
    return true;
}();

} // namespace

} // namespace talon
