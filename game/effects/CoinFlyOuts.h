// Coins earned in play fly to the coin counter: each rise of the balance sends out a
// "+N" label (a copy of the fly-out template, whose clip carries it up to the counter
// and, as it arrives, calls SOMobileFXFlyOutGUI.FlyOutEnded: the counter pulses and
// the label goes 2 s later).
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/SceneManager.h"

namespace talon {

class CoinFlyOuts : public Behaviour {
    TALON_COMPONENT(CoinFlyOuts)
  public:
    Template flyOut;         // carries SOMobileFXFlyOutGUI, a ClipAnimation and a Text
    Ref<GameObject> parent;  // where the labels fly (the HUD)
    Ref<GameObject> counter; // the coin counter, whose clip plays as a label arrives

    void start() override;
    void update() override;

  private:
    void send(int amount);
    int last_ = 0;
};

} // namespace talon
