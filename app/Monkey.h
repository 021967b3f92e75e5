// The monkey: random touches, button taps, keys, buttons and axes, a few every frame,
// across every scene of the build, with the game's invariants checked after each frame
// (coins never negative, a valid quest index, the time scale back to 1 once the panels
// close, a bird that can still move). Prints what it sent and every fault it saw.
#pragma once
#include <cstdint>

namespace talon {

class Runtime;

struct MonkeyOptions {
    long events = 1000000;
    std::uint64_t seed = 1;
    // Frames in one scene after which the monkey loads another of the build.
    long sceneFrames = 3000;
};

// Returns 0 when no invariant broke.
int runMonkey(Runtime& rt, const MonkeyOptions& options);

} // namespace talon
