// The content folder of the running engine (or the default one without an engine).
#pragma once
#include <cstdlib>
#include <filesystem>

#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"

namespace talon::detail {

inline std::filesystem::path contentFolder() {
    if (Engine* e = Engine::currentOrNull()) return e->scenes().contentDir();
    const char* content = std::getenv("TALON_CONTENT");
    return content && *content ? content : TALON_CONTENT_DIR;
}

} // namespace talon::detail
