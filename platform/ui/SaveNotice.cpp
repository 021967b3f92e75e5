#include "platform/ui/SaveNotice.h"

#include "platform/core/GameObject.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Text.h"

namespace talon::ui {

void SaveNotice::update() {
    Text* text = gameObject().getComponent<Text>();
    if (!text) return;
    const PreferenceStore* prefs = PreferenceStore::current();
    const bool show = prefs && !prefs->saving();
    text->text = show ? prefs->savingProblem() : std::string();
    text->setEnabled(show);
}

TALON_REGISTER(SaveNotice) {}

} // namespace talon::ui
