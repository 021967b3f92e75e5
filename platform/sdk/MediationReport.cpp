/*
 * Joins the current ad networks' description and a sequencer part, fetched through a callback,
 * into one JSON report.
 */
#include "platform/sdk/MediationReport.h"

#include "platform/sdk/AdNetworks.h"

namespace talon {

namespace {
std::function<nlohmann::json()>& source() {
    static std::function<nlohmann::json()> fn;
    return fn;
}
} // namespace

void MediationReport::setSource(std::function<nlohmann::json()> fn) {
    source() = std::move(fn);
}

bool& MediationReport::windowOpen() {
    static bool open = false;
    return open;
}

nlohmann::json MediationReport::build() {
    nlohmann::json out = nlohmann::json::object();
    if (AdNetworks* ads = AdNetworks::current()) out = ads->describe();
    // Without a source the key is still present, as null; without networks it is the only key.
    out["sequencer"] = source() ? source()() : nlohmann::json();
    return out;
}

} // namespace talon
