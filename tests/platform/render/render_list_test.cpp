// The renderer draws from the render list: each enabled renderer on an active object
// once, whatever came and went before.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ModelRenderer.h"
#include "platform/render/RenderList.h"
#include "platform/render/RenderSettings.h"

using namespace talon;

namespace {

// What a full scan of the objects finds: the list must hold exactly these.
template <typename T> void expectSameAs(const Engine& engine, const std::vector<T*>& list) {
    // The scan goes over the engine's objects rather than the list's own bookkeeping, so a missed
    // add or remove shows up as a difference.
    std::vector<T*> scanned;
    for (T* r : engine.findObjectsOfType<T>())
        if (r->enabled()) scanned.push_back(r);
    // Sorting copies by address makes the order irrelevant, while a missing, extra or doubled
    // entry still fails the comparison.
    std::vector<T*> held = list;
    std::sort(scanned.begin(), scanned.end());
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, scanned);
}

TEST(RenderListTest, HoldsTheEnabledRenderersOfActiveObjectsThroughChanges) {
    Engine engine;
    Json doc = Json::parse(R"({"name": "L", "objects": [
      {"name": "Group", "children": [
        {"name": "A", "components": [{"type": "MeshRenderer"}]},
        {"name": "B", "components": [{"type": "MeshRenderer", "mesh": "Sphere"}, {"type": "ModelRenderer"}]}]},
      {"name": "C", "components": [{"type": "MeshRenderer"}]},
      {"name": "Off", "active": false, "components": [{"type": "MeshRenderer"}]}
    ]})");
    ASSERT_TRUE(engine.scenes().loadSceneFromJson(doc, "L"));
    RenderList& list = engine.system<RenderList>();
    auto check = [&](std::size_t meshes, std::size_t models) {
        EXPECT_EQ(list.meshes().size(), meshes);
        EXPECT_EQ(list.models().size(), models);
        expectSameAs(engine, list.meshes());
        expectSameAs(engine, list.models());
    };
    // Meshes on A, B and C make 3, Off is inactive and does not count, and B carries the one
    // model.
    check(3, 1);

    auto* a = engine.findByPath("Group/A")->getComponent<MeshRenderer>();
    a->setEnabled(false);
    check(2, 1);
    engine.findByPath("Group")->setActive(false); // B's two go with their parent
    check(1, 0);
    engine.findByPath("Off")->setActive(true);
    engine.findByPath("Group")->setActive(true);
    a->setEnabled(true);
    // A, B, C and the newly activated Off make 4 meshes, and B's model is back with its parent.
    check(4, 1);

    // Removal: the first and a middle one, then a renderer added at run time.
    engine.destroy(*engine.findByPath("Group/A"));
    engine.destroy(*engine.findByPath("Group/B")->getComponent<ModelRenderer>());
    // The lists are checked after a frame has run, once the destroyed object and component are
    // gone. B, C and Off keep their meshes.
    engine.runFrame(1.0f / 60.0f);
    check(3, 0);
    // No frame runs between the add and the check, so a new renderer has to be listed at once.
    engine.findByPath("C")->addComponent<ModelRenderer>();
    check(3, 1);
    engine.scenes().loadSceneFromJson(Json::parse(R"({"name": "Empty", "objects": []})"), "Empty");
    check(0, 0);
}

TEST(RenderListTest, TheFirstEnabledRenderSettingsIsTheLook) {
    Engine engine;
    Json doc = Json::parse(R"({"name": "S", "objects": [
      {"name": "First", "components": [{"type": "RenderSettings", "fog": false}]},
      {"name": "Second", "components": [{"type": "RenderSettings", "fogDensity": 0.5}]}
    ]})");
    ASSERT_TRUE(engine.scenes().loadSceneFromJson(doc, "S"));
    auto* first = engine.findByPath("First")->getComponent<RenderSettings>();
    auto* second = engine.findByPath("Second")->getComponent<RenderSettings>();
    // First has its fog switched off and is still the look: being enabled decides, not what the
    // fields hold.
    EXPECT_EQ(&RenderSettings::active(), first);
    first->setEnabled(false);
    EXPECT_EQ(&RenderSettings::active(), second);
    engine.destroy(*engine.findByPath("Second"));
    engine.runFrame(1.0f / 60.0f);
    // First is disabled and Second destroyed, so active() has to refer to some other settings. The
    // pointers are compared as addresses here and not followed.
    EXPECT_NE(&RenderSettings::active(), second);
    EXPECT_NE(&RenderSettings::active(), first);
}

} // namespace
