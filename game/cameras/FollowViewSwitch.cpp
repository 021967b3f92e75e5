/*
 * Keeps one choice, wide_, and makes the two follow scripts and the label agree with it. start
 * loads the choice from the preference store, Toggle flips and saves it, and both end in apply.
 */
#include "game/cameras/FollowViewSwitch.h"

#include "game/cameras/FollowCameras.h"
#include "game/quests/SavedState.h"
#include "platform/core/Reflection.h"
#include "platform/input/Input.h"
#include "platform/input/InputMap.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Text.h"

namespace talon {

void FollowViewSwitch::start() {
    if (PreferenceStore* prefs = PreferenceStore::current())
        wide_ = prefs->getInt(SavedState::cameraView) == 1;
    // Runs without a store too, so the scripts' enabled states and the label always start out
    // matching wide_.
    apply();
}

void FollowViewSwitch::update() {
    if (Input::GetKeyDown(KeyCode::Tab)) Toggle();
}

void FollowViewSwitch::Toggle() {
    wide_ = !wide_;
    if (PreferenceStore* prefs = PreferenceStore::current())
        prefs->setInt(SavedState::cameraView, wide_ ? 1 : 0);
    apply();
}

void FollowViewSwitch::apply() {
    // Without its wide view the camera stays on the close one.
    bool wide = wide_ && wideView;
    // The two scripts get opposite states, since both running would pull the camera at two rates
    // at once.
    if (closeView) closeView->setEnabled(!wide);
    if (wideView) wideView->setEnabled(wide);
    if (label) label->text = wide ? "Close view" : "Wide view";
}

TALON_REGISTER(FollowViewSwitch) {
    TALON_FIELD(closeView);
    TALON_FIELD(wideView);
    TALON_FIELD(label);
    TALON_METHOD(Toggle);
}

} // namespace talon
