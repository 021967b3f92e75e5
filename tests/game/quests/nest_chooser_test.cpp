/*
 * Builds a nest chooser in a running play scene and checks what it shows, saves and logs. Each
 * test first calls open, which stores a nest index and starts the scene, then chooser, which needs
 * that running engine to create its panel. The chooser turns its names into shop items with
 * toggles, and items returns them for checks and clicks. Results are read back from the
 * preferences, the currency store and the nests in the world.
 */
#include "game/quests/NestChooser.h"

#include <gtest/gtest.h>

#include "game/quests/NestShopItem.h"
#include "game/quests/QuestManager.h"
#include "game/quests/SavedState.h"
#include "platform/core/Engine.h"
#include "platform/store/CurrencyStore.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "tests/game/quests/QuestFixture.h"

namespace talon::test {
namespace {

struct NestChooserTest : ::testing::Test {
    QuestContent content;
    std::unique_ptr<Runtime> rt;

    // The index is stored before start, so that the scene comes up with it. A failed ASSERT here
    // leaves only this helper, not the calling test.
    void open(int savedNest) {
        rt = std::make_unique<Runtime>(content.options());
        rt->prefs().setInt(SavedState::nest, savedNest);
        ASSERT_TRUE(rt->start("GamePlay"));
        rt->step(1);
    }
    Engine& engine() { return rt->engine(); }
    bool shown(const char* path) { return engine().findByPath(path)->activeInHierarchy(); }

    // A chooser over the store's nest items, built from a template.
    NestChooser& chooser(std::vector<std::string> items) {
        engine().scenes().addTemplate(
            "NestItem",
            {{"name", "NestItem"},
             {"components", Json::array({{{"type", "Toggle"}}, {{"type", "NestShopItem"}}})},
             {"children",
              Json::array({{{"name", "Label"}, {"components", Json::array({{{"type", "Text"}}})}}})}});
        GameObject& panel = engine().createObject("NestPanel");
        // Kept inactive until the names and the template are set, so that the chooser has both
        // when the panel is activated.
        panel.setActive(false);
        GameObject& list = engine().createObject("Items", &panel.transform());
        list.addComponent<ui::ToggleGroup>();
        NestChooser& c = panel.addComponent<NestChooser>();
        c.items = std::move(items);
        c.itemTemplate.asset = engine().scenes().loadTemplate("NestItem");
        panel.setActive(true);
        rt->step(1);
        return c;
    }
    std::vector<NestShopItem*> items() {
        return engine().findByPath("NestPanel/Items")->getComponentsInChildren<NestShopItem>(true);
    }
};

TEST_F(NestChooserTest, BuildsOneTogglePerShopItemWithTheSavedNestOn) {
    open(1);
    chooser({"Rock", "Oak", "Cliff"});
    EXPECT_EQ(rt->currency().shopItems("nests").size(), 3u);
    auto list = items();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1]->itemName, "Oak");
    EXPECT_EQ(list[1]->gameObject().getComponentInChildren<ui::Text>()->text, "Oak");
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(list[k]->toggle()->isOn(), k == 1) << k;
    EXPECT_EQ(rt->prefs().getInt(SavedState::nest), 1) << "opening chooses nothing";
}

// Two items give the indexes 0 and 1, so 5 has no item. Marking the first is display only, and the
// stored 5 stays.
TEST_F(NestChooserTest, ASavedNestWithoutAnItemMarksTheFirst) {
    open(5);
    chooser({"Rock", "Oak"});
    auto list = items();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0]->toggle()->isOn());
    EXPECT_FALSE(list[1]->toggle()->isOn());
    EXPECT_EQ(rt->prefs().getInt(SavedState::nest), 5) << "opening chooses nothing";
}

TEST_F(NestChooserTest, ChoosingSavesShowsAndLogsTheNest) {
    open(0);
    chooser({"Rock", "Oak", "Cliff"});
    auto list = items();
    ASSERT_EQ(list.size(), 3u);
    // An inactive item still counts for the positions after it.
    list[1]->gameObject().setActive(false);
    // This is the third item but only the second active one; counting active items would save 1
    // instead of 2.
    ASSERT_TRUE(list[2]->toggle()->click());
    EXPECT_EQ(rt->prefs().getInt(SavedState::nest), 2);
    EXPECT_TRUE(shown("World/Nest2"));
    EXPECT_FALSE(shown("World/Nest0"));
    EXPECT_FALSE(list[0]->toggle()->isOn());
    auto lines = rt->logLines();
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.find("Nest Set2") != std::string::npos; }),
              lines.end());

    // The next quest start shows the chosen nest.
    QuestManager::ins->currentQuest = 4;
    // Switches the world to nest 0 without a choice, so that Nest2 comes back only if StartGame
    // uses the saved index.
    QuestManager::ins->UpdateNest(0);
    QuestManager::ins->StartGame();
    EXPECT_TRUE(shown("World/Nest2"));
}

TEST_F(NestChooserTest, ItemsAlreadyInTheStoreAreNotAddedTwice) {
    open(0);
    // Rock is there before the chooser opens, so only Oak is new and the store ends with two
    // items, not three.
    rt->currency().addShopItem("Rock", "nests");
    chooser({"Rock", "Oak"});
    EXPECT_EQ(rt->currency().shopItems("nests").size(), 2u);
    EXPECT_EQ(items().size(), 2u);
}

} // namespace
} // namespace talon::test
