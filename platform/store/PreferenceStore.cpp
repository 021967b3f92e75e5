#include "platform/store/PreferenceStore.h"

#include <algorithm>

#include "platform/core/Services.h"

#include "platform/core/Log.h"
#include "platform/media/DataFolder.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talon {

namespace fs = std::filesystem;

// Durability: the database runs in WAL mode with synchronous=NORMAL. A commit then
// reaches the operating system before commitFrame() returns, so a crash of the game
// loses nothing committed, and WAL never leaves a half-written store. Only a power cut
// can undo the last few frames (never corrupt them); flush() and the wipe use
// synchronous=FULL for their commit, so the coin balance and deleteAll survive even
// that. FULL on every frame would put an fsync in each frame for little gain.
//
// A commit never waits for a lock (busy timeout 0 during the run): the frame goes on
// and the changes wait for the next frame. Only the last commit, on closing, may wait.

namespace {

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

bool isBusy(int rc) {
    return primary(rc) == SQLITE_BUSY || primary(rc) == SQLITE_LOCKED;
}

// SQLite would create the missing target, wherever the link points.
bool danglingLink(const fs::path& p) {
    std::error_code ec;
    return fs::is_symlink(p, ec) && !fs::exists(p, ec);
}

// A file URI for sqlite3_open_v2, so that read-only opens can pass their options.
std::string uriFor(const fs::path& p, const char* query) {
    std::string out = "file:";
    for (unsigned char c : p.string()) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            out += static_cast<char>(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out + "?" + query;
}

// Words for the player on why progress is not saved.
std::string problemFor(int rc);
// The same, for an open that failed with SQLite's reason in words.
std::string problemForOpen(const std::string& reason) {
    return reason.find("disk is full") != std::string::npos
               ? problemFor(SQLITE_FULL)
               : std::string("Progress cannot be saved: the save folder cannot be written.");
}
std::string problemFor(int rc) {
    switch (primary(rc)) {
    case SQLITE_FULL:
        return "Progress cannot be saved: the disk is full.";
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return "Progress cannot be saved: the save folder cannot be written.";
    default:
        return "Progress cannot be saved: the save file cannot be written.";
    }
}

long long modifiedNs(const struct stat& st) {
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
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
    // The last commit may wait a little for a lock held elsewhere.
    if (db_) sqlite3_busy_timeout(db_, 2000);
    commitFrame();
    close();
    if (lockFd_ >= 0) ::close(lockFd_);
    if (Services::hub().prefs == this) Services::hub().prefs = nullptr;
}

PreferenceStore* PreferenceStore::current() {
    return Services::hub().prefs;
}
void PreferenceStore::setCurrent(PreferenceStore* store) {
    Services::hub().prefs = store;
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

std::vector<std::pair<std::string, PreferenceStore::Value>> PreferenceStore::entries() const {
    std::vector<std::pair<std::string, Value>> out(values_.begin(), values_.end());
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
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
    values_.clear();
    if (danglingLink(file_)) {
        cannotSave(Writing::Never, "Progress is not saved: the save file is a link to a missing file.",
                   file_.string() + " is a link to a missing file; not following it");
        return;
    }
    std::string reason;
    if (lockFd_ < 0 && !takeLock()) {
        if (writing_ == Writing::Never) {
            // Another instance writes here: read what it saved, never write.
            std::string unread;
            if (!openReadOnly(unread)) values_.clear();
            cannotSave(Writing::Never,
                       "Progress is not saved: the game is already running with this save folder.",
                       file_.parent_path().string() + " is in use by another instance of the game");
            return;
        }
        reason = "cannot create the lock file";
    } else {
        OpenResult result = tryOpen(reason);
        if (result == OpenResult::Corrupt) {
            close();
            moveAside(reason);
            result = tryOpen(reason);
        }
        if (result == OpenResult::Ok) result = readAll(reason);
        if (result == OpenResult::Ok && sqlite3_db_readonly(db_, "main") != 1) {
            sqlite3_busy_timeout(db_, 0);
            rememberIdentity();
            return;
        }
        if (result == OpenResult::Ok) reason = "the file is read-only";
        close();
    }
    // Cannot write here now: play with what is saved, and try again later.
    if (!present(file_)) {
        values_.clear();
        cannotSave(Writing::Retry, problemForOpen(reason),
                   "cannot open " + file_.string() + " (" + reason + ")");
        return;
    }
    std::string unread;
    if (openReadOnly(unread)) {
        cannotSave(Writing::Retry, problemForOpen(reason),
                   "cannot write " + file_.string() + " (" + reason + "); playing with the saved progress");
    } else {
        // What is on disk may be intact: leave it alone, and never write over it this run.
        values_.clear();
        cannotSave(Writing::Never, "Progress is not saved: the saved progress cannot be read.",
                   "cannot read " + file_.string() + " (" + reason + "; " + unread +
                       "); the file is left as it is");
    }
}

// Takes the folder's lock; false when another store holds it (writing_ becomes Never)
// or the lock file cannot be made (the folder cannot be written either).
bool PreferenceStore::takeLock() {
    fs::path dir = file_.parent_path().empty() ? fs::path(".") : file_.parent_path();
    int fd = ::open((dir / lockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        if (held) writing_ = Writing::Never;
        return false;
    }
    lockFd_ = fd;
    return true;
}

PreferenceStore::OpenResult PreferenceStore::tryOpen(std::string& reason) {
    int rc = sqlite3_open_v2(file_.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Only a damaged file, or one of another shape, is moved aside; a problem of the
    // surroundings (disk full, read-only disk, no permission) is not the file's fault.
    auto failure = [&](int code, bool schemaProblem = false) {
        reason = errorText(db_, code);
        return isCorruption(code) || schemaProblem ? OpenResult::Corrupt : OpenResult::Failed;
    };
    if (rc != SQLITE_OK) return failure(rc);
    sqlite3_busy_timeout(db_, 2000);

    std::string mode;
    if (rc = queryText(db_, "PRAGMA journal_mode=WAL", mode); rc != SQLITE_OK) return failure(rc);
    wal_ = mode == "wal";
    if (!wal_ && sqlite3_db_readonly(db_, "main") != 1)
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
    return OpenResult::Ok;
}

// Reads the store without writing anything: first as SQLite reads a live store (which
// needs its shared-memory file), then, where even that cannot be created (a read-only
// folder), as a file that nobody changes.
bool PreferenceStore::openReadOnly(std::string& reason) {
    for (const char* query : {"mode=ro", "immutable=1"}) {
        int rc = sqlite3_open_v2(uriFor(file_, query).c_str(), &db_,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
        OpenResult result = OpenResult::Failed;
        if (rc == SQLITE_OK) {
            result = readAll(reason);
        } else {
            reason = errorText(db_, rc);
        }
        close();
        if (result == OpenResult::Ok) return true;
    }
    return false;
}

PreferenceStore::OpenResult PreferenceStore::readAll(std::string& reason) {
    values_.clear();
    sqlite3_stmt* select = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT key, value FROM prefs", -1, &select, nullptr);
    if (rc != SQLITE_OK) {
        reason = errorText(db_, rc);
        return OpenResult::Failed;
    }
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
    if (rc != SQLITE_DONE) {
        reason = errorText(db_, rc);
        values_.clear();
        return isCorruption(rc) ? OpenResult::Corrupt : OpenResult::Failed;
    }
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

void PreferenceStore::cannotSave(Writing writing, std::string problem, const std::string& detail) {
    writing_ = writing;
    retryIn_ = retryFrames;
    const bool first = problem_.empty();
    problem_ = std::move(problem);
    if (first)
        Log::error(logLine("preference store: ", detail, ". ", problem_,
                           writing == Writing::Retry ? " Will retry." : ""));
}

void PreferenceStore::rememberIdentity() {
    struct stat st {};
    if (::stat(file_.c_str(), &st) != 0) {
        identity_ = {};
        return;
    }
    identity_ = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
                 static_cast<long long>(st.st_size), modifiedNs(st)};
}

// Between our commits only our own checkpoints change the file, so any other change
// of its identity, size or time means someone else wrote, truncated or replaced it.
bool PreferenceStore::replacedOnDisk(std::string& how) const {
    struct stat st {};
    if (::stat(file_.c_str(), &st) != 0) {
        how = "deleted";
        return true;
    }
    if (static_cast<unsigned long long>(st.st_dev) != identity_.device ||
        static_cast<unsigned long long>(st.st_ino) != identity_.inode) {
        how = "replaced";
        return true;
    }
    if (static_cast<long long>(st.st_size) < identity_.size) {
        how = "truncated";
        return true;
    }
    if (static_cast<long long>(st.st_size) != identity_.size || modifiedNs(st) != identity_.modifiedNs) {
        how = "overwritten";
        return true;
    }
    return false;
}

bool PreferenceStore::retryOpen() {
    if (--retryIn_ > 0) return false;
    retryIn_ = retryFrames;
    if (lockFd_ < 0 && !takeLock()) {
        if (writing_ == Writing::Never)
            cannotSave(Writing::Never,
                       "Progress is not saved: the game is already running with this save folder.",
                       file_.parent_path().string() + " is in use by another instance of the game");
        return false;
    }
    std::string reason;
    if (tryOpen(reason) != OpenResult::Ok || sqlite3_db_readonly(db_, "main") == 1) {
        close();
        return false;
    }
    sqlite3_busy_timeout(db_, 0);
    rememberIdentity();
    writing_ = Writing::Yes;
    writeAll_ = true;
    Log::info(logLine("preference store: ", file_.string(), " can be written again; saving everything"));
    return true;
}

int PreferenceStore::writePending(bool durable) {
    const bool all = writeAll_;
    const bool fullSync = wal_ && (durable || wipePending_ || all);
    if (fullSync) exec(db_, "PRAGMA synchronous=FULL");
    int rc = exec(db_, "BEGIN IMMEDIATE");
    if (rc == SQLITE_OK && (wipePending_ || all)) rc = exec(db_, "DELETE FROM prefs");
    auto write = [&](const std::string& key, const Value* value) {
        sqlite3_stmt* stmt = value ? upsert_ : remove_;
        // Keys and values are always bound, never part of the SQL text.
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (value) {
            if (const int* i = std::get_if<int>(value)) {
                sqlite3_bind_int(stmt, 2, *i);
            } else if (const float* f = std::get_if<float>(value)) {
                sqlite3_bind_double(stmt, 2, static_cast<double>(*f));
            } else {
                const auto& s = std::get<std::string>(*value);
                sqlite3_bind_text(stmt, 2, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
            }
        }
        int step = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return step == SQLITE_DONE ? SQLITE_OK : step;
    };
    if (all) {
        for (auto it = values_.begin(); rc == SQLITE_OK && it != values_.end(); ++it)
            rc = write(it->first, &it->second);
    } else {
        for (auto k = dirty_.begin(); rc == SQLITE_OK && k != dirty_.end(); ++k) {
            auto it = values_.find(*k);
            rc = write(*k, it == values_.end() ? nullptr : &it->second);
        }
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
    if (!wipePending_ && dirty_.empty() && !writeAll_) return;
    if (writing_ == Writing::Never) {
        // Nothing of this run reaches the disk; the values live on in memory.
        dirty_.clear();
        wipePending_ = false;
        return;
    }
    if (writing_ == Writing::Retry && !retryOpen()) return;

    std::string how;
    if (replacedOnDisk(how)) {
        Log::error(logLine("preference store: ", file_.string(), " was ", how,
                           " while the game ran; writing everything again"));
        close();
        std::string reason;
        OpenResult result = tryOpen(reason);
        if (result == OpenResult::Corrupt) {
            close();
            moveAside(reason);
            result = tryOpen(reason);
        }
        if (result != OpenResult::Ok || sqlite3_db_readonly(db_, "main") == 1) {
            close();
            cannotSave(Writing::Retry, "Progress cannot be saved: the save folder cannot be written.",
                       "cannot reopen " + file_.string() + " (" + reason + ")");
            return;
        }
        sqlite3_busy_timeout(db_, 0);
        writeAll_ = true;
    }

    int rc = writePending(durable);
    if (isCorruption(rc)) {
        // Damaged under our feet: keep the file for inspection and write everything we
        // hold into a fresh one.
        std::string reason = reason_;
        close();
        moveAside(reason);
        rc = tryOpen(reason) == OpenResult::Ok ? SQLITE_OK : SQLITE_CANTOPEN;
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(db_, 0);
            writeAll_ = true;
            rc = writePending(true);
        }
        if (rc != SQLITE_OK) {
            close();
            cannotSave(Writing::Retry, problemFor(rc),
                       "cannot recreate " + file_.string() + " (" + reason + ")");
            return;
        }
    }
    if (rc != SQLITE_OK) {
        // Locked, disk full, I/O error: keep the changes and try again next frame. A lock
        // held elsewhere passes; anything else the player hears of.
        // After an I/O error (a failed fsync above all) nothing written since the last
        // sync is known to be on disk: the next commit writes everything again, synced,
        // and only its success counts as saving again.
        if (primary(rc) == SQLITE_IOERR) writeAll_ = true;
        const bool tell = !isBusy(rc) && problem_.empty();
        if (tell) problem_ = problemFor(rc);
        if (!failing_ || tell)
            Log::error(logLine("preference store: commit failed (", reason_,
                               "); keeping the changes, will retry", tell ? ". " + problem_ : std::string()));
        failing_ = true;
        return;
    }
    if (failing_ || !problem_.empty()) Log::info("preference store: commits work again");
    failing_ = false;
    problem_.clear();
    dirty_.clear();
    wipePending_ = false;
    writeAll_ = false;
    rememberIdentity();
}

} // namespace talon
