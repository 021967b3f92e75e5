/*
 * Polls the current store on each update and copies its state into the text and image widgets, so
 * the store needs no link to the notice. Without a current store the notice stays hidden and its
 * text empty.
 */
#include "platform/ui/SaveNotice.h"

#include "platform/core/GameObject.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace talon::ui {

void SaveNotice::update() {
    const PreferenceStore* prefs = PreferenceStore::current();
    const bool show = prefs && !prefs->saving();
    for (Text* text : gameObject().getComponentsInChildren<Text>(true)) {
        text->text = show ? prefs->savingProblem() : std::string();
        text->setEnabled(show);
    }
    // A backdrop, if there is one, goes with the words.
    for (Image* image : gameObject().getComponentsInChildren<Image>(true))
        image->setEnabled(show);
}

TALON_REGISTER(SaveNotice) {}

} // namespace talon::ui
