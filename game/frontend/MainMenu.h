// The main menu panel: the bird chooser with its locks, play and free mode (on to the
// bird shop), the demo game, the store links, the sound toggle, and the exit dialog
// that the back key (Escape) opens. Others reach it through `instance`.
#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/ui/Fwd.h"
#include "platform/ui/Sprite.h"

namespace talon {

class AudioSource;
class gameStartPoint;

class MainMenu : public Behaviour {
    TALON_COMPONENT(MainMenu)
  public:
    static inline Ref<MainMenu> instance;
    Ref<GameObject> MainPanel;
    Ref<GameObject> Exit;
    Ref<GameObject> ChoosePlayerPnl;
    Ref<GameObject> chooseGame;
    Ref<ui::Button> volumeBtn;
    Ref<ui::Button> Player2Btn;
    Ref<ui::Button> Player3Btn;
    std::vector<ui::Sprite> playerImage;
    static inline bool purchase = false;
    Ref<ui::Text> msg;
    Ref<ui::Button> SelectGameBtn;
    // 0: shown while the sound is off, 1: while it is on.
    std::vector<ui::Sprite> volImg;
    Ref<AudioSource> sound;

    void awake() override;
    void update() override;

    void ChoosePlayer1();
    void ChoosePlayer2();
    void ChoosePlayer3();
    void PlayGame();
    void PlayFreeMode();
    void playDemo();
    void rateUrl();
    void moregames();
    void ExitWindow();
    void Exityes();
    void ExitNo();
    void triggerAudio();
    void Purchasedclose();
    Routine Wait();
    Routine playTheGame();

    // The store pages, from the settings' store host, package and developer identifiers;
    // empty when the store host is not set.
    static std::string gamePageUrl();
    static std::string developerPageUrl();

  private:
    void choosePlayer(int index);
    Ref<gameStartPoint> start;
};

} // namespace talon
