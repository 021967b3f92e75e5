// The menu's reward calendar and timed gift, on the calendar package. A claimed daily
// reward whose unit contains "Coin" goes to the coins, any other to the special-attack
// stock ("Attack"); of the timed gifts, gift 0 pays coins, gift 1 special attacks.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/packages/RewardCalendar.h"
#include "platform/ui/Fwd.h"

namespace talon {

class DailyRewards : public Behaviour {
    TALON_COMPONENT(DailyRewards)
  public:
    // One reward per day of the run.
    std::vector<Reward> rewards;
    // The timed gift pays one of these, drawn at random.
    std::vector<Reward> timedRewards;
    float giftHours = 4.0f;

    Ref<GameObject> CalendarPnl;
    // One tile per day; the text on or under each shows its day and reward.
    std::vector<Ref<ui::Image>> dayTiles;
    Ref<ui::Button> claimBtn;
    Ref<ui::Text> statusTxt;
    Ref<ui::Button> giftBtn;
    Ref<ui::Text> giftTxt;
    // Shown on the menu while something can be claimed.
    Ref<GameObject> notice;
    glm::vec4 claimedColor{0.25f, 0.3f, 0.28f, 0.95f};
    glm::vec4 todayColor{0.85f, 0.62f, 0.18f, 1.0f};
    glm::vec4 laterColor{0.12f, 0.2f, 0.3f, 0.95f};

    void awake() override;
    void update() override;

    void OpenCalendar();
    void CloseCalendar();
    void ClaimDaily();
    void ClaimGift();

    // Pays one reward as the game does: coins or the special-attack stock.
    static void payDaily(const Reward& reward);
    static void payTimed(int index, const Reward& reward);

  private:
    void refresh();
    std::unique_ptr<DailyCalendar> calendar_;
    std::unique_ptr<TimedGift> gift_;
};

} // namespace talon
