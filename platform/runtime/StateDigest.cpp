#include "platform/runtime/StateDigest.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string_view>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Transform.h"
#include "platform/runtime/Driver.h"
#include "platform/runtime/Runtime.h"
#include "platform/store/CurrencyStore.h"
#include "platform/store/PreferenceStore.h"

namespace talon {

namespace {

// 64-bit FNV-1a: fast, and the same on every machine.
struct Hash {
    std::uint64_t h = 14695981039346656037ull;
    void text(std::string_view s) {
        for (unsigned char c : s) {
            h ^= c;
            h *= 1099511628211ull;
        }
        // A separator, so that "ab"+"c" and "a"+"bc" differ.
        h ^= 0xff;
        h *= 1099511628211ull;
    }
    void json(const Json& v) { text(v.dump(-1, ' ', false, Json::error_handler_t::replace)); }
};

Json floats(const float* v, int n) {
    Json a = Json::array();
    for (int i = 0; i < n; ++i)
        a.push_back(static_cast<double>(v[i]));
    return a;
}

} // namespace

StateDigest StateDigest::of(Runtime& rt) {
    Engine& engine = rt.engine();
    std::map<std::string, Hash, std::less<>> parts;
    const TimeState& t = engine.time();
    Hash& clock = parts["clock"];
    clock.json(Json{t.frameCount, t.time, t.unscaledTime, static_cast<double>(t.timeScale)});
    clock.text(engine.scenes().activeSceneName());

    Hash& objects = parts["objects"];
    const Registry& registry = Registry::instance();
    for (const auto& owned : engine.objects()) {
        const GameObject& go = *owned;
        if (!go.isLive() || go.isRemoving()) continue;
        std::string path = go.path();
        const Transform& tr = go.transform();
        glm::vec3 at = tr.localPosition(), scale = tr.localScale();
        glm::quat q = tr.localRotation();
        objects.text(path);
        objects.json(Json{go.activeSelf(), go.tag(), go.layer(), floats(&at[0], 3), floats(&q[0], 4),
                         floats(&scale[0], 3)});
        for (const auto& c : go.components()) {
            if (c->isRemoving()) continue;
            const TypeInfo* type = registry.typeOf(*c);
            if (!type) continue;
            Hash& h = parts.try_emplace(type->name).first->second;
            h.text(path);
            for (const FieldInfo* f : registry.fields(*type)) {
                h.text(f->name);
                h.json(f->get(*c, WriteContext{}));
            }
        }
    }

    parts["coins"].text(std::to_string(rt.currency().balance(CurrencyStore::coins)));
    Hash& prefs = parts["prefs"];
    for (const auto& [key, value] : rt.prefs().entries()) {
        prefs.text(key);
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::string>)
                    prefs.text("s" + v);
                else if constexpr (std::is_same_v<V, int>)
                    prefs.text("i" + std::to_string(v));
                else
                    prefs.json(Json(static_cast<double>(v)));
            },
            value);
    }

    StateDigest d;
    Hash all;
    for (const auto& [name, h] : parts) {
        d.parts[name] = h.h;
        all.text(name);
        all.text(hex(h.h));
    }
    d.value = all.h;
    return d;
}

std::string StateDigest::hex(std::uint64_t value) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(value));
    return buf;
}

std::string contentVersion(const std::filesystem::path& contentDir) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(contentDir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    std::sort(files.begin(), files.end());
    Hash h;
    std::vector<char> buf(1 << 16);
    for (const fs::path& f : files) {
        h.text(fs::relative(f, contentDir, ec).generic_string());
        std::ifstream in(f, std::ios::binary);
        Hash bytes;
        while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0)
            bytes.text(std::string_view(buf.data(), static_cast<std::size_t>(in.gcount())));
        h.text(StateDigest::hex(bytes.h));
    }
    return StateDigest::hex(h.h);
}

} // namespace talon
