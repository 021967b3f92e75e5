/*
 * Connects renderers and scene-wide render settings to the engine's RenderList: each joins the
 * list when enabled and leaves it when disabled. The registrations name the fields that reflection
 * handles. RenderSettings::active() reads the list back to find the settings in force, and
 * fogAmount() turns a distance into a share of fog.
 */
#include "platform/render/MeshRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"
#include "platform/render/RenderList.h"
#include "platform/render/RenderSettings.h"

namespace talon {

TALON_REGISTER(Renderer) {
    TALON_FIELD(material);
}

void Renderer::onEnable() {
    Engine::current().system<RenderList>().add(*this);
}

void Renderer::onDisable() {
    if (list_) list_->remove(*this);
}

TALON_REGISTER(MeshRenderer) {
    r.base<Renderer>();
    TALON_FIELD(mesh);
}

TALON_REGISTER(RenderSettings) {
    TALON_FIELD(skyTopColor);
    TALON_FIELD(skyHorizonColor);
    TALON_FIELD(skyGroundColor);
    TALON_FIELD(ambientLight);
    TALON_FIELD(fog);
    TALON_FIELD(fogMode);
    TALON_FIELD(fogColor);
    TALON_FIELD(fogDensity);
    TALON_FIELD(fogStartDistance);
    TALON_FIELD(fogEndDistance);
    TALON_FIELD(sunDirection);
    TALON_FIELD(sunColor);
    TALON_FIELD(sunIntensity);
}

// The first settings in the list win. Without an engine, a RenderList or listed settings the
// defaults are returned, so the reference is valid either way.
const RenderSettings& RenderSettings::active() {
    static const RenderSettings defaults;
    if (Engine* e = Engine::currentOrNull())
        if (const auto* list = e->findSystem<RenderList>(); list && !list->settings().empty())
            return *list->settings().front();
    return defaults;
}

void RenderSettings::onEnable() {
    Engine::current().system<RenderList>().add(*this);
}

void RenderSettings::onDisable() {
    if (Engine* e = Engine::currentOrNull())
        if (auto* list = e->findSystem<RenderList>()) list->remove(*this);
}

float RenderSettings::fogAmount(float distance) const {
    // The negated test also sends NaN to no fog.
    if (!fog || !(distance > 0.0f)) return 0.0f;
    switch (fogMode) {
    case FogMode::Linear: {
        float span = fogEndDistance - fogStartDistance;
        // An empty or reversed range becomes a step at fogEndDistance, which avoids dividing by
        // zero. Otherwise, from 10 to 30, distance 15 gives 5 / 20 = 0.25.
        if (span <= 0.0f) return distance >= fogEndDistance ? 1.0f : 0.0f;
        return std::clamp((distance - fogStartDistance) / span, 0.0f, 1.0f);
    }
    case FogMode::Exponential:
        return std::clamp(1.0f - std::exp(-fogDensity * distance), 0.0f, 1.0f);
    case FogMode::ExponentialSquared: {
        float d = fogDensity * distance;
        return std::clamp(1.0f - std::exp(-d * d), 0.0f, 1.0f);
    }
    }
    return 0.0f;
}

} // namespace talon
