// The persistent preference store: text keys to integers, floats and texts.
// Reads and writes go to an in-memory map, so a write is visible at once; the map's
// changes reach SQLite (WAL) in one transaction per frame through commitFrame().
// Used from the frame loop's thread only.
//
// A commit never waits: a write lock held elsewhere, a full or read-only disk keep the
// changes pending for a later frame. A store that can be read but not written is read
// and played with; writing is retried now and then, and the full state is written once
// it works. One store at a time may write a folder: the store holds an exclusive lock
// on it, and a second one (another instance of the game) reads but never writes. A
// file replaced, truncated or deleted under the running game is noticed at the next
// commit, and the full state is written again.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace talon {

class DataFolder;

class PreferenceStore {
  public:
    // One key holds one value of one type; writing another type replaces it.
    using Value = std::variant<int, float, std::string>;

    static constexpr const char* fileName = "prefs.db";
    // Next to the store; held for as long as the store is open.
    static constexpr const char* lockFileName = "talon.lock";
    // Frames between attempts to reopen a store that could not be written.
    static constexpr int retryFrames = 120;

    // Opens (or creates) "prefs.db" in the folder, creating the folder if needed.
    explicit PreferenceStore(const DataFolder& folder);
    // Opens (or creates) the given database file.
    explicit PreferenceStore(std::filesystem::path file);
    // Commits what is pending and closes.
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // Absent keys, and keys holding another type, read the default.
    int getInt(std::string_view key) const { return getInt(key, 0); }
    int getInt(std::string_view key, int def) const;
    float getFloat(std::string_view key) const { return getFloat(key, 0.0f); }
    float getFloat(std::string_view key, float def) const;
    std::string getString(std::string_view key) const { return getString(key, {}); }
    std::string getString(std::string_view key, std::string_view def) const;

    void setInt(std::string_view key, int value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);

    bool hasKey(std::string_view key) const;
    // Every key and its value, sorted by key (a recording's starting saved data).
    std::vector<std::pair<std::string, Value>> entries() const;
    void deleteKey(std::string_view key);
    // Forgets every key now; the database is emptied at the next commit.
    void deleteAll();

    // Writes this frame's changes in one transaction (nothing to do: no transaction).
    // The frame loop calls it at the end of every frame.
    void commitFrame() { commit(false); }
    // Commits now and waits for the disk: for records that must survive a power cut
    // (the currency store's balance), not for every frame.
    void flush() { commit(true); }

    // False when the database could not be opened for writing (yet): values then last
    // this run only unless a later retry succeeds.
    bool persistent() const { return db_ != nullptr; }
    // False while progress cannot be saved: the disk or folder is read-only or full, the
    // file cannot be read, or another instance holds the folder. savingProblem() says
    // why, in words for a notice to the player; both change back once writing works.
    bool saving() const { return problem_.empty(); }
    const std::string& savingProblem() const { return problem_; }
    // Keys changed and not yet on disk.
    std::size_t pendingCount() const { return dirty_.size() + (wipePending_ ? 1 : 0); }
    const std::filesystem::path& file() const { return file_; }
    std::size_t size() const { return values_.size(); }

    // The store of this run, set by its owner (the app creates one per run); may be null.
    static PreferenceStore* current();
    static void setCurrent(PreferenceStore* store);

  private:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using ValueMap = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;
    using KeySet = std::unordered_set<std::string, KeyHash, std::equal_to<>>;

    enum class OpenResult { Ok, Corrupt, Failed };
    // Whether writes may be tried: always, now and then (the store was read, or there
    // was nothing to read), or never this run (another instance, a file we could not read).
    enum class Writing { Yes, Retry, Never };

    void set(std::string_view key, Value value);
    const Value* find(std::string_view key) const;
    void open();
    bool takeLock();
    OpenResult tryOpen(std::string& reason);
    bool openReadOnly(std::string& reason);
    OpenResult readAll(std::string& reason);
    void close();
    void moveAside(const std::string& reason);
    void commit(bool durable);
    bool retryOpen();
    bool replacedOnDisk(std::string& how) const;
    void rememberIdentity();
    int writePending(bool durable);
    void cannotSave(Writing writing, std::string problem, const std::string& detail);

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    ValueMap values_;
    KeySet dirty_;             // keys changed since the last commit (absent from values_: deleted)
    bool wipePending_ = false; // deleteAll since the last commit
    bool wal_ = false;
    bool writeAll_ = false; // the next commit writes every key (the file on disk is not ours)
    bool failing_ = false;  // the last commit failed (log once per streak)
    std::string reason_;    // why the last commit failed
    Writing writing_ = Writing::Yes;
    int retryIn_ = 0;     // commits until the next attempt to reopen
    std::string problem_; // for the player: why progress is not saved; empty while it is
    int lockFd_ = -1;
    struct Identity {
        unsigned long long device = 0, inode = 0;
        long long size = -1, modifiedNs = -1;
    } identity_; // of the file after our last write, to notice a change by anyone else
};

} // namespace talon
