// One entry of the nest chooser: a toggle standing for a shop item of the currency
// store. Switching it on chooses the nest at its position among the group's items.
#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/ui/Fwd.h"

namespace talon {

class NestShopItem : public Behaviour {
    TALON_COMPONENT(NestShopItem)
  public:
    // The currency store's shop item this entry shows.
    std::string itemName;

    ui::Toggle* toggle() const;
    // Its position among every item under its toggle group (inactive ones too); -1
    // without a group.
    int indexInGroup() const;
    // Saves the nest, shows it and logs the choice.
    void Select();

    void awake() override;

  private:
    void valueChanged();
    bool listening_ = false;
};

} // namespace talon
