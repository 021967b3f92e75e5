// The one register of preference keys the game reads and writes, and their values
// when absent. Keys are passed to the preference store exactly as written here; a
// family key is its prefix followed by the decimal index ("ID_" and 3 give "ID_3").
#pragma once
#include <string>

namespace talon::SavedState {

// --- quests and progress (integers unless marked)
inline constexpr const char* currentQuest = "currentQuest";       // quest index to play; absent 0
inline constexpr const char* playerPositionX = "PlayerPositionX"; // float
inline constexpr const char* playerPositionY = "PlayerPositionY"; // float
inline constexpr const char* playerPositionZ = "PlayerPositionZ"; // float
// The defaults the reader of the saved position passes.
inline constexpr float playerPositionXDefault = 525.8f;
inline constexpr float playerPositionYDefault = 20.63f;
inline constexpr float playerPositionZDefault = 523.0f;
inline constexpr const char* nest = "Nest";         // index into the quest manager's nest list
inline constexpr const char* tutorial = "Tutorial"; // 1 once the tutorial is done or skipped

// --- birds, shop and menu
inline constexpr const char* setTexture = "setTexture"; // selected bird skin; 0 keeps the authored look
inline constexpr const char* attack = "Attack";         // special-attack stock
inline constexpr const char* demo = "demo";
inline constexpr const char* player = "Player"; // bird picked in the menu's chooser (0..2)
inline constexpr const char* activeP2 = "activeP2";
inline constexpr const char* activeP3 = "activeP3";
inline constexpr const char* playerName = "PlayerName"; // text
inline constexpr const char* gameEnd = "gameEnd";
inline constexpr const char* score = "Score";
inline constexpr const char* start = "Start"; // 1 once the shop's first-visit grant ran
inline constexpr const char* cameraView =
    "CameraView"; // play camera: 0 the close follow, 1 the wide, slow one
// Ownership keys are the names of the shop's bird display objects; they must differ
// from every key above (a display object named "Nest" would alias the nest choice).

// --- ad configuration and promotions (texts unless marked)
inline constexpr const char* adNetworkIdPrefix = "ID_"; // "ID_0" .. "ID_15"
inline constexpr int adNetworkIdCount = 16;
inline constexpr const char* storeLinkPrefix = "storeLink";
inline constexpr const char* imgLinkPrefix = "imgLink";
inline constexpr const char* imageNamePrefix = "ImageName_";
inline constexpr const char* imageClickPrefix = "Imageclick_"; // integer: 1 once promotion n was opened

inline std::string family(const char* prefix, int index) {
    return prefix + std::to_string(index);
}

// Every key of the register whose name is fixed (the families and ownership keys aside).
inline constexpr const char* fixedKeys[] = {
    currentQuest, playerPositionX, playerPositionY, playerPositionZ, nest,       tutorial, setTexture, attack,
    demo,         player,          activeP2,        activeP3,        playerName, gameEnd,  score,      start,
    cameraView};

} // namespace talon::SavedState
