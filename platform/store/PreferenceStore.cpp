#include "platform/store/PreferenceStore.h"

#include "platform/core/Log.h"
#include "platform/media/DataFolder.h"

#include <climits>
#include <sqlite3.h>

namespace talon {

namespace fs = std::filesystem;

// Durability: the database runs in WAL mode with synchronous=NORMAL. A commit then
// reaches the operating system before commitFrame() returns, so a crash of the game
// loses nothing committed, and WAL never leaves a half-written store. Only a power cut
// can undo the last few frames (never corrupt them); flush() and the wipe use
// synchronous=FULL for their commit, so the coin balance and deleteAll survive even
// that. FULL on every frame would put an fsync in each frame for little gain.

namespace {

PreferenceStore* currentStore = nullptr;

int primary(int rc) {
    return rc & 0xff;
}
bool isCorruption(int rc) {
    return primary(rc) == SQLITE_CORRUPT || primary(rc) == SQLITE_NOTADB;
}

int exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Runs a statement that yields one text (a pragma) and returns its result code.
int queryText(sqlite3* db, const char* sql, std::string& out) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        out = text ? text : "";
        rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
        out.clear();
        rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    return rc;
}

std::string errorText(sqlite3* db, int rc) {
    std::string text = sqlite3_errstr(rc);
    if (db) {
        std::string detail = sqlite3_errmsg(db);
        if (!detail.empty() && detail != text) text += ": " + detail;
    }
    return text;
}

fs::path withSuffix(const fs::path& file, const std::string& suffix) {
    fs::path p = file;
    p += suffix;
    return p;
}

bool present(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

} // namespace

PreferenceStore::PreferenceStore(const DataFolder& folder) : file_(folder.root() / fileName) {
    folder.ensureRoot();
    open();
}

PreferenceStore::PreferenceStore(fs::path file) : file_(std::move(file)) {
    open();
}

PreferenceStore::~PreferenceStore() {
    commitFrame();
    close();
    if (currentStore == this) currentStore = nullptr;
}

PreferenceStore* PreferenceStore::current() {
    return currentStore;
}
void PreferenceStore::setCurrent(PreferenceStore* store) {
    currentStore = store;
}

// --- reads and writes (memory only) ---

const PreferenceStore::Value* PreferenceStore::find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

int PreferenceStore::getInt(std::string_view key, int def) const {
    const Value* v = find(key);
    return v && std::holds_alternative<int>(*v) ? std::get<int>(*v) : def;
}

float PreferenceStore::getFloat(std::string_view key, float def) const {
    const Value* v = find(key);
    return v && std::holds_alternative<float>(*v) ? std::get<float>(*v) : def;
}

std::string PreferenceStore::getString(std::string_view key, std::string_view def) const {
    const Value* v = find(key);
    return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : std::string(def);
}

bool PreferenceStore::hasKey(std::string_view key) const {
    return find(key) != nullptr;
}

void PreferenceStore::set(std::string_view key, Value value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::move(value));
    } else {
        it->second = std::move(value);
    }
    if (dirty_.find(key) == dirty_.end()) dirty_.emplace(key);
}

void PreferenceStore::setInt(std::string_view key, int value) {
    set(key, value);
}
void PreferenceStore::setFloat(std::string_view key, float value) {
    set(key, value);
}
void PreferenceStore::setString(std::string_view key, std::string_view value) {
    set(key, std::string(value));
}

void PreferenceStore::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    if (dirty_.find(key) == dirty_.end()) dirty_.emplace(key);
}

void PreferenceStore::deleteAll() {
    values_.clear();
    dirty_.clear();
    wipePending_ = true;
}

// --- the database ---

void PreferenceStore::open() {
    std::string reason;
    OpenResult result = tryOpen(reason);
    if (result == OpenResult::Corrupt) {
        close();
        moveAside(reason);
        result = tryOpen(reason);
    }
    if (result != OpenResult::Ok) {
        close();
        values_.clear();
        Log::error(logLine("preference store: cannot open ", file_.string(), " (", reason,
                           "); preferences last this run only"));
    }
}

PreferenceStore::OpenResult PreferenceStore::tryOpen(std::string& reason) {
    values_.clear();
    const bool existed = present(file_);
    int rc = sqlite3_open_v2(file_.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // A damaged file or one that cannot be used is moved aside; a problem of the
    // surroundings (disk full, no permission on the folder) is not the file's fault.
    auto failure = [&](int code, bool schemaProblem = false) {
        reason = errorText(db_, code);
        bool fileAtFault =
            isCorruption(code) || schemaProblem || (existed && primary(code) == SQLITE_CANTOPEN);
        return fileAtFault ? OpenResult::Corrupt : OpenResult::Failed;
    };
    if (rc != SQLITE_OK) return failure(rc);
    sqlite3_busy_timeout(db_, 2000);

    std::string mode;
    if (rc = queryText(db_, "PRAGMA journal_mode=WAL", mode); rc != SQLITE_OK) return failure(rc);
    wal_ = mode == "wal";
    if (!wal_)
        Log::warning(
            logLine("preference store: no WAL on this file system (", mode, "); syncing every commit"));
    if (rc = exec(db_, wal_ ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL"); rc != SQLITE_OK)
        return failure(rc);

    std::string check;
    if (rc = queryText(db_, "PRAGMA quick_check", check); rc != SQLITE_OK) return failure(rc);
    if (check != "ok") {
        reason = "integrity check: " + check;
        return OpenResult::Corrupt;
    }

    rc = exec(
        db_,
        "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID");
    if (rc != SQLITE_OK) return failure(rc, primary(rc) == SQLITE_ERROR);
    // The value column has no declared type, so each value keeps the storage class it
    // was written with (INTEGER, REAL or TEXT) and that is the key's type.
    rc = sqlite3_prepare_v3(db_, "INSERT OR REPLACE INTO prefs (key, value) VALUES (?1, ?2)", -1,
                            SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v3(db_, "DELETE FROM prefs WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT,
                                &remove_, nullptr);
    if (rc != SQLITE_OK) return failure(rc, primary(rc) == SQLITE_ERROR);

    sqlite3_stmt* select = nullptr;
    rc = sqlite3_prepare_v2(db_, "SELECT key, value FROM prefs", -1, &select, nullptr);
    if (rc != SQLITE_OK) return failure(rc, primary(rc) == SQLITE_ERROR);
    std::size_t dropped = 0;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        std::string key(k ? k : "", static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
        switch (sqlite3_column_type(select, 1)) {
        case SQLITE_INTEGER: {
            sqlite3_int64 v = sqlite3_column_int64(select, 1);
            if (v < INT_MIN || v > INT_MAX) {
                ++dropped;
                break;
            }
            values_.insert_or_assign(std::move(key), static_cast<int>(v));
            break;
        }
        case SQLITE_FLOAT:
            values_.insert_or_assign(std::move(key), static_cast<float>(sqlite3_column_double(select, 1)));
            break;
        case SQLITE_TEXT: {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
            values_.insert_or_assign(
                std::move(key),
                std::string(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(select, 1))));
            break;
        }
        default:
            ++dropped;
            break;
        }
    }
    sqlite3_finalize(select);
    if (rc != SQLITE_DONE) return failure(rc);
    if (dropped > 0)
        Log::warning(logLine("preference store: dropped ", dropped, " stored values of no known type"));
    return OpenResult::Ok;
}

void PreferenceStore::close() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(remove_);
    upsert_ = remove_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void PreferenceStore::moveAside(const std::string& reason) {
    fs::path aside;
    for (int n = 1;; ++n) {
        aside = withSuffix(file_, ".corrupt-" + std::to_string(n));
        if (!present(aside)) break;
    }
    std::error_code ec;
    fs::rename(file_, aside, ec);
    if (ec) {
        Log::error(logLine("preference store: ", file_.string(), " is unusable (", reason,
                           ") and cannot be moved aside: ", ec.message()));
        return;
    }
    // The journal belongs to the old file: replaying it into a fresh one would be wrong.
    for (const char* suffix : {"-wal", "-journal"}) {
        if (present(withSuffix(file_, suffix)))
            fs::rename(withSuffix(file_, suffix), withSuffix(aside, suffix), ec);
    }
    fs::remove(withSuffix(file_, "-shm"), ec);
    Log::error(logLine("preference store: ", file_.filename().string(), " is corrupt (", reason,
                       "); moved aside to ", aside.filename().string(), ", starting fresh"));
}

int PreferenceStore::writePending(bool durable) {
    const bool fullSync = wal_ && (durable || wipePending_);
    if (fullSync) exec(db_, "PRAGMA synchronous=FULL");
    int rc = exec(db_, "BEGIN IMMEDIATE");
    if (rc == SQLITE_OK && wipePending_) rc = exec(db_, "DELETE FROM prefs");
    for (auto k = dirty_.begin(); rc == SQLITE_OK && k != dirty_.end(); ++k) {
        const std::string& key = *k;
        auto it = values_.find(key);
        sqlite3_stmt* stmt = it == values_.end() ? remove_ : upsert_;
        // Keys and values are always bound, never part of the SQL text.
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (it != values_.end()) {
            if (const int* i = std::get_if<int>(&it->second)) {
                sqlite3_bind_int(stmt, 2, *i);
            } else if (const float* f = std::get_if<float>(&it->second)) {
                sqlite3_bind_double(stmt, 2, static_cast<double>(*f));
            } else {
                const auto& s = std::get<std::string>(it->second);
                sqlite3_bind_text(stmt, 2, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
            }
        }
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    if (rc == SQLITE_OK) rc = exec(db_, "COMMIT");
    if (rc != SQLITE_OK) {
        reason_ = errorText(db_, rc);
        if (!sqlite3_get_autocommit(db_)) exec(db_, "ROLLBACK");
    }
    if (fullSync) exec(db_, "PRAGMA synchronous=NORMAL");
    return rc;
}

void PreferenceStore::commit(bool durable) {
    if (!wipePending_ && dirty_.empty()) return;
    if (!db_) {
        dirty_.clear();
        wipePending_ = false;
        return;
    }
    int rc = writePending(durable);
    if (isCorruption(rc)) {
        // Damaged under our feet: keep the file for inspection and write everything we
        // hold into a fresh one.
        std::string reason = reason_;
        close();
        moveAside(reason);
        ValueMap held = std::move(values_);
        rc = tryOpen(reason) == OpenResult::Ok ? SQLITE_OK : SQLITE_CANTOPEN;
        values_ = std::move(held);
        if (rc == SQLITE_OK) {
            dirty_.clear();
            for (const auto& entry : values_)
                dirty_.insert(entry.first);
            wipePending_ = false;
            rc = writePending(true);
        }
        if (rc != SQLITE_OK) {
            close();
            Log::error(logLine("preference store: cannot recreate ", file_.string(), " (", reason,
                               "); preferences last this run only"));
            dirty_.clear();
            wipePending_ = false;
            return;
        }
    }
    if (rc != SQLITE_OK) {
        // Disk full, I/O error, locked: keep the changes and try again next frame.
        if (!failing_) Log::error(logLine("preference store: commit failed (", reason_, "); will retry"));
        failing_ = true;
        return;
    }
    if (failing_) Log::info("preference store: commits work again");
    failing_ = false;
    dirty_.clear();
    wipePending_ = false;
}

} // namespace talon
