#pragma once
// The log kept in a file for the developer: every line with its time and
// level, appended run after run. A file that would grow past its limit
// (1 MiB) is moved to NAME.1, replacing the older one, and a fresh file
// started: when it is opened and while the game runs, so the two files
// never hold more than twice the limit.
#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {

class LogFile {
public:
    // $XDG_STATE_HOME/molarion, else ~/.local/state/molarion.
    static std::filesystem::path DefaultFolder();
    // Starts writing every line to `path` (creating its folder); false with
    // `error` when it cannot be opened. Opening another file closes the first.
    static constexpr std::uintmax_t kDefaultLimit = 1u << 20;
    static bool Open(const std::filesystem::path& path, std::string& error, std::uintmax_t limit = kDefaultLimit);
    static void Close();
};

} // namespace engine
