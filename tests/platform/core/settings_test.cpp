/*
 * Checks that settings are built up in layers, with a defaults file, then a user file, then
 * key=value overrides, each replacing single keys of the one before. Input that cannot be used
 * must leave the earlier layers as they were and leave a log message. The fixture writes its files
 * into a temporary folder, while the last test reads the defaults file the game ships with.
 */
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace talon;
using nlohmann::json;
using talon::test::TempDir;

namespace {

struct SettingsFixture : ::testing::Test {
    // Declared ahead of the two paths, which are built from it: members are initialised in order
    // of declaration.
    TempDir dir;
    std::filesystem::path defaults = dir / "defaults.json";
    std::filesystem::path user = dir / "user.json";

    void SetUp() override {
        write(defaults, R"({"packageId": "org.talon.game", "startingCoins": 0, "adTestMode": true,
                            "volume": 0.5, "reachability": "auto"})");
    }
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before a
    // test reads the file.
    static void write(const std::filesystem::path& p, const std::string& text) { std::ofstream(p) << text; }
};

} // namespace

TEST_F(SettingsFixture, LaterLayersReplaceSingleKeys) {
    write(user, R"({"startingCoins": 100, "packageId": "org.example.user",
                    // comments are allowed in the user file
                    "laterKey": {"nested": 1}})");
    Settings s = Settings::load(
        defaults, user,
        {"packageId=org.example.cli", "adTestMode=false", "volume=0.25", "newKey=7", "empty="});
    EXPECT_EQ(s.getString("packageId"), "org.example.cli"); // override over user file
    EXPECT_EQ(s.getInt("startingCoins"), 100);              // user file over defaults
    EXPECT_EQ(s.getString("reachability"), "auto");         // defaults
    // The fallback is the opposite of the expected value, so a lost key would show.
    EXPECT_FALSE(s.getBool("adTestMode", true));
    EXPECT_FLOAT_EQ(s.getFloat("volume"), 0.25f);
    EXPECT_EQ(s.values().at("laterKey"), json({{"nested", 1}})); // unknown keys are kept
    EXPECT_EQ(s.getInt("newKey"), 7);
    // A key without a default has no fixed type: 7 reads both as a number and as text.
    EXPECT_EQ(s.getString("newKey"), "7");
    // A key set to nothing is present, so the fallback is not used.
    EXPECT_EQ(s.getString("empty", "def"), "");
    EXPECT_EQ(s.getInt("missing", -3), -3);
    EXPECT_EQ(s.getInt("packageId", -3), -3); // not a number
}

TEST_F(SettingsFixture, UnusableInputKeepsTheEarlierLayers) {
    const std::pair<const char*, const char*> userFiles[] = {
        {"malformed", R"({"startingCoins": 100,)"},
        {"not an object", "[1, 2, 3]"},
        {"missing", nullptr},
    };
    for (const auto& [what, text] : userFiles) {
        SCOPED_TRACE(what);
        std::filesystem::remove(user);
        if (text) write(user, text);
        Log::capture().clear();
        Settings s;
        s.loadDefaults(defaults);
        EXPECT_FALSE(s.loadUserFile(user));
        EXPECT_TRUE(Log::capture().contains("settings: "));
        // The fallback of -1 tells a kept default of 0 from a missing key.
        EXPECT_EQ(s.getInt("startingCoins", -1), 0);
    }

    // Values that do not read as the default's type are dropped one by one.
    write(user, R"({"startingCoins": "lots", "adTestMode": "maybe", "packageId": 5, "volume": "0.75"})");
    Settings s;
    s.loadDefaults(defaults);
    Log::capture().clear();
    // The file counts as loaded even though three of its four values are dropped.
    EXPECT_TRUE(s.loadUserFile(user));
    EXPECT_EQ(Log::capture().count("settings: user file value"), 3u);
    // A number followed by other text is refused whole, not read as 12.
    EXPECT_FALSE(s.applyOverride("startingCoins=12abc"));
    EXPECT_FALSE(s.applyOverride("no equals sign"));
    EXPECT_FALSE(s.applyOverride("=value"));
    EXPECT_EQ(s.getInt("startingCoins", -1), 0);
    EXPECT_TRUE(s.getBool("adTestMode"));
    EXPECT_EQ(s.getString("packageId"), "org.talon.game");
    EXPECT_FLOAT_EQ(s.getFloat("volume"), 0.75f); // a number written as text is still a number
}

TEST(Settings, ShippedDefaultsHoldNoAccountIdentifiers) {
    Settings s;
    ASSERT_TRUE(s.loadDefaults(Settings::defaultsFile()));
    const std::pair<const char*, json> expected[] = {
        {"configServer", ""},      {"packageId", "org.talon.game"},
        {"storeHost", ""},         {"developerId", ""},
        {"adTestMode", true},      {"startingCoins", 0},
        {"dataDir", ""},           {"reachability", "auto"},
        {"rayHitsTriggers", true},
    };
    // An absent key reads as JSON null, which equals none of the expected values, so it fails too.
    for (const auto& [key, value] : expected)
        EXPECT_EQ(s.values().value(key, json()), value) << key;
}
