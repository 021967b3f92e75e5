/*
 * Reduces a running game to a 64-bit fingerprint, so that two runs can be compared without storing
 * their whole state. StateDigest::of feeds the clock, the object tree, the registered component
 * fields, the coins and the preferences into separate hashes, one per named part, and then hashes
 * those into a single value; the parts let a mismatch be traced to its source. contentVersion uses
 * the same Hash to fingerprint a folder of files. Recorded digests are compared with fresh ones,
 * so a change to what is hashed, or in which order, makes older recordings differ.
 */
#include "platform/runtime/StateDigest.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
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
    // Feeds the eight bytes lowest first by shifting, so the result does not depend on the
    // machine's byte order: 0x0102 goes in as 02, 01 and six zeros.
    void word(std::uint64_t w) {
        for (int i = 0; i < 8; ++i) {
            h ^= (w >> (8 * i)) & 0xff;
            h *= 1099511628211ull;
        }
    }
    // Walks the value: numbers by their bits, so that no float is ever formatted.
    void json(const Json& v) {
        // The type goes in first, otherwise true and the integer 1 would hash alike. For null it
        // is all that goes in.
        word(static_cast<std::uint64_t>(v.type()));
        switch (v.type()) {
        case Json::value_t::object:
            // The size marks where a nested value ends: without it [[1],2] and [[1,2]] would feed
            // the same sequence.
            word(v.size());
            for (auto it = v.begin(); it != v.end(); ++it) {
                text(it.key());
                json(it.value());
            }
            break;
        case Json::value_t::array:
            word(v.size());
            for (const Json& e : v)
                json(e);
            break;
        case Json::value_t::string:
            text(v.get_ref<const std::string&>());
            break;
        case Json::value_t::boolean:
            word(v.get<bool>() ? 1 : 0);
            break;
        case Json::value_t::number_integer:
            word(static_cast<std::uint64_t>(v.get<std::int64_t>()));
            break;
        case Json::value_t::number_unsigned:
            word(v.get<std::uint64_t>());
            break;
        case Json::value_t::number_float: {
            double d = v.get<double>();
            std::uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            word(d == 0.0 ? 0 : bits); // -0 and 0 alike
            break;
        }
        default:
            break;
        }
    }
};

// Widening a float to double is exact, so values that differ as floats still differ in the hash.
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
    // References into the map stay valid as more parts are added, since std::map does not move its
    // elements. Known::part relies on this too.
    Hash& clock = parts["clock"];
    clock.json(Json{t.frameCount, t.time, t.unscaledTime, static_cast<double>(t.timeScale)});
    clock.text(engine.scenes().activeSceneName());

    Hash& objects = parts["objects"];
    const Registry& registry = Registry::instance();
    // Per component type name: its registered type and fields, looked up once.
    struct Known {
        const TypeInfo* type = nullptr;
        std::vector<const FieldInfo*> fields;
        Hash* part = nullptr;
    };
    std::map<std::string, Known, std::less<>> known;
    // Objects in hierarchy order, scene by scene; a path stands for each, built as the walk goes.
    std::vector<std::string> path;
    std::function<void(const GameObject&)> visit = [&](const GameObject& go) {
        // Returns before the name is pushed, so path stays balanced with the pop at the end. The
        // object's children are skipped with it. Inactive objects are still walked, and their
        // active flag is hashed.
        if (!go.isLive() || go.isRemoving()) return;
        path.push_back(go.name());
        std::string where;
        for (const std::string& p : path)
            where += (where.empty() ? "" : "/") + p;
        const Transform& tr = go.transform();
        glm::vec3 at = tr.localPosition(), scale = tr.localScale();
        glm::quat q = tr.localRotation();
        objects.text(where);
        objects.json(Json{go.activeSelf(), go.tag(), go.layer(), floats(&at[0], 3), floats(&q[0], 4),
                          floats(&scale[0], 3)});
        for (const auto& c : go.components()) {
            // A component on its way out is left out, as such objects are above.
            if (c->isRemoving()) continue;
            auto it = known.find(c->typeName());
            if (it == known.end()) {
                // An unregistered type is remembered with a null type, so the registry is not
                // asked again, and its components add nothing to the digest.
                Known k;
                k.type = registry.typeOf(*c);
                if (k.type) {
                    k.fields = registry.fields(*k.type);
                    k.part = &parts.try_emplace(k.type->name).first->second;
                }
                it = known.emplace(std::string(c->typeName()), std::move(k)).first;
            }
            if (!it->second.type) continue;
            Hash& h = *it->second.part;
            // Components of one type share a hash, so the object's path goes in ahead of the
            // fields to tie the values to their owner.
            h.text(where);
            for (const FieldInfo* f : it->second.fields) {
                h.text(f->name);
                h.json(f->get(*c, WriteContext{}));
            }
        }
        // Children follow in their order under the parent, so a changed sibling order changes the
        // digest.
        for (const Transform* child : tr.children())
            visit(child->gameObject());
        path.pop_back();
    };
    for (const auto& scene : engine.loadedScenes()) {
        // Marks the start of each scene, so an object that moves to another scene changes the
        // digest even when its path stays the same.
        objects.text("scene " + scene->name);
        for (const GameObject* root : scene->roots)
            visit(*root);
    }

    parts["coins"].text(std::to_string(rt.currency().balance(CurrencyStore::coins)));
    Hash& prefs = parts["prefs"];
    for (const auto& [key, value] : rt.prefs().entries()) {
        prefs.text(key);
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                // The prefix keeps types apart: the text "5" goes in as s5 and the integer 5 as
                // i5. Floats go through json, which hashes their bits.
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
    // The map is sorted by name, so the total does not depend on which component type the walk met
    // first. Names are hashed as well, so a part that appears or disappears changes the total.
    for (const auto& [name, h] : parts) {
        d.parts[name] = h.h;
        all.text(name);
        all.text(hex(h.h));
    }
    d.value = all.h;
    return d;
}

std::string StateDigest::hex(std::uint64_t value) {
    // Sixteen digits, zero-padded, and the terminating null.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(value));
    return buf;
}

// Hashes each file's relative path and contents, so a renamed, added or edited file gives another
// version, while moving the whole folder does not.
std::string contentVersion(const std::filesystem::path& contentDir) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(contentDir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    // Directory iteration has no fixed order; without the sort the same content could give
    // different versions.
    std::sort(files.begin(), files.end());
    Hash h;
    // The buffer size is part of the result, because text adds a separator after each chunk:
    // another size would change the version of files that then split differently.
    std::vector<char> buf(1 << 16);
    for (const fs::path& f : files) {
        h.text(fs::relative(f, contentDir, ec).generic_string());
        std::ifstream in(f, std::ios::binary);
        Hash bytes;
        // The last, partly filled read fails but still delivers bytes, which is why gcount is
        // checked: 70000 bytes come as 65536 and then 4464.
        while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0)
            bytes.text(std::string_view(buf.data(), static_cast<std::size_t>(in.gcount())));
        h.text(StateDigest::hex(bytes.h));
    }
    return StateDigest::hex(h.h);
}

} // namespace talon
