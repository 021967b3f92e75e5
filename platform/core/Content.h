// The content folder and the files read from it. Content alone builds content paths
// (folder / kind / name + extension), so every reader agrees on where the folder is
// and on which names are allowed, and reads JSON files one way, with failures worded
// one way ("<path>: cannot be opened", "<path>: not valid JSON (...)").
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace talon {

class Content {
  public:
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
};

} // namespace talon
