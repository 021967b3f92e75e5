#include "platform/packages/ai/NavMeshSurface.h"

#include "platform/core/Reflection.h"

namespace talon {

TALON_REGISTER(NavMeshSurface) {
    r.field("waterLevel", &NavMeshSurface::waterLevel);
    r.field("cellSize", &NavMeshSurface::cellSize);
    r.field("agentRadius", &NavMeshSurface::agentRadius);
    r.field("agentHeight", &NavMeshSurface::agentHeight);
    r.field("agentClimb", &NavMeshSurface::agentClimb);
    r.field("maxSlope", &NavMeshSurface::maxSlope);
}

} // namespace talon
