// Draws the UI with ImGui's draw lists at the layout UiLayout computes: texts in
// DejaVu Sans, images (plain colour, sprite, or filled as bars and dials), sliders,
// toggles, the pressed and disabled looks of selectables, and the input layer's
// on-screen touch controls over the game.
#pragma once
#include <epoxy/gl.h>

#include <imgui.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/media/Image.h"
#include "platform/render/UiLayout.h"
#include "platform/ui/Fwd.h"
#include "platform/ui/Sprite.h"

namespace talon {

class InputSystem;
class Minimap;
class UiPointer;

// Sprite pictures as GL textures: content/sprites/<name>.png for named sprites, the
// pixels themselves for pictures made at run time.
class TextureCache {
  public:
    explicit TextureCache(std::filesystem::path contentDir);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    struct Texture {
        GLuint id = 0;
        int width = 0, height = 0;
    };
    // nullptr when the sprite has no usable picture (logged once per name).
    const Texture* get(const ui::Sprite& sprite);
    // Sprite names are content paths: letters, digits, " _-." and "/" between parts;
    // no "..", no leading "/".
    static bool safeName(const std::string& name);

  private:
    Texture upload(const Image& image);
    std::filesystem::path dir_;
    std::map<std::string, Texture> named_;
    std::set<std::string> missing_;
    struct Made {
        std::weak_ptr<const Image> pixels;
        Texture texture;
    };
    std::map<const Image*, Made> made_;
};

// DejaVu Sans in four styles at a few sizes; text is drawn with the nearest one.
class UiFonts {
  public:
    // Adds the fonts to the current ImGui atlas; false when the font files are missing
    // (ImGui's own font is used then).
    bool load(const std::string& directory);
    ImFont* pick(int style, float pixels) const;
    // The largest serves the UI grown on a large screen (Screen::uiScale).
    static constexpr float sizes[] = {15.0f, 22.0f, 32.0f, 48.0f, 72.0f};
    static constexpr int sizeCount = static_cast<int>(std::size(sizes));

  private:
    ImFont* fonts_[4][sizeCount] = {};
};

class UiRenderer {
  public:
    UiRenderer(TextureCache& textures, const UiFonts& fonts) : textures_(textures), fonts_(fonts) {}

    void draw(ImDrawList& list, const std::vector<UiItem>& items, const UiPointer* pointer);
    // The on-screen controls of InputMap over the game; held ones light up.
    void drawTouchControls(ImDrawList& list, const InputSystem& input, glm::vec2 screen);

  private:
    void drawImage(ImDrawList& list, const ui::Image& image, const UiItem& item, glm::vec4 tint);
    void drawText(ImDrawList& list, const ui::Text& text, const UiItem& item);
    void drawSlider(ImDrawList& list, const ui::Slider& slider, const UiItem& item, glm::vec4 tint);
    void drawToggle(ImDrawList& list, const ui::Toggle& toggle, const UiItem& item, glm::vec4 tint);
    void drawMinimap(ImDrawList& list, const Minimap& map, const UiItem& item);

    TextureCache& textures_;
    const UiFonts& fonts_;
    std::map<int, glm::vec2> joystickOrigins_;
};

} // namespace talon
