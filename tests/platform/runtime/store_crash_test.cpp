// The saves survive the game being killed at any moment: the talon command plays the
// quests of the play scene through the driver while it is killed at random moments,
// and every restart finds the coins and the quest of the last commit.
// TALON_KILL_ROUNDS sets the number of kills (scripts/killtest runs 200).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <random>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/core/Reflection.h"
#include "platform/store/CurrencyStore.h"
#include "platform/store/PreferenceStore.h"
#include "tests/support/TempDir.h"

namespace talon::test {
namespace {

namespace fs = std::filesystem;

double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The saved progress as the next start reads it.
struct Progress {
    int coins = 0;
    int quest = 0;
    // Each success adds 250 coins and each step on adds one quest: the count of both.
    int steps() const { return coins / 250 + quest; }
};

Progress saved(const fs::path& data) {
    PreferenceStore prefs(data / PreferenceStore::fileName);
    return {CurrencyStore(prefs).balance(CurrencyStore::coins), prefs.getInt("currentQuest")};
}

// When to kill: a delay after a number of answers (0: after the start of the process).
struct KillMoment {
    int afterAnswers = 0;
    double delayMs = 0;
};

// One run of the talon command with the driver on pipes; killed at a given moment.
class Game {
  public:
    Game(const fs::path& data, unsigned seed, KillMoment kill)
        : kill_(kill), errors_(data.parent_path() / "game-errors.txt") {
        if (kill_.afterAnswers == 0) killAt_ = nowMs() + kill_.delayMs;
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            // Its errors (a sanitizer's report above all) go to a file, read should it end by itself.
            int err = ::open(errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(err >= 0 ? err : ::open("/dev/null", O_WRONLY), 2);
            ::close(in[1]);
            ::close(out[0]);
            std::string dataDir = data.string(), seedText = std::to_string(seed);
            // Long frames, so that many quests pass before the kill.
            ::execl(TALON_BINARY, TALON_BINARY, "--headless", "--drive", "--scene", "GamePlay", "--dt", "0.1",
                    "--data-dir", dataDir.c_str(), "--seed", seedText.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        to_ = in[1];
        from_ = out[0];
    }
    ~Game() {
        kill();
        if (to_ >= 0) ::close(to_);
        if (from_ >= 0) ::close(from_);
    }

    // The answer to a command, or nothing once the moment to kill has come (the game
    // is then killed) or the game ended.
    std::optional<Json> ask(const std::string& line) {
        std::string text = line + "\n";
        if (pid_ <= 0 || ::write(to_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            return std::nullopt;
        for (;;) {
            if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string answer = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                if (++answers_ == kill_.afterAnswers) killAt_ = nowMs() + kill_.delayMs;
                return Json::parse(answer, nullptr, false);
            }
            // Until the moment is set, wait for the answer (a stuck game is killed after a minute).
            double left = (killAt_ > 0 ? killAt_ : nowMs() + 60000.0) - nowMs();
            if (left <= 0) {
                kill();
                return std::nullopt;
            }
            pollfd p{from_, POLLIN, 0};
            int ready = ::poll(&p, 1, static_cast<int>(left) + 1);
            if (ready < 0 && errno != EINTR) return std::nullopt;
            if (ready == 0 && killAt_ <= 0) {
                ADD_FAILURE() << "the game stopped answering";
                kill();
                return std::nullopt;
            }
            if (p.revents & (POLLIN | POLLHUP)) {
                char buf[4096];
                ssize_t n = ::read(from_, buf, sizeof buf);
                if (n <= 0) return std::nullopt;
                buffer_.append(buf, static_cast<std::size_t>(n));
            }
        }
    }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        killed_ = WIFSIGNALED(status);
        status_ = status;
        pid_ = 0;
    }
    bool killed() const { return killed_; }
    // How it ended and the last of what it wrote to its error stream.
    std::string ending() const {
        std::string why = WIFEXITED(status_) ? "exit status " + std::to_string(WEXITSTATUS(status_))
                                             : "signal " + std::to_string(WTERMSIG(status_));
        std::ifstream in(errors_);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.size() > 3000) text = text.substr(text.size() - 3000);
        return why + "; its errors end with:\n" + text;
    }

  private:
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    std::string buffer_;
    KillMoment kill_;
    int answers_ = 0;
    double killAt_ = 0;
    bool killed_ = false;
    int status_ = 0;
    fs::path errors_;
};

// Plays quest after quest; after every command that ran frames (so committed its
// writes) the progress the game reports is the progress a restart must find.
void play(Game& game, Progress& acknowledged) {
    const std::string qm = R"("type":"QuestManager","component":"QuestManager")";
    auto progress = [&]() -> bool {
        auto coins = game.ask(R"({"cmd":"coins"})");
        auto quest = game.ask(R"({"cmd":"prefs","op":"get","key":"currentQuest","type":"int"})");
        if (!coins || !quest) return false;
        EXPECT_EQ(coins->value("ok", false) && quest->value("ok", false), true) << *coins << " " << *quest;
        acknowledged = {coins->value("value", -1), quest->value("value", -1)};
        return true;
    };
    const std::string lines[] = {
        R"({"cmd":"click","path":"Canvas/InstructionPanel/ConfirmButton"})",
        R"({"cmd":"set_static","class":"GamePlay","field":"CheckPoint","value":1000})",
        R"({"cmd":"set_static","class":"GamePlay","field":"EatCount","value":1000})",
        R"({"cmd":"set_static","class":"GamePlay","field":"DropCount","value":1000})",
        "{\"cmd\":\"set\"," + qm + R"(,"field":"enemyDead","value":1000})",
        "{\"cmd\":\"call\"," + qm + R"(,"method":"CheckLevelProgress","args":[]})",
        R"({"cmd":"run_until","cond":{"path":"Canvas/Results/SuccessPanel","property":"activeInHierarchy","op":"==","value":true},"max_seconds":5})",
        R"({"cmd":"step","frames":1})",
        "progress",
        R"({"cmd":"run_until","cond":{"path":"Canvas/Results/SuccessPanel/NextButton","property":"activeInHierarchy","op":"==","value":true},"max_seconds":3})",
        R"({"cmd":"click","path":"Canvas/Results/SuccessPanel/NextButton"})",
        R"({"cmd":"step","frames":2})",
        "progress",
    };
    if (!game.ask(R"({"cmd":"step","frames":1})") || !progress()) return;
    for (;;)
        for (const std::string& line : lines) {
            if (line == "progress" ? !progress() : !game.ask(line)) return;
        }
}

TEST(StoreCrash, KilledAtRandomMomentsOfAPlayedGameEveryRestartFindsTheLastCommit) {
    const char* env = std::getenv("TALON_KILL_ROUNDS");
    const int rounds = env && std::atoi(env) > 0 ? std::atoi(env) : 5;
    TempDir dir;
    const fs::path data = dir / "data";
    std::mt19937 random(20261224);
    Progress acknowledged;
    int killedPlaying = 0, landedLate = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Mostly while quests are played (a quest takes 15 answers): a few ms after a
        // random answer; now and then while the game starts and reads the store.
        // Every five rounds: one at the start, one past the first quest, three anywhere.
        KillMoment moment;
        if (round % 5 == 0) {
            moment.delayMs = std::uniform_real_distribution<double>(0.0, 450.0)(random);
        } else {
            moment.afterAnswers = std::uniform_int_distribution<int>(round % 5 == 1 ? 16 : 1, 45)(random);
            moment.delayMs = std::uniform_real_distribution<double>(0.0, 40.0)(random);
        }
        Progress before = acknowledged;
        {
            Game game(data, static_cast<unsigned>(round + 1), moment);
            play(game, acknowledged);
            game.kill();
            ASSERT_TRUE(game.killed()) << "the game ended by itself: " << game.ending();
        }
        if (acknowledged.steps() > before.steps()) ++killedPlaying;
        Progress found = saved(data);
        if (found.steps() > acknowledged.steps()) ++landedLate;
        // What was reported committed is there; at most the command in flight (a
        // success or a step on) landed too.
        const std::string seen =
            std::to_string(found.coins) + " coins at quest " + std::to_string(found.quest) + ", reported " +
            std::to_string(acknowledged.coins) + " at " + std::to_string(acknowledged.quest);
        ASSERT_TRUE(found.coins == acknowledged.coins || found.coins == acknowledged.coins + 250) << seen;
        ASSERT_TRUE(found.quest == acknowledged.quest || found.quest == acknowledged.quest + 1) << seen;
        ASSERT_LE(found.steps(), acknowledged.steps() + 1) << seen;
        ASSERT_FALSE(fs::exists(data / "prefs.db.corrupt-1")) << "the store was damaged";
        acknowledged = found;
        // Before the last quest, whose end wipes the store, start over.
        if (found.quest >= 25) {
            fs::remove_all(data);
            acknowledged = {};
        }
    }
    EXPECT_GT(killedPlaying, 0) << "no kill landed while the game was playing";
    std::printf("%d kills, %d while quests were being played, %d where the commit in flight landed\n", rounds,
                killedPlaying, landedLate);
}

} // namespace
} // namespace talon::test
