// Game time: scaled and unscaled frame durations, the physics step, the time scale.
#pragma once
#include <cstdint>

namespace talon {

struct TimeState {
    float deltaTime = 0.0f;         // scaled duration of this frame
    float unscaledDeltaTime = 0.0f; // real duration of this frame
    float fixedDeltaTime = 0.02f;   // physics step, in scaled time
    float timeScale = 1.0f;
    float maximumDeltaTime = 1.0f / 3.0f;
    int maxStepsPerFrame = 8;  // at least this many; more when the longest frame needs them
    double time = 0.0;         // scaled time since start
    double unscaledTime = 0.0; // real time since start
    double fixedTime = 0.0;
    std::uint64_t frameCount = 0;
    bool inFixedStep = false;
};

// Static access to the running engine's clock, for game code.
class Time {
  public:
    // Inside a physics-step callback this is the step duration, as game code expects.
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static float timeScale();
    static void setTimeScale(float scale);
    static double time();
    static double unscaledTime();
    static std::uint64_t frameCount();
};

} // namespace talon
