#include "engine/LogFile.h"

#include "engine/PrivateFiles.h"

#include "engine/Log.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace engine {

namespace {

constexpr std::uintmax_t kMaxBytes = 1u << 20;

struct Open {
    std::mutex mutex;
    std::FILE* file = nullptr;
    int sink = -1;
};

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

bool LogFile::Open(const std::filesystem::path& path, std::string& error) {
    Close();
    std::error_code ec;
    MakePrivateFolder(path.parent_path());
    if (std::filesystem::file_size(path, ec) > kMaxBytes && !ec) {
        std::filesystem::rename(path, path.string() + ".1", ec);
        if (ec) std::filesystem::remove(path, ec);
    }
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
    }
    open.sink = Log::AddSink([](const LogLine& line) {
        auto& o = Current();
        std::lock_guard lock(o.mutex);
        if (!o.file) return;
        std::fprintf(o.file, "%s [%s] %s\n", Stamp().c_str(), ToString(line.level), line.text.c_str());
        std::fflush(o.file); // a crash keeps what led to it
    });
    return true;
}

void LogFile::Close() {
    auto& open = Current();
    if (open.sink >= 0) Log::RemoveSink(open.sink);
    open.sink = -1;
    std::lock_guard lock(open.mutex);
    if (open.file) std::fclose(open.file);
    open.file = nullptr;
}

} // namespace engine
