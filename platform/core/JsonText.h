// Reading JSON text: every JSON the program reads (content files, settings, saved
// records, driver commands) goes through parseJson, so one nesting limit holds for all.
// Copies, comparisons and dumps of a JSON value recurse once per level, so a file of
// deeply nested arrays would otherwise run the stack out long after it was read.
#pragma once
#include <iosfwd>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace talon {

// No file or command of ours comes near it; a scene nests about two levels per level
// of its object tree.
constexpr int kMaxJsonDepth = 128;

struct JsonRead {
    nlohmann::json value; // null when !ok
    bool ok = false;
    std::string error; // why not, with the byte offset where it applies
};

// Parses one JSON text. Comments (// and /* */) are allowed only where asked for.
JsonRead parseJson(std::string_view text, bool allowComments = false);
// Reads the whole stream, then parses it.
JsonRead parseJson(std::istream& in, bool allowComments = false);

} // namespace talon
