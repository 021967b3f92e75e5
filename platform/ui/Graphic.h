// Text and image widgets: what the renderer draws for a UI object.
#pragma once
#include <string>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/ui/Sprite.h"

namespace talon::ui {

// Has no registration of its own: Text and Image each pass color and raycastTarget to
// graphicFields when they register, and a new subclass has to do the same for its fields to be
// known.
class Graphic : public Behaviour {
  public:
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    bool raycastTarget = true; // takes touches
};

// The order matters: EnumNames below lists the names without values, so position is the one link
// between an enumerator and its name.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

class Text : public Graphic {
    TALON_COMPONENT(Text)
  public:
    std::string text;
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    // Replaces the white that Graphic starts with: 0.196 is about 50 of 255, a dark grey.
    Text() { color = {0.196f, 0.196f, 0.196f, 1.0f}; }
};

enum class ImageType { Simple, Sliced, Tiled, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

class Image : public Graphic {
    TALON_COMPONENT(Image)
  public:
    Sprite sprite;
    // Scene files call it "imageType": "type" there names the component.
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    bool preserveAspect = false;

    // How much of a filled image shows, kept within 0..1.
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float amount);

  private:
    // Private so that writes pass through setFillAmount, which holds the range; a new image starts
    // full.
    float fillAmount_ = 1.0f;
};

} // namespace talon::ui

namespace talon {
// Must stay in step with the enum: a value inserted there and not here would shift the name of
// each one after it.
template <> struct EnumNames<ui::TextAnchor> {
    static constexpr std::array names{"UpperLeft",  "UpperCenter",  "UpperRight",
                                      "MiddleLeft", "MiddleCenter", "MiddleRight",
                                      "LowerLeft",  "LowerCenter",  "LowerRight"};
};
template <> struct EnumNames<ui::FontStyle> {
    static constexpr std::array names{"Normal", "Bold", "Italic", "BoldAndItalic"};
};
template <> struct EnumNames<ui::ImageType> {
    static constexpr std::array names{"Simple", "Sliced", "Tiled", "Filled"};
};
template <> struct EnumNames<ui::FillMethod> {
    static constexpr std::array names{"Horizontal", "Vertical", "Radial90", "Radial180", "Radial360"};
};
} // namespace talon
