// A toggle (check box) and the group that keeps at most one of its toggles on. With
// allowSwitchOff false a group keeps exactly one on once any is: switching the on one
// off is refused. onValueChanged runs whenever isOn changes.
#pragma once
#include <vector>

#include "platform/ui/Selectable.h"

namespace talon::ui {

class ToggleGroup;

class Toggle : public Selectable {
    TALON_COMPONENT(Toggle)
  public:
    Ref<ToggleGroup> group;
    BoundEvent onValueChanged;

    bool isOn() const { return isOn_; }
    void setIsOn(bool on);
    // Changes the state without calling onValueChanged (the group's rule still holds).
    void setIsOnWithoutNotify(bool on);
    // Joins a group (or none); an on toggle turns the group's other members off.
    void setGroup(ToggleGroup* g);
    // A touch: flips the toggle when it can be clicked; returns whether it did.
    bool click();

    void onEnable() override;

  private:
    friend class ToggleGroup;
    void set(bool on, bool notify);
    bool isOn_ = true;
};

class ToggleGroup : public Behaviour {
    TALON_COMPONENT(ToggleGroup)
  public:
    bool allowSwitchOff = false;

    bool anyTogglesOn() const;
    std::vector<Toggle*> activeToggles() const; // members that are on, enabled and active
    std::vector<Toggle*> toggles() const;       // every live member (inactive ones too), in object order
    void SetAllTogglesOff();
    // Turns every other member off (a member just switched on).
    void notifyToggleOn(Toggle& t, bool notify = true);
    // Without allowSwitchOff: one stays on; the first member is switched on if none is.
    void ensureValidState();

    void start() override;
    bool started() const { return started_; }

  private:
    bool started_ = false;
};

} // namespace talon::ui
