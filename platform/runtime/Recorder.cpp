/*
 * Turns a running game into a replayable script and reads such scripts' headers and input reports
 * back. The Recorder's constructor snapshots the starting state into a header and hooks into input
 * and engine. After that the input observer opens a line for each frame in sampled(), and the
 * engine system closes it in frameEnded(). Driver commands arrive between frames, or wait in
 * deferred_ while one runs. Every line passes through emit(), which feeds the in-memory history
 * and the open file, and digests of the game state are added at intervals so a replay can be
 * compared.
 */
#include "platform/runtime/Recorder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

#include "platform/core/Engine.h"
#include "platform/core/JsonText.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/input/Screen.h"
#include "platform/input/ScriptedInputSource.h"
#include "platform/media/DataFolder.h"
#include "platform/packages/RewardCalendar.h"
#include "platform/runtime/Driver.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/StateDigest.h"
#include "platform/sdk/AdNetworks.h"
#include "platform/store/PreferenceStore.h"

namespace talon {

// Ends every frame for the recorder, after the frame's other systems (its store commit).
class RecorderSystem : public EngineSystem {
  public:
    // The frame's line is completed in the commit phase, so the digest taken there reads the state
    // this frame left behind.
    Phase phase() const override { return Phase::Commit; }
    void endFrame() override {
        if (recorder) recorder->frameEnded();
    }
    // Not owned. The Recorder's destructor sets it to null, because the engine owns this system
    // and may go on ending frames after the recorder is gone.
    Recorder* recorder = nullptr;
};

namespace {

// These words are read back by ScriptedInputSource::parsePhase in decodeReport, so the two must
// agree.
const char* phaseWord(TouchPhase p) {
    switch (p) {
    case TouchPhase::Began:
        return "began";
    case TouchPhase::Moved:
        return "moved";
    case TouchPhase::Stationary:
        return "stationary";
    case TouchPhase::Ended:
        return "ended";
    case TouchPhase::Canceled:
        return "canceled";
    }
    // Reached only for a value outside the enumeration; such a touch is written as canceled.
    return "canceled";
}

// Widening a float to double is exact, so nothing is lost here; lineText shortens the digits
// later.
Json number(float v) {
    return static_cast<double>(v);
}

// Accepts integers as well as fractions, and leaves `out` untouched on failure. The bound lies
// just under the largest float (about 3.4e38), so the cast cannot overflow: 1e39 is refused.
bool floatOf(const Json& v, float& out) {
    if (!v.is_number()) return false;
    double d = v.get<double>();
    if (!std::isfinite(d) || std::abs(d) > 3.0e38) return false;
    out = static_cast<float>(d);
    return true;
}

// A missing key passes, since encodeReport leaves empty lists out. Only a key that is present with
// another type is an error.
bool edgeList(const Json& json, const char* key, std::string& error) {
    if (!json.contains(key)) return true;
    if (!json[key].is_array()) {
        error = std::string("\"") + key + "\" must be a list";
        return false;
    }
    return true;
}

// Commands whose effects on the game a replay needs. "find" hands out the ids that later
// commands may name their targets by.
bool changesGame(const Json& c) {
    std::string name = c.value("cmd", "");
    if (name == "set" || name == "set_static" || name == "call" || name == "click" || name == "find" ||
        name == "ad_close" || name == "ad_video")
        return true;
    // A "prefs" command with no "op" counts as a change; only an explicit "get" is left out.
    if (name == "prefs") return c.value("op", "") != "get";
    // These two only report a value unless they carry "set".
    if (name == "coins" || name == "ad_network") return c.contains("set");
    return false;
}

// One line with "cmd" first, as people write commands; floats in their shortest form.
std::string lineText(const Json& line) {
    // The replace handler matters: a strict dump throws on text that is not valid UTF-8, which
    // would end the recording in the middle of a frame.
    auto dump = [](const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); };
    Json j = Driver::normalize(line);
    std::string out = "{\"cmd\":" + dump(j.value("cmd", Json()));
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "cmd") out += "," + dump(Json(it.key())) + ":" + dump(it.value());
    return out + "}";
}

// A digit's position is its 6-bit value; both base64 and unbase64 index this one string.
const char* const base64Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes become four digits, and a short last group is padded with '='. "Hi" is 0x48 0x69, so
// n is 0x486900, its sextets are 18, 6, 36 and 0, and the result is "SGk=". Empty input gives
// empty text.
std::string base64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t n = static_cast<std::uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<std::uint8_t>(bytes[i + 2]);
        out += base64Digits[(n >> 18) & 63];
        out += base64Digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? base64Digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? base64Digits[n & 63] : '=';
    }
    return out;
}

// The strict reverse of base64: the length must be a multiple of four, and line breaks or spaces
// are refused. On failure `out` may hold the bytes decoded so far, so callers must check the
// result. Empty text decodes to no bytes and succeeds.
bool unbase64(std::string_view text, std::string& out) {
    out.clear();
    if (text.size() % 4 != 0) return false;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t n = 0;
        int pad = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            char ch = text[i + k];
            // strchr also finds the terminating zero, so a zero byte in the text would otherwise
            // pass as digit 64.
            const char* at = ch ? std::strchr(base64Digits, ch) : nullptr;
            // Padding counts only in the last two places of the last group. It still shifts n, so
            // the real digits keep their positions: "SGk=" gives 0x486900 with pad 1, and two
            // bytes are written.
            if (ch == '=' && i + 4 == text.size() && k >= 2) {
                ++pad;
                n <<= 6;
                continue;
            }
            // Once padding has begun a further digit is an error, so "SG=k" is refused.
            if (!at || pad) return false;
            n = (n << 6) | static_cast<std::uint32_t>(at - base64Digits);
        }
        out += static_cast<char>((n >> 16) & 0xff);
        if (pad < 2) out += static_cast<char>((n >> 8) & 0xff);
        if (pad < 1) out += static_cast<char>(n & 0xff);
    }
    return true;
}

// A relative path whose parts are plain names: nothing that leaves the data folder.
bool insideFolder(const std::string& path) {
    std::filesystem::path p(path);
    if (path.empty() || p.is_absolute() || path.find('\\') != std::string::npos) return false;
    // A trailing slash yields an empty last part, so "cache/" is refused while "cache/a.bin"
    // passes. ".." is refused anywhere, even where the path would still end up inside the folder.
    for (const auto& part : p) {
        std::string s = part.string();
        if (s.empty() || s == "." || s == "..") return false;
        for (unsigned char c : s)
            if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

// The data folder's files a replay needs besides the preference store: the game's own
// caches. The store, its lock, the analytics log and earlier recordings stay out.
std::vector<std::pair<std::string, std::string>> folderFiles(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::vector<fs::path> found;
    // Errors go to ec instead of being thrown. The walk stops at the first one and keeps what it
    // found, so a folder that cannot be opened gives an empty list.
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        fs::path rel = fs::relative(it->path(), root, ec);
        std::string first = rel.begin() == rel.end() ? std::string() : rel.begin()->string();
        if (it->is_directory(ec)) {
            // Without this the walk would still descend into the folder and collect the earlier
            // recordings.
            if (first == "recordings") it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(ec) || rel.begin() == rel.end()) continue;
        // The prefix test also covers files named after the store, such as "prefs.db-wal". Only
        // the first path part is compared, so a "talon.lock" deeper in the tree is kept.
        if (first.rfind("prefs.db", 0) == 0 || first == "talon.lock" || first == "analytics.jsonl") continue;
        found.push_back(rel);
    }
    // Directory order is unspecified. Sorting makes the header the same for the same folder, and
    // also settles which files win when the size limit is reached.
    std::sort(found.begin(), found.end());
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t total = 0;
    for (const fs::path& rel : found) {
        std::ifstream in(root / rel, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The limit is on raw bytes, because base64 adds a third: 512 KiB becomes about 683 KiB,
        // which leaves room for the saved data within the driver's 1 MiB line.
        if (total + bytes.size() > RecordingHeader::maxFileBytes) {
            Log::warning("recording: the data folder's " + rel.generic_string() +
                         " is past the size a recording keeps; a replay starts without it");
            // Later, smaller files may still fit. With files of 300, 300 and 100 KiB in that
            // order, the first and third are kept.
            continue;
        }
        total += bytes.size();
        out.emplace_back(rel.generic_string(), std::move(bytes));
    }
    return out;
}

std::int64_t wallClock() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

// ---------------------------------------------------------------- header

void RecordingHeader::applyTo(RuntimeOptions& o) const {
    // Seed, starting scene, frame time and screen size are not set here; a caller has to take
    // those from the header itself.
    o.startingPrefs.emplace(prefs.begin(), prefs.end());
    o.startingFiles = files;
    o.clockStart = clock;
    o.utcOffset = utcOffset;
    // Follows how the recording was made, not whether the replay has a window, since ads that
    // waited for the player must wait again for the recorded close command.
    o.adsHeadless = !window;
}

Json RecordingHeader::toJson() const {
    // Each entry carries its type word, because JSON alone does not reliably tell an int from a
    // float; fromJson restores the same variant alternative from it.
    Json saved = Json::array();
    for (const auto& [key, value] : prefs) {
        if (const int* i = std::get_if<int>(&value))
            saved.push_back({key, "int", *i});
        else if (const float* f = std::get_if<float>(&value))
            saved.push_back({key, "float", number(*f)});
        else
            saved.push_back({key, "string", std::get<std::string>(value)});
    }
    Json kept = Json::array();
    for (const auto& [path, bytes] : files)
        kept.push_back({path, base64(bytes)});
    Json j = {
        {"cmd", "recording"}, {"version", version}, {"talon", talon}, {"seed", seed}, {"content", content}};
    j["scene"] = scene;
    j["dt"] = number(dt);
    j["width"] = width;
    j["height"] = height;
    j["window"] = window;
    j["controls"] = controls;
    j["clock"] = clock;
    j["utcOffset"] = utcOffset;
    j["digestEvery"] = digestEvery;
    j["prefs"] = saved;
    j["files"] = kept;
    return j;
}

// Fields are checked before they are converted, and the first problem ends the reading with a
// reason in `error`. "version", "seed", "content", "scene", "dt", "width" and "height" are
// required; the others fall back to a default when absent.
std::optional<RecordingHeader> RecordingHeader::fromJson(const Json& c, std::string& error) {
    RecordingHeader h;
    auto fail = [&](std::string why) {
        error = "recording header: " + std::move(why);
        return std::nullopt;
    };
    if (!c.is_object() || c.value("cmd", "") != "recording") return fail("not a recording command");
    if (!c.contains("version") || !c["version"].is_number_integer()) return fail("missing \"version\"");
    h.version = c["version"].get<int>();
    // Tested before the remaining fields, so a file in another format is reported as such and not
    // as a malformed field.
    if (h.version != formatVersion)
        return fail("format " + std::to_string(h.version) + " is not known to this build (it reads " +
                    std::to_string(formatVersion) + ")");
    if (!c.contains("seed") || !c["seed"].is_number_unsigned())
        return fail("\"seed\" must be a whole number");
    h.seed = c["seed"].get<std::uint64_t>();
    if (!c.contains("content") || !c["content"].is_string()) return fail("missing \"content\"");
    h.content = c["content"].get<std::string>();
    if (!c.contains("scene") || !c["scene"].is_string()) return fail("missing \"scene\"");
    h.scene = c["scene"].get<std::string>();
    // The range is tested after the conversion to float, so a positive number too small for a
    // float, such as 1e-50, becomes 0 and is refused. Exactly 1 is allowed.
    if (!c.contains("dt") || !floatOf(c["dt"], h.dt) || !(h.dt > 0.0f) || h.dt > 1.0f)
        return fail("\"dt\" must be a number of seconds from 0 to 1");
    for (auto [key, out] : {std::pair{"width", &h.width}, std::pair{"height", &h.height}}) {
        if (!c.contains(key) || !c[key].is_number_integer() || c[key].get<int>() < 1 ||
            c[key].get<int>() > 16384)
            return fail(std::string("\"") + key + "\" must be a whole number from 1 to 16384");
        *out = c[key].get<int>();
    }
    for (auto [key, out] : {std::pair{"window", &h.window}, std::pair{"controls", &h.controls}}) {
        if (c.contains(key) && !c[key].is_boolean())
            return fail(std::string("\"") + key + "\" must be true or false");
        *out = c.value(key, false);
    }
    if (c.contains("clock") && !c["clock"].is_number_integer())
        return fail("\"clock\" must be a whole number");
    h.clock = c.value("clock", std::int64_t{0});
    if (c.contains("digestEvery") &&
        (!c["digestEvery"].is_number_integer() || c["digestEvery"].get<int>() < 0))
        return fail("\"digestEvery\" must be a whole number");
    h.digestEvery = c.value("digestEvery", 0);
    h.talon = c.value("talon", "");
    if (c.contains("utcOffset") && !c["utcOffset"].is_number_integer())
        return fail("\"utcOffset\" must be a whole number of seconds");
    h.utcOffset = c.value("utcOffset", std::int64_t{0});
    if (c.contains("files")) {
        if (!c["files"].is_array()) return fail("\"files\" must be a list");
        for (const Json& e : c["files"]) {
            std::string bytes;
            if (!e.is_array() || e.size() != 2 || !e[0].is_string() || !e[1].is_string() ||
                !unbase64(e[1].get<std::string>(), bytes))
                return fail("a file is [path, base64 bytes]");
            std::string path = e[0].get<std::string>();
            // The paths come from the script and are meant to be written under the data folder, so
            // one that leads elsewhere rejects the whole header.
            if (!insideFolder(path)) return fail("file '" + path + "' is not a path inside the data folder");
            h.files.emplace_back(path, std::move(bytes));
        }
    }
    if (c.contains("prefs")) {
        if (!c["prefs"].is_array()) return fail("\"prefs\" must be a list");
        for (const Json& e : c["prefs"]) {
            if (!e.is_array() || e.size() != 3 || !e[0].is_string() || !e[1].is_string())
                return fail("a saved key is [key, type, value]");
            std::string key = e[0].get<std::string>(), type = e[1].get<std::string>();
            float f = 0.0f;
            // The type word must fit the value: "int" with 2.5 fails, while "float" accepts a
            // plain 2.
            if (type == "int" && e[2].is_number_integer())
                h.prefs.emplace_back(key, e[2].get<int>());
            else if (type == "float" && floatOf(e[2], f))
                h.prefs.emplace_back(key, f);
            else if (type == "string" && e[2].is_string())
                h.prefs.emplace_back(key, e[2].get<std::string>());
            else
                return fail("saved key \"" + key + "\" has no " + type + " value");
        }
    }
    return h;
}

std::optional<RecordingHeader> RecordingHeader::peek(const std::filesystem::path& script,
                                                     std::string& error) {
    // Clearing it lets the caller tell the outcomes apart: nullopt with an empty error means the
    // script is not a recording or could not be read, nullopt with text means its header is
    // malformed.
    error.clear();
    std::ifstream in(script, std::ios::binary);
    std::string line;
    while (Driver::readLine(in, line)) {
        std::size_t start = line.find_first_not_of(" \t\r");
        // Skips the same lines handleLine does, including the "#" line that open() puts before the
        // header.
        if (start == std::string::npos || line[start] == '#') continue;
        JsonRead read = parseJson(line);
        if (!read.ok || !read.value.is_object() || read.value.value("cmd", "") != "recording")
            return std::nullopt;
        return fromJson(read.value, error);
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- reports

Json encodeReport(const InputReport& r, glm::vec2& pointer) {
    // An empty object means no input and an unmoved pointer; sampled() relies on that to leave the
    // script report out.
    Json j = Json::object();
    if (!r.keys.empty()) {
        Json& keys = j["keys"] = Json::array();
        for (const auto& k : r.keys)
            keys.push_back({k.code, k.down ? 1 : 0});
    }
    if (!r.buttons.empty()) {
        Json& buttons = j["buttons"] = Json::array();
        for (const auto& b : r.buttons)
            buttons.push_back({b.name, b.down ? 1 : 0});
    }
    if (!r.axes.empty()) {
        Json& axes = j["axes"] = Json::array();
        for (const auto& [name, value] : r.axes)
            axes.push_back({name, number(value)});
    }
    if (!r.touches.empty()) {
        Json& touches = j["touches"] = Json::array();
        for (const Touch& t : r.touches)
            touches.push_back({t.fingerId, number(t.position.x), number(t.position.y),
                               number(t.deltaPosition.x), number(t.deltaPosition.y), phaseWord(t.phase)});
    }
    // `pointer` holds the last position written, so each stream of reports needs its own. If it
    // stood at (10, 20) and still does, nothing is written and decodeReport supplies (10, 20) from
    // its own carried value.
    if (r.pointer != pointer) {
        j["pointer"] = {number(r.pointer.x), number(r.pointer.y)};
        pointer = r.pointer;
    }
    return j;
}

// The carried pointer changes only once the whole report has proved valid. The report itself may
// be partly filled on failure, so it must not be used then.
bool decodeReport(const Json& j, InputReport& r, glm::vec2& pointer, std::string& error) {
    r = InputReport{};
    if (!j.is_object()) {
        error = "an input report is an object";
        return false;
    }
    for (const char* key : {"keys", "buttons", "axes", "touches"})
        if (!edgeList(j, key, error)) return false;
    for (const Json& k : j.value("keys", Json::array())) {
        // Codes run from 1 to MaxCode - 1. Any nonzero second number counts as pressed.
        if (!k.is_array() || k.size() != 2 || !k[0].is_number_integer() || !k[1].is_number_integer() ||
            k[0].get<int>() <= 0 || k[0].get<int>() >= KeyCode::MaxCode) {
            error = "a key is [code, 1 or 0]";
            return false;
        }
        r.keys.push_back({k[0].get<int>(), k[1].get<int>() != 0});
    }
    for (const Json& b : j.value("buttons", Json::array())) {
        if (!b.is_array() || b.size() != 2 || !b[0].is_string() || !b[1].is_number_integer()) {
            error = "a button is [name, 1 or 0]";
            return false;
        }
        r.buttons.push_back({b[0].get<std::string>(), b[1].get<int>() != 0});
    }
    for (const Json& a : j.value("axes", Json::array())) {
        float v = 0.0f;
        if (!a.is_array() || a.size() != 2 || !a[0].is_string() || !floatOf(a[1], v)) {
            error = "an axis is [name, value]";
            return false;
        }
        r.axes.emplace_back(a[0].get<std::string>(), v);
    }
    for (const Json& t : j.value("touches", Json::array())) {
        Touch touch;
        if (!t.is_array() || t.size() != 6 || !t[0].is_number_integer() || !floatOf(t[1], touch.position.x) ||
            !floatOf(t[2], touch.position.y) || !floatOf(t[3], touch.deltaPosition.x) ||
            !floatOf(t[4], touch.deltaPosition.y) || !t[5].is_string() ||
            !ScriptedInputSource::parsePhase(t[5].get<std::string>(), touch.phase)) {
            error = "a touch is [finger, x, y, dx, dy, phase]";
            return false;
        }
        touch.fingerId = t[0].get<int>();
        r.touches.push_back(touch);
    }
    if (j.contains("pointer")) {
        const Json& p = j["pointer"];
        glm::vec2 at;
        if (!p.is_array() || p.size() != 2 || !floatOf(p[0], at.x) || !floatOf(p[1], at.y)) {
            error = "\"pointer\" is [x, y]";
            return false;
        }
        pointer = at;
    }
    // Set even when the line has no "pointer", so the report always holds the current position.
    r.pointer = pointer;
    return true;
}

// ---------------------------------------------------------------- recorder

Recorder::Recorder(Runtime& rt, RecorderOptions options) : rt_(rt), options_(std::move(options)) {
    // The clock must be pinned before the header is filled: the header dereferences clockStart(),
    // and the replay has to begin from the same moment the game sees here.
    if (!rt_.clockStart()) {
        std::int64_t now = wallClock();
        rt_.pinClock(now, RewardClock::localUtcOffset(now));
    }
    RecordingHeader& h = header_;
    h.talon = TALON_VERSION;
    h.seed = rt_.options().seed;
    h.content = contentVersion(rt_.engine().scenes().contentDir());
    h.scene = options_.scene;
    if (h.scene.empty() && !rt_.engine().scenes().buildList().empty())
        h.scene = rt_.engine().scenes().buildList().front();
    h.dt = rt_.dt();
    h.width = Screen::width();
    h.height = Screen::height();
    h.window = !rt_.ads().headless();
    h.clock = *rt_.clockStart();
    h.utcOffset = RewardClock::localUtcOffset(h.clock);
    h.files = folderFiles(rt_.dataFolder().root());
    // Zero turns the periodic digests off, and negative values count as zero. The final digest is
    // written in either case.
    h.digestEvery = std::max(options_.digestEvery, 0);
    for (auto& [key, value] : rt_.prefs().entries())
        h.prefs.emplace_back(key, value);
    // These copies are what sampled() compares against, so the frame lines mention controls and
    // screen size only when they change.
    controls_ = h.controls = rt_.input().touchControls();
    screenW_ = h.width;
    screenH_ = h.height;

    // The observer captures `this`, so the destructor has to remove it before the object goes
    // away.
    rt_.input().setSampleObserver([this](const InputSystem::Sample& s) { sampled(s); });
    auto system = std::make_unique<RecorderSystem>();
    system->recorder = this;
    // The engine takes ownership with the move below; this plain pointer is kept only so the
    // destructor can detach the recorder.
    system_ = system.get();
    rt_.engine().setSystem(std::move(system));
}

Recorder::~Recorder() {
    // Comes first because the final digest still reads the runtime, which must therefore outlive
    // the recorder.
    close();
    rt_.input().setSampleObserver(nullptr);
    if (system_) system_->recorder = nullptr;
}

// Without keepHistory, call this before the first frame: the header describes the starting state,
// and history_ is then empty, so earlier frames would not be in the file.
bool Recorder::open(const std::filesystem::path& file) {
    close();
    std::error_code ec;
    // A failure here is not reported by itself; opening the file then fails and is logged.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    out_.open(file, std::ios::binary | std::ios::trunc);
    if (!out_) {
        out_.close();
        Log::error("recording: cannot write " + file.string());
        return false;
    }
    file_ = file;
    // Lets the new file have a digest for a frame whose digest went to the previous one.
    lastDigestFrame_ = ~0ull;
    out_ << "# talon recording: replay it with  talon --script " << file.filename().string()
         << "  (--headless: without a window)\n";
    out_ << lineText(header_.toJson()) << '\n';
    for (const std::string& line : history_)
        out_ << line << '\n';
    out_.flush();
    Log::info("recording: writing " + file.string());
    return true;
}

void Recorder::close() {
    if (!writing()) return;
    // Must precede closing the stream, since emit() writes only while the file is open.
    emitDigest(true);
    out_.close();
    Log::info(logLine("recording: ", frames_, " frames written to ", file_.string()));
}

void Recorder::toggle(const std::filesystem::path& folder) {
    if (writing()) {
        // A key handled while a frame ends: the file ends after that frame.
        if (inFrame_)
            closeAfterFrame_ = true;
        else
            close();
        return;
    }
    char stamp[32];
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::filesystem::path file = folder / (std::string("talon-") + stamp + ".jsonl");
    // The stamp has a resolution of one second, so a second recording within it gets "-2", the
    // next "-3"; an existing file is not overwritten.
    for (int n = 2; std::filesystem::exists(file); ++n)
        file = folder / (std::string("talon-") + stamp + "-" + std::to_string(n) + ".jsonl");
    if (open(file)) Log::info("recording: F9 again stops it");
}

// With keepHistory, lines are stored even while no file is open, so memory grows with the length
// of the session. Without it, a line that comes while no file is open is dropped.
void Recorder::emit(const Json& line) {
    std::string text = lineText(line);
    if (options_.keepHistory) history_.push_back(text);
    if (writing()) {
        out_ << text << '\n';
        // Flushed line by line, so a crash leaves the recording usable up to the last finished
        // frame.
        out_.flush();
    }
}

void Recorder::emitDigest(bool final) {
    std::uint64_t frame = rt_.engine().time().frameCount;
    // One periodic digest per frame is enough, but the final one is written even for a frame
    // already covered, because it carries the "final" mark.
    if (frame == lastDigestFrame_ && !final) return;
    lastDigestFrame_ = frame;
    StateDigest d = StateDigest::of(rt_);
    Json parts = Json::object();
    for (const auto& [name, value] : d.parts)
        parts[name] = StateDigest::hex(value);
    Json line = {{"cmd", "digest"}, {"frame", frame}, {"value", StateDigest::hex(d.value)}, {"parts", parts}};
    if (final) line["final"] = true;
    emit(line);
}

void Recorder::sampled(const InputSystem::Sample& s) {
    inFrame_ = true;
    frame_ = {{"cmd", "frame"}};
    // Only the first frame sampled during a "load" command takes the scene; the reset keeps any
    // further frames of that command from loading it again.
    if (pendingLoad_) {
        frame_["load"] = *pendingLoad_;
        pendingLoad_.reset();
    }
    if (rt_.input().touchControls() != controls_) {
        controls_ = rt_.input().touchControls();
        frame_["controls"] = controls_;
    }
    if (Screen::width() != screenW_ || Screen::height() != screenH_) {
        screenW_ = Screen::width();
        screenH_ = Screen::height();
        frame_["screen"] = {screenW_, screenH_};
    }
    // Written even when the report is empty, so the line still shows that a device was sampled.
    // Device and script keep separate pointers because each moves on its own.
    if (s.hasDevice) frame_["device"] = encodeReport(s.device, devicePointer_);
    Json script = encodeReport(s.script, scriptPointer_);
    if (!script.empty()) frame_["script"] = std::move(script);
}

void Recorder::frameEnded() {
    // A frame in which no input was sampled has no line to finish.
    if (!inFrame_) return;
    // The duration is known only now, and it is the unscaled one, so the game's time scale is not
    // baked into it.
    frame_["dt"] = number(rt_.engine().time().unscaledDeltaTime);
    ++frames_;
    emit(frame_);
    // Cleared before the deferred commands are written. They follow the frame's line and precede
    // the digest, so a replay has run them by the time it compares.
    inFrame_ = false;
    for (const Json& c : deferred_)
        emit(c);
    deferred_.clear();
    std::uint64_t frame = rt_.engine().time().frameCount;
    // With digestEvery 60, digests fall on frames 60, 120 and so on. They are taken only while a
    // file is open, so stretches kept only in history have none.
    if (writing() && header_.digestEvery > 0 && frame % static_cast<std::uint64_t>(header_.digestEvery) == 0)
        emitDigest(false);
    // Last, so the file closed for toggle() holds the whole frame and its deferred commands.
    if (closeAfterFrame_) {
        closeAfterFrame_ = false;
        close();
    }
}

void Recorder::command(const Json& c) {
    if (inFrame_)
        deferred_.push_back(c);
    else
        emit(c);
}

void Recorder::driverCommandStarts(const Json& c) {
    // "load" is not recorded as a command of its own. The scene is held here until sampled() puts
    // it in the line of the frame that runs during the command.
    if (c.is_object() && c.value("cmd", "") == "load" && c.contains("scene") && c["scene"].is_string())
        pendingLoad_ = c["scene"].get<std::string>();
}

void Recorder::driverCommandEnded(const Json& c, const Json& answer) {
    // Cleared whatever the answer, so a load that failed or ran no frame cannot attach its scene
    // to a later, unrelated frame.
    pendingLoad_.reset();
    // A refused command changed nothing, so replaying it would add nothing.
    if (!c.is_object() || !answer.value("ok", false) || !changesGame(c)) return;
    command(c);
}

} // namespace talon
