/*
 * Projects world positions onto a square map around a target and switches the map's canvas on and
 * off. awake() restores the saved radius and start() looks for a target if none is set. On each
 * call dots() runs the enabled icons through mapPoint(), which divides by the radius, so Zoom()
 * takes effect on the next call.
 */
#include "platform/packages/Minimap.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/packages/MinimapIcon.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Canvas.h"

namespace talon {

ui::Canvas* Minimap::canvas() const {
    return gameObject().getComponent<ui::Canvas>();
}

bool Minimap::visible() const {
    ui::Canvas* c = canvas();
    return c && c->isActiveAndEnabled();
}

void Minimap::Show() {
    if (ui::Canvas* c = canvas()) c->setEnabled(true);
}

void Minimap::Hide() {
    if (ui::Canvas* c = canvas()) c->setEnabled(false);
}

void Minimap::awake() {
    if (PreferenceStore* prefs = PreferenceStore::current())
        if (prefs->hasKey(zoomKey)) radius = prefs->getFloat(zoomKey, radius);
    // Must come before the clamp, which would let a NaN through.
    if (!std::isfinite(radius)) radius = 150.0f;
    radius = std::clamp(radius, minRadius, maxRadius);
}

void Minimap::start() {
    if (!target)
        if (GameObject* p = Engine::current().findWithTag("Player")) target = Ref<Transform>(&p->transform());
}

void Minimap::Zoom(float factor) {
    // Written as a negation so that NaN is refused too.
    if (!(factor > 0.0f) || !std::isfinite(factor)) return;
    radius = std::clamp(radius * factor, minRadius, maxRadius);
    if (PreferenceStore* prefs = PreferenceStore::current()) prefs->setFloat(zoomKey, radius);
}

Transform* Minimap::centre() const {
    return target ? target.get() : nullptr;
}

glm::vec2 Minimap::mapPoint(const glm::vec3& world) const {
    Transform* c = centre();
    glm::vec3 d = world - (c ? c->position() : glm::vec3(0.0f));
    glm::vec2 p(d.x, d.z);
    if (c && rotateWithTarget) {
        // For a target facing +x the heading is 90 degrees, so cs = 0 and sn = 1, and an offset of
        // (10, 0) becomes (0, 10), straight ahead.
        glm::vec3 f = c->forward();
        float heading = std::atan2(f.x, f.z);
        float cs = std::cos(heading), sn = std::sin(heading);
        // Into the target's frame: its forward becomes +y.
        p = glm::vec2(p.x * cs - p.y * sn, p.x * sn + p.y * cs);
    }
    return p / radius;
}

std::vector<Minimap::Dot> Minimap::dots() const {
    std::vector<Dot> out;
    for (const MinimapIcon* icon : MinimapIcon::all()) {
        glm::vec2 p = mapPoint(icon->transform().position());
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        float reach = std::max(std::abs(p.x), std::abs(p.y)); // the map is a square
        // Dividing by the larger coordinate keeps the direction: (2, 1) becomes (1, 0.5), on the
        // edge.
        if (reach > 1.0f && icon->keepOnEdge) p /= reach;
        if (reach <= 1.0f || icon->keepOnEdge) out.push_back({p, icon->color, icon->size});
    }
    return out;
}

TALON_REGISTER(Minimap) {
    TALON_FIELD(target);
    TALON_FIELD(radius);
    TALON_FIELD(rotateWithTarget);
    TALON_FIELD(minRadius);
    TALON_FIELD(maxRadius);
    TALON_METHOD(Show);
    TALON_METHOD(Hide);
    TALON_METHOD(Zoom);
}

} // namespace talon
