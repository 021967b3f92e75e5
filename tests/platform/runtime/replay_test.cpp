// Recording a game and replaying it: the replay reaches the recorded digest at every
// checkpoint, and a replay that cannot run as recorded says so and where it parts.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/JsonText.h"
#include "platform/core/SceneManager.h"
#include "platform/runtime/Driver.h"
#include "platform/runtime/Recorder.h"
#include "platform/runtime/Runtime.h"
#include "tests/support/TempDir.h"

namespace talon::test {
namespace {

namespace fs = std::filesystem;

// Blank lines and lines starting with # are skipped, and the empty test comes first so that
// line[0] is a real character. A malformed line throws out of the test, while a file that cannot
// be opened gives an empty list.
std::vector<Json> lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<Json> out;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') out.push_back(Json::parse(line));
    return out;
}

// dump() without an indent puts no line break inside a value, so each one stays on its own line
// and lines() can read the file back.
void writeLines(const fs::path& file, const std::vector<Json>& all) {
    std::ofstream out(file, std::ios::trunc);
    for (const Json& j : all)
        out << j.dump() << '\n';
}

std::string slurpFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The environment variable wins over the path built into the test whenever it is set, even if it
// is set to nothing.
fs::path buildContent() {
    const char* env = std::getenv("TALON_CONTENT");
    return env ? fs::path(env) : fs::path(TALON_CONTENT_DIR);
}

// The check is not fatal: a refused command marks the test as failed, but the answer is still
// returned and the caller goes on.
Json run(Driver& d, const Json& command) {
    Json answer = d.handle(command);
    EXPECT_EQ(answer["ok"], true) << command << " -> " << answer;
    return answer;
}

// A played stretch of the play scene: the instruction panel closed by a click, a take-off,
// flight with steering and a look around, a touch and a key, in frames of uneven length.
void playRecorded(const fs::path& file, std::vector<Json>* positions = nullptr) {
    RuntimeOptions o = RuntimeOptions::forTests(buildContent());
    // The seed case further down expects this 3 in its message, so the two change together.
    o.seed = 3;
    Runtime rt(o);
    RecorderOptions ro;
    ro.scene = "GamePlay";
    // Checkpoints come every 25 frames, which is why the changed content is expected to be noticed
    // first at frame 25.
    ro.digestEvery = 25;
    Recorder recorder(rt, ro);
    // A failed ASSERT leaves only this function, which must return void for it to compile. The
    // recorder exists before the scene starts, and its file is opened before the first command is
    // sent.
    ASSERT_TRUE(rt.start("GamePlay"));
    ASSERT_TRUE(recorder.open(file));
    Driver d(rt);
    // The recorder learns of commands only through these two hooks, so they are set before any
    // command runs. They hold references to locals of this function, which are alive as long as
    // the driver is used.
    d.onCommandStarts = [&](const Json& c) { recorder.driverCommandStarts(c); };
    d.onCommandEnded = [&](const Json& c, const Json& a) { recorder.driverCommandEnded(c, a); };
    auto where = [&] {
        return run(d, {{"cmd", "get"}, {"tag", "Player"}, {"property", "position"}})["value"];
    };
    if (positions) positions->push_back(where());
    run(d, {{"cmd", "click"}, {"path", "Canvas/InstructionPanel/ConfirmButton"}});
    run(d, {{"cmd", "axis"}, {"name", "Vertical"}, {"value", 1}});
    run(d, {{"cmd", "button"}, {"name", "Jump"}, {"action", "tap"}});
    // Multiplying by 7 modulo 11 visits all eleven remainders in a scattered order: i = 0, 1, 2
    // give 4, 67 and 31 ms. Of the 100 rounds, 96 send one frame and four send a step of three,
    // 108 frames in all.
    for (int i = 0; i < 100; ++i) {
        if (i == 30) run(d, {{"cmd", "axis"}, {"name", "Horizontal"}, {"value", -0.6}});
        if (i == 40) run(d, {{"cmd", "axis"}, {"name", "Mouse X"}, {"value", 3}});
        // The touch begins in one round and ends in the next, so a frame runs between the two and
        // the game can see it held.
        if (i == 55) run(d, {{"cmd", "touch"}, {"x", 640}, {"y", 360}, {"phase", "began"}});
        if (i == 56) run(d, {{"cmd", "touch"}, {"x", 700}, {"y", 340}, {"phase", "ended"}});
        if (i == 70) run(d, {{"cmd", "key"}, {"code", 101}, {"action", "tap"}});
        // 4 ms to 94 ms: frames that run no physics step and frames that run several.
        double dt = 0.004 + 0.009 * ((i * 7) % 11);
        // Rounds 24, 49, 74 and 99 use a step, so the recording also covers a command that runs
        // several frames without naming their duration.
        if (i % 25 == 24)
            run(d, {{"cmd", "step"}, {"frames", 3}});
        else
            run(d, {{"cmd", "frame"}, {"dt", dt}});
    }
    if (positions) positions->push_back(where());
    recorder.close();
}

struct Replayed {
    // This value stays when the header cannot be read, and it matches neither the 0 nor the 3 that
    // the tests expect from a run.
    int status = -1;
    Driver::Replay replay;
    std::vector<Json> answers;
};

// Plays a recording in a fresh runtime and gathers what the driver reports. The header is read
// first because the seed and frame size must be in the options before the runtime is built. A
// caller's seed replaces the recorded one, to provoke a mismatch.
Replayed replay(const fs::path& file, const fs::path& content, std::optional<std::uint64_t> seed = {},
                std::function<void(float)> pace = {}) {
    Replayed r;
    std::string error;
    auto header = RecordingHeader::peek(file, error);
    EXPECT_TRUE(header) << error;
    if (!header) return r;
    RuntimeOptions o = RuntimeOptions::forTests(content);
    o.seed = seed.value_or(header->seed);
    o.dt = header->dt;
    header->applyTo(o);
    Runtime rt(o);
    EXPECT_TRUE(rt.start(header->scene));
    Driver d(rt);
    // With no function passed in, the driver's pace stays empty.
    d.pace = std::move(pace);
    // The file is opened again from its start, so the driver also gets the header line and can
    // compare it with this run.
    std::ifstream in(file);
    std::stringstream out;
    r.status = d.run(in, out);
    // The result is kept by value in `r`, so it outlives the driver and the runtime, which end
    // with this function.
    r.replay = d.replay();
    for (std::string line; std::getline(out, line);)
        r.answers.push_back(Json::parse(line));
    return r;
}

// One recorded game for the tests of this suite (recording it is the slow part).
class Replay : public ::testing::Test {
  protected:
    // Runs once, before the first test of the suite, so the tests share one file and must only
    // read it. Tests that need a changed recording write their own copy.
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        playRecorded(*dir_ / "game.jsonl", &positions_);
    }
    static void TearDownTestSuite() {
        // The folder is released here and not at program exit, after the last test that reads from
        // it.
        delete dir_;
        dir_ = nullptr;
    }
    // Valid only between the suite's set-up and tear-down, because it follows dir_ without a null
    // check.
    static fs::path file() { return *dir_ / "game.jsonl"; }
    static inline TempDir* dir_ = nullptr;
    // Holds two entries, the player's position before the first input and after the last frame.
    static inline std::vector<Json> positions_;
};

TEST_F(Replay, AScriptedGameWithUnevenFramesReplaysToTheRecordedDigestAtEveryCheckpoint) {
    fs::path file = Replay::file();
    const std::vector<Json>& positions = positions_;
    // A recording that stopped early leaves fewer than two positions, so the count is checked
    // before they are indexed.
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_NE(positions[0], positions[1]) << "the bird did not move";

    std::vector<Json> all = lines(file);
    std::vector<float> recordedTimes;
    std::set<double> durations;
    std::set<std::string> states;
    int digests = 0;
    bool clickKept = false;
    for (const Json& l : all) {
        if (l["cmd"] == "frame") {
            durations.insert(l["dt"].get<double>());
            // The durations are narrowed to float in the same way as the driver's pace value, so
            // the two lists can be compared exactly.
            recordedTimes.push_back(static_cast<float>(l["dt"].get<double>()));
        }
        if (l["cmd"] == "digest") {
            ++digests;
            // A set drops repeats, so its size equals the number of digests only if no two
            // checkpoints saw the same state.
            states.insert(l["value"].get<std::string>());
        }
        clickKept = clickKept || l["cmd"] == "click";
    }
    // The recorded rounds send eleven different durations, so ten is a floor with room to spare.
    EXPECT_GE(durations.size(), 10u);
    EXPECT_TRUE(clickKept);
    // The 108 frames pass four multiples of 25, and the closing digest makes five.
    ASSERT_GE(digests, 5);
    EXPECT_EQ(states.size(), static_cast<std::size_t>(digests)) << "the game state stood still";
    EXPECT_EQ(all.back()["final"], true);

    // At recorded speed each frame waits for its own duration before it runs.
    std::vector<float> paced;
    Replayed r = replay(file, buildContent(), {}, [&](float dt) { paced.push_back(dt); });
    // Equality covers count, order and value: the pace function is called once for each recorded
    // frame, with that frame's own duration.
    EXPECT_EQ(paced, recordedTimes);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.replay.failed) << r.replay.headerProblem;
    EXPECT_EQ(r.replay.checkpoints, digests);
    // Comparing with the number counted in the file, not just with each other, catches a replay
    // that skips checkpoints.
    EXPECT_EQ(r.replay.matched, digests);
    EXPECT_TRUE(r.replay.finalSeen);
    for (const Json& a : r.answers)
        EXPECT_EQ(a["ok"], true) << a;
}

// Another seed, other content or a recording that lost its input: reported, with the
// frame of the first checkpoint that differs.
TEST_F(Replay, ARunThatCannotReplayAsRecordedIsReportedWithTheFirstFrameThatDiffers) {
    TempDir dir;
    fs::path file = Replay::file();
    const std::vector<Json> recorded = lines(file);

    // Content that differs in one value of the play scene: the music's volume.
    fs::path changed = dir / "content";
    // The whole content is copied and one number edited, so any difference found comes from that
    // number.
    fs::copy(buildContent(), changed, fs::copy_options::recursive);
    {
        fs::path scene = changed / "scenes" / "GamePlay.json";
        std::ifstream in(scene);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string from = "\"clip\":\"MusicPlay\",\"volume\":0.35";
        auto at = text.find(from);
        // If the scene is ever written differently, the text is not found and the test stops here,
        // instead of replaying unchanged content.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, from.size(), "\"clip\":\"MusicPlay\",\"volume\":0.3");
        std::ofstream(scene, std::ios::trunc) << text;
    }
    fs::path silent = dir / "silent.jsonl";
    std::vector<Json> noInput;
    // Each line is taken by value because it is edited. Only the script member goes; frames,
    // durations and digests stay, so the replay runs the same frames without the scripted input.
    for (Json l : recorded) {
        l.erase("script");
        noInput.push_back(l);
    }
    writeLines(silent, noInput);

    struct Case {
        const char* name;
        fs::path file, content;
        std::optional<std::uint64_t> seed;
        const char* headerProblem; // empty: the header fits, only the checkpoints tell
        const char* differs;       // a part named in the first difference
        std::uint64_t first;       // the frame of the first checkpoint that differs; 0: any
    };
    const Case cases[] = {
        {"another seed", file, buildContent(), 4, "made with seed 3; this run has seed 4", "", 0},
        // The music's volume differs from the first frame on.
        {"other content", file, changed, {}, "made with other content", "AudioSource", 25},
        {"input lost", silent, buildContent(), {}, "", "FlightController", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Replayed r = replay(c.file, c.content, c.seed);
        // This status tells a replay that differs from one that matches, which ends with 0.
        EXPECT_EQ(r.status, 3);
        EXPECT_TRUE(r.replay.failed);
        EXPECT_NE(r.replay.headerProblem.find(c.headerProblem), std::string::npos) << r.replay.headerProblem;
        // A search for an empty text succeeds in any string, so the check above proves nothing for
        // the lost input. This line demands that the header raised no complaint there.
        if (!*c.headerProblem) EXPECT_TRUE(r.replay.headerProblem.empty()) << r.replay.headerProblem;
        // The value is read through the optional below, so its absence has to end the test.
        ASSERT_TRUE(r.replay.firstDifference);
        if (c.first) EXPECT_EQ(*r.replay.firstDifference, c.first);
        // The first answer that reports a difference names its frame and what differs.
        std::string first;
        // Later checkpoints may differ too, so the search stops at the first such answer, the one
        // whose frame must agree with firstDifference.
        for (const Json& a : r.answers)
            if (a["ok"] == false &&
                a["error"].get<std::string>().find("differs from the recording") != std::string::npos) {
                first = a["error"].get<std::string>();
                break;
            }
        EXPECT_NE(first.find("at frame " + std::to_string(*r.replay.firstDifference)), std::string::npos)
            << first;
        EXPECT_NE(first.find(c.differs), std::string::npos) << first;
        // At least one checkpoint was compared and failed to match.
        EXPECT_LT(r.replay.matched, r.replay.checkpoints);
    }
}

// F9 in the window: the key is handled while a frame ends, and the window keeps the
// session from its first frame, so a recording started late still replays from the start
// and one stopped mid-frame ends after that frame.
TEST(Recording, StartedAndStoppedAsFramesEndItReplaysTheWholeSession) {
    TempDir dir;
    // Stands in for the window: an engine system that toggles the recorder from inside endFrame,
    // while the frame is still being finished.
    class KeyAtFrameEnd : public EngineSystem {
      public:
        Phase phase() const override { return Phase::Render; }
        void endFrame() override {
            // The increment is done before either comparison reads the counter, so it counts once
            // per frame. Frame 6 starts the recording and frame 14 stops it.
            if (++frames == 6 || frames == 14) recorder->toggle(folder);
        }
        Recorder* recorder = nullptr;
        fs::path folder;
        int frames = 0;
    };
    {
        RuntimeOptions o = RuntimeOptions::forTests(TALON_TEST_DATA_DIR "/driver");
        Runtime rt(o);
        RecorderOptions ro;
        ro.scene = "Alpha";
        // Multiples of 4 up to frame 14 are 4, 8 and 12, in line with the three checkpoints asked
        // for at the end.
        ro.digestEvery = 4;
        // The first toggle comes at frame 6, so the frames before it can reach the file only from
        // kept history.
        ro.keepHistory = true;
        Recorder recorder(rt, ro);
        ASSERT_TRUE(rt.start("Alpha"));
        auto keys = std::make_unique<KeyAtFrameEnd>();
        keys->recorder = &recorder;
        keys->folder = dir / "recordings";
        // The engine takes ownership here and `keys` is empty afterwards, so its pointer and
        // folder are filled in first.
        rt.engine().setSystem(std::move(keys));
        Driver d(rt);
        for (int i = 0; i < 20; ++i) {
            // The key is tapped before the recording starts, so a replay that lost the early input
            // would miss it. The loop also runs six frames past the stop, which must not reach the
            // file.
            if (i == 3) run(d, {{"cmd", "key"}, {"code", 101}, {"action", "tap"}});
            run(d, {{"cmd", "frame"}, {"dt", 0.01 + 0.005 * (i % 4)}});
        }
        EXPECT_FALSE(recorder.writing());
    }
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir / "recordings"))
        files.push_back(e.path());
    // Starting makes one file and stopping makes no second one. The check also guards files[0]
    // below.
    ASSERT_EQ(files.size(), 1u);
    int frames = 0;
    Json last;
    for (const Json& l : lines(files[0])) {
        frames += l["cmd"] == "frame" ? 1 : 0;
        last = l;
    }
    // Frames 1 to 14 are all there, those before the start included, and none of the six that
    // follow the stop.
    EXPECT_EQ(frames, 14);
    EXPECT_EQ(last["cmd"], "digest");
    EXPECT_EQ(last["frame"], 14);
    Replayed r = replay(files[0], TALON_TEST_DATA_DIR "/driver");
    EXPECT_EQ(r.status, 0) << r.replay.headerProblem;
    EXPECT_EQ(r.replay.matched, r.replay.checkpoints);
    EXPECT_GE(r.replay.checkpoints, 3);
}

// The data folder's cached files travel in the header, byte for byte; a path that would
// leave the data folder is refused by the header and by the runtime that puts files there.
TEST(Recording, CachedFilesTravelInTheHeaderAndStayInsideTheDataFolder) {
    RecordingHeader h;
    h.scene = "Beta";
    // Every byte value is included, zero and bytes that are not valid UTF-8 among them, so the
    // contents cannot travel as plain JSON text.
    std::string every;
    for (int i = 0; i < 256; ++i)
        every += static_cast<char>(i);
    h.files = {{"promotions/a.png", every}, {"b", "x"}, {"c", ""}};
    std::string error;
    // The header goes through real text and back, not just through a Json value, because that is
    // how it lives in a recording. The file with empty contents has to survive as well.
    auto back = RecordingHeader::fromJson(Json::parse(h.toJson().dump()), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->files, h.files);

    // These cover a step up at the start, an absolute path, a step up hidden behind a folder, the
    // same with backslashes, and an empty path.
    const char* outside[] = {"../up.png", "/tmp/abs.png", "a/../../b.png", "a\\..\\b", ""};
    for (const char* path : outside) {
        SCOPED_TRACE(path);
        // Starting from a valid header and replacing only its files leaves the path as the reason
        // for the refusal.
        Json j = h.toJson();
        j["files"] = Json::array({Json::array({path, "eA=="})});
        EXPECT_FALSE(RecordingHeader::fromJson(j, error));
        EXPECT_NE(error.find("not a path inside the data folder"), std::string::npos) << error;
    }

    TempDir dir;
    RuntimeOptions o = RuntimeOptions::forTests(TALON_TEST_DATA_DIR "/driver");
    // The data folder lies two levels down, so an escaping path would still land inside the test's
    // own folder. Both "../up.png" and "promotions/../../up2.png" would end up directly in "data",
    // where the checks below look.
    o.dataDir = dir / "data" / "inner";
    o.temporaryDataDir = false;
    o.startingFiles = {{"promotions/a.png", every}, {"../up.png", "x"}, {"promotions/../../up2.png", "x"}};
    {
        Runtime rt(o);
        // No scene is started first: the files are in place once the runtime is constructed. The
        // refused paths beside it do not stop the good one.
        EXPECT_EQ(slurpFile(dir / "data" / "inner" / "promotions" / "a.png"), every);
    }
    EXPECT_FALSE(fs::exists(dir / "data" / "up.png"));
    EXPECT_FALSE(fs::exists(dir / "data" / "up2.png"));
}

// A malformed frame is answered with an error and runs nothing.
TEST(Recording, AMalformedFrameRunsNothing) {
    Runtime rt(RuntimeOptions::forTests(TALON_TEST_DATA_DIR "/driver"));
    ASSERT_TRUE(rt.start("Alpha"));
    Driver d(rt);
    // Each line has one flaw: a missing, negative, too large or textual duration, an incomplete
    // key or unknown touch phase, an axis value beyond the range of float, an unknown scene, a
    // zero screen width, or a wrong type.
    const char* bad[] = {
        R"({"cmd":"frame"})",
        R"({"cmd":"frame","dt":-0.1})",
        R"({"cmd":"frame","dt":11})",
        R"({"cmd":"frame","dt":"0.1"})",
        R"({"cmd":"frame","dt":0.1,"script":{"keys":[[0,1]]}})",
        R"({"cmd":"frame","dt":0.1,"device":{"touches":[[0,1,2,3,4,"sideways"]]}})",
        R"({"cmd":"frame","dt":0.1,"script":{"axes":[["Vertical",1e40]]}})",
        R"({"cmd":"frame","dt":0.1,"load":"Nowhere"})",
        R"({"cmd":"frame","dt":0.1,"screen":[0,720]})",
        R"({"cmd":"frame","dt":0.1,"controls":"on"})",
        R"({"cmd":"digest","value":7,"frame":0})",
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        Json a = Json::parse(d.handleLine(line));
        EXPECT_EQ(a["ok"], false);
        // Several lines carry a good duration next to the bad part, so a zero count shows that the
        // whole line is checked before a frame runs.
        EXPECT_EQ(rt.engine().time().frameCount, 0u);
    }
    // Malformed lines, the bad digest included, are errors of the command and do not count as a
    // failed replay.
    EXPECT_FALSE(d.replay().failed);
    // A good frame still works afterwards, and a time of exactly 0.25 shows that none of the
    // refused 0.1 durations was added.
    EXPECT_EQ(Json::parse(d.handleLine(R"({"cmd":"frame","dt":0.25})"))["time"], 0.25);
}

// ---------------------------------------------------------------- the talon command

struct Outcome {
    int status = -1;
    std::string out, err;
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the built program through the shell with the test content. Paths are in single quotes so
// that spaces survive. Each call overwrites the same two output files, so they are read before
// returning.
Outcome talon(const TempDir& dir, const std::string& args) {
    std::string cmd = std::string("'") + TALON_BINARY + "' --content '" TALON_TEST_DATA_DIR "/driver' " +
                      args + " > '" + (dir / "out").string() + "' 2> '" + (dir / "err").string() + "'";
    Outcome o;
    int raw = std::system(cmd.c_str());
    // std::system returns a wait status, not the exit code, so it has to be unpacked. A process
    // ended by a signal gives -1, which no test expects.
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.out = slurp(dir / "out");
    o.err = slurp(dir / "err");
    return o;
}

void script(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::trunc) << text;
}

// The command replays a recording from its own header: the scene, the seed, the frame
// size and the saved data it started with, in a fresh data folder (the player's saves
// are never touched).
TEST(TalonCommand, ARecordingReplaysFromItsHeaderAndLeavesThePlayersSavesAlone) {
    TempDir dir;
    std::string data = "--data-dir '" + (dir / "data").string() + "'";
    // Puts an int of 5 and 40 coins into the player's folder, so the recording starts from saved
    // data that its header must carry.
    script(dir / "save.jsonl", R"({"cmd":"prefs","op":"set","key":"kept","type":"int","value":5})"
                               "\n"
                               R"({"cmd":"coins","set":40})"
                               "\n");
    ASSERT_EQ(
        talon(dir, "--headless --scene Beta " + data + " --script '" + (dir / "save.jsonl").string() + "'")
            .status,
        0);
    // One frame, another frame and a step of seven make the nine frames expected below. The coins
    // and the camera change between them, so the replay has to repeat those commands too.
    script(dir / "game.jsonl",
           R"({"cmd":"frame","dt":0.02})"
           "\n"
           R"({"cmd":"coins","set":700})"
           "\n"
           R"({"cmd":"set","path":"Main Camera","component":"Camera","field":"fieldOfView","value":70})"
           "\n"
           R"({"cmd":"frame","dt":0.5})"
           "\n"
           R"({"cmd":"step","frames":7})"
           "\n");
    Outcome rec =
        talon(dir, "--headless --scene Beta --seed 11 --dt 0.03 --digest-every 3 " + data + " --script '" +
                       (dir / "game.jsonl").string() + "' --record '" + (dir / "rec.jsonl").string() + "'");
    ASSERT_EQ(rec.status, 0) << rec.err;
    EXPECT_NE(rec.err.find("recording: 9 frames written to"), std::string::npos) << rec.err;
    // The header is the first JSON line of a recording.
    Json header = lines(dir / "rec.jsonl").front();
    EXPECT_EQ(header["scene"], "Beta");
    EXPECT_EQ(header["seed"], 11);
    // The saved value was set by an earlier process, so it can come only from the data folder as
    // it stood when the recording began.
    EXPECT_NE(header["prefs"].dump().find(R"(["kept","int",5])"), std::string::npos) << header;

    // The player's folder changes after the recording; the replay must not see or touch it.
    script(dir / "after.jsonl", R"({"cmd":"prefs","op":"delete_all"})"
                                "\n"
                                R"({"cmd":"coins","set":3})"
                                "\n");
    ASSERT_EQ(
        talon(dir, "--headless --scene Beta " + data + " --script '" + (dir / "after.jsonl").string() + "'")
            .status,
        0);
    // Only the recording is named. Scene, seed, frame size and saved data are left out on purpose,
    // so a match shows that the header supplied them.
    Outcome rep = talon(dir, "--script '" + (dir / "rec.jsonl").string() + "'");
    EXPECT_EQ(rep.status, 0) << rep.err;
    // A digest every 3 frames falls on 3, 6 and 9, and the closing one makes four.
    EXPECT_NE(rep.err.find("replay: all 4 checkpoints match the recording (frame 9)"), std::string::npos)
        << rep.err;
    EXPECT_EQ(rep.out.find("\"ok\":false"), std::string::npos) << rep.out;
    script(dir / "look.jsonl", R"({"cmd":"coins"})"
                               "\n");
    Outcome look =
        talon(dir, "--headless --scene Beta " + data + " --script '" + (dir / "look.jsonl").string() + "'");
    // The 3 was written just before the replay. Had the replay saved into this folder, the 700
    // coins set in the recording would show here.
    EXPECT_EQ(look.out, "{\"ok\":true,\"value\":3}\n");

    // A seed on the command line overrides the header's 11, and the mismatch reaches the shell as
    // the same status 3 that the driver returns.
    Outcome other = talon(dir, "--seed 12 --script '" + (dir / "rec.jsonl").string() + "'");
    EXPECT_EQ(other.status, 3);
    EXPECT_NE(other.err.find("this run has seed 12"), std::string::npos) << other.err;
}

} // namespace
} // namespace talon::test
