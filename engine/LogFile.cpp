/*
 * Appends log lines to a single file and keeps it within a size limit. Open closes the previous
 * file, moves an oversized one aside and registers a sink with Log; that sink then stamps, trims
 * and writes each line, starting a fresh file when the next line would not fit. Open, the sink and
 * Close share one process-wide state, whose mutex guards the file and its byte count.
 */
#include "engine/LogFile.h"

#include "engine/PrivateFiles.h"

#include "engine/Log.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

namespace engine {

namespace {

struct Open {
    std::mutex mutex;
    std::FILE* file = nullptr;
    std::filesystem::path path;
    std::uintmax_t size = 0, limit = LogFile::kDefaultLimit;
    int sink = -1;
};

// The full file becomes NAME.1 (the one before goes) and a fresh one starts.
void MoveAside(const std::filesystem::path& path) {
    std::error_code ec;
    // A file that cannot be renamed is deleted instead: its lines are lost, but the path is freed
    // for the fresh one.
    std::filesystem::rename(path, path.string() + ".1", ec);
    if (ec) std::filesystem::remove(path, ec);
}

Open& Current() {
    static Open open;
    return open;
}

std::string Stamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

} // namespace

std::filesystem::path LogFile::DefaultFolder() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state) return std::filesystem::path(state) / "molarion";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "state" / "molarion";
    return std::filesystem::current_path() / "molarion-state";
}

bool LogFile::Open(const std::filesystem::path& path, std::string& error, std::uintmax_t limit) {
    Close();
    std::error_code ec;
    MakePrivateFolder(path.parent_path());
    // A missing file sets ec and is skipped; one exactly at the limit stays.
    if (auto size = std::filesystem::file_size(path, ec); !ec && size > limit) MoveAside(path);
    MakePrivateFile(path);
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (!file) {
        error = "cannot write the log file " + path.string();
        return false;
    }
    auto& open = Current();
    {
        std::lock_guard lock(open.mutex);
        open.file = file;
        open.path = path;
        // The floor of 64 keeps limit - 4 in the sink from wrapping below zero.
        open.limit = std::max<std::uintmax_t>(limit, 64);
        const long at = std::ftell(file);
        open.size = at > 0 ? static_cast<std::uintmax_t>(at) : 0;
    }
    open.sink = Log::AddSink([](const LogLine& line) {
        auto& o = Current();
        std::lock_guard lock(o.mutex);
        if (!o.file) return;
        std::string text = Stamp() + " [" + ToString(line.level) + "] " + line.text + "\n";
        if (text.size() > o.limit) text = text.substr(0, o.limit - 4) + "...\n"; // no line outgrows the file
        // With a limit of 1000 and 950 bytes written, a 60-byte line would make 1010, so it
        // becomes the first line of the new file.
        if (o.size > 0 && o.size + text.size() > o.limit) {
            std::fclose(o.file);
            MoveAside(o.path);
            MakePrivateFile(o.path);
            o.file = std::fopen(o.path.c_str(), "w");
            o.size = 0;
            if (!o.file) return;
        }
        std::fwrite(text.data(), 1, text.size(), o.file);
        std::fflush(o.file); // a crash keeps what led to it
        o.size += text.size();
    });
    return true;
}

void LogFile::Close() {
    auto& open = Current();
    // The sink goes before the file. A call still running either finishes its write under the
    // mutex or finds file null and returns.
    if (open.sink >= 0) Log::RemoveSink(open.sink);
    open.sink = -1;
    std::lock_guard lock(open.mutex);
    if (open.file) std::fclose(open.file);
    open.file = nullptr;
}

} // namespace engine
