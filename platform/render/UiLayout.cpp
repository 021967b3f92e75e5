/*
 * Flattens the canvases into one back-to-front list of screen rectangles, which hit() then
 * searches from its end to find what a touch lands on. build() gathers the outermost canvases with
 * a local rectangle and a mapping to the screen, sorts them, and walks each tree depth first, so a
 * child comes after its parent and draws over it. Nothing is kept between calls. The list holds
 * plain pointers to objects and canvases, so it must not outlive them.
 */
#include "platform/render/UiLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"

namespace talon {

namespace {

// Scales first and then moves: with offset (100, 50) and scale 2, a rectangle at (10, 20) sized 30
// by 40 lands at (120, 90) sized 60 by 80.
struct Mapping {
    glm::vec2 offset{0.0f};
    float scale = 1.0f;
    ui::Rect apply(const ui::Rect& r) const {
        return {offset.x + r.x * scale, offset.y + r.y * scale, r.width * scale, r.height * scale};
    }
};

struct Root {
    ui::Canvas* canvas;
    ui::Rect local;
    Mapping map;
    float depth;
    bool world;
    std::size_t order;
};

void visit(GameObject& go, const ui::Rect& parent, const Root& root, std::vector<UiItem>& out) {
    // An object without a RectTransform hands its parent's rectangle on to its children unchanged.
    ui::Rect local = parent;
    if (auto* rt = go.getComponent<ui::RectTransform>()) local = rt->rectIn(parent);
    out.push_back({&go, root.canvas, root.map.apply(local), root.map.scale, root.depth});
    for (Transform* child : go.transform().children()) {
        GameObject& c = child->gameObject();
        if (!c.activeInHierarchy() || c.isRemoving()) continue;
        // A switched-off nested canvas hides its part of the tree.
        if (auto* nested = c.getComponent<ui::Canvas>(); nested && !nested->enabled()) continue;
        visit(c, local, root, out);
    }
}

bool takesTouches(const GameObject& go) {
    for (ui::Graphic* g : go.getComponents<ui::Graphic>())
        if (g->raycastTarget && g->isActiveAndEnabled()) return true;
    for (ui::Selectable* s : go.getComponents<ui::Selectable>())
        if (s->isActiveAndEnabled()) return true;
    return false;
}

} // namespace

std::vector<UiItem> UiLayout::build(const Engine& engine, glm::vec2 screenSize, const Camera* camera) {
    std::vector<Root> roots;
    std::size_t order = 0;
    for (ui::Canvas* canvas : engine.findObjectsOfType<ui::Canvas>()) {
        ++order;
        if (!canvas->enabled() || canvas->isRemoving()) continue;
        const Transform* parent = canvas->transform().parent();
        if (parent && ui::Canvas::of(parent->gameObject())) continue; // drawn with its outer canvas
        auto* rt = canvas->gameObject().getComponent<ui::RectTransform>();
        if (canvas->renderMode != ui::RenderMode::WorldSpace) {
            // Laid out in layout pixels on a screen that many times smaller, then grown.
            float scale = canvas->screenScale(screenSize);
            ui::Rect screen{0.0f, 0.0f, screenSize.x / scale, screenSize.y / scale};
            roots.push_back({canvas, screen, Mapping{{0.0f, 0.0f}, scale}, 0.0f, false, order});
            continue;
        }
        if (!camera) continue;
        glm::vec3 s = camera->WorldToScreenPoint(canvas->transform().position(), screenSize);
        // The canvas's position alone decides: at or beyond either clip plane, the whole canvas is
        // left out.
        if (s.z <= camera->nearClipPlane || s.z >= camera->farClipPlane) continue;
        float tanHalf = std::tan(glm::radians(std::clamp(camera->fieldOfView, 0.01f, 179.0f)) * 0.5f);
        float unitsPerLayoutPixel = std::abs(canvas->transform().lossyScale().x);
        // At depth z the view is 2 * z * tanHalf world units high. With a 90 degree field of view,
        // a 720 pixel high screen, z = 10 and 0.01 units per layout pixel, the scale is 0.01 * 720
        // / 20 = 0.36.
        Mapping map{{s.x, s.y}, unitsPerLayoutPixel * screenSize.y / (2.0f * s.z * tanHalf)};
        glm::vec2 size = rt ? rt->sizeDelta : glm::vec2(100.0f);
        glm::vec2 pivot = rt ? rt->pivot : glm::vec2(0.5f);
        // The canvas's own rectangle puts its pivot on the projected point; its
        // layout then starts from that rectangle, as on the screen.
        ui::Rect own{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
        roots.push_back({canvas, own, map, s.z, true, order});
    }
    // The sort is stable, so canvases with equal keys stay in the order they were found.
    std::stable_sort(roots.begin(), roots.end(), [](const Root& a, const Root& b) {
        if (a.world != b.world) return a.world; // the world's labels lie under the screen's UI
        if (a.world) return a.depth > b.depth;  // far ones first
        return a.canvas->sortingOrder < b.canvas->sortingOrder;
    });
    std::vector<UiItem> items;
    for (const Root& root : roots) {
        GameObject& go = root.canvas->gameObject();
        if (root.world) {
            // The canvas rectangle is fixed above; its children lay out inside it.
            items.push_back({&go, root.canvas, root.map.apply(root.local), root.map.scale, root.depth});
            // The walk starts at the children because visit() on the canvas object would resolve
            // its RectTransform a second time, against its own rectangle.
            for (Transform* child : go.transform().children()) {
                GameObject& c = child->gameObject();
                if (!c.activeInHierarchy() || c.isRemoving()) continue;
                if (auto* nested = c.getComponent<ui::Canvas>(); nested && !nested->enabled()) continue;
                visit(c, root.local, root, items);
            }
        } else {
            visit(go, root.local, root, items);
        }
    }
    return items;
}

// The result points into the given vector, so it is valid only while that vector lives unchanged.
const UiItem* UiLayout::hit(const std::vector<UiItem>& items, glm::vec2 pixel) {
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->rect.contains(pixel) && takesTouches(*it->object)) return &*it;
    return nullptr;
}

ui::Selectable* UiLayout::selectableOf(const UiItem& item) {
    for (const Transform* t = &item.object->transform(); t; t = t->parent()) {
        for (ui::Selectable* s : t->gameObject().getComponents<ui::Selectable>())
            if (s->isActiveAndEnabled()) return s;
        // The canvas's own object is searched before the climb stops, so a selectable above the
        // canvas is not reached.
        if (&t->gameObject() == &item.canvas->gameObject()) break;
    }
    return nullptr;
}

} // namespace talon
