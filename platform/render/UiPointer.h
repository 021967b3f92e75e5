// Touches work the UI: a touch that begins on a button and ends on it clicks it, a
// toggle flips, a slider follows the finger from where it was touched. Widgets that
// are not interactable take the touch and do nothing; a graphic that takes touches
// shields what lies under it. Runs in the input step, after the input system, on the
// touches of the frame (the desktop's mouse and fingers, or scripted ones).
#pragma once
#include <map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Engine.h"
#include "platform/render/UiLayout.h"
#include "platform/ui/Selectable.h"

namespace talon {

class UiPointer : public EngineSystem {
  public:
    // Reads the sampled input, so it comes after the input phase.
    Phase phase() const override { return Phase::Simulation; }
    void sampleInput() override;

    // The widget a finger holds down now (for the pressed look); nullptr when none.
    ui::Selectable* pressed() const;
    // The widget under the pointer (the mouse) this frame, if it can be worked; always
    // null while hover is not tracked (a host that draws nothing has no use for it).
    ui::Selectable* hovered() const { return hovered_.get(); }
    void setTracksHover(bool on) { tracksHover_ = on; }

  private:
    std::map<int, Ref<ui::Selectable>> held_;
    Ref<ui::Selectable> hovered_;
    bool tracksHover_ = true;
};

} // namespace talon
