// Driver commands that replay a recording (see Recorder.h): the "recording" header,
// "frame" (one frame of a given duration, with the input the layer saw) and "digest"
// (the game state's fingerprint, checked against the recorded one).
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Screen.h"
#include "platform/runtime/Driver.h"
#include "platform/runtime/Recorder.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/StateDigest.h"
#include "platform/sdk/AdNetworks.h"

namespace talon {

namespace {

// Ends the command by throwing, so the checks below read as one-line guards: nothing after a
// failed check runs, such as the use of a header that turned out to be empty.
[[noreturn]] void fail(const std::string& message) {
    throw DriverError(message);
}

// {"cmd":"recording",...}: the header. A header that does not fit this run (another
// seed, other content, another starting scene) is reported, and the frames still run,
// so that the checkpoints say where the runs part.
Json cmdRecording(Driver& d, const Json& c) {
    Driver::Replay& replay = d.replay();
    std::string error;
    auto header = RecordingHeader::fromJson(c, error);
    if (!header) {
        // Noted before the throw, because replayStatus reads these fields at the end of the run to
        // choose its message and its status of 3.
        replay.failed = true;
        replay.headerProblem = error;
        fail(error);
    }
    Runtime& rt = d.runtime();
    // Mismatches are collected instead of stopping at the first, so that one error names them all.
    std::vector<std::string> problems;
    if (rt.engine().time().frameCount != 0)
        problems.push_back(logLine("a recording replays from the first frame; this run is at frame ",
                                   rt.engine().time().frameCount));
    if (header->seed != rt.options().seed)
        problems.push_back(logLine("the recording was made with seed ", header->seed, "; this run has seed ",
                                   rt.options().seed));
    // Hashes every file under the content folder, so the comparison covers the data itself and not
    // a version number somebody has to keep up to date.
    std::string content = contentVersion(rt.engine().scenes().contentDir());
    if (header->content != content)
        problems.push_back("the recording was made with other content (version " + header->content +
                           "; this run's content is " + content + ")");
    if (header->scene != rt.engine().scenes().activeSceneName())
        problems.push_back("the recording starts in scene '" + header->scene + "'; this run started in '" +
                           rt.engine().scenes().activeSceneName() + "'");
    // The two flags have opposite senses, so equal values are the mismatch: window true means the
    // recorded ads wait for the player, while headless true means this run's ads close by
    // themselves.
    if (header->window == rt.ads().headless())
        problems.push_back(header->window
                               ? "the recording's ads wait for the player (a window's); this run's "
                                 "close by themselves"
                               : "the recording's ads close by themselves; this run's wait for the player");
    // Set before the problems are thrown: the frames that follow a header that does not fit still
    // have to feed the recorded input and not ask the live sources.
    replay.active = true;
    replay.window = header->window;
    rt.input().setTouchControls(header->controls);
    if (!problems.empty()) {
        replay.failed = true;
        for (const auto& p : problems)
            replay.headerProblem += (replay.headerProblem.empty() ? "" : "; ") + p;
        Log::warning("replay: " + replay.headerProblem);
        fail(replay.headerProblem);
    }
    return {{"seed", header->seed}, {"content", content}};
}

// Decodes one source's report, starting from the pointer position that source had after the last
// accepted frame. The new position goes to moved and the stored one is left alone, so a frame
// refused later on does not shift the pointer. Without the key the report is empty and the pointer
// stays where it was.
InputReport report(const Json& c, const char* key, float (&pointer)[2], glm::vec2& moved) {
    InputReport r;
    moved = {pointer[0], pointer[1]};
    if (!c.contains(key)) return r;
    std::string error;
    if (!decodeReport(c[key], r, moved, error)) fail(std::string("\"") + key + "\": " + error);
    return r;
}

// {"cmd":"frame","dt":S,"device":{...},"script":{...}}: one frame of S unscaled seconds.
// With reports (and in every frame of a replay) the input layer takes them instead of
// asking its sources; "load", "controls" and "screen" apply before the frame.
Json cmdFrame(Driver& d, const Json& c) {
    Runtime& rt = d.runtime();
    if (!c.contains("dt") || !c["dt"].is_number()) fail("missing \"dt\" (seconds)");
    double dt = c["dt"].get<double>();
    // Zero is allowed and gives a frame in which no time passes.
    if (!std::isfinite(dt) || dt < 0.0 || dt > 10.0) fail("\"dt\" must be from 0 to 10 seconds");
    Driver::Replay& replay = d.replay();
    glm::vec2 devicePointer, scriptPointer;
    InputSystem::Sample sample;
    sample.device = report(c, "device", replay.devicePointer, devicePointer);
    sample.script = report(c, "script", replay.scriptPointer, scriptPointer);
    sample.hasDevice = c.contains("device");
    // The scene name is checked here but loaded further down, after the remaining checks have
    // passed.
    std::string load;
    if (c.contains("load")) {
        if (!c["load"].is_string()) fail("\"load\" must be a scene name");
        load = c["load"].get<std::string>();
        if (rt.engine().scenes().buildIndexOf(load) < 0) fail("scene '" + load + "' is not in the build");
    }
    if (c.contains("controls") && !c["controls"].is_boolean()) fail("\"controls\" must be true or false");
    // Zero stands for "no screen given". The check below refuses sizes under 1, so a real size
    // cannot be mistaken for it.
    int width = 0, height = 0;
    if (c.contains("screen")) {
        const Json& s = c["screen"];
        if (!s.is_array() || s.size() != 2 || !s[0].is_number_integer() || !s[1].is_number_integer() ||
            s[0].get<int>() < 1 || s[1].get<int>() < 1 || s[0].get<int>() > 16384 || s[1].get<int>() > 16384)
            fail("\"screen\" is [width, height] in pixels");
        width = s[0].get<int>();
        height = s[1].get<int>();
    }

    // Everything above only checks and decodes; changes begin here. A refused frame therefore
    // leaves the pointers, the screen, the scene and the input as they were. Keep new checks above
    // this line.
    replay.devicePointer[0] = devicePointer.x;
    replay.devicePointer[1] = devicePointer.y;
    replay.scriptPointer[0] = scriptPointer.x;
    replay.scriptPointer[1] = scriptPointer.y;
    if (width > 0) Screen::setSize(width, height);
    if (c.contains("controls")) rt.input().setTouchControls(c["controls"].get<bool>());
    if (!load.empty()) rt.engine().scenes().loadScene(load);
    // During a replay a sample is handed over even when the command has no report, since an empty
    // sample also keeps the input layer from asking its sources.
    if (replay.active || c.contains("device") || c.contains("script"))
        rt.input().replayNext(std::move(sample));
    // The pacing hook may be unset; it is told the frame's length before the frame runs.
    if (d.pace) d.pace(static_cast<float>(dt));
    // Takes the recorded duration, not the fixed dt of the runtime's options.
    rt.runFrame(static_cast<float>(dt));
    const TimeState& t = rt.engine().time();
    // Rounded to microseconds to keep the reply short: a time of 0.0166666675 is reported as
    // 0.016667.
    return {{"frame", t.frameCount}, {"time", std::round(t.time * 1e6) / 1e6}};
}

// {"cmd":"digest"}: the game state's digest now. With "value" (a recorded checkpoint,
// for "frame"), a digest that differs is an error naming the parts that differ.
Json cmdDigest(Driver& d, const Json& c) {
    Runtime& rt = d.runtime();
    std::uint64_t frame = rt.engine().time().frameCount;
    StateDigest digest = StateDigest::of(rt);
    // Digests travel as hex text, so the 64-bit values are compared exactly, as strings.
    std::string value = StateDigest::hex(digest.value);
    Json parts = Json::object();
    for (const auto& [name, v] : digest.parts)
        parts[name] = StateDigest::hex(v);
    // A plain query ends here and leaves the replay's counters untouched.
    if (!c.contains("value")) return {{"frame", frame}, {"value", value}, {"parts", parts}};
    if (!c["value"].is_string()) fail("\"value\" must be a digest text");
    // The JSON library stores a parsed whole number without a sign as unsigned, so -1 and 1.5 are
    // both refused.
    if (!c.contains("frame") || !c["frame"].is_number_unsigned()) fail("missing \"frame\"");
    Driver::Replay& replay = d.replay();
    std::uint64_t expected = c["frame"].get<std::uint64_t>();
    // Counted after the checks and before the comparison: a malformed checkpoint does not count,
    // one that differs does.
    if (c.value("final", false)) replay.finalSeen = true;
    ++replay.checkpoints;
    if (expected == frame && c["value"].get<std::string>() == value) {
        ++replay.matched;
        replay.lastMatch = frame;
        return {{"frame", frame}, {"value", value}, {"match", true}};
    }
    std::string why;
    if (expected != frame) {
        why = logLine("the replay is at frame ", frame, "; the checkpoint is for frame ", expected);
    } else {
        // Compares part by part. With clock and coins recorded, and clock (equal) and prefs in
        // this run, the text is "prefs, coins (gone)". A checkpoint recorded without parts makes
        // this run's parts all count as different.
        std::string differ;
        const Json recorded = c.value("parts", Json::object());
        for (const auto& [name, v] : parts.items())
            if (!recorded.is_object() || recorded.value(name, "") != v)
                differ += (differ.empty() ? "" : ", ") + name;
        if (recorded.is_object())
            for (const auto& [name, v] : recorded.items())
                if (!parts.contains(name)) differ += (differ.empty() ? "" : ", ") + name + " (gone)";
        // The parts can all agree while the total does not; then there is no name to give.
        why = "differs in " + (differ.empty() ? std::string("the whole") : differ);
    }
    // Read before firstDifference is filled in. Once two runs part, later checkpoints tend to
    // differ too, so the log gets one warning, while each of those commands still fails with its
    // own message.
    bool first = !replay.firstDifference;
    if (first) replay.firstDifference = expected;
    replay.failed = true;
    // lastMatch means something only after a match, so the count is asked first.
    std::string since = replay.matched > 0
                            ? logLine("the last checkpoint that matched: frame ", replay.lastMatch)
                            : std::string("no checkpoint before it matched");
    std::string message =
        logLine("the replay differs from the recording at frame ", expected, " (", since, "): ", why);
    if (first) Log::warning("replay: " + message);
    fail(message);
}

// Runs during static initialization, which puts the commands in the driver's table before main
// starts. The variable exists just to carry the call.
[[maybe_unused]] const bool registered = [] {
    Driver::addCommand("recording", cmdRecording);
    Driver::addCommand("frame", cmdFrame);
    Driver::addCommand("digest", cmdDigest);
    return true;
}();

} // namespace

// Sums up the replay in one log line and returns 3 when it failed, 0 otherwise or when nothing was
// replayed. The order of the branches matters: a difference found at a checkpoint is reported
// ahead of a header problem, as it says from which frame the runs part. The last two branches are
// reached with failed unset, so a recording without digests gives a warning but still returns 0.
int Driver::replayStatus() {
    Replay& r = replay_;
    if (!r.active && !r.failed) return 0;
    if (r.firstDifference) {
        Log::warning(logLine("replay: differs from the recording from frame ", *r.firstDifference, " on; ",
                             r.matched, " of ", r.checkpoints, " checkpoints match"));
    } else if (r.failed) {
        Log::warning("replay: does not fit this run: " + r.headerProblem);
    } else if (r.checkpoints == 0) {
        Log::warning("replay: the recording has no digest to check the replay against");
    } else {
        Log::info(logLine("replay: all ", r.checkpoints, " checkpoints match the recording (frame ",
                          r.lastMatch, ")",
                          r.finalSeen ? "" : "; the recording ends without its final digest (cut short?)"));
    }
    return r.failed ? 3 : 0;
}

} // namespace talon
