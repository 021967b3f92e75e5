// The nest chooser: one NestShopItem toggle per shop item of the currency store's nest
// group, all under one toggle group, with the saved nest switched on.
#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/SceneManager.h"
#include "platform/ui/Fwd.h"

namespace talon {

class NestChooser : public Behaviour {
    TALON_COMPONENT(NestChooser)
  public:
    // The currency store's group of nest items.
    std::string itemGroup = "nests";
    // Items the store is given if it lacks them (a fresh install knows none).
    std::vector<std::string> items;
    // A toggle with a NestShopItem (and a text below it for the name), made once per item.
    Template itemTemplate;
    // Where the items go; the group on this object when not set.
    Ref<ui::ToggleGroup> group;
    // Pixels between neighbouring items.
    float spacing = 160.0f;

    void awake() override;

  private:
    void build();
    bool built_ = false;
};

} // namespace talon
