/*
 * Runs a quest from scene start to its outcome. awake restores the saved index and starts
 * loadQuest, which places the bird and opens the instruction screen; StartGame then begins play.
 * CheckLevelProgress compares the GamePlay counters and enemyDead with the per-quest tables and
 * starts wait, which calls QuestCompleted for the reward. NextQuest saves the following index and
 * reloads the scene, so awake begins again. temp blocks completion outside play, and the global
 * time scale must return to 1 whenever a frozen screen is left.
 */
#include "game/quests/QuestManager.h"

#include "game/ads/FbAnalytics.h"
#include "game/combat/PlayerHealth.h"
#include "game/combat/PlayerSpecialAttack.h"
#include "game/effects/SceneEffects.h"
#include "game/quests/SavedState.h"
#include "game/world/GamePlay.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/packages/Localisation.h"
#include "platform/packages/Minimap.h"
#include "platform/packages/ai/EnemyAI.h"
#include "platform/store/CurrencyStore.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Show.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <climits>

namespace talon {

namespace {

// Without a preference store every value reads as 0, which selects the first quest and the first
// nest.
int prefInt(const char* key) {
    PreferenceStore* p = PreferenceStore::current();
    return p ? p->getInt(key) : 0;
}

void setPrefInt(const char* key, int value) {
    if (PreferenceStore* p = PreferenceStore::current()) p->setInt(key, value);
}

std::string levelName(int quest) {
    return "Level: " + std::to_string(quest);
}

// The score and the quest index can be set from outside (a saved store, the driver);
// near the integer limit they stay there instead of wrapping.
int plus(int value, int amount) {
    // The sum is made in long long, so the addition itself cannot overflow before the clamp:
    // INT_MAX plus 250 stays INT_MAX.
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(value) + amount, INT_MIN, INT_MAX));
}

} // namespace

// Starts with three enemy lists. Quests beyond the list's size have no enemies to show, and
// StartGame checks the bound.
QuestManager::QuestManager() : EnemyInLevel(3) {}

// StartGame asks this only from quest 5 on, so a lower number added here would have no effect
// there.
bool QuestManager::packShownIn(int quest) {
    switch (quest) {
    case 15:
    case 24:
    case 25:
    case 27:
    case 28:
    case 29:
        return true;
    default:
        return false;
    }
}

PlayerSpecialAttack* QuestManager::specialAttack() const {
    return Player ? Player->getComponent<PlayerSpecialAttack>() : nullptr;
}

void QuestManager::showAttackButton(bool visible) {
    if (PlayerSpecialAttack* s = specialAttack()) s->showButton(visible);
}

void QuestManager::setMap(bool enabled) {
    if (mapPnl) mapPnl->setEnabled(enabled);
}

// A missing entry is logged and counts as 0, meaning nothing is required: with 10 entries, quest
// 12 passes that check at once.
int QuestManager::requirement(const std::vector<int>& table, const char* name) const {
    if (currentQuest >= 0 && currentQuest < static_cast<int>(table.size())) return table[currentQuest];
    Log::warning(std::string("QuestManager: ") + name + " has no entry for quest " +
                 std::to_string(currentQuest));
    return 0;
}

void QuestManager::awake() {
    // Published first, as other objects such as the nest items and the goal marker reach the
    // manager through it.
    ins = this;
    sound = gameObject().getComponent<AudioSource>();
    MiniMap = Engine::current().findObjectOfType<Minimap>(true);
    textureValue = prefInt(SavedState::setTexture);

    currentScore = 0;
    currentQuest = prefInt(SavedState::currentQuest);
    // A saved index the quest list does not have (an older build's save, a damaged
    // store) restarts the list instead of reading past the tables.
    if (!validQuest(currentQuest) && !Quest.empty()) {
        Log::warning("QuestManager: saved quest " + std::to_string(currentQuest) + " is not in the list of " +
                     std::to_string(Quest.size()) + "; starting at 0");
        currentQuest = 0;
    }
    show(QuestEndPanel, false);

    // These counters are static and outlive a scene reload, so the previous attempt's progress
    // must be cleared here.
    GamePlay::EatCount = 0;
    GamePlay::DropCount = 0;
    GamePlay::CheckPoint = 0;
    // Holds back CheckLevelProgress and the goal marker until StartGame.
    temp = true;
    enemyDead = 0;

    // The argument is ignored; loadQuest works from currentQuest.
    startRoutine(loadQuest(i));
}

Routine QuestManager::loadQuest(int) {
    show(QuestPanel, false);
    setMap(false);
    show(Player, true);

    // The quest's object doubles as the bird's starting pose. A missing or empty entry leaves the
    // bird where the scene put it.
    if (Player && validQuest(currentQuest) && Quest[currentQuest]) {
        Transform& start = Quest[currentQuest]->transform();
        Player->transform().setPosition(start.position());
        Player->transform().setRotation(start.rotation());
    }

    ActivePlayer = Player;
    game = Player ? Player->getComponent<GamePlay>() : nullptr;

    show(GameBtns, false);
    showAttackButton(false);
    if (game) {
        // The instruction screen is seen through EatCam; StartGame switches back to mainCam.
        show(game->mainCam, false);
        show(game->EatCam, true);
    }
    // The scale is global, and a pause or a failed quest leaves it at 0.
    Time::setTimeScale(1.0f);

    show(InstructionPanel, true);
    UpdateScore(0); // the balance shows on the instruction screen already
    if (isShown(InstructionPanel) && InstructionalDiscription) {
        // The text is looked up by quest index, so quest 3 uses the term "Level 3 Ins".
        if (Localize* l = InstructionalDiscription->gameObject().getComponent<Localize>())
            l->SetTerm("Level " + std::to_string(currentQuest) + " Ins");
    }

    // This co_await is what makes the function a coroutine; without one it would have to return a
    // Routine itself.
    co_await talon::wait(0.05f);
}

// Expects loadQuest to have run, since game and the instruction text come from there. Call it once
// per scene load, because the health bonus below is added to the current value.
void QuestManager::StartGame() {
    if (CurrencyStore* c = CurrencyStore::current()) TotalScore = c->balance(CurrencyStore::coins);
    UpdateScore(0);

    if (game) {
        show(game->mainCam, true);
        show(game->EatCam, false);
        // Puts EatCam back to its recorded local pose while it is switched off.
        if (game->EatCam && game->eatCamInitialPos) {
            Transform& cam = game->EatCam->transform();
            cam.setLocalPosition(game->eatCamInitialPos->localPosition());
            cam.setLocalRotation(game->eatCamInitialPos->localRotation());
        }
    }

    // The tray keeps the quest's text once the instruction screen goes.
    if (QuestPnlInfo && InstructionalDiscription) QuestPnlInfo->text = InstructionalDiscription->text;
    show(InstructionPanel, false);
    if (validQuest(currentQuest)) show(Quest[currentQuest], true);
    setMap(true);
    show(GameBtns, true);
    showAttackButton(true);

    if (game) game->picked = false;
    // From here on CheckLevelProgress may complete the quest, and isCompleted is cleared so that
    // its reward can be paid once.
    temp = false;
    isCompleted = false;
    enemyDead = 0;
    GamePlay::CheckPoint = 0;

    if (currentQuest >= 0 && currentQuest < static_cast<int>(EnemyInLevel.size()))
        for (const Ref<GameObject>& e : EnemyInLevel[currentQuest].Enemies)
            show(e, true);

    // The family grows with the quest index: quest 4 shows home and a nest, quest 5 adds the mate,
    // and quest 15 shows the pack as well.
    if (currentQuest >= 4) {
        show(Home, true);
        int n = prefInt(SavedState::nest);
        // Like a saved quest outside the list, a saved nest outside it falls back to
        // the first nest, so home never stands without one.
        if (n < 0 || n >= static_cast<int>(Nests.size())) {
            Log::warning("QuestManager: saved nest " + std::to_string(n) +
                         " is not in the nest list; showing 0");
            n = 0;
        }
        // With an empty list n is 0 but there is nothing to index, so the check is still needed.
        if (!Nests.empty()) show(Nests[n], true);
        if (currentQuest >= 5) {
            show(Mate, true);
            if (packShownIn(currentQuest)) show(Pack, true);
        }
    }

    if (mapPnl) setMap(true);
    if (GameBtns) {
        show(GameBtns, true);
        showAttackButton(true);
    }

    if (Player)
        if (PlayerHealth* h = Player->getComponent<PlayerHealth>()) {
            // Later quests start with more health: quest 10 raises the starting value by 20, and
            // the current health is then filled to match.
            h->startingHealth += 2.0f * static_cast<float>(currentQuest);
            h->currentHealth = h->startingHealth;
        }

    OkPressed = true;
    setInteractable(pauseBtn, true);

    // The tutorial appears until its saved mark is 1.
    if (prefInt(SavedState::tutorial) != 1) show(tutorial_Pnl, true);
}

// Can be called after any change in progress; it returns unless every requirement is met. Counts
// above the requirement pass too.
void QuestManager::CheckLevelProgress() {
    if (GamePlay::CheckPoint < requirement(CheckPointsInLevel, "CheckPointsInLevel")) return;
    if (GamePlay::EatCount < requirement(EatsInLevel, "EatsInLevel")) return;
    if (GamePlay::DropCount < requirement(DropsInLevel, "DropsInLevel")) return;
    if (enemyDead < requirement(KillsInLevel, "KillsInLevel")) return;
    if (temp) return;
    // A quest that has failed, or is waiting on the revive panel, cannot be won while that panel
    // shows.
    if (isShown(FailurePanel)) return;
    if (isShown(RevivePnl)) return;
    // Set before the routine starts, so another call during the delay returns at the temp check
    // and does not start a second one.
    temp = true;
    // This is the member routine below, not talon::wait; 1.5 is the delay before the reward.
    startRoutine(wait(1.5f));
}

// Winning sequence: leave the play view, wait x seconds, pay the reward, play the particles, then
// return to the main camera a second later.
Routine QuestManager::wait(float x) {
    if (validQuest(currentQuest)) show(Quest[currentQuest], false);
    if (game) {
        show(game->mainCam, false);
        show(game->EatCam, true);
    }
    show(GameBtns, false);
    setMap(false);
    showAttackButton(false);

    // A second run repeats the camera move and the particles but cannot pay the reward again.
    if (!isCompleted) {
        isCompleted = true;
        // Must be qualified, since the plain name finds this member function and would start the
        // sequence again.
        co_await talon::wait(x);
        QuestCompleted();
        if (game && game->ActionBar) game->ActionBar->setFillAmount(0.0f);
        // Cleared after QuestCompleted, so the next count starts from zero.
        GamePlay::CheckPoint = 0;
        GamePlay::DropCount = 0;
        GamePlay::EatCount = 0;
        GamePlay::FindCount = 0;
        enemyDead = 0;
    }

    if (WinParticles && ActivePlayer) {
        // The effect is removed after 1.5 seconds, so it outlasts the one second wait below by
        // half a second.
        if (GameObject* fx = Engine::current().scenes().instantiate(
                WinParticles, ActivePlayer->transform().position(), templateRotation(WinParticles)))
            Destroy(*fx, 1.5f);
    }
    co_await talon::wait(1.0f);

    if (game) {
        show(game->mainCam, true);
        show(game->EatCam, false);
        game->shutPanals();
        game->Action = false;
    }
}

void QuestManager::QuestCompleted() {
    // In a list of 30 the last index is 29. The empty check matters because size 0 minus 1 is -1,
    // which an invalid index could equal.
    bool last = !Quest.empty() && currentQuest == static_cast<int>(Quest.size()) - 1;
    if (last) {
        show(QuestEndPanel, true);
        // currentScore is the tally since this scene began, shown on the panel and reported to
        // analytics; UpdateScore pays the same amount into the wallet.
        currentScore = plus(currentScore, 1000);
        UpdateScore(1000);
        currentQuest = 0;
        setText(scoreOnSuccess, std::to_string(currentScore));
        // The saved quest, nest and tutorial mark go too, so the next start is like a first one,
        // apart from the coins.
        if (PreferenceStore* p = PreferenceStore::current()) p->deleteAll();
        // The wipe erases the wallet's saved record too; write it back at once so
        // that quitting on the end panel does not lose the balance.
        if (CurrencyStore* c = CurrencyStore::current()) c->save();
        Input::setCursorLocked(false);
    } else {
        show(SuccessPanel, true);
        setInteractable(pauseBtn, false);
        currentScore = plus(currentScore, 250);
        UpdateScore(250);
        setText(scoreOnSuccess, std::to_string(currentScore));
        // Saves the quest just finished; NextQuest is what moves the index on.
        setPrefInt(SavedState::currentQuest, currentQuest);
        Input::setCursorLocked(false);
        setInteractable(nextLevelBtn, true);
    }
    // Nothing is reported while no analytics instance exists.
    if (FbAnalytics::f_base) FbAnalytics::f_base->LogLevelSuccess(levelName(currentQuest), currentScore);
}

void QuestManager::NextQuest() {
    OkPressed = false;
    currentQuest = plus(currentQuest, 1);
    // Must be saved before the reload, because the new scene's awake takes the quest from the
    // store and not from this object.
    setPrefInt(SavedState::currentQuest, currentQuest);
    show(SuccessPanel, false);
    temp = false;
    Time::setTimeScale(1.0f);
    SceneManager& scenes = Engine::current().scenes();
    scenes.loadScene(scenes.activeSceneName());
}

// Showing FailurePanel also makes CheckLevelProgress refuse a win from here on.
void QuestManager::QuestFail() {
    show(FailurePanel, true);
    setInteractable(pauseBtn, false);
    show(GameBtns, false);
    showAttackButton(false);
    if (FbAnalytics::f_base) FbAnalytics::f_base->LogLevelFail(levelName(currentQuest), currentScore);
    setMap(false);
    startRoutine(stay());
}

// Freezes the game a second after the failure rather than at once; RetryQuest and GotoHome undo
// the freeze.
Routine QuestManager::stay() {
    co_await talon::wait(1.0f);
    Time::setTimeScale(0.0f);
}

void QuestManager::RetryQuest() {
    // Reset before loading, since the scale belongs to the engine and not to the scene. The quest
    // repeats because the saved index is left unchanged.
    Time::setTimeScale(1.0f);
    Engine::current().scenes().loadScene("GamePlay");
}

void QuestManager::GotoHome() {
    Time::setTimeScale(1.0f);
    Engine::current().scenes().loadScene("LoadingBeforeMenu");
}

// Adds to the wallet and refreshes the text; an amount of 0 only refreshes. The wallet holds the
// real balance and TotalScore is a copy, which keeps its last value when there is no store.
void QuestManager::UpdateScore(int amount) {
    if (CurrencyStore* c = CurrencyStore::current()) {
        c->add(CurrencyStore::coins, amount);
        TotalScore = c->balance(CurrencyStore::coins);
    }
    setText(CurrentScore, std::to_string(TotalScore));
}

// Takes the bird out of the creatures' sight or puts it back. Removing the tag does not clear a
// target already chosen, so each creature's current one is dropped as well. Restoring the tag does
// not give those targets back.
void QuestManager::TagPlayer(bool tag) {
    if (!Player) return;
    if (tag) {
        Player->setTag("Player");
        return;
    }
    Player->setTag("Untagged");
    for (GameObject* creature : Engine::current().findAllWithTag("Respawn"))
        if (EnemyAI* ai = EnemyAI::of(*creature)) ai->currentTarget.reset();
}

void QuestManager::OpenRevive() {
    // Listeners run before the bird is untagged and time stops, so they still see the normal
    // state.
    EventOpenRevive.invoke();
    TagPlayer(false);
    Time::setTimeScale(0.0f);
}

void QuestManager::GoToShop() {
    // Here the bird is untagged before the listeners run, and the time scale is left as it is.
    TagPlayer(false);
    EventGoToShop.invoke();
}

void QuestManager::UpdateNest(int x) {
    // Hiding every nest first leaves at most one visible. An index outside the list therefore
    // leaves none, with a warning.
    for (const Ref<GameObject>& n : Nests)
        show(n, false);
    if (x >= 0 && x < static_cast<int>(Nests.size()))
        show(Nests[x], true);
    else
        Log::warning("QuestManager: no nest " + std::to_string(x));
}

void QuestManager::saveData() {
    // Without an active bird nothing is saved, not even the quest index.
    if (!ActivePlayer) return;
    setPrefInt(SavedState::currentQuest, currentQuest);
    if (CurrencyStore* c = CurrencyStore::current()) c->add(CurrencyStore::coins, currentScore);
    glm::vec3 p = ActivePlayer->transform().position();
    if (PreferenceStore* prefs = PreferenceStore::current()) {
        prefs->setFloat(SavedState::playerPositionX, p.x);
        prefs->setFloat(SavedState::playerPositionY, p.y);
        prefs->setFloat(SavedState::playerPositionZ, p.z);
    }
}

void QuestManager::SetData() {
    if (!ActivePlayer) return;
    PreferenceStore* prefs = PreferenceStore::current();
    // Each coordinate falls back to its own default when it was never saved, and all three do when
    // there is no store.
    glm::vec3 p(SavedState::playerPositionXDefault, SavedState::playerPositionYDefault,
                SavedState::playerPositionZDefault);
    if (prefs) {
        p.x = prefs->getFloat(SavedState::playerPositionX, SavedState::playerPositionXDefault);
        p.y = prefs->getFloat(SavedState::playerPositionY, SavedState::playerPositionYDefault);
        p.z = prefs->getFloat(SavedState::playerPositionZ, SavedState::playerPositionZDefault);
    }
    ActivePlayer->transform().setPosition(p);
}

// Resume is the counterpart and must restore whatever is hidden or disabled here. The two buttons
// swap, so only resumeBtn can be pressed while the game is frozen.
void QuestManager::Pause() {
    show(pausePanel, true);
    show(GameBtns, false);
    setMap(false);
    showAttackButton(false);
    setInteractable(pauseBtn, false);
    setInteractable(resumeBtn, true);
    Time::setTimeScale(0.0f);
}

void QuestManager::Resume() {
    Time::setTimeScale(1.0f);
    show(GameBtns, true);
    setMap(true);
    setInteractable(pauseBtn, true);
    show(pausePanel, false);
    showAttackButton(true);
}

void QuestManager::SlideInOutQuestPanel() {
    if (!QuestPanel) return;
    // The animator's own "open" flag is the only record of the panel's state, so each call simply
    // inverts it.
    if (Animator* a = QuestPanel->getComponent<Animator>()) a->SetBool("open", !a->GetBool("open"));
}

Routine QuestManager::waitForAnimation(float x) {
    co_await talon::wait(x);
    // Checked again after the delay: if the pause panel was closed meanwhile, stopping time would
    // freeze a running game.
    if (isShown(pausePanel)) {
        setInteractable(resumeBtn, true);
        Time::setTimeScale(0.0f);
    }
}

// Closes the pause panel after a delay without touching the time scale, unlike Resume.
Routine QuestManager::pauseToResume() {
    co_await talon::wait(1.5f);
    setInteractable(pauseBtn, true);
    show(pausePanel, false);
}

// Private members are registered too, so the driver and the inspector see them all.
TALON_REGISTER(QuestManager) {
    r << SeparatorAttribute("Quests");
    TALON_FIELD(Player);
    TALON_FIELD(Quest);
    TALON_FIELD(QuestObjective);
    TALON_FIELD(EnemyInLevel);
    TALON_FIELD(CheckPointsInLevel);
    TALON_FIELD(KillsInLevel);
    TALON_FIELD(EatsInLevel);
    TALON_FIELD(DropsInLevel);
    r << SeparatorAttribute("Family and home");
    TALON_FIELD(Home);
    TALON_FIELD(Nests);
    TALON_FIELD(ActivePlayer);
    TALON_FIELD(Mate);
    TALON_FIELD(Pack);
    r << SeparatorAttribute("Panels");
    TALON_FIELD(SuccessPanel);
    TALON_FIELD(QuestEndPanel);
    TALON_FIELD(RevivePnl);
    TALON_FIELD(InstructionPanel);
    TALON_FIELD(QuestPanel);
    TALON_FIELD(tutorial_Pnl);
    TALON_FIELD(pausePanel);
    TALON_FIELD(FailurePanel);
    TALON_FIELD(GameBtns);
    TALON_FIELD(WinParticles);
    TALON_FIELD(mapPnl);
    r << SeparatorAttribute("Bird and map");
    TALON_FIELD(game);
    TALON_FIELD(MiniMap);
    TALON_FIELD(questAnim);
    TALON_FIELD(panelAnim);
    r << SeparatorAttribute("Texts and buttons");
    TALON_FIELD(InstructionalDiscription);
    TALON_FIELD(score);
    TALON_FIELD(scoreOnSuccess);
    TALON_FIELD(CurrentScore);
    TALON_FIELD(QuestPnlInfo);
    TALON_FIELD(pauseBtn);
    TALON_FIELD(resumeBtn);
    TALON_FIELD(nextLevelBtn);
    r << SeparatorAttribute("State");
    TALON_FIELD(sound);
    TALON_FIELD(currentQuest);
    TALON_FIELD(enemyDead);
    TALON_FIELD(i);
    TALON_FIELD(temp);
    TALON_FIELD(OkPressed);
    TALON_FIELD(isCompleted);
    TALON_FIELD(currentPlayer);
    TALON_FIELD(currentScore);
    TALON_FIELD(TotalScore);
    TALON_FIELD(sec);
    TALON_FIELD(sky);
    TALON_FIELD(skybox);
    TALON_FIELD(textureValue);
    TALON_FIELD(Active);
    TALON_STATIC(ins);
    TALON_FIELD(EventGoToShop);
    TALON_FIELD(EventOpenRevive);
    TALON_FIELD(isPlayed);
    TALON_STATIC(startAd);

    TALON_METHOD(StartGame);
    TALON_METHOD(CheckLevelProgress);
    TALON_METHOD(UpdateScore);
    TALON_METHOD(QuestCompleted);
    TALON_METHOD(QuestFail);
    TALON_METHOD(OpenRevive);
    TALON_METHOD(GoToShop);
    TALON_METHOD(TagPlayer);
    TALON_METHOD(UpdateNest);
    TALON_METHOD(NextQuest);
    TALON_METHOD(RetryQuest);
    TALON_METHOD(GotoHome);
    TALON_METHOD(saveData);
    TALON_METHOD(SetData);
    TALON_METHOD(Pause);
    TALON_METHOD(Resume);
    TALON_METHOD(SlideInOutQuestPanel);
    // The caller gets nothing back; the Routine goes to startRoutine, which ties it to the
    // manager.
    r.addMethod<void, float>("waitForAnimation",
                             [](Self& q, float x) { q.startRoutine(q.waitForAnimation(x)); });
    r.addMethod<void>("pauseToResume", [](Self& q) { q.startRoutine(q.pauseToResume()); });
    // Timed routines, started on the manager when called from outside.
    r.addMethod<void, int>("loadQuest", [](Self& q, int x) { q.startRoutine(q.loadQuest(x)); });
    // Calling this by name skips the requirement checks in CheckLevelProgress, leaving only
    // isCompleted to prevent a second reward.
    r.addMethod<void, float>("wait", [](Self& q, float x) { q.startRoutine(q.wait(x)); });
    r.addMethod<void>("stay", [](Self& q) { q.startRoutine(q.stay()); });
}

} // namespace talon
