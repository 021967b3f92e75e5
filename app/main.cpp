// The talon command: the desktop window, a headless run, or the automation driver.
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/Monkey.h"
#include "app/Soak.h"
#include "game/bot/Autoplay.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/SceneManager.h"
#include "platform/runtime/Driver.h"
#include "platform/runtime/Recorder.h"
#include "platform/runtime/Runtime.h"
#include "platform/store/CurrencyStore.h"

#ifdef TALON_HAS_DESKTOP
#include "platform/runtime/sdl/Desktop.h"
#endif

using namespace talon;

namespace {

// The values here are the defaults, which the options marked capture_default_str also show in the
// help. main() changes some of them after parsing, from a recording's header or when no display is
// found, so later code should read them only once that is done.
struct CommandLine {
    bool headless = false;
    bool drive = false;
    std::string script;
    std::string scene;
    std::uint64_t seed = 1;
    float dt = 1.0f / 60.0f;
    int width = 1280;
    int height = 720;
    std::string contentDir;
    std::string dataDir;
    std::string logFile;
    std::string settingsFile;
    std::vector<std::string> overrides;
    // Empty means no limit was given, which differs from 0: --frames 0 runs no frame at all, while
    // no --frames runs until the game quits.
    std::optional<int> frames;
    std::optional<double> seconds;
    bool report = false;
    std::string reportType = "QuestManager";
    std::string screenshot;
    bool benchRender = false;
    bool noTouchControls = false;
    bool autoplay = false;
    int lastQuest = 29;
    std::string record;
    int digestEvery = 60;
    std::string replaySpeed; // "recorded" or "fast"; empty: recorded in the window, fast headless
    bool window = false;     // show a script's or the bot's run in the window
    std::string pictures;    // autoplay in the window: a picture of each success panel here
    bool realTime = false;
    std::optional<double> soakHours;
    double soakReportMinutes = 10.0;
    std::optional<long> monkeyEvents;
};

// NaN passes every range check (each comparison with it is false), so it is refused first.
CLI::Validator finite() {
    // Infinity is refused as well. Text that is no number passes here, as the range check joined
    // to this one refuses it.
    return CLI::Validator(
        [](std::string& text) {
            double v = 0.0;
            if (CLI::detail::lexical_cast(text, v) && !std::isfinite(v))
                return std::string("not a finite number");
            return std::string();
        },
        "FINITE");
}

// A seed is a whole number from 0 to 2^64-1; the stock conversion wraps "-1" and
// numbers past the range silently.
CLI::Validator seedValue() {
    return CLI::Validator(
        [](std::string& text) {
            std::uint64_t v = 0;
            // For an unsigned type from_chars takes no sign and no leading space, and it reports a
            // number past the range instead of wrapping it. It stops at the first character that
            // does not fit, so the end must be checked too: "12x" parses as 12 but leaves the x.
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
            if (text.empty() || ec != std::errc() || end != text.data() + text.size())
                return std::string("a seed is a whole number from 0 to 18446744073709551615");
            return std::string();
        },
        "SEED");
}

std::string shown(const Json& v) {
    // Puts the value on one line. By default dump throws on text that is not valid UTF-8; the
    // replace handler writes a substitute character instead, so a stray byte in a field does not
    // end the report.
    return Driver::normalize(v).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A short summary of the game state for people and scripts reading a headless run.
void printReport(Runtime& rt, const std::string& typeName) {
    Engine& engine = rt.engine();
    std::printf("scene: %s\n", engine.scenes().activeSceneName().c_str());
    std::printf("frame: %llu\n", static_cast<unsigned long long>(engine.time().frameCount));
    std::printf("time: %.6f\n", engine.time().time);
    std::printf("coins: %d\n", rt.currency().balance(CurrencyStore::coins));
    // The type is looked up before the component, so that a name nobody registered reads
    // differently from a known type with no component in the scene. In the second case the statics
    // below are still printed.
    const TypeInfo* type = Registry::instance().find(typeName);
    if (!type) {
        std::printf("%s: not a registered component type\n", typeName.c_str());
        return;
    }
    Component* c = engine.findComponentByTypeName(typeName, true);
    if (!c) {
        std::printf("%s: none\n", typeName.c_str());
    } else {
        std::printf("%s (%s):\n", typeName.c_str(), c->gameObject().path().c_str());
        // The fields are those of the component's actual type, so one found under a base type's
        // name shows its own fields as well. The statics below come from the type that was asked
        // for.
        for (const FieldInfo* f : Registry::instance().fields(*Registry::instance().typeOf(*c)))
            std::printf("  %s: %s\n", f->name.c_str(), shown(f->get(*c, WriteContext{})).c_str());
    }
    for (const StaticInfo& s : type->statics)
        std::printf("  static %s: %s\n", s.name.c_str(), shown(s.get(WriteContext{})).c_str());
}

AutoplayOptions autoplayOptions(const CommandLine& cl) {
    AutoplayOptions o;
    o.lastQuest = cl.lastQuest;
    return o;
}

void printProgress(const QuestResult& r) {
    std::printf("quest %2d %-7s game %8.1f s  wall %7.1f s  coins %6d  revives %d\n", r.quest,
                r.success ? "done" : "failed", r.gameTime, r.wallTime, r.coins, r.revives);
    // Output into a pipe or a file is buffered in blocks; without the flush the line of a quest
    // could show long after the quest ended.
    std::fflush(stdout);
}

int printSummary(const Autoplay& bot) {
    int done = 0, revived = 0;
    for (const QuestResult& r : bot.results()) {
        done += r.success ? 1 : 0;
        // Counts only quests that were won with at least one revive; an attempt that used a revive
        // and still failed is left out.
        revived += r.success && r.revives > 0 ? 1 : 0;
    }
    // Both arms of the last argument become one temporary string, which lives until printf
    // returns, so its c_str() stays valid for the call.
    std::printf("autoplay: %d quests done, %zu attempts, %d of them with a revive, %d birds bought, %s\n",
                done, bot.results().size(), revived, bot.birdsBought(),
                bot.succeeded() ? "finished" : ("stopped: " + bot.activity()).c_str());
    std::fflush(stdout);
    return bot.succeeded() ? 0 : 1;
}

// Plays the game with the bot and prints a line per quest and a summary.
int runAutoplay(Runtime& rt, const CommandLine& cl) {
    Autoplay bot(rt, autoplayOptions(cl));
    // Set before run(), which plays to the end before it returns; a callback set later would miss
    // the results.
    bot.onResult = printProgress;
    bot.run();
    return printSummary(bot);
}

// The order of the tests settles which mode runs when several are given: the parser refuses some
// pairs, but --monkey with --autoplay gets through, and the monkey runs. Fields the braces leave
// out keep their defaults, such as 3000 frames per scene for the monkey and 30 stuck minutes for
// the soak.
int runHeadless(Runtime& rt, const CommandLine& cl, Driver* driver) {
    if (cl.monkeyEvents) return runMonkey(rt, MonkeyOptions{*cl.monkeyEvents, cl.seed});
    if (cl.soakHours) return runSoak(rt, SoakOptions{*cl.soakHours, cl.soakReportMinutes});
    if (cl.autoplay) return runAutoplay(rt, cl);
    if (driver) {
        if (!cl.script.empty()) {
            std::ifstream in(cl.script);
            // The parser has checked that the file exists, not that it can be opened, so a file
            // without read permission ends up here.
            if (!in) {
                Log::error("cannot read the script " + cl.script);
                return 2;
            }
            return driver->run(in, std::cout);
        }
        return driver->run(std::cin, std::cout);
    }
    // The parser refuses --frames together with --seconds, so at most one is set. With neither,
    // the run lasts until the game asks to quit.
    if (cl.frames)
        rt.step(*cl.frames);
    else if (cl.seconds)
        rt.stepSeconds(*cl.seconds);
    else
        while (!rt.quitRequested())
            rt.runFrame();
    if (!cl.screenshot.empty()) Log::warning("--screenshot needs the desktop window; no picture written");
    if (cl.report) printReport(rt, cl.reportType);
    return 0;
}

// A replay at recorded speed: each frame starts when its recorded duration has passed.
std::function<void(float)> recordedSpeed() {
    using Clock = std::chrono::steady_clock;
    // Shared, because std::function may copy the lambda and all copies must go on from the same
    // due time.
    auto due = std::make_shared<Clock::time_point>(Clock::now());
    return [due](float dt) {
        *due += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(dt));
        Clock::time_point now = Clock::now();
        // A replay that is 200 ms late runs its frames without a wait until it has caught up; one
        // that is 300 ms late takes now as its new mark and drops the lost time.
        if (*due > now)
            std::this_thread::sleep_until(*due);
        else if (now - *due > std::chrono::milliseconds(250))
            *due = now; // far behind (a slow machine): do not rush to catch up
    };
}

} // namespace

// The steps depend on each other: the options and a recording's header settle the runtime's
// options, the recorder and the driver attach to the runtime, and only then does the scene start.
// A status of 2 stands for arguments, files or folders that cannot be used, 1 for a scene that
// does not start or a bot that did not finish; the other runs return their own.
int main(int argc, char** argv) {
    CommandLine cl;
    CLI::App app{"talon: a bird of prey in an open world"};
    app.set_version_flag("--version", std::string("talon ") + TALON_VERSION);
    app.add_flag("--headless", cl.headless, "Run without a window");
    app.add_flag("--drive", cl.drive, "Take driver commands on standard input, answer on standard output");
    app.add_option("--script", cl.script,
                   "Run the driver commands of a file (with --bench-render: set the benchmark's scene up)")
        ->check(CLI::ExistingFile);
    app.add_option("--scene", cl.scene, "Scene to start in (default: the first of the build)");
    // The check sees the text as typed, before it is converted, which is the only point where "-1"
    // can still be told from a large number.
    app.add_option("--seed", cl.seed, "Seed of the random source")->capture_default_str()->check(seedValue());
    app.add_option("--dt", cl.dt, "Frame duration in seconds")
        ->capture_default_str()
        ->check(finite() & CLI::Range(0.0001f, 1.0f));
    app.add_option("--width", cl.width, "Screen width in pixels")
        ->capture_default_str()
        ->check(CLI::Range(1, 16384));
    app.add_option("--height", cl.height, "Screen height in pixels")
        ->capture_default_str()
        ->check(CLI::Range(1, 16384));
    app.add_option("--content", cl.contentDir, "Content folder (default: the build's content)")
        ->check(CLI::ExistingDirectory);
    app.add_option("--data-dir", cl.dataDir, "Folder of saved preferences and downloads");
    app.add_option("--log", cl.logFile, "Write the log to this file instead of standard error");
    app.add_option("--settings", cl.settingsFile, "Settings file over content/settings.json")
        ->check(CLI::ExistingFile);
    app.add_option("--set", cl.overrides, "Setting override key=value (repeatable)");
    // The option is kept so that --seconds can name it as its opposite.
    auto* frames = app.add_option("--frames", cl.frames, "Run this many frames, then quit")
                       ->check(CLI::Range(0, 1000000000));
    app.add_option("--seconds", cl.seconds, "Run this many seconds of frames, then quit")
        ->check(finite() & CLI::Range(0.0, 1e9))
        ->excludes(frames);
    app.add_flag("--report", cl.report, "Headless: print a summary of the game state at the end");
    app.add_option("--report-type", cl.reportType, "Component whose fields the report shows")
        ->capture_default_str();
    app.add_option("--screenshot", cl.screenshot, "Write a picture of the last frame (desktop window)");
    app.add_flag(
        "--bench-render", cl.benchRender,
        "Desktop: draw frames without vsync (600 unless --frames), print the frame rate; scene GamePlay "
        "unless --scene");
    app.add_flag("--no-touch-controls", cl.noTouchControls,
                 "Desktop: start with the on-screen controls hidden (F3 shows them)");
    app.add_flag("--autoplay", cl.autoplay,
                 "Let the bot play the game, headless (with --window: in the window, in real time unless "
                 "--frames is given)");
    app.add_option("--last-quest", cl.lastQuest, "Autoplay: stop after this quest succeeds")
        ->capture_default_str()
        ->check(CLI::Range(0, 29));
    app.add_option("--record", cl.record,
                   "Record the run (frame times, input, starting saved data) as a script that replays it");
    app.add_option("--digest-every", cl.digestEvery, "Recording: frames between state digests")
        ->capture_default_str()
        ->check(CLI::Range(1, 1000000));
    app.add_option("--replay-speed", cl.replaySpeed,
                   "Replay a recording at its recorded speed or as fast as possible (default: recorded "
                   "in the window, fast headless)")
        ->check(CLI::IsMember({"recorded", "fast"}));
    app.add_flag("--window", cl.window,
                 "Run a --script or --autoplay in the window (they run headless otherwise)");
    app.add_option("--pictures", cl.pictures,
                   "Autoplay in the window: write a picture of each quest's success panel into this folder");
    app.add_flag("--real-time", cl.realTime,
                 "Window: frames last the real time between them even with --frames or --seconds");
    app.add_option("--soak", cl.soakHours,
                   "Headless: the bot plays game after game for this many hours of play, "
                   "with a line of memory, frame time and log problems now and then")
        ->check(finite() & CLI::Range(0.0, 1000.0));
    app.add_option("--soak-report", cl.soakReportMinutes, "Soak: minutes of play between lines")
        ->capture_default_str()
        ->check(finite() & CLI::Range(0.1, 600.0));
    app.add_option("--monkey", cl.monkeyEvents,
                   "Headless: this many random touches, keys, buttons and axes across every scene, with the "
                   "game's invariants checked every frame")
        ->check(CLI::Range(1L, 1000000000L));
    // These come after all the options, since get_option throws for a name not yet added. An
    // exclusion holds in both directions, but needs goes one way: --pictures without --window is
    // refused, while --window without --pictures is fine.
    app.get_option("--soak")->excludes(app.get_option("--drive"));
    app.get_option("--monkey")->excludes(app.get_option("--drive"))->excludes(app.get_option("--soak"));
    app.get_option("--script")->excludes(app.get_option("--drive"));
    app.get_option("--pictures")->needs(app.get_option("--window"));
    app.get_option("--autoplay")->excludes(app.get_option("--drive"));
    // The macro returns from main on a parse error and also for --help and --version, so nothing
    // below runs in those cases.
    CLI11_PARSE(app, argc, argv);
    // Filled in before the recording's header is read, which sets the scene only if it is still
    // empty. A benchmark with a recording as its script therefore draws GamePlay unless --scene
    // says otherwise.
    if (cl.benchRender && cl.scene.empty()) cl.scene = "GamePlay";

    // A script is a batch run: no window to watch it in unless one is asked for (a
    // benchmark's script sets up what the window then draws).
    if (cl.window && cl.script.empty() && !cl.autoplay) {
        std::fprintf(stderr, "talon: --window needs --script or --autoplay\n");
        return 2;
    }
    // An explicit --headless wins over --window. The soak and monkey options are tested for being
    // given, not for their value, so --soak 0 is headless as well.
    bool headless = cl.headless || (!cl.script.empty() && !cl.window && !cl.benchRender) ||
                    (cl.autoplay && !cl.window) || cl.soakHours || cl.monkeyEvents;
    // A recording replays with the seed, frame size, screen, starting scene, saved data
    // and clock it was made with; what the command line gives explicitly wins (and the
    // replay says that it does not fit).
    std::optional<RecordingHeader> header;
    if (!cl.script.empty()) {
        std::string error;
        // Read this early because the runtime takes its seed, screen size and frame time when it
        // is built. The header can stay empty without an error, and then the command line's values
        // stand.
        header = RecordingHeader::peek(cl.script, error);
        if (!error.empty()) {
            std::fprintf(stderr, "talon: %s: %s\n", cl.script.c_str(), error.c_str());
            return 2;
        }
    }
    if (header) {
        // app.count tells whether the option was typed. The value cannot: --seed 1 looks the same
        // as the default. The scene has no default, so for it an empty string is enough.
        if (!app.count("--seed")) cl.seed = header->seed;
        if (!app.count("--dt")) cl.dt = header->dt;
        if (!app.count("--width")) cl.width = header->width;
        if (!app.count("--height")) cl.height = header->height;
        if (cl.scene.empty()) cl.scene = header->scene;
    }
    // Without a display no window can open: the bot plays the first quest instead and
    // the progress lines say how it went; the game's log goes to --log only.
    bool quiet = false;
    // Driver commands, a screenshot and the benchmark are kept out of this fallback, because a
    // game played by the bot would not give what they ask for.
    if (!headless && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !cl.drive &&
        cl.screenshot.empty() && !cl.benchRender) {
        std::printf("No display found: the bot plays the first quest without a window.\n");
        std::fflush(stdout);
        // Setting autoplay along with headless makes runHeadless() choose the bot, and a last
        // quest of 0 stops it after the first one, whatever --last-quest said.
        headless = cl.autoplay = quiet = true;
        cl.lastQuest = 0;
    }
#ifndef TALON_HAS_DESKTOP
    if (!headless) {
        std::fprintf(stderr, "talon: this build has no desktop window yet; running headless\n");
        headless = true;
    }
#endif

    RuntimeOptions o;
    o.contentDir = cl.contentDir;
    o.dataDir = cl.dataDir;
    o.seed = cl.seed;
    o.dt = cl.dt;
    o.screenWidth = cl.width;
    o.screenHeight = cl.height;
    // Assigned only when given, so that the runtime's own default stays in place otherwise.
    if (!cl.settingsFile.empty()) o.settingsFile = cl.settingsFile;
    o.settingsOverrides = cl.overrides;
    o.headless = headless;
    o.logFile = cl.logFile;
    // The log goes to standard error only if no file is named, and not in the fallback above,
    // where it would mix with the progress lines on a terminal.
    o.logToStderr = cl.logFile.empty() && !quiet;
    if (header) {
        // Never the player's saves: a fresh folder unless one is named.
        o.temporaryDataDir = cl.dataDir.empty();
        header->applyTo(o);
    }

    // Declared before the recorder and the driver, which are built on it: locals are destroyed in
    // reverse order, so both are gone before the runtime is.
    Runtime rt(o);
    // The window always keeps its session's input, so that F9 can write a recording that
    // replays from the first frame.
    std::optional<Recorder> recorder;
    if (!cl.record.empty() || (!headless && !cl.benchRender)) {
        RecorderOptions ro;
        ro.scene = cl.scene;
        ro.digestEvery = cl.digestEvery;
        ro.keepHistory = !headless;
        recorder.emplace(rt, ro);
        // Opened before rt.start(), so that a path that cannot be written ends the run before any
        // play is lost.
        if (!cl.record.empty() && !recorder->open(cl.record)) {
            std::fprintf(stderr, "talon: cannot write the recording %s\n", cl.record.c_str());
            return 2;
        }
    }
    std::optional<Driver> driver;
    if (cl.drive || !cl.script.empty()) {
        driver.emplace(rt);
        // The callbacks hold the recorder by reference. It is declared before the driver and so
        // outlives it. The start and the end of a command are passed on separately, the end
        // together with its answer.
        if (recorder) {
            driver->onCommandStarts = [&](const Json& c) { recorder->driverCommandStarts(c); };
            driver->onCommandEnded = [&](const Json& c, const Json& a) {
                recorder->driverCommandEnded(c, a);
            };
        }
        // An explicit --replay-speed wins. Otherwise a run that nobody watches, headless or a
        // benchmark, goes fast, and one in the window keeps the recorded speed.
        std::string speed =
            cl.replaySpeed.empty() ? (headless || cl.benchRender ? "fast" : "recorded") : cl.replaySpeed;
        // For "fast" the pace stays unset, so the driver gets no function that would make it wait.
        if (speed == "recorded") driver->pace = recordedSpeed();
    }
    if (!rt.start(cl.scene)) {
        std::fprintf(stderr, "talon: cannot start scene '%s'\n",
                     cl.scene.empty() ? "(first of the build)" : cl.scene.c_str());
        return 1;
    }

#ifdef TALON_HAS_DESKTOP
    if (!headless) {
        // Declared outside the test because the window reads from it through a pointer in d; it
        // must stay open until runDesktop() returns.
        std::ifstream script;
        if (!cl.script.empty()) {
            script.open(cl.script);
            if (!script) {
                Log::error("cannot read the script " + cl.script);
                return 2;
            }
        }
        DesktopOptions d;
        d.width = cl.width;
        d.height = cl.height;
        // --frames is used as it is, --seconds is turned into frames by the runtime, and -1 stands
        // for neither.
        d.frames = cl.frames ? *cl.frames : cl.seconds ? rt.framesFor(*cl.seconds) : -1;
        d.screenshot = cl.screenshot;
        d.driver = driver ? &*driver : nullptr;
        d.benchmark = cl.benchRender;
        d.touchControls = !cl.noTouchControls;
        d.script = script.is_open() ? &script : nullptr;
        d.recorder = recorder ? &*recorder : nullptr;
        d.realTime = cl.realTime;
        // The callbacks below hold the bot and the picture's path by reference, so both must live
        // until runDesktop() is done. Without --autoplay the bot stays empty and the callbacks are
        // not set.
        std::optional<Autoplay> bot;
        std::string picture;
        if (cl.autoplay) {
            // The bot plays in the window; its touches go over the player's own.
            bot.emplace(rt, autoplayOptions(cl));
            // create_directories also returns false, with no error, for a folder that is already
            // there, so the is_directory test comes first to let an existing folder through.
            if (std::error_code ec; !cl.pictures.empty() && !std::filesystem::is_directory(cl.pictures) &&
                                    !std::filesystem::create_directories(cl.pictures, ec)) {
                std::fprintf(stderr, "talon: cannot make the folder %s: %s\n", cl.pictures.c_str(),
                             ec.message().c_str());
                return 2;
            }
            // Only the path is noted here, and pictureNow hands it to the window later. Quest 7
            // gives quest-07.png. Failed attempts leave no path, as they have no success panel to
            // show.
            bot->onResult = [&](const QuestResult& r) {
                printProgress(r);
                if (r.success && !cl.pictures.empty()) {
                    char name[32];
                    std::snprintf(name, sizeof name, "quest-%02d.png", r.quest);
                    picture = (std::filesystem::path(cl.pictures) / name).string();
                }
            };
            // The bot thinks before the frame, so that its touches are part of that frame's input.
            // Once it has finished, the game is asked to quit, which ends the window's loop.
            d.beforeFrame = [&](int) {
                bot->think();
                if (bot->finished()) rt.quit();
            };
            // Hands the path over and empties it in one step, so one success gives one picture
            // even if this is asked on every frame.
            d.pictureNow = [&] { return std::exchange(picture, {}); };
        }
        int status = runDesktop(rt, d);
        if (bot) {
            // A path still here was never asked for: the run ended between the quest's success and
            // the picture.
            if (!picture.empty()) Log::warning("autoplay: the last success panel's picture was not written");
            // A failure of the window comes before the bot's result, and the summary is then not
            // printed.
            return status != 0 ? status : printSummary(*bot);
        }
        // The replay's own verdict counts only if the window ended well; otherwise it would hide
        // the window's status.
        if (driver && status == 0) status = driver->replayStatus();
        return status;
    }
#endif
    return runHeadless(rt, cl, driver ? &*driver : nullptr);
}
