/*
 * Keeps whole files under one root folder and decides which names may be used there. readFile,
 * writeFile and exists all get their path from resolve, which logs a refusal and returns nothing,
 * so a bad name fails before the file is touched. writeFile also creates the root when needed and
 * replaces files through a temporary one. The root comes from an explicit directory or the
 * environment, and the current folder is a plain pointer in the shared Services hub.
 */
#include "platform/media/DataFolder.h"

#include "platform/core/Services.h"

#include "platform/core/Log.h"
#include "platform/store/PreferenceStore.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace talon {

namespace fs = std::filesystem;

namespace {

// Room for the temporary suffix of writeFile within the usual 255-byte name limit.
constexpr std::size_t maxNameLength = 200;

// Outside input goes into the log escaped, so it cannot forge or break lines.
std::string printable(std::string_view s) {
    std::string out;
    for (unsigned char c : s.substr(0, 80)) {
        // The backslash is escaped as well, so a name that literally contains \x0a cannot be
        // mistaken for an escaped line break.
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    if (s.size() > 80) out += "...";
    return out;
}

// Returns the reason for refusing, or nullptr when the name is fine. The loop reads unsigned
// chars, so UTF-8 bytes from 0x80 up pass instead of counting as negative. ".." is refused
// anywhere, even inside "a..b".
const char* refusal(std::string_view name) {
    if (name.empty()) return "empty";
    if (name.size() > maxNameLength) return "too long";
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) return "control character";
    }
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return "path separator";
    if (name.find("..") != std::string_view::npos) return "\"..\"";
    if (name == ".") return "not a file name";
    return nullptr;
}

std::string homeDir() {
    // An empty HOME counts as unset and falls through to the user database.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

// write may take fewer bytes than asked, so the loop goes on with the rest: 4096 of 10000 leaves
// 5904. A call interrupted by a signal is repeated.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

DataFolder::DataFolder(fs::path root) : root_(std::move(root)) {}

fs::path DataFolder::defaultRoot() {
    // XDG asks to ignore a relative XDG_DATA_HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "talon";
    std::string home = homeDir();
    if (!home.empty()) return fs::path(home) / ".local" / "share" / "talon";
    Log::warning("data folder: no home directory; using ./talon-data");
    return fs::current_path() / "talon-data";
}

DataFolder DataFolder::fromEnvironment(std::string_view explicitDir) {
    if (!explicitDir.empty()) return DataFolder(fs::path(explicitDir));
    return DataFolder(defaultRoot());
}

bool DataFolder::ensureRoot() const {
    std::error_code ec;
    if (fs::is_directory(root_, ec)) return true;
    fs::create_directories(root_, ec);
    if (ec || !fs::is_directory(root_)) {
        Log::error(logLine("data folder: cannot create ", root_.string(), ": ", ec.message()));
        return false;
    }
    return true;
}

// In a folder that holds a store (its file or its lock), a download by one of the
// store's own names would replace the saves; other folders (a cache) may use them.
bool DataFolder::reservedHere(std::string_view name) const {
    // rfind from position 0 is a prefix test, so names that merely start with the store's file
    // name match too; the lock file must match exactly.
    if (name.rfind(PreferenceStore::fileName, 0) != 0 && name != PreferenceStore::lockFileName) return false;
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link under the store's name marks
    // this folder as holding a store.
    return fs::exists(fs::symlink_status(root_ / PreferenceStore::fileName, ec)) ||
           fs::exists(root_ / PreferenceStore::lockFileName, ec);
}

std::optional<fs::path> DataFolder::resolve(std::string_view name) const {
    // The text checks come first, so reservedHere looks at the disk only for names that are
    // already plain. The file itself need not exist.
    const char* why = refusal(name);
    if (!why && reservedHere(name)) why = "reserved for the preference store";
    if (why) {
        Log::warning(logLine("data folder: refused file name \"", printable(name), "\" (", why, ")"));
        return std::nullopt;
    }
    return root_ / fs::path(std::string(name));
}

std::optional<std::string> DataFolder::readFile(std::string_view name) const {
    auto path = resolve(name);
    if (!path) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    // A file that cannot be opened, such as a missing one, gives nullopt without a log line. An
    // empty file gives an empty string.
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) {
        Log::error(logLine("data folder: cannot read ", path->string()));
        return std::nullopt;
    }
    return std::move(bytes).str();
}

bool DataFolder::writeFile(std::string_view name, std::string_view bytes) const {
    auto path = resolve(name);
    if (!path || !ensureRoot()) return false;
    fs::path temp = *path;
    // The temporary file sits beside its target because rename cannot cross file systems. The
    // process id keeps two processes from writing to the same one.
    temp += ".tmp-" + std::to_string(::getpid());

    auto fail = [&](const char* what) {
        Log::error(logLine("data folder: cannot write ", path->string(), " (", what, ": ",
                           std::strerror(errno), ")"));
        ::unlink(temp.c_str());
        return false;
    };
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("open");
    // The data must be on disk before the rename makes it the file's contents.
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    // close can be the first call to report a failed write, so its result counts. It runs after a
    // failed write too, which keeps the descriptor from leaking.
    if (::close(fd) != 0) ok = false;
    if (!ok) return fail("write");
    if (::rename(temp.c_str(), path->c_str()) != 0) return fail("rename");
    // Make the rename itself durable.
    if (int dir = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    // Syncing the folder is best effort: the new contents are already in place, so a failure there
    // does not turn the result into false.
    return true;
}

bool DataFolder::exists(std::string_view name) const {
    auto path = resolve(name);
    std::error_code ec;
    // A directory of that name does not count, and a refused name gives false after resolve has
    // logged it.
    return path && fs::is_regular_file(*path, ec);
}

DataFolder* DataFolder::current() {
    return Services::hub().dataFolder;
}
void DataFolder::setCurrent(DataFolder* folder) {
    Services::hub().dataFolder = folder;
}

} // namespace talon
