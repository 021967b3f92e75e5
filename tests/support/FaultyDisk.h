// A disk that fails on request, for the preference store's tests: a file layer for
// SQLite over the ordinary one that, once told to, answers writes as a full disk, a
// read-only disk, a torn write or a failing fsync would. It becomes SQLite's default
// for as long as it lives, so the store under test needs no change and no mount.
#pragma once
#include <atomic>
#include <string>

struct sqlite3_vfs;

namespace talon::test {

class FaultyDisk {
  public:
    enum class Fault {
        None,
        // ENOSPC: writes and growing a file fail as "disk is full"; nothing is written.
        Full,
        // EROFS: files open read-only, new files cannot be made, writes fail.
        ReadOnly,
        // A write lands in part (its first half reaches the file), then the disk is full.
        ShortWrite,
        // fsync fails; the writes themselves go through.
        SyncFails,
    };

    FaultyDisk();
    ~FaultyDisk();
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    // The fault starts after this many more writes have gone through (0: at once) and
    // lasts until heal().
    void fail(Fault fault, int afterWrites = 0);
    void heal() { fail(Fault::None); }
    // Operations failed since the last fail().
    int failures() const { return failures_; }
    static const char* name(Fault fault);

    // Used by the file layer.
    Fault faultForWrite();
    Fault active() const { return countdown_ > 0 ? Fault::None : fault_.load(); }
    void countFailure() { ++failures_; }

  private:
    sqlite3_vfs* vfs_ = nullptr;
    sqlite3_vfs* previous_ = nullptr;
    std::atomic<Fault> fault_{Fault::None};
    std::atomic<int> countdown_{0};
    std::atomic<int> failures_{0};
};

} // namespace talon::test
