// One complete game session without a window: the engine, the seeded random source,
// settings, the data folder, preference and currency stores, the web client, the
// device, the stand-in ad networks and analytics SDK, and the input layer, wired into the frame loop. The
// app, the driver and the game's tests all run the game through it:
//
//   Runtime rt(RuntimeOptions::forTests());
//   rt.start("GamePlay");
//   rt.step(60);
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"

namespace talon {

class DataFolder;
class PreferenceStore;
class CurrencyStore;
class WebClient;
class InputSystem;
class ScriptedInputSource;
class AdNetworks;
class AnalyticsSdk;

struct RuntimeOptions {
    // Holds build.json, scenes/, templates/ and settings.json; empty: the build's content.
    std::filesystem::path contentDir;
    // Empty: the "dataDir" setting, else the user's data folder.
    std::filesystem::path dataDir;
    // A fresh folder under the system temp folder, removed when the runtime ends (tests).
    bool temporaryDataDir = false;
    std::uint64_t seed = 1;
    float dt = 1.0f / 60.0f;
    int screenWidth = 1280;
    int screenHeight = 720;
    // Layered over content's settings.json: a user file, then "key=value" overrides.
    std::optional<std::filesystem::path> settingsFile;
    std::vector<std::string> settingsOverrides;
    bool headless = true;
    // The ad networks' mode when it is not the run's: a replay of a window's recording
    // runs headless with the window's ads (which wait for the player's close).
    std::optional<bool> adsHeadless;
    // The saved data to start from (a replay): replaces the data folder's before any
    // store reads it.
    std::optional<std::vector<std::pair<std::string, std::variant<int, float, std::string>>>> startingPrefs;
    // The calendar's clock, pinned to this many seconds since 1970 at the start plus the
    // unscaled game time, so a recorded run and its replays see the same days.
    std::optional<std::int64_t> clockStart;
    // With clockStart: the UTC offset the calendar's days are counted in (the recording
    // machine's); unset: the system's.
    std::optional<std::int64_t> utcOffset;
    // Files to put into the data folder before the game starts (a replay's cached
    // downloads), by path relative to it. Paths that leave the folder are refused.
    std::vector<std::pair<std::string, std::string>> startingFiles;
    // Log sinks this runtime adds (and removes when it ends).
    std::filesystem::path logFile;
    bool logToStderr = false;
    // Background work finishes before the frame that takes it up, so runs replay
    // exactly: a background scene load before the next frame, every download before
    // the next frame's input step (blocking the frame for as long as the transfer takes).
    bool deterministicLoads = true;

    // For tests: the build's content (or the given folder) and a temporary data folder,
    // so a test never sees or touches the saves of the user running it.
    static RuntimeOptions forTests(std::filesystem::path content = {}) {
        RuntimeOptions o;
        o.contentDir = std::move(content);
        o.temporaryDataDir = true;
        return o;
    }
};

class Runtime {
  public:
    explicit Runtime(RuntimeOptions options = {});
    // Flushes the preference store, then removes every object before the services go.
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Opens a scene of the build (empty: build position 0) before the first frame, as
    // the game starts: its objects are live, their first-frame callbacks come with the
    // next step. False (with a log line) when the scene is not in the build or does not load.
    bool start(const std::string& sceneName = {});

    // Runs frames of dt unscaled seconds each. Stop early when the game asked to quit.
    void step(int frames = 1);
    // ceil(seconds / dt) frames.
    void stepSeconds(double seconds);
    void runFrame();
    // One frame of this many unscaled seconds (a recorded frame's own duration).
    void runFrame(float dt);
    int framesFor(double seconds) const;

    // Pins the calendar's clock (see RuntimeOptions::clockStart) and, given, its UTC
    // offset; both are restored when the runtime ends.
    void pinClock(std::int64_t start, std::optional<std::int64_t> utcOffset = {});
    std::optional<std::int64_t> clockStart() const { return clockStart_; }

    // The game (or the driver) asked the process to end.
    void quit();
    bool quitRequested() const;

    Engine& engine() { return *engine_; }
    Settings& settings() { return settings_; }
    DataFolder& dataFolder() { return *dataFolder_; }
    PreferenceStore& prefs() { return *prefs_; }
    CurrencyStore& currency() { return *currency_; }
    WebClient& web() { return *web_; }
    // The stand-in ad networks and analytics SDK of this run.
    AdNetworks& ads() { return *ads_; }
    AnalyticsSdk& analytics() { return *analytics_; }
    InputSystem& input() { return *input_; }
    // The source input comes from in headless runs; the desktop replaces it with its own.
    ScriptedInputSource& scriptedInput();
    const RuntimeOptions& options() const { return options_; }
    float dt() const { return options_.dt; }
    int screenWidth() const { return options_.screenWidth; }
    int screenHeight() const { return options_.screenHeight; }

    // The log lines written since this runtime began (those the process's capture still
    // holds), numbered from 0 at its start; logLinesSince as CaptureSink::linesSince.
    std::vector<std::string> logLines() const;
    std::vector<std::string> logLinesSince(std::size_t first, std::size_t& next) const;
    bool logContains(std::string_view fragment) const;

    static Runtime* current();

  private:
    RuntimeOptions options_;
    std::filesystem::path tempDir_;
    std::size_t logStart_ = 0; // the number of the first line in the capture written after it began
    std::vector<std::shared_ptr<LogSink>> sinks_;
    Settings settings_;
    std::unique_ptr<DataFolder> dataFolder_;
    std::unique_ptr<PreferenceStore> prefs_;
    std::unique_ptr<CurrencyStore> currency_;
    std::unique_ptr<WebClient> web_;
    std::unique_ptr<AdNetworks> ads_;
    std::unique_ptr<AnalyticsSdk> analytics_;
    std::unique_ptr<Engine> engine_;
    InputSystem* input_ = nullptr; // owned by the engine
    Runtime* previous_ = nullptr;
    std::optional<std::int64_t> clockStart_;
};

} // namespace talon
