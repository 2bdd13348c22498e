/*
 * Settles which folder holds the game's data and reads text files from it. The folder is one value
 * for the whole process, guarded by a mutex: SetDataFolder or ResolveDataFolder sets it, otherwise
 * the first DataFolder call works it out and later calls reuse it. LoadText hands it to
 * LoadTextFrom, which vets the path, tries the suffixes and has ReadFile fetch the bytes.
 */
#include "engine/Resources.h"

#include "engine/Log.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

namespace engine {

namespace fs = std::filesystem;

namespace {

struct FolderState {
    std::mutex mutex;
    std::optional<fs::path> folder;
};

FolderState& State() {
    static FolderState state;
    return state;
}

fs::path FromEnvironmentOrInstalled() {
    if (const char* env = std::getenv("MOLARION_DATA"); env && *env) return env;
    return Resources::InstalledDataFolder();
}

// A resource path names a file under the data folder and nothing else.
bool StaysInside(const fs::path& relative) {
    // Joining a folder with an absolute path drops the folder: "/data" / "/etc/x" is "/etc/x".
    if (relative.has_root_name() || relative.has_root_directory()) return false;
    // Even "a/../b", which would end up inside, is refused.
    for (const auto& part : relative)
        if (part == "..") return false;
    return true;
}


} // namespace

void Resources::SetDataFolder(const fs::path& folder) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.folder = folder;
}

fs::path Resources::DataFolder() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Worked out under the lock, so FromEnvironmentOrInstalled must not call back into DataFolder:
    // the mutex is not recursive.
    if (!s.folder) s.folder = FromEnvironmentOrInstalled();
    return *s.folder;
}

fs::path Resources::Executable() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self;
}

fs::path Resources::DataFolderBeside(const fs::path& executable) {
    if (executable.empty()) return "share/molarion"; // relative to the current folder, for lack of better
    // For /opt/game/bin/app this is /opt/game/share/molarion.
    return executable.parent_path().parent_path() / "share" / "molarion";
}

fs::path Resources::InstalledDataFolder() { return DataFolderBeside(Executable()); }

fs::path Resources::ResolveDataFolder(int argc, char** argv) {
    std::optional<fs::path> chosen;
    // The first folder given wins, and a "--data" at the very end only warns.
    for (int i = 1; i < argc && argv && !chosen; ++i) {
        std::string_view arg = argv[i] ? argv[i] : "";
        if (arg == "--data") {
            if (i + 1 < argc && argv[i + 1])
                chosen = fs::path(argv[i + 1]);
            else
                Log::Warning("--data needs a folder; ignoring it");
        } else if (arg.starts_with("--data=")) {
            chosen = fs::path(arg.substr(7));
        }
    }
    fs::path folder = chosen ? *chosen : FromEnvironmentOrInstalled();
    SetDataFolder(folder);
    return folder;
}

std::optional<std::string> Resources::LoadText(std::string_view path) { return LoadTextFrom(DataFolder(), path); }

std::optional<std::string> Resources::LoadTextFrom(const fs::path& folder, std::string_view path) {
    fs::path relative(path);
    fs::path full = folder / relative;
    if (!StaysInside(relative)) {
        Log::Warning("Resource path leaves the data folder: " + std::string(path));
        return std::nullopt;
    }
    static constexpr std::array<std::string_view, 5> kSuffixes{"", ".txt", ".csv", ".xml", ".json"};
    for (auto suffix : kSuffixes) {
        fs::path candidate = full;
        // Appended, not replaced: "notes.v2" becomes "notes.v2.txt".
        candidate += suffix;
        std::error_code ec;
        // A folder named like the resource does not stop the search, but the first regular file
        // does, even if it cannot be read.
        if (!fs::is_regular_file(candidate, ec)) continue;
        if (auto text = ReadFile(candidate)) return text;
        Log::Warning("Resource cannot be read: " + candidate.string());
        return std::nullopt;
    }
    Log::Warning("Resource not found: " + full.string());
    return std::nullopt;
}

std::optional<std::string> Resources::ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // An empty file sets failbit on `bytes`, not badbit on `in`, so it passes here and gives an
    // empty string rather than nullopt.
    if (in.bad()) return std::nullopt;
    return std::move(bytes).str();
}

} // namespace engine
