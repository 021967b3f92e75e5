// The loading screen with held activation: the next scene loads in the background
// while a bar fills in game time, and replaces this screen only once the bar is full
// and the load is done. One of the screen's tips is shown. While the tutorial is
// pending it can lead into the tutorial scene instead.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/core/SceneManager.h"
#include "platform/ui/Fwd.h"

namespace talon {

class Loader : public Behaviour {
    TALON_COMPONENT(Loader)
  public:
    Ref<ui::Text> txtTip;
    bool UseTutorial = false;
    std::vector<std::string> tips;
    // One text per tip, each on its own object, normally inactive.
    std::vector<Ref<ui::Text>> TipsTxt;
    std::string levelToLoad = "MainMenu";
    std::string Tutorial = "Tutorial";
    // Drawn as a filled bar; a text on it or under it shows the percentage.
    Ref<ui::Image> fillImage;
    // Fill per second of game time.
    float speed = 0.2f;

    void start() override;
    void update() override;
    void TipsController();
    Routine iSceneActivation();

    // The pending load; empty until it starts.
    const std::shared_ptr<AsyncSceneLoad>& pendingLoad() const { return async; }

  private:
    std::shared_ptr<AsyncSceneLoad> async;
};

} // namespace talon
