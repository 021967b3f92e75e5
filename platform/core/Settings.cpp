/*
 * Layers settings from a defaults file, an optional user file and key=value overrides, a later
 * source replacing an earlier one. The defaults go in as they are; the other two pass through
 * merge(), which converts a value to the type of the default under its key or refuses it with a
 * log line. The typed getters convert again on reading and fall back to the caller's default. One
 * instance can be registered in the Services hub as the current one.
 */
#include "platform/core/Settings.h"

#include "platform/core/Services.h"

#include "platform/core/Content.h"
#include "platform/core/JsonText.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace talon {

using nlohmann::json;

namespace {

// Reads 7, 7.0 and "7" as 7. 7.5, "7 " and "+7" give nullopt: from_chars takes no plus sign, and
// the whole text must be used up.
std::optional<long long> asInteger(const json& v) {
    if (v.is_number_integer()) return v.get<long long>();
    if (v.is_number_float()) {
        double d = v.get<double>();
        // Below 9e15 a double still holds every whole number exactly, so the cast neither rounds
        // nor overflows.
        if (std::nearbyint(d) == d && std::abs(d) < 9e15) return static_cast<long long>(d);
        return std::nullopt;
    }
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        long long out = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        if (ec == std::errc() && end == s.data() + s.size() && !s.empty()) return out;
    }
    return std::nullopt;
}

std::optional<double> asNumber(const json& v) {
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        // strtod would skip leading spaces, so they are refused here; trailing ones fail the end
        // check below.
        if (s.empty() || std::isspace(static_cast<unsigned char>(s.front()))) return std::nullopt;
        char* end = nullptr;
        double d = std::strtod(s.c_str(), &end);
        // strtod accepts "inf" and "nan" and turns "1e999" into infinity; isfinite refuses all
        // three.
        if (end == s.c_str() + s.size() && std::isfinite(d)) return d;
    }
    return std::nullopt;
}

// Of the numbers, just the integers 0 and 1 count, so 2 and 1.0 give nullopt. Text is compared in
// lower case: "Yes" is true.
std::optional<bool> asBool(const json& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number_integer() && (v.get<long long>() == 0 || v.get<long long>() == 1))
        return v.get<long long>() == 1;
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        if (s == "true" || s == "1" || s == "yes" || s == "on") return true;
        if (s == "false" || s == "0" || s == "no" || s == "off") return false;
    }
    return std::nullopt;
}

// Outside text may not be valid UTF-8; the log shows it with replacement characters.
std::string shown(const json& v) {
    return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

const char* typeName(const json& v) {
    if (v.is_boolean()) return "boolean";
    // Tested before is_number(), which is true for integers too.
    if (v.is_number_integer()) return "whole number in the range of an int";
    if (v.is_number()) return "number";
    if (v.is_string()) return "text";
    if (v.is_object()) return "object";
    if (v.is_array()) return "list";
    return "value";
}

// The value in the type of the default, or nullopt when it does not read as one.
std::optional<json> coerce(const json& like, const json& value) {
    if (like.is_boolean()) {
        if (auto b = asBool(value)) return json(*b);
    } else if (like.is_number_integer()) {
        // Integer settings are read as int; a value past that range is refused here, where
        // it can still be reported, rather than turning into the default later.
        if (auto i = asInteger(value); i && *i >= INT_MIN && *i <= INT_MAX) return json(*i);
    } else if (like.is_number_float()) {
        if (auto d = asNumber(value)) return json(*d);
    } else if (like.is_null() || like.type() == value.type()) {
        // Nothing is converted here: a null default takes any value, while a text default refuses
        // the number 5.
        return value;
    }
    return std::nullopt;
}

} // namespace

std::filesystem::path Settings::defaultsFile() {
    return Content::defaultFolder() / "settings.json";
}

Settings Settings::load(const std::filesystem::path& defaults,
                        const std::optional<std::filesystem::path>& userFile,
                        const std::vector<std::string>& overrides) {
    Settings s;
    // Has to come first, because merge() checks values against the defaults. A file that cannot be
    // used is logged and loading goes on.
    s.loadDefaults(defaults);
    if (userFile) s.loadUserFile(*userFile);
    for (const auto& o : overrides)
        s.applyOverride(o);
    return s;
}

std::optional<json> Settings::readObject(const std::filesystem::path& file, const char* what) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Log::warning(logLine("settings: cannot read ", what, " ", file.string()));
        return std::nullopt;
    }
    JsonRead read = parseJson(in, /*allowComments=*/true);
    if (!read.ok) {
        Log::error(
            logLine("settings: ", what, " ", file.string(), " is malformed (", read.error, "); ignored"));
        return std::nullopt;
    }
    if (!read.value.is_object()) {
        Log::error(logLine("settings: ", what, " ", file.string(), " is not a JSON object; ignored"));
        return std::nullopt;
    }
    // A member of a local is not moved implicitly; without std::move the whole document would be
    // copied.
    return std::move(read.value);
}

bool Settings::loadDefaults(const std::filesystem::path& file) {
    auto obj = readObject(file, "defaults");
    if (!obj) return false;
    for (auto& [key, value] : obj->items()) {
        // defaults_ keeps the type that merge() checks against, while values_ is what later
        // sources overwrite and the getters read.
        defaults_[key] = value;
        values_[key] = value;
    }
    return true;
}

bool Settings::loadUserFile(const std::filesystem::path& file) {
    auto obj = readObject(file, "user file");
    if (!obj) return false;
    for (auto& [key, value] : obj->items())
        merge(key, value, "user file");
    return true;
}

// Splits at the first '=', so "a=b=c" sets a to "b=c". The value starts as text, and merge() turns
// "5" into 5 where the default is an integer.
bool Settings::applyOverride(std::string_view keyEqualsValue) {
    auto eq = keyEqualsValue.find('=');
    if (eq == std::string_view::npos || eq == 0) {
        Log::warning(logLine("settings: override \"", keyEqualsValue, "\" is not key=value; ignored"));
        return false;
    }
    return merge(std::string(keyEqualsValue.substr(0, eq)), json(std::string(keyEqualsValue.substr(eq + 1))),
                 "override");
}

bool Settings::merge(const std::string& key, json value, const char* source) {
    auto def = defaults_.find(key);
    if (def == defaults_.end()) {
        values_[key] = std::move(value); // not ours to judge: kept for whoever reads it
        return true;
    }
    // Refusal keeps the value set so far, not necessarily the default: after a user file's 5, an
    // override "abc" leaves 5.
    auto coerced = coerce(*def, value);
    if (!coerced) {
        Log::warning(logLine("settings: ", source, " value ", shown(value), " for \"", key, "\" is not a ",
                             typeName(*def), "; keeping ", shown(values_[key])));
        return false;
    }
    values_[key] = std::move(*coerced);
    return true;
}

// The result points into values_, so use it before the settings change.
const json* Settings::find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &*it;
}

bool Settings::has(std::string_view key) const {
    return find(key) != nullptr;
}

std::string Settings::getString(std::string_view key, std::string_view def) const {
    const json* v = find(key);
    if (!v) return std::string(def);
    if (v->is_string()) return v->get<std::string>();
    // Numbers and booleans come back as their JSON text, 5 as "5"; null, lists and objects give
    // def.
    if (v->is_boolean() || v->is_number()) return shown(*v);
    return std::string(def);
}

int Settings::getInt(std::string_view key, int def) const {
    const json* v = find(key);
    auto i = v ? asInteger(*v) : std::nullopt;
    // The range is checked again because merge() stores keys without a default unconverted;
    // 3000000000 under such a key gives def.
    return i && *i >= INT_MIN && *i <= INT_MAX ? static_cast<int>(*i) : def;
}

bool Settings::getBool(std::string_view key, bool def) const {
    const json* v = find(key);
    auto b = v ? asBool(*v) : std::nullopt;
    return b.value_or(def);
}

float Settings::getFloat(std::string_view key, float def) const {
    const json* v = find(key);
    auto d = v ? asNumber(*v) : std::nullopt;
    return d ? static_cast<float>(*d) : def;
}

// Clears the hub entry if it points here, so destroying another instance leaves the current one
// registered.
Settings::~Settings() {
    if (Services::hub().settings == this) Services::hub().settings = nullptr;
}

Settings* Settings::current() {
    return Services::hub().settings;
}
// The hub keeps the bare address, so the object must not move while registered.
void Settings::setCurrent(Settings* settings) {
    Services::hub().settings = settings;
}

} // namespace talon
