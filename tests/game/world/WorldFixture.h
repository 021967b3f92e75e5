// A small play scene for the bird's actions: flat ground, the Bird template with its
// interaction controller, health and attacks, a quest manager whose quests all start
// at the origin and ask for more than a test does, and the play screen's buttons and
// bars. Tests add bodies, items, drop points, water and allies where they need them.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/combat/PlayerAttack.h"
#include "game/combat/PlayerHealth.h"
#include "game/combat/PlayerSpecialAttack.h"
#include "game/flight/FlightController.h"
#include "game/quests/QuestManager.h"
#include "game/quests/SavedState.h"
#include "game/world/GamePlay.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInputSource.h"
#include "platform/physics/Rigidbody.h"
#include "platform/runtime/Runtime.h"
#include "platform/store/CurrencyStore.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"

namespace talon::test {

using Json = nlohmann::json;

// Builds one scene object as JSON; the helpers below wrap its result to add a position or tag. An
// empty child list leaves the "children" key out altogether, so code that reaches for the key
// later must cope with its absence.
inline Json node(const std::string& name, Json components = Json::array(), Json children = Json::array(),
                 bool active = true) {
    Json o = {{"name", name}, {"active", active}, {"components", std::move(components)}};
    if (!children.empty()) o["children"] = std::move(children);
    return o;
}

// Takes the object by value and returns the changed copy, so calls can be nested and the caller's
// own object stays as it was. The position is relative to whichever parent the object is later put
// under.
inline Json at(Json o, glm::vec3 p) {
    o["localPosition"] = {p.x, p.y, p.z};
    return o;
}

inline Json tagged(Json o, const std::string& tag) {
    o["tag"] = tag;
    return o;
}

// The button starts inactive, so shown() is false for it until the game switches it on.
// Json::array marks the outer braces as a list; the pairs inside become one object for each
// component.
inline Json keyButton(const std::string& name, const char* key, Json children = Json::array()) {
    return node(
        name, Json::array({{{"type", "Image"}}, {{"type", "Button"}}, {{"type", "KeyButton"}, {"key", key}}}),
        std::move(children), false);
}

// Unlike the buttons, a bar is active from the start.
inline Json bar(const std::string& name) {
    return node(name, Json::array({{{"type", "Image"}, {"imageType", "Filled"}}}));
}

// A body lying on the ground (tag "Dead"), an item ("Pickable", its first child the
// label zone), and the volumes the bird acts in.
inline Json deadBody(const std::string& name, glm::vec3 p) {
    // Kinematic and without gravity, so the body stays exactly at p instead of falling or being
    // pushed. Its box is a trigger: the bird can overlap it rather than be stopped by it.
    return at(tagged(node(name, Json::parse(R"([
        {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
        {"type": "BoxCollider", "isTrigger": true, "size": [1.6, 1.2, 1.8]}])")),
                     "Dead"),
              p);
}

inline Json item(const std::string& name, glm::vec3 p) {
    // The label's sphere reaches 4 units from the item's centre, while the item's own box reaches
    // only 1 along each axis, so the label zone is entered well before the item itself.
    Json label =
        node("Label", Json::parse(R"([{"type": "SphereCollider", "isTrigger": true, "radius": 4},
                                               {"type": "UI_Enabler"}])"),
             Json::array({node("Tag", Json::parse(R"([{"type": "Canvas", "renderMode": "WorldSpace"}])"))}));
    // Index 1 is the UI_Enabler, so the order of the two components above matters. The path starts
    // at the scene root and holds only for an item directly under "Quests", where worldScene puts
    // what a test adds: "Branch" gives "Quests/Branch/Label/Tag".
    label["components"][1]["canvas"] = "Quests/" + name + "/Label/Tag";
    return at(tagged(node(name, Json::parse(R"([
        {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
        {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]}])"),
                          Json::array({label, node("Stick")})),
                     "Pickable"),
              p);
}

// A creature that stands still (tag "Respawn"): a solid box, a reach volume that hides
// while it is carried (a column, so that a bird flying above the ground ray's reach
// passes through it), a target icon. Without `target` it cannot be chosen by the
// special attack.
inline Json creature(const std::string& name, glm::vec3 p, int health = 50, bool target = true) {
    // The references below are full paths from the scene root, so a creature must be passed to
    // worldScene's questChildren and not nested in another object, or its icon and reach volume
    // are not at these paths.
    std::string path = "Quests/" + name;
    // Zero speeds and radii keep the creature from walking, noticing or wandering, and zero damage
    // keeps it from hurting the bird, so a test's outcome depends on the bird's actions alone.
    Json ai = Json::parse(R"({"type": "EnemyAI", "damage": 0, "walkSpeed": 0, "runSpeed": 0, "sightRadius": 0,
                              "hearingRadius": 0, "wanderRadius": 0})");
    ai["health"] = health;
    // No isTrigger here: this box is the solid one. With height 1 and its centre at 0.5 it spans
    // from 0 to 1 above the creature's origin, standing on the ground when p.y is 0.
    Json comps = Json::parse(R"([{"type": "Rigidbody", "isKinematic": true, "useGravity": false},
                                 {"type": "BoxCollider", "size": [1, 1, 1], "center": [0, 0.5, 0]}])");
    comps.push_back(ai);
    // Only the EnemyTarget component depends on the flag; the TargetIcon child is made either way.
    // As comps is an array, push_back appends the two pairs as a single object.
    if (target) comps.push_back({{"type", "EnemyTarget"}, {"TargetIcon", path + "/TargetIcon"}});
    comps.push_back({{"type", "EnemyPickedCheck"}, {"UI_ColliderObject", path + "/UI_Collider"}});
    // The column is 12 high with its centre at 6, so it runs from the creature's origin up to 12
    // above it, and 1.25 to each side.
    Json reach =
        node("UI_Collider", Json::parse(R"([{"type": "BoxCollider", "isTrigger": true, "size": [2.5, 12, 2.5],
                                                      "center": [0, 6, 0]}])"));
    return at(tagged(node(name, comps,
                          Json::array({node("TargetIcon", Json::array(), Json::array(), false), reach})),
                     "Respawn"),
              p);
}

// A trigger cube centred on p, so it extends half its size each way: the default 6 at height 0
// covers -3 to 3.
inline Json volume(const std::string& name, const std::string& tag, glm::vec3 p, float size = 6.0f) {
    Json o =
        at(tagged(node(name, Json::parse(R"([{"type": "Rigidbody", "isKinematic": true, "useGravity": false},
                                                  {"type": "BoxCollider", "isTrigger": true}])")),
                  tag),
           p);
    // Index 1 is the BoxCollider in the list above; putting another component before it would send
    // the size to the wrong one.
    o["components"][1]["size"] = {size, size, size};
    return o;
}

// Assembles the whole scene. References between objects are path strings, so the names given here
// and the paths in the bird, the creatures and the manager must change together.
inline Json worldScene(std::vector<Json> questChildren, int quests = 30) {
    Json questObjects = Json::array(), questRefs = Json::array(), many = Json::array(),
         enemies = Json::array();
    // Each pass adds one entry to every list, which keeps the manager's lists equally long and in
    // the same order: entry q of each belongs to quest q. With the default of 30 the quests are
    // numbered 0 to 29.
    for (int q = 0; q < quests; ++q) {
        Json o = at(node("Quest" + std::to_string(q), Json::array(), Json::array(), false), {0, 0.3f, 0});
        questObjects.push_back(o);
        questRefs.push_back("Quests/Quest" + std::to_string(q));
        // The same list serves as the check point, kill, eat and drop counts, so one meal or one
        // kill leaves a quest far from its 99.
        many.push_back(99);
        // Creatures that a test adds are not entered in the manager's lists; these stay empty.
        enemies.push_back({{"Enemies", Json::array()}});
    }
    // Whatever the test adds lies in the world, outside the quest objects.
    Json world = node("Quests", Json::array(), questObjects);
    // With no quests, node leaves "children" out; indexing then creates a null value, which
    // push_back turns into an array, so this works in that case too.
    for (Json& c : questChildren)
        world["children"].push_back(c);

    // The flight controller, animator and rigidbody are not among these components, yet the
    // fixture's accessors and hoverAt dereference them, so the bird must have them from elsewhere,
    // such as its template. "Respawn" in HitTags is the tag that creature() gives. EatCam and
    // EatCamRest start at the same position.
    Json bird =
        Json::parse(R"({"name": "Bird", "template": "Bird", "localPosition": [0, 0.3, 0], "components": [
        {"type": "GamePlay", "mainCam": "Bird/MainCamera", "EatCam": "Bird/EatCam", "eatCamInitialPos": "Bird/EatCamRest",
         "eat": "Canvas/Eat", "drinkBtn": "Canvas/Drink", "pickBtn": "Canvas/Pick", "dropBtn": "Canvas/Drop",
         "ActionBar": "Canvas/ActionBar", "EatStatusBar": "Canvas/EatStatusBar", "DrinkStatusBar": "Canvas/DrinkStatusBar",
         "PlayerMeshEffects": [null, "Skins/Skin1"]},
        {"type": "PlayerHealth", "healthBar": "Canvas/HealthBar"},
        {"type": "PlayerSpecialAttack", "AttackBtn": "Canvas/AttackBtn", "AttacksLeft": "Canvas/AttackBtn/Left",
         "MainCam": "Bird/MainCamera", "OtherCam": "Bird/AttackCam"},
        {"type": "PlayerAttack", "attackPoint": "Bird/AttackPoint", "HitTags": ["Respawn"]}],
      "children": [
        {"name": "MainCamera", "tag": "MainCamera", "localPosition": [0, 2.6, -7.5], "components": [{"type": "Camera"}]},
        {"name": "EatCam", "active": false, "localPosition": [0.8, 1.1, 2.6], "components": [{"type": "Camera"}]},
        {"name": "EatCamRest", "localPosition": [0.8, 1.1, 2.6]},
        {"name": "AttackCam", "active": false, "localPosition": [2, 1, -2], "components": [{"type": "Camera"}],
         "children": [{"name": "Streaks"}]},
        {"name": "AttackPoint", "localPosition": [0, 0, 0.9]}]})");

    // Spelled out rather than made with keyButton, because it carries a fourth component, an
    // Animator that starts disabled. Like the other action buttons it starts inactive.
    Json drop =
        node("Drop", Json::parse(R"([{"type": "Image"}, {"type": "Button"}, {"type": "KeyButton", "key": "f"},
                                             {"type": "Animator", "enabled": false}])"),
             Json::array({node("Label"), node("Hint", Json::array(), Json::array(), false)}), false);
    // Which parts start hidden matters to tests that use shown(). PauseBtn is itself active, but
    // its parent GameBtns is not, so it counts as hidden until the parent is switched on;
    // ResumeButton depends on PausePanel in the same way.
    Json canvas = node(
        "Canvas", Json::array({{{"type", "Canvas"}}}),
        Json::array({keyButton("Eat", "e"), keyButton("Drink", "d"), keyButton("Pick", "p"), drop,
                     node("ActionBar", Json::array({{{"type", "Image"}, {"imageType", "Filled"}}}),
                          Json::array(), false),
                     bar("EatStatusBar"), bar("DrinkStatusBar"), bar("HealthBar"),
                     node("GameBtns", Json::array(),
                          Json::array({node("PauseBtn", Json::array({{{"type", "Button"}}}))}), false),
                     node("AttackBtn",
                          Json::array({{{"type", "Image"}, {"imageType", "Filled"}}, {{"type", "Button"}}}),
                          Json::array({node("Left", Json::array({{{"type", "Text"}}}))}), false),
                     node("MiniMap", Json::array({{{"type", "Canvas"}}, {{"type", "Minimap"}}})),
                     node("PausePanel", Json::array(),
                          Json::array({node("ResumeButton", Json::array({{{"type", "Button"}}}))}), false),
                     node("QuestPanel", Json::parse(R"([{"type": "Animator", "controller": "QuestTray"},
                                          {"type": "questOpenClose", "questTray": ["tray_open", "tray_closed"],
                                           "openCloseBtn": "Canvas/QuestPanel/OpenClose"}])"),
                          Json::array(
                              {node("OpenClose", Json::array({{{"type", "Image"}}, {{"type", "Button"}}}))})),
                     node("RevivePnl", Json::array(), Json::array(), false),
                     node("FailurePanel", Json::array(), Json::array(), false),
                     node("SuccessPanel", Json::array(), Json::array(), false),
                     node("InstructionPanel", Json::array(), Json::array(), false)}));

    Json manager = node("QuestManager", Json::array({{{"type", "QuestManager"},
                                                      {"Player", "Bird"},
                                                      {"Quest", questRefs},
                                                      {"EnemyInLevel", enemies},
                                                      {"CheckPointsInLevel", many},
                                                      {"KillsInLevel", many},
                                                      {"EatsInLevel", many},
                                                      {"DropsInLevel", many},
                                                      {"SuccessPanel", "Canvas/SuccessPanel"},
                                                      {"RevivePnl", "Canvas/RevivePnl"},
                                                      {"FailurePanel", "Canvas/FailurePanel"},
                                                      {"InstructionPanel", "Canvas/InstructionPanel"},
                                                      {"QuestPanel", "Canvas/QuestPanel"},
                                                      {"pausePanel", "Canvas/PausePanel"},
                                                      {"GameBtns", "Canvas/GameBtns"},
                                                      {"mapPnl", "Canvas/MiniMap"},
                                                      {"pauseBtn", "Canvas/GameBtns/PauseBtn"},
                                                      {"resumeBtn", "Canvas/PausePanel/ResumeButton"}}}));
    // Skin1 is the second entry of the bird's PlayerMeshEffects, whose first entry is null. Its
    // effect has a plain red colour.
    Json skins = node(
        "Skins", Json::array(),
        Json::array(
            {node("Skin1",
                  Json::parse(R"([{"type": "MeshEffect", "effect": {"Material": {"color": [1, 0, 0, 1]}}}])"),
                  Json::array(), false)}));
    // The inactive parent keeps these from taking part in play where they stand; otherwise Reach's
    // trigger and ApplyDamage would be live at the origin.
    Json prototypes = node("Prototypes", Json::array(),
                           Json::array({node("Blood"), node("Dust"), node("Reach", Json::parse(R"([
                                            {"type": "SphereCollider", "isTrigger": true, "radius": 0.9},
                                            {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
                                            {"type": "ApplyDamage"}, {"type": "DestroyObjectC", "duration": 0.2}])"))}),
                           false);
    // The box is 1 high with its centre at -0.5, so its top face lies at height 0 and the bird
    // starts 0.3 above it. It reaches 200 units each way from the origin.
    Json ground = tagged(Json::parse(R"({"name": "Ground", "localPosition": [0, -0.5, 0],
                                         "components": [{"type": "BoxCollider", "size": [400, 1, 400]}]})"),
                         "Terrain");
    return {{"name", "World"},
            {"objects", Json::array({ground, bird, world, canvas, manager, skins, prototypes})}};
}

// Googletest makes a new fixture, and so a new runtime, for each test. Call open before the
// accessors: most of them dereference what they look up without a check, and there is no bird
// until the scene is loaded.
class WorldTest : public ::testing::Test {
  protected:
    Runtime rt{RuntimeOptions::forTests()};

    // Loads the scene at the given quest and starts it; the bird stands at the origin.
    void open(int quest, std::vector<Json> objects = {}) {
        // The saved values are written before the scene loads, so that they are in place for
        // anything that reads them while loading or starting.
        rt.prefs().setInt(SavedState::currentQuest, quest);
        rt.prefs().setInt(SavedState::tutorial, 1);
        // A failed ASSERT returns from open only, not from the calling test, which goes on with a
        // scene that is not ready unless it checks HasFatalFailure.
        ASSERT_TRUE(rt.engine().scenes().loadSceneFromJson(worldScene(std::move(objects)), "World"));
        ASSERT_EQ(rt.engine().scenes().lastLoadErrors(), 0u);
        rt.step(2);
        qm().StartGame();
        rt.step(30); // the bird settles on the ground
    }

    // Lifts the bird to a hover at the given point, as after a take-off.
    void hoverAt(glm::vec3 p) {
        // The state is set directly, with no frame run in between, so the bird has not moved when
        // this returns; the following step starts from here.
        bird().transform().setPosition(p);
        Rigidbody& body = *bird().getComponent<Rigidbody>();
        // Gravity and any speed left from falling or walking must both go, or the bird would drift
        // away from the given point.
        body.useGravity = false;
        body.setVelocity({0, 0, 0});
        // These flags have to agree with one another: flying, off the ground and no longer
        // soaring, the same state that the desktop tests wait for after a real take-off.
        fc().isFlying = true;
        fc().isGrounded = false;
        fc().soaring = false;
        fc().forwardSpeed = 0.0f;
        fc().meanForwardSpeed = 0.0f;
        // Root motion is turned off so that the animation does not move the bird as well.
        anim().applyRootMotion = false;
        anim().Play("Hover");
        anim().SetBool("Landing", false);
    }

    GameObject& bird() { return *rt.engine().findByName("Bird"); }
    GameObject* find(const std::string& path) { return rt.engine().findByPath(path); }
    GameObject* named(const std::string& name) { return rt.engine().findByName(name, true); }
    // False both for a hidden object and for a path that does not exist, so a misspelt path
    // satisfies a test that expects something to be hidden.
    bool shown(const std::string& path) {
        GameObject* o = find(path);
        return o && o->activeInHierarchy();
    }
    ui::Image& image(const std::string& path) { return *find(path)->getComponent<ui::Image>(); }
    GamePlay& game() { return *bird().getComponent<GamePlay>(); }
    FlightController& fc() { return *bird().getComponent<FlightController>(); }
    Animator& anim() { return *bird().getComponent<Animator>(); }
    PlayerHealth& health() { return *bird().getComponent<PlayerHealth>(); }
    PlayerSpecialAttack& special() { return *bird().getComponent<PlayerSpecialAttack>(); }
    PlayerAttack& attack() { return *bird().getComponent<PlayerAttack>(); }
    QuestManager& qm() { return *QuestManager::ins; }
    ScriptedInputSource& script() { return rt.engine().system<InputSystem>().scripted(); }
    int coins() { return rt.currency().balance(CurrencyStore::coins); }
    // Calls the button itself, bypassing the pointer and the screen layout; the path and its
    // Button component must exist.
    bool click(const std::string& path) { return find(path)->getComponent<ui::Button>()->click(); }
    // Takes the first child of the pick point as the load, and gives null when there is no pick
    // point or nothing hangs from it.
    GameObject* carried() {
        Transform* c = fc().PickPoint ? fc().PickPoint->transform().child(0) : nullptr;
        return c ? &c->gameObject() : nullptr;
    }

    // Steps until the condition holds after a frame; the frames taken, or -1.
    int stepUntil(const std::function<bool()>& cond, double maxSeconds) {
        // The condition is first tested after one frame, so a success is at least 1, even if the
        // condition held beforehand. If it comes true during the third frame, the result is 3 and
        // no further frame runs.
        int frames = rt.framesFor(maxSeconds);
        for (int i = 1; i <= frames; ++i) {
            rt.step(1);
            if (cond()) return i;
        }
        return -1;
    }
    // Check stepUntil's result for -1 before passing it here: it would become a small negative
    // time, which any upper limit accepts.
    double seconds(int frames) const { return frames * static_cast<double>(rt.dt()); }
};

} // namespace talon::test
