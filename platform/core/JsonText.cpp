/*
 * Parses JSON text into a value while counting open arrays and objects. The library's parser sends
 * its events to a small reader, which forwards them to the library's own value builder and returns
 * false to stop at the nesting limit. Both parseJson forms report failure in the result, and the
 * stream form hands its text to the other.
 */
#include "platform/core/JsonText.h"

#include <istream>
#include <iterator>

namespace talon {

namespace {

using Json = nlohmann::json;

// Builds the value as the library's own reader does, but stops at the first array or
// object that would open past the nesting limit.
class DepthLimitedReader {
  public:
    explicit DepthLimitedReader(Json& out) : dom_(out, false) {}

    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const std::string& s) { return dom_.number_float(v, s); }
    bool string(std::string& v) { return dom_.string(v); }
    bool binary(Json::binary_t& v) { return dom_.binary(v); }
    bool start_object(std::size_t n) { return open() && dom_.start_object(n); }
    bool key(std::string& k) { return dom_.key(k); }
    // Closing gives the level back, so siblings do not add up: [[],[]] goes 1, 2, 1, 2, 1, 0 and
    // never reaches 3.
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t n) { return open() && dom_.start_array(n); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        error_ = e.what();
        return false;
    }

    bool tooDeep() const { return tooDeep_; }
    const std::string& error() const { return error_; }

  private:
    // Called before the builder sees the new level: the 128th nested array still opens, the 129th
    // stops the parse. The flag is needed because such a stop reaches no parse_error and leaves
    // error_ empty.
    bool open() {
        if (++depth_ <= kMaxJsonDepth) return true;
        tooDeep_ = true;
        return false;
    }

    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    int depth_ = 0;
    bool tooDeep_ = false;
    std::string error_;
};

} // namespace

JsonRead parseJson(std::string_view text, bool allowComments) {
    JsonRead r;
    Json value;
    DepthLimitedReader reader(value);
    bool ok = false;
    try {
        // The true asks for strict parsing: text left over after the first value is an error.
        ok = Json::sax_parse(text.begin(), text.end(), &reader, Json::input_format_t::json, true,
                             allowComments);
    } catch (const Json::exception& e) {
        r.error = e.what();
        return r;
    }
    if (!ok) {
        r.error = reader.tooDeep() ? "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"
                                   : reader.error();
        if (r.error.empty()) r.error = "not valid JSON";
        return r;
    }
    // Moved only on success, so a half-built value never reaches the caller.
    r.value = std::move(value);
    r.ok = true;
    return r;
}

JsonRead parseJson(std::istream& in, bool allowComments) {
    std::string text{std::istreambuf_iterator<char>(in), {}};
    if (in.bad()) {
        JsonRead r;
        r.error = "read error";
        return r;
    }
    return parseJson(text, allowComments);
}

} // namespace talon
