// Declarations of the widget classes, for headers that only hold references to them.
#pragma once

namespace talon::ui {
class Button;
class Canvas;
class Graphic;
class Image;
class RectTransform;
class Selectable;
class Slider;
class Text;
class Toggle;
class ToggleGroup;
} // namespace talon::ui
