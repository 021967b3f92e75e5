/*
 * Sends each line to a built-in in-memory capture and then to the attached sinks, one caller at a
 * time under a process-wide lock. The capture has a second lock of its own, because readers reach
 * it directly while others are logging. It stores lines as one run of characters plus a list of
 * lengths, and finds a line by walking those lengths from the oldest.
 */
#include "platform/core/Log.h"

#include <algorithm>
#include <cstdio>

namespace talon {

namespace {
struct LogState {
    std::mutex mutex;
    std::vector<std::shared_ptr<LogSink>> sinks;
    CaptureSink capture;
};
LogState& state() {
    static LogState s;
    return s;
}
const char* prefix(LogLevel level) {
    switch (level) {
    case LogLevel::Warning:
        return "warning: ";
    case LogLevel::Error:
        return "error: ";
    default:
        return "";
    }
}
} // namespace

template <typename F> void CaptureSink::forEach(std::size_t from, F&& f) const {
    auto at = text_.begin();
    for (std::size_t i = 0; i < lengths_.size(); ++i) {
        const auto length = static_cast<std::ptrdiff_t>(lengths_[i]);
        // A skipped line still advances the position, since a line's start is known only from the
        // lengths before it. Strings are built just for the lines handed to f.
        if (i >= from && !f(std::string(at, at + length))) return;
        at += length;
    }
}

void CaptureSink::write(LogLevel, const std::string& line) {
    // Lines past 4 GiB are cut; nothing logs those.
    const std::size_t length = std::min<std::size_t>(line.size(), UINT32_MAX);
    std::lock_guard lock(mutex_);
    text_.insert(text_.end(), line.begin(), line.begin() + static_cast<std::ptrdiff_t>(length));
    lengths_.push_back(static_cast<std::uint32_t>(length));
    // One write adds one line, so dropping one restores the limit. Text and length must go
    // together, or the lines left would be cut at the wrong places.
    if (lengths_.size() > limit_) {
        text_.erase(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(lengths_.front()));
        lengths_.pop_front();
        ++dropped_;
    }
}
std::vector<std::string> CaptureSink::lines() const {
    std::size_t next = 0;
    return linesSince(0, next);
}
std::vector<std::string> CaptureSink::linesSince(std::size_t first, std::size_t& next) const {
    std::lock_guard lock(mutex_);
    next = dropped_ + lengths_.size();
    std::vector<std::string> out;
    const std::size_t from = first > dropped_ ? first - dropped_ : 0;
    if (from < lengths_.size()) out.reserve(lengths_.size() - from);
    forEach(from, [&](std::string line) {
        out.push_back(std::move(line));
        return true;
    });
    return out;
}
std::size_t CaptureSink::size() const {
    std::lock_guard lock(mutex_);
    return lengths_.size();
}
std::size_t CaptureSink::written() const {
    std::lock_guard lock(mutex_);
    return dropped_ + lengths_.size();
}
bool CaptureSink::contains(std::string_view fragment) const {
    // Must not lock here: count takes the mutex, which is not recursive.
    return count(fragment) > 0;
}
std::size_t CaptureSink::count(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    forEach(0, [&](const std::string& line) {
        // Adds one per matching line, however often the fragment occurs in it.
        n += line.find(fragment) != std::string::npos;
        return true;
    });
    return n;
}
void CaptureSink::clear() {
    std::lock_guard lock(mutex_);
    // Cleared lines count as dropped, so numbering goes on and a number saved from linesSince
    // still fits.
    dropped_ += lengths_.size();
    text_ = {};
    lengths_ = {};
}

void StderrSink::write(LogLevel level, const std::string& line) {
    std::fprintf(stderr, "%s%s\n", prefix(level), line.c_str());
}

FileSink::FileSink(const std::string& path) {
    file_ = std::fopen(path.c_str(), "a");
}
FileSink::~FileSink() {
    if (file_) std::fclose(file_);
}
void FileSink::write(LogLevel level, const std::string& line) {
    if (!file_) return;
    std::fprintf(file_, "%s%s\n", prefix(level), line.c_str());
    std::fflush(file_);
}

void Log::write(LogLevel level, std::string line) {
    auto& s = state();
    // Held while the sinks run, so a sink that logs from its own write would lock this mutex
    // twice.
    std::lock_guard lock(s.mutex);
    s.capture.write(level, line);
    for (auto& sink : s.sinks)
        sink->write(level, line);
}
void Log::addSink(std::shared_ptr<LogSink> sink) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.sinks.push_back(std::move(sink));
}
void Log::removeSink(const std::shared_ptr<LogSink>& sink) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::erase(s.sinks, sink);
}
void Log::clearSinks() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.sinks.clear();
}
CaptureSink& Log::capture() {
    return state().capture;
}

} // namespace talon
