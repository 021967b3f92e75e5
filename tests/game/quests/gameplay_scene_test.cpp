// The shipped play scene: it loads cleanly, its quest tables fit the quest indices
// the game's code tests, and a quest can be played through its own buttons.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <set>

#include "game/combat/PlayerAttack.h"
#include "game/combat/PlayerHealth.h"
#include "game/quests/QuestManager.h"
#include "game/quests/SavedState.h"
#include "game/world/GamePlay.h"
#include "platform/core/Content.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/media/DataFolder.h"
#include "platform/packages/Localisation.h"
#include "platform/packages/ai/EnemyAI.h"
#include "platform/physics/Collider.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/runtime/Runtime.h"
#include "platform/store/CurrencyStore.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "tests/support/FaultyDisk.h"
#include "tests/support/TempDir.h"

namespace talon::test {
namespace {

struct GamePlayScene : ::testing::Test {
    std::unique_ptr<Runtime> rt;
    void open(int quest = -1) {
        rt = std::make_unique<Runtime>(RuntimeOptions::forTests());
        if (quest >= 0) rt->prefs().setInt(SavedState::currentQuest, quest);
        ASSERT_TRUE(rt->start("GamePlay"));
        ASSERT_EQ(rt->engine().scenes().lastLoadErrors(), 0u);
        ASSERT_TRUE(QuestManager::ins);
    }
    QuestManager& qm() { return *QuestManager::ins; }
    GameObject& obj(const std::string& path) {
        GameObject* go = rt->engine().findByPath(path);
        EXPECT_NE(go, nullptr) << path;
        return *go;
    }
};

TEST_F(GamePlayScene, TablesCoverEveryQuestAndFitTheFixedIndices) {
    open();
    QuestManager& q = qm();
    const std::size_t n = q.Quest.size();
    ASSERT_EQ(n, 30u);
    for (auto* table : {&q.CheckPointsInLevel, &q.KillsInLevel, &q.EatsInLevel, &q.DropsInLevel})
        EXPECT_EQ(table->size(), n);
    EXPECT_EQ(q.QuestObjective.size(), n);
    EXPECT_EQ(q.EnemyInLevel.size(), n);
    std::set<GameObject*> distinct;
    for (auto& quest : q.Quest) {
        ASSERT_TRUE(quest);
        EXPECT_FALSE(quest->activeSelf()) << quest->name() << " waits for its start";
        distinct.insert(quest.get());
    }
    EXPECT_EQ(distinct.size(), n);

    // Sellers are the quests whose paid seller is their checkpoint.
    const std::set<int> bodies{1, 6, 9, 12, 23}, items{2, 7, 16}, allies{4, 14, 20}, sellers{11, 26};
    for (int i = 0; i < static_cast<int>(n); ++i) {
        SCOPED_TRACE("quest " + std::to_string(i));
        GameObject& quest = *q.Quest[i];
        int allyCount = 0;
        bool nest = false;
        for (Transform* c : quest.transform().children()) {
            allyCount += c->gameObject().compareTag("Ally");
            nest = nest || c->gameObject().name() == "Nest";
        }
        // Drops only where carrying is possible; checkpoints only where something counts one
        // (allies, the nest, or a seller).
        if (q.DropsInLevel[i] > 0) EXPECT_TRUE(bodies.count(i) || items.count(i));
        if (allies.count(i)) {
            EXPECT_GT(allyCount, 0);
            EXPECT_LE(q.CheckPointsInLevel[i], allyCount);
        } else {
            EXPECT_EQ(allyCount, 0);
        }
        EXPECT_EQ(nest, i == 18);
        if (!allies.count(i) && !sellers.count(i)) EXPECT_LE(q.CheckPointsInLevel[i], nest ? 1 : 0);
        // Something to do in every quest.
        EXPECT_GT(q.CheckPointsInLevel[i] + q.KillsInLevel[i] + q.EatsInLevel[i] + q.DropsInLevel[i], 0);
        auto text = Localisation::instance().translate("Level " + std::to_string(i) + " Ins");
        ASSERT_TRUE(text.has_value());
        EXPECT_GT(text->size(), 20u);
    }
    // From easy to hard: the work a quest asks for never drops far below the one before.
    auto work = [&](int i) {
        return q.KillsInLevel[i] + q.EatsInLevel[i] + q.DropsInLevel[i] + q.CheckPointsInLevel[i];
    };
    EXPECT_LT(work(0), work(29));
    EXPECT_GE(q.KillsInLevel[29], q.KillsInLevel[15]);
    EXPECT_GE(q.KillsInLevel[15], q.KillsInLevel[5]);

    // The spawn default stands just above the ground of the home plateau.
    auto* terrain = rt->engine().findObjectOfType<TerrainCollider>();
    ASSERT_NE(terrain, nullptr);
    float ground = terrain->heightfield().heightAt(525.8f, 523.0f);
    EXPECT_GT(20.63f, ground);
    EXPECT_LT(20.63f - ground, 2.0f);
    // Starts are spread over the world and stand above the ground.
    for (int i = 0; i < static_cast<int>(n); ++i) {
        glm::vec3 p = q.Quest[i]->transform().position();
        EXPECT_GT(p.y, terrain->heightfield().heightAt(p.x, p.z)) << i;
        if (i > 0) EXPECT_GT(glm::distance(p, q.Quest[i - 1]->transform().position()), 40.0f) << i;
    }
}

TEST_F(GamePlayScene, WhatAQuestAsksForItsCreaturesCanGive) {
    open();
    QuestManager& q = qm();
    ASSERT_TRUE(PlayerAttack::ins);
    const PlayerAttack& beak = *PlayerAttack::ins;
    for (int i = 0; i < static_cast<int>(q.EnemyInLevel.size()); ++i) {
        SCOPED_TRACE("quest " + std::to_string(i));
        for (const Ref<GameObject>& group : q.EnemyInLevel[i].Enemies) {
            ASSERT_TRUE(group);
            for (EnemyAI* ai : group->getComponentsInChildren<EnemyAI>(true)) {
                GameObject& c = ai->gameObject();
                SCOPED_TRACE(c.name());
                // Every creature a kill quest sends can be hurt by the beak.
                if (q.KillsInLevel[i] > 0) EXPECT_TRUE(beak.isHitTag(c.tag()));
                // A quest that asks for meals only sends creatures whose bodies can be eaten:
                // the meal starts inside a trigger of the body.
                if (q.EatsInLevel[i] > 0) {
                    bool trigger = false;
                    for (Collider* col : c.getComponentsInChildren<Collider>(true))
                        trigger = trigger || col->isTrigger;
                    EXPECT_TRUE(trigger);
                }
            }
        }
    }
}

TEST_F(GamePlayScene, ConfirmStartsTheQuestThroughTheSceneBindings) {
    open(15);
    rt->step(1);
    EXPECT_TRUE(obj("Canvas/InstructionPanel").activeInHierarchy());
    EXPECT_EQ(obj("Canvas/InstructionPanel/Description").getComponent<ui::Text>()->text,
              *Localisation::instance().translate("Level 15 Ins"));
    EXPECT_TRUE(obj("Bird/EatCam").activeInHierarchy());
    ASSERT_TRUE(obj("Canvas/InstructionPanel/ConfirmButton").getComponent<ui::Button>()->click());
    rt->step(1);
    EXPECT_TRUE(qm().OkPressed);
    EXPECT_TRUE(obj("MainCamera").activeInHierarchy());
    EXPECT_TRUE(obj("Quests/Quest15").activeInHierarchy());
    EXPECT_TRUE(obj("World/Home").activeInHierarchy());
    EXPECT_TRUE(obj("World/Home/NestTwigs").activeInHierarchy());
    EXPECT_TRUE(obj("World/Mate").activeInHierarchy());
    EXPECT_TRUE(obj("World/Pack").activeInHierarchy());
    EXPECT_TRUE(obj("Canvas/TutorialPanel").activeInHierarchy());
    EXPECT_FLOAT_EQ(obj("Bird").getComponent<PlayerHealth>()->currentHealth, 130.0f);
    // Skip records the tutorial as done and plays the quest again, this time without it.
    ASSERT_TRUE(obj("Canvas/TutorialPanel/SkipButton").getComponent<ui::Button>()->click());
    EXPECT_EQ(rt->prefs().getInt(SavedState::tutorial), 1);
    rt->step(2);
    ASSERT_TRUE(obj("Canvas/InstructionPanel/ConfirmButton").getComponent<ui::Button>()->click());
    rt->step(1);
    EXPECT_FALSE(obj("Canvas/TutorialPanel").activeInHierarchy());

    // The nest button opens the chooser; choosing the third nest shows it at once.
    ASSERT_TRUE(obj("Canvas/GameBtns/NestBtn").getComponent<ui::Button>()->click());
    rt->step(1);
    auto items = obj("Canvas/NestPanel/Items").getComponentsInChildren<ui::Toggle>(true);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0]->isOn());
    ASSERT_TRUE(items[2]->click());
    EXPECT_EQ(rt->prefs().getInt(SavedState::nest), 2);
    EXPECT_TRUE(obj("World/Home/NestReeds").activeInHierarchy());
    EXPECT_FALSE(obj("World/Home/NestTwigs").activeInHierarchy());
    ASSERT_TRUE(obj("Canvas/NestPanel/CloseButton").getComponent<ui::Button>()->click());
    EXPECT_FALSE(obj("Canvas/NestPanel").activeInHierarchy());
}

// Home and nest belong to quest 4 on: a nest chosen earlier is saved but not shown.
TEST_F(GamePlayScene, ANestChosenBeforeQuestFourWaitsForTheHome) {
    open(2);
    rt->step(1);
    ASSERT_TRUE(obj("Canvas/InstructionPanel/ConfirmButton").getComponent<ui::Button>()->click());
    ASSERT_TRUE(obj("Canvas/GameBtns/NestBtn").getComponent<ui::Button>()->click());
    rt->step(1);
    auto items = obj("Canvas/NestPanel/Items").getComponentsInChildren<ui::Toggle>(true);
    ASSERT_EQ(items.size(), 3u);
    ASSERT_TRUE(items[1]->click());
    EXPECT_EQ(rt->prefs().getInt(SavedState::nest), 1);
    EXPECT_FALSE(obj("World/Home").activeInHierarchy());
    for (const auto& nest : qm().Nests)
        EXPECT_FALSE(nest->activeInHierarchy()) << nest->name();
}

TEST_F(GamePlayScene, ReviveAndShopEventsOpenTheirPanels) {
    open();
    rt->step(1);
    qm().StartGame();
    qm().OpenRevive();
    EXPECT_TRUE(obj("Canvas/RevivePnl").activeInHierarchy());
    qm().GoToShop();
    EXPECT_TRUE(obj("Canvas/CoinShopPanel").activeInHierarchy());
    ASSERT_TRUE(obj("Canvas/CoinShopPanel/CloseButton").getComponent<ui::Button>()->click());
    EXPECT_FALSE(obj("Canvas/CoinShopPanel").activeInHierarchy());
}

TEST_F(GamePlayScene, SuccessPlaysTheEffectAndNextLoadsTheFollowingQuest) {
    open(3);
    rt->step(1);
    ASSERT_TRUE(obj("Canvas/InstructionPanel/ConfirmButton").getComponent<ui::Button>()->click());
    GamePlay::EatCount = 5;
    qm().enemyDead = 5;
    qm().CheckLevelProgress();
    rt->stepSeconds(1.55);
    EXPECT_TRUE(obj("Canvas/Results/SuccessPanel").activeInHierarchy());
    EXPECT_EQ(obj("Canvas/Results/ScoreOnSuccess").getComponent<ui::Text>()->text, "250");
    EXPECT_NE(rt->engine().findByName("WinParticles(Clone)"), nullptr);
    rt->stepSeconds(1.6);
    EXPECT_EQ(rt->engine().findByName("WinParticles(Clone)"), nullptr) << "removed 1.5 s later";
    ASSERT_TRUE(obj("Canvas/Results/SuccessPanel/NextButton").getComponent<ui::Button>()->click());
    rt->step(1);
    EXPECT_EQ(qm().currentQuest, 4);
    EXPECT_EQ(rt->engine().scenes().lastLoadErrors(), 0u);
}

// A scene written with the older spelling of the pose ("position", "rotation" and
// "scale", read as local) places every object of the play scene where the current
// spelling ("localPosition", ...) does.
Json withOlderPoseKeys(Json entry) {
    static const std::pair<const char*, const char*> kOlder[] = {
        {"localPosition", "position"}, {"localRotation", "rotation"}, {"localScale", "scale"}};
    for (auto [now, older] : kOlder)
        if (entry.contains(now)) {
            entry[older] = entry[now];
            entry.erase(now);
        }
    if (entry.contains("children"))
        for (Json& c : entry["children"])
            c = withOlderPoseKeys(std::move(c));
    return entry;
}

std::map<std::string, std::array<glm::vec3, 3>> worldPoses(Engine& engine) {
    std::map<std::string, std::array<glm::vec3, 3>> out;
    for (const auto& go : engine.objects()) {
        if (go->isRemoving()) continue;
        const Transform& t = go->transform();
        out[go->path() + "#" + std::to_string(out.count(go->path()))] = {
            t.position(), glm::eulerAngles(t.rotation()), t.lossyScale()};
    }
    return out;
}

TEST_F(GamePlayScene, OlderPoseSpellingPlacesEveryObjectTheSame) {
    open();
    std::string error;
    auto doc = Content::json(Content::file("scenes", "GamePlay"), error);
    ASSERT_TRUE(doc) << error;
    Json older = *doc;
    for (Json& o : older["objects"])
        o = withOlderPoseKeys(std::move(o));
    ASSERT_NE(older.dump().find("\"position\""), std::string::npos);

    SceneManager& scenes = rt->engine().scenes();
    ASSERT_TRUE(scenes.loadSceneFromJson(*doc, "GamePlay"));
    auto current = worldPoses(rt->engine());
    ASSERT_TRUE(scenes.loadSceneFromJson(older, "GamePlay"));
    EXPECT_EQ(scenes.lastLoadErrors(), 0u);
    auto fromOlder = worldPoses(rt->engine());
    ASSERT_GT(current.size(), 500u);
    ASSERT_EQ(current.size(), fromOlder.size());
    for (const auto& [path, pose] : current) {
        auto it = fromOlder.find(path);
        ASSERT_NE(it, fromOlder.end()) << path;
        for (int k = 0; k < 3; ++k)
            EXPECT_LT(glm::distance(pose[k], it->second[k]), 1e-4f) << path << " part " << k;
    }
}

// The notice on the play canvas says when progress cannot be saved (another instance
// holds the save folder; the disk fills up during play), stays empty while saving
// works, and goes once the disk has room again; what was earned meanwhile is saved.
TEST(GamePlaySaveNotice, ShowsWhileProgressCannotBeSaved) {
    enum class Trouble { None, HeldElsewhere, DiskFull };
    struct Case {
        const char* name;
        Trouble trouble;
        const char* says;
    };
    const Case cases[] = {
        {"free", Trouble::None, ""},
        {"held elsewhere", Trouble::HeldElsewhere, "already running"},
        {"disk full", Trouble::DiskFull, "the disk is full"},
    };
    FaultyDisk disk;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        RuntimeOptions o;
        o.dataDir = dir / "data";
        DataFolder folder(o.dataDir);
        std::optional<PreferenceStore> other;
        if (c.trouble == Trouble::HeldElsewhere) other.emplace(folder);
        int coins = 0;
        {
            Runtime rt(o);
            ASSERT_TRUE(rt.start("GamePlay"));
            rt.step(1);
            GameObject* notice = rt.engine().findByPath("Canvas/SaveNotice");
            ASSERT_NE(notice, nullptr);
            ui::Text* text = notice->getComponentInChildren<ui::Text>(true);
            ASSERT_NE(text, nullptr);
            if (c.trouble == Trouble::DiskFull) disk.fail(FaultyDisk::Fault::Full);
            rt.currency().add(CurrencyStore::coins, 40); // coins earned in play
            rt.step(1);
            EXPECT_EQ(text->enabled(), c.trouble != Trouble::None);
            if (c.trouble == Trouble::None)
                EXPECT_EQ(text->text, "");
            else
                EXPECT_NE(text->text.find(c.says), std::string::npos) << text->text;
            if (c.trouble == Trouble::DiskFull) {
                disk.heal();
                rt.step(2);
                EXPECT_FALSE(text->enabled()) << "saving works again";
                EXPECT_EQ(rt.prefs().pendingCount(), 0u);
            }
            coins = rt.currency().balance(CurrencyStore::coins);
        }
        if (c.trouble == Trouble::HeldElsewhere) continue; // nothing of that run was written
        PreferenceStore saved(folder);
        EXPECT_EQ(CurrencyStore(saved, -1).balance(CurrencyStore::coins), coins);
    }
}

} // namespace
} // namespace talon::test
