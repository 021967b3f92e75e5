// Where the UI lies on the screen, and touches working its buttons and sliders.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Screen.h"
#include "platform/input/ScriptedInputSource.h"
#include "platform/render/Camera.h"
#include "platform/render/UiLayout.h"
#include "platform/render/UiPointer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Slider.h"

using namespace talon;

namespace {

// A 1280 x 720 screen: a Play button top left, a Quit button that is not interactable,
// a volume slider, a shield image over the Shop button, and a second canvas drawn on
// top whose Pause button covers the Play button's right half.
const char* sceneJson = R"({"name": "Menu", "objects": [
  {"name": "Top", "components": [{"type": "Canvas", "sortingOrder": 5}], "children": [
    {"name": "Pause", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
       "anchoredPosition": [150, 20], "sizeDelta": [100, 60]},
      {"type": "Image"}, {"type": "Button"}]}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Play", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
       "anchoredPosition": [20, 20], "sizeDelta": [200, 60]},
      {"type": "Image"}, {"type": "Button"}],
     "children": [{"name": "Label", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      {"type": "Text", "text": "Play"}]}]},
    {"name": "Quit", "components": [
      {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
       "anchoredPosition": [-20, -20], "sizeDelta": [200, 60]},
      {"type": "Image"}, {"type": "Button", "interactable": false}]},
    {"name": "Volume", "components": [
      {"type": "RectTransform", "anchoredPosition": [0, 0], "sizeDelta": [400, 40]},
      {"type": "Image"}, {"type": "Slider", "minValue": 0, "maxValue": 10}]},
    {"name": "Shop", "components": [
      {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
       "anchoredPosition": [20, -20], "sizeDelta": [200, 60]},
      {"type": "Image"}, {"type": "Button"}]},
    {"name": "Shield", "components": [
      {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
       "anchoredPosition": [20, -20], "sizeDelta": [100, 60]},
      {"type": "Image", "color": [0, 0, 0, 0.5]}]}
  ]}
]})";

class UiPointerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Screen::setSize(1280, 720);
        input = &engine.system<InputSystem>();
        script = &input->scripted();
        engine.system<UiPointer>();
        ASSERT_TRUE(engine.scenes().loadSceneFromJson(Json::parse(sceneJson), "Menu"));
        for (const char* name : {"Play", "Quit", "Shop", "Pause"})
            button(name).onClick.addListener([this, name] { clicks.push_back(name); });
    }
    ui::Button& button(const char* name) { return *engine.findByName(name)->getComponent<ui::Button>(); }
    void frame() { engine.runFrame(1.0f / 60.0f); }
    void tap(glm::vec2 at) {
        script->touch(at, TouchPhase::Began);
        frame();
        script->touch(at, TouchPhase::Ended);
        frame();
    }

    Engine engine;
    InputSystem* input = nullptr;
    ScriptedInputSource* script = nullptr;
    std::vector<std::string> clicks;
};

TEST_F(UiPointerTest, ScreenLayoutMatchesTheRectTransforms) {
    std::vector<UiItem> items = UiLayout::build(engine, {1280, 720}, nullptr);
    auto rectOf = [&](const char* name) {
        for (const UiItem& i : items)
            if (i.object->name() == name) return i.rect;
        ADD_FAILURE() << name << " not laid out";
        return ui::Rect{};
    };
    EXPECT_EQ(rectOf("Play"), (ui::Rect{20, 20, 200, 60}));
    EXPECT_EQ(rectOf("Label"), (ui::Rect{20, 20, 200, 60}));
    EXPECT_EQ(rectOf("Quit"), (ui::Rect{1060, 640, 200, 60}));
    EXPECT_EQ(rectOf("Volume"), (ui::Rect{440, 340, 400, 40}));
    for (const UiItem& i : items)
        if (auto* rt = i.object->getComponent<ui::RectTransform>())
            EXPECT_EQ(i.rect, rt->screenRect({1280, 720}));
    // The canvas with the higher sorting order comes last (on top).
    EXPECT_EQ(items.back().object->name(), "Pause");

    // Inactive objects are not laid out, nor is anything under a switched-off canvas.
    engine.findByName("Quit")->setActive(false);
    engine.findByName("Canvas")->getComponent<ui::Canvas>()->setEnabled(false);
    items = UiLayout::build(engine, {1280, 720}, nullptr);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].object->name(), "Pause");
}

TEST_F(UiPointerTest, TouchesClickWhatTheyBeganAndEndedOn) {
    tap({60, 50}); // Play, left of the Pause button
    EXPECT_EQ(clicks, (std::vector<std::string>{"Play"}));
    tap({200, 50}); // Pause lies on top of Play here
    EXPECT_EQ(clicks, (std::vector<std::string>{"Play", "Pause"}));

    // Began on Play, ended elsewhere: no click.
    script->touch({60, 50}, TouchPhase::Began);
    frame();
    script->touch({60, 50}, TouchPhase::Moved);
    frame();
    script->touch({600, 500}, TouchPhase::Ended);
    frame();
    EXPECT_EQ(clicks.size(), 2u);

    // Not interactable: the touch is taken and nothing happens; switched back on, it clicks.
    tap({1100, 660});
    EXPECT_EQ(clicks.size(), 2u);
    button("Quit").interactable = true;
    tap({1100, 660});
    EXPECT_EQ(clicks.back(), "Quit");

    // The shield image takes the touch on the left of Shop; its right half is open.
    tap({60, 680});
    EXPECT_EQ(clicks.back(), "Quit");
    tap({200, 680});
    EXPECT_EQ(clicks.back(), "Shop");
    engine.findByName("Shield")->getComponent<ui::Image>()->raycastTarget = false;
    tap({60, 680});
    EXPECT_EQ(clicks.size(), 5u);
    EXPECT_EQ(clicks.back(), "Shop");
}

TEST_F(UiPointerTest, SliderFollowsTheFingerAndShowsPressed) {
    auto& slider = *engine.findByName("Volume")->getComponent<ui::Slider>();
    auto& pointer = *engine.findSystem<UiPointer>();
    script->touch({540, 360}, TouchPhase::Began); // a quarter along 440..840
    frame();
    EXPECT_NEAR(slider.value(), 2.5f, 1e-4f);
    EXPECT_EQ(pointer.pressed(), &slider);
    script->touch({1000, 100}, TouchPhase::Moved); // dragged past the end, off the slider
    frame();
    EXPECT_NEAR(slider.value(), 10.0f, 1e-4f);
    script->touch({1000, 100}, TouchPhase::Ended);
    frame();
    EXPECT_EQ(pointer.pressed(), nullptr);
    // A drag that began elsewhere does not move it.
    script->touch({100, 400}, TouchPhase::Began);
    frame();
    script->touch({600, 360}, TouchPhase::Moved);
    frame();
    EXPECT_NEAR(slider.value(), 10.0f, 1e-4f);
}

TEST(UiLayoutTest, WorldCanvasFacesTheCameraAndShrinksWithDistance) {
    Screen::setSize(1280, 720);
    Engine engine;
    GameObject& eye = engine.createObject("Eye");
    eye.setTag("MainCamera");
    Camera& cam = eye.addComponent<Camera>();
    GameObject& label = engine.createObject("Label");
    label.transform().setPosition({2, 1, 10});
    label.transform().setLocalScale(glm::vec3(0.01f)); // 100 layout pixels are one metre
    label.transform().setEulerAngles({0, 70, 0});      // turned away: still drawn facing the camera
    auto& canvas = label.addComponent<ui::Canvas>();
    canvas.renderMode = ui::RenderMode::WorldSpace;
    label.addComponent<ui::RectTransform>().sizeDelta = {200, 100};
    GameObject& icon = engine.createObject("Icon", &label.transform());
    auto& rt = icon.addComponent<ui::RectTransform>();
    rt.anchorMin = rt.anchorMax = {0.0f, 0.0f};
    rt.pivot = {0.0f, 0.0f};
    rt.sizeDelta = {50, 50};

    auto layout = [&] {
        std::vector<UiItem> items = UiLayout::build(engine, {1280, 720}, &cam);
        EXPECT_EQ(items.size(), 2u);
        return items;
    };
    std::vector<UiItem> near = layout();
    ASSERT_EQ(near.size(), 2u);
    glm::vec3 at = cam.WorldToScreenPoint({2, 1, 10});
    EXPECT_NEAR(near[0].rect.center().x, at.x, 0.01f);
    EXPECT_NEAR(near[0].rect.center().y, at.y, 0.01f);
    // Two metres wide at 10 m with a 60 degree view: 720 / (2 * 10 * tan 30) pixels per metre.
    float perMetre = 720.0f / (2.0f * 10.0f * std::tan(glm::radians(30.0f)));
    EXPECT_NEAR(near[0].rect.width, 2.0f * perMetre, 0.05f);
    EXPECT_NEAR(near[1].rect.x, near[0].rect.x, 0.01f);
    EXPECT_NEAR(near[1].rect.width, 0.5f * perMetre, 0.05f);

    label.transform().setPosition({4, 2, 20});
    std::vector<UiItem> far = layout();
    ASSERT_EQ(far.size(), 2u);
    EXPECT_NEAR(far[0].rect.width, near[0].rect.width * 0.5f, 0.05f);
    EXPECT_NEAR(far[0].rect.center().x, near[0].rect.center().x, 0.01f);

    label.transform().setPosition({0, 0, -5}); // behind the camera
    EXPECT_TRUE(UiLayout::build(engine, {1280, 720}, &cam).empty());
    EXPECT_TRUE(UiLayout::build(engine, {1280, 720}, nullptr).empty());
}

} // namespace
