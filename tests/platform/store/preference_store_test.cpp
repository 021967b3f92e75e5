#include "platform/core/Log.h"
#include "platform/media/DataFolder.h"
#include "platform/store/PreferenceStore.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace talon;
using talon::test::TempDir;

namespace {

std::string readBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace

TEST(PreferenceStore, AbsentAndOtherTypedKeysReadDefaults) {
    TempDir dir;
    PreferenceStore store(DataFolder(dir.path()));
    EXPECT_EQ(store.getInt("currentQuest"), 0);
    EXPECT_EQ(store.getInt("currentQuest", 7), 7);
    EXPECT_FLOAT_EQ(store.getFloat("PlayerPositionY", 20.63f), 20.63f);
    EXPECT_EQ(store.getString("PlayerName"), "");
    EXPECT_EQ(store.getString("PlayerName", "guest"), "guest");
    EXPECT_FALSE(store.hasKey("currentQuest"));

    // One key, one type: a write of another type replaces the value.
    store.setInt("k", 3);
    store.setString("k", "three");
    EXPECT_EQ(store.getInt("k", -1), -1);
    EXPECT_EQ(store.getString("k"), "three");
    store.setFloat("k", 1.5f);
    EXPECT_EQ(store.getString("k", "none"), "none");
    EXPECT_FLOAT_EQ(store.getFloat("k", 0), 1.5f);
    EXPECT_EQ(store.size(), 1u);
}

TEST(PreferenceStore, WritesAreVisibleAtOnceAndPersistAcrossReopen) {
    TempDir dir;
    DataFolder folder(dir / "nested" / "data"); // created on demand
    {
        PreferenceStore store(folder);
        ASSERT_TRUE(store.persistent());
        PreferenceStore::setCurrent(&store);
        store.setInt("currentQuest", 4);
        store.setFloat("PlayerPositionX", 525.8f);
        store.setString("ID_3", "unit-3");
        store.setInt("gone", 1);
        EXPECT_EQ(PreferenceStore::current()->getInt("currentQuest"), 4);
        EXPECT_TRUE(store.hasKey("ID_3"));
        store.commitFrame();

        store.deleteKey("gone");
        store.setInt("currentQuest", 5); // after the last frame: saved when the store closes
    }
    EXPECT_EQ(PreferenceStore::current(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(folder.root() / "prefs.db"));

    PreferenceStore store(folder);
    EXPECT_EQ(store.getInt("currentQuest"), 5);
    EXPECT_EQ(store.getFloat("PlayerPositionX", 0), 525.8f); // exact: no precision lost on the way
    EXPECT_EQ(store.getString("ID_3"), "unit-3");
    EXPECT_FALSE(store.hasKey("gone"));
    EXPECT_EQ(store.getString("currentQuest", "x"), "x"); // still an integer
}

TEST(PreferenceStore, KeysAndValuesWithSqlMetacharactersAreStoredLiterally) {
    const std::vector<std::string> keys = {
        "it's", "\"quoted\"",   "'); DROP TABLE prefs; --",     "a%b_c*",      "semi;colon", "",
        "?1",   "Ünïcödé ключ", std::string("nul\0inside", 10), "back\\slash",
    };
    TempDir dir;
    {
        PreferenceStore store(dir / "prefs.db");
        for (const auto& key : keys)
            store.setString(key, "value of " + key + " ' \" ;");
        store.commitFrame();
    }
    PreferenceStore store(dir / "prefs.db");
    EXPECT_EQ(store.size(), keys.size());
    for (const auto& key : keys)
        EXPECT_EQ(store.getString(key), "value of " + key + " ' \" ;") << key;
    EXPECT_FALSE(store.hasKey("nul")); // the key is not cut at the NUL
}

TEST(PreferenceStore, DeleteAllErasesEveryKeyAtTheNextCommit) {
    TempDir dir;
    {
        PreferenceStore store(dir / "prefs.db");
        store.setInt("Tutorial", 1);
        store.setString("data", R"({"balances":{"coins":900}})");
        store.commitFrame();

        store.deleteAll();
        EXPECT_FALSE(store.hasKey("Tutorial"));
        EXPECT_EQ(store.getString("data"), "");
        store.setInt("after", 2); // written in the same frame as the wipe: kept
        store.commitFrame();

        PreferenceStore other(dir / "prefs.db"); // what is on disk now
        EXPECT_EQ(other.size(), 1u);
        EXPECT_EQ(other.getInt("after"), 2);
    }
    PreferenceStore store(dir / "prefs.db");
    EXPECT_FALSE(store.hasKey("data"));
    EXPECT_FALSE(store.hasKey("Tutorial"));
    EXPECT_EQ(store.getInt("after"), 2);
}

// The child writes frames until it is killed; every frame rewrites all keys with the
// frame's number, so a torn frame would show as keys that disagree.
namespace {
constexpr int keysPerFrame = 40;

[[noreturn]] void writeFramesForever(const std::filesystem::path& file, int reportFd) {
    PreferenceStore store(file);
    const int first = store.getInt("frame") + 1;
    for (int frame = first;; ++frame) {
        for (int k = 0; k < keysPerFrame; ++k) {
            store.setInt("k" + std::to_string(k), frame);
            store.setString("s" + std::to_string(k),
                            std::string(300, 'a' + frame % 26) + std::to_string(frame));
        }
        store.setInt("frame", frame);
        // The previous frame is reported just before this one commits, so that the
        // parent's kill tends to land inside a commit.
        const int committed = frame - 1;
        if (frame > first && ::write(reportFd, &committed, sizeof committed) != sizeof committed) ::_exit(3);
        store.commitFrame();
    }
}

// Next committed frame the child reports, or -1 on end of pipe or after the guard time.
int nextReport(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 30000) <= 0) return -1;
    int frame = -1;
    return ::read(fd, &frame, sizeof frame) == sizeof frame ? frame : -1;
}
} // namespace

TEST(PreferenceStoreCrash, KillDuringWritesKeepsEveryCommittedFrame) {
    TempDir dir;
    const auto file = dir / "prefs.db";
    for (int round = 0; round < 6; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            writeFramesForever(file, fds[1]);
        }
        ::close(fds[1]);
        const int readyAfter = 5 + 4 * round; // frames committed in this round before the kill
        int last = -1;
        for (int seen = 0; seen < readyAfter; ++seen) {
            last = nextReport(fds[0]);
            ASSERT_GE(last, 0) << "writer stopped reporting";
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        for (int f; (f = nextReport(fds[0])) >= 0;)
            last = f; // reports that raced the kill
        ::close(fds[0]);

        Log::capture().clear();
        PreferenceStore store(file);
        EXPECT_TRUE(store.persistent());
        EXPECT_FALSE(Log::capture().contains("corrupt"));
        EXPECT_FALSE(std::filesystem::exists(dir / "prefs.db.corrupt-1"));
        const int frame = store.getInt("frame", -1);
        // Everything committed is there; at most the frame in flight also landed.
        EXPECT_TRUE(frame == last || frame == last + 1) << "frame " << frame << ", last reported " << last;
        for (int k = 0; k < keysPerFrame; ++k) {
            ASSERT_EQ(store.getInt("k" + std::to_string(k)), frame) << "torn frame at key " << k;
            ASSERT_EQ(store.getString("s" + std::to_string(k)),
                      std::string(300, 'a' + frame % 26) + std::to_string(frame));
        }
    }
}

TEST(PreferenceStore, UnreadableFileIsMovedAsideKeptAndReplacedByAFreshStore) {
    TempDir dir;
    const auto file = dir / "prefs.db";

    // A real store whose pages after the header are then overwritten.
    std::string damaged;
    {
        PreferenceStore store(file);
        for (int i = 0; i < 300; ++i)
            store.setString("key" + std::to_string(i), std::string(100, 'v'));
    }
    damaged = readBytes(file);
    ASSERT_GT(damaged.size(), 8192u);
    for (std::size_t i = 4096; i < damaged.size(); ++i)
        damaged[i] = static_cast<char>(0xA5 ^ (i * 31));

    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"garbage bytes", std::string(5000, '\x42') + "not a database"},
        {"damaged pages", damaged},
    };
    for (std::size_t n = 1; n <= cases.size(); ++n) {
        const Case& c = cases[n - 1];
        SCOPED_TRACE(c.what);
        writeBytes(file, c.bytes);
        Log::capture().clear();
        {
            PreferenceStore store(file);
            EXPECT_TRUE(store.persistent());
            EXPECT_EQ(store.size(), 0u);
            store.setInt("fresh", static_cast<int>(n));
        }
        const std::string aside = "prefs.db.corrupt-" + std::to_string(n);
        EXPECT_EQ(Log::capture().count("moved aside to " + aside), 1u);
        EXPECT_EQ(readBytes(dir / aside), c.bytes);
        EXPECT_EQ(PreferenceStore(file).getInt("fresh"), static_cast<int>(n));
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "prefs.db.corrupt-1")); // earlier copies are never replaced
}
