// A slider: a value between minValue and maxValue (0..1 by default), optionally whole
// numbers. Setting a different value calls onValueChanged.
#pragma once
#include "platform/ui/Selectable.h"

namespace talon::ui {

class Slider : public Selectable {
    TALON_COMPONENT(Slider)
  public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    BoundEvent onValueChanged;

    float value() const;
    void setValue(float v);
    // Sets the value without calling onValueChanged (scene loading, code).
    void setValueWithoutNotify(float v);
    // 0..1 across the range.
    float normalizedValue() const;
    void setNormalizedValue(float t);
    // A touch dragged to a screen point sets the value from its position along the
    // slider's rectangle (left to right); ignored unless interactable.
    bool dragTo(glm::vec2 pixel);

  private:
    float clampValue(float v) const;
    float value_ = 0.0f;
};

} // namespace talon::ui
