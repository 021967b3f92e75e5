/*
 * Keeps the menu's choices in the preference store and moves between panels and scenes. awake()
 * claims the static instance, resets global state such as the time scale, and sets the bird locks
 * from saved flags; the button methods then save the chosen bird or the demo flag before another
 * panel or scene takes over. Store pages go through storeBase(), a URL builder and
 * openStorePage(), with an empty string standing for an unset host at each stage.
 */
#include "game/frontend/MainMenu.h"

#include <cctype>
#include <cstdio>

#include "game/frontend/gameStartPoint.h"
#include "game/quests/SavedState.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Settings.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/net/Device.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Show.h"

namespace talon {

namespace {

// Without a store the write is dropped: the menu still works, but the choice is not kept.
void setPref(const char* key, int value) {
    if (PreferenceStore* p = PreferenceStore::current()) p->setInt(key, value);
}
// No store reads the same as an unset key, 0, which leaves the bird locks closed.
int getPref(const char* key) {
    PreferenceStore* p = PreferenceStore::current();
    return p ? p->getInt(key, 0) : 0;
}
// The picture of a button: its own graphic, else the image on its object.
void setPicture(const Ref<ui::Button>& button, const std::vector<ui::Sprite>& sprites, std::size_t index) {
    // An index past the end of the list leaves the old picture in place.
    if (!button || index >= sprites.size()) return;
    ui::Image* image = button->image ? button->image.get() : button->gameObject().getComponent<ui::Image>();
    if (image) image->sprite = sprites[index];
}

// Percent-encodes a query value, so an identifier from the settings cannot add keys.
std::string queryValue(const std::string& s) {
    std::string out;
    // Unsigned, because std::isalnum is undefined for negative values, which bytes above 127 would
    // be where char is signed.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // Room for the percent sign, two hex digits and the terminating null: a space becomes
            // %20, an ampersand %26.
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

std::string setting(const char* key) {
    Settings* s = Settings::current();
    return s ? s->getString(key) : std::string();
}

// Returns scheme and host without a trailing slash, since the page paths begin with one. A host
// saved as "shop/" gains https and loses its slash; one that names its own scheme keeps it.
std::string storeBase() {
    std::string host = setting("storeHost");
    if (host.empty()) return {};
    if (host.find("://") == std::string::npos) host = "https://" + host;
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    return host;
}

void openStorePage(const std::string& url) {
    if (url.empty()) {
        Log::warning("MainMenu: the store host is not set; no store page to open");
        return;
    }
    Device::openUrl(url);
}

} // namespace

void MainMenu::awake() {
    // The first menu keeps the instance; another that awakes while it is set skips all the setup
    // below.
    if (instance) return;
    instance = Ref<MainMenu>(this);
    // Coming back to the menu ends a demo; playDemo() sets the flag again.
    setPref(SavedState::demo, 0);
    Device::setOrientation(ScreenOrientation::LandscapeLeft);
    sound = Ref<AudioSource>(gameObject().getComponent<AudioSource>());
    // The time scale is global, so a value left by the previous scene is put back to normal speed.
    Time::setTimeScale(1.0f);
    start = Ref<gameStartPoint>(Engine::current().findObjectOfType<gameStartPoint>());
    if (Player2Btn) Player2Btn->interactable = getPref(SavedState::activeP2) == 1;
    if (Player3Btn) Player3Btn->interactable = getPref(SavedState::activeP3) == 1;
}

// The input layer reads a key that goes up in a frame as held in it too, so this
// catches the desktop's Escape as well as a phone's back key.
void MainMenu::update() {
    if (Input::GetKey(KeyCode::Escape) && Input::GetKeyUp(KeyCode::Escape)) ExitWindow();
}

// The index, 0 to 2, is both the saved player and the position in playerImage, so the sprites must
// be in the order of the birds.
void MainMenu::choosePlayer(int index) {
    setPref(SavedState::player, index);
    setPicture(SelectGameBtn, playerImage, static_cast<std::size_t>(index));
    show(ChoosePlayerPnl, false);
    show(chooseGame, true);
}
void MainMenu::ChoosePlayer1() {
    choosePlayer(0);
}
void MainMenu::ChoosePlayer2() {
    choosePlayer(1);
}
void MainMenu::ChoosePlayer3() {
    choosePlayer(2);
}

void MainMenu::PlayGame() {
    // awake() looks this up; with no panel switch in the scene the button does nothing.
    if (start) start->gotoInApp();
}
void MainMenu::PlayFreeMode() {
    PlayGame();
}

// Saves its choices before the load, so the scenes that follow can read demo mode, the first bird
// and texture 0.
void MainMenu::playDemo() {
    setPref(SavedState::demo, 1);
    setPref(SavedState::player, 0);
    setPref(SavedState::setTexture, 0);
    Engine::current().scenes().loadScene("Loading");
}

// An unset host gives an empty string rather than a bare path, which openStorePage() recognises
// and logs.
std::string MainMenu::gamePageUrl() {
    std::string base = storeBase();
    return base.empty() ? base : base + "/store/apps/details?id=" + queryValue(setting("packageId"));
}
std::string MainMenu::developerPageUrl() {
    std::string base = storeBase();
    return base.empty() ? base : base + "/store/apps/dev?id=" + queryValue(setting("developerId")) + "&hl=en";
}

void MainMenu::rateUrl() {
    openStorePage(gamePageUrl());
}
void MainMenu::moregames() {
    openStorePage(developerPageUrl());
}

void MainMenu::ExitWindow() {
    show(Exit, true);
    show(MainPanel, false);
}
void MainMenu::Exityes() {
    Application::requestQuit();
}
void MainMenu::ExitNo() {
    show(MainPanel, true);
    show(Exit, false);
}

// Any volume above 0 counts as on. The earlier level is not remembered: 0.4 goes to 0, and the
// next press gives 1.
void MainMenu::triggerAudio() {
    if (AudioListener::volume > 0.0f) {
        AudioListener::volume = 0.0f;
        setPicture(volumeBtn, volImg, 0);
    } else {
        AudioListener::volume = 1.0f;
        setPicture(volumeBtn, volImg, 1);
    }
}

void MainMenu::Purchasedclose() {}

// The flag is static, so it stays set after this menu is gone.
Routine MainMenu::Wait() {
    co_await wait(5.0f);
    if (!purchase) purchase = true;
}

Routine MainMenu::playTheGame() {
    co_await wait(2.0f);
    Engine::current().scenes().loadScene("Loading");
}

TALON_REGISTER(MainMenu) {
    TALON_STATIC(instance);
    TALON_FIELD(MainPanel);
    TALON_FIELD(Exit);
    TALON_FIELD(ChoosePlayerPnl);
    TALON_FIELD(chooseGame);
    TALON_FIELD(volumeBtn);
    TALON_FIELD(Player2Btn);
    TALON_FIELD(Player3Btn);
    TALON_FIELD(playerImage);
    TALON_STATIC(purchase);
    TALON_FIELD(msg);
    TALON_FIELD(SelectGameBtn);
    TALON_FIELD(volImg);
    TALON_FIELD(sound);
    TALON_FIELD(start);
    TALON_METHOD(ChoosePlayer1);
    TALON_METHOD(ChoosePlayer2);
    TALON_METHOD(ChoosePlayer3);
    TALON_METHOD(PlayGame);
    TALON_METHOD(PlayFreeMode);
    TALON_METHOD(playDemo);
    TALON_METHOD(rateUrl);
    TALON_METHOD(moregames);
    TALON_METHOD(ExitWindow);
    TALON_METHOD(Exityes);
    TALON_METHOD(ExitNo);
    TALON_METHOD(triggerAudio);
    TALON_METHOD(Purchasedclose);
    // Calling a routine method only yields a Routine; the lambda hands it to startRoutine(), so
    // callers by name get it running.
    r.addMethod<void>("Wait", [](Self& m) { m.startRoutine(m.Wait()); });
    r.addMethod<void>("playTheGame", [](Self& m) { m.startRoutine(m.playTheGame()); });
}

} // namespace talon
