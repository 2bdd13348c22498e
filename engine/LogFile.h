#pragma once
// The log kept in a file for the developer: every line with its time and
// level, appended run after run. A file past 1 MiB is moved to NAME.1 (one
// older file is kept) when it is opened.
#include <filesystem>
#include <string>

namespace engine {

class LogFile {
public:
    // $XDG_STATE_HOME/molarion, else ~/.local/state/molarion.
    static std::filesystem::path DefaultFolder();
    // Starts writing every line to `path` (creating its folder); false with
    // `error` when it cannot be opened. Opening another file closes the first.
    static bool Open(const std::filesystem::path& path, std::string& error);
    static void Close();
};

} // namespace engine
