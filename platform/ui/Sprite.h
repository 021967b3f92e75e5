// A picture for an image widget: a named sprite of the content (the renderer finds
// content/sprites/<name>.png) or pixels made at run time (downloaded promotion images).
#pragma once
#include <memory>
#include <string>

#include "platform/core/Reflection.h"
#include "platform/media/Image.h"

namespace talon::ui {

struct Sprite {
    std::string name;
    std::shared_ptr<const talon::Image> pixels; // run-time pictures; empty for named sprites

    bool valid() const { return !name.empty() || pixels; }
    explicit operator bool() const { return valid(); }
    bool operator==(const Sprite& o) const { return name == o.name && pixels == o.pixels; }

    static Sprite named(std::string name) { return Sprite{std::move(name), nullptr}; }
    static Sprite fromImage(std::string name, std::shared_ptr<const talon::Image> pixels) {
        return Sprite{std::move(name), std::move(pixels)};
    }
};

} // namespace talon::ui

namespace talon {
// Written as the sprite's name (null when empty).
template <> struct Codec<ui::Sprite> {
    static std::string typeName() { return "Sprite"; }
    static Json write(const ui::Sprite& s, const WriteContext&);
    static bool read(const Json& j, ui::Sprite& s, ReadContext&);
};
} // namespace talon
