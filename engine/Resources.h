#pragma once
// Text resources of the game, looked up by path inside the data folder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Resources {
public:
    // Until set, the data folder is what ResolveDataFolder finds without arguments.
    static void SetDataFolder(const std::filesystem::path& folder);
    static std::filesystem::path DataFolder();
    // Picks "--data DIR" (or "--data=DIR"), else $MOLARION_DATA, else the
    // installed folder; makes it the data folder and returns it.
    static std::filesystem::path ResolveDataFolder(int argc, char** argv);
    // The data beside the running program: share/molarion one level above
    // the folder of its executable (bin/ installed, the build tree's program
    // folders, where the build links share/molarion to the checkout's data).
    // Found again on every call; no path of the machine that built it.
    static std::filesystem::path InstalledDataFolder();
    // The same for a program at `executable`.
    static std::filesystem::path DataFolderBeside(const std::filesystem::path& executable);
    // The running program's own file (/proc/self/exe); empty when unknown.
    static std::filesystem::path Executable();

    // "Data/nguyen_to" is looked for as given, then with .txt, .csv, .xml,
    // .json appended. The bytes come back unchanged (CR LF stays). Missing
    // files and paths that would leave the data folder give nullopt and a warning.
    static std::optional<std::string> LoadText(std::string_view path);
    // The same lookup in another folder (the data checker reads what the
    // game would read from it). Only regular files are read.
    static std::optional<std::string> LoadTextFrom(const std::filesystem::path& folder, std::string_view path);
    // A whole file's bytes from anywhere (no data-folder rules), or nullopt
    // when it cannot be opened or read.
    static std::optional<std::string> ReadFile(const std::filesystem::path& file);
};

} // namespace engine
