/*
 * Exercises DataFolder against a scratch directory: which names it turns into paths, what its
 * writes leave on disk, and which root it picks from the environment. Refusals are checked through
 * the return value and through the captured log, so the log is cleared before each name. The last
 * test changes environment variables of the whole process and puts them back on exit.
 */
#include "platform/core/Log.h"
#include "platform/media/DataFolder.h"
#include "platform/store/PreferenceStore.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace talon;
using talon::test::TempDir;
namespace fs = std::filesystem;

TEST(DataFolder, RefusesAnythingButAPlainFileName) {
    TempDir dir;
    DataFolder folder(dir / "data");
    // The explicit length 8 keeps the embedded NUL in the name; from the bare literal the string
    // would end at "nul". The 201 letters are harmless one by one, so only their number can get
    // that name refused.
    const std::string refused[] = {
        "",
        "..",
        "../escape.png",
        "a/../../b",
        "sub/file.png",
        "/etc/passwd",
        "a\\b.png",
        ".",
        "x..y",
        std::string("nul\0.png", 8),
        "line\nbreak",
        "tab\there",
        "bell\x07",
        "del\x7f",
        std::string(201, 'n'),
    };
    for (const auto& name : refused) {
        SCOPED_TRACE(testing::PrintToString(name));
        Log::capture().clear();
        EXPECT_EQ(folder.resolve(name), std::nullopt);
        // Counted right after resolve, before the calls below can add entries of their own.
        EXPECT_EQ(Log::capture().count("refused file name"), 1u);
        EXPECT_FALSE(folder.writeFile(name, "x"));
        EXPECT_FALSE(folder.readFile(name).has_value());
        EXPECT_FALSE(folder.exists(name));
    }
    EXPECT_FALSE(fs::exists(dir / "escape.png"));
    EXPECT_FALSE(fs::exists(dir / "data")); // nothing was written anywhere

    for (const char* name : {"prefs.db", "ImageName_0.png", ".hidden", "a.b-c_d"}) {
        EXPECT_EQ(folder.resolve(name), dir / "data" / name) << name;
    }

    // Where the preference store lives, its own files are not names to write by.
    {
        // prefs.db resolved above, so a name that resolves is not always one that writeFile
        // accepts.
        PreferenceStore store(folder);
        for (const char* name :
             {"prefs.db", "prefs.db-wal", "prefs.db-shm", "prefs.db.corrupt-1", "talon.lock"}) {
            SCOPED_TRACE(name);
            Log::capture().clear();
            EXPECT_FALSE(folder.writeFile(name, "x"));
            EXPECT_EQ(Log::capture().count("reserved for the preference store"), 1u);
        }
        EXPECT_TRUE(store.saving());
    }
    // The block has destroyed the first store before this one opens the same folder.
    EXPECT_TRUE(PreferenceStore(folder).persistent());
}

TEST(DataFolder, WritesReplaceWholeFilesAndCreateTheRoot) {
    TempDir dir;
    DataFolder folder(dir / "deep" / "data");
    EXPECT_FALSE(folder.exists("promo_0.png"));
    EXPECT_EQ(folder.readFile("promo_0.png"), std::nullopt);

    // The length 12 carries the bytes past the NUL, so a write or read that stops at a terminator
    // would fail the comparison.
    const std::string first("\x89PNG\0\x01 first", 12);
    ASSERT_TRUE(folder.writeFile("promo_0.png", first));
    EXPECT_TRUE(folder.exists("promo_0.png"));
    EXPECT_EQ(folder.readFile("promo_0.png"), first);

    ASSERT_TRUE(folder.writeFile("promo_0.png", "second, longer than the first"));
    EXPECT_EQ(folder.readFile("promo_0.png"), "second, longer than the first");
    // An empty file must read back as an empty string, distinct from the nullopt of a missing one.
    ASSERT_TRUE(folder.writeFile("promo_0.png", ""));
    EXPECT_EQ(folder.readFile("promo_0.png"), "");

    // No temporary file is left beside the result.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder.root()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"promo_0.png"});
}

TEST(DataFolder, RootComesFromTheExplicitDirectoryThenXdgThenHome) {
    // The optional tells an unset variable from an empty one, so the destructor can unset it again
    // instead of leaving it empty.
    struct SavedEnv {
        std::string name;
        std::optional<std::string> value;
        explicit SavedEnv(const char* n) : name(n) {
            if (const char* v = std::getenv(n)) value = v;
        }
        ~SavedEnv() {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    } xdg("XDG_DATA_HOME"), home("HOME");

    ::setenv("HOME", "/home/player", 1);
    ::setenv("XDG_DATA_HOME", "/xdg/data", 1);
    // "talon" is appended to the XDG directory, but an explicit directory is used as it stands.
    EXPECT_EQ(DataFolder::fromEnvironment().root(), fs::path("/xdg/data/talon"));
    EXPECT_EQ(DataFolder::fromEnvironment("/chosen/dir").root(), fs::path("/chosen/dir"));
    ::setenv("XDG_DATA_HOME", "relative/data", 1); // ignored, as XDG asks
    EXPECT_EQ(DataFolder::fromEnvironment().root(), fs::path("/home/player/.local/share/talon"));
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(DataFolder::fromEnvironment().root(), fs::path("/home/player/.local/share/talon"));
}
