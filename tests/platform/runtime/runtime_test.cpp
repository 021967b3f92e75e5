#include "platform/runtime/Runtime.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/media/DataFolder.h"
#include "platform/net/WebClient.h"
#include "platform/runtime/Driver.h"
#include "platform/store/CurrencyStore.h"
#include "platform/store/PreferenceStore.h"
#include "tests/platform/runtime/DriverProbe.h"
#include "tests/support/TempDir.h"

namespace talon::test {
namespace {

RuntimeOptions testContent() {
    return RuntimeOptions::forTests(TALON_TEST_DATA_DIR "/driver");
}

TEST(Runtime, StartOpensTheSceneBeforeTheFirstFrame) {
    Runtime rt(testContent());
    ASSERT_TRUE(rt.start()); // build position 0
    EXPECT_EQ(rt.engine().scenes().activeSceneName(), "Alpha");
    EXPECT_EQ(rt.engine().time().frameCount, 0u);
    auto* probe = rt.engine().findObjectOfType<DriverProbe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->frames, 0); // live, but its first frame is still to come
    rt.step(2);
    EXPECT_EQ(probe->frames, 2);
    EXPECT_EQ(rt.engine().time().frameCount, 2u);
}

TEST(Runtime, StartRefusesScenesThatCannotOpen) {
    Runtime rt(testContent());
    for (const char* name : {"Gamma", "NoFile", "Broken"}) {
        EXPECT_FALSE(rt.start(name)) << name;
        EXPECT_EQ(rt.engine().scenes().activeSceneName(), "Untitled") << name;
    }
}

TEST(Runtime, StepSecondsRunsWholeFramesCoveringTheTime) {
    struct Case {
        double seconds;
        int frames;
    };
    Runtime rt(testContent());
    for (Case c : {Case{1.0, 60}, Case{0.5, 30}, Case{0.01, 1}, Case{0.0, 0}, Case{1.001, 61}, Case{-1.0, 0}})
        EXPECT_EQ(rt.framesFor(c.seconds), c.frames) << c.seconds;
    rt.start();
    rt.stepSeconds(0.5);
    EXPECT_EQ(rt.engine().time().frameCount, 30u);
}

TEST(Runtime, QuitStopsStepping) {
    Runtime rt(testContent());
    rt.start();
    rt.step(3);
    rt.quit();
    EXPECT_TRUE(rt.quitRequested());
    rt.step(5);
    EXPECT_EQ(rt.engine().time().frameCount, 3u);
    // A new session starts without the old one's quit.
    Runtime next(testContent());
    EXPECT_FALSE(next.quitRequested());
}

TEST(Runtime, ServicesBelongToTheRunAndEndWithIt) {
    std::filesystem::path folder;
    {
        Runtime rt(testContent());
        EXPECT_EQ(PreferenceStore::current(), &rt.prefs());
        EXPECT_EQ(CurrencyStore::current(), &rt.currency());
        EXPECT_EQ(DataFolder::current(), &rt.dataFolder());
        EXPECT_EQ(WebClient::current(), &rt.web());
        EXPECT_EQ(Settings::current(), &rt.settings());
        EXPECT_EQ(Runtime::current(), &rt);
        folder = rt.dataFolder().root();
        EXPECT_TRUE(std::filesystem::exists(folder / PreferenceStore::fileName));
    }
    EXPECT_EQ(PreferenceStore::current(), nullptr);
    EXPECT_EQ(CurrencyStore::current(), nullptr);
    EXPECT_EQ(WebClient::current(), nullptr);
    EXPECT_EQ(Runtime::current(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder)); // the temporary folder went with the run
}

// A runtime reads the process's one log: it sees the lines written since it began,
// numbered from its start, and none from before it.
TEST(Runtime, LogLinesAreThoseSinceTheRuntimeBeganNumberedFromItsStart) {
    Log::info("before the runtime");
    Runtime rt(testContent());
    Log::info("first of the run");
    Log::info("second of the run");
    std::size_t next = 0;
    std::vector<std::string> lines = rt.logLinesSince(0, next);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "before the runtime"), 0);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "first of the run");
    EXPECT_EQ(next, lines.size());
    EXPECT_EQ(rt.logLinesSince(next - 1, next), std::vector<std::string>{"second of the run"});
    EXPECT_TRUE(rt.logLinesSince(next, next).empty());
    EXPECT_EQ(rt.logLines(), lines);
}

TEST(Runtime, PreferenceWritesReachTheDiskAtTheEndOfTheFrame) {
    TempDir dir;
    RuntimeOptions o = testContent();
    o.temporaryDataDir = false;
    o.dataDir = dir.path();
    {
        Runtime rt(o);
        rt.start();
        rt.prefs().setInt("currentQuest", 4);
        {
            PreferenceStore reader(dir / PreferenceStore::fileName);
            EXPECT_FALSE(reader.hasKey("currentQuest")); // not committed between frames
        }
        rt.step(1);
        PreferenceStore reader(dir / PreferenceStore::fileName);
        EXPECT_EQ(reader.getInt("currentQuest"), 4);
        rt.currency().set("coins", 120);
    }
    // The next run of the same folder finds the saved state.
    Runtime again(o);
    EXPECT_EQ(again.prefs().getInt("currentQuest"), 4);
    EXPECT_EQ(again.currency().balance("coins"), 120);
}

TEST(Runtime, SettingsLayersAndOverridesReachTheServices) {
    TempDir dir;
    std::ofstream(dir / "user.json") << R"({"startingCoins": 40, "packageId": "org.example.user"})";
    RuntimeOptions o = testContent();
    o.settingsFile = dir / "user.json";
    o.settingsOverrides = {"packageId=org.example.cli"};
    Runtime rt(o);
    EXPECT_EQ(rt.settings().getString("packageId"), "org.example.cli");
    EXPECT_EQ(rt.currency().balance("coins"), 40); // a fresh install starts with the setting
}

TEST(Runtime, DownloadsAreTakenUpInTheFrameAfterTheirRequest) {
    httplib::Server server;
    server.Get("/feed", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<ads/>", "text/xml");
    });
    int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });
    // A stop() before the server runs is lost, and the join would wait for ever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server.is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    if (!server.is_running()) {
        serving.detach();
        FAIL() << "the test server did not start";
    }

    {
        Runtime rt(testContent());
        rt.start();
        std::string body;
        auto request = rt.web().getText("http://127.0.0.1:" + std::to_string(port) + "/feed",
                                        [&](WebRequest& r) { body = r.text(); });
        EXPECT_EQ(body, ""); // results never arrive before a frame takes them up
        // However long the transfer takes, a replayable run hands it over in the next frame.
        rt.step(1);
        EXPECT_EQ(body, "<ads/>");
        EXPECT_EQ(rt.web().pendingCount(), 0u);
    } // closes the client's connection, so the server need not wait for it
    server.stop();
    serving.join();
}

// Runs the built program with its own data folder under dir; gives what it wrote on
// standard output (standard error goes to TAG.out.err).
std::string talonOutput(const std::filesystem::path& dir, const std::string& tag, const std::string& args) {
    std::string out = (dir / (tag + ".out")).string();
    std::string cmd = std::string("'") + TALON_BINARY + "' " + args + " --data-dir '" + (dir / tag).string() +
                      "' > '" + out + "' 2> '" + out + ".err'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(out, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<Json> answerLines(const std::string& output) {
    std::istringstream lines(output);
    std::vector<Json> answers;
    for (std::string line; std::getline(lines, line);)
        answers.push_back(Json::parse(line));
    return answers;
}

// The first run without a display: no window, a readable line per quest instead of a
// dump of fields, and the bot through the menu into the first quest.
TEST(TalonCommand, WithoutADisplayTheBotPlaysTheFirstQuestFromTheMenu) {
    TempDir dir;
    std::string file = (dir / "first.out").string();
    std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY '") + TALON_BINARY + "' --data-dir '" +
                      (dir / "data").string() + "' > '" + file + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(file);
    std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(out.find("No display found"), std::string::npos) << out;
    EXPECT_NE(out.find("quest  0 done"), std::string::npos) << out;
    EXPECT_NE(
        out.find("autoplay: 1 quests done, 1 attempts, 0 of them with a revive, 0 birds bought, finished"),
        std::string::npos)
        << out;
    EXPECT_LT(std::count(out.begin(), out.end(), '\n'), 6) << out;
}

// The built program: answers only on standard output, the same ones every run.
TEST(TalonCommand, ScriptRunsAnswerTheSameBytesEveryTime) {
    TempDir dir;
    std::ofstream(dir / "script.jsonl") << R"({"cmd":"scene"}
{"cmd":"step","frames":7}
{"cmd":"find","path":"Ground/Stone"}
{"cmd":"get","path":"Ground/Stone","property":"position"}
{"cmd":"set","path":"Ground","property":"rotation","value":[0,45,0]}
{"cmd":"get","path":"Ground/Stone","property":"position"}
{"cmd":"get","path":"Main Camera","component":"Camera","field":"fieldOfView"}
{"cmd":"click","path":"Canvas/OkButton"}
{"cmd":"run_until","cond":{"path":"Ground","property":"tag","op":"==","value":"Water"},"max_seconds":0.1}
{"cmd":"prefs","op":"set","key":"currentQuest","type":"int","value":2}
{"cmd":"prefs","op":"get","key":"currentQuest","type":"int"}
{"cmd":"time"}
{"cmd":"log","since":0}
{"cmd":"quit"}
{"cmd":"time"}
)";
    const std::string args = "--headless --script '" + (dir / "script.jsonl").string() +
                             "' --content '" TALON_TEST_DATA_DIR "/driver' --scene Beta --seed 3";
    std::string first = talonOutput(dir.path(), "a", args);
    std::string second = talonOutput(dir.path(), "b", args);
    EXPECT_EQ(first, second);
    std::vector<Json> answers = answerLines(first);
    ASSERT_EQ(answers.size(), 14u) << first; // nothing after quit
    EXPECT_EQ(answers[0]["name"], "Beta");
    EXPECT_EQ(answers[3]["value"], Json::parse("[0.25,-1.0,5.0]"));
    EXPECT_EQ(answers[6]["value"], 50.0);
    EXPECT_EQ(answers[7]["clicked"], true);
    EXPECT_EQ(answers[8]["ok"], false);
    EXPECT_EQ(answers[10]["value"], 2);
    EXPECT_EQ(answers[12]["lines"][0], "Scene 'Beta' loaded");
    // The log went to standard error only.
    std::ifstream err(dir / "a.out.err");
    std::stringstream e;
    e << err.rdbuf();
    EXPECT_NE(e.str().find("Scene 'Beta' loaded"), std::string::npos);
}

// The shipped game, from its first scene into flight: the same bytes from a script
// file and from standard input, run after run.
TEST(TalonCommand, ThePlaySceneReplaysByteForByte) {
    TempDir dir;
    const std::string script = TALON_TEST_DATA_DIR "/driver/gameplay_replay.jsonl";
    std::string first = talonOutput(dir.path(), "a", "--headless --seed 4 --script '" + script + "'");
    std::string second = talonOutput(dir.path(), "b", "--headless --seed 4 --script '" + script + "'");
    std::string piped = talonOutput(dir.path(), "c", "--headless --seed 4 --drive < '" + script + "'");
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, piped);
    std::vector<Json> answers = answerLines(first);
    ASSERT_EQ(answers.size(), 21u) << first;
    for (const Json& a : answers)
        EXPECT_EQ(a["ok"], true) << a;
    EXPECT_EQ(answers[2]["clicked"], true);
    EXPECT_EQ(answers[3]["value"], true);
    EXPECT_NE(answers[8]["value"], answers[13]["value"]) << "the bird stood still";
}

TEST(TalonCommand, HeadlessRunsForTheGivenFramesAndReportsTheState) {
    TempDir dir;
    std::string out = (dir / "report.out").string();
    std::string cmd = std::string("'") + TALON_BINARY +
                      "' --headless --frames 30 --report --report-type Camera" +
                      " --content '" TALON_TEST_DATA_DIR "/driver' --scene Beta --data-dir '" +
                      (dir / "data").string() + "' > '" + out + "' 2> /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(out);
    std::stringstream s;
    s << in.rdbuf();
    // The field list is the camera's own; only the values this scene sets are checked.
    const std::string report = s.str();
    EXPECT_EQ(report.rfind("scene: Beta\nframe: 30\ntime: 0.500000\ncoins: 0\nCamera (Main Camera):\n", 0),
              0u)
        << report;
    EXPECT_NE(report.find("\n  fieldOfView: 50.0\n"), std::string::npos) << report;
}

} // namespace
} // namespace talon::test
