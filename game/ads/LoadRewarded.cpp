#include "game/ads/LoadRewarded.h"

#include "game/ads/AdsSequence.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"

namespace talon {

void LoadRewarded::start() {
    interval = 5.0f;
}

// The test comes before the subtraction: the frame that resets the interval subtracts nothing.
void LoadRewarded::update() {
    if (interval > 0.0f) {
        interval -= Time::deltaTime();
        return;
    }
    interval = 5.0f;
    if (AdsSequence::Internet_Available && AdsSequence::instance) AdsSequence::instance->LoadRewarded();
}

void LoadRewarded::ConvertTimer() {
    interval -= Time::deltaTime();
}

TALON_REGISTER(LoadRewarded) {
    r.field("interval", &LoadRewarded::interval);
    r.method("ConvertTimer", &LoadRewarded::ConvertTimer);
}

} // namespace talon
