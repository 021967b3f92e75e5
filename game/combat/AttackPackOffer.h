// The play screen's offer of a pack of special attacks for coins: a small button next
// to the special-attack button, shown while the stock is low and the coins suffice.
// The purchase goes through the currency store; the special attack's purchase
// listener adds the pack's uses to the stock.
#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace talon {

class AttackPackOffer : public Behaviour {
    TALON_COMPONENT(AttackPackOffer)
  public:
    // The buy button; Buy is bound to it.
    Ref<GameObject> buyBtn;
    std::string productId = "AttackPack3";
    int price = 300;
    int usageCount = 3;
    // Offered while the stock is below this.
    int lowStock = 2;

    void awake() override;
    void update() override;
    void Buy();
    bool offered() const;
};

} // namespace talon
