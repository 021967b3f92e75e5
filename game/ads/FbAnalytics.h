// Forwards quest results to the analytics SDK. The quest manager reports through the
// live wrapper `f_base`; without one nothing is reported.
#pragma once
#include <cstdint>
#include <queue>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/sdk/AnalyticsSdk.h"

namespace talon {

// The reporting methods use no per-object state, so what they send does not depend on which
// instance is called.
class FbAnalytics : public Behaviour {
    TALON_COMPONENT(FbAnalytics)
  public:
    // Holds this pessimistic value until the dependency check answers, and keeps it when there is
    // no SDK to ask.
    DependencyStatus dependencyStatus = DependencyStatus::UnavailableOther;
    static inline bool firebaseInitialized = false;
    // Set in start, so it is empty before the first component has started, and a component started
    // later takes the place of the earlier one. Test it before use.
    static inline Ref<FbAnalytics> f_base;
    std::queue<std::string> EventQueue;

    // These texts are sent to the SDK as they stand. Changing one makes later events count under a
    // new name, apart from those already collected.
    static constexpr const char* EVENT_GAME_START = "game_start";
    static constexpr const char* EVENT_LEVEL_SUCCESS = "level_success";
    static constexpr const char* EVENT_LEVEL_FAIL = "level_fail";
    static constexpr const char* EVENT_LEVEL_WRONG_ANSWER = "level_wrong_answer";
    static constexpr const char* EVENT_AD_REWARD_PROMPT = "ad_reward_prompt";
    static constexpr const char* EVENT_AD_REWARD_IMPRESSION = "ad_reward_impression";
    static constexpr const char* EVENT_GAME_COMPLETE = "game_complete";
    // Capitalised unlike its neighbours; the SDK treats parameter names as case-sensitive, so
    // "score" would be a different parameter.
    static constexpr const char* PARAM_SCORE = "Score";
    static constexpr const char* PARAM_AD_UNIT_ID = "ad_unit_id";
    static constexpr const char* PARAM_CORRECT_ANSWERS = "number_of_correct_answers";
    static constexpr const char* PARAM_TIME_TAKEN = "time_taken";
    static constexpr const char* PARAM_ATTEMPT = "attempt";
    static constexpr const char* SCREEN_MAIN_MENU = "main_menu";
    static constexpr const char* SCREEN_GAME_PLAY = "game_play";

    void start() override;

    void LogLevelStart(const std::string& levelName);
    void LogLevelSuccess(const std::string& levelName, int score);
    void LogLevelFail(const std::string& levelName, int score);
    void LogLevelWrongAnswer(const std::string& levelName);
    void LogAdRewardPrompt(const std::string& adUnitId);
    void LogAdRewardImpression(const std::string& adUnitId);
    void LogGameComplete(int numberOfCorrectAnswers);
    // Sets the SDK's current screen directly instead of logging an event through log.
    void SetScreenName(const std::string& screenName);
    void next();

  private:
    // Static so that the start callback can call it without an object. params is taken by value
    // and moved on to the SDK.
    static void log(const std::string& name, nlohmann::json params);
};

} // namespace talon
