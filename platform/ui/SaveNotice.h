// A line of text that tells the player when progress cannot be saved (a read-only or
// full disk, another instance on the save folder) and goes away once saving works.
// Shows the store's own words in the Text of its object or its children, and hides
// them (and a backdrop Image) while saving works.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace talon::ui {

class SaveNotice : public Behaviour {
    TALON_COMPONENT(SaveNotice)
  public:
    void update() override;
};

} // namespace talon::ui
