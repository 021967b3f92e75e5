// Settings on arbitrary input: the part before the first NUL byte is a user settings
// file over the shipped defaults, each line after it a key=value override. Every key
// the defaults know must then read as its own type, and nothing may crash.
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/core/Log.h"
#include "platform/core/Settings.h"

using namespace talon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Log::capture().clear(); // the game keeps running: its log must not grow without end
    static const int fd = ::memfd_create("settings", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    static const Settings defaults = Settings::load(Settings::defaultsFile(), std::nullopt, {});
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t nul = input.find('\0');
    std::string_view file = input.substr(0, nul);
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, file.data(), file.size(), 0) != static_cast<ssize_t>(file.size()))
        std::abort();

    Settings s = defaults;
    s.loadUserFile(path);
    if (nul != std::string_view::npos) {
        std::string_view rest = input.substr(nul + 1);
        while (!rest.empty()) {
            std::size_t nl = rest.find('\n');
            s.applyOverride(rest.substr(0, nl));
            rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        }
    }
    for (const auto& [key, value] : defaults.values().items()) {
        if (value.is_number_integer()) {
            (void)s.getInt(key);
        } else if (value.is_number_float()) {
            if (!std::isfinite(s.getFloat(key))) std::abort();
        } else if (value.is_boolean()) {
            (void)s.getBool(key);
        } else if (value.is_string()) {
            (void)s.getString(key);
        }
    }
    return 0;
}
