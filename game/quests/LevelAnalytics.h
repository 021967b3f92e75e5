// What the quest manager reports when a quest ends. The analytics wrapper implements
// it and publishes its live instance in `live`; until it exists nothing is reported.
#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace talon {

class LevelAnalytics : public Behaviour {
    TALON_COMPONENT(LevelAnalytics)
  public:
    virtual void LogLevelSuccess(const std::string& levelName, int score) = 0;
    virtual void LogLevelFail(const std::string& levelName, int score) = 0;

    static inline Ref<LevelAnalytics> live;
};

} // namespace talon
