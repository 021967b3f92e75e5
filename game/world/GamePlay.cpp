#include "game/world/GamePlay.h"

#include "game/combat/PlayerSpecialAttack.h"
#include "game/quests/QuestManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"

namespace talon {

void GamePlay::start() {
    questManager = QuestManager::ins;
}

void GamePlay::shutPanals() {
    for (const Ref<GameObject>* b : {&eat, &pickBtn, &dropBtn})
        if (*b) (*b)->setActive(false);
    QuestManager* qm = questManager ? questManager.get() : QuestManager::ins.get();
    if (qm && qm->mapPnl) qm->mapPnl->setEnabled(false);
    if (PlayerSpecialAttack* s = gameObject().getComponent<PlayerSpecialAttack>()) s->showButton(false);
    if (qm && qm->GameBtns) qm->GameBtns->setActive(false);
}

struct GamePlayReflection {
    static void reflect(TypeBuilder<GamePlay>& r) {
        r.field("questManager", &GamePlay::questManager);
        r.field("mainCam", &GamePlay::mainCam);
        r.field("EatCam", &GamePlay::EatCam);
        r.field("eatCamInitialPos", &GamePlay::eatCamInitialPos);
        r.field("eat", &GamePlay::eat);
        r.field("pickBtn", &GamePlay::pickBtn);
        r.field("dropBtn", &GamePlay::dropBtn);
        r.field("ActionBar", &GamePlay::ActionBar);
        r.field("Action", &GamePlay::Action);
        r.field("picked", &GamePlay::picked);
        r.staticField("EatCount", &GamePlay::EatCount);
        r.staticField("DropCount", &GamePlay::DropCount);
        r.staticField("FindCount", &GamePlay::FindCount);
        r.staticField("CheckPoint", &GamePlay::CheckPoint);
        r.method("shutPanals", &GamePlay::shutPanals);
    }
};

TALON_REGISTER(GamePlay) {
    GamePlayReflection::reflect(r);
}

} // namespace talon
