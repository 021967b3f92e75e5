/*
 * Lists the fields of the navigation settings component for the reflection system, with no further
 * logic.
 */
#include "platform/packages/ai/NavMeshSurface.h"

#include "platform/core/Reflection.h"

namespace talon {

TALON_REGISTER(NavMeshSurface) {
    TALON_FIELD(waterLevel);
    TALON_FIELD(cellSize);
    TALON_FIELD(agentRadius);
    TALON_FIELD(agentHeight);
    TALON_FIELD(agentClimb);
    TALON_FIELD(maxSlope);
}

} // namespace talon
