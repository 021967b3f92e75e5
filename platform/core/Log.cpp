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

void CaptureSink::write(LogLevel, const std::string& line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
    if (lines_.size() > limit_) {
        lines_.pop_front();
        ++dropped_;
    }
}
std::vector<std::string> CaptureSink::lines() const {
    std::lock_guard lock(mutex_);
    return {lines_.begin(), lines_.end()};
}
std::vector<std::string> CaptureSink::linesSince(std::size_t first, std::size_t& next) const {
    std::lock_guard lock(mutex_);
    next = dropped_ + lines_.size();
    std::size_t from = first > dropped_ ? std::min(first - dropped_, lines_.size()) : 0;
    return {lines_.begin() + static_cast<std::ptrdiff_t>(from), lines_.end()};
}
std::size_t CaptureSink::size() const {
    std::lock_guard lock(mutex_);
    return lines_.size();
}
std::size_t CaptureSink::written() const {
    std::lock_guard lock(mutex_);
    return dropped_ + lines_.size();
}
bool CaptureSink::contains(std::string_view fragment) const {
    return count(fragment) > 0;
}
std::size_t CaptureSink::count(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    return std::count_if(lines_.begin(), lines_.end(),
                         [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
}
void CaptureSink::clear() {
    std::lock_guard lock(mutex_);
    dropped_ += lines_.size();
    lines_.clear();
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
