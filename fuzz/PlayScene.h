// The play scene cut down to the objects a fuzz target works on: each kept path is a
// root ("AdsSequence") or an object under one ("Canvas/PromoPopup"), which keeps that
// root and the objects on the way with only the named children. Loaded in the play
// scene's place, it is the play scene to the game (its name and build position), and
// each frame runs the objects under test without the rest of the level.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"

namespace talon {

namespace fuzzdetail {

// The object with only the children on the paths (each split into names); a path that
// ends at the object keeps it whole.
inline Json keepPaths(const Json& object, const std::vector<std::vector<std::string>>& paths,
                      std::size_t depth) {
    for (const auto& p : paths)
        if (p.size() == depth + 1) return object;
    Json out = object;
    out["children"] = Json::array();
    if (!object.contains("children")) return out;
    for (const Json& child : object["children"]) {
        std::vector<std::vector<std::string>> below;
        for (const auto& p : paths)
            if (p.size() > depth + 1 && child.value("name", "") == p[depth + 1]) below.push_back(p);
        if (!below.empty()) out["children"].push_back(keepPaths(child, below, depth + 1));
    }
    return out;
}

} // namespace fuzzdetail

inline Json playSceneWith(const SceneManager& scenes, const std::vector<std::string>& keep) {
    std::ifstream in(scenes.contentDir() + "/scenes/GamePlay.json", std::ios::binary);
    Json scene = Json::parse(in, nullptr, false);
    if (!scene.is_object() || !scene.contains("objects")) std::abort();
    std::vector<std::vector<std::string>> paths;
    for (const std::string& k : keep) {
        std::vector<std::string> parts;
        for (std::size_t from = 0;;) {
            std::size_t slash = k.find('/', from);
            parts.push_back(k.substr(from, slash - from));
            if (slash == std::string::npos) break;
            from = slash + 1;
        }
        paths.push_back(std::move(parts));
    }
    Json objects = Json::array();
    std::vector<std::string> found;
    for (const Json& root : scene["objects"]) {
        std::vector<std::vector<std::string>> here;
        for (const auto& p : paths)
            if (root.value("name", "") == p[0]) here.push_back(p);
        if (here.empty()) continue;
        objects.push_back(fuzzdetail::keepPaths(root, here, 0));
        found.push_back(here.front()[0]);
    }
    for (const auto& p : paths)
        if (std::find(found.begin(), found.end(), p[0]) == found.end())
            std::abort(); // a kept root is gone from the play scene: the target must follow it
    scene["objects"] = std::move(objects);
    return scene;
}

} // namespace talon
