/*
 * Each frame lateUpdate picks the quest's current goal, projects it to the screen and puts the
 * marker on it or at the edge. goal chooses the target from the quest manager's tables and the
 * GamePlay counters, place turns the projected point into a position and a direction, and clearOf
 * moves an edge arrow off the HUD rectangles that keepOutRects gathers. place works in screen
 * pixels, while clearOf and the rectangles use layout pixels, so lateUpdate divides by the canvas
 * scale in between.
 */
#include "game/quests/GoalMarker.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/quests/QuestManager.h"
#include "game/world/GamePlay.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/input/InputMap.h"
#include "platform/input/InputSystem.h"
#include "platform/packages/ai/EnemyAI.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace talon {

namespace {

// Running minimum over candidates. best stays empty until an active object has been considered,
// which is how goal knows to fall through to the next kind of target. The strict comparison keeps
// the first of two equally near objects.
struct Nearest {
    glm::vec3 from;
    std::optional<glm::vec3> best;
    float bestDistance = std::numeric_limits<float>::max();
    void consider(const GameObject* go) {
        if (!go || !go->activeInHierarchy()) return;
        glm::vec3 p = go->transform().position();
        float d = glm::distance(p, from);
        if (d < bestDistance) {
            bestDistance = d;
            best = p;
        }
    }
    void considerTag(std::string_view tag) {
        if (Engine* e = Engine::currentOrNull())
            for (GameObject* go : e->findAllWithTag(tag))
                consider(go);
    }
};

// The places a quest asks the bird to visit among its objects: the allies, the nest,
// a seller.
void visitPlaces(const GameObject& quest, Nearest& n) {
    for (Transform* child : quest.transform().children()) {
        const GameObject& go = child->gameObject();
        // An inactive child hides its whole subtree from the search, not just itself.
        if (!go.activeInHierarchy()) continue;
        if (go.tag() == "Ally" || go.name() == "Nest" || go.getComponentByName("Seller")) n.consider(&go);
        // The search goes on below a match too, so a nested place can still win by being nearer.
        visitPlaces(go, n);
    }
}

} // namespace

// For an 800 by 600 screen, margin 50 and a point at (1000, 300) in front of the camera, dir is
// (600, 0), half is (350, 250) and k is 350/600, so the arrow lands at (750, 300) with direction
// 0.
GoalMarker::Placement GoalMarker::place(glm::vec3 p, glm::vec2 screen, float margin) {
    glm::vec2 centre = 0.5f * screen;
    glm::vec2 pixel(p.x, p.y);
    bool onScreen = p.z > 0 && pixel.x >= margin && pixel.x <= screen.x - margin && pixel.y >= margin &&
                    pixel.y <= screen.y - margin;
    if (onScreen) return {pixel, -1};
    glm::vec2 dir = pixel - centre;
    // Behind the camera the projection mirrors: the goal lies the other way.
    if (p.z <= 0) dir = -dir;
    // A goal behind the camera and exactly at the centre has no direction; pointing down gives
    // direction 2 instead of an undefined one.
    if (glm::length(dir) < 1e-3f) dir = {0, 1};
    glm::vec2 half = centre - glm::vec2(margin);
    // The smaller ratio is the edge reached first. The floor of 1e-3 prevents a division by zero
    // for a purely horizontal or vertical direction.
    float k = std::min(half.x / std::max(std::abs(dir.x), 1e-3f), half.y / std::max(std::abs(dir.y), 1e-3f));
    glm::vec2 at = centre + dir * k;
    float angle = std::atan2(dir.y, dir.x); // clockwise on the screen, y grows downwards
    int direction = static_cast<int>(std::lround(angle / (3.14159265f / 4.0f)));
    // Rounding gives -4 to 4, and the double modulo folds that into 0 to 7: straight up is -2 and
    // becomes 6, while -4 and 4 both become 4.
    return {at, (direction % 8 + 8) % 8};
}

glm::vec2 GoalMarker::clearOf(glm::vec2 at, glm::vec2 screen, const ui::Rect& footprint,
                              std::span<const ui::Rect> keepOut) {
    // The footprint must fit the screen entirely. Overlap uses strict comparisons, so rectangles
    // that merely share an edge count as clear.
    auto clear = [&](glm::vec2 p) {
        ui::Rect r{p.x + footprint.x, p.y + footprint.y, footprint.width, footprint.height};
        if (r.x < 0 || r.y < 0 || r.x + r.width > screen.x || r.y + r.height > screen.y) return false;
        for (const ui::Rect& k : keepOut)
            if (r.x < k.x + k.width && k.x < r.x + r.width && r.y < k.y + k.height && k.y < r.y + r.height)
                return false;
        return true;
    };
    if (clear(at)) return at;
    // Rings round the point, 4 pixels apart, each walked from the side facing the middle.
    const float step = 4.0f, reach = std::max(screen.x, screen.y);
    glm::vec2 in = 0.5f * screen - at;
    // At the exact middle there is no inward side, so the walk starts to the right.
    const float start = glm::length(in) > 0.0f ? std::atan2(in.y, in.x) : 0.0f;
    for (float radius = step; radius <= reach; radius += step) {
        // Keeps neighbouring samples about 4 pixels apart on every ring: radius 40 gives 62
        // samples, while radius 4 would give 6 and is raised to 8.
        const int samples = std::max(8, static_cast<int>(2.0f * 3.14159265f * radius / step));
        for (int k = 0; k < samples; ++k) {
            // 0, +1, -1, +2, -2, ... samples from the inward side.
            int turn = (k + 1) / 2 * (k % 2 ? 1 : -1);
            float a = start + 2.0f * 3.14159265f * static_cast<float>(turn) / static_cast<float>(samples);
            glm::vec2 p = at + radius * glm::vec2(std::cos(a), std::sin(a));
            if (clear(p)) return p;
        }
    }
    return at;
}

std::vector<ui::Rect> GoalMarker::keepOutRects(glm::vec2 screen, float scale) const {
    std::vector<ui::Rect> out;
    // Screen pixels divided by the scale are layout pixels, the unit of every rectangle returned
    // here.
    const glm::vec2 layout = screen / scale;
    for (const Ref<GameObject>& go : keepClear)
        if (go && go->activeInHierarchy())
            if (auto* r = go->getComponent<ui::RectTransform>()) out.push_back(r->layoutRect(layout));
    if (InputSystem* input = Engine::current().findSystem<InputSystem>();
        input && input->touchControlsShown())
        for (const InputMap::Control& c : InputMap::controls()) {
            // The look pad is left out, so the arrow may stand over it.
            if (c.kind == InputMap::ControlKind::LookPad) continue;
            glm::vec2 lo = c.low(screen) / scale, hi = c.high(screen) / scale;
            out.push_back({lo.x, lo.y, hi.x - lo.x, hi.y - lo.y});
        }
    return out;
}

// Tries the kinds of goal in a fixed order and returns at the first that yields an object. A stage
// that finds nothing leaves n empty, so the next one starts clean with the same Nearest.
std::optional<glm::vec3> GoalMarker::goal(const QuestManager& qm, glm::vec3 from) {
    int q = qm.currentQuest;
    // temp is set while the quest manager is not in play, before StartGame and once the
    // requirements are met, so no goal is shown then.
    if (qm.temp || q < 0 || q >= static_cast<int>(qm.Quest.size())) return std::nullopt;
    // A table too short for this quest means nothing is needed, the same as an entry already
    // reached.
    auto need = [q](const std::vector<int>& table, int done) {
        return q < static_cast<int>(table.size()) && table[q] > done;
    };
    const GamePlay* game = qm.Player ? qm.Player->getComponent<GamePlay>() : nullptr;
    Nearest n{from};
    if (need(qm.CheckPointsInLevel, GamePlay::CheckPoint) && qm.Quest[q]) {
        visitPlaces(*qm.Quest[q], n);
        if (n.best) return n.best;
    }
    if (game && game->picked) {
        n.considerTag("DropPoint");
        if (n.best) return n.best;
    }
    if (need(qm.DropsInLevel, GamePlay::DropCount)) {
        // Items and bodies share one search, so the nearer of the two kinds wins.
        n.considerTag("Pickable");
        n.considerTag("Dead");
        if (n.best) return n.best;
    }
    if (need(qm.EatsInLevel, GamePlay::EatCount)) {
        n.considerTag("Dead");
        if (n.best) return n.best;
    }
    // Also reached when an earlier need is still open but no matching object is active.
    if (Engine* e = Engine::currentOrNull())
        for (EnemyAI* ai : e->findObjectsOfType<EnemyAI>())
            if (!ai->isDead()) n.consider(&ai->gameObject());
    return n.best;
}

// Leaves the marker's own object alone and switches only the beacon and the two components, so
// lateUpdate can bring them back.
void GoalMarker::showParts(bool on) {
    if (beacon && beacon->activeSelf() != on) beacon->setActive(on);
    if (icon) icon->setEnabled(on);
    if (distance) distance->setEnabled(on);
}

void GoalMarker::lateUpdate() {
    const QuestManager* qm = QuestManager::ins.get();
    Camera* cam = Camera::main();
    auto* rect = gameObject().getComponent<ui::RectTransform>();
    if (!qm || !cam || !rect || !qm->Player) return showParts(false);
    // Guidance for play: not over a panel that takes the screen (the tutorial's, pause).
    if (InputSystem* input = Engine::current().findSystem<InputSystem>();
        input && input->playControlsHidden())
        return showParts(false);
    glm::vec3 bird = qm->Player->transform().position();
    std::optional<glm::vec3> target = goal(*qm, bird);
    if (!target) return showParts(false);
    if (beacon) beacon->transform().setPosition(*target);
    glm::vec2 screen = cam->screenSize();
    // Placed in screen pixels; the marker's rectangle, anchored at the screen's top
    // left, counts the canvas's layout pixels.
    const float scale = ui::Canvas::screenScaleOf(gameObject(), screen);
    // Aims 2 units above the goal. The margin is in layout pixels and place wants screen pixels:
    // 56 at scale 2 becomes 112.
    Placement at =
        place(cam->WorldToScreenPoint(*target + glm::vec3(0, 2, 0), screen), screen, edgeMargin * scale);
    // The anchors must be at the top left before the position is written and before layoutRect
    // measures the marker below.
    rect->anchorMin = rect->anchorMax = {0.0f, 0.0f};
    rect->anchoredPosition = at.pixel / scale;
    if (at.direction >= 0) {
        // The arrow's footprint with its distance, relative to its point.
        const glm::vec2 layout = screen / scale;
        ui::Rect own = rect->layoutRect(layout);
        glm::vec2 lo(own.x, own.y), hi(own.x + own.width, own.y + own.height);
        if (distance)
            if (auto* d = distance->gameObject().getComponent<ui::RectTransform>()) {
                ui::Rect r = d->layoutRect(layout);
                lo = glm::min(lo, glm::vec2(r.x, r.y));
                hi = glm::max(hi, glm::vec2(r.x + r.width, r.y + r.height));
            }
        // layoutRect included the position just assigned; subtracting it leaves a footprint
        // relative to the point, which clearOf can try elsewhere.
        lo -= rect->anchoredPosition;
        hi -= rect->anchoredPosition;
        std::vector<ui::Rect> keepOut = keepOutRects(screen, scale);
        rect->anchoredPosition =
            clearOf(rect->anchoredPosition, layout, {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}, keepOut);
    }
    // Shown only after placement, so the marker doesn't appear at last frame's position.
    showParts(true);
    if (icon)
        icon->sprite = ui::Sprite::named(at.direction < 0 ? "ui/GoalPin"
                                                          : "ui/GoalArrow" + std::to_string(at.direction));
    if (distance)
        distance->text = std::to_string(static_cast<int>(std::lround(glm::distance(bird, *target)))) + " m";
}

TALON_REGISTER(GoalMarker) {
    TALON_FIELD(icon);
    TALON_FIELD(distance);
    TALON_FIELD(edgeMargin);
    TALON_FIELD(beacon);
    TALON_FIELD(keepClear);
}

} // namespace talon
