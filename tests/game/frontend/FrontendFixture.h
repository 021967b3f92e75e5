// One run of the shipped game for the front end's tests: the build's content, a fresh
// temporary data folder (a fresh install), and helpers to reach objects by path.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/net/Device.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Button.h"

namespace talon::test {

struct Game {
    std::unique_ptr<Runtime> rt;

    // before runs on the fresh install before the scene opens (stored keys, settings).
    explicit Game(const std::string& scene = {}, const std::function<void(Runtime&)>& before = {},
                  std::vector<std::string> settings = {}) {
        Device::reset();
        RuntimeOptions o = RuntimeOptions::forTests();
        o.settingsOverrides = std::move(settings);
        rt = std::make_unique<Runtime>(o);
        if (before) before(*rt);
        EXPECT_TRUE(rt->start(scene));
        EXPECT_EQ(rt->engine().scenes().lastLoadErrors(), 0u);
    }
    ~Game() { Device::reset(); }

    GameObject* find(const std::string& path) const { return rt->engine().findByPath(path); }
    GameObject& obj(const std::string& path) const {
        GameObject* go = find(path);
        if (!go) ADD_FAILURE() << "no object " << path;
        return go ? *go : rt->engine().createObject("missing " + path);
    }
    template <typename T> T& get(const std::string& path) const {
        T* c = obj(path).getComponent<T>();
        if (!c) ADD_FAILURE() << path << " has no " << T::staticTypeName;
        return *c;
    }
    bool active(const std::string& path) const { return obj(path).activeInHierarchy(); }
    // Clicks a button as a touch does: only when it is shown and interactable.
    bool click(const std::string& path) const {
        auto* b = obj(path).getComponent<ui::Button>();
        return b && b->click();
    }
    std::string scene() const { return rt->engine().scenes().activeSceneName(); }
    // Frames until the scene is active; the unscaled seconds it took, or -1.
    double untilScene(const std::string& name, double maxSeconds = 15.0) const {
        double start = rt->engine().time().unscaledTime;
        for (int f = 0; f < rt->framesFor(maxSeconds); ++f) {
            if (scene() == name) return rt->engine().time().unscaledTime - start;
            rt->step(1);
        }
        return scene() == name ? rt->engine().time().unscaledTime - start : -1.0;
    }
};

} // namespace talon::test
