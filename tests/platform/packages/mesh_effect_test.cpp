/*
 * Checks that applying a skin changes the model and material of an object's renderers, including
 * those on its children, and reports how many it dressed.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/packages/MeshEffect.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ModelRenderer.h"

using namespace talon;

TEST(MeshEffectTest, ASkinWithAModelSwapsTheModelAndDressesEveryRenderer) {
    Engine engine;
    GameObject& bird = engine.createObject("Bird");
    auto& body = bird.addComponent<ModelRenderer>();
    body.model = "Bird";
    GameObject& tag = engine.createObject("Tag");
    tag.transform().setParent(&bird.transform());
    auto& marker = tag.addComponent<MeshRenderer>();
    MeshEffect& skin = engine.createObject("Skin").addComponent<MeshEffect>();
    skin.effect.Material.color = {0.2f, 0.4f, 0.6f, 1.0f};
    skin.model = "ShopBird2";
    // Two renderers: the bird's own model and the marker on its child.
    EXPECT_EQ(skin.apply(bird), 2);
    EXPECT_EQ(body.model, "ShopBird2");
    EXPECT_EQ(body.material.color, skin.effect.Material.color);
    EXPECT_EQ(marker.material.color, skin.effect.Material.color);
    // Without a model the skin leaves the shape alone.
    skin.model.clear();
    skin.effect.Material.color = glm::vec4(1.0f);
    // The effect is read when apply() is called, so a changed colour shows only after another
    // call.
    skin.apply(bird);
    EXPECT_EQ(body.model, "ShopBird2");
    EXPECT_EQ(body.material.color, glm::vec4(1.0f));
    // On the first mesh only: the body takes it, the marker keeps what it had.
    skin.effect.IsFirstMaterial = true;
    skin.effect.Material.color = {0.9f, 0.1f, 0.1f, 1.0f};
    EXPECT_EQ(skin.apply(bird), 1);
    EXPECT_EQ(body.material.color, skin.effect.Material.color);
    // White is left over from the call before, which shows that the marker was not touched.
    EXPECT_EQ(marker.material.color, glm::vec4(1.0f));
}
