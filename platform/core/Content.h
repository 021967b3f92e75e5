// The content folder and the files read from it. Content alone builds content paths
// (folder / kind / name + extension), so every reader agrees on where the folder is
// and on which names are allowed, and reads files one way, with failures worded one
// way ("<path>: cannot be opened", "<path>: not valid JSON (...)", "<path>: larger
// than N bytes"). Parsed JSON files are cached: a file read again costs a look at its
// size and time unless it changed on disk.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace talon {

class Content {
  public:
    // The largest image file (sprite, ad creative) that is read.
    static constexpr std::size_t kMaxImageBytes = 32u << 20;
    // $TALON_CONTENT when set and not empty, else the build's content folder.
    static std::filesystem::path defaultFolder();
    // The running engine's content folder, or the default one without an engine.
    static std::filesystem::path folder();
    // A name that may become a file name inside the folder: not empty, no separators,
    // no "..", no control characters.
    static bool plainName(std::string_view name);
    // folder() / kind / (name + extension); empty when the name is not plain.
    static std::filesystem::path file(std::string_view kind, std::string_view name,
                                      std::string_view extension = ".json");
    // Reads and parses a JSON file; on failure error says why, naming the path.
    static std::optional<nlohmann::json> readJson(const std::filesystem::path& path, std::string& error);
    // The same through the cache, shared by every reader; nullptr on failure. Safe to
    // call from a loading thread.
    static std::shared_ptr<const nlohmann::json> json(const std::filesystem::path& path, std::string& error);
    // A whole file, refused when larger than maxBytes.
    static std::optional<std::vector<std::uint8_t>> readBytes(const std::filesystem::path& path,
                                                              std::size_t maxBytes, std::string& error);
    // Forgets every cached file (tests that rewrite files within one clock tick).
    static void clearCache();
    // How many files the cache holds, and how many reads it answered without parsing.
    struct CacheStats {
        std::size_t files = 0;
        std::uint64_t hits = 0;
    };
    static CacheStats cacheStats();
};

} // namespace talon
