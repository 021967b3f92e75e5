/*
 * Turns laid-out interface items and the on-screen touch controls into ImGui draw list shapes, and
 * keeps the OpenGL textures and fonts they use. UiRenderer::draw walks the items in their given
 * order and passes the enabled graphics of each object to the matching draw method, with images,
 * sliders and toggles tinted by the state of their selectable. Pictures come from
 * TextureCache::get, and a null from it makes drawImage paint a plain coloured shape. Text takes
 * its face from UiFonts, which falls back to ImGui's current font when nothing suitable was
 * loaded. Joystick origins are kept between frames, because a touch is in its Began phase just at
 * the start.
 */
#include "platform/render/gl/UiRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include <glm/gtc/constants.hpp>

#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/input/InputMap.h"
#include "platform/input/InputSystem.h"
#include "platform/media/ImageCodec.h"
#include "platform/packages/Minimap.h"
#include "platform/render/UiPointer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"

namespace talon {

namespace {

ImVec2 v(glm::vec2 p) {
    return {p.x, p.y};
}
// Clamped because a channel is packed into 8 bits: a red of 1.5 becomes 255.
ImU32 colour(glm::vec4 c) {
    c = glm::clamp(c, glm::vec4(0.0f), glm::vec4(1.0f));
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
}
// Widened to pointer size first, so that the cast to ImTextureID does not mix an integer and a
// pointer of different sizes.
ImTextureID textureId(GLuint id) {
    return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(id));
}

// How a selectable's graphic looks in each state.
glm::vec4 stateTint(const ui::Selectable* s, const UiPointer* pointer) {
    if (!s) return glm::vec4(1.0f);
    // The order of the tests decides: a disabled selectable looks disabled even under the pointer,
    // and pressed wins over hovered. Without a pointer just the disabled look remains.
    if (!s->isInteractable()) return {0.78f, 0.78f, 0.78f, 0.5f};
    if (pointer && pointer->pressed() == s) return {0.78f, 0.78f, 0.78f, 1.0f};
    if (pointer && pointer->hovered() == s) return {0.96f, 0.96f, 0.96f, 1.0f};
    return glm::vec4(1.0f);
}

// Where a ray from inside the rectangle leaves it.
glm::vec2 exitPoint(glm::vec2 from, glm::vec2 dir, glm::vec2 lo, glm::vec2 hi) {
    // Takes the nearest wall the ray heads for. From (50, 50) towards (1, 0) in a square of 0 to
    // 100, t is 50 and the exit (100, 50).
    float t = 1e30f;
    for (int i = 0; i < 2; ++i) {
        // The small threshold skips an axis the ray hardly moves along. clockDir(90) has a tiny y
        // left over from rounding, and dividing by it would be meaningless.
        if (dir[i] > 1e-7f) t = std::min(t, (hi[i] - from[i]) / dir[i]);
        if (dir[i] < -1e-7f) t = std::min(t, (lo[i] - from[i]) / dir[i]);
    }
    // With the start on a wall and the ray pointing outwards, t can come out just below zero; the
    // result then stays at the start.
    return from + dir * std::max(t, 0.0f);
}

// Direction on the screen (y down) of a clockwise angle from straight up.
glm::vec2 clockDir(float degrees) {
    // 0 gives (0, -1), up; 90 gives (1, 0), right; 180 gives (0, 1), down.
    float r = glm::radians(degrees);
    return {std::sin(r), -std::cos(r)};
}

} // namespace

// ---------------------------------------------------------------- textures

TextureCache::TextureCache(std::filesystem::path contentDir) : dir_(std::move(contentDir)) {}

// Deletes OpenGL textures, so the cache must be destroyed while its context is still current.
TextureCache::~TextureCache() {
    for (auto& [k, t] : named_)
        if (t.id) glDeleteTextures(1, &t.id);
    for (auto& [k, m] : made_)
        if (m.texture.id) glDeleteTextures(1, &m.texture.id);
}

// Accepts 1 to 200 characters in parts divided by single slashes, such as "icons/coin 2". "a//b"
// fails on its empty part, "../x" on its dots, and a backslash or colon on the character test.
bool TextureCache::safeName(const std::string& name) {
    if (name.empty() || name.size() > 200 || name.front() == '/' || name.back() == '/') return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        for (char c : part)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '_' || c == '-' ||
                  c == '.'))
                return false;
        // After the last part, end is the name's length, so start passes it and the loop ends.
        start = end + 1;
    }
    return true;
}

// An invalid image yields a texture with id 0, which stands for none. The new texture stays bound
// to GL_TEXTURE_2D on return.
TextureCache::Texture TextureCache::upload(const Image& image) {
    Texture t;
    if (!image.valid()) return t;
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    // No mipmaps are made here, and OpenGL's default minifying filter needs them; without this
    // line the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping keeps filtering at the border from mixing in the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The rows are packed without padding; 1 reads them correctly whatever alignment an earlier
    // upload left set.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.rgba.data());
    t.width = image.width;
    t.height = image.height;
    return t;
}

// A sprite's own pixels win over its name. Null tells the caller to draw a plain colour.
const TextureCache::Texture* TextureCache::get(const ui::Sprite& sprite) {
    if (sprite.pixels) {
        const Image* key = sprite.pixels.get();
        auto it = made_.find(key);
        // The address alone is no proof of identity, since a new picture may be allocated where a
        // freed one was. The weak pointer must still lead to this same picture. Contents are not
        // compared, so changed pixels need a new Image to be seen.
        if (it != made_.end() && it->second.pixels.lock() == sprite.pixels) return &it->second.texture;
        if (it != made_.end()) {
            if (it->second.texture.id) glDeleteTextures(1, &it->second.texture.id);
            made_.erase(it);
        }
        // Pictures that are gone free their textures.
        for (auto m = made_.begin(); m != made_.end();)
            if (m->second.pixels.expired()) {
                if (m->second.texture.id) glDeleteTextures(1, &m->second.texture.id);
                m = made_.erase(m);
            } else {
                ++m;
            }
        Made& m = made_[key];
        m.pixels = sprite.pixels;
        m.texture = upload(*sprite.pixels);
        return m.texture.id ? &m.texture : nullptr;
    }
    // Names that failed once are remembered, so the file is not tried and the warning not logged
    // on each draw. A file added later is not picked up by this cache.
    if (sprite.name.empty() || missing_.count(sprite.name)) return nullptr;
    auto it = named_.find(sprite.name);
    if (it != named_.end()) return &it->second;
    if (!safeName(sprite.name)) {
        Log::warning("sprite name '" + sprite.name + "' is not a content path; drawn as a plain colour");
        missing_.insert(sprite.name);
        return nullptr;
    }
    std::filesystem::path file = dir_ / "sprites" / (sprite.name + ".png");
    std::string error;
    auto bytes = Content::readBytes(file, Content::kMaxImageBytes, error);
    ImageResult decoded = bytes ? decodeImage(*bytes) : ImageResult{};
    if (!decoded) {
        // The reason comes from the decoder if the file could be read, otherwise from the reading
        // step.
        Log::warning("sprite '" + sprite.name + "': " + (bytes ? decoded.error : error) +
                     "; drawn as a plain colour");
        missing_.insert(sprite.name);
        return nullptr;
    }
    Texture t = upload(*decoded.image);
    return &named_.emplace(sprite.name, t).first->second;
}

// ---------------------------------------------------------------- fonts

bool UiFonts::load(const std::string& directory) {
    // The position in this list is the style number that pick takes: regular, bold, oblique, then
    // both. A missing file is passed over, and one loaded font is enough for a true result.
    static const char* files[4] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                                   "DejaVuSans-BoldOblique.ttf"};
    ImGuiIO& io = ImGui::GetIO();
    bool any = false;
    // The first font added is ImGui's default (the inspector's).
    for (int size = 0; size < sizeCount; ++size)
        for (int style = 0; style < 4; ++style) {
            std::string path = directory + "/" + files[style];
            if (!std::filesystem::exists(path)) continue;
            ImFontConfig cfg;
            cfg.OversampleH = 2;
            cfg.OversampleV = 1;
            fonts_[style][size] = io.Fonts->AddFontFromFileTTF(path.c_str(), sizes[size], &cfg);
            any = any || fonts_[style][size];
        }
    return any;
}

// Takes the first size of at least 95% of the wanted pixels, or the largest there is, which relies
// on sizes rising. With sizes of, say, 16, 24 and 48, a wish for 25 gets 24, as 24 is above 23.75,
// and a wish for 30 gets 48.
ImFont* UiFonts::pick(int style, float pixels) const {
    style = std::clamp(style, 0, 3);
    ImFont* best = nullptr;
    for (int i = 0; i < sizeCount; ++i) {
        // A style without a font of this size borrows the regular one.
        ImFont* f = fonts_[style][i] ? fonts_[style][i] : fonts_[0][i];
        if (!f) continue;
        best = f;
        if (sizes[i] >= pixels * 0.95f) break;
    }
    return best ? best : ImGui::GetFont();
}

// ---------------------------------------------------------------- widgets

void UiRenderer::draw(ImDrawList& list, const std::vector<UiItem>& items, const UiPointer* pointer) {
    // Later items cover earlier ones. Within one object the order is images, sliders, toggles,
    // texts and then the minimap, so a caption lies over its background.
    for (const UiItem& item : items) {
        GameObject& go = *item.object;
        // Skipped when both sides are empty; a text with no width but some height is still drawn,
        // on unwrapped lines.
        if (item.rect.width <= 0.0f && item.rect.height <= 0.0f) continue;
        // A selectable tints the image it shows by its state.
        const ui::Selectable* owner = nullptr;
        for (ui::Selectable* s : go.getComponents<ui::Selectable>())
            if (s->isActiveAndEnabled()) owner = s;
        for (ui::Image* image : go.getComponents<ui::Image>()) {
            if (!image->isActiveAndEnabled()) continue;
            // A selectable may show its state on an image of a child object. If this object has
            // none of its own, the nearest ancestor with an enabled selectable that names exactly
            // this image gives the tint.
            const ui::Selectable* shownBy = owner;
            if (!shownBy)
                for (const Transform* t = go.transform().parent(); t && !shownBy; t = t->parent())
                    for (ui::Selectable* s : t->gameObject().getComponents<ui::Selectable>())
                        if (s->isActiveAndEnabled() && s->image.get() == image) shownBy = s;
            drawImage(list, *image, item, stateTint(shownBy, pointer));
        }
        for (ui::Slider* s : go.getComponents<ui::Slider>())
            if (s->isActiveAndEnabled()) drawSlider(list, *s, item, stateTint(s, pointer));
        for (ui::Toggle* t : go.getComponents<ui::Toggle>())
            if (t->isActiveAndEnabled()) drawToggle(list, *t, item, stateTint(t, pointer));
        for (ui::Text* text : go.getComponents<ui::Text>())
            if (text->isActiveAndEnabled()) drawText(list, *text, item);
        if (Minimap* map = go.getComponent<Minimap>())
            if (map->isActiveAndEnabled() && map->visible()) drawMinimap(list, *map, item);
    }
}

// Dots over the map's panel (a square, +y ahead is up), and the bird as an arrow in
// the middle.
void UiRenderer::drawMinimap(ImDrawList& list, const Minimap& map, const UiItem& item) {
    const ui::Rect& r = item.rect;
    glm::vec2 c(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
    float half = std::min(r.width, r.height) * 0.5f;
    auto v = [](glm::vec2 p) { return ImVec2(p.x, p.y); };
    list.PushClipRect(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), true);
    for (const Minimap::Dot& d : map.dots()) {
        // Small dots keep a radius of 1.5 pixels, so that they stay visible at a low scale.
        float radius = std::max(1.5f, d.size * item.scale * 0.5f);
        // Whole on the map, a dot on its edge too.
        glm::vec2 room(half - radius - 1.0f);
        // Dot coordinates run from -1 to 1 across the panel, with y turned over for the screen.
        // With half 100 and radius 4, room is 95: a dot at x = 1 moves from 100 to 95, and its rim
        // of 5 ends on the edge.
        glm::vec2 at = c + glm::clamp(glm::vec2(d.point.x, -d.point.y) * half, -room, room);
        // Drawn first and one pixel wider, it remains as a dark rim around the dot.
        list.AddCircleFilled(v(at), radius + 1.0f, colour(glm::vec4(0.0f, 0.0f, 0.0f, 0.6f)));
        list.AddCircleFilled(v(at), radius, colour(d.color));
    }
    float s = 7.0f * item.scale;
    list.AddTriangleFilled(v(c + glm::vec2(0.0f, -s)), v(c + glm::vec2(-s * 0.7f, s * 0.7f)),
                           v(c + glm::vec2(s * 0.7f, s * 0.7f)), colour(glm::vec4(1.0f)));
    list.PopClipRect();
}

void UiRenderer::drawImage(ImDrawList& list, const ui::Image& image, const UiItem& item, glm::vec4 tint) {
    glm::vec4 c = image.color * tint;
    if (c.a <= 0.0f) return;
    const ui::Rect& r = item.rect;
    glm::vec2 lo(r.x, r.y), hi(r.x + r.width, r.y + r.height);
    const TextureCache::Texture* tex = image.sprite ? textures_.get(image.sprite) : nullptr;
    // Shrinks the rectangle to the picture's proportions and centres it. A square picture in 200
    // by 100 gets 100 by 100, moved 50 to the right. Fills below then measure this smaller
    // rectangle.
    if (tex && image.preserveAspect && tex->width > 0 && tex->height > 0) {
        float want = static_cast<float>(tex->width) / static_cast<float>(tex->height);
        glm::vec2 size = hi - lo;
        glm::vec2 fit = size.x / std::max(size.y, 1e-3f) > want ? glm::vec2(size.y * want, size.y)
                                                                : glm::vec2(size.x, size.x / want);
        lo += (size - fit) * 0.5f;
        hi = lo + fit;
    }
    ImU32 col = colour(c);
    float fill = image.type == ui::ImageType::Filled ? image.fillAmount() : 1.0f;
    if (fill <= 0.0f) return;
    bool radial = image.type == ui::ImageType::Filled && image.fillMethod != ui::FillMethod::Horizontal &&
                  image.fillMethod != ui::FillMethod::Vertical;
    if (!radial) {
        // The texture coordinates are cut together with the rectangle, so a partial fill uncovers
        // the picture and does not squeeze it. A fill of 0.25 from the left on 200 pixels draws
        // the first 50 with u from 0 to 0.25; from the right it draws the last 50 with u from 0.75
        // to 1.
        glm::vec2 flo = lo, fhi = hi, uvlo(0.0f), uvhi(1.0f);
        if (image.type == ui::ImageType::Filled && fill < 1.0f) {
            if (image.fillMethod == ui::FillMethod::Horizontal) {
                float w = (hi.x - lo.x) * fill;
                if (image.fillOrigin == 1) {
                    flo.x = hi.x - w;
                    uvlo.x = 1.0f - fill;
                } else {
                    fhi.x = lo.x + w;
                    uvhi.x = fill;
                }
            } else {
                // Vertical: origin 0 is the bottom.
                float h = (hi.y - lo.y) * fill;
                if (image.fillOrigin == 1) {
                    fhi.y = lo.y + h;
                    uvhi.y = fill;
                } else {
                    flo.y = hi.y - h;
                    uvlo.y = 1.0f - fill;
                }
            }
        }
        if (tex)
            list.AddImage(textureId(tex->id), v(flo), v(fhi), v(uvlo), v(uvhi), col);
        else
            list.AddRectFilled(v(flo), v(fhi), col);
        return;
    }
    // Radial fills: a fan from the centre (the rectangle's middle, the middle of the
    // origin edge, or the origin corner), sweeping clockwise.
    int origin = std::clamp(image.fillOrigin, 0, 3);
    glm::vec2 centre;
    float start = 0.0f, sweep = 360.0f;
    switch (image.fillMethod) {
    // Corners go clockwise from the bottom left. Each start angle points along an edge so that the
    // quarter turn stays inside: from the bottom left it runs from up, 0, to right, 90.
    case ui::FillMethod::Radial90: {
        const glm::vec2 corners[4] = {{lo.x, hi.y}, {lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}};
        centre = corners[origin];
        start = 90.0f * static_cast<float>(origin);
        sweep = 90.0f;
        break;
    }
    // The half turn starts along the origin's own edge. From the middle of the bottom it runs from
    // left, 270, over the top to right, 450.
    case ui::FillMethod::Radial180: {
        glm::vec2 mid = 0.5f * (lo + hi);
        const glm::vec2 edges[4] = {{mid.x, hi.y}, {lo.x, mid.y}, {mid.x, lo.y}, {hi.x, mid.y}};
        const float starts[4] = {270.0f, 0.0f, 90.0f, 180.0f};
        centre = edges[origin];
        start = starts[origin];
        sweep = 180.0f;
        break;
    }
    // The full turn, whose origins 0 to 3 start at the bottom, right, top and left.
    default: {
        const float starts[4] = {180.0f, 90.0f, 0.0f, 270.0f};
        centre = 0.5f * (lo + hi);
        start = starts[origin];
        break;
    }
    }
    // A full turn from the top with a fill of 0.25 ends at 90, pointing right.
    float end = start + sweep * fill;
    std::vector<float> angles;
    const int steps = 48;
    for (int i = 0; i <= steps; ++i)
        angles.push_back(start + (end - start) * static_cast<float>(i) / steps);
    // The corners, so that the fan's edge follows the rectangle exactly.
    for (glm::vec2 corner : {lo, glm::vec2(hi.x, lo.y), hi, glm::vec2(lo.x, hi.y)}) {
        // In a rectangle of 200 by 100 the top right corner lies at about 63.4 degrees from the
        // middle. Between the steps at 60 and 67.5 of a full turn, a straight triangle edge would
        // cut it off.
        glm::vec2 d = corner - centre;
        // In a Radial90 fill the centre is itself a corner and has no direction from there.
        if (glm::length(d) < 1e-4f) continue;
        float a = glm::degrees(std::atan2(d.x, -d.y));
        // atan2 gives -180 to 180, while the sweep may pass 360. The angle is brought into the
        // turn beginning at start, so that comparing it with end is meaningful.
        while (a < start)
            a += 360.0f;
        while (a > start + 360.0f)
            a -= 360.0f;
        if (a > start && a < end) angles.push_back(a);
    }
    // The corners were added at the end, and the fan joins neighbouring angles, so they must be in
    // order.
    std::sort(angles.begin(), angles.end());
    glm::vec2 size = glm::max(hi - lo, glm::vec2(1e-3f));
    // Without a texture of its own the fan uses the font atlas, whose white pixel leaves the
    // vertex colour unchanged.
    ImVec2 white = ImGui::GetFontTexUvWhitePixel();
    auto uv = [&](glm::vec2 p) { return tex ? v((p - lo) / size) : white; };
    // The texture has to be set before the triangles are reserved, because they join the draw
    // command current at that moment.
    if (tex) list.PushTextureID(textureId(tex->id));
    for (std::size_t i = 0; i + 1 < angles.size(); ++i) {
        glm::vec2 a = exitPoint(centre, clockDir(angles[i]), lo, hi);
        glm::vec2 b = exitPoint(centre, clockDir(angles[i + 1]), lo, hi);
        // PrimVtx writes one vertex and one index, so the three calls below use up exactly what is
        // reserved here.
        list.PrimReserve(3, 3);
        list.PrimVtx(v(centre), uv(centre), col);
        list.PrimVtx(v(a), uv(a), col);
        list.PrimVtx(v(b), uv(b), col);
    }
    if (tex) list.PopTextureID();
}

void UiRenderer::drawText(ImDrawList& list, const ui::Text& text, const UiItem& item) {
    if (text.text.empty() || text.color.a <= 0.0f) return;
    float size = std::max(1.0f, static_cast<float>(text.fontSize) * item.scale);
    ImFont* font = fonts_.pick(static_cast<int>(text.fontStyle), size);
    float scale = size / font->FontSize;
    const ui::Rect& r = item.rect;
    // A rectangle of no real width does not wrap; lines then end at newlines alone.
    float wrap = r.width > 1.0f ? r.width : 0.0f;
    const char* begin = text.text.data();
    const char* end = begin + text.text.size();
    std::vector<std::pair<const char*, const char*>> lines;
    // Splits at newlines, then wraps each piece. The test includes end itself so that a closing
    // newline counts: "a\n" gives the line "a" and an empty one.
    for (const char* s = begin; s <= end;) {
        const char* lineEnd =
            static_cast<const char*>(std::memchr(s, '\n', static_cast<std::size_t>(end - s)));
        if (!lineEnd) lineEnd = end;
        if (s == lineEnd) lines.emplace_back(s, s);
        for (const char* p = s; p < lineEnd;) {
            const char* cut = wrap > 0.0f ? font->CalcWordWrapPositionA(scale, p, lineEnd, wrap) : lineEnd;
            // If not even one character fits, the wrap position may not advance and the loop would
            // not end. One whole UTF-8 character is taken by force, including its continuation
            // bytes, which start with the bits 10.
            if (cut <= p) {
                cut = p + 1;
                while (cut < lineEnd && (static_cast<unsigned char>(*cut) & 0xC0) == 0x80)
                    ++cut;
            }
            lines.emplace_back(p, cut);
            p = cut;
            // Spaces at a wrap are dropped, otherwise the next line would begin indented.
            while (p < lineEnd && *p == ' ')
                ++p;
        }
        if (lineEnd == end) break;
        s = lineEnd + 1;
    }
    int anchor = static_cast<int>(text.alignment);
    // Alignments count row by row from the top left: 5 gives column 2 and row 1, the middle right.
    int column = anchor % 3, row = anchor / 3;
    float height = size * static_cast<float>(lines.size());
    float y = row == 0 ? r.y : row == 1 ? r.y + (r.height - height) * 0.5f : r.y + r.height - height;
    ImU32 col = colour(text.color);
    for (const auto& [a, b] : lines) {
        float width = font->CalcTextSizeA(size, 1e30f, 0.0f, a, b).x;
        float x = column == 0 ? r.x : column == 1 ? r.x + (r.width - width) * 0.5f : r.x + r.width - width;
        // Whole pixels keep the glyphs from blurring. An empty line draws nothing but still moves
        // y down.
        if (a != b) list.AddText(font, size, ImVec2(std::floor(x), std::floor(y)), col, a, b);
        y += size;
    }
}

void UiRenderer::drawSlider(ImDrawList& list, const ui::Slider& slider, const UiItem& item, glm::vec4 tint) {
    const ui::Rect& r = item.rect;
    float t = slider.normalizedValue();
    // Track and knob follow the interface scale but never outgrow the rectangle's height.
    float track = std::min(r.height, 10.0f * item.scale);
    float knob = std::min(r.height * 0.5f, 13.0f * item.scale);
    float cy = r.y + r.height * 0.5f;
    glm::vec2 lo(r.x, cy - track * 0.5f), hi(r.x + r.width, cy + track * 0.5f);
    list.AddRectFilled(v(lo), v(hi), colour(glm::vec4(0.15f, 0.15f, 0.17f, 0.85f) * tint), track * 0.5f);
    glm::vec2 fillHi(r.x + r.width * t, hi.y);
    if (t > 0.0f)
        list.AddRectFilled(v(lo), v(fillHi), colour(glm::vec4(0.96f, 0.74f, 0.26f, 1.0f) * tint),
                           track * 0.5f);
    // The knob's centre travels the full width, so at either end half of the knob sticks out. With
    // x 100, width 200 and t 0.25 it sits at 150.
    glm::vec2 at(r.x + r.width * t, cy);
    list.AddCircleFilled(v(at), knob, colour(glm::vec4(0.97f, 0.97f, 0.97f, 1.0f) * tint), 24);
    list.AddCircle(v(at), knob, colour(glm::vec4(0.2f, 0.2f, 0.2f, 0.6f) * tint), 24, 1.5f);
}

void UiRenderer::drawToggle(ImDrawList& list, const ui::Toggle& toggle, const UiItem& item, glm::vec4 tint) {
    const ui::Rect& r = item.rect;
    float s = std::min(r.height, 26.0f * item.scale);
    // The box sits at the left edge, centred in height; the tick's points below are fractions of
    // its side.
    glm::vec2 lo(r.x, r.y + (r.height - s) * 0.5f), hi = lo + glm::vec2(s);
    list.AddRectFilled(v(lo), v(hi), colour(glm::vec4(0.97f, 0.97f, 0.97f, 1.0f) * tint), s * 0.15f);
    list.AddRect(v(lo), v(hi), colour(glm::vec4(0.25f, 0.25f, 0.25f, 0.8f) * tint), s * 0.15f, 0, 1.5f);
    if (!toggle.isOn()) return;
    ImVec2 mark[3] = {v(lo + glm::vec2(0.22f, 0.52f) * s), v(lo + glm::vec2(0.42f, 0.72f) * s),
                      v(lo + glm::vec2(0.80f, 0.28f) * s)};
    list.AddPolyline(mark, 3, colour(glm::vec4(0.1f, 0.45f, 0.15f, 1.0f) * tint), 0,
                     std::max(2.0f, s * 0.12f));
}

// ---------------------------------------------------------------- on-screen controls

void UiRenderer::drawTouchControls(ImDrawList& list, const InputSystem& input, glm::vec2 screen) {
    // Where each finger on the joystick began: the stick is drawn there.
    for (const Touch& t : input.touches()) {
        // Just a touch that begins on the joystick gets an origin; it keeps it when the finger
        // slides outside.
        if (t.phase == TouchPhase::Began) {
            const InputMap::Control* c = InputMap::controlAt(t.position, screen);
            if (c && c->kind == InputMap::ControlKind::Joystick) joystickOrigins_[t.fingerId] = t.position;
        } else if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
            joystickOrigins_.erase(t.fingerId);
        }
    }
    // Also drops origins of fingers that vanished from the list without an ending phase being seen
    // here, which would leave the stick lit.
    std::erase_if(joystickOrigins_, [&](const auto& entry) {
        for (const Touch& t : input.touches())
            if (t.fingerId == entry.first) return false;
        return true;
    });
    const float scale = Screen::uiScale(screen), labelSize = 15.0f * scale;
    ImFont* font = fonts_.pick(1, labelSize);
    const ImU32 idle = colour({1.0f, 1.0f, 1.0f, 0.22f}), lit = colour({1.0f, 0.85f, 0.4f, 0.55f});
    const ImU32 edge = colour({1.0f, 1.0f, 1.0f, 0.45f}), label = colour({1.0f, 1.0f, 1.0f, 0.8f});
    for (const InputMap::Control& c : InputMap::controls()) {
        glm::vec2 lo = c.low(screen), hi = c.high(screen), mid = 0.5f * (lo + hi);
        glm::vec2 size = hi - lo;
        std::string name(c.name);
        // "JumpButton" is labelled "Jump"; a control named just "Button" keeps its name.
        if (name.size() > 6 && name.ends_with("Button")) name.resize(name.size() - 6);
        switch (c.kind) {
        case InputMap::ControlKind::Joystick: {
            float radius = InputMap::joystickRadiusOn(screen);
            glm::vec2 base = mid, knob = mid;
            // At rest the stick is drawn in the middle of its area. With several fingers on it,
            // the first entry of the map is shown.
            if (!joystickOrigins_.empty()) {
                auto [finger, origin] = *joystickOrigins_.begin();
                base = origin;
                for (const Touch& t : input.touches())
                    if (t.fingerId == finger) {
                        glm::vec2 off = t.position - origin;
                        // The knob stops at the rim but keeps its direction: with radius 60, an
                        // offset of (120, 0) becomes (60, 0).
                        if (glm::length(off) > radius) off *= radius / glm::length(off);
                        knob = origin + off;
                    }
            }
            list.AddCircleFilled(v(base), radius, idle, 40);
            list.AddCircle(v(base), radius, edge, 40, 2.0f * scale);
            list.AddCircleFilled(v(knob), radius * 0.42f, joystickOrigins_.empty() ? edge : lit, 32);
            break;
        }
        case InputMap::ControlKind::Button: {
            bool held = input.button(c.button);
            // The shorter side counts, so the circle fits any shape of area: 100 by 80 gives a
            // radius of 30.4.
            float radius = std::min(size.x, size.y) * 0.38f;
            list.AddCircleFilled(v(mid), radius, held ? lit : idle, 32);
            list.AddCircle(v(mid), radius, edge, 32, 2.0f * scale);
            ImVec2 ts = font->CalcTextSizeA(labelSize, 1e30f, 0.0f, name.c_str());
            list.AddText(font, labelSize, ImVec2(mid.x - ts.x * 0.5f, mid.y - ts.y * 0.5f), label,
                         name.c_str());
            break;
        }
        case InputMap::ControlKind::Key: {
            bool held = input.key(c.code);
            // A margin of 12% on each side leaves a gap between neighbouring keys.
            glm::vec2 pad = size * 0.12f;
            list.AddRectFilled(v(lo + pad), v(hi - pad), held ? lit : idle, 8.0f * scale);
            list.AddRect(v(lo + pad), v(hi - pad), edge, 8.0f * scale, 0, 1.5f * scale);
            ImVec2 ts = font->CalcTextSizeA(labelSize, 1e30f, 0.0f, name.c_str());
            list.AddText(font, labelSize, ImVec2(mid.x - ts.x * 0.5f, mid.y - ts.y * 0.5f), label,
                         name.c_str());
            break;
        }
        case InputMap::ControlKind::LookPad:
            break; // the open middle of the screen: nothing to draw
        }
    }
}

} // namespace talon
