// The automation driver: one JSON command in, one JSON answer out, over a Runtime.
// Objects, fields, operations and statics are reached by their registered names;
// time moves only when a command runs frames. A bad command answers
// {"ok":false,"error":...} and changes nothing: every command is checked in full
// before anything is touched.
#pragma once
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Reflection.h"

namespace talon {

class Runtime;
class GameObject;

// Thrown by command handlers (and the helpers below) to answer with an error.
class DriverError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Driver {
  public:
    // Returns the answer's fields (without "ok"); throws DriverError for a bad command.
    using Handler = std::function<Json(Driver&, const Json& command)>;

    explicit Driver(Runtime& runtime);

    // One command line to one answer line (no newline). Blank lines and lines that
    // start with '#' give an empty string: no answer.
    // Lines longer than kMaxLineBytes are refused.
    std::string handleLine(std::string_view line);
    // A command is a line of a few hundred bytes. Reads one line without its newline;
    // false at the end of input. Of a line past the limit it keeps one byte more than
    // the limit (so handleLine refuses it) and skips the rest, so a stream without line
    // breaks cannot grow the buffer without end.
    static constexpr std::size_t kMaxLineBytes = 1 << 20;
    static bool readLine(std::istream& in, std::string& line);
    // One command to its answer object, "ok" included.
    Json handle(const Json& command);

    // Answers every command of the stream, one line each, until "quit", the game's own
    // quit or the end of the stream. Returns the exit status: 0, or 3 when a replayed
    // recording did not run as recorded (see replayStatus()).
    int run(std::istream& in, std::ostream& out);
    bool quitRequested() const;

    // A recording being replayed (its "recording" header was read; ReplayCommands.cpp).
    struct Replay {
        bool active = false;
        bool window = false; // recorded in the window
        // The header did not match this run (seed, content), or a checkpoint differed.
        bool failed = false;
        std::string headerProblem;
        int checkpoints = 0, matched = 0;
        std::optional<std::uint64_t> firstDifference; // the frame of the first checkpoint that differed
        std::uint64_t lastMatch = 0;                  // the frame of the last checkpoint that matched
        bool finalSeen = false;
        // Frame lines carry pointers only when they moved.
        float devicePointer[2] = {0.0f, 0.0f}, scriptPointer[2] = {0.0f, 0.0f};
    };
    Replay& replay() { return replay_; }
    // Logs how the replay went (the end of a script); returns the exit status as run() does.
    int replayStatus();

    // Called before and after every command (the recorder's hooks).
    std::function<void(const Json& command)> onCommandStarts;
    std::function<void(const Json& command, const Json& answer)> onCommandEnded;
    // Called before each recorded frame runs with its duration: a replay at recorded speed waits here.
    std::function<void(float dt)> pace;

    // Subsystems add commands ("analytics", the ad networks' stand-ins) in the same style.
    // A command added later replaces one of the same name.
    static void addCommand(const std::string& name, Handler handler);

    // --- helpers for handlers (each throws DriverError on a malformed command)
    Runtime& runtime() { return runtime_; }
    // The one object a target names: "path", "id", "type", "tag" or "name" in `sel`.
    // Inactive objects count. Throws when the target is malformed or matches nothing.
    GameObject& target(const Json& sel);
    // The same, but nullptr when nothing matches (still throws when malformed).
    GameObject* findTarget(const Json& sel);
    // Every object the selector of `sel` matches, in a fixed order.
    std::vector<GameObject*> matchAll(const Json& sel, bool includeInactive);
    // matchAll, stopping at the first match when `firstOnly`.
    std::vector<GameObject*> match(const Json& sel, bool includeInactive, bool firstOnly);
    // The component named by sel["component"] on the object.
    Component& component(GameObject& go, const Json& sel);
    // The registered field sel["field"] of the component.
    const FieldInfo& field(const Component& c, const Json& sel);
    // The driver's id of an object: stable for the session and the same in every replay.
    std::int64_t idOf(const GameObject& go);
    GameObject* objectById(std::int64_t id) const;

    // Numbers that came from floats in their shortest float form (0.1f as 0.1, not
    // 0.10000000149011612), so answers read cleanly and compare byte for byte.
    static Json normalize(Json value);
    // One answer line; texts that are not valid UTF-8 are shown with replacement characters.
    static std::string serialize(const Json& answer);

  private:
    static std::map<std::string, Handler, std::less<>>& commands();

    Runtime& runtime_;
    std::unordered_map<std::int64_t, std::int64_t> ids_;            // instance id -> driver id
    std::unordered_map<std::int64_t, Ref<GameObject>> objectsById_; // driver id -> object
    std::int64_t nextId_ = 1;
    Replay replay_;
};

} // namespace talon
