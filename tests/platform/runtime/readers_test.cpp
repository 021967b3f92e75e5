// Every reader of JSON text refuses a document nested past the one limit, however deep,
// and reads one at the limit.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "platform/anim/AnimatorController.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonText.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Settings.h"
#include "platform/packages/Localisation.h"
#include "platform/runtime/Driver.h"
#include "platform/runtime/Runtime.h"
#include "platform/store/CurrencyStore.h"
#include "platform/store/PreferenceStore.h"
#include "tests/support/TempDir.h"

namespace talon::test {
namespace {

// An array nested `levels` deep with `inner` at the bottom.
std::string nested(int levels, const std::string& inner = "1") {
    // The brackets pair up, so nested(2) gives [[1]] and nested(0) gives just `inner`. A negative
    // count would turn into a huge size_t and make the string constructor throw.
    return std::string(static_cast<std::size_t>(levels), '[') + inner +
           std::string(static_cast<std::size_t>(levels), ']');
}

// Parent folders are made first because an ofstream does not create them. The stream is a
// temporary that closes at the end of its statement, so the whole text is on disk before a reader
// opens it. A failed open goes unreported here.
void writeFile(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Each case sits right at the edge of the limit, so counting off by one, or counting brackets
// inside a text or a comment, flips at least one expected result.
TEST(JsonText, TheDepthLimitCountsArraysAndObjectsOnly) {
    const int limit = kMaxJsonDepth;
    struct Case {
        const char* name;
        std::string text;
        bool comments;
        bool ok;
    };
    const Case cases[] = {
        {"at the limit", nested(limit), false, true},
        {"one past", nested(limit + 1), false, false},
        {"objects one past",
         [&] {
             // The loop runs limit + 1 times because of the <=, and the same number of closing
             // braces follows. With a limit of 2 it would build three objects,
             // {"a":{"a":{"a":1}}}.
             std::string s;
             for (int i = 0; i <= limit; ++i)
                 s += R"({"a":)";
             return s + "1" + std::string(static_cast<std::size_t>(limit + 1), '}');
         }(),
         false, false},
        {"brackets in a text", nested(limit, R"("[[[[{{{{")"), false, true},
        {"brackets in a comment", nested(limit, "/* [[[[ */ 1 // {{{{\n"), true, true},
        {"comments not allowed", "/* */ 1", false, false},
        {"not JSON", "[1,", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonRead r = parseJson(c.text, c.comments);
        EXPECT_EQ(r.ok, c.ok) << r.error;
        // The error is empty exactly when the read succeeds, so a refusal without a reason fails
        // here.
        EXPECT_EQ(r.error.empty(), c.ok);
    }
    // The full wording is pinned once, including the limit itself. The tests below search for only
    // a part of it.
    EXPECT_EQ(parseJson(nested(limit + 1)).error, "nested deeper than " + std::to_string(limit) + " levels");
}

TEST(JsonText, EveryReaderRefusesDeepNestingWithoutCrashing) {
    TempDir dir;
    const std::filesystem::path content = dir / "content";
    // Deep enough to run any recursive walk of the value out of stack.
    const std::string deep = nested(200000);
    // The array sits inside an object, so the document is one level deeper than `deep` itself. The
    // scene and the template share this text.
    const std::string asMember = R"({"objects": )" + deep + "}";
    // This first build list is shallow and names the scene, so the scene case is refused for the
    // depth of its own file and not because the name is unlisted.
    writeFile(content / "build.json", R"({"scenes": ["Deep"]})");
    writeFile(content / "scenes" / "Deep.json", asMember);
    writeFile(content / "templates" / "Deep.json", asMember);
    writeFile(content / "animators" / "Deep.json", R"({"states": )" + deep + "}");
    writeFile(content / "localisation" / "en.json", R"({"terms": )" + deep + "}");
    writeFile(content / "sounds" / "Deep.json", R"({"length": )" + deep + "}");
    writeFile(content / "settings.json", R"({"dataDir": )" + deep + "}");

    Engine engine;
    engine.scenes().setContentDir(content.string());
    struct Case {
        const char* reader;
        std::function<bool()> reads; // true when the reader took the document
    };
    const Case cases[] = {
        {"settings", [&] { return Settings().loadDefaults(content / "settings.json"); }},
        {"scene",
         [&] {
             // The build list is read first, then the switch is requested and applied. Only after
             // applyPending does the active name tell whether the scene was taken.
             engine.scenes().loadBuildList();
             engine.scenes().loadScene("Deep");
             engine.scenes().applyPending();
             return engine.scenes().activeSceneName() == "Deep";
         }},
        {"template", [&] { return engine.scenes().loadTemplate("Deep") != nullptr; }},
        {"animator", [&] { return AnimatorController::load("Deep") != nullptr; }},
        {"localisation",
         [&] {
             // The table is shared through instance(), so it is cleared before the lookup, lest
             // terms from an earlier test answer it, and again afterwards to leave nothing behind.
             Localisation::instance().clear();
             bool read = Localisation::instance().translate("anything").has_value();
             Localisation::instance().clear();
             return read;
         }},
        {"sound", [&] { return static_cast<bool>(AudioClip::find("Deep")); }},
        {"saved coins",
         [&] {
             PreferenceStore prefs(dir / "prefs.db");
             // The two closing braces end the balances and the record. The store is then made with
             // 7 as its second argument, and a balance still at 7 means the deep record was not
             // used.
             prefs.setString(CurrencyStore::recordKey, R"({"balances": {"coins": )" + deep + "}}");
             return CurrencyStore(prefs, 7).balance(CurrencyStore::coins) != 7;
         }},
        {"build list",
         [&] {
             // This overwrites the shallow list that the scene case loads, so it has to stay the
             // last case.
             writeFile(content / "build.json", R"({"scenes": )" + deep + "}");
             return engine.scenes().loadBuildList();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reader);
        // Without this, the message left by one reader would satisfy the check for the next.
        Log::capture().clear();
        EXPECT_FALSE(c.reads());
        // A reader also returns false for a file it cannot find. The log line proves that the
        // nesting was the reason.
        EXPECT_TRUE(Log::capture().contains("nested deeper than"));
    }
}

TEST(JsonText, TheDriverRefusesDeepCommandsAndOverlongLines) {
    Runtime rt(RuntimeOptions::forTests(TALON_TEST_DATA_DIR "/driver"));
    Driver driver(rt);
    // A missing error member becomes an empty text, which then fails the caller's search. Only 80
    // characters of the line are printed, since one of them is longer than kMaxLineBytes.
    auto error = [&](const std::string& line) {
        Json a = Json::parse(driver.handleLine(line));
        EXPECT_EQ(a["ok"], false) << line.substr(0, 80);
        return a.value("error", "");
    };
    // The array alone is exactly at the limit. The command object around it adds the one level
    // that takes it past.
    EXPECT_NE(error(R"({"cmd":"step","x":)" + nested(kMaxJsonDepth) + "}").find("nested deeper"),
              std::string::npos);
    // The padding alone fills kMaxLineBytes, so the surrounding JSON is what makes the line too
    // long.
    const std::string longLine = R"({"cmd":"step","pad":")" + std::string(Driver::kMaxLineBytes, 'x') + "\"}";
    EXPECT_NE(error(longLine).find("longer than"), std::string::npos);

    // From a stream, an overlong line is skipped to its end and the next one answered.
    std::istringstream in(longLine + "\n" + R"({"cmd":"step","frames":2})" + "\n");
    std::ostringstream out;
    driver.run(in, out);
    std::istringstream answers(out.str());
    std::string first, second;
    std::getline(answers, first);
    std::getline(answers, second);
    EXPECT_NE(first.find("longer than"), std::string::npos) << first.substr(0, 200);
    EXPECT_EQ(Json::parse(second)["ok"], true) << second;
    // Both answers together stay short, which shows that the refusal does not echo the overlong
    // line.
    EXPECT_LT(out.str().size(), 1000u);
}

TEST(ContentNames, BuildListNamesThatLeaveTheSceneFolderAreLeftOut) {
    TempDir dir;
    writeFile(dir / "build.json", R"({"scenes": ["Menu", "../outside", "a/b", "..", "", "Play"]})");
    Engine engine;
    engine.scenes().setContentDir(dir.path().string());
    Log::capture().clear();
    ASSERT_TRUE(engine.scenes().loadBuildList());
    EXPECT_EQ(engine.scenes().buildList(), (std::vector<std::string>{"Menu", "Play"}));
    // One message is expected for each rejected name: "../outside", "a/b", ".." and the empty one.
    // The load still succeeds with the other two, in their order.
    EXPECT_EQ(Log::capture().count("is not a plain scene name"), 4u);
}

// Ten copies of the next template at each of six levels: a few hundred bytes that
// would expand to over a million objects.
TEST(ContentLimits, TemplatesThatMultiplyStopAtTheObjectCap) {
    TempDir dir;
    const int levels = 6;
    for (int level = 0; level < levels; ++level) {
        std::string children;
        // The test on `level` stops the loop at once for the last level, so T5 has an empty child
        // list and the chain ends there. The other levels list ten copies of the next, with a
        // comma before each but the first.
        for (int i = 0; level + 1 < levels && i < 10; ++i)
            children +=
                std::string(i ? "," : "") + R"({"template": "T)" + std::to_string(level + 1) + R"("})";
        writeFile(dir / "templates" / ("T" + std::to_string(level) + ".json"),
                  R"({"name": "T)" + std::to_string(level) + R"(", "children": [)" + children + "]}");
    }
    writeFile(dir / "build.json", R"({"scenes": ["Swarm"]})");
    writeFile(dir / "scenes" / "Swarm.json", R"({"objects": [{"template": "T0"}]})");
    Engine engine;
    engine.scenes().setContentDir(dir.path().string());
    ASSERT_TRUE(engine.scenes().loadBuildList());

    Log::capture().clear();
    Template t;
    t.asset = engine.scenes().loadTemplate("T0");
    // Loading T0 succeeds because its own file is small. The cap is met only when the template is
    // instantiated.
    ASSERT_TRUE(t.asset);
    EXPECT_EQ(engine.scenes().instantiate(t), nullptr);
    EXPECT_TRUE(Log::capture().contains("templates that use templates expand too far"));

    Log::capture().clear();
    engine.scenes().loadScene("Swarm");
    engine.scenes().applyPending();
    EXPECT_NE(engine.scenes().activeSceneName(), "Swarm");
    EXPECT_TRUE(Log::capture().contains("templates that use templates expand too far"));
    // No object from the abandoned build may stay behind in the engine.
    EXPECT_TRUE(engine.findByPath("T0") == nullptr);

    // Within the cap, the same templates build.
    t.asset = engine.scenes().loadTemplate("T3");
    GameObject* small = engine.scenes().instantiate(t);
    ASSERT_NE(small, nullptr);
    // T3 holds ten T4, each holding ten T5, so 1 + 10 + 100 = 111 objects are built. childCount
    // sees only the ten direct children.
    EXPECT_EQ(small->transform().childCount(), 10u);
}

} // namespace
} // namespace talon::test
