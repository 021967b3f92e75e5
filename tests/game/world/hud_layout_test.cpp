// The play screen's layout in each of its panel states and at the screen sizes the
// game supports: no two interactive widgets a player can see overlap (the game's
// buttons, the on-screen touch controls and the HUD's displays), each lies on the
// screen, and every text a player can see fits its rectangle; a larger screen shows
// the same layout grown; the goal's arrow at the screen's edge keeps off the HUD.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/quests/GoalMarker.h"
#include "game/quests/QuestManager.h"
#include "game/world/GamePlay.h"
#include "platform/core/Engine.h"
#include "platform/input/HideTouchControls.h"
#include "platform/input/InputMap.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Screen.h"
#include "platform/packages/Localisation.h"
#include "platform/render/Camera.h"
#include "platform/render/UiLayout.h"
#include "platform/runtime/Driver.h"
#include "platform/runtime/Runtime.h"
#include "platform/store/CurrencyStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "tests/support/DriverSession.h"

namespace talon::test {
namespace {

// The buttons that show only now and then in play; the test shows them all at once.
const char* const playExtras[] = {
    "Canvas/ActionBtns/Eat",
    "Canvas/ActionBtns/Drink",
    "Canvas/ActionBtns/Pick",
    "Canvas/ActionBtns/Drop",
    "Canvas/ActionBtns/Drop/Hint",
    "Canvas/AttackBtn",
    "Canvas/AttackBtn/BuyAttacksButton",
    "Canvas/ActionBtns/TalkButton",
    "Canvas/Hud/ActionBar",
};
// The HUD's displays: they take no touches but a button over them hides them.
const char* const displays[] = {
    "Canvas/MiniMap",          "Canvas/Hud/Coins",          "Canvas/Hud/HealthBar",
    "Canvas/Hud/EatStatusBar", "Canvas/Hud/DrinkStatusBar", "Canvas/QuestPanel",
    "Canvas/Hud/ActionBar",
};

struct PanelState {
    const char* name;
    bool play; // after the start button, with every play button shown
    std::vector<const char*> show;
};

const PanelState states[] = {
    {"instruction screen", false, {}},
    {"play", true, {}},
    {"tutorial step",
     true,
     {"Canvas/TutorialPanel", "Canvas/TutorialPanel/Nextbtn", "Canvas/TutorialPanel/InfoPnl/Info0",
      "Canvas/TutorialPanel/Hand0"}},
    {"success", true, {"Canvas/Results/SuccessPanel", "Canvas/Results/ScoreOnSuccess"}},
    {"failure", true, {"Canvas/FailurePanel"}},
    {"revive", true, {"Canvas/RevivePnl"}},
    {"pause", true, {"Canvas/PausePanel"}},
    {"nest chooser", true, {"Canvas/NestPanel"}},
};

// The layout's own size first: larger screens show it grown (Screen::uiScale).
const glm::vec2 reference{1280, 720};
const glm::vec2 sizes[] = {reference, {960, 540}, {1024, 768}, {2560, 1080}, {2560, 1440}, {3840, 2160}};

struct Place {
    std::string name;
    ui::Rect rect;
    const GameObject* object = nullptr; // nullptr for a touch control
};

// What a player sees of each widget, touch control and text: its size on the screen
// and, for a text, its letters' size in pixels.
struct Seen {
    glm::vec2 size;
    float letters = 0.0f;
};
using Sight = std::map<std::string, Seen>;

bool overlap(const ui::Rect& a, const ui::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool within(const GameObject* inner, const GameObject* outer) {
    for (const Transform* t = &inner->transform(); t; t = t->parent())
        if (&t->gameObject() == outer) return true;
    return false;
}

std::string describe(const ui::Rect& r) {
    std::ostringstream s;
    s << "(" << r.x << "," << r.y << " " << r.width << "x" << r.height << ")";
    return s.str();
}

// Lines the renderer's word wrap makes of a text in a box of the given width, with
// glyphs a little wider than the UI font's average; 0 when a word is wider than the box.
int wrappedLines(const std::string& text, float size, float width) {
    const float glyph = 0.62f * size;
    int lines = 0;
    std::istringstream paragraphs(text);
    std::string paragraph;
    while (std::getline(paragraphs, paragraph)) {
        ++lines;
        float x = 0;
        std::istringstream words(paragraph);
        std::string word;
        while (words >> word) {
            float w = glyph * static_cast<float>(word.size());
            if (w > width) return 0;
            float need = x > 0 ? x + glyph + w : w;
            if (need > width) {
                ++lines;
                x = w;
            } else {
                x = need;
            }
        }
    }
    return lines;
}

class HudLayout : public ::testing::Test, protected DriverSession {
  protected:
    GameObject* at(const char* path) { return rt.engine().findByPath(path); }

    // The widgets a player can touch or read on this screen: the game's buttons, the
    // HUD's displays and the touch controls that show.
    std::vector<Place> placesOf(const std::vector<UiItem>& items, glm::vec2 screen) {
        std::vector<Place> places;
        // Over a panel that takes the screen (one that hides the touch controls) only the
        // topmost such panel's widgets count; otherwise every widget of the play screen.
        const GameObject* modal = nullptr;
        for (const UiItem& item : items)
            if (auto* h = item.object->getComponent<HideTouchControls>(); h && h->isActiveAndEnabled())
                modal = item.object;
        auto counts = [&](const UiItem& item) { return !modal || within(item.object, modal); };
        for (const UiItem& item : items) {
            bool interactive = false;
            for (ui::Selectable* s : item.object->getComponents<ui::Selectable>())
                interactive |= s->isActiveAndEnabled();
            if (interactive && counts(item)) places.push_back({item.object->name(), item.rect, item.object});
        }
        for (const char* path : displays)
            for (const UiItem& item : items)
                if (item.object == at(path) && counts(item)) places.push_back({path, item.rect, item.object});
        if (rt.engine().system<InputSystem>().touchControlsShown())
            for (const InputMap::Control& c : InputMap::controls()) {
                if (c.kind == InputMap::ControlKind::LookPad) continue;
                glm::vec2 lo = c.low(screen), hi = c.high(screen);
                places.push_back({"touch " + std::string(c.name), {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}});
            }
        return places;
    }

    // What the player sees at this size: faults as lines of text; the sizes of what
    // shows go to `sight`.
    std::vector<std::string> check(glm::vec2 screen, Sight& sight) {
        std::vector<std::string> faults;
        Screen::setSize(static_cast<int>(screen.x), static_cast<int>(screen.y));
        std::vector<UiItem> items = UiLayout::build(rt.engine(), screen, nullptr);
        std::vector<Place> places = placesOf(items, screen);
        for (const Place& p : places)
            sight[p.object ? p.object->path() : p.name].size = {p.rect.width, p.rect.height};
        for (std::size_t i = 0; i < places.size(); ++i) {
            const Place& a = places[i];
            if (a.rect.x < 0 || a.rect.y < 0 || a.rect.x + a.rect.width > screen.x ||
                a.rect.y + a.rect.height > screen.y)
                faults.push_back(a.name + " leaves the screen " + describe(a.rect));
            for (std::size_t j = i + 1; j < places.size(); ++j) {
                const Place& b = places[j];
                if (a.object && b.object && (within(a.object, b.object) || within(b.object, a.object)))
                    continue;
                if (overlap(a.rect, b.rect))
                    faults.push_back(a.name + " " + describe(a.rect) + " overlaps " + b.name + " " +
                                     describe(b.rect));
            }
        }
        for (const UiItem& item : items) {
            auto* text = item.object->getComponent<ui::Text>();
            if (!text || !text->isActiveAndEnabled() || text->text.empty()) continue;
            float size = static_cast<float>(text->fontSize) * item.scale;
            sight[item.object->path()] = {{item.rect.width, item.rect.height}, size};
            int lines = wrappedLines(text->text, size, item.rect.width);
            if (lines == 0 || static_cast<float>(lines) * 1.17f * size > item.rect.height)
                faults.push_back("text of " + item.object->name() + " \"" + text->text + "\" does not fit " +
                                 describe(item.rect));
        }
        return faults;
    }
};

TEST_F(HudLayout, NoWidgetsOverlapAndEveryTextFitsInEachPanelStateAndSize) {
    send({{"cmd", "prefs"}, {"op", "set"}, {"key", "Tutorial"}, {"type", "int"}, {"value", 1}});
    send({{"cmd", "load"}, {"scene", "GamePlay"}});
    send({{"cmd", "step"}, {"frames", 5}});
    rt.engine().system<InputSystem>().setTouchControls(true);
    bool playing = false;
    for (const PanelState& state : states) {
        if (state.play && !playing) {
            send({{"cmd", "touch_object"}, {"path", "Canvas/InstructionPanel/ConfirmButton"}});
            send({{"cmd", "step"}, {"frames", 3}});
            ASSERT_FALSE(at("Canvas/InstructionPanel")->activeInHierarchy());
            for (const char* path : playExtras)
                if (GameObject* go = at(path)) go->setActive(true);
            playing = true;
        }
        std::vector<GameObject*> shown;
        for (const char* path : state.show) {
            GameObject* go = at(path);
            ASSERT_NE(go, nullptr) << path;
            if (!go->activeSelf()) {
                go->setActive(true);
                shown.push_back(go);
            }
        }
        Sight atReference;
        for (glm::vec2 size : sizes) {
            SCOPED_TRACE(std::string(state.name) + " at " + std::to_string(int(size.x)) + "x" +
                         std::to_string(int(size.y)));
            Sight sight;
            for (const std::string& fault : check(size, sight))
                ADD_FAILURE() << fault;
            if (size == reference) {
                atReference = sight;
                continue;
            }
            // A larger screen shows the same screen, grown by the side that fits: controls
            // and letters keep their share of it.
            const float grown = std::max(1.0f, std::min(size.x / reference.x, size.y / reference.y));
            for (const auto& [name, seen] : sight) {
                auto ref = atReference.find(name);
                if (ref == atReference.end()) continue; // not shown at the layout's own size
                glm::vec2 want = ref->second.size * grown;
                if (glm::distance(seen.size, want) > 1.0f && ref->second.size.x < reference.x * 0.9f &&
                    ref->second.size.y < reference.y * 0.9f)
                    ADD_FAILURE() << name << " is " << seen.size.x << "x" << seen.size.y << ", not " << want.x
                                  << "x" << want.y;
                if (std::abs(seen.letters - ref->second.letters * grown) > 0.01f)
                    ADD_FAILURE() << "the letters of " << name << " are " << seen.letters << " px, not "
                                  << ref->second.letters * grown;
            }
        }
        for (GameObject* go : shown)
            go->setActive(false);
    }
}

// The touch controls and the goal's marker show only with the play controls, never
// over a panel or the notice that asks to turn a portrait screen; the tray keeps the
// quest's text in play.
TEST_F(HudLayout, TheTouchControlsShowOnlyWithThePlayControls) {
    send({{"cmd", "prefs"}, {"op", "set"}, {"key", "Tutorial"}, {"type", "int"}, {"value", 1}});
    rt.currency().add(CurrencyStore::coins, 1234 - rt.currency().balance(CurrencyStore::coins));
    send({{"cmd", "load"}, {"scene", "GamePlay"}});
    send({{"cmd", "step"}, {"frames", 5}});
    InputSystem& input = rt.engine().system<InputSystem>();
    input.setTouchControls(true);
    EXPECT_FALSE(input.touchControlsShown()) << "over the instruction screen";
    EXPECT_EQ(at("Canvas/Hud/Coins/CurrentScore")->getComponent<ui::Text>()->text, "1234")
        << "the balance on the instruction screen";
    send({{"cmd", "touch_object"}, {"path", "Canvas/InstructionPanel/ConfirmButton"}});
    send({{"cmd", "step"}, {"frames", 3}});
    EXPECT_TRUE(input.touchControlsShown()) << "in play";
    EXPECT_EQ(at("Canvas/QuestPanel/QuestPnlInfo")->getComponent<ui::Text>()->text,
              Localisation::instance().translate("Level 0 Ins").value_or("?"));
    for (const char* panel : {"Canvas/PausePanel", "Canvas/RevivePnl", "Canvas/FailurePanel",
                              "Canvas/Results/SuccessPanel", "Canvas/NestPanel", "Canvas/CoinShopPanel"}) {
        ui::Image* marker = at("Canvas/GoalMarker")->getComponent<ui::Image>();
        at(panel)->setActive(true);
        EXPECT_FALSE(input.touchControlsShown()) << panel;
        send({{"cmd", "step"}, {"frames", 1}});
        EXPECT_FALSE(marker->enabled()) << "the goal's marker under " << panel;
        at(panel)->setActive(false);
        EXPECT_TRUE(input.touchControlsShown()) << "after " << panel;
        send({{"cmd", "step"}, {"frames", 1}});
        EXPECT_TRUE(marker->enabled()) << "the goal's marker after " << panel;
    }
    Screen::setSize(540, 960);
    send({{"cmd", "step"}, {"frames", 1}});
    EXPECT_TRUE(at("Canvas/TurnDevice/Panel")->activeInHierarchy());
    EXPECT_FALSE(input.touchControlsShown()) << "in portrait";
    Screen::setSize(1280, 720);
    send({{"cmd", "step"}, {"frames", 1}});
    EXPECT_FALSE(at("Canvas/TurnDevice/Panel")->activeInHierarchy());
    EXPECT_TRUE(input.touchControlsShown()) << "back in landscape";
}

// The arrow at the screen's edge towards a goal off the screen keeps off the HUD's
// widgets and the touch controls, whichever way the goal lies and at every size.
TEST_F(HudLayout, TheEdgeArrowKeepsOffTheHudWhereverTheGoalLies) {
    send({{"cmd", "prefs"}, {"op", "set"}, {"key", "Tutorial"}, {"type", "int"}, {"value", 1}});
    send({{"cmd", "load"}, {"scene", "GamePlay"}});
    send({{"cmd", "step"}, {"frames", 5}});
    rt.engine().system<InputSystem>().setTouchControls(true);
    send({{"cmd", "touch_object"}, {"path", "Canvas/InstructionPanel/ConfirmButton"}});
    send({{"cmd", "step"}, {"frames", 3}});
    for (const char* path : playExtras)
        if (GameObject* go = at(path)) go->setActive(true);
    const QuestManager& qm = *QuestManager::ins.get();
    std::optional<glm::vec3> goal = GoalMarker::goal(qm, qm.Player->transform().position());
    ASSERT_TRUE(goal);
    GameObject* target = nullptr;
    for (const char* tag : {"Dead", "Pickable"})
        for (GameObject* go : rt.engine().findAllWithTag(tag))
            if (glm::distance(go->transform().position(), *goal) < 0.01f) target = go;
    ASSERT_NE(target, nullptr) << "the first quest's goal is a body to eat";
    GameObject* marker = at("Canvas/GoalMarker");
    GameObject* label = at("Canvas/GoalMarker/Distance");
    for (glm::vec2 size : {reference, glm::vec2(1024, 768), glm::vec2(2560, 1080), glm::vec2(960, 540)}) {
        Screen::setSize(static_cast<int>(size.x), static_cast<int>(size.y));
        for (int way = 0; way < 16; ++way) {
            SCOPED_TRACE(std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)) + ", " +
                         std::to_string(way * 22.5) + " degrees clockwise from the right");
            // Far off the screen that way, a little in front of the camera.
            const Transform& cam = Camera::main()->transform();
            float a = glm::radians(22.5f * static_cast<float>(way));
            target->transform().setPosition(cam.position() + cam.forward() * 20.0f +
                                            cam.right() * (400.0f * std::cos(a)) -
                                            cam.up() * (400.0f * std::sin(a)));
            send({{"cmd", "step"}, {"frames", 1}});
            std::vector<UiItem> items = UiLayout::build(rt.engine(), size, nullptr);
            std::vector<ui::Rect> arrow;
            for (const UiItem& item : items)
                if (item.object == marker || item.object == label) arrow.push_back(item.rect);
            ASSERT_EQ(arrow.size(), 2u) << "the arrow and its distance show";
            ASSERT_TRUE(marker->getComponent<ui::Image>()->sprite.name.starts_with("ui/GoalArrow"));
            for (const Place& p : placesOf(items, size))
                for (const ui::Rect& r : arrow)
                    if (overlap(r, p.rect))
                        ADD_FAILURE()
                            << "the arrow " << describe(r) << " covers " << p.name << " " << describe(p.rect);
        }
    }
}

// The marker sits on a goal on the screen and on the edge towards one off it; behind
// the camera the way is the other side.
TEST(GoalMarkerPlace, OnTheGoalOrOnTheEdgeTowardsIt) {
    const glm::vec2 screen(1280, 720);
    struct Case {
        const char* name;
        glm::vec3 point;
        glm::vec2 pixel;
        int direction;
    };
    const Case cases[] = {
        {"on the screen", {300, 200, 50}, {300, 200}, -1},
        {"off the right", {3000, 360, 50}, {1280 - 56, 360}, 0},
        {"off the top", {640, -900, 50}, {640, 56}, 6},
        {"off the bottom left", {-2000, 2000, 50}, {150.6f, 720 - 56}, 3},
        {"behind, seen on the left", {300, 360, -20}, {1280 - 56, 360}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GoalMarker::Placement p = GoalMarker::place(c.point, screen, 56);
        EXPECT_EQ(p.direction, c.direction);
        EXPECT_NEAR(p.pixel.x, c.pixel.x, 1.0f);
        EXPECT_NEAR(p.pixel.y, c.pixel.y, 1.0f);
    }
}

// The goal follows the quest's needs: the nest or the nearest ally, then the creatures
// once the visits are done; the marker and the minimap's dot show it.
TEST_F(HudLayout, TheGoalIsWhatTheQuestStillNeeds) {
    struct Case {
        int quest;
        std::vector<const char*> places; // the quest's places to visit, the nearest first
        bool herd;                       // creatures to hunt once the visits are done
    };
    for (const Case& c : {Case{18, {"Quests/Quest18/Nest"}, false},
                          Case{20, {"Quests/Quest20/Ally", "Quests/Quest20/Ally2"}, true}}) {
        SCOPED_TRACE(c.places[0]);
        send({{"cmd", "prefs"}, {"op", "set"}, {"key", "Tutorial"}, {"type", "int"}, {"value", 1}});
        send({{"cmd", "prefs"}, {"op", "set"}, {"key", "currentQuest"}, {"type", "int"}, {"value", c.quest}});
        send({{"cmd", "load"}, {"scene", "GamePlay"}});
        send({{"cmd", "step"}, {"frames", 5}});
        const QuestManager& qm = *QuestManager::ins.get();
        glm::vec3 bird = qm.Player->transform().position();
        EXPECT_FALSE(GoalMarker::goal(qm, bird)) << "no goal before the start";
        send({{"cmd", "touch_object"}, {"path", "Canvas/InstructionPanel/ConfirmButton"}});
        send({{"cmd", "step"}, {"frames", 3}});
        bird = qm.Player->transform().position();
        std::optional<glm::vec3> goal = GoalMarker::goal(qm, bird);
        ASSERT_TRUE(goal);
        float nearest = 1e9f;
        for (const char* place : c.places)
            nearest = std::min(nearest, glm::distance(bird, at(place)->transform().position()));
        EXPECT_NEAR(glm::distance(bird, *goal), nearest, 0.01f);
        bool atPlace = false;
        for (const char* place : c.places)
            atPlace |= glm::distance(*goal, at(place)->transform().position()) < 0.01f;
        EXPECT_TRUE(atPlace);
        EXPECT_TRUE(at("Canvas/GoalMarker")->getComponent<ui::Image>()->enabled());
        EXPECT_TRUE(at("GoalBeacon")->activeSelf());
        EXPECT_LT(glm::distance(at("GoalBeacon")->transform().position(), *goal), 0.01f);
        GamePlay::CheckPoint = qm.CheckPointsInLevel[c.quest];
        std::optional<glm::vec3> next = GoalMarker::goal(qm, bird);
        EXPECT_EQ(next.has_value(), c.herd);
        if (next) EXPECT_GT(glm::distance(*next, *goal), 1.0f) << "the visit is done";
    }
}

} // namespace
} // namespace talon::test
