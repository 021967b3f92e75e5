// The bird shop of the menu scene: shows one bird at a time with its price and the
// coin balance, sells birds for coins (ownership is kept under each display object's
// name), offers a rewarded video worth 250 coins when the balance is short, and plays
// with the selected bird as the skin ("setTexture"). On opening it also grants the
// first visit's special attacks and resets a finished game.
#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/ui/Fwd.h"

namespace talon {

class gameStartPoint;

struct playerSetting {
    static constexpr const char* recordName = "playerSetting";
    std::vector<Ref<GameObject>> Player;
    std::vector<int> prices;
    static void reflect(RecordFields<playerSetting>& f) {
        f.field("Player", &playerSetting::Player);
        f.field("prices", &playerSetting::prices);
    }
};

class inappurchase final : public Behaviour {
    TALON_COMPONENT(inappurchase)
  public:
    inappurchase();

    Ref<GameObject> buyy;
    Ref<GameObject> BuyPnl;
    Ref<GameObject> playbtn;
    Ref<GameObject> InAppCamera;
    static inline int count = 0;
    Ref<ui::Text> scoretxt;
    Ref<ui::Text> Playerprice;
    Ref<ui::Text> nameInInApp;
    int textureNo = 0;
    Ref<GameObject> watchVideoPanel;

  private:
    std::string setTexture;
    Ref<gameStartPoint> start_;
    int p = 0;
    int scorecount = 0;

  public:
    std::vector<playerSetting> playerData;
    std::vector<glm::vec3> camPos;

  private:
    bool temp = false;

  public:
    static inline int set = 0;
    static constexpr int videoCoins = 250;

    void start() override;
    void update() override;
    void onEnable() override;
    void onDisable() override;

    void ChooseTexture(int x);
    void openBuyPnl();
    void BuyLater();
    void openbuyy();
    void buy();
    void close();
    void getCoins();
    void watchVideo();
    void NowatchVideo();
    void ifVideoNotWatched();
    void play();
    void GotoHome();

  private:
    void onRewardedVideoCompleted();
    void opening();
    playerSetting* list();
    bool owned(int bird);
    int price(int bird);
};

} // namespace talon
