/*
 * Keeps one process-wide table of sinks and console settings behind a mutex, and passes each
 * written line to stderr first and then to the sinks. A write copies what it needs under the lock
 * and delivers after releasing it. The capture class registers itself as a sink and guards its
 * lines with a mutex of its own, so they can be read while other threads log.
 */
#include "engine/Log.h"

#include <atomic>
#include <cstdio>
#include <map>

namespace engine {

namespace {
struct LogState {
    std::mutex mutex;
    // Ids only grow and the map is ordered by id, so sinks run in the order they were added.
    std::map<int, Log::Sink> sinks;
    int nextId = 1;
    bool console = true;
    LogLevel consoleMinimum = LogLevel::Info;
};

LogState& State() {
    // Built on first use, so a static object elsewhere can log before main starts.
    static LogState state;
    return state;
}
} // namespace

const char* ToString(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    case LogLevel::Exception: return "exception";
    }
    return "?";
}

void Log::Write(LogLevel level, std::string_view text) {
    LogLine line{level, std::string(text)};
    // The mutex is not recursive, so sinks are copied and called unlocked; a sink that adds or
    // removes a sink would otherwise deadlock.
    std::vector<Sink> sinks;
    bool console;
    LogLevel minimum;
    {
        auto& s = State();
        std::lock_guard lock(s.mutex);
        sinks.reserve(s.sinks.size());
        for (auto& [id, sink] : s.sinks) sinks.push_back(sink);
        console = s.console;
        minimum = s.consoleMinimum;
    }
    // The enum's order serves as severity: with a minimum of Warning (1), Info (0) is dropped and
    // Error (2) is printed. The minimum affects the console alone; sinks still get the line.
    if (console && static_cast<int>(level) >= static_cast<int>(minimum)) {
        // Information lines stay bare; the others carry their level so that a
        // reader of the terminal can tell them apart.
        if (level == LogLevel::Info)
            std::fprintf(stderr, "%s\n", line.text.c_str());
        else
            std::fprintf(stderr, "[%s] %s\n", ToString(level), line.text.c_str());
    }
    for (auto& sink : sinks) sink(line);
}

int Log::AddSink(Sink sink) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    int id = s.nextId++;
    s.sinks.emplace(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.sinks.erase(id);
}

void Log::SetConsoleEnabled(bool enabled) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.console = enabled;
}

void Log::SetConsoleMinimum(LogLevel level) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.consoleMinimum = level;
}

LogCapture::LogCapture() {
    // The sink holds this object's address, which is why the class cannot be copied.
    sinkId_ = Log::AddSink([this](const LogLine& line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
    });
}

LogCapture::~LogCapture() { Log::RemoveSink(sinkId_); }

std::vector<LogLine> LogCapture::Lines() const {
    // Returns a copy, so the caller can iterate while new lines arrive.
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> LogCapture::Texts(LogLevel level) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (auto& l : lines_)
        if (l.level == level) out.push_back(l.text);
    return out;
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    std::lock_guard lock(mutex_);
    for (auto& l : lines_)
        if (l.level == level && l.text == text) return true;
    return false;
}

bool LogCapture::ContainsSubstring(LogLevel level, std::string_view part) const {
    std::lock_guard lock(mutex_);
    for (auto& l : lines_)
        if (l.level == level && l.text.find(part) != std::string::npos) return true;
    return false;
}

size_t LogCapture::Count(LogLevel level) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (auto& l : lines_)
        if (l.level == level) ++n;
    return n;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

} // namespace engine
