/*
 * Builds a game session, runs its frames and takes it apart again. The constructor sets up
 * logging, the random seed and settings, then the data folder, the stores, the web client, the ads
 * and the analytics, publishing each service in the process-wide hub, and makes the engine last
 * because the game in it uses them all. After that, start opens a scene and the step methods pass
 * frames to the engine, whose ServicesSystem delivers finished background work at the input step
 * and commits preferences at the end of the frame. The destructor ends the engine first, while the
 * services still stand.
 */
#include "platform/runtime/Runtime.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/core/Application.h"
#include "platform/core/Random.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Services.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Screen.h"
#include "platform/input/ScriptedInputSource.h"
#include "platform/media/DataFolder.h"
#include "platform/net/Device.h"
#include "platform/net/Reachability.h"
#include "platform/net/WebClient.h"
#include "platform/packages/RewardCalendar.h"
#include "platform/render/UiPointer.h"
#include "platform/sdk/AdNetworks.h"
#include "platform/sdk/AnalyticsSdk.h"
#include "platform/store/CurrencyStore.h"
#include "platform/store/PreferenceStore.h"

namespace talon {

namespace {

// The runtime made last. The constructor keeps the one before it in previous_ and the destructor
// puts it back, so runtimes that overlap have to end in the reverse order of their making.
Runtime* currentRuntime = nullptr;

// Plugs the services into the frame: downloads finished since the last frame are
// taken up before any behaviour runs, and the frame's preference writes reach the
// disk in one transaction at its end.
class ServicesSystem : public EngineSystem {
  public:
    Phase phase() const override { return Phase::Commit; }
    ServicesSystem(WebClient& web, PreferenceStore& prefs, AdNetworks& ads, AnalyticsSdk& analytics,
                   bool deterministic)
        : web_(web), prefs_(prefs), ads_(ads), analytics_(analytics), deterministic_(deterministic) {}
    void sampleInput() override {
        // SDK callbacks reach the game here, on the frame loop, before any behaviour runs.
        ads_.pump(Engine::current().time().unscaledTime);
        analytics_.pump();
        // Takes up what has already finished. In a deterministic run the loop below then reads the
        // pending count afresh after each pump, so a request made while pumping is waited for as
        // well; it gives up when waitForFinished returns false.
        web_.pump();
        // Replays need every download taken up in the frame after its request, however
        // long the transfer took; the client's own time-outs bound the wait.
        while (deterministic_ && web_.pendingCount() > 0 && web_.waitForFinished(std::chrono::minutes(2)))
            web_.pump();
    }
    void endFrame() override { prefs_.commitFrame(); }

  private:
    // Borrowed from the runtime, which destroys the engine, and this system with it, before any of
    // the four.
    WebClient& web_;
    PreferenceStore& prefs_;
    AdNetworks& ads_;
    AnalyticsSdk& analytics_;
    bool deterministic_;
};

// A file under the data folder by a relative path whose every part is a plain name.
void putFile(const DataFolder& folder, const std::string& path, const std::string& bytes) {
    // "a/b/c.png" splits into a, b and c.png: the first two become folders, the last is the file.
    std::filesystem::path relative(path);
    std::vector<std::string> parts;
    for (const auto& part : relative)
        parts.push_back(part.string());
    if (parts.empty() || relative.is_absolute()) {
        Log::warning("data folder: '" + path + "' is not a path inside the data folder; not written");
        return;
    }
    // Walks down one folder at a time, so that each part has to pass resolve in the folder above
    // it; joining the path in one go would skip that check for the inner parts.
    DataFolder at = folder;
    // Written as i + 1 < size to leave the last part, the file name, out of the walk. A path of
    // one part skips the loop.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        std::optional<std::filesystem::path> sub = at.resolve(parts[i]);
        if (!sub) return; // resolve said why
        at = DataFolder(*sub);
        if (!at.ensureRoot()) return;
    }
    if (!at.resolve(parts.back()) || !at.writeFile(parts.back(), bytes))
        Log::warning("data folder: cannot write '" + path + "'");
}

// mkdtemp replaces the six X in place and creates the folder, so the pattern has to be a writable
// string and holds the final path afterwards. An empty path means failure.
std::filesystem::path makeTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "talon-run-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

} // namespace

// The services go into the hub in the order they are made (each may use the ones
// before it) and leave it in the reverse order.
Runtime::Runtime(RuntimeOptions options) : options_(std::move(options)) {
    Services& services = Services::hub();
    previous_ = currentRuntime;
    currentRuntime = this;
    // Written as a negated comparison so that NaN is caught along with zero and negative values;
    // infinity needs the second test. framesFor divides by dt and relies on this.
    if (!(options_.dt > 0.0f) || !std::isfinite(options_.dt)) options_.dt = 1.0f / 60.0f;

    // Taken before this runtime logs anything, as logLines counts its lines from here.
    logStart_ = Log::capture().written();
    bool logFileFailed = false;
    std::string logFileError;
    if (!options_.logFile.empty()) {
        auto file = std::make_shared<FileSink>(options_.logFile.string());
        logFileFailed = !file->ok();
        // Copied at once, since the calls that follow may overwrite errno.
        if (logFileFailed) logFileError = std::strerror(errno);
        sinks_.push_back(logFileFailed ? std::shared_ptr<LogSink>(std::make_shared<StderrSink>()) : file);
    } else if (options_.logToStderr) {
        sinks_.push_back(std::make_shared<StderrSink>());
    }
    for (auto& s : sinks_)
        Log::addSink(s);
    // After the sinks are in, so that the line reaches standard error, its replacement.
    if (logFileFailed)
        Log::error(logLine("log: cannot open ", options_.logFile.string(), " (", logFileError,
                           "); logging to standard error"));

    Random::seed(options_.seed);
    Device::reset();
    Device::setHeadless(options_.headless);

    // A settings.json in the content folder takes the place of the default file; it is not layered
    // over it. The user file and the overrides then go on top.
    std::filesystem::path defaults = Settings::defaultsFile();
    if (!options_.contentDir.empty() && std::filesystem::exists(options_.contentDir / "settings.json"))
        defaults = options_.contentDir / "settings.json";
    settings_ = Settings::load(defaults, options_.settingsFile, options_.settingsOverrides);
    services.settings = &settings_;
    if (auto mode = Reachability::parseMode(settings_.getString("reachability", "auto")))
        Reachability::setMode(*mode);
    else
        Log::warning("settings: reachability must be auto, on or off; using auto");

    // A temporary folder takes precedence over dataDir, and the "dataDir" setting is asked only
    // while the path is still empty.
    std::filesystem::path dataDir = options_.dataDir;
    if (options_.temporaryDataDir) {
        tempDir_ = makeTempDir();
        if (tempDir_.empty()) Log::error("data folder: cannot create a temporary folder");
        dataDir = tempDir_;
    }
    if (dataDir.empty()) dataDir = settings_.getString("dataDir");
    dataFolder_ = std::make_unique<DataFolder>(DataFolder::fromEnvironment(dataDir.string()));
    dataFolder_->ensureRoot();
    services.dataFolder = dataFolder_.get();
    // Written before the stores are made, so that they open a folder that already holds these
    // files.
    for (const auto& [path, bytes] : options_.startingFiles)
        putFile(*dataFolder_, path, bytes);
    prefs_ = std::make_unique<PreferenceStore>(*dataFolder_);
    services.prefs = prefs_.get();
    // A list that is present but empty still clears the saved data, giving a run that starts with
    // none; an unset one keeps what the folder holds.
    if (options_.startingPrefs) {
        prefs_->deleteAll();
        for (const auto& [key, value] : *options_.startingPrefs)
            std::visit(
                [&, &key = key](const auto& v) {
                    using V = std::decay_t<decltype(v)>;
                    // Decided at compile time for each alternative of the variant, so an int stays
                    // an int in the store and does not become a float or text.
                    if constexpr (std::is_same_v<V, int>)
                        prefs_->setInt(key, v);
                    else if constexpr (std::is_same_v<V, float>)
                        prefs_->setFloat(key, v);
                    else
                        prefs_->setString(key, v);
                },
                value);
        // No frame is running yet whose end would commit these writes.
        prefs_->commitFrame();
    }
    // Made after the starting preferences are in, because it works on the same store.
    currency_ = std::make_unique<CurrencyStore>(*prefs_, settings_.getInt("startingCoins", 0));
    services.currency = currency_.get();
    web_ = std::make_unique<WebClient>();
    services.web = web_.get();
    // adsHeadless, when given, overrides the run's own mode for the ads alone.
    ads_ = std::make_unique<AdNetworks>(settings_.values().value("adNetworks", nlohmann::json()),
                                        options_.seed, options_.adsHeadless.value_or(options_.headless));
    services.ads = ads_.get();
    auto status = AnalyticsSdk::parseStatus(settings_.getString("analyticsStatus", "Available"));
    if (!status) Log::warning("settings: analyticsStatus names no dependency status; using Available");
    analytics_ =
        std::make_unique<AnalyticsSdk>(dataFolder_.get(), status.value_or(DependencyStatus::Available));
    services.analytics = analytics_.get();

    engine_ = std::make_unique<Engine>();
    if (!options_.contentDir.empty()) engine_->scenes().setContentDir(options_.contentDir.string());
    engine_->scenes().setDeterministicLoads(options_.deterministicLoads);
    engine_->setSystem(
        std::make_unique<ServicesSystem>(*web_, *prefs_, *ads_, *analytics_, options_.deterministicLoads));
    Screen::setSize(options_.screenWidth, options_.screenHeight);
    input_ = &engine_->system<InputSystem>();
    input_->scripted();
    // Touches work the UI headless too, after the input system has seen them.
    // Nothing is drawn headless, so the hover look is not worked out; the desktop turns it on.
    engine_->system<UiPointer>().setTracksHover(false);
    // Needs the content folder set above.
    engine_->scenes().loadBuildList();
    // Comes after the engine is made, because the pinned clock reads the engine's time.
    if (options_.clockStart) pinClock(*options_.clockStart, options_.utcOffset);
}

void Runtime::pinClock(std::int64_t start, std::optional<std::int64_t> utcOffset) {
    clockStart_ = start;
    RewardClock::pinUtcOffset(utcOffset);
    Engine* engine = engine_.get();
    RewardClock::setSource([engine, start] {
        return start + static_cast<std::int64_t>(std::floor(engine->time().unscaledTime));
    });
}

Runtime::~Runtime() {
    Services& services = Services::hub();
    if (clockStart_) {
        RewardClock::setSource({});
        RewardClock::pinUtcOffset(std::nullopt);
    }
    // Saves what the game has written so far; the second flush below catches what its components
    // write while they are removed.
    prefs_->flush();
    // Components may still write prefs or coins while they are removed.
    engine_.reset();
    prefs_->flush();
    // From here on each service leaves the hub before it is destroyed, so the hub does not point
    // at a dead object in between.
    services.analytics = nullptr;
    analytics_.reset();
    services.ads = nullptr;
    ads_.reset();
    services.web = nullptr;
    web_.reset();
    services.currency = nullptr;
    currency_.reset();
    services.prefs = nullptr;
    prefs_.reset();
    services.dataFolder = nullptr;
    dataFolder_.reset();
    // Cleared only if the hub still points at this runtime's settings, so a pointer set by someone
    // else is kept.
    if (services.settings == &settings_) services.settings = nullptr;
    // The sinks stay until the services are gone, so that lines logged during the teardown still
    // reach them.
    for (auto& s : sinks_)
        Log::removeSink(s);
    if (!tempDir_.empty()) {
        // The overload with an error code reports failure without throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(tempDir_, ec);
    }
    currentRuntime = previous_;
}

Runtime* Runtime::current() {
    return currentRuntime;
}

std::vector<std::string> Runtime::logLines() const {
    std::size_t next = 0;
    return logLinesSince(0, next);
}

std::vector<std::string> Runtime::logLinesSince(std::size_t first, std::size_t& next) const {
    // One capture for the process: a runtime's own would hold every line twice.
    std::vector<std::string> lines = Log::capture().linesSince(logStart_ + first, next);
    next -= std::min(next, logStart_);
    return lines;
}

bool Runtime::logContains(std::string_view fragment) const {
    std::vector<std::string> lines = logLines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
}

ScriptedInputSource& Runtime::scriptedInput() {
    return input_->scripted();
}

bool Runtime::start(const std::string& sceneName) {
    SceneManager& scenes = engine_->scenes();
    std::string name = sceneName;
    if (name.empty()) {
        if (scenes.buildList().empty()) {
            Log::error("Cannot start: the build list is empty");
            return false;
        }
        name = scenes.buildList().front();
    }
    // The name alone cannot show success when the scene asked for is already the active one, so
    // the handle has to change too.
    int before = engine_->activeScene().handle;
    if (!scenes.loadScene(name)) return false;
    // Carries out the pending load now, so the scene is open before the first frame.
    scenes.applyPending();
    return engine_->activeScene().handle != before && scenes.activeSceneName() == name;
}

void Runtime::runFrame() {
    engine_->runFrame(options_.dt);
}

void Runtime::runFrame(float dt) {
    engine_->runFrame(dt);
}

// The quit request is checked before each frame: if the game asks during frame 3 of 10, the other
// 7 do not run. Zero or a negative count runs nothing.
void Runtime::step(int frames) {
    for (int i = 0; i < frames && !quitRequested(); ++i)
        runFrame();
}

// Rounds up, so the frames cover at least the time asked for: 1.01 seconds at 1/60 is 60.6 and
// gives 61. Zero, negative and NaN seconds give 0.
int Runtime::framesFor(double seconds) const {
    if (!(seconds > 0.0)) return 0;
    // A hair of slack so that 1.0 s at 1/60 is 60 frames, not 61 from float rounding.
    return static_cast<int>(std::ceil(seconds / static_cast<double>(options_.dt) - 1e-6));
}

void Runtime::stepSeconds(double seconds) {
    step(framesFor(seconds));
}

// The request is kept by Application and not by this object, so a quit from game code and one from
// here look the same to step.
void Runtime::quit() {
    Application::requestQuit();
}
bool Runtime::quitRequested() const {
    return Application::quitRequested();
}

} // namespace talon
