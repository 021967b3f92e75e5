// Driver commands on arbitrary lines, against a running play scene: each line gets
// exactly one answer line, a JSON object with "ok", and a refused command says why.
// Commands that run frames are cut to two frames (an input's effect and the frame after
// it: a fault shows in the first frame that runs the state) so that each input stays quick;
// "quit" is left out, since it ends the run it is meant to end, and so is "digest": it
// writes every field of the whole play scene through the codecs ("get" reads them the
// same way, one at a time), and once the fuzzer had found it, it took most of the run.
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/runtime/Driver.h"
#include "platform/runtime/Runtime.h"

using namespace talon;

namespace {

struct Game {
    Runtime rt{RuntimeOptions::forTests()};
    Driver driver{rt};
    Game() {
        rt.start("GamePlay");
        rt.step(1);
    }
};

constexpr double kTwoFrames = 2.0 / 60.0;

// A command that would run many frames runs two.
std::string shortened(std::string_view line) {
    Json cmd = Json::parse(line, nullptr, false);
    if (!cmd.is_object() || !cmd.contains("cmd") || !cmd["cmd"].is_string()) return std::string(line);
    const std::string name = cmd["cmd"];
    if (name == "quit" || name == "digest") return {};
    if (name == "step") {
        if (cmd.contains("frames") && cmd["frames"].is_number() && cmd["frames"].get<double>() > 2)
            cmd["frames"] = 2;
        if (cmd.contains("seconds") && cmd["seconds"].is_number() &&
            cmd["seconds"].get<double>() > kTwoFrames)
            cmd["seconds"] = kTwoFrames;
    }
    if (name == "run_until" && cmd.contains("max_seconds") && cmd["max_seconds"].is_number() &&
        cmd["max_seconds"].get<double>() > kTwoFrames)
        cmd["max_seconds"] = kTwoFrames;
    return cmd.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Log::capture().clear(); // the game keeps running: its log must not grow without end
    static Game* game = new Game();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty()) {
        std::size_t nl = input.find('\n');
        std::string line = shortened(input.substr(0, nl));
        input = nl == std::string_view::npos ? std::string_view() : input.substr(nl + 1);
        if (line.empty()) continue;
        std::string answer = game->driver.handleLine(line);
        if (answer.empty()) {
            if (line.find_first_not_of(" \t\r") != std::string::npos &&
                line[line.find_first_not_of(" \t\r")] != '#')
                std::abort(); // only blank lines and comments go unanswered
            continue;
        }
        Json parsed = Json::parse(answer, nullptr, false);
        if (!parsed.is_object() || !parsed.contains("ok") || !parsed["ok"].is_boolean()) std::abort();
        if (!parsed["ok"].get<bool>() && !(parsed.contains("error") && parsed["error"].is_string()))
            std::abort();
        if (answer.find('\n') != std::string::npos) std::abort();
    }
    return 0;
}
