/*
 * Loads small scenes from inline JSON into an engine, drives the widgets through their own methods
 * and checks the state and the events that result. Listeners written in a scene name a method of
 * Panel, which appends a word to a journal shared by the whole file, so the order of calls can be
 * compared as a list. Each test gets its own fixture and engine, and building the fixture empties
 * the journal. The toggle group tests run a frame between loading and checking, and the layout
 * test builds its objects in code instead of JSON.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Transform.h"
#include "platform/input/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

using namespace talon;
using namespace talon::ui;

namespace {

// Global because the scene loader creates the Panel objects, so a test has no chance to hand them
// a list of its own.
std::vector<std::string> journal;

// The target of persistent listeners.
class Panel : public Behaviour {
    TALON_COMPONENT(Panel)
  public:
    void Open() { journal.push_back("Open"); }
    void Say(std::string word) { journal.push_back(word); }
};
// The scenes below refer to these methods by string, so renaming one here means changing the
// "method" entries too. Say gets its word from the "args" array.
TALON_REGISTER(Panel) {
    TALON_METHOD(Open);
    TALON_METHOD(Say);
}

class WidgetTest : public ::testing::Test {
  protected:
    WidgetTest() { journal.clear(); }
    Engine engine;
    // Takes the text of a JSON array and wraps it into a whole scene document. The ASSERT leaves
    // only this function on failure; the calling test goes on to its next line.
    void load(const char* objects) {
        auto doc = nlohmann::json::parse(std::string(R"({"name": "UI", "objects": )") + objects + "}");
        ASSERT_TRUE(engine.scenes().loadSceneFromJson(doc, "UI"));
    }
    // The path runs from the root object down, joined by slashes, and must lead to an object that
    // has a T. Both checks print the path, so a failure tells which lookup it was.
    template <typename T> T& get(const char* path) {
        GameObject* go = engine.findByPath(path);
        EXPECT_TRUE(go) << path;
        T* c = go ? go->getComponent<T>() : nullptr;
        EXPECT_TRUE(c) << path;
        return *c;
    }
};

TEST_F(WidgetTest, ButtonRunsPersistentThenRunTimeListenersAndKeepsPersistentOnRemoval) {
    load(R"([{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Panel", "components": [{"type": "Panel"}]},
        {"name": "Next", "components": [{"type": "Image"}, {"type": "Button", "onClick": [
            {"target": "Canvas/Panel", "component": "Panel", "method": "Open"},
            {"target": "Canvas/Panel", "component": "Panel", "method": "Say", "args": ["hi"]}]}]}]}])");
    auto& b = get<Button>("Canvas/Next");
    // The scene never names an image for the button; it has found the Image on its own object.
    EXPECT_EQ(b.image.get(), engine.findByPath("Canvas/Next")->getComponent<ui::Image>());
    b.onClick.addListener([] { journal.push_back("runtime"); });
    EXPECT_TRUE(b.click());
    // Persistent listeners run first, in the order of the scene file, although the run-time one is
    // added before any click.
    EXPECT_EQ(journal, (std::vector<std::string>{"Open", "hi", "runtime"}));
    journal.clear();
    b.onClick.removeAllListeners();
    EXPECT_TRUE(b.click());
    EXPECT_EQ(journal, (std::vector<std::string>{"Open", "hi"}));
    // The registry reaches click too (the driver's click command).
    const TypeInfo* t = Registry::instance().find("Button");
    ASSERT_TRUE(t && Registry::instance().method(*t, "click"));
}

// In "self" every click of A logs one Open and clicks A again. In "pair" A clicks B, which clicks
// A twice, so a limit on depth alone would let the Opens double each round: four rounds give 1 + 2
// + 4 + 8 = 15.
TEST_F(WidgetTest, AnEventThatCallsItselfStopsAtTheReentryLimit) {
    // A button that clicks itself, and two buttons that click each other.
    struct Case {
        const char* name;
        const char* objects;
    };
    const Case cases[] = {
        {"self", R"([{"name": "Canvas", "children": [
            {"name": "Panel", "components": [{"type": "Panel"}]},
            {"name": "A", "components": [{"type": "Button", "onClick": [
                {"target": "Canvas/Panel", "component": "Panel", "method": "Open"},
                {"target": "Canvas/A", "component": "Button", "method": "click"}]}]}]}])"},
        {"pair", R"([{"name": "Canvas", "children": [
            {"name": "Panel", "components": [{"type": "Panel"}]},
            {"name": "A", "components": [{"type": "Button", "onClick": [
                {"target": "Canvas/Panel", "component": "Panel", "method": "Open"},
                {"target": "Canvas/B", "component": "Button", "method": "click"}]}]},
            {"name": "B", "components": [{"type": "Button", "onClick": [
                {"target": "Canvas/A", "component": "Button", "method": "click"},
                {"target": "Canvas/A", "component": "Button", "method": "click"}]}]}]}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        load(c.objects);
        // Cleared after the load, so that the count below covers only this case's click.
        Log::capture().clear();
        EXPECT_TRUE(get<Button>("Canvas/A").click());
        // The Opens are counted from both sides: the chain must really run up to the limit, and
        // the branching in "pair" must not multiply it past the upper bound.
        EXPECT_GE(journal.size(), static_cast<std::size_t>(BoundEvent::kMaxReentry));
        EXPECT_LE(journal.size(), 64u);
        // One message for the whole chain, even in "pair", where B's two calls give the limit more
        // than one place to be met.
        EXPECT_EQ(Log::capture().count("calls itself more than"), 1u);
        // The guard is per call chain: the next click runs as far again.
        std::size_t first = journal.size();
        // The size has to be saved before this clear. An equal second count shows that nothing of
        // the first chain is left in the guard once the outer click has returned.
        journal.clear();
        EXPECT_TRUE(get<Button>("Canvas/A").click());
        EXPECT_EQ(journal.size(), first);
    }
}

TEST_F(WidgetTest, ButtonDoesNotClickWhenItCannot) {
    load(R"([{"name": "Canvas", "children": [{"name": "B", "components": [{"type": "Button"}]}]}])");
    auto& b = get<Button>("Canvas/B");
    int clicks = 0;
    b.onClick.addListener([&] { ++clicks; });
    // Each case blocks the button in one way and then undoes it, so that the next case tests its
    // own reason alone and not one left over.
    struct Case {
        const char* what;
        std::function<void()> set, undo;
    };
    GameObject& canvas = *engine.findByPath("Canvas");
    const Case cases[] = {
        {"not interactable", [&] { b.interactable = false; }, [&] { b.interactable = true; }},
        {"inactive parent", [&] { canvas.setActive(false); }, [&] { canvas.setActive(true); }},
        {"inactive itself", [&] { b.gameObject().setActive(false); },
         [&] { b.gameObject().setActive(true); }},
        {"disabled", [&] { b.setEnabled(false); }, [&] { b.setEnabled(true); }},
    };
    for (const auto& c : cases) {
        c.set();
        EXPECT_FALSE(b.click()) << c.what;
        c.undo();
    }
    // A false result does not prove that the listener stayed silent, so the count is checked as
    // well. The click after it shows that every undo worked.
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(b.click());
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetTest, ImageFillIsClampedFromCodeAndSceneFiles) {
    load(R"([{"name": "Bar", "components": [{"type": "Image", "imageType": "Filled", "fillAmount": 5,
              "sprite": "health", "color": [1, 0, 0, 1]}]}])");
    auto& bar = get<ui::Image>("Bar");
    // The scene asks for 5 and gets 1, so values from a file are clamped like those given to
    // setFillAmount.
    EXPECT_EQ(bar.fillAmount(), 1.0f);
    EXPECT_EQ(bar.sprite.name, "health");
    EXPECT_EQ(bar.color, glm::vec4(1, 0, 0, 1));
    const std::pair<float, float> cases[] = {
        {0.25f, 0.25f}, {-3.0f, 0.0f}, {1.5f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}};
    for (auto [in, out] : cases) {
        bar.setFillAmount(in);
        EXPECT_EQ(bar.fillAmount(), out) << in;
    }
    // A NaN fails every comparison, so a plain clamp can let it through. The setter is expected to
    // keep the old value, and 0.5 is used because a NaN turned into either bound would then show.
    bar.setFillAmount(0.5f);
    bar.setFillAmount(std::nanf(""));
    EXPECT_EQ(bar.fillAmount(), 0.5f);
}

TEST_F(WidgetTest, ToggleGroupKeepsOneOn) {
    load(R"([{"name": "Group", "components": [{"type": "ToggleGroup"}], "children": [
        {"name": "A", "components": [{"type": "Toggle", "group": "Group", "isOn": false}]},
        {"name": "B", "components": [{"type": "Toggle", "group": "Group", "isOn": false}]},
        {"name": "C", "components": [{"type": "Toggle", "group": "Group", "isOn": false}]}]}])");
    auto &a = get<Toggle>("Group/A"), &b = get<Toggle>("Group/B"), &c = get<Toggle>("Group/C");
    auto& g = get<ToggleGroup>("Group");
    auto states = [&] { return std::vector<bool>{a.isOn(), b.isOn(), c.isOn()}; };
    int changes = 0;
    for (Toggle* t : {&a, &b, &c})
        t->onValueChanged.addListener([&] { ++changes; });
    engine.runFrame(0.02f);
    // None on and switching off not allowed: the first comes on.
    EXPECT_EQ(states(), (std::vector<bool>{true, false, false}));
    // The frame above switched the first toggle on, which may have notified; only the changes from
    // here on count.
    changes = 0;
    b.setIsOn(true);
    EXPECT_EQ(states(), (std::vector<bool>{false, true, false}));
    // One notification from b coming on and one from a going off. c was off before and after, so
    // it sends none.
    EXPECT_EQ(changes, 2);
    // A click turns c on, and the group turns b off just as it does for setIsOn.
    EXPECT_TRUE(c.click());
    EXPECT_EQ(states(), (std::vector<bool>{false, false, true}));
    // The only one on stays on.
    c.setIsOn(false);
    EXPECT_TRUE(c.isOn());
    EXPECT_EQ(g.activeToggles(), std::vector<Toggle*>{&c});
    g.allowSwitchOff = true;
    // The same call that was refused above now works, because the group allows having none on.
    c.setIsOn(false);
    EXPECT_FALSE(g.anyTogglesOn());
    // Inactive members still belong to the group.
    b.gameObject().setActive(false);
    EXPECT_EQ(g.toggles().size(), 3u);
    // A toggle without a group is independent.
    a.group.reset();
    // The order matters: c comes on after a, so if a still belonged to the group it would be
    // switched off here.
    a.setIsOn(true);
    c.setIsOn(true);
    EXPECT_TRUE(a.isOn());
    EXPECT_TRUE(c.isOn());
}

// B and C leave out isOn and so start on. Were they off, the group would bring on A, as in the
// test above; instead B, the first that is on, stays and C goes off.
TEST_F(WidgetTest, SceneWithSeveralTogglesOnKeepsTheFirst) {
    load(R"([{"name": "G", "components": [{"type": "ToggleGroup"}], "children": [
        {"name": "A", "components": [{"type": "Toggle", "group": "G", "isOn": false}]},
        {"name": "B", "components": [{"type": "Toggle", "group": "G"}]},
        {"name": "C", "components": [{"type": "Toggle", "group": "G"}]}]}])");
    engine.runFrame(0.02f);
    EXPECT_FALSE(get<Toggle>("G/A").isOn());
    EXPECT_TRUE(get<Toggle>("G/B").isOn());
    EXPECT_FALSE(get<Toggle>("G/C").isOn());
}

TEST_F(WidgetTest, SliderClampsToItsRangeAndNotifiesOnChange) {
    load(
        R"([{"name": "Zoom", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
              "pivot": [0, 0], "anchoredPosition": [100, 50], "sizeDelta": [200, 20]},
             {"type": "Slider", "value": 3, "minValue": 0.2, "maxValue": 0.8}]}])");
    auto& s = get<Slider>("Zoom");
    // The scene's value 3 lies above the maximum, so it loads as 0.8.
    EXPECT_FLOAT_EQ(s.value(), 0.8f);
    int changes = 0;
    s.onValueChanged.addListener([&] { ++changes; });
    const std::pair<float, float> cases[] = {{0.5f, 0.5f}, {-1.0f, 0.2f}, {0.2f, 0.2f}, {9.0f, 0.8f}};
    for (auto [in, out] : cases) {
        s.setValue(in);
        EXPECT_FLOAT_EQ(s.value(), out) << in;
    }
    // From 0.8 the values go to 0.5, 0.2, 0.2 and 0.8. The comparison is made after clamping, so
    // asking for 0.2 when -1 has already led there sends nothing.
    EXPECT_EQ(changes, 3); // 0.2 -> 0.2 is no change
    s.setValue(std::nanf(""));
    EXPECT_FLOAT_EQ(s.value(), 0.8f);
    // With anchors and pivot at 0 the slider covers x from 100 to 300 on a screen of any size. A
    // drag to x = 150 is (150 - 100) / 200 = 0.25 of the way, and the value is 0.2 + 0.25 * 0.6 =
    // 0.35.
    EXPECT_TRUE(s.dragTo({150, 60}));
    EXPECT_FLOAT_EQ(s.normalizedValue(), 0.25f);
    EXPECT_FLOAT_EQ(s.value(), 0.35f);
    s.wholeNumbers = true;
    s.maxValue = 10.0f;
    // The wider range takes effect through the public field, and 6.6 is rounded to 7 instead of
    // being cut to 6.
    s.setValue(6.6f);
    EXPECT_FLOAT_EQ(s.value(), 7.0f);
    s.interactable = false;
    EXPECT_FALSE(s.dragTo({100, 60}));
}

// Each size is the anchors' span of the parent plus sizeDelta, and the pivot is the point of the
// rectangle that anchoredPosition moves. Stretched with margins: the width is 1280 - 40 = 1240,
// and its middle sits at 640, so x is 640 - 620 = 20. y grows downwards: the bottom strip starts
// at 0.9 * 720 = 648.
TEST_F(WidgetTest, RectLayoutFollowsAnchorsPivotAndParents) {
    struct Case {
        const char* what;
        glm::vec2 anchorMin, anchorMax, pivot, pos, size;
        Rect expected; // on 1280 x 720
    };
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {590, 335, 100, 50}},
        {"top left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20, 100, 50}},
        {"bottom right, pivot at its corner",
         {1, 1},
         {1, 1},
         {1, 1},
         {-10, -10},
         {100, 50},
         {1170, 660, 100, 50}},
        {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}, {20, 10, 1240, 700}},
        {"bottom strip", {0, 0.9f}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 648, 1280, 72}},
    };
    auto& root = engine.createObject("Canvas");
    root.addComponent<Canvas>();
    auto& rt = engine.createObject("W", &root.transform()).addComponent<RectTransform>();
    // One RectTransform serves all the cases, so each must set all five fields or it would inherit
    // the last one's.
    for (const auto& c : cases) {
        rt.anchorMin = c.anchorMin;
        rt.anchorMax = c.anchorMax;
        rt.pivot = c.pivot;
        rt.anchoredPosition = c.pos;
        rt.sizeDelta = c.size;
        Rect r = rt.screenRect({1280, 720});
        EXPECT_FLOAT_EQ(r.x, c.expected.x) << c.what;
        EXPECT_FLOAT_EQ(r.y, c.expected.y) << c.what;
        EXPECT_FLOAT_EQ(r.width, c.expected.width) << c.what;
        EXPECT_FLOAT_EQ(r.height, c.expected.height) << c.what;
    }
    // Nested: a child centred in a parent that sits in the top right corner.
    auto& parent = engine.createObject("P", &root.transform()).addComponent<RectTransform>();
    // Anchor and pivot at the right end of the top edge put the parent at x = 1280 - 200 = 1080, y
    // = 0.
    parent.anchorMin = parent.anchorMax = parent.pivot = {1, 0};
    parent.sizeDelta = {200, 100};
    auto& child = engine.createObject("C", &parent.transform()).addComponent<RectTransform>();
    child.sizeDelta = {50, 20};
    // The child keeps its default anchors and pivot, which centre it: (200 - 50) / 2 = 75 across
    // and (100 - 20) / 2 = 40 down.
    EXPECT_EQ(child.screenRect({1280, 720}), (Rect{1080 + 75, 40, 50, 20}));
    // The default screen is the Screen's size.
    Screen::setSize(640, 360);
    EXPECT_EQ(child.screenRect(), (Rect{440 + 75, 40, 50, 20}));
    // The child now covers x from 515 to 565 and y from 40 to 60. The second point, at x = 500, is
    // inside the parent but left of the child.
    EXPECT_TRUE(child.containsScreenPoint({540, 50}));
    EXPECT_FALSE(child.containsScreenPoint({500, 50}));
    // The screen size is not part of the fixture's engine, so it is put back for the tests that
    // run later in this process.
    Screen::setSize(1280, 720);
    // The canvas is found two levels up, past a parent that has none.
    EXPECT_EQ(Canvas::of(child.gameObject()), root.getComponent<Canvas>());
}

TEST_F(WidgetTest, TextAndCanvasFieldsLoadFromSceneFiles) {
    load(R"([{"name": "C", "components": [{"type": "Canvas", "renderMode": "WorldSpace", "sortingOrder": 3}],
              "children": [{"name": "T", "components": [{"type": "Text", "text": "Level 1", "fontSize": 32,
                            "alignment": "MiddleCenter", "color": [1, 1, 0, 1]}]}]}])");
    auto& c = get<Canvas>("C");
    // Enum fields are written in the scene by the enumerator's name, here and for the text's
    // alignment.
    EXPECT_EQ(c.renderMode, RenderMode::WorldSpace);
    EXPECT_EQ(c.sortingOrder, 3);
    auto& t = get<Text>("C/T");
    EXPECT_EQ(t.text, "Level 1");
    EXPECT_EQ(t.fontSize, 32);
    EXPECT_EQ(t.alignment, TextAnchor::MiddleCenter);
    EXPECT_EQ(t.color, glm::vec4(1, 1, 0, 1));
}

} // namespace
