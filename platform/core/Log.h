// The log: plain text lines fanned out to sinks (standard error, a file, an in-memory
// capture for tests and the driver). Lines carry no behaviour.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace talon {

enum class LogLevel { Info, Warning, Error };

class LogSink {
  public:
    virtual ~LogSink() = default;
    virtual void write(LogLevel level, const std::string& line) = 0;
};

// Keeps the latest lines in memory; the driver's "log" command and tests read them.
// Lines are numbered from the first ever written; past the limit the oldest go, so
// that a game that runs for hours does not grow with its log.
class CaptureSink : public LogSink {
  public:
    static constexpr std::size_t defaultLimit = 20000;
    explicit CaptureSink(std::size_t limit = defaultLimit) : limit_(limit == 0 ? 1 : limit) {}
    void write(LogLevel level, const std::string& line) override;
    // The lines kept, oldest first.
    std::vector<std::string> lines() const;
    // The kept lines numbered `first` on; `next` is the number of the line to come.
    std::vector<std::string> linesSince(std::size_t first, std::size_t& next) const;
    std::size_t size() const;
    // Lines written in all, kept or not.
    std::size_t written() const;
    bool contains(std::string_view fragment) const;
    std::size_t count(std::string_view fragment) const;
    void clear();

  private:
    // Calls f(text) for the kept lines from index `from` on, oldest first, until
    // f returns false. The caller holds the mutex.
    template <typename F> void forEach(std::size_t from, F&& f) const;

    mutable std::mutex mutex_;
    // The kept lines' characters back to back and each line's length: a line costs its
    // text and four bytes, where a string of its own would cost some hundred more, and a
    // full capture of a long run stays a few megabytes smaller.
    std::deque<char> text_;
    std::deque<std::uint32_t> lengths_;
    std::size_t limit_;
    std::size_t dropped_ = 0; // lines that went past the limit (or were cleared)
};

class StderrSink : public LogSink {
  public:
    void write(LogLevel level, const std::string& line) override;
};

class FileSink : public LogSink {
  public:
    explicit FileSink(const std::string& path);
    ~FileSink() override;
    bool ok() const { return file_ != nullptr; }
    void write(LogLevel level, const std::string& line) override;

  private:
    std::FILE* file_ = nullptr;
};

class Log {
  public:
    // Thread-safe: background workers may log too.
    static void write(LogLevel level, std::string line);
    static void info(std::string line) { write(LogLevel::Info, std::move(line)); }
    static void warning(std::string line) { write(LogLevel::Warning, std::move(line)); }
    static void error(std::string line) { write(LogLevel::Error, std::move(line)); }

    static void addSink(std::shared_ptr<LogSink> sink);
    static void removeSink(const std::shared_ptr<LogSink>& sink);
    static void clearSinks();

    // Every process starts with one capture sink, always attached, which the driver reads.
    static CaptureSink& capture();
};

// Builds a line from streamable parts: logLine("Nest Set", 3) gives "Nest Set3".
template <typename... Parts> std::string logLine(const Parts&... parts) {
    std::ostringstream out;
    (out << ... << parts);
    return out.str();
}

} // namespace talon
