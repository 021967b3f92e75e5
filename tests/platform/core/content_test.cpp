#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/Content.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"

using namespace talon;

namespace {

// Sets TALON_CONTENT for one scope, restoring what was there.
struct EnvContent {
    std::optional<std::string> old;
    explicit EnvContent(const char* value) {
        if (const char* v = std::getenv("TALON_CONTENT")) old = v;
        if (value)
            setenv("TALON_CONTENT", value, 1);
        else
            unsetenv("TALON_CONTENT");
    }
    ~EnvContent() {
        if (old)
            setenv("TALON_CONTENT", old->c_str(), 1);
        else
            unsetenv("TALON_CONTENT");
    }
};

} // namespace

TEST(ContentTest, EveryReaderFindsTheSameFolder) {
    for (const char* env : {static_cast<const char*>(nullptr), "", "/elsewhere"}) {
        SCOPED_TRACE(env ? env : "(unset)");
        EnvContent e(env);
        std::filesystem::path expected = env && *env ? env : TALON_CONTENT_DIR;
        EXPECT_EQ(Content::defaultFolder(), expected) << "an empty variable counts as unset";
        EXPECT_EQ(Content::folder(), expected);
        Engine engine;
        EXPECT_EQ(std::filesystem::path(engine.scenes().contentDir()), expected);
        engine.scenes().setContentDir("/other");
        EXPECT_EQ(Content::file("animators", "Bird"), std::filesystem::path("/other/animators/Bird.json"));
    }
}

TEST(ContentTest, NamesStayInsideTheFolderAndFailuresNameThePath) {
    for (const char* bad : {"", "../x", "a/b", "a\\b", "..", "tab\there"})
        EXPECT_TRUE(Content::file("scenes", bad).empty()) << bad;
    EXPECT_EQ(Content::file("models", "Bird", ".glb").filename(), "Bird.glb");

    auto dir = std::filesystem::temp_directory_path() / "talon_content_test";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "bad.json") << "{\"a\": [1,";
    std::ofstream(dir / "good.json") << "{\"a\": [1, 2]}";
    std::string error;
    EXPECT_FALSE(Content::readJson(dir / "missing.json", error));
    EXPECT_EQ(error, (dir / "missing.json").string() + ": cannot be opened");
    EXPECT_FALSE(Content::readJson(dir / "bad.json", error));
    EXPECT_EQ(error.rfind((dir / "bad.json").string() + ": not valid JSON (", 0), 0u) << error;
    auto good = Content::readJson(dir / "good.json", error);
    ASSERT_TRUE(good);
    EXPECT_EQ((*good)["a"][1], 2);
    std::filesystem::remove_all(dir);
}
