#include "platform/render/MeshRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"
#include "platform/render/RenderSettings.h"

namespace talon {

TALON_REGISTER(Renderer) {
    r.field("material", &Renderer::material);
}

TALON_REGISTER(MeshRenderer) {
    r.base<Renderer>();
    r.field("mesh", &MeshRenderer::mesh);
}

TALON_REGISTER(RenderSettings) {
    r.field("skyTopColor", &RenderSettings::skyTopColor);
    r.field("skyHorizonColor", &RenderSettings::skyHorizonColor);
    r.field("skyGroundColor", &RenderSettings::skyGroundColor);
    r.field("ambientLight", &RenderSettings::ambientLight);
    r.field("fog", &RenderSettings::fog);
    r.field("fogMode", &RenderSettings::fogMode);
    r.field("fogColor", &RenderSettings::fogColor);
    r.field("fogDensity", &RenderSettings::fogDensity);
    r.field("fogStartDistance", &RenderSettings::fogStartDistance);
    r.field("fogEndDistance", &RenderSettings::fogEndDistance);
    r.field("sunDirection", &RenderSettings::sunDirection);
    r.field("sunColor", &RenderSettings::sunColor);
    r.field("sunIntensity", &RenderSettings::sunIntensity);
}

const RenderSettings& RenderSettings::active() {
    static const RenderSettings defaults;
    if (Engine* e = Engine::currentOrNull())
        for (RenderSettings* s : e->findObjectsOfType<RenderSettings>())
            if (s->enabled()) return *s;
    return defaults;
}

float RenderSettings::fogAmount(float distance) const {
    if (!fog || !(distance > 0.0f)) return 0.0f;
    switch (fogMode) {
    case FogMode::Linear: {
        float span = fogEndDistance - fogStartDistance;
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
