/*
 * Sends game events to the analytics SDK. start publishes the component in f_base and asks the SDK
 * to check its dependencies, and the answer arrives later in a callback. The Log methods build a
 * small JSON object and pass it to log, which drops the event when there is no SDK; they do not
 * wait for the check.
 */
#include "game/ads/FbAnalytics.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/SceneManager.h"

namespace talon {

void FbAnalytics::start() {
    f_base = this;
    AnalyticsSdk* sdk = AnalyticsSdk::current();
    if (!sdk) return;
    // The answer may come after this component is destroyed, so the callback holds a Ref and tests
    // it instead of using this.
    Ref<FbAnalytics> self(this);
    sdk->checkAndFixDependenciesAsync([self](DependencyStatus status) {
        if (!self) return;
        self->dependencyStatus = status;
        if (status == DependencyStatus::Available) {
            Log::info(std::string("All Firebase dependencies: ") + dependencyStatusName(status));
            // An explicit empty object is needed: a default-constructed nlohmann::json is null,
            // not {}.
            log(EVENT_GAME_START, nlohmann::json::object());
        } else {
            Log::error(std::string("Could not resolve all Firebase dependencies: ") +
                       dependencyStatusName(status));
        }
    });
}

void FbAnalytics::log(const std::string& name, nlohmann::json params) {
    if (AnalyticsSdk* sdk = AnalyticsSdk::current()) sdk->logEvent(name, std::move(params));
}

void FbAnalytics::LogLevelStart(const std::string& levelName) {
    log(AnalyticsSdk::eventLevelStart, {{AnalyticsSdk::parameterLevelName, levelName}});
}

void FbAnalytics::LogLevelSuccess(const std::string& levelName, int score) {
    // The nested braces become a JSON object because each inner pair starts with a string. A score
    // of 40 is sent under "Score" as the number 40, next to the level name.
    log(EVENT_LEVEL_SUCCESS,
        {{AnalyticsSdk::parameterLevelName, levelName}, {PARAM_SCORE, std::int64_t{score}}});
}

void FbAnalytics::LogLevelFail(const std::string& levelName, int score) {
    log(EVENT_LEVEL_FAIL,
        {{AnalyticsSdk::parameterLevelName, levelName}, {PARAM_SCORE, std::int64_t{score}}});
}

void FbAnalytics::LogLevelWrongAnswer(const std::string& levelName) {
    log(EVENT_LEVEL_WRONG_ANSWER, {{AnalyticsSdk::parameterLevelName, levelName}});
}

void FbAnalytics::LogAdRewardPrompt(const std::string& adUnitId) {
    log(EVENT_AD_REWARD_PROMPT, {{PARAM_AD_UNIT_ID, adUnitId}});
}

void FbAnalytics::LogAdRewardImpression(const std::string& adUnitId) {
    log(EVENT_AD_REWARD_IMPRESSION, {{PARAM_AD_UNIT_ID, adUnitId}});
}

void FbAnalytics::LogGameComplete(int numberOfCorrectAnswers) {
    log(EVENT_GAME_COMPLETE, {{PARAM_CORRECT_ANSWERS, numberOfCorrectAnswers}});
}

void FbAnalytics::SetScreenName(const std::string& screenName) {
    if (AnalyticsSdk* sdk = AnalyticsSdk::current()) sdk->setCurrentScreen(screenName);
}

// Requests scene number 1 whatever scene is current, so the scene order matters to this call.
void FbAnalytics::next() {
    SceneManager& scenes = Engine::current().scenes();
    scenes.loadScene(1);
}

// Members are registered by name, and only those listed: LogLevelFail is, LogGameComplete is not.
// A renamed member must be renamed here too.
TALON_REGISTER(FbAnalytics) {
    TALON_STATIC(firebaseInitialized);
    TALON_STATIC(f_base);
    TALON_METHOD(LogLevelStart);
    TALON_METHOD(LogLevelSuccess);
    TALON_METHOD(LogLevelFail);
    TALON_METHOD(SetScreenName);
    TALON_METHOD(next);
}

} // namespace talon
