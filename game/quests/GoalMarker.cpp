#include "game/quests/GoalMarker.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/quests/QuestManager.h"
#include "game/world/GamePlay.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/packages/ai/EnemyAI.h"
#include "platform/render/Camera.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace talon {

namespace {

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
        if (!go.activeInHierarchy()) continue;
        if (go.tag() == "Ally" || go.name() == "Nest" || go.getComponentByName("Seller")) n.consider(&go);
        visitPlaces(go, n);
    }
}

} // namespace

GoalMarker::Placement GoalMarker::place(glm::vec3 p, glm::vec2 screen, float margin) {
    glm::vec2 centre = 0.5f * screen;
    glm::vec2 pixel(p.x, p.y);
    bool onScreen = p.z > 0 && pixel.x >= margin && pixel.x <= screen.x - margin && pixel.y >= margin &&
                    pixel.y <= screen.y - margin;
    if (onScreen) return {pixel, -1};
    glm::vec2 dir = pixel - centre;
    // Behind the camera the projection mirrors: the goal lies the other way.
    if (p.z <= 0) dir = -dir;
    if (glm::length(dir) < 1e-3f) dir = {0, 1};
    glm::vec2 half = centre - glm::vec2(margin);
    float k = std::min(half.x / std::max(std::abs(dir.x), 1e-3f), half.y / std::max(std::abs(dir.y), 1e-3f));
    glm::vec2 at = centre + dir * k;
    float angle = std::atan2(dir.y, dir.x); // clockwise on the screen, y grows downwards
    int direction = static_cast<int>(std::lround(angle / (3.14159265f / 4.0f)));
    return {at, (direction % 8 + 8) % 8};
}

std::optional<glm::vec3> GoalMarker::goal(const QuestManager& qm, glm::vec3 from) {
    int q = qm.currentQuest;
    if (qm.temp || q < 0 || q >= static_cast<int>(qm.Quest.size())) return std::nullopt;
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
        n.considerTag("Pickable");
        n.considerTag("Dead");
        if (n.best) return n.best;
    }
    if (need(qm.EatsInLevel, GamePlay::EatCount)) {
        n.considerTag("Dead");
        if (n.best) return n.best;
    }
    if (Engine* e = Engine::currentOrNull())
        for (EnemyAI* ai : e->findObjectsOfType<EnemyAI>())
            if (!ai->isDead()) n.consider(&ai->gameObject());
    return n.best;
}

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
    glm::vec3 bird = qm->Player->transform().position();
    std::optional<glm::vec3> target = goal(*qm, bird);
    if (!target) return showParts(false);
    if (beacon) beacon->transform().setPosition(*target);
    glm::vec2 screen = cam->screenSize();
    Placement at = place(cam->WorldToScreenPoint(*target + glm::vec3(0, 2, 0), screen), screen, edgeMargin);
    // The marker's rectangle is anchored at the screen's top left.
    rect->anchorMin = rect->anchorMax = {0.0f, 0.0f};
    rect->anchoredPosition = at.pixel;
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
}

} // namespace talon
