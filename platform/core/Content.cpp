/*
 * Builds paths to content files and reads them as JSON or raw bytes, reporting a failure through
 * an error text and an empty result. Parsed documents are kept in one cache for the process, found
 * by path and used again while the file's time and size are unchanged. A single mutex guards the
 * cache but is not held during parsing, and callers share documents that they cannot modify.
 */
#include "platform/core/Content.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <unordered_map>

#include "platform/core/Engine.h"
#include "platform/core/JsonText.h"
#include "platform/core/SceneManager.h"

namespace talon {

std::filesystem::path Content::defaultFolder() {
    const char* env = std::getenv("TALON_CONTENT");
    // The environment variable goes before the built-in folder; set but empty, it counts as not
    // set.
    if (env && *env) return env;
#ifdef TALON_CONTENT_DIR
    return TALON_CONTENT_DIR;
#else
    return "content";
#endif
}

std::filesystem::path Content::folder() {
    // A running engine's own folder wins, so the answer can change once an engine exists.
    if (Engine* e = Engine::currentOrNull()) return e->scenes().contentDir();
    return defaultFolder();
}

bool Content::plainName(std::string_view name) {
    // A name is one path element: "menu.v2" passes, while "a/b" and also "a..b" are refused.
    if (name.empty() || name.find('/') != std::string_view::npos ||
        name.find('\\') != std::string_view::npos || name.find("..") != std::string_view::npos)
        return false;
    // Read as unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and count as control
    // characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

std::filesystem::path Content::file(std::string_view kind, std::string_view name,
                                    std::string_view extension) {
    // A refused name gives an empty path, which callers can test for.
    if (!plainName(name)) return {};
    // The extension brings its own dot: "scenes", "menu" and ".json" give scenes/menu.json in the
    // folder.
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

namespace {

struct CachedFile {
    std::filesystem::file_time_type time;
    std::uintmax_t size = 0;
    std::shared_ptr<const nlohmann::json> doc;
};

struct FileCache {
    std::mutex mutex;
    std::unordered_map<std::string, CachedFile> files;
    std::uint64_t hits = 0;
};

FileCache& fileCache() {
    static FileCache c;
    return c;
}

} // namespace

std::shared_ptr<const nlohmann::json> Content::json(const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    // Time and size are taken before the file is read. If it changes during parsing, the entry
    // carries the old stamp and the next call reads it again.
    auto time = std::filesystem::last_write_time(path, ec);
    auto size = ec ? 0 : std::filesystem::file_size(path, ec);
    if (ec) {
        error = path.string() + ": cannot be opened";
        return nullptr;
    }
    // Normalised as text only: "a/./b.json" and "a/b.json" share an entry, but a relative and an
    // absolute path to one file do not.
    const std::string key = path.lexically_normal().string();
    FileCache& c = fileCache();
    {
        std::lock_guard lock(c.mutex);
        auto it = c.files.find(key);
        if (it != c.files.end() && it->second.time == time && it->second.size == size) {
            ++c.hits;
            return it->second.doc;
        }
    }
    // Parsed outside the lock: a loading thread does not hold up the frame.
    auto doc = readJson(path, error);
    if (!doc) return nullptr;
    auto shared = std::make_shared<const nlohmann::json>(std::move(*doc));
    std::lock_guard lock(c.mutex);
    // Two threads that miss together both parse, and the later one's document stays in the cache.
    // Holders of a replaced document keep it alive through their shared pointer.
    c.files[key] = CachedFile{time, size, shared};
    return shared;
}

std::optional<std::vector<std::uint8_t>> Content::readBytes(const std::filesystem::path& path,
                                                            std::size_t maxBytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path.string() + ": cannot be opened";
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    auto size = static_cast<std::streamoff>(in.tellg());
    // Checked before the buffer is made, so an oversized file costs no memory; a file of exactly
    // maxBytes is accepted.
    if (size < 0 || static_cast<std::uint64_t>(size) > maxBytes) {
        error = path.string() + ": larger than " + std::to_string(maxBytes) + " bytes";
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    // A file that shrank after it was measured ends the read early and is an error, not a partly
    // filled result. An empty file succeeds with no bytes.
    if (!in) {
        error = path.string() + ": cannot be read";
        return std::nullopt;
    }
    return bytes;
}

void Content::clearCache() {
    FileCache& c = fileCache();
    std::lock_guard lock(c.mutex);
    // Documents already handed out stay valid; only the cache lets go of them.
    c.files.clear();
    c.hits = 0;
}

Content::CacheStats Content::cacheStats() {
    FileCache& c = fileCache();
    std::lock_guard lock(c.mutex);
    // Gives the number of cached files and the hits since the last clear.
    return {c.files.size(), c.hits};
}

} // namespace talon
