// The analytics stand-in: checks its dependencies asynchronously, then records events
// with parameters. Each event is kept in memory (the driver's "analytics" command answers
// them) and appended as one JSON line to analytics.jsonl in the data folder.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace talon {

class DataFolder;

enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailableOther
};
const char* dependencyStatusName(DependencyStatus s);

struct AnalyticsEvent {
    std::string name;
    nlohmann::json params = nlohmann::json::object();
};

class AnalyticsSdk {
  public:
    // The standard names the SDK publishes for levels.
    static constexpr const char* eventLevelStart = "level_start";
    static constexpr const char* parameterLevelName = "level_name";
    static constexpr const char* fileName = "analytics.jsonl";

    // `status` is what the dependency check will answer ("analyticsStatus" setting).
    explicit AnalyticsSdk(DataFolder* folder = nullptr,
                          DependencyStatus status = DependencyStatus::Available);

    // The answer comes in the next pump(), on the frame loop.
    void checkAndFixDependenciesAsync(std::function<void(DependencyStatus)> done);
    void logEvent(const std::string& name, nlohmann::json params = nlohmann::json::object());
    void setCurrentScreen(const std::string& screenName);
    const std::string& currentScreen() const { return screen_; }

    void pump();

    // The latest events, at most kKeptEvents (the oldest half goes when it is full).
    const std::vector<AnalyticsEvent>& events() const { return events_; }
    static constexpr std::size_t kKeptEvents = 2048;
    static std::optional<DependencyStatus> parseStatus(const std::string& text);

    static AnalyticsSdk* current();
    static void setCurrent(AnalyticsSdk* sdk);

  private:
    DataFolder* folder_;
    DependencyStatus status_;
    std::vector<std::function<void(DependencyStatus)>> checks_;
    std::vector<AnalyticsEvent> events_;
    std::string screen_;
};

} // namespace talon
