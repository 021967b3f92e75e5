/*
 * Walks through the steps in ins, with x as the current one. start() hides the controls and opens
 * step 0, and each Next() closes the step before and opens the following one, leaving controls
 * already introduced visible. Finishing and skipping both end in markDone(), which saves the flag
 * the loading screen reads.
 */
#include "game/frontend/Tutorial.h"

#include "game/quests/QuestManager.h"
#include "game/quests/SavedState.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Show.h"
#include "platform/ui/Text.h"

namespace talon {

namespace {
void markDone() {
    Time::setTimeScale(1.0f);
    if (PreferenceStore* p = PreferenceStore::current()) p->setInt(SavedState::tutorial, 1);
}
} // namespace

bool Tutorial::isMiniMap(const GameObject& go) {
    return go.name().find("MiniMap") != std::string::npos;
}

void Tutorial::showControl(const BtnsInfo& step, bool visible) {
    if (!step.Obj) return;
    if (isMiniMap(*step.Obj)) {
        // Disabling the canvas stops the drawing while the object itself stays active.
        if (auto* canvas = step.Obj->getComponent<ui::Canvas>()) canvas->setEnabled(visible);
    } else {
        step.Obj->setActive(visible);
    }
}

void Tutorial::start() {
    for (const BtnsInfo& step : ins)
        showControl(step, false);
    TutInfo(0);
}

// The minimap comes back on its own step, as every other control does.
void Tutorial::TutInfo(int a) {
    // Also covers an empty step list, where start() asks for step 0.
    if (a < 0 || a >= static_cast<int>(ins.size())) return;
    if (a > 0) {
        show(ins[static_cast<std::size_t>(a - 1)].animatedHand, false);
        show(ins[static_cast<std::size_t>(a - 1)].InfoTxt, false);
        show(InfoPnl, false);
    }
    const BtnsInfo& step = ins[static_cast<std::size_t>(a)];
    showControl(step, true);
    show(step.InfoTxt, true);
    show(step.animatedHand, true);
    show(InfoPnl, true);
    show(Nextbtn, true);
}

void Tutorial::Next() {
    ++x;
    // Hidden first because TutInfo() shows it again; after the last step it stays hidden. With
    // five steps, x runs from 0 to 4 and the fifth press ends the tutorial.
    show(Nextbtn, false);
    if (x < static_cast<int>(ins.size())) {
        TutInfo(x);
        return;
    }
    gameObject().setActive(false);
    if (!ins.empty()) {
        show(ins.back().animatedHand, false);
        show(ins.back().InfoTxt, false);
    }
    markDone();
    Destroy(gameObject());
}

void Tutorial::SkipTutorial() {
    // Steps not yet reached still have hidden controls, so they are shown here before play goes
    // on.
    for (const BtnsInfo& step : ins) {
        showControl(step, true);
        show(step.animatedHand, false);
        show(step.InfoTxt, false);
    }
    markDone();
    if (QuestManager::ins) QuestManager::ins->RetryQuest();
}

TALON_REGISTER(Tutorial) {
    TALON_FIELD(InfoPnl);
    TALON_FIELD(Nextbtn);
    TALON_FIELD(Discription);
    TALON_FIELD(TestPlayAt);
    TALON_FIELD(x);
    TALON_FIELD(ins);
    TALON_METHOD(Next);
    TALON_METHOD(SkipTutorial);
    r.addMethod<void, int>("TutInfo", [](Tutorial& t, int a) { t.TutInfo(a); });
}

} // namespace talon
