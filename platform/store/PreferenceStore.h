// The persistent preference store: text keys to integers, floats and texts.
// Reads and writes go to an in-memory map, so a write is visible at once; the map's
// changes reach SQLite (WAL) in one transaction per frame through commitFrame().
// Used from the frame loop's thread only.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace talon {

class DataFolder;

class PreferenceStore {
  public:
    // One key holds one value of one type; writing another type replaces it.
    using Value = std::variant<int, float, std::string>;

    static constexpr const char* fileName = "prefs.db";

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
    void deleteKey(std::string_view key);
    // Forgets every key now; the database is emptied at the next commit.
    void deleteAll();

    // Writes this frame's changes in one transaction (nothing to do: no transaction).
    // The frame loop calls it at the end of every frame.
    void commitFrame() { commit(false); }
    // Commits now and waits for the disk: for records that must survive a power cut
    // (the currency store's balance), not for every frame.
    void flush() { commit(true); }

    // False when the database could not be opened at all: values then last this run only.
    bool persistent() const { return db_ != nullptr; }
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

    void set(std::string_view key, Value value);
    const Value* find(std::string_view key) const;
    void open();
    OpenResult tryOpen(std::string& reason);
    void close();
    void moveAside(const std::string& reason);
    void commit(bool durable);
    int writePending(bool durable);

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    ValueMap values_;
    KeySet dirty_;             // keys changed since the last commit (absent from values_: deleted)
    bool wipePending_ = false; // deleteAll since the last commit
    bool wal_ = false;
    bool failing_ = false; // the last commit failed (log once per streak)
    std::string reason_;   // why the last commit failed
};

} // namespace talon
