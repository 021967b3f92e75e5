// Run settings in three layers: the defaults shipped in content/settings.json, then an
// optional user file (a JSON object), then key=value overrides from the command line.
// Each later layer replaces single keys of the earlier ones.
#pragma once
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talon {

class Settings {
  public:
    Settings() = default;
    Settings(const Settings&) = default;
    Settings& operator=(const Settings&) = default;
    ~Settings();

    // content/settings.json, under $TALON_CONTENT if set, else the build's content folder.
    static std::filesystem::path defaultsFile();

    // Defaults, then the user file (if given), then the overrides.
    static Settings load(const std::filesystem::path& defaults,
                         const std::optional<std::filesystem::path>& userFile,
                         const std::vector<std::string>& overrides);

    // Each returns false, with a log line, when its input is unusable; the values
    // stay as they were. A value of the wrong type for a key the defaults know is
    // dropped (with a log line) and the default stays.
    bool loadDefaults(const std::filesystem::path& file);
    bool loadUserFile(const std::filesystem::path& file);
    bool applyOverride(std::string_view keyEqualsValue);

    // Texts that spell the type are accepted too ("12", "true"), as overrides are text.
    std::string getString(std::string_view key, std::string_view def = {}) const;
    int getInt(std::string_view key, int def = 0) const;
    bool getBool(std::string_view key, bool def = false) const;
    float getFloat(std::string_view key, float def = 0.0f) const;
    bool has(std::string_view key) const;
    // Every key, unknown ones included (other parts of the engine add keys later).
    const nlohmann::json& values() const { return values_; }

    // The settings of this run, set by their owner (the app); may be null.
    static Settings* current();
    static void setCurrent(Settings* settings);

  private:
    static std::optional<nlohmann::json> readObject(const std::filesystem::path& file, const char* what);
    bool merge(const std::string& key, nlohmann::json value, const char* source);
    const nlohmann::json* find(std::string_view key) const;

    nlohmann::json values_ = nlohmann::json::object();
    nlohmann::json defaults_ = nlohmann::json::object();
};

} // namespace talon
