/*
 * Checks how the content folder is chosen, which file names are accepted, and how JSON is read
 * with and without the cache. The folder comes from TALON_CONTENT or a built-in default until a
 * SceneManager sets another, and path lookups follow that choice. The environment, the folder and
 * the cache are shared by the process, so the tests restore or clear what they depend on.
 */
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
    // Empty optional means the variable was unset, which differs from set to an empty string.
    std::optional<std::string> old;
    // The old value is copied before the change, because setenv may invalidate the pointer getenv
    // returned. A null value unsets the variable.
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
    // The cast gives the list one element type, since a bare nullptr would not deduce as const
    // char*.
    for (const char* env : {static_cast<const char*>(nullptr), "", "/elsewhere"}) {
        SCOPED_TRACE(env ? env : "(unset)");
        // Declared before the engine, so it is destroyed after it and the variable holds for the
        // engine's whole life.
        EnvContent e(env);
        std::filesystem::path expected = env && *env ? env : TALON_CONTENT_DIR;
        EXPECT_EQ(Content::defaultFolder(), expected) << "an empty variable counts as unset";
        // From the second pass on, this also shows that "/other" did not outlast the engine that
        // set it.
        EXPECT_EQ(Content::folder(), expected);
        Engine engine;
        EXPECT_EQ(std::filesystem::path(engine.scenes().contentDir()), expected);
        // An explicit folder wins over the environment, and Content::file follows it at once.
        engine.scenes().setContentDir("/other");
        EXPECT_EQ(Content::file("animators", "Bird"), std::filesystem::path("/other/animators/Bird.json"));
    }
}

TEST(ContentTest, NamesStayInsideTheFolderAndFailuresNameThePath) {
    for (const char* bad : {"", "../x", "a/b", "a\\b", "..", "tab\there"})
        EXPECT_TRUE(Content::file("scenes", bad).empty()) << bad;
    // The third argument takes the place of the default .json ending.
    EXPECT_EQ(Content::file("models", "Bird", ".glb").filename(), "Bird.glb");

    auto dir = std::filesystem::temp_directory_path() / "talon_content_test";
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the text is on disk before it is
    // read.
    std::ofstream(dir / "bad.json") << "{\"a\": [1,";
    std::ofstream(dir / "good.json") << "{\"a\": [1, 2]}";
    std::string error;
    EXPECT_FALSE(Content::readJson(dir / "missing.json", error));
    EXPECT_EQ(error, (dir / "missing.json").string() + ": cannot be opened");
    EXPECT_FALSE(Content::readJson(dir / "bad.json", error));
    // rfind from position 0 tests for a prefix, leaving the parser's own wording open.
    EXPECT_EQ(error.rfind((dir / "bad.json").string() + ": not valid JSON (", 0), 0u) << error;
    auto good = Content::readJson(dir / "good.json", error);
    ASSERT_TRUE(good);
    EXPECT_EQ((*good)["a"][1], 2);
    std::filesystem::remove_all(dir);
}

TEST(ContentTest, TheFileCacheAnswersRepeatedReadsAndSeesChanges) {
    auto dir = std::filesystem::temp_directory_path() / "talon_content_cache_test";
    std::filesystem::create_directories(dir);
    // The cache is shared by the process, and the exact hit count below needs a clean start.
    Content::clearCache();
    std::string error;
    // A file that is missing is not remembered as missing.
    EXPECT_EQ(Content::json(dir / "a.json", error), nullptr);
    EXPECT_EQ(error, (dir / "a.json").string() + ": cannot be opened");
    std::ofstream(dir / "a.json") << "{\"v\": 1}";
    auto first = Content::json(dir / "a.json", error);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ((*first)["v"], 1);
    auto again = Content::json(dir / "a.json", error);
    EXPECT_EQ(again.get(), first.get()) << "a second read is the cached document";
    // Neither the missing file nor the first parse counts as a hit.
    EXPECT_EQ(Content::cacheStats().hits, 1u);

    // Rewritten (another size, so also within one tick of the file clock): read anew.
    std::ofstream(dir / "a.json") << "{\"v\": 22}";
    auto changed = Content::json(dir / "a.json", error);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ((*changed)["v"], 22);
    EXPECT_EQ((*first)["v"], 1) << "a holder of the old document keeps it";
    // Broken on disk: the failure is reported, not the stale document.
    std::ofstream(dir / "a.json") << "{\"v\": ";
    EXPECT_EQ(Content::json(dir / "a.json", error), nullptr);
    EXPECT_EQ(error.rfind((dir / "a.json").string() + ": not valid JSON (", 0), 0u) << error;

    // Scenes and templates read through it: loading a scene again parses nothing.
    Engine engine;
    engine.scenes().setContentDir(TALON_TEST_DATA_DIR "/core");
    ASSERT_TRUE(engine.scenes().loadBuildList());
    ASSERT_TRUE(engine.scenes().loadScene("Second"));
    engine.runFrame(1.0f / 60.0f);
    // Taken after the first load, so only the repeated one is measured.
    auto hits = Content::cacheStats().hits;
    ASSERT_TRUE(engine.scenes().loadScene("Second"));
    engine.runFrame(1.0f / 60.0f);
    // Exactly one more hit: the second load reads one document, and from the cache.
    EXPECT_EQ(Content::cacheStats().hits, hits + 1);
    std::filesystem::remove_all(dir);
}
