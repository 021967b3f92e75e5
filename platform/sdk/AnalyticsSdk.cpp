/*
 * Answers dependency checks with the status given at construction and records events in memory
 * and, when there is a folder, in a file. Checks wait in a queue until pump() runs, while
 * logEvent() stores and writes at once.
 */
#include "platform/sdk/AnalyticsSdk.h"

#include "platform/core/Services.h"

#include <fstream>

#include "platform/core/Log.h"
#include "platform/media/DataFolder.h"

namespace talon {

namespace {
// Same order as DependencyStatus, because the enum value is the index both ways:
// "UnavailableInvalid" is 2.
constexpr const char* statusNames[] = {"Available", "UnavailableDisabled", "UnavailableInvalid",
                                       "UnavailableMissing", "UnavailableOther"};
} // namespace

const char* dependencyStatusName(DependencyStatus s) {
    return statusNames[static_cast<int>(s)];
}

std::optional<DependencyStatus> AnalyticsSdk::parseStatus(const std::string& text) {
    for (int i = 0; i < static_cast<int>(std::size(statusNames)); ++i)
        if (text == statusNames[i]) return static_cast<DependencyStatus>(i);
    return std::nullopt;
}

AnalyticsSdk::AnalyticsSdk(DataFolder* folder, DependencyStatus status) : folder_(folder), status_(status) {}

void AnalyticsSdk::checkAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
    checks_.push_back(std::move(done));
}

void AnalyticsSdk::pump() {
    // The queue is moved out first, so a callback that asks for another check is answered in the
    // next pump() and cannot disturb this loop.
    auto checks = std::move(checks_);
    checks_.clear();
    for (auto& c : checks)
        if (c) c(status_);
}

// At 2048 kept events the oldest 1024 go, so the new one makes 1025.
void AnalyticsSdk::logEvent(const std::string& name, nlohmann::json params) {
    // The latest in memory, every one in the file: a game played for hours does not grow.
    if (events_.size() >= kKeptEvents) events_.erase(events_.begin(), events_.begin() + kKeptEvents / 2);
    events_.push_back({name, params});
    if (!folder_) return;
    auto path = folder_->resolve(fileName);
    if (!path) return;
    std::ofstream out(*path, std::ios::app);
    // Indent -1 keeps an event on one line; invalid UTF-8 is replaced, where the default handler
    // would throw.
    out << nlohmann::json{{"name", name}, {"params", params}}.dump(-1, ' ', false,
                                                                   nlohmann::json::error_handler_t::replace)
        << '\n';
    if (!out) Log::warning("analytics: cannot append to " + path->string());
}

void AnalyticsSdk::setCurrentScreen(const std::string& screenName) {
    screen_ = screenName;
}

AnalyticsSdk* AnalyticsSdk::current() {
    return Services::hub().analytics;
}
void AnalyticsSdk::setCurrent(AnalyticsSdk* sdk) {
    Services::hub().analytics = sdk;
}

} // namespace talon
