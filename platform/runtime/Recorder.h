// Recording a played game as a driver script that replays it exactly. The file is
// JSON lines in the driver's protocol: a "recording" header (seed, content version,
// starting scene, screen, the starting saved data, the calendar's clock), then one
// "frame" command per frame with its duration and the input the touch-input layer saw,
// the state-changing driver commands in between, and a "digest" of the game state
// every few frames and at the end. `talon --script FILE` replays it; see the README.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Reflection.h"
#include "platform/input/InputSystem.h"

namespace talon {

class Runtime;
struct RuntimeOptions;

// What a replay needs before the game starts.
struct RecordingHeader {
    static constexpr int formatVersion = 1;
    int version = formatVersion;
    std::string talon; // the build that recorded it
    std::uint64_t seed = 1;
    std::string content; // contentVersion() of the content folder
    std::string scene;   // the scene the run started in
    float dt = 1.0f / 60.0f;
    int width = 1280, height = 720;
    bool window = false;   // recorded in the window: its ads wait for the player
    bool controls = false; // the on-screen controls were on at the start
    std::int64_t clock = 0;
    std::int64_t utcOffset = 0; // seconds; the calendar's days are counted in it
    int digestEvery = 60;
    std::vector<std::pair<std::string, std::variant<int, float, std::string>>> prefs;
    // The data folder's other files the game reads (cached downloads): path, bytes.
    std::vector<std::pair<std::string, std::string>> files;
    // Files past this many bytes in all stay out of the header (a line's limit is 1 MiB).
    static constexpr std::size_t maxFileBytes = 512 * 1024;

    // What a replay's runtime takes from the header whatever the command line says: the
    // starting saved data and files, the clock and the ads' mode.
    void applyTo(RuntimeOptions& options) const;

    Json toJson() const;
    // A header command's fields; nullopt with a reason when malformed.
    static std::optional<RecordingHeader> fromJson(const Json& command, std::string& error);
    // The header of a script file: its first command when that is "recording".
    static std::optional<RecordingHeader> peek(const std::filesystem::path& script, std::string& error);
};

// The input reports of a frame line: {"keys":[[code,1]],"buttons":[["Jump",0]],
// "axes":[["Vertical",0.5]],"touches":[[finger,x,y,dx,dy,"began"]],"pointer":[x,y]}. The
// pointer is written only when it moved; `pointer` carries it from frame to frame.
Json encodeReport(const InputReport& report, glm::vec2& pointer);
// False (with a reason) for a malformed report.
bool decodeReport(const Json& json, InputReport& report, glm::vec2& pointer, std::string& error);

struct RecorderOptions {
    // The scene the run starts in (the header's).
    std::string scene;
    // Frames between digests in the file.
    int digestEvery = 60;
    // Keep every line of the session in memory, so that a file opened later (F9 in the
    // window) still starts from the first frame and replays exactly.
    bool keepHistory = false;
};

class Recorder {
  public:
    // Takes the header from the runtime as it stands: create it before the first
    // scene starts. Pins the runtime's clock if nothing has.
    Recorder(Runtime& runtime, RecorderOptions options = {});
    // Ends a file being written as close() does.
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Starts writing a file: the header and, with keepHistory, every frame so far.
    // False (with a log line) when it cannot be written.
    bool open(const std::filesystem::path& file);
    // Writes the final digest and closes the file.
    void close();
    bool writing() const { return out_.is_open(); }
    const std::filesystem::path& file() const { return file_; }
    // F9: closes the file being written, or opens a new one in `folder` named after
    // the time. Says in the log where it went.
    void toggle(const std::filesystem::path& folder);

    // A state-changing command outside the frames (a driver command, the close button
    // of an ad in the window), replayed as it stands.
    void command(const Json& command);
    // The driver's commands, before and after each runs (the Driver's hooks).
    void driverCommandStarts(const Json& command);
    void driverCommandEnded(const Json& command, const Json& answer);

    const RecordingHeader& header() const { return header_; }
    std::uint64_t framesRecorded() const { return frames_; }

    // Internal: the recorder's engine hook ends each frame here.
    void frameEnded();

  private:
    void sampled(const InputSystem::Sample& sample);
    void emit(const Json& line);
    void emitDigest(bool final);

    Runtime& rt_;
    RecorderOptions options_;
    RecordingHeader header_;
    class RecorderSystem* system_ = nullptr;
    std::ofstream out_;
    std::filesystem::path file_;
    std::vector<std::string> history_;
    // The frame being run: its line, and commands that came while it ran (written after it).
    bool inFrame_ = false;
    Json frame_;
    std::vector<Json> deferred_;
    std::optional<std::string> pendingLoad_;
    glm::vec2 devicePointer_{0.0f}, scriptPointer_{0.0f};
    bool controls_ = false;
    int screenW_ = 0, screenH_ = 0;
    std::uint64_t frames_ = 0;
    std::uint64_t lastDigestFrame_ = ~0ull;
    bool closeAfterFrame_ = false;
};

} // namespace talon
