// What the mediation inspector shows: the game's sequencer publishes a function that
// describes its per-occasion lists, cursors, last requests and saved identifiers; the
// stand-in networks add their own states. The window (F2) and the driver's "mediation"
// command show the same report.
#pragma once
#include <functional>

#include <nlohmann/json.hpp>

namespace talon {

class MediationReport {
  public:
    // The sequencer's part; empty: no sequencer is live.
    static void setSource(std::function<nlohmann::json()> source);
    // {"sequencer": ... or null, "networks": [...], "showing": ..., "banners": [...], "requests": [...]}
    static nlohmann::json build();
    // Whether the window shows the inspector (F2, or the driver's "mediation" with "show").
    static bool& windowOpen();
};

} // namespace talon
