#include "app/Soak.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "game/bot/Autoplay.h"
#include "game/quests/QuestManager.h"
#include "game/quests/SavedState.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/input/InputMap.h"
#include "platform/input/ScriptedInputSource.h"
#include "platform/runtime/Runtime.h"
#include "platform/store/CurrencyStore.h"
#include "platform/store/PreferenceStore.h"

namespace talon {

namespace {

double wallSeconds() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// VmRSS and VmHWM of this process, and the heap in use (allocated blocks, whether in
// the allocator's arenas or mapped on their own: the part RSS holds that can grow), in MiB.
struct Memory {
    double rss = 0.0, peak = 0.0, heap = 0.0;
};
Memory memory() {
    Memory m;
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    m.heap = static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
#endif
    std::ifstream in("/proc/self/status");
    std::string key;
    long kb = 0;
    while (in >> key) {
        if (key == "VmRSS:" && in >> kb) m.rss = static_cast<double>(kb) / 1024.0;
        if (key == "VmHWM:" && in >> kb) m.peak = static_cast<double>(kb) / 1024.0;
    }
    return m;
}

// Counts warning and error lines by their wording, numbers left out, so that a line that
// repeats with another count or position is one entry.
class ProblemCounter : public LogSink {
  public:
    void write(LogLevel level, const std::string& line) override {
        if (level == LogLevel::Info) return;
        std::string shape;
        for (char c : line.substr(0, 160)) {
            if (c < '0' || c > '9')
                shape += c;
            else if (shape.empty() || shape.back() != '#')
                shape += '#';
        }
        std::lock_guard lock(mutex_);
        if (counts_.size() < 2000 || counts_.count(shape)) ++counts_[shape];
        ++(level == LogLevel::Error ? errors_ : warnings_);
    }
    std::vector<std::pair<long, std::string>> top(std::size_t n) const {
        std::lock_guard lock(mutex_);
        std::vector<std::pair<long, std::string>> out;
        for (const auto& [line, count] : counts_)
            out.emplace_back(count, line);
        std::sort(out.rbegin(), out.rend());
        if (out.size() > n) out.resize(n);
        return out;
    }
    long errors() const {
        std::lock_guard lock(mutex_);
        return errors_;
    }
    long warnings() const {
        std::lock_guard lock(mutex_);
        return warnings_;
    }

  private:
    mutable std::mutex mutex_;
    std::map<std::string, long> counts_;
    long errors_ = 0, warnings_ = 0;
};

} // namespace

int runSoak(Runtime& rt, const SoakOptions& options) {
    auto problems = std::make_shared<ProblemCounter>();
    Log::addSink(problems);
    const double limit = options.gameHours * 3600.0;
    const double interval = options.reportMinutes * 60.0;
    const double wallStart = wallSeconds();
    const double playStart = rt.engine().time().unscaledTime;
    auto played = [&] { return rt.engine().time().unscaledTime - playStart; };

    std::printf("soak: %.2f h of play, a line every %.0f min of play\n", options.gameHours,
                options.reportMinutes);
    std::printf("%8s %8s %9s %9s %9s %10s %10s %7s %7s %7s %6s\n", "play h", "wall s", "rss MiB", "peak MiB",
                "heap MiB", "frame ms", "max ms", "quests", "games", "errors", "warns");
    std::fflush(stdout);
    double nextReport = interval;
    int quests = 0, games = 0, failed = 0, skipped = 0;
    double lastResult = 0.0; // play seconds of the last quest attempt that ended
    double frameSum = 0.0, frameMax = 0.0;
    long frames = 0;
    struct Row {
        double hours, rss, peak, heap, frameMs;
    };
    std::vector<Row> rows;
    // When the first game ended and the peak then: by that time every quest's content
    // has been played once, so growth after it is the process's, not the content's.
    struct {
        double hours = 0.0, peak = 0.0;
    } firstGame;
    while (played() < limit && !rt.quitRequested()) {
        AutoplayOptions o;
        o.maxGameSeconds = 1e12; // this loop keeps the time
        Autoplay bot(rt, o);
        bot.onResult = [&](const QuestResult& r) {
            r.success ? ++quests : ++failed;
            lastResult = played();
        };
        bool stuck = false;
        while (!bot.finished() && played() < limit && !rt.quitRequested()) {
            if (played() - lastResult > options.stuckMinutes * 60.0) {
                stuck = true;
                break;
            }
            bot.think();
            if (bot.finished()) break;
            const double t0 = wallSeconds();
            rt.runFrame();
            const double ms = (wallSeconds() - t0) * 1e3;
            frameSum += ms;
            frameMax = std::max(frameMax, ms);
            ++frames;
            if (played() >= nextReport) {
                Memory m = memory();
                const double mean = frames ? frameSum / static_cast<double>(frames) : 0.0;
                rows.push_back({played() / 3600.0, m.rss, m.peak, m.heap, mean});
                std::printf("%8.2f %8.0f %9.1f %9.1f %9.1f %10.3f %10.1f %7d %7d %7ld %6ld\n",
                            played() / 3600.0, wallSeconds() - wallStart, m.rss, m.peak, m.heap, mean,
                            frameMax, quests, games, problems->errors(), problems->warnings());
                std::fflush(stdout);
                frameSum = frameMax = 0.0;
                frames = 0;
                nextReport += interval;
            }
        }
        if (stuck) {
            // The bot cannot finish this quest: the soak goes on with the next one, from
            // the main menu, so that the hours are spent playing rather than in one place.
            const QuestManager* qm = QuestManager::ins.get();
            const int quest = qm ? qm->currentQuest : rt.prefs().getInt(SavedState::currentQuest);
            const int count = qm ? static_cast<int>(qm->Quest.size()) : 30;
            std::printf(
                "soak: no quest ended in %.0f min of play (quest %d; the bot: %s); going on with quest "
                "%d\n",
                options.stuckMinutes, quest, bot.activity().c_str(), (quest + 1) % count);
            std::fflush(stdout);
            ++skipped;
            lastResult = played();
            // Let go of what the bot held (its flight keys and sticks).
            ScriptedInputSource& input = rt.scriptedInput();
            for (int code : {KeyCode::U, KeyCode::N})
                input.keyUp(code);
            input.setAxis(InputName::Horizontal, 0.0f);
            input.setAxis(InputName::Vertical, 0.0f);
            rt.prefs().setInt(SavedState::currentQuest, (quest + 1) % count);
        } else if (!bot.finished()) {
            break;
        }
        if (!stuck && !bot.succeeded()) {
            std::printf("soak: the bot stopped (%s) after %.2f h of play\n", bot.activity().c_str(),
                        played() / 3600.0);
            Log::removeSink(problems);
            return 1;
        }
        // The end panel: the next game starts from the main menu, as a player's would.
        // The change applies at the start of the next frame; until then the end panel
        // is up, and a new bot would see it and finish without a frame run.
        if (!stuck && ++games == 1) {
            firstGame = {played() / 3600.0, memory().peak};
        }
        if (!rt.engine().scenes().loadScene("MainMenu")) break;
        rt.runFrame();
        if (rt.engine().scenes().activeSceneName() != "MainMenu") {
            std::printf("soak: the main menu did not open after the end panel (%s is up)\n",
                        rt.engine().scenes().activeSceneName().c_str());
            Log::removeSink(problems);
            return 1;
        }
    }

    Memory end = memory();
    std::printf("soak: %.2f h of play in %.0f s, %d quests done, %d failed attempts, %d games finished, %d "
                "quests skipped (the bot was stuck)\n",
                played() / 3600.0, wallSeconds() - wallStart, quests, failed, games, skipped);
    auto at = [&](double hours) -> const Row* {
        for (const Row& r : rows)
            if (r.hours >= hours - 1e-6) return &r;
        return nullptr;
    };
    if (const Row* first = at(1.0)) {
        const double growth = (end.peak - first->peak) / first->peak * 100.0;
        std::printf(
            "soak: peak RSS %.1f MiB at 1 h, %.1f MiB at the end (%+.1f %%); frame %.3f ms in the interval "
            "to 1 h, %.3f ms in the last\n",
            first->peak, end.peak, growth, first->frameMs, rows.back().frameMs);
        if (first->heap > 0.0)
            std::printf("soak: heap in use %.1f MiB at 1 h, %.1f MiB at the end (%+.1f %%)\n", first->heap,
                        end.heap, (end.heap - first->heap) / first->heap * 100.0);
    }
    if (firstGame.peak > 0.0)
        std::printf(
            "soak: peak RSS %.1f MiB at the end of the first game (%.2f h), %.1f MiB at the end (%+.1f %%)\n",
            firstGame.peak, firstGame.hours, end.peak, (end.peak - firstGame.peak) / firstGame.peak * 100.0);
    std::printf("soak: %ld errors, %ld warnings in the log; most frequent:\n", problems->errors(),
                problems->warnings());
    for (const auto& [count, line] : problems->top(8))
        std::printf("  %7ld  %s\n", count, line.c_str());
    Log::removeSink(problems);
    return 0;
}

} // namespace talon
