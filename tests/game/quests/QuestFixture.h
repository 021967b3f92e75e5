// A small play scene for the quest manager's tests: the bird, the cameras, the quest
// objects and the panels, written into a content folder of its own so that scene
// reloads (next quest, retry) read it back.
#pragma once
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/runtime/Runtime.h"
#include "tests/support/TempDir.h"

namespace talon::test {

using Json = nlohmann::json;

// What one quest asks for, as counts. A zero asks for nothing of that kind, so a default value is
// a quest without requirements.
struct QuestRequirement {
    int checkPoints = 0, kills = 0, eats = 0, drops = 0;
};

struct QuestFixtureSetup {
    int quests = 30;
    // Requirements by quest index; quests beyond the list require nothing.
    std::vector<QuestRequirement> requirements;
    float startingHealth = 100.0f;
};

// Gives each quest its own start, so a test can work out the expected place from the index: quest
// 4 starts at (40, 5, -12).
inline glm::vec3 questStart(int q) {
    return {10.0f * static_cast<float>(q), 5.0f, -3.0f * static_cast<float>(q)};
}

// Builds one scene entry in the form the loader reads. "children" is written only when there are
// some, while "active" is always written, so the starting state is explicit in the file.
inline Json object(const std::string& name, Json components = Json::array(), Json children = Json::array(),
                   bool active = true) {
    Json o = {{"name", name}, {"active", active}, {"components", std::move(components)}};
    if (!children.empty()) o["children"] = std::move(children);
    return o;
}

// The click is bound to a method by name on the root object QuestManager, so both the object's
// name and the method's must stay in step with the manager. An empty method gives a button with no
// bindings, as for PauseBtn and AttackBtn.
inline Json button(const std::string& name, const std::string& method, bool active = true) {
    Json onClick = Json::array();
    if (!method.empty())
        onClick.push_back({{"target", "QuestManager"}, {"component", "QuestManager"}, {"method", method}});
    return object(name, Json::array({{{"type", "Button"}, {"onClick", onClick}}}), Json::array(), active);
}

// With localised set, a Localize component is added after the Text on the same object; the
// instruction description uses this.
inline Json text(const std::string& name, bool localised = false) {
    Json c = Json::array({{{"type", "Text"}, {"text", ""}}});
    if (localised) c.push_back({{"type", "Localize"}, {"term", ""}});
    return object(name, c);
}

// Builds the whole scene as one document. Objects refer to each other by path, so renaming or
// moving one means changing the references in the bird and the manager as well.
inline Json questFixtureScene(const QuestFixtureSetup& fixture) {
    Json quests = Json::array(), questRefs = Json::array(), objectives = Json::array(),
         enemies = Json::array();
    Json cps = Json::array(), kills = Json::array(), eats = Json::array(), drops = Json::array();
    // Each pass appends exactly one entry to each per-quest array, which keeps index q meaning the
    // same quest in all of the manager's tables.
    for (int q = 0; q < fixture.quests; ++q) {
        std::string name = "Quest" + std::to_string(q);
        glm::vec3 p = questStart(q);
        // Quest objects start inactive, so a test can tell which one the manager switched on.
        // Position and rotation both depend on q: quest 10 stands at (100, 5, -30) with 30 as its
        // second rotation value.
        Json o = object(name, Json::array(), Json::array(), false);
        o["localPosition"] = {p.x, p.y, p.z};
        o["localRotation"] = {0.0, 3.0 * q, 0.0};
        quests.push_back(o);
        questRefs.push_back("Quests/" + name);
        objectives.push_back("Objective " + std::to_string(q));
        // A short list is filled up with zeros: with one entry and 30 quests, quest 0 uses the
        // entry and quests 1 to 29 require nothing. The cast keeps the comparison between signed
        // values.
        QuestRequirement r =
            q < static_cast<int>(fixture.requirements.size()) ? fixture.requirements[q] : QuestRequirement{};
        cps.push_back(r.checkPoints);
        kills.push_back(r.kills);
        eats.push_back(r.eats);
        drops.push_back(r.drops);
        // Each quest has a single enemy group holding the creature with its own number, so an
        // active creature identifies its quest.
        enemies.push_back({{"Enemies", Json::array({"Creatures/Creature" + std::to_string(q)})}});
    }
    Json creatures = Json::array();
    for (int q = 0; q < fixture.quests; ++q)
        creatures.push_back(object("Creature" + std::to_string(q), Json::array(), Json::array(), false));

    // The bird carries the three player components. Its camera references point at its own two
    // children, the canvas ones at objects built further down.
    Json bird =
        object("Bird",
               Json::array({{{"type", "GamePlay"},
                             {"mainCam", "MainCamera"},
                             {"EatCam", "Bird/EatCam"},
                             {"eatCamInitialPos", "Bird/EatCamRest"},
                             {"eat", "Canvas/Eat"},
                             {"pickBtn", "Canvas/Pick"},
                             {"dropBtn", "Canvas/Drop"},
                             {"ActionBar", "Canvas/ActionBar"}},
                            {{"type", "PlayerHealth"}, {"startingHealth", fixture.startingHealth}},
                            {{"type", "PlayerSpecialAttack"}, {"AttackBtn", "Canvas/AttackBtn"}}}),
               Json::array({object("EatCam", Json::array(), Json::array(), false), object("EatCamRest")}));
    bird["tag"] = "Player";
    // Children are addressed by position: 0 is EatCam and 1 is EatCamRest, so reordering them
    // above would swap these poses. The camera starts at (4, 4, 4), away from its rest at (0, 1.5,
    // -2), which makes a move to the rest visible to a test.
    bird["children"][0]["localPosition"] = {4.0, 4.0, 4.0};
    bird["children"][1]["localPosition"] = {0.0, 1.5, -2.0};
    bird["children"][1]["localRotation"] = {10.0, 0.0, 0.0};

    Json instruction =
        object("InstructionPanel", Json::array(),
               Json::array({text("Description", true), button("Confirm", "StartGame")}), false);
    Json success = object("SuccessPanel", Json::array(), Json::array({button("Next", "NextQuest")}), false);
    Json failure = object("FailurePanel", Json::array(),
                          Json::array({button("Retry", "RetryQuest"), button("Home", "GotoHome")}), false);
    // Panels passed with false start hidden, while QuestEndPanel and QuestPanel start active.
    // Tests should take this starting state into account when they check what the manager shows or
    // hides.
    Json canvas =
        object("Canvas", Json::array({{{"type", "Canvas"}}}),
               Json::array({instruction, success, object("QuestEndPanel"), failure,
                            object("RevivePnl", Json::array(), Json::array(), false),
                            object("PausePanel", Json::array(), Json::array(), false), object("QuestPanel"),
                            object("TutorialPanel", Json::array(), Json::array(), false),
                            object("GameBtns", Json::array(), Json::array({button("PauseBtn", "")})),
                            button("AttackBtn", ""), object("Eat"), object("Pick"), object("Drop"),
                            object("ActionBar", Json::array({{{"type", "Image"}}})), text("ScoreOnSuccess"),
                            text("CurrentScore"),
                            object("MiniMap", Json::array({{{"type", "Canvas"}}, {{"type", "Minimap"}}}))}));

    // The keys are the manager's field names and the values are the tables built above or paths
    // into this scene. Nests are listed in index order, so a nest choice of 2 means World/Nest2.
    Json manager = object("QuestManager",
                          Json::array({{{"type", "QuestManager"},
                                        {"Player", "Bird"},
                                        {"Quest", questRefs},
                                        {"QuestObjective", objectives},
                                        {"EnemyInLevel", enemies},
                                        {"CheckPointsInLevel", cps},
                                        {"KillsInLevel", kills},
                                        {"EatsInLevel", eats},
                                        {"DropsInLevel", drops},
                                        {"Home", "World/Home"},
                                        {"Nests", Json::array({"World/Nest0", "World/Nest1", "World/Nest2"})},
                                        {"Mate", "World/Mate"},
                                        {"Pack", "World/Pack"},
                                        {"SuccessPanel", "Canvas/SuccessPanel"},
                                        {"QuestEndPanel", "Canvas/QuestEndPanel"},
                                        {"RevivePnl", "Canvas/RevivePnl"},
                                        {"InstructionPanel", "Canvas/InstructionPanel"},
                                        {"QuestPanel", "Canvas/QuestPanel"},
                                        {"tutorial_Pnl", "Canvas/TutorialPanel"},
                                        {"pausePanel", "Canvas/PausePanel"},
                                        {"FailurePanel", "Canvas/FailurePanel"},
                                        {"GameBtns", "Canvas/GameBtns"},
                                        {"mapPnl", "Canvas/MiniMap"},
                                        {"InstructionalDiscription", "Canvas/InstructionPanel/Description"},
                                        {"scoreOnSuccess", "Canvas/ScoreOnSuccess"},
                                        {"CurrentScore", "Canvas/CurrentScore"},
                                        {"pauseBtn", "Canvas/GameBtns/PauseBtn"},
                                        {"nextLevelBtn", "Canvas/SuccessPanel/Next"}}}));

    // The nests are siblings of Home, not its children, so the active state of Home does not
    // decide whether a nest is active in the hierarchy.
    Json world = object("World", Json::array(),
                        Json::array({object("Home", Json::array(), Json::array(), false),
                                     object("Nest0", Json::array(), Json::array(), false),
                                     object("Nest1", Json::array(), Json::array(), false),
                                     object("Nest2", Json::array(), Json::array(), false),
                                     object("Mate", Json::array(), Json::array(), false),
                                     object("Pack", Json::array(), Json::array(), false)}));

    // The array takes copies, so the bird's tag and poses had to be set before this point. The
    // camera's tag is set afterwards through index 1, which ties that line to the order here.
    Json objects = Json::array({bird, object("MainCamera"), object("Quests", Json::array(), quests),
                                object("Creatures", Json::array(), creatures), world, canvas, manager});
    objects[1]["tag"] = "MainCamera";
    return {{"name", "GamePlay"}, {"objects", objects}};
}

// A content folder holding the fixture as "GamePlay", an empty "LoadingBeforeMenu"
// and English instruction texts.
class QuestContent {
  public:
    explicit QuestContent(const QuestFixtureSetup& fixture = {}) {
        // The folders must exist before the writes below, since an ofstream creates a file but not
        // its directory.
        std::filesystem::create_directories(dir_.path() / "scenes");
        std::filesystem::create_directories(dir_.path() / "localisation");
        write("build.json", {{"scenes", {"GamePlay", "LoadingBeforeMenu"}}});
        write("scenes/GamePlay.json", questFixtureScene(fixture));
        write("scenes/LoadingBeforeMenu.json", {{"name", "LoadingBeforeMenu"}, {"objects", Json::array()}});
        // The terms follow the pattern "Level 3 Ins", giving "Do quest 3" for quest 3. There is
        // one for each quest index, counted from 0 like the tables.
        Json terms = Json::object();
        for (int q = 0; q < fixture.quests; ++q)
            terms["Level " + std::to_string(q) + " Ins"] = "Do quest " + std::to_string(q);
        write("localisation/en.json", {{"language", "en"}, {"terms", terms}});
    }
    // The reference is valid only as long as this object. Keep the object alive while a Runtime
    // uses its content, because scene reloads read the files again.
    const std::filesystem::path& path() const { return dir_.path(); }

    // Options for a run on this content; the data folder is temporary unless given.
    RuntimeOptions options(const std::filesystem::path& dataDir = {}) const {
        // Passing the same data folder to two runs lets the second see what the first saved; an
        // empty path asks for a temporary folder instead.
        RuntimeOptions o;
        o.contentDir = dir_.path();
        if (dataDir.empty())
            o.temporaryDataDir = true;
        else
            o.dataDir = dataDir;
        return o;
    }

  private:
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the next step can read it.
    void write(const std::string& rel, const Json& doc) { std::ofstream(dir_.path() / rel) << doc.dump(1); }
    TempDir dir_;
};

} // namespace talon::test
