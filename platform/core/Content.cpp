#include "platform/core/Content.h"

#include <cstdlib>
#include <fstream>

#include "platform/core/Engine.h"
#include "platform/core/JsonText.h"
#include "platform/core/SceneManager.h"

namespace talon {

std::filesystem::path Content::defaultFolder() {
    const char* env = std::getenv("TALON_CONTENT");
    if (env && *env) return env;
#ifdef TALON_CONTENT_DIR
    return TALON_CONTENT_DIR;
#else
    return "content";
#endif
}

std::filesystem::path Content::folder() {
    if (Engine* e = Engine::currentOrNull()) return e->scenes().contentDir();
    return defaultFolder();
}

bool Content::plainName(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos ||
        name.find('\\') != std::string_view::npos || name.find("..") != std::string_view::npos)
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

std::filesystem::path Content::file(std::string_view kind, std::string_view name,
                                    std::string_view extension) {
    if (!plainName(name)) return {};
    return folder() / kind / (std::string(name) + std::string(extension));
}

std::optional<nlohmann::json> Content::readJson(const std::filesystem::path& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path.string() + ": cannot be opened";
        return std::nullopt;
    }
    JsonRead read = parseJson(in);
    if (!read.ok) {
        error = path.string() + ": not valid JSON (" + read.error + ")";
        return std::nullopt;
    }
    return std::move(read.value);
}

} // namespace talon
