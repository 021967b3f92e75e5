// Runs one quest per load of the play scene: puts the bird at the quest's start, shows
// the instruction screen, starts the quest on confirm, checks progress, runs the
// success sequence and owns the failure, revive and shop hand-overs, the coin display,
// the nest choice and the saved position. Others reach it through `ins`.
#pragma once
#include <string>
#include <vector>

#include "game/quests/QuestRecords.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/core/SceneManager.h"
#include "platform/ui/Fwd.h"

namespace talon {

class Animator;
class AudioSource;
class GamePlay;
class Minimap;
class PlayerSpecialAttack;

class QuestManager : public Behaviour {
    TALON_COMPONENT(QuestManager)
  public:
    QuestManager();

    // The bird: carries GamePlay, PlayerHealth and PlayerSpecialAttack.
    Ref<GameObject> Player;

    // Per-quest tables, indexed by the quest index; Quest's length is the number of quests.
    std::vector<Ref<GameObject>> Quest;
    std::vector<std::string> QuestObjective;
    std::vector<EnemiesInLevel> EnemyInLevel;
    std::vector<int> CheckPointsInLevel;
    std::vector<int> KillsInLevel;
    std::vector<int> EatsInLevel;
    std::vector<int> DropsInLevel;

    Ref<GameObject> Home;
    std::vector<Ref<GameObject>> Nests;
    Ref<GameObject> ActivePlayer;
    Ref<GameObject> Mate;
    Ref<GameObject> Pack;

    Ref<GameObject> SuccessPanel;
    Ref<GameObject> QuestEndPanel;
    Ref<GameObject> RevivePnl;
    Ref<GameObject> InstructionPanel;
    Ref<GameObject> QuestPanel;
    Ref<GameObject> tutorial_Pnl;
    Ref<GameObject> pausePanel;
    Ref<GameObject> FailurePanel;
    Ref<GameObject> GameBtns;
    Template WinParticles;
    // The minimap's canvas: its enabled flag shows the minimap.
    Ref<ui::Canvas> mapPnl;

  private:
    Ref<GamePlay> game;
    Ref<Minimap> MiniMap;

  public:
    Ref<Animator> questAnim;
    Ref<Animator> panelAnim;
    Ref<ui::Text> InstructionalDiscription;
    Ref<ui::Text> score;
    Ref<ui::Text> scoreOnSuccess;
    Ref<ui::Text> CurrentScore;
    Ref<ui::Text> QuestPnlInfo;
    Ref<ui::Button> pauseBtn;
    Ref<ui::Button> resumeBtn;
    Ref<ui::Button> nextLevelBtn;
    Ref<AudioSource> sound;

    int currentQuest = 0;
    int enemyDead = 0;

  private:
    int i = 0;

  public:
    // Progress checking is closed: until the quest starts, and once success is seen.
    bool temp = true;
    bool OkPressed = false;
    bool isCompleted = false;
    int currentPlayer = 0;
    // Coins earned in this attempt at the quest.
    int currentScore = 0;
    // Cached coin balance.
    int TotalScore = 0;

  private:
    float sec = 0.0f;
    int sky = 0;
    bool skybox = true;

  public:
    int textureValue = 0;

  private:
    bool Active = false;

  public:
    static inline Ref<QuestManager> ins;
    BoundEvent EventGoToShop;
    BoundEvent EventOpenRevive;

  private:
    int isPlayed = 1;
    static inline int startAd = 0;

  public:
    void awake() override;

    Routine loadQuest(int i);
    void StartGame();
    void CheckLevelProgress();
    Routine wait(float x);
    void QuestCompleted();
    void NextQuest();
    void QuestFail();
    Routine stay();
    void RetryQuest();
    void GotoHome();
    void UpdateScore(int score);
    void TagPlayer(bool tag);
    void OpenRevive();
    void GoToShop();
    void UpdateNest(int x);
    void saveData();
    void SetData();

    // Pause and resume, bound to the pause and resume buttons.
    void Pause();
    void Resume();
    // Toggles the quest tray through its animator's bool "open".
    void SlideInOutQuestPanel();
    Routine waitForAnimation(float x);
    Routine pauseToResume();

    // The quests at which the pack joins.
    static bool packShownIn(int quest);

  private:
    PlayerSpecialAttack* specialAttack() const;
    void showAttackButton(bool visible);
    void setMap(bool enabled);
    // A table entry for the current quest; 0 with a log line when the table is short.
    int requirement(const std::vector<int>& table, const char* name) const;
    bool validQuest(int q) const { return q >= 0 && q < static_cast<int>(Quest.size()); }
};

} // namespace talon
