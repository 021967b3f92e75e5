/*
 * Checks web addresses, passes accepted ones to an external opener program, and keeps the quit and
 * orientation settings. Opening runs from the address check to the record, then, outside headless
 * mode, to a spawned process that a detached thread waits for. All of this shares one process-wide
 * state behind a mutex, except the orientation, which is atomic. The quit calls go straight to
 * Application.
 */
#include "platform/net/Device.h"

#include "platform/core/Application.h"

#include "platform/core/Log.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace talon {

namespace {

// The mutex guards every field but orientation, which is atomic so it can be read and set without
// the lock.
struct DeviceState {
    std::mutex mutex;
    std::condition_variable openerExited;
    std::vector<std::string> opened;
    std::string opener = "xdg-open";
    int runningOpeners = 0;
    bool headless = true;
    std::atomic<ScreenOrientation> orientation{ScreenOrientation::Landscape};
};

// Never destroyed: reaper threads may still touch it while the process exits.
DeviceState& state() {
    static DeviceState* s = new DeviceState;
    return *s;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

bool spawnOpener(const std::string& program, const std::string& url) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // argv needs writable char pointers, so both strings are copied into locals that outlive the
    // spawn call.
    std::string arg0 = program;
    std::string arg1 = url;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so rc is what goes to strerror, not errno.
    if (rc != 0) {
        Log::warning("cannot start " + program + ": " + std::strerror(rc));
        return false;
    }
    // Counted before the reaper thread exists, so its decrement can't come first and
    // waitForOpeners can't miss an opener that has just started.
    DeviceState& s = state();
    {
        std::lock_guard lock(s.mutex);
        ++s.runningOpeners;
    }
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        DeviceState& s = state();
        std::lock_guard lock(s.mutex);
        --s.runningOpeners;
        s.openerExited.notify_all();
    }).detach();
    return true;
}

} // namespace

bool Device::isOpenableUrl(std::string_view url) {
    std::size_t schemeEnd = 0;
    if (startsWithNoCase(url, "https://"))
        schemeEnd = 8;
    else if (startsWithNoCase(url, "http://"))
        schemeEnd = 7;
    else
        return false;
    if (url.size() > 8192) return false;
    for (char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7f) return false;
    }
    const std::size_t hostEnd = url.find_first_of("/?#", schemeEnd);
    const std::string_view authority =
        url.substr(schemeEnd, hostEnd == std::string_view::npos ? url.npos : hostEnd - schemeEnd);
    const std::size_t at = authority.rfind('@');
    const std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
    return !host.empty() && host[0] != ':';
}

bool Device::openUrl(std::string_view url) {
    if (!isOpenableUrl(url)) {
        Log::warning("refused to open address: " + std::string(url.substr(0, 200)));
        return false;
    }
    DeviceState& s = state();
    std::string program;
    {
        // The opener name is copied out so that the process starts without the lock held. The
        // address is recorded first, so it stays in the list even if the opener then fails to
        // start.
        std::lock_guard lock(s.mutex);
        s.opened.emplace_back(url);
        if (s.headless) return true;
        program = s.opener;
    }
    return spawnOpener(program, std::string(url));
}

std::vector<std::string> Device::openedUrls() {
    DeviceState& s = state();
    std::lock_guard lock(s.mutex);
    return s.opened;
}

void Device::clearOpenedUrls() {
    DeviceState& s = state();
    std::lock_guard lock(s.mutex);
    s.opened.clear();
}

void Device::setHeadless(bool headless) {
    DeviceState& s = state();
    std::lock_guard lock(s.mutex);
    s.headless = headless;
}

bool Device::headless() {
    DeviceState& s = state();
    std::lock_guard lock(s.mutex);
    return s.headless;
}

void Device::setOpener(std::string program) {
    DeviceState& s = state();
    std::lock_guard lock(s.mutex);
    s.opener = std::move(program);
}

// Returns at once when no opener is running; otherwise each reaper's notification makes it check
// the count again.
bool Device::waitForOpeners(std::chrono::milliseconds timeout) {
    DeviceState& s = state();
    std::unique_lock lock(s.mutex);
    return s.openerExited.wait_for(lock, timeout, [&] { return s.runningOpeners == 0; });
}

void Device::requestQuit() {
    Application::requestQuit();
}

bool Device::quitRequested() {
    return Application::quitRequested();
}

void Device::setOrientation(ScreenOrientation orientation) {
    state().orientation.store(orientation);
}

ScreenOrientation Device::orientation() {
    return state().orientation.load();
}

// The count of running openers is left alone: their reapers will still decrement it, and zeroing
// it here would drive it negative.
void Device::reset() {
    DeviceState& s = state();
    {
        std::lock_guard lock(s.mutex);
        s.opened.clear();
        s.headless = true;
        s.opener = "xdg-open";
    }
    Application::resetQuit();
    s.orientation.store(ScreenOrientation::Landscape);
}

} // namespace talon
