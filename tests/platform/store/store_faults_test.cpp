// The preference store on a failing machine: read-only and full disks, unreadable
// files, a lock held by another program, a second instance, and a file changed under
// the running game. Nothing saved may be lost or moved aside for it, and the player
// is told when progress cannot be saved.
#include "platform/core/Log.h"
#include "platform/media/DataFolder.h"
#include "platform/store/CurrencyStore.h"
#include "platform/store/PreferenceStore.h"
#include "tests/support/FaultyDisk.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace talon;
using talon::test::FaultyDisk;
using talon::test::TempDir;
namespace fs = std::filesystem;

namespace {

// A small tmpfs on a fresh folder, where the test may mount one (root, and a machine
// that allows mounts); the tests that need it skip elsewhere.
class SmallDisk {
  public:
    explicit SmallDisk(std::string options) : options_(std::move(options)) {
        // A failed mount is recorded rather than raised, so the test can skip with a reason. The
        // errno text is taken at once, before another call can overwrite it.
        mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options_.c_str()) == 0;
        if (!mounted_) why_ = std::strerror(errno);
    }
    ~SmallDisk() {
        // A lazy detach works even if a file on the disk is still open. It runs before `dir_` is
        // destroyed, so the mount is gone from the folder by then.
        if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    fs::path path() const { return dir_.path(); }
    bool setReadOnly(bool readOnly) {
        // A remount changes the flags of the existing mount in place, so the files saved on it
        // stay.
        unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
        return ::mount(nullptr, dir_.path().c_str(), nullptr, flags, options_.c_str()) == 0;
    }

  private:
    TempDir dir_;
    std::string options_;
    bool mounted_ = false;
    std::string why_;
};

// This has to be a macro: GTEST_SKIP returns from the function it is written in, which must be the
// test body and not a helper.
#define SKIP_WITHOUT_MOUNT(disk)                                                                             \
    if (!(disk).mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (" << (disk).why() << ")"

int coinsOn(const fs::path& file) {
    // The starting balance of -1 marks a file without a record, which a starting balance of 0
    // would hide.
    PreferenceStore prefs(file);
    return CurrencyStore(prefs, -1).balance(CurrencyStore::coins);
}

void saveCoins(const fs::path& file, int coins) {
    // The store is local, so it is closed when this returns and the test's next open is like a new
    // start of the game.
    PreferenceStore prefs(file);
    CurrencyStore(prefs).set(CurrencyStore::coins, coins);
}

// Runs a check as an unprivileged user, since root reads and writes past permissions.
void asUnprivileged(const fs::path& dir, const std::function<void()>& check) {
    // Without root the permissions already apply, so the check runs in this process.
    if (::geteuid() != 0) {
        check();
        return;
    }
    const uid_t nobody = 65534;
    // The folder is handed over first, while still root; otherwise the unprivileged child could
    // not create files in it.
    ASSERT_EQ(::chown(dir.c_str(), nobody, nobody), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group goes first: once setuid has given up root, the process may no longer change
        // its group.
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(2);
        // Failures recorded in the child are lost to the parent's test result, so the exit code
        // carries them over: 1 for a failed check, 2 when the user could not be switched.
        check();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the unprivileged check failed";
}

} // namespace

// Follows one balance through the fault: 100 saved while writable, 50 earned while read-only and
// held as pending, then 150 on disk after the remount.
TEST(PreferenceStoreFaults, AReadOnlyDiskPlaysWithTheSavedProgressAndSavesOnceWritable) {
    SmallDisk disk("size=1m");
    SKIP_WITHOUT_MOUNT(disk);
    const fs::path file = disk.path() / "prefs.db";
    saveCoins(file, 100);
    ASSERT_TRUE(disk.setReadOnly(true));
    {
        Log::capture().clear();
        PreferenceStore prefs(file);
        CurrencyStore wallet(prefs);
        EXPECT_EQ(wallet.balance(CurrencyStore::coins), 100);
        EXPECT_FALSE(prefs.saving());
        EXPECT_NE(prefs.savingProblem().find("cannot be saved"), std::string::npos);
        EXPECT_EQ(Log::capture().count("Progress cannot be saved"), 1u);
        EXPECT_FALSE(fs::exists(disk.path() / "prefs.db.corrupt-1"));

        wallet.add(CurrencyStore::coins, 50);
        // Two retry intervals give the store time to try again and fail again, so the count below
        // shows that repeated failures do not repeat the message.
        for (int frame = 0; frame < 2 * PreferenceStore::retryFrames; ++frame)
            prefs.commitFrame();
        EXPECT_GT(prefs.pendingCount(), 0u);
        EXPECT_EQ(Log::capture().count("Progress cannot be saved"), 1u) << "told once";

        ASSERT_TRUE(disk.setReadOnly(false));
        // The loop ends early once nothing is pending, and its limit is the promise under test:
        // one retry interval is enough to recover.
        for (int frame = 0; frame < PreferenceStore::retryFrames && prefs.pendingCount() > 0; ++frame)
            prefs.commitFrame();
        EXPECT_EQ(prefs.pendingCount(), 0u);
        EXPECT_TRUE(prefs.saving());
    }
    EXPECT_EQ(coinsOn(file), 150);
}

TEST(PreferenceStoreFaults, AFullDiskKeepsTheChangesUntilThereIsRoom) {
    // Both rounds use this one disk, so the second starts from what the first saved: 100 + 250 =
    // 350, then 350 + 250 = 600.
    SmallDisk disk("size=256k");
    SKIP_WITHOUT_MOUNT(disk);
    const fs::path file = disk.path() / "prefs.db";
    saveCoins(file, 100);
    const fs::path filler = disk.path() / "filler";
    auto fill = [&] {
        std::ofstream out(filler, std::ios::binary);
        std::string block(4096, 'x');
        // Flushing after each block sends it to the disk at once, so the loop stops at the first
        // block that does not fit instead of leaving data in the stream's buffer.
        while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {
        }
    };
    // The disk fills before the game starts, or while it plays.
    for (bool whilePlaying : {false, true}) {
        SCOPED_TRACE(whilePlaying ? "filled while playing" : "full at the start");
        if (!whilePlaying) fill();
        Log::capture().clear();
        // The optional lets the test close the store by hand before reading the file back. The
        // wallet refers to it and is not used after that.
        std::optional<PreferenceStore> prefs(std::in_place, file);
        CurrencyStore wallet(*prefs);
        EXPECT_EQ(wallet.balance(CurrencyStore::coins), whilePlaying ? 350 : 100)
            << "the saved coins are read";
        if (whilePlaying) fill();
        wallet.add(CurrencyStore::coins, 250);
        // A 64 KiB value needs far more room than the coins do, so the commit cannot fit into
        // space the file already holds.
        prefs->setString("big", std::string(64 * 1024, 'b'));
        for (int frame = 0; frame < 2 * PreferenceStore::retryFrames; ++frame)
            prefs->commitFrame();
        EXPECT_FALSE(prefs->saving());
        // A full disk at the start shows as an I/O error; one that fills during play by name.
        EXPECT_EQ(Log::capture().count(whilePlaying ? "Progress cannot be saved: the disk is full."
                                                    : "Progress cannot be saved"),
                  1u)
            << "told once";
        EXPECT_GT(prefs->pendingCount(), 0u);
        // A separate store sees the last committed balance, not the 250 coins still waiting in
        // memory.
        EXPECT_EQ(coinsOn(file), whilePlaying ? 350 : 100);

        fs::remove(filler);
        for (int frame = 0; frame <= PreferenceStore::retryFrames && prefs->pendingCount() > 0; ++frame)
            prefs->commitFrame();
        EXPECT_EQ(prefs->pendingCount(), 0u);
        EXPECT_TRUE(prefs->saving());
        prefs.reset();
        EXPECT_EQ(coinsOn(file), whilePlaying ? 600 : 350);
    }
    EXPECT_FALSE(fs::exists(disk.path() / "prefs.db.corrupt-1"));
}

TEST(PreferenceStoreFaults, UnreadableOrUnwritableFilesAreNeverMovedAside) {
    TempDir dir;
    asUnprivileged(dir.path(), [&] {
        // Created inside the check, so the folder belongs to the user the check runs as and that
        // user can change its permissions.
        const fs::path folder = dir / "data";
        fs::create_directory(folder);
        const fs::path file = folder / "prefs.db";
        saveCoins(file, 100);

        // A folder that cannot be written: the saved coins are played with.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        {
            PreferenceStore prefs(file);
            EXPECT_EQ(CurrencyStore(prefs).balance(CurrencyStore::coins), 100);
            EXPECT_FALSE(prefs.saving());
        }
        // A file that cannot be read: left alone, and never written over this run.
        fs::permissions(folder, fs::perms::owner_all);
        // Only the file is closed off now, while the folder is writable again. The store could
        // therefore rename or replace the file, and the test shows that it does not.
        fs::permissions(file, fs::perms::none);
        {
            PreferenceStore prefs(file);
            CurrencyStore wallet(prefs, 0);
            EXPECT_FALSE(prefs.saving());
            // The wallet could not read the saved 100 and starts from 0. If these 5 coins reached
            // the file they would replace the real balance, so the frames below run past a retry
            // interval to give that a chance to happen.
            wallet.add(CurrencyStore::coins, 5);
            for (int frame = 0; frame <= PreferenceStore::retryFrames; ++frame)
                prefs.commitFrame();
        }
        EXPECT_FALSE(fs::exists(folder / "prefs.db.corrupt-1"));
        // Access has to be restored before the file can be read back; the balance must still be
        // 100.
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(coinsOn(file), 100);
    });
}

TEST(PreferenceStoreFaults, ALockHeldElsewhereDefersTheWritesWithoutStoppingTheFrames) {
    TempDir dir;
    const fs::path file = dir / "prefs.db";
    PreferenceStore prefs(file);
    prefs.setInt("before", 1);
    prefs.commitFrame();

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock straight away, without changing anything, and
    // holds it until the COMMIT below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Each of these frames would wait out a busy timeout if commits blocked on the lock.
    for (int frame = 0; frame < 30; ++frame) {
        // The same key is rewritten in each frame, so after the lock is released only the last
        // value, 29, should be found on disk.
        prefs.setInt("frame", frame);
        prefs.commitFrame();
    }
    EXPECT_GT(prefs.pendingCount(), 0u);
    EXPECT_TRUE(prefs.saving()) << "a lock that passes is not the player's concern";
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    // A single commit must be enough here: a passing lock does not make the store wait out the
    // retry interval.
    prefs.commitFrame();
    EXPECT_EQ(prefs.pendingCount(), 0u);
    EXPECT_EQ(PreferenceStore(file).getInt("frame"), 29);
}

TEST(PreferenceStoreFaults, ASecondInstanceOnTheFolderReadsButNeverWrites) {
    TempDir dir;
    DataFolder folder(dir / "data");
    const fs::path file = folder.root() / PreferenceStore::fileName;
    {
        PreferenceStore prefs(folder);
        CurrencyStore(prefs).set(CurrencyStore::coins, 100);
    }
    {
        PreferenceStore first(folder);
        CurrencyStore firstWallet(first);
        Log::capture().clear();
        // Opened while `first` is still alive, which makes it the second instance even within one
        // process.
        PreferenceStore second(folder);
        CurrencyStore secondWallet(second);
        EXPECT_TRUE(first.saving());
        EXPECT_FALSE(second.saving());
        EXPECT_NE(second.savingProblem().find("already running"), std::string::npos);
        EXPECT_EQ(Log::capture().count("in use by another instance"), 1u);
        EXPECT_EQ(secondWallet.balance(CurrencyStore::coins), 100);

        firstWallet.add(CurrencyStore::coins, 250);
        // Both wallets earn 250, but only the first may save: the disk must show 100 + 250 = 350.
        // The second's coins exist in its memory alone and go when it closes.
        secondWallet.add(CurrencyStore::coins, 250);
        // One frame more than the retry interval, so that a retry by the second store would also
        // show up in the file.
        for (int frame = 0; frame <= PreferenceStore::retryFrames; ++frame) {
            first.commitFrame();
            second.commitFrame();
        }
        EXPECT_EQ(coinsOn(file), 350);
    }
    // Once the others are gone, the folder is free again.
    PreferenceStore prefs(folder);
    EXPECT_TRUE(prefs.saving());
    EXPECT_EQ(CurrencyStore(prefs).balance(CurrencyStore::coins), 350);
}

TEST(PreferenceStoreFaults, AFileChangedUnderTheGameIsNoticedAndWrittenInFull) {
    // `how` is both the trace label and the word expected in the log message, so it must match the
    // store's wording.
    struct Case {
        const char* how;
        std::function<void(const fs::path&)> change;
    };
    const Case cases[] = {
        {"deleted", [](const fs::path& f) { fs::remove(f); }},
        {"truncated", [](const fs::path& f) { fs::resize_file(f, 0); }},
        {"overwritten",
         [](const fs::path& f) {
             // Truncating and writing keeps the same file with new content, unlike the next case,
             // which puts a different file at the path.
             std::ofstream(f, std::ios::binary | std::ios::trunc) << std::string(8192, '\0');
         }},
        {"replaced",
         [](const fs::path& f) {
             fs::path other = f.parent_path() / "other" / "prefs.db"; // a folder of its own, unlocked
             fs::create_directory(other.parent_path());
             // The temporary store closes at the end of this statement, so its file is complete
             // before the rename.
             PreferenceStore(other).setInt("stranger", 1);
             fs::rename(other, f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TempDir dir;
        const fs::path file = dir / "prefs.db";
        {
            PreferenceStore prefs(file);
            for (int i = 0; i < 50; ++i)
                prefs.setString("key" + std::to_string(i), std::string(200, 'v'));
            prefs.commitFrame();
            // The 50 keys are already committed and the store is still open, so the change happens
            // behind a store that has nothing pending.
            c.change(file);
            Log::capture().clear();
            // Only this key is new, yet the whole state must be written again, since the file no
            // longer holds the earlier keys. The reopened store must have 50 + 1 = 51 of them; a
            // leftover "stranger" would make 52.
            prefs.setInt("after", 1);
            prefs.commitFrame();
            EXPECT_EQ(Log::capture().count(std::string("was ") + c.how + " while the game ran"), 1u);
            EXPECT_EQ(prefs.pendingCount(), 0u);
        }
        PreferenceStore reopened(file);
        EXPECT_EQ(reopened.getInt("after"), 1);
        EXPECT_EQ(reopened.getString("key49"), std::string(200, 'v'));
        EXPECT_EQ(reopened.size(), 51u) << "exactly the game's state";
    }
}

TEST(PreferenceStoreFaults, ADanglingStoreLinkIsNotFollowed) {
    TempDir dir;
    fs::create_directory(dir / "data");
    fs::create_symlink(dir / "elsewhere" / "prefs.db", dir / "data" / "prefs.db");
    // The target's folder exists but the target file does not, so creating a file through the link
    // would succeed. Its absence at the end therefore shows that the link was not followed.
    fs::create_directory(dir / "elsewhere");
    {
        PreferenceStore prefs(DataFolder(dir / "data"));
        EXPECT_FALSE(prefs.saving());
        prefs.setInt("k", 1);
        prefs.commitFrame();
        EXPECT_EQ(prefs.getInt("k"), 1) << "the run goes on in memory";
    }
    EXPECT_FALSE(fs::exists(dir / "elsewhere" / "prefs.db"));
}

// The same failures without a mount: a file layer under SQLite fails the writes, so
// these run wherever the tests do. Every kind of fault is started at every write of a
// few frames of play; whether the game then closes or is killed, the store must open
// whole afterwards with every committed value, and the player must have been told.
namespace {

using Fault = FaultyDisk::Fault;
constexpr Fault allFaults[] = {Fault::Full, Fault::ReadOnly, Fault::ShortWrite, Fault::SyncFails};

// A few frames of play: coins earned (flushed at once) and a saved text that changes
// size, so that commits span several pages. Returns the coins last known on disk.
int playFrames(PreferenceStore& prefs, CurrencyStore& wallet, int committed) {
    // Eight frames earn 80 coins, and the journal grows from 1500 bytes of 'a' to 1500 + 900 * 7 =
    // 7800 bytes of 'h'.
    for (int frame = 0; frame < 8; ++frame) {
        wallet.add(CurrencyStore::coins, 10);
        prefs.setString("journal", std::string(static_cast<std::size_t>(1500 + 900 * frame), 'a' + frame));
        prefs.commitFrame();
        // Nothing pending means this frame's coins are on disk. Otherwise the earlier figure
        // stands, as the lower bound a restart may find.
        if (prefs.pendingCount() == 0) committed = wallet.balance(CurrencyStore::coins);
    }
    return committed;
}

// What a restart finds: the coins, and whether the store had to be moved aside.
struct Restart {
    int coins = -1;
    bool movedAside = false;
    std::string journal;
};
Restart restart(const fs::path& file) {
    // The inner scope closes the store before the folder is examined. Opening must come first,
    // because that is when an unreadable file is moved aside.
    Restart r;
    {
        PreferenceStore prefs(file);
        r.coins = CurrencyStore(prefs, -1).balance(CurrencyStore::coins);
        r.journal = prefs.getString("journal");
    }
    r.movedAside = fs::exists(fs::path(file.string() + ".corrupt-1"));
    return r;
}

} // namespace

TEST(PreferenceStoreInjectedFaults, AFaultAtAnyWriteLosesNothingCommittedAndTellsThePlayer) {
    FaultyDisk disk;
    for (Fault fault : allFaults) {
        // Moves the start of the fault one write at a time, so it strikes at different points
        // within a commit.
        for (int afterWrites = 0; afterWrites <= 24; ++afterWrites) {
            SCOPED_TRACE(std::string(FaultyDisk::name(fault)) + " after " + std::to_string(afterWrites) +
                         " writes");
            TempDir dir;
            const fs::path file = dir / "prefs.db";
            saveCoins(file, 100);
            int committed = 100;
            int coins = 0;
            {
                Log::capture().clear();
                PreferenceStore prefs(file);
                CurrencyStore wallet(prefs);
                // Armed after the store and wallet are open, so loading runs on a working disk and
                // only play meets the fault.
                disk.fail(fault, afterWrites);
                committed = playFrames(prefs, wallet, committed);
                coins = wallet.balance(CurrencyStore::coins);
                // Without this, a fault set beyond the last write of the run would pass the test
                // without having tested anything.
                ASSERT_GT(disk.failures(), 0) << "the fault was reached";
                // Told while anything waits, and once however often the disk fails.
                if (prefs.pendingCount() > 0) {
                    EXPECT_FALSE(prefs.saving());
                    EXPECT_NE(prefs.savingProblem().find("Progress cannot be saved"), std::string::npos);
                }
                // A fault that leaves the store saving again by the end of play must not have
                // alarmed the player; one that still stands is reported a single time.
                EXPECT_EQ(Log::capture().count("Progress cannot be saved"), prefs.saving() ? 0u : 1u);
                // Room again: everything held is saved within the retry interval.
                disk.heal();
                for (int frame = 0; frame <= PreferenceStore::retryFrames && prefs.pendingCount() > 0;
                     ++frame)
                    prefs.commitFrame();
                EXPECT_EQ(prefs.pendingCount(), 0u);
                EXPECT_TRUE(prefs.saving()) << prefs.savingProblem();
            }
            Restart r = restart(file);
            EXPECT_FALSE(r.movedAside);
            // After recovery nothing may be missing: the restart finds the wallet's final balance,
            // and the journal of the last frame, 7800 bytes of 'h'.
            EXPECT_EQ(r.coins, coins);
            EXPECT_EQ(r.journal, std::string(1500 + 900 * 7, 'a' + 7));
        }
    }
}

TEST(PreferenceStoreInjectedFaults, AGameClosedOrKilledOnAFailingDiskKeepsEveryCommittedValue) {
    FaultyDisk disk;
    for (bool killed : {false, true}) {
        for (Fault fault : allFaults) {
            for (int afterWrites = 0; afterWrites <= 24; afterWrites += 3) {
                SCOPED_TRACE(std::string(killed ? "killed" : "closed") + ", " + FaultyDisk::name(fault) +
                             " after " + std::to_string(afterWrites) + " writes");
                TempDir dir;
                const fs::path file = dir / "prefs.db";
                saveCoins(file, 100);
                int committed = 100;
                if (killed) {
                    // The child plays on the failing disk and dies without closing anything.
                    int pipeFds[2];
                    ASSERT_EQ(::pipe(pipeFds), 0);
                    // The fork comes before this round's store is opened, so no SQLite connection
                    // is shared between the processes. The fault is armed in the child's copy of
                    // `disk`.
                    pid_t pid = ::fork();
                    ASSERT_GE(pid, 0);
                    if (pid == 0) {
                        ::close(pipeFds[0]);
                        // Allocated and deliberately not deleted: together with _exit this keeps
                        // the destructors from running, so no closing commit can save what was
                        // pending.
                        auto* prefs = new PreferenceStore(file);
                        auto* wallet = new CurrencyStore(*prefs);
                        disk.fail(fault, afterWrites);
                        int last = playFrames(*prefs, *wallet, 100);
                        ssize_t n = ::write(pipeFds[1], &last, sizeof last);
                        ::_exit(n == sizeof last ? 0 : 1);
                    }
                    ::close(pipeFds[1]);
                    // Waits for the child's figure. The parent has closed its own write end, so a
                    // child that dies early gives end of file here and not an endless wait.
                    ASSERT_EQ(::read(pipeFds[0], &committed, sizeof committed), ssize_t(sizeof committed));
                    ::close(pipeFds[0]);
                    int status = 0;
                    ::waitpid(pid, &status, 0);
                    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                } else {
                    PreferenceStore prefs(file);
                    CurrencyStore wallet(prefs);
                    disk.fail(fault, afterWrites);
                    committed = playFrames(prefs, wallet, committed);
                    // Closing commits (and checkpoints) on the failing disk too.
                }
                disk.heal();
                Restart r = restart(file);
                EXPECT_FALSE(r.movedAside);
                // The restart may find more than `committed`, because a later commit can still
                // reach the disk, as when the store closes. It may not find less, nor more than
                // the 100 + 80 = 180 ever earned.
                EXPECT_GE(r.coins, committed) << "a committed balance went back";
                EXPECT_LE(r.coins, 100 + 8 * 10);
                // The balance starts at 100 and moves in tens, so another remainder would be a
                // value the wallet never held.
                EXPECT_EQ(r.coins % 10, 0);
            }
        }
    }
}

TEST(PreferenceStoreInjectedFaults, AFailingDiskAtTheStartPlaysWithTheSavedProgress) {
    FaultyDisk disk;
    for (Fault fault : allFaults) {
        SCOPED_TRACE(FaultyDisk::name(fault));
        TempDir dir;
        const fs::path file = dir / "prefs.db";
        saveCoins(file, 100);
        // Armed before the store opens, unlike in the tests above, so opening and loading already
        // meet the failing disk.
        disk.fail(fault);
        {
            Log::capture().clear();
            PreferenceStore prefs(file);
            CurrencyStore wallet(prefs);
            EXPECT_EQ(wallet.balance(CurrencyStore::coins), 100) << "the saved coins are read";
            wallet.add(CurrencyStore::coins, 50);
            for (int frame = 0; frame < 2 * PreferenceStore::retryFrames; ++frame)
                prefs.commitFrame();
            EXPECT_FALSE(prefs.saving());
            EXPECT_GT(prefs.pendingCount(), 0u);
            EXPECT_EQ(Log::capture().count("Progress cannot be saved"), 1u) << "told once";
            // A short write must read as a full disk to the player. For a failing sync only the
            // general message is checked, by the count above.
            if (fault == Fault::Full || fault == Fault::ShortWrite)
                EXPECT_EQ(prefs.savingProblem(), "Progress cannot be saved: the disk is full.");
            if (fault == Fault::ReadOnly)
                EXPECT_EQ(prefs.savingProblem(),
                          "Progress cannot be saved: the save folder cannot be written.");

            disk.heal();
            for (int frame = 0; frame <= PreferenceStore::retryFrames && prefs.pendingCount() > 0; ++frame)
                prefs.commitFrame();
            EXPECT_EQ(prefs.pendingCount(), 0u);
            EXPECT_TRUE(prefs.saving());
        }
        Restart r = restart(file);
        EXPECT_FALSE(r.movedAside);
        // The 50 coins earned while the disk failed were held and saved after it healed: 100 + 50
        // = 150.
        EXPECT_EQ(r.coins, 150);
    }
}
