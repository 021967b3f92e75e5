// A fingerprint of the game state, for checking that a replay runs as the recorded
// game did: the clock, the registered fields of every live component, every object's
// activity and transform, the coins and the saved keys. Two runs that agree on it agree
// on everything the game keeps that the driver can read.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace talon {

class Runtime;

struct StateDigest {
    std::uint64_t value = 0;
    // The same in parts ("clock", "objects", "coins", "prefs" and one per component
    // type), so that a difference can be traced to what differs.
    std::map<std::string, std::uint64_t> parts;

    static StateDigest of(Runtime& runtime);
    // 16 hexadecimal digits.
    static std::string hex(std::uint64_t value);
};

// The version of a content folder: a hash of every file's relative path and bytes.
std::string contentVersion(const std::filesystem::path& contentDir);

} // namespace talon
